// The layer's own Lua helpers: luabind.isnull and luabind.typeof.
#include "luabind/detail/Internal.h"

namespace luabind::detail {
namespace {

int IsNullHelper(lua_State* L) {
    int t = lua_type(L, 1);
    bool null = t == LUA_TNIL || t == LUA_TNONE;
    // A box overrides the nil test: it is null only if it has a live record that is no longer
    // alive. One without such a record is never null.
    if (Box* b = ToBox(L, 1)) null = b->live && !b->live->alive;
    lua_pushboolean(L, null);
    return 1;
}

// Boxes with a class give its name; other values give Lua's own type name.
int TypeOfHelper(lua_State* L) {
    Box* b = ToBox(L, 1);
    if (b && b->cls) lua_pushstring(L, b->cls->name.c_str());
    else lua_pushstring(L, luaL_typename(L, 1));
    return 1;
}

}  // namespace

void RegisterHelpers(lua_State* L) {
    lua_newtable(L);
    lua_pushcfunction(L, &IsNullHelper);
    lua_setfield(L, -2, "isnull");
    lua_pushcfunction(L, &TypeOfHelper);
    lua_setfield(L, -2, "typeof");
    lua_setglobal(L, "luabind");
}

}  // namespace luabind::detail
