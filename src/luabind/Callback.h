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

#include "luabind/detail/Bridge.h"

namespace luabind {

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

// True for two callbacks bridged from the same Lua function.
template <class Sig> bool SameCallback(const std::function<Sig>& a, const std::function<Sig>& b) {
    const detail::BridgeRecord* ra = detail::BridgeOf(a);
    return ra && ra == detail::BridgeOf(b);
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
    const detail::BridgeRecord* rec = detail::BridgeOf(cb);
    if (!rec) return current;
    auto list = Callbacks(current);
    for (size_t i = list.size(); i-- > 0;) {
        if (detail::BridgeOf(list[i]) == rec) {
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
    idx = detail::AbsIndex(L, idx);
    int top = lua_gettop(L);
    int code = 0;
    int fn = idx;
    switch (lua_type(L, idx)) {
        case LUA_TNIL:
        case LUA_TNONE:
            out = nullptr;
            return 0;
        case LUA_TUSERDATA: {
            detail::Box* b = detail::ToBox(L, idx);
            if (b && b->cls && b->cls->tag == detail::TypeTag<F>()) {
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
    std::shared_ptr<detail::BridgeRecord> rec = detail::FindOrMakeBridge(L, fn);
    lua_settop(L, top);
    if (!rec->slotType) {
        rec->slotType = detail::TypeTag<F>();
        rec->shape = detail::LuaTypeName<F>();
    } else if (rec->slotType != detail::TypeTag<F>()) {
        throw ArgError(idx, "function", "function",
                       "function already bridged as " + rec->shape + ", not " + detail::LuaTypeName<F>());
    }
    out = F(detail::BridgeCall<Sig>{std::move(rec)});
    return code;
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
        detail::Box* b = detail::ToBox(L, idx);
        return b && b->cls && b->cls->tag == detail::TypeTag<F>();
    }
    static F& Ref(F& s) { return s; }
    static void Push(lua_State* L, const F& f) {
        if (!f) {
            lua_pushnil(L);
        } else if (const detail::BridgeRecord* rec = detail::BridgeOf(f); rec && rec->state->data == detail::Data(L)) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, rec->ref);  // back to the very function
        } else {
            detail::Box* b = (detail::NewValueBox(L, detail::EnsureDelegateClass<Sig>(L), sizeof(F), alignof(F), nullptr));
            new (b->ptr) F(f);
            b->destroyValue = &detail::DestroyValue<F>;
        }
    }
};

}  // namespace luabind
