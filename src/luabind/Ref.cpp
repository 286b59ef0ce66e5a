#include "luabind/Ref.h"

#include "engine/Debug.h"

namespace luabind {

lua_State* EnterLua(const StateHandle* h) {
    if (!h || !h->L) throw Error("Call invalid function.");
    if (!h->OnMainThread()) {
        engine::Debug::LogError("Can't call lua function in bg thread");
        return nullptr;
    }
    return h->L;
}

bool ProtectedCall(lua_State* L, int nargs, int nresults) {
    return ProtectedCall(L, nargs, nresults, Data(L)->traceback);
}

bool ProtectedCall(lua_State* L, int nargs, int nresults, int tracebackRef) {
    int fn = lua_gettop(L) - nargs;
    lua_rawgeti(L, LUA_REGISTRYINDEX, tracebackRef);
    lua_insert(L, fn);
    if (lua_pcall(L, nargs, nresults, fn) != 0) {
        const char* msg = lua_tostring(L, -1);
        engine::Debug::LogError(msg ? msg : "(error object is not a string)");
        lua_settop(L, fn - 1);
        return false;
    }
    lua_remove(L, fn);
    return true;
}

LuaRef::LuaRef(lua_State* L, int idx) {
    StateData* sd = Data(L);
    if (!sd) return;
    h_ = sd->handle;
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
    lua_rawgeti(h_->L, LUA_REGISTRYINDEX, o.ref_);
    ref_ = luaL_ref(h_->L, LUA_REGISTRYINDEX);
}

LuaRef::~LuaRef() {
    if (h_ && h_->L && ref_ != LUA_NOREF && ref_ != LUA_REFNIL && h_->OnMainThread())
        luaL_unref(h_->L, LUA_REGISTRYINDEX, ref_);
}

int LuaRef::Type() const {
    lua_State* L = GetState();
    if (IsNil() || !h_->OnMainThread()) return LUA_TNIL;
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
    if (IsNil() || o.IsNil()) return IsNil() && o.IsNil();
    lua_State* L = GetState();
    if (L != o.GetState() || !h_->OnMainThread()) return false;
    Push(L);
    o.Push(L);
    bool eq = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return eq;
}

lua_State* LuaFunction::Enter() const {
    lua_State* L = EnterLua(h_.get());
    if (!L) return nullptr;
    Push(L);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        throw Error("Call invalid function.");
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
    return ProtectedCall(L, 2, 1);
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
    return ProtectedCall(L, 3, 0);
}

bool LuaTable::SetNil(const std::string& key) const { return Set(key, nullptr); }

std::vector<std::pair<LuaRef, LuaRef>> LuaTable::Pairs() const {
    std::vector<std::pair<LuaRef, LuaRef>> out;
    lua_State* L = GetState();
    if (!L || !h_->OnMainThread()) return out;
    Push(L);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return out;
    }
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        out.emplace_back(LuaRef(L, -2), LuaRef(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return out;
}

size_t LuaTable::Length() const {
    lua_State* L = GetState();
    if (!L || !h_->OnMainThread()) return 0;
    Push(L);
    size_t n = lua_istable(L, -1) ? lua_objlen(L, -1) : 0;
    lua_pop(L, 1);
    return n;
}

}  // namespace luabind
