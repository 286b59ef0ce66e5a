// Members added to a class: methods (one overload set per name), raw functions, accessors.
#include "luabind/detail/Internal.h"

namespace luabind::detail {

// Callables registered under one name collect in one OverloadSet, and the Lua closure is rebuilt
// and stored again on every call, so a later overload replaces the closure the earlier one left in
// the tables.
void AddMethod(lua_State* L, ClassInfo* info, std::string_view name, Callable* c, bool isStatic) {
    StateData* sd = Data(L);
    std::string_view alias = MetaAlias(name);
    std::string_view meta = !alias.empty() ? alias : (IsMetaName(name) ? name : std::string_view());
    // An operator is one overload set whether written as a member or as a static function.
    std::string key(meta.empty() ? name : meta);
    // A static operator goes into methodSets too, so it shares its set with member operators of
    // the same key.
    auto& sets = (isStatic && meta.empty()) ? info->staticSets : info->methodSets;
    OverloadSet*& set = sets[key];
    if (!set) {
        auto owned = std::make_unique<OverloadSet>();
        owned->name = key;
        // `set` refers to the map slot, so this assignment fills it. The state's holders own the
        // set, which keeps the raw pointer in the closures valid for as long as the StateData
        // exists.
        set = sd->Own(std::move(owned));
    }
    set->list.push_back(c);
    auto pushClosure = [&] {
        // With one callable the closure carries it directly. The second registration switches the
        // entry to OverloadThunk, which receives the whole set.
        if (set->list.size() == 1) {
            lua_pushlightuserdata(L, c);
            lua_pushcclosure(L, &DirectThunk, 1);
        } else {
            lua_pushlightuserdata(L, set);
            lua_pushcclosure(L, &OverloadThunk, 1);
        }
    };
    // A non-static operator skips this block and is stored under its metamethod name alone. A
    // static one is also reachable in the class table under the name as written.
    if (meta.empty() || isStatic) {
        PushRef(L, isStatic ? info->classTable : info->methods);
        lua_pushlstring(L, name.data(), name.size());
        pushClosure();
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    if (!meta.empty()) {
        PushRef(L, info->methods);
        lua_pushlstring(L, meta.data(), meta.size());
        pushClosure();
        lua_rawset(L, -3);
        lua_pop(L, 1);
        // Lua looks for metamethods in the metatable itself, so an entry in the methods table
        // alone would not make the operator work.
        PushRef(L, info->metatable);
        lua_pushlstring(L, meta.data(), meta.size());
        pushClosure();
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
}

void AddRawMethod(lua_State* L, ClassInfo* info, std::string_view name, lua_CFunction f, bool isStatic) {
    PushRef(L, isStatic ? info->classTable : info->methods);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushcfunction(L, f);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    // Aliases are not translated here: the function reaches the metatable only when the name given
    // is itself a metamethod name.
    if (IsMetaName(name)) {
        PushRef(L, info->metatable);
        lua_pushlstring(L, name.data(), name.size());
        lua_pushcfunction(L, f);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
}

void AddAccessor(lua_State* L, ClassInfo* info, std::string_view name, Accessor* get, Accessor* set, bool isStatic) {
    PushRef(L, isStatic ? info->staticGetters : info->getters);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushlightuserdata(L, get);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    PushRef(L, isStatic ? info->staticSetters : info->setters);
    lua_pushlstring(L, name.data(), name.size());
    // Storing nil removes a setter left by an earlier accessor of the same name, so redefining a
    // property without a setter leaves no old one behind.
    if (set) lua_pushlightuserdata(L, set);
    else lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

}  // namespace luabind::detail
