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

struct BridgeRecord {
    int ref = LUA_NOREF;                  // the function, in the registry
    std::shared_ptr<StateHandle> state;   // the main Lua state
    const void* slotType = nullptr;       // tag of the callback type in the slot
    std::shared_ptr<void> slot;           // that callback (a std::function<Sig>)
};

// The bridge of the function at idx, found or made.
BridgeRecord* FindOrMakeBridge(lua_State* L, int idx);
[[noreturn]] void ThrowDelegateTypeError(lua_State* L, int idx, const std::string& wanted);

template <class Sig> struct BridgeCall;
template <class R, class... A> struct BridgeCall<R(A...)> {
    std::shared_ptr<BridgeRecord> rec;
    R operator()(A... a) const {
        lua_State* L = EnterLua(rec->state.get());
        if (!L) return Default();
        lua_rawgeti(L, LUA_REGISTRYINDEX, rec->ref);
        if (!lua_isfunction(L, -1)) {
            lua_pop(L, 1);
            throw Error("Call invalid function.");
        }
        if constexpr (std::is_void_v<R>) {
            CallPushed<void, A...>(L, rec->state->traceback, std::forward<A>(a)...);
        } else {
            return CallPushed<R, A...>(L, rec->state->traceback, std::forward<A>(a)...).value_or(R{});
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

template <class Sig> std::string DelegateName(lua_State* L) { return NameOf<std::function<Sig>>(L); }

// Turns the Lua value at idx into a callback of type std::function<Sig>; returns the assignment
// code: 0 use or replace, 1 add ({"+=", f}), 2 remove ({anything else, f}). nil gives an empty
// callback; a host delegate object of exactly this type gives itself. Any other value raises
// "expect valid Delegate"; a function already bridged to another callback type, or a host
// delegate of another type, raises a type error.
template <class Sig> int checkDelegate(lua_State* L, int idx, std::function<Sig>& out) {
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
            if (b && b->cls && b->cls->tag == TypeTag<std::function<Sig>>()) {
                out = *static_cast<std::function<Sig>*>(b->ptr);
                return 0;
            }
            ThrowDelegateTypeError(L, idx, DelegateName<Sig>(L));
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
                lua_settop(L, top);
                throw Error("expect valid Delegate");
            }
            fn = lua_gettop(L);
            break;
        }
        default:
            throw Error("expect valid Delegate");
    }
    BridgeRecord* rec = FindOrMakeBridge(L, fn);
    lua_settop(L, top);
    if (rec->slot) {
        if (rec->slotType != TypeTag<std::function<Sig>>())
            throw Error("the function is already bridged to another delegate type, not " + DelegateName<Sig>(L));
    } else {
        StateData* sd = Data(L);
        auto made = std::make_shared<std::function<Sig>>(BridgeCall<Sig>{sd->bridges.at(rec->ref)});
        rec->slot = made;
        rec->slotType = TypeTag<std::function<Sig>>();
    }
    out = *static_cast<std::function<Sig>*>(rec->slot.get());
    return code;
}

void SetupDelegateClass(lua_State* L, ClassInfo* info, lua_CFunction call);

template <class Sig> struct DelegateOps;
template <class R, class... A> struct DelegateOps<R(A...)> {
    using F = std::function<R(A...)>;
    static int Call(lua_State* L) {
        int n = Protect(L, "Invoke", [&] {
            F* f = ObjectAt<F>(L, 1);
            if (!*f) throw Error("Call invalid function.");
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
        int t = lua_type(L, idx);
        if (t != LUA_TNIL && t != LUA_TNONE && t != LUA_TFUNCTION && t != LUA_TTABLE && t != LUA_TUSERDATA) {
            ArgError e(idx, "function", TypeNameAt(L, idx));
            e.text = "expect valid Delegate";
            throw e;
        }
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
        } else if (const BridgeRecord* rec = BridgeOf(f)) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, rec->ref);  // back to the very function
        } else {
            Box* b = (NewValueBox(L, EnsureDelegateClass<Sig>(L), sizeof(F), alignof(F), nullptr));
            new (b->ptr) F(f);
            b->destroyValue = &DestroyValue<F>;
        }
    }
};

}  // namespace luabind
