// Bridges of Lua functions: found or made, released with their last callback; delegate objects.
#include "luabind/detail/Internal.h"

namespace luabind::detail {

void SetupDelegateClass(lua_State* L, ClassInfo* info, lua_CFunction call) {
    PushRef(L, info->metatable);
    lua_pushcfunction(L, call);
    lua_setfield(L, -2, "__call");
    lua_pop(L, 1);
}

// Forgets the function of a bridge: its entry in the lookup (when still its own) and its
// registry slot. Main thread only.
void ReleaseBridgeRef(StateHandle& h, int ref) {
    lua_State* L = h.L;
    StateData* sd = h.data;
    if (!L || !sd || !lua_checkstack(L, 3)) return;
    sd->bridges.erase(ref);
    PushRef(L, sd->bridgeTable);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushvalue(L, -1);
    lua_rawget(L, -3);
    // A function bridged afresh meanwhile has its own entry, which stays.
    bool own = lua_isnumber(L, -1) && lua_tointeger(L, -1) == ref;
    lua_pop(L, 1);
    if (own) {
        lua_pushnil(L);
        lua_rawset(L, -3);
    } else {
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

BridgeRecord::~BridgeRecord() {
    if (!state || !state->L || ref == LUA_NOREF) return;  // the state is closed or closing
    if (state->OnMainThread()) {
        ReleaseBridgeRef(*state, ref);
        return;
    }
    std::lock_guard lock(state->pendingMutex);
    state->pendingBridges.push_back(ref);
    state->hasPending = true;
}

std::shared_ptr<BridgeRecord> FindOrMakeBridge(lua_State* L, int idx) {
    idx = AbsIndex(L, idx);
    StateData* sd = Data(L);
    if (!sd) throw Error("not a luabind state");
    if (sd->handle->hasPending.load(std::memory_order_relaxed)) ReleasePending(*sd->handle);
    PushRef(L, sd->bridgeTable);
    lua_pushvalue(L, idx);
    lua_rawget(L, -2);
    if (lua_isnumber(L, -1)) {
        int ref = static_cast<int>(lua_tointeger(L, -1));
        if (auto it = sd->bridges.find(ref); it != sd->bridges.end())
            if (auto rec = it->second.lock()) {
                lua_pop(L, 2);
                return rec;
            }
    }
    lua_pop(L, 1);
    lua_pushvalue(L, idx);
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushvalue(L, idx);
    lua_pushnumber(L, ref);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    auto rec = std::make_shared<BridgeRecord>();
    rec->ref = ref;
    rec->state = sd->handle;
    lua_Debug ar;
    lua_pushvalue(L, idx);
    if (lua_getinfo(L, ">S", &ar)) rec->where = std::string(ar.short_src) + ":" + std::to_string(ar.linedefined);
    sd->bridges[ref] = rec;
    return rec;
}

void ThrowInvalidBridge(const BridgeRecord& rec) {
    throw Error("Call invalid function. (the Lua function of " + (rec.where.empty() ? "?" : rec.where) +
                "; its Lua state is closed)");
}

}  // namespace luabind::detail
