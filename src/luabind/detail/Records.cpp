/*
 * Finds the binding data of a Lua state and answers the class and naming questions that depend on
 * it. AttachData stores the StateData pointer in the registry, and Data reads it back for
 * FindClass and, through it, ClassName. Until AttachData has run, FindClass returns null and
 * ClassName gives its fallback.
 */
#include <cxxabi.h>

#include <cstdlib>

#include "luabind/detail/Internal.h"

namespace luabind {

std::string TypeNameAt(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    if (t == LUA_TNONE) return "no value";
    // Userdata without a box of this layer falls through to Lua's own name, "userdata".
    if (t == LUA_TUSERDATA)
        if (detail::Box* b = detail::ToBox(L, idx); b && b->cls) return b->cls->name;
    return lua_typename(L, t);
}

namespace detail {
namespace {
// Only the address matters: as a light userdata key it cannot collide with string or number keys
// in the registry.
const char kDataKey = 0;
}  // namespace

StateData::~StateData() = default;

StateData* Data(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kDataKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    // A missing entry reads as nil, for which lua_touserdata returns null.
    auto* sd = static_cast<StateData*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return sd;
}

void AttachData(lua_State* L, StateData* sd) {
    lua_pushlightuserdata(L, const_cast<char*>(&kDataKey));
    lua_pushlightuserdata(L, sd);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

ClassInfo* FindClass(lua_State* L, const void* tag) {
    StateData* sd = Data(L);
    if (!sd) return nullptr;
    auto it = sd->classes.find(tag);
    return it == sd->classes.end() ? nullptr : it->second.get();
}

std::string DemangledName(const std::type_info& type) {
    int status = 0;
    char* d = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && d ? d : type.name();
    // __cxa_demangle allocates its result with malloc, so it is released with free, which also
    // accepts the null left by a failure.
    std::free(d);
    return out;
}

std::string ClassName(lua_State* L, const void* tag, std::string_view fallback) {
    ClassInfo* c = FindClass(L, tag);
    if (c && !c->name.empty()) return c->name;
    return std::string(fallback);
}

}  // namespace detail
}  // namespace luabind
