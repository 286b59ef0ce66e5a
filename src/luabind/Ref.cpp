/*
 * Keeps Lua values alive for host code through slots in the Lua registry, and compares, calls and
 * indexes them. Handles share the state's StateHandle, so one that outlives the state finds a null
 * L and acts as empty. Reads go through MainState and calls through Enter, and either may yield
 * null. A slot dropped on another thread is queued under a mutex, without touching Lua.
 */
#include "luabind/Ref.h"

#include <string>

namespace luabind {
LuaRef::LuaRef(lua_State* L, int idx) {
    detail::StateData* sd = detail::Data(L);
    if (!sd) return;
    h_ = sd->handle;
    // luaL_ref pops what it stores, so a copy is pushed and the caller's slot stays put. A nil
    // yields LUA_REFNIL.
    lua_pushvalue(L, idx);
    ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
}

LuaRef::LuaRef(const LuaRef& o) : h_(o.h_) {
    if (o.IsNil()) {
        ref_ = o.ref_ == LUA_REFNIL ? LUA_REFNIL : LUA_NOREF;
        return;
    }
    if (!h_->OnMainThread()) {  // a copy made elsewhere is empty: only the main thread touches Lua
        h_.reset();
        return;
    }
    // Each copy takes its own slot; with a shared number, both destructors would free it.
    lua_rawgeti(h_->L, LUA_REGISTRYINDEX, o.ref_);
    ref_ = luaL_ref(h_->L, LUA_REGISTRYINDEX);
}

LuaRef::~LuaRef() {
    if (!h_ || !h_->L || ref_ == LUA_NOREF || ref_ == LUA_REFNIL) return;
    if (h_->OnMainThread()) {
        luaL_unref(h_->L, LUA_REGISTRYINDEX, ref_);
        return;
    }
    // Dropped elsewhere: the main thread releases it on its next call into Lua.
    std::lock_guard lock(h_->pendingMutex);
    h_->pendingRefs.push_back(ref_);
    h_->hasPending = true;
}

lua_State* LuaRef::MainState() const {
    if (IsNil()) return nullptr;
    if (!h_->OnMainThread()) {
        detail::LogOffMainThread();
        return nullptr;
    }
    return h_->L;
}

int LuaRef::Type() const {
    lua_State* L = MainState();
    if (!L) return LUA_TNIL;
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    int t = lua_type(L, -1);
    lua_pop(L, 1);
    return t;
}

void LuaRef::Push(lua_State* L) const {
    if (IsNil()) lua_pushnil(L);
    else lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
}

bool LuaRef::operator==(const LuaRef& o) const {
    // Two empty handles are equal; an empty and a full one are not.
    if (IsNil() || o.IsNil()) return IsNil() && o.IsNil();
    lua_State* L = MainState();
    if (!L || L != o.GetState()) return false;
    Push(L);
    o.Push(L);
    bool eq = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return eq;
}

lua_State* LuaFunction::Enter() const {
    if (ref_ == LUA_NOREF || ref_ == LUA_REFNIL) throw Error("Call invalid function. (the handle holds no Lua value)");
    lua_State* L = detail::EnterLua(h_.get());
    if (!L) return nullptr;
    // The traceback handler has to lie below the function for a protected call. Both are popped
    // before the throw below.
    lua_rawgeti(L, LUA_REGISTRYINDEX, h_->traceback);
    Push(L);
    if (!lua_isfunction(L, -1)) {
        std::string kind = luaL_typename(L, -1);
        lua_pop(L, 2);
        throw Error("Call invalid function. (the handle holds a " + kind + ")");
    }
    return L;
}

namespace {
int GetThunk(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}
int SetThunk(lua_State* L) {
    lua_settable(L, 1);
    return 0;
}
}  // namespace

bool LuaTable::GetField(lua_State* L) {
    // A raw get on a table without a metatable runs no Lua code and needs no protected call.
    // Otherwise [table, key] becomes [thunk, table, key], so an error raised by __index stops at
    // ProtectedCall.
    if (lua_type(L, -2) == LUA_TTABLE) {
        if (!lua_getmetatable(L, -2)) {
            lua_rawget(L, -2);
            lua_remove(L, -2);
            return true;
        }
        lua_pop(L, 1);
    }
    lua_pushcfunction(L, &GetThunk);
    lua_insert(L, -3);
    return detail::ProtectedCall(L, *detail::Data(L)->handle, 2, 1);
}

bool LuaTable::SetField(lua_State* L) {
    if (lua_type(L, -3) == LUA_TTABLE) {
        if (!lua_getmetatable(L, -3)) {
            lua_rawset(L, -3);
            lua_pop(L, 1);
            return true;
        }
        lua_pop(L, 1);
    }
    lua_pushcfunction(L, &SetThunk);
    lua_insert(L, -4);
    return detail::ProtectedCall(L, *detail::Data(L)->handle, 3, 0);
}

bool LuaTable::SetNil(const std::string& key) const { return Set(key, nullptr); }

std::vector<std::pair<LuaRef, LuaRef>> LuaTable::Pairs() const {
    std::vector<std::pair<LuaRef, LuaRef>> out;
    lua_State* L = MainState();
    if (!L) return out;
    Push(L);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return out;
    }
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        out.emplace_back(LuaRef(L, -2), LuaRef(L, -1));
        // Only the value is popped: lua_next needs the key to find the next entry.
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return out;
}

size_t LuaTable::Length() const {
    lua_State* L = MainState();
    if (!L) return 0;
    Push(L);
    // lua_objlen ignores __len and would give a string's byte count, hence the table test.
    size_t n = lua_istable(L, -1) ? lua_objlen(L, -1) : 0;
    lua_pop(L, 1);
    return n;
}

}  // namespace luabind
