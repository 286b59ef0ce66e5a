#pragma once
// Lua functions as typed host callbacks (std::function), bridged once per function.
//
// The first time a Lua function reaches the host as a callback of type std::function<Sig>, a
// bridge record is made for it (a strong reference to the function) and a callback is stored
// in the record; every later time the very same callback is returned, so a callback added under
// a function is removed by passing that function again. A function serves one callback type.
#include <functional>
#include <memory>
#include <vector>

#include "luabind/Invoke.h"

namespace luabind {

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

// Several callbacks behind one: what "+=" makes of a callback field.
template <class Sig> struct Multicast;
template <class R, class... A> struct Multicast<R(A...)> {
    std::vector<std::function<R(A...)>> list;
    R operator()(A... a) const {
        auto copy = list;  // a callback may change the field it was called through
        if constexpr (std::is_void_v<R>) {
            for (auto& f : copy)
                if (f) f(a...);
        } else {
            R r{};
            for (auto& f : copy)
                if (f) r = f(a...);
            return r;
        }
    }
};

// The bridge behind a callback made from a Lua function, else null.
template <class Sig> const BridgeRecord* BridgeOf(const std::function<Sig>& f) {
    auto* b = f.template target<BridgeCall<Sig>>();
    return b ? b->rec.get() : nullptr;
}
// True for two callbacks bridged from the same Lua function.
template <class Sig> bool SameCallback(const std::function<Sig>& a, const std::function<Sig>& b) {
    const BridgeRecord* ra = BridgeOf(a);
    return ra && ra == BridgeOf(b);
}
// The callbacks held (one, or those of a multicast).
template <class Sig> std::vector<std::function<Sig>> Callbacks(const std::function<Sig>& f) {
    if (auto* m = f.template target<Multicast<Sig>>()) return m->list;
    if (f) return {f};
    return {};
}

// Applies an assignment code to a callback held by the host: 0 replaces, 1 adds, 2 removes
// (the last callback bridged from the same function).
template <class Sig>
std::function<Sig> CombineDelegate(const std::function<Sig>& current, const std::function<Sig>& cb, int code) {
    if (code == 0) return cb;
    if (code == 1) {
        if (!cb) return current;
        if (!current) return cb;
        Multicast<Sig> m;
        m.list = Callbacks(current);
        m.list.push_back(cb);
        return m;
    }
    const BridgeRecord* rec = BridgeOf(cb);
    if (!rec) return current;
    auto list = Callbacks(current);
    for (size_t i = list.size(); i-- > 0;) {
        if (BridgeOf(list[i]) == rec) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            if (list.empty()) return {};
            if (list.size() == 1) return list[0];
            Multicast<Sig> m;
            m.list = std::move(list);
            return m;
        }
    }
    return current;
}

// Turns the Lua value at idx into a callback of type std::function<Sig>; returns the assignment
// code: 0 use or replace, 1 add ({"+=", f}), 2 remove ({anything else, f}). nil gives an empty
// callback; a host delegate object of exactly this type gives itself. Any other value is refused
// with "expect valid Delegate"; a function already bridged to another callback type, or a host
// object of another type, with a type error (both ArgError, so a member wrapper names itself).
template <class Sig> int checkDelegate(lua_State* L, int idx, std::function<Sig>& out) {
    using F = std::function<Sig>;
    idx = AbsIndex(L, idx);
    int top = lua_gettop(L);
    int code = 0;
    int fn = idx;
    switch (lua_type(L, idx)) {
        case LUA_TNIL:
        case LUA_TNONE:
            out = nullptr;
            return 0;
        case LUA_TUSERDATA: {
            Box* b = ToBox(L, idx);
            if (b && b->cls && b->cls->tag == TypeTag<F>()) {
                out = *static_cast<F*>(b->ptr);
                return 0;
            }
            throw ArgError(idx, "function", TypeNameAt(L, idx));
        }
        case LUA_TFUNCTION:
            break;
        case LUA_TTABLE: {
            lua_rawgeti(L, idx, 1);
            size_t n = 0;
            const char* op = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &n) : nullptr;
            code = (op && n == 2 && op[0] == '+' && op[1] == '=') ? 1 : 2;
            lua_rawgeti(L, idx, 2);
            if (!lua_isfunction(L, -1)) {
                std::string got = "table holding " + TypeNameAt(L, -1);
                lua_settop(L, top);
                throw ArgError(idx, "function", got, "expect valid Delegate");
            }
            fn = lua_gettop(L);
            break;
        }
        default:
            throw ArgError(idx, "function", TypeNameAt(L, idx), "expect valid Delegate");
    }
    std::shared_ptr<BridgeRecord> rec = FindOrMakeBridge(L, fn);
    lua_settop(L, top);
    if (!rec->slotType) {
        rec->slotType = TypeTag<F>();
        rec->shape = LuaTypeName<F>();
    } else if (rec->slotType != TypeTag<F>()) {
        throw ArgError(idx, "function", "function",
                       "function already bridged as " + rec->shape + ", not " + LuaTypeName<F>());
    }
    out = F(BridgeCall<Sig>{std::move(rec)});
    return code;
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

// A callback parameter: a Lua function (bridged), nil, or a host delegate of this type.
template <class Sig> struct Stack<std::function<Sig>> {
    using F = std::function<Sig>;
    using Storage = F;
    static F Get(lua_State* L, int idx) {
        F out;
        checkDelegate(L, idx, out);  // a parameter takes the callback; the code is for fields
        return out;
    }
    static bool Is(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t == LUA_TNIL || t == LUA_TFUNCTION || t == LUA_TTABLE) return true;
        Box* b = ToBox(L, idx);
        return b && b->cls && b->cls->tag == TypeTag<F>();
    }
    static F& Ref(F& s) { return s; }
    static void Push(lua_State* L, const F& f) {
        if (!f) {
            lua_pushnil(L);
        } else if (const BridgeRecord* rec = BridgeOf(f); rec && rec->state->data == Data(L)) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, rec->ref);  // back to the very function
        } else {
            Box* b = (NewValueBox(L, EnsureDelegateClass<Sig>(L), sizeof(F), alignof(F), nullptr));
            new (b->ptr) F(f);
            b->destroyValue = &DestroyValue<F>;
        }
    }
};

}  // namespace luabind
