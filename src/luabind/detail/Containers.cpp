// The classes of host arrays and host tables, and their refusals.
#include <cmath>
#include <cstdio>

#include "luabind/detail/Internal.h"

namespace luabind::detail {

namespace {

// Host arrays and host tables share their metatable's shape; they differ in two methods.
void SetupContainerClass(lua_State* L, ClassInfo* info, lua_CFunction index, lua_CFunction newindex,
                         lua_CFunction len, lua_CFunction toTable, const char* extraName, lua_CFunction extra) {
    // Both named functions go into the class's methods table, so scripts reach them as t:ToTable()
    // through the fallback at the end of the index handler.
    PushRef(L, info->methods);
    lua_pushcfunction(L, toTable);
    lua_setfield(L, -2, "ToTable");
    lua_pushcfunction(L, extra);
    lua_setfield(L, -2, extraName);
    lua_pop(L, 1);
    // The methods table is pushed on top of the metatable because lua_pushcclosure pops it and
    // keeps it as upvalue 1, where both Index handlers look up names. After that the metatable is
    // again just below the new closure, as lua_setfield at -2 needs.
    PushRef(L, info->metatable);
    PushRef(L, info->methods);
    lua_pushcclosure(L, index, 1);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, newindex);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, len);
    lua_setfield(L, -2, "__len");
    lua_pop(L, 1);
}

}  // namespace

void SetupArrayClass(lua_State* L, ClassInfo* info, lua_CFunction index, lua_CFunction newindex,
                     lua_CFunction len, lua_CFunction toTable, lua_CFunction toString) {
    SetupContainerClass(L, info, index, newindex, len, toTable, "ToString", toString);
}

void SetupMapClass(lua_State* L, ClassInfo* info, lua_CFunction index, lua_CFunction newindex, lua_CFunction len,
                   lua_CFunction toTable, lua_CFunction containsKey) {
    SetupContainerClass(L, info, index, newindex, len, toTable, "ContainsKey", containsKey);
}

// Leaves the message on the stack and returns -1 instead of raising. The callers are inside a
// catch block with C++ objects in scope, and lua_error must wait until those are gone.
int PushArrayError(lua_State* L, const std::exception& e, const char* what) {
    if (auto* a = dynamic_cast<const ArgError*>(&e))
        lua_pushfstring(L, "bad value for %s (%s expected, got %s)", what, a->expected.c_str(), a->got.c_str());
    else lua_pushstring(L, e.what());
    return -1;
}

int PushIndexError(lua_State* L, int keyIdx, size_t length) {
    std::string key;
    if (lua_type(L, keyIdx) == LUA_TNUMBER) {
        // Whole numbers print without a fraction or exponent: 3 gives "3" and -1 gives "-1", while
        // 1.5 takes the last branch. The 1e15 bound keeps the cast to long long in range and also
        // sends infinities to the last branch.
        double d = lua_tonumber(L, keyIdx);
        char buf[40];
        if (std::isnan(d)) std::snprintf(buf, sizeof buf, "nan");
        else if (d == std::floor(d) && std::fabs(d) < 1e15) std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(d));
        else std::snprintf(buf, sizeof buf, "%.14g", d);
        key = buf;
    } else if (const char* s = lua_tostring(L, keyIdx)) {
        key = s;
    } else {
        key = TypeNameAt(L, keyIdx);
    }
    std::string msg = "array index " + key + " out of range (length " + std::to_string(length) + ")";
    lua_pushlstring(L, msg.data(), msg.size());
    return -1;
}

}  // namespace luabind::detail
