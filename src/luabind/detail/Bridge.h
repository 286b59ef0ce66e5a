#pragma once
// The bridge between a Lua function and the host callbacks made for it, and host delegate
// objects in Lua.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "luabind/detail/Invoke.h"

namespace luabind::detail {

// One per Lua function while a host callback holds it: the callback holds the record, and the
// last one to go releases the function (on the main thread; from elsewhere it waits for the
// main thread's next call into Lua).
struct BridgeRecord {
    int ref = LUA_NOREF;                  // the function, in the registry
    std::shared_ptr<StateHandle> state;   // the main Lua state
    const void* slotType = nullptr;       // tag of the one callback type made for it
    std::string shape;                    // that type as Lua reads it: "function(number)"
    std::string where;                    // where the function was defined, for messages
    BridgeRecord() = default;
    BridgeRecord(const BridgeRecord&) = delete;
    BridgeRecord& operator=(const BridgeRecord&) = delete;
    ~BridgeRecord();
};

// The bridge of the function at idx, found or made.
std::shared_ptr<BridgeRecord> FindOrMakeBridge(lua_State* L, int idx);
// "Call invalid function. (...)" for a bridge whose state has gone.
[[noreturn]] void ThrowInvalidBridge(const BridgeRecord& rec);

template <class Sig> struct BridgeCall;
template <class R, class... A> struct BridgeCall<R(A...)> {
    std::shared_ptr<BridgeRecord> rec;
    R operator()(A... a) const {
        StateHandle& h = *rec->state;
        lua_State* L = h.L;
        if (!L) ThrowInvalidBridge(*rec);
        if (!h.OnMainThread()) {
            LogOffMainThread();
            return Default();
        }
        lua_rawgeti(L, LUA_REGISTRYINDEX, h.traceback);
        lua_rawgeti(L, LUA_REGISTRYINDEX, rec->ref);
        if constexpr (std::is_void_v<R>) {
            CallAt<void, A...>(L, h, std::forward<A>(a)...);
        } else {
            return CallAt<R, A...>(L, h, std::forward<A>(a)...).value_or(R{});
        }
    }
    static R Default() {
        if constexpr (!std::is_void_v<R>) return R{};
    }
};

// The bridge behind a callback made from a Lua function, else null.
template <class Sig> const BridgeRecord* BridgeOf(const std::function<Sig>& f) {
    auto* b = f.template target<BridgeCall<Sig>>();
    return b ? b->rec.get() : nullptr;
}

void SetupDelegateClass(lua_State* L, ClassInfo* info, lua_CFunction call);

template <class Sig> struct DelegateOps;
template <class R, class... A> struct DelegateOps<R(A...)> {
    using F = std::function<R(A...)>;
    static int Call(lua_State* L) {
        int n = Protect(L, "Invoke", [&] {
            F* f = ObjectAt<F>(L, 1);
            if (!*f) throw Error("Call invalid function. (the delegate is empty)");
            return ArgPack<A...>::Run(L, 2, [f](auto&&... a) -> decltype(auto) {
                return (*f)(std::forward<decltype(a)>(a)...);
            });
        });
        if (n < 0) return lua_error(L);
        return n;
    }
};

template <class Sig> ClassInfo* EnsureDelegateClass(lua_State* L) {
    using F = std::function<Sig>;
    if (ClassInfo* c = FindClass(L, TypeTag<F>())) return c;
    ClassInfo* c = NewClassInfo(L, TypeTag<F>(), typeid(F), "Delegate");
    SetupDelegateClass(L, c, &DelegateOps<Sig>::Call);
    return c;
}

}  // namespace luabind::detail
