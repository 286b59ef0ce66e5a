/*
 * Holds the slower parts of calling Lua from the host: checking that the state may be entered,
 * freeing references dropped on other threads, and cleaning the stack when a call is refused or
 * fails. ProtectedCall wraps RunCall for callers that have not pushed the error handler
 * themselves.
 */
#include "luabind/detail/Calls.h"

#include <string>

#include "engine/Debug.h"
#include "luabind/detail/Internal.h"

namespace luabind::detail {

namespace {

const char kBgThread[] = "Can't call lua function in bg thread";

}  // namespace

void LogOffMainThread() { engine::Debug::LogError(kBgThread); }

lua_State* EnterLua(const StateHandle* h) {
    if (!h) throw Error("Call invalid function. (the handle holds no Lua value)");
    if (!h->L) throw Error("Call invalid function. (its Lua state is closed)");
    if (!h->OnMainThread()) {
        LogOffMainThread();
        return nullptr;
    }
    return h->L;
}

void ReleasePending(StateHandle& h) {
    std::vector<int> refs, bridges;
    {
        // The lists are swapped out and the flag cleared under one lock, so a reference added
        // later sets the flag again and is not missed.
        std::lock_guard lock(h.pendingMutex);
        refs.swap(h.pendingRefs);
        bridges.swap(h.pendingBridges);
        h.hasPending = false;
    }
    if (!h.L) return;
    for (int ref : refs) luaL_unref(h.L, LUA_REGISTRYINDEX, ref);
    for (int ref : bridges) ReleaseBridgeRef(h, ref);
}

void RefuseNesting(lua_State* L, int nargs) {
    // Drops the arguments, the function and the handler: 3 arguments make 5 values.
    lua_pop(L, nargs + 2);
    throw Error("calls between the host and Lua nest too deep (more than " + std::to_string(kMaxNesting) +
                " levels)");
}

bool CallFailed(lua_State* L) {
    const char* msg = lua_tostring(L, -1);
    engine::Debug::LogError(msg ? msg : "(error object is not a string)");
    // lua_pcall replaced the function and arguments with one error value; the handler lies below
    // it.
    lua_pop(L, 2);
    return false;
}

bool ProtectedCall(lua_State* L, StateHandle& h, int nargs, int nresults) {
    int fn = lua_gettop(L) - nargs;
    lua_rawgeti(L, LUA_REGISTRYINDEX, h.traceback);
    // With top 7 and 2 arguments fn is 5: the handler takes slot 5 and the function moves to 6.
    // After a failure CallFailed has already popped the handler.
    lua_insert(L, fn);
    if (!RunCall(L, h, nargs, nresults)) return false;
    lua_remove(L, fn);
    return true;
}

}  // namespace luabind::detail
