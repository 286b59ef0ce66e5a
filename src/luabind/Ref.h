#pragma once
// Handles on Lua values held by reference, and protected calls into Lua from host code.
//
// Every call into Lua runs on the main thread only (elsewhere it logs "Can't call lua
// function in bg thread" and makes no call) and in protected mode: an error is logged with a
// traceback and the call yields none.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "luabind/detail/Calls.h"

namespace luabind {

// Any Lua value, held by a registry reference for as long as the handle lives.
class LuaRef {
public:
    LuaRef() = default;
    LuaRef(lua_State* L, int idx);  // refers to the value at idx
    LuaRef(const LuaRef& o);
    LuaRef(LuaRef&& o) noexcept : h_(std::move(o.h_)), ref_(std::exchange(o.ref_, LUA_NOREF)) {}
    LuaRef& operator=(LuaRef o) noexcept {
        std::swap(h_, o.h_);
        std::swap(ref_, o.ref_);
        return *this;
    }
    ~LuaRef();

    bool IsNil() const { return ref_ == LUA_NOREF || ref_ == LUA_REFNIL || !h_ || !h_->L; }
    explicit operator bool() const { return !IsNil(); }
    int Type() const;  // LUA_TNIL when empty
    bool IsTable() const { return Type() == LUA_TTABLE; }
    bool IsFunction() const { return Type() == LUA_TFUNCTION; }
    void Push(lua_State* L) const;  // nil when empty
    lua_State* GetState() const { return h_ ? h_->L : nullptr; }
    const std::shared_ptr<detail::StateHandle>& Handle() const { return h_; }
    int RefNumber() const { return ref_; }
    // Raw equality of the two values.
    bool operator==(const LuaRef& o) const;

    // The value converted to T; none when it is not of that kind.
    template <class T> std::optional<T> As() const {
        lua_State* L = MainState();
        if (!L) return std::nullopt;
        Push(L);
        auto v = detail::ReadResult<T>(L, -1);
        lua_pop(L, 1);
        return v;
    }
    LuaTable AsTable() const;
    LuaFunction AsFunction() const;

protected:
    // The state when this is the main thread; else null, logged as any refused call into Lua.
    lua_State* MainState() const;

    std::shared_ptr<detail::StateHandle> h_;
    int ref_ = LUA_NOREF;
};

class LuaFunction : public LuaRef {
public:
    using LuaRef::LuaRef;
    LuaFunction() = default;
    explicit LuaFunction(LuaRef r) : LuaRef(std::move(r)) {}

    // Calls with any arguments: true when the call ran without error.
    template <class... A> bool Call(A&&... args) const {
        lua_State* L = Enter();
        if (!L) return false;
        return detail::CallAt<void, const std::decay_t<A>&...>(L, *h_, args...);
    }
    // Calls and converts the first result; none on error or when it is not an R.
    template <class R, class... A> std::optional<R> Invoke(A&&... args) const {
        lua_State* L = Enter();
        if (!L) return std::nullopt;
        return detail::CallAt<R, const std::decay_t<A>&...>(L, *h_, args...);
    }

private:
    // Pushes the error handler and the function; raises "Call invalid function. (...)" when there
    // is no function to call.
    lua_State* Enter() const;
};

class LuaTable : public LuaRef {
public:
    using LuaRef::LuaRef;
    LuaTable() = default;
    explicit LuaTable(LuaRef r) : LuaRef(std::move(r)) {}

    // t[key] (metamethods honoured, in protected mode); none when absent or not a V.
    template <class V = LuaRef, class K> std::optional<V> Get(K&& key) const {
        lua_State* L = MainState();
        if (!L) return std::nullopt;
        Push(L);
        PushResult<K>(L, std::forward<K>(key));
        if (!GetField(L)) return std::nullopt;
        auto v = detail::ReadResult<V>(L, -1);
        lua_pop(L, 1);
        return v;
    }
    // t[key] = value; a nil value removes the entry.
    template <class K, class V> bool Set(K&& key, V&& value) const {
        lua_State* L = MainState();
        if (!L) return false;
        Push(L);
        PushResult<K>(L, std::forward<K>(key));
        PushResult<V>(L, std::forward<V>(value));
        return SetField(L);
    }
    bool SetNil(const std::string& key) const;
    // Every key/value pair in the table's own enumeration order.
    std::vector<std::pair<LuaRef, LuaRef>> Pairs() const;
    size_t Length() const;
    // Calls t[name](args...) (a plain call, not a method call).
    template <class... A> bool CallField(const std::string& name, A&&... args) const {
        auto f = Get<LuaRef>(name);
        if (!f || !f->IsFunction()) return false;
        return LuaFunction(std::move(*f)).Call(std::forward<A>(args)...);
    }

private:
    // With table and key pushed: leaves the value (true) or nothing (false, logged).
    static bool GetField(lua_State* L);
    static bool SetField(lua_State* L);
};

inline LuaTable LuaRef::AsTable() const { return IsTable() ? LuaTable(*this) : LuaTable(); }
inline LuaFunction LuaRef::AsFunction() const { return IsFunction() ? LuaFunction(*this) : LuaFunction(); }

template <> struct Stack<LuaRef> {
    using Storage = LuaRef;
    static LuaRef Get(lua_State* L, int idx) {
        if (lua_isnone(L, idx) || lua_isnil(L, idx)) return {};
        return LuaRef(L, idx);
    }
    static bool Is(lua_State*, int) { return true; }
    static LuaRef& Ref(LuaRef& s) { return s; }
    static void Push(lua_State* L, const LuaRef& v) { v.Push(L); }
};

template <> struct Stack<LuaTable> {
    using Storage = LuaTable;
    static LuaTable Get(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t == LUA_TNIL || t == LUA_TNONE) return {};
        if (t != LUA_TTABLE) Mismatch(L, idx, "table");
        return LuaTable(L, idx);
    }
    static bool Is(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        return t == LUA_TTABLE || t == LUA_TNIL;
    }
    static LuaTable& Ref(LuaTable& s) { return s; }
    static void Push(lua_State* L, const LuaTable& v) { v.Push(L); }
};

template <> struct Stack<LuaFunction> {
    using Storage = LuaFunction;
    static LuaFunction Get(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t == LUA_TNIL || t == LUA_TNONE) return {};
        if (t != LUA_TFUNCTION) Mismatch(L, idx, "function");
        return LuaFunction(L, idx);
    }
    static bool Is(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        return t == LUA_TFUNCTION || t == LUA_TNIL;
    }
    static LuaFunction& Ref(LuaFunction& s) { return s; }
    static void Push(lua_State* L, const LuaFunction& v) { v.Push(L); }
};

}  // namespace luabind
