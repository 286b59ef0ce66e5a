// Class records: their metatables and class tables, inheritance of members, dotted names.
#include "luabind/detail/Internal.h"

namespace luabind::detail {

namespace {
// Members with these names also have to be in the metatable, where Lua looks for operators.
// __index, __newindex and __gc are left out because NewClassInfo installs its own.
const char* const kMetaNames[] = {"__add", "__sub",      "__mul",  "__div",  "__mod", "__pow", "__unm",
                                  "__eq",  "__lt",       "__le",   "__concat", "__call", "__len",
                                  "__tostring"};
}  // namespace

bool IsMetaName(std::string_view name) {
    for (const char* m : kMetaNames)
        if (name == m) return true;
    return false;
}

// The names under which operators may be described, besides the metamethod names themselves.
std::string_view MetaAlias(std::string_view name) {
    // A name without an alias gives an empty view, so callers can tell it from a match.
    static const std::pair<std::string_view, std::string_view> aliases[] = {
        {"op_Addition", "__add"}, {"op_Subtraction", "__sub"},  {"op_Multiply", "__mul"},
        {"op_Division", "__div"}, {"op_UnaryNegation", "__unm"}, {"op_Equality", "__eq"},
        {"op_LessThan", "__lt"},  {"op_LessThanOrEqual", "__le"}, {"ToString", "__tostring"},
    };
    for (auto& [from, to] : aliases)
        if (name == from) return to;
    return {};
}

// Makes the record, its member tables and the metatable for its boxes. The record is held by
// unique_ptr, so its address stays the same when the map grows; the metatable's closures and the
// returned pointer rely on that.
ClassInfo* NewClassInfo(lua_State* L, const void* tag, std::type_index type, std::string name) {
    StateData* sd = Data(L);
    if (!sd) throw Error("not a luabind state");
    auto info = std::make_unique<ClassInfo>();
    ClassInfo* c = info.get();
    c->tag = tag;
    c->name = std::move(name);
    c->methods = NewTableRef(L);
    c->getters = NewTableRef(L);
    c->setters = NewTableRef(L);

    lua_newtable(L);
    ProtectMetatable(L);
    lua_pushcfunction(L, &BoxGc);
    lua_setfield(L, -2, "__gc");
    // The closure holds the tables themselves, so members added to them later are found without
    // rebuilding the metatable.
    PushRef(L, c->methods);
    PushRef(L, c->getters);
    lua_pushcclosure(L, &InstanceIndex, 2);
    lua_setfield(L, -2, "__index");
    PushRef(L, c->setters);
    PushRef(L, c->getters);
    lua_pushlightuserdata(L, c);
    lua_pushcclosure(L, &InstanceNewIndex, 3);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, &BoxToString);
    lua_setfield(L, -2, "__tostring");
    lua_pushcfunction(L, &BoxEq);
    lua_setfield(L, -2, "__eq");
    c->metatable = luaL_ref(L, LUA_REGISTRYINDEX);

    sd->classes.emplace(tag, std::move(info));
    sd->byType.emplace(type, c);
    return c;
}

// Copies the base's members into the class, so a lookup needs no walk up the chain. It is a
// snapshot: the base must be complete, with its own inherited members, before this runs. A member
// the class already has is kept.
void InheritMembers(lua_State* L, ClassInfo* info) {
    ClassInfo* base = info->base;
    if (!base) return;
    const std::pair<int, int> tables[] = {
        {info->methods, base->methods}, {info->getters, base->getters}, {info->setters, base->setters}};
    for (auto [own, from] : tables) {
        PushRef(L, own);
        PushRef(L, from);
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            lua_pushvalue(L, -2);
            // The stack is own, from, key, value, key copy, which puts own at -5.
            lua_rawget(L, -5);
            bool absent = lua_isnil(L, -1);
            lua_pop(L, 1);
            if (absent) {
                lua_pushvalue(L, -2);
                lua_pushvalue(L, -2);
                lua_rawset(L, -6);
                // The type is tested first because lua_tostring would turn a number key into a
                // string in place and confuse lua_next. An inherited operator goes into the
                // metatable too, where it replaces a default such as BoxEq.
                if (own == info->methods && lua_type(L, -2) == LUA_TSTRING && IsMetaName(lua_tostring(L, -2))) {
                    PushRef(L, info->metatable);
                    lua_pushvalue(L, -3);
                    lua_pushvalue(L, -3);
                    lua_rawset(L, -3);
                    lua_pop(L, 1);
                }
            }
            // Pops the value only; lua_next needs the key to continue.
            lua_pop(L, 1);
        }
        lua_pop(L, 2);
    }
}

void MarkRegistered(lua_State* L, ClassInfo* info, std::string_view dottedName) {
    info->name = std::string(dottedName);
    info->registered = true;
    info->staticGetters = NewTableRef(L);
    info->staticSetters = NewTableRef(L);
    lua_newtable(L);
    lua_newtable(L);  // its metatable
    ProtectMetatable(L);
    PushRef(L, info->staticGetters);
    // The base's class table is captured now, so a base registered after this class is not
    // searched for static members.
    if (info->base && info->base->classTable != LUA_NOREF) PushRef(L, info->base->classTable);
    else lua_pushnil(L);
    lua_pushcclosure(L, &StaticIndex, 2);
    lua_setfield(L, -2, "__index");
    PushRef(L, info->staticSetters);
    PushRef(L, info->staticGetters);
    lua_pushlightuserdata(L, info);
    lua_pushcclosure(L, &StaticNewIndex, 3);
    lua_setfield(L, -2, "__newindex");
    lua_pushlightuserdata(L, info);
    lua_pushcclosure(L, &ClassCall, 1);
    lua_setfield(L, -2, "__call");
    lua_setmetatable(L, -2);
    // Two copies are needed: luaL_ref pops one and SetDotted the other.
    lua_pushvalue(L, -1);
    info->classTable = luaL_ref(L, LUA_REGISTRYINDEX);
    SetDotted(L, dottedName);
}

// Pops the value on top and stores it under the dotted name. For "Game.UI.Button" it walks from
// the globals to Game and UI, then sets Button there. Access is raw throughout, so metatables on
// the globals or on class tables on the way are bypassed.
void SetDotted(lua_State* L, std::string_view name) {
    int value = lua_gettop(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    size_t start = 0;
    for (;;) {
        size_t dot = name.find('.', start);
        std::string part(name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) {
            lua_pushlstring(L, part.data(), part.size());
            lua_pushvalue(L, value);
            lua_rawset(L, -3);
            break;
        }
        lua_pushlstring(L, part.data(), part.size());
        lua_rawget(L, -2);
        // A missing step, or one that holds something other than a table, is replaced by a new
        // table.
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushlstring(L, part.data(), part.size());
            lua_pushvalue(L, -2);
            lua_rawset(L, -4);
        }
        // Drops the parent, so the table for the next step is directly above the value.
        lua_remove(L, -2);
        start = dot + 1;
    }
    lua_settop(L, value - 1);
}

// The name is the key, so two names may share a value, while a repeated name takes the last one.
// As a double, an integer is exact up to 2^53.
void AddEnumValue(lua_State* L, int tableRef, std::string_view name, double value) {
    PushRef(L, tableRef);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

}  // namespace luabind::detail
