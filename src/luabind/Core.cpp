/*
 * Builds the Lua side of C++ classes and carries values, calls and errors between the two.
 * NewClassInfo makes a class record with its lookup tables and instance metatable; the Add
 * functions fill them, InheritMembers copies from the base, and MarkRegistered publishes the class
 * table, which static members need first. PushReference and NewValueBox wrap objects as Box
 * userdata, which ToBox recognises. Calls run through DirectThunk or OverloadThunk, where a
 * negative result means an error value lies on the stack. StateData, found through the registry,
 * holds the classes, object cache and bridges to Lua functions.
 */
#include <cxxabi.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "luabind/Class.h"

namespace luabind {
namespace {

// Only the address matters: as a light userdata it is a registry key that no string or number key
// can collide with.
const char kDataKey = 0;
// Its address is stored in each Box made here, and ToBox compares against it to tell our userdata
// from those of other libraries.
const char kBoxMarker = 0;

// Lua looks these up directly in the metatable, not through __index, so a method with such a name
// must be stored there as well as in the methods table. __index, __newindex and __gc are absent
// because NewClassInfo installs its own.
const char* const kMetaNames[] = {"__add", "__sub",      "__mul",  "__div",  "__mod", "__pow", "__unm",
                                  "__eq",  "__lt",       "__le",   "__concat", "__call", "__len",
                                  "__tostring"};

bool IsMetaName(std::string_view name) {
    for (const char* m : kMetaNames)
        if (name == m) return true;
    return false;
}

// The names under which operators may be described, besides the metamethod names themselves.
std::string_view MetaAlias(std::string_view name) {
    static const std::pair<std::string_view, std::string_view> aliases[] = {
        {"op_Addition", "__add"}, {"op_Subtraction", "__sub"},  {"op_Multiply", "__mul"},
        {"op_Division", "__div"}, {"op_UnaryNegation", "__unm"}, {"op_Equality", "__eq"},
        {"op_LessThan", "__lt"},  {"op_LessThanOrEqual", "__le"}, {"ToString", "__tostring"},
    };
    for (auto& [from, to] : aliases)
        if (name == from) return to;
    // An empty view means no alias, and AddMethod then tries the name itself as a metamethod name.
    // The views returned above point at string literals, so they stay valid.
    return {};
}

void PushRef(lua_State* L, int ref) { lua_rawgeti(L, LUA_REGISTRYINDEX, ref); }

// getmetatable gives scripts nothing to copy or change (the table on top of the stack).
void ProtectMetatable(lua_State* L) {
    // With a __metatable field that is not nil, getmetatable returns the field, here false, and
    // setmetatable raises an error.
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
}

// The registry reference keeps the table alive, and luaL_ref pops it, so the stack is left as it
// was.
int NewTableRef(lua_State* L) {
    lua_newtable(L);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

int BoxGc(lua_State* L) {
    Box* b = ToBox(L, 1);
    if (!b) return 0;  // another userdata given our metatable
    // ToBox compares the marker, so clearing it first keeps this userdata from being taken for a
    // box while destroyValue runs.
    b->marker = nullptr;
    if (b->destroyValue) b->destroyValue(b->ptr);
    // Lua frees the memory without knowing about C++ destructors, so this call is what gives up
    // the shared pointers in the box.
    b->~Box();
    return 0;
}

int BoxToString(lua_State* L) {
    Box* b = ToBox(L, 1);
    if (!b) {
        lua_pushstring(L, "userdata");
        return 1;
    }
    const char* cls = b->cls ? b->cls->name.c_str() : "userdata";
    if (b->live) {
        // The alive flag is tested before the object is touched, so GetName is called only on an
        // object not yet destroyed.
        if (!b->live->alive) lua_pushfstring(L, "null (destroyed %s)", cls);
        else lua_pushfstring(L, "%s (%s)", b->live->object->GetName().c_str(), cls);
    } else {
        lua_pushfstring(L, "%s: %p", cls, b->ptr);
    }
    return 1;
}

// Compares addresses, not contents: two value boxes holding equal values are unequal unless the
// class brings its own __eq. Anything that is not a box compares as false.
int BoxEq(lua_State* L) {
    Box* a = ToBox(L, 1);
    Box* b = ToBox(L, 2);
    lua_pushboolean(L, a && b && a->ptr == b->ptr);
    return 1;
}

// The accessor stored under the key at index 2 in the table at an upvalue, or null; the stack
// is left as it was.
Accessor* AccessorFor(lua_State* L, int upvalue) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(upvalue));
    // An absent key gives nil, and a read-only property has nil in its setters table; both come
    // out as null here.
    auto* a = lua_islightuserdata(L, -1) ? static_cast<Accessor*>(lua_touserdata(L, -1)) : nullptr;
    lua_pop(L, 1);
    return a;
}

// A setter was not found: either the member is read-only (it has a getter) or missing.
int RefuseWrite(lua_State* L, int getters, bool missingIsError) {
    auto* info = static_cast<ClassInfo*>(lua_touserdata(L, lua_upvalueindex(3)));
    const char* key = lua_tostring(L, 2);
    // A getter without a setter means the member exists, which separates the read-only message
    // from the missing one.
    if (AccessorFor(L, getters))
        return luaL_error(L, "property '%s' of '%s' is read-only", key ? key : "?", info->name.c_str());
    if (missingIsError)
        return luaL_error(L, "field or property '%s' does not exist in '%s'", key ? key : "?", info->name.c_str());
    // The arguments of __newindex are still table, key and value, so this stores into the class
    // table itself. A raw set is needed, as an ordinary one would call __newindex again. Instances
    // never get here, because InstanceNewIndex passes true for missingIsError.
    lua_rawset(L, 1);  // Lua may extend a class table with its own entries
    return 0;
}

// A negative count means the accessor left an error value on top of the stack. It is raised only
// here, after the accessor has returned and its own C++ objects are gone, since lua_error does not
// return.
int RunGetter(lua_State* L, Accessor* a) {
    int n = a->get(L, a);
    return n < 0 ? lua_error(L) : n;
}

int RunSetter(lua_State* L, Accessor* a) { return a->set(L, a) < 0 ? lua_error(L) : 0; }

// __index of instances: upvalues methods, getters.
int InstanceIndex(lua_State* L) {
    // Methods are tried before getters, so a method hides a property of the same name. Inherited
    // members need no walk up the bases, because InheritMembers has copied them into these tables.
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
    if (Accessor* a = AccessorFor(L, 2)) return RunGetter(L, a);
    // Reading an unknown member gives nil, while writing one raises an error in RefuseWrite.
    lua_pushnil(L);
    return 1;
}

// __newindex of instances: upvalues setters, getters, class record.
int InstanceNewIndex(lua_State* L) {
    if (Accessor* a = AccessorFor(L, 1)) return RunSetter(L, a);
    return RefuseWrite(L, 2, true);
}

// __index of class tables: upvalues static getters, the base class table (or nil).
int StaticIndex(lua_State* L) {
    // Lua calls __index only for keys the class table lacks, so static methods and script
    // additions stored there are found before this runs.
    if (Accessor* a = AccessorFor(L, 1)) return RunGetter(L, a);
    // Constructors are not inherited: a class without its own has none.
    const char* key = lua_tostring(L, 2);
    if (lua_istable(L, lua_upvalueindex(2)) && !(key && std::strcmp(key, "New") == 0)) {
        lua_pushvalue(L, 2);
        // Not a raw get: the base class table has StaticIndex as its own __index, so the search
        // climbs the whole chain one class at a time.
        lua_gettable(L, lua_upvalueindex(2));
        return 1;
    }
    lua_pushnil(L);
    return 1;
}

// __newindex of class tables: upvalues static setters, static getters, class record.
int StaticNewIndex(lua_State* L) {
    if (Accessor* a = AccessorFor(L, 1)) return RunSetter(L, a);
    return RefuseWrite(L, 2, false);
}

// __call of class tables: Class(...) is Class.New(...).
int ClassCall(lua_State* L) {
    lua_pushstring(L, "New");
    // The raw get skips StaticIndex, so only a constructor stored in this very class counts.
    lua_rawget(L, 1);
    if (!lua_isfunction(L, -1)) {
        auto* info = static_cast<ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
        return luaL_error(L, "'%s' has no public constructor", info->name.c_str());
    }
    // Puts the constructor in the slot of the class table. For Class(a, b) the stack Class, a, b,
    // New becomes New, a, b, and two arguments are passed on. The call consumes all of it, so
    // whatever is on the stack afterwards are the results.
    lua_replace(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

int IsNullHelper(lua_State* L) {
    int t = lua_type(L, 1);
    bool null = t == LUA_TNIL || t == LUA_TNONE;
    // A box is null only when it tracks a lifetime and that has ended; value boxes and references
    // without liveness never are.
    if (Box* b = ToBox(L, 1)) null = b->live && !b->live->alive;
    lua_pushboolean(L, null);
    return 1;
}

int TypeOfHelper(lua_State* L) {
    Box* b = ToBox(L, 1);
    if (b && b->cls) lua_pushstring(L, b->cls->name.c_str());
    else lua_pushstring(L, luaL_typename(L, 1));
    return 1;
}

}  // namespace

StateData::~StateData() = default;

// Gives null for a state that AttachData was not called on, because lua_touserdata turns the nil
// into null. PushReference and AddMethod rely on the data being there.
StateData* Data(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kDataKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* sd = static_cast<StateData*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return sd;
}

// Only the bare pointer is stored, so Lua does not own the data; it has to outlive its use through
// this state.
void AttachData(lua_State* L, StateData* sd) {
    lua_pushlightuserdata(L, const_cast<char*>(&kDataKey));
    lua_pushlightuserdata(L, sd);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void RegisterHelpers(lua_State* L) {
    lua_newtable(L);
    lua_pushcfunction(L, &IsNullHelper);
    lua_setfield(L, -2, "isnull");
    lua_pushcfunction(L, &TypeOfHelper);
    lua_setfield(L, -2, "typeof");
    lua_setglobal(L, "luabind");
}

// The size is checked before the marker is read, because a foreign userdata may be smaller than a
// Box. Callers can pass any stack value and get null for what is not a box.
Box* ToBox(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TUSERDATA || lua_objlen(L, idx) < sizeof(Box)) return nullptr;
    auto* b = static_cast<Box*>(lua_touserdata(L, idx));
    return b->marker == &kBoxMarker ? b : nullptr;
}

void ThrowDestroyed() {
    throw engine::DestroyedObjectError("The object has been destroyed but you are still trying to access it.");
}

ClassInfo* FindClass(lua_State* L, const void* tag) {
    StateData* sd = Data(L);
    if (!sd) return nullptr;
    auto it = sd->classes.find(tag);
    return it == sd->classes.end() ? nullptr : it->second.get();
}

// The demangler returns memory from malloc, so the text is copied before free. If demangling
// fails, the raw type name is used, and free accepts the null pointer.
std::string DemangledName(const std::type_info& type) {
    int status = 0;
    char* d = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && d ? d : type.name();
    std::free(d);
    return out;
}

std::string ClassName(lua_State* L, const void* tag, std::string_view fallback) {
    ClassInfo* c = FindClass(L, tag);
    if (c && !c->name.empty()) return c->name;
    return std::string(fallback);
}

std::string TypeNameAt(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    if (t == LUA_TNONE) return "no value";
    if (t == LUA_TUSERDATA)
        if (Box* b = ToBox(L, idx); b && b->cls) return b->cls->name;
    return lua_typename(L, t);
}

// The closures made here hold the member tables themselves, so members added later are visible to
// existing instances. They also hold the bare record pointer, which stays put because the record
// lives behind a unique_ptr in StateData.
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

    // The tag must be new to the state: emplace keeps an existing record, and the pointer returned
    // here must be the stored one.
    sd->classes.emplace(tag, std::move(info));
    sd->byType.emplace(type, c);
    return c;
}

// Copies what the base holds at this moment, so the base needs its own and inherited members in
// place first; deeper ancestors then arrive through it. A key already present wins, so one
// overload declared in the derived class hides all base overloads of that name.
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
            // The stack is own table, base table, key, value, key, so -5 is the own table. Each
            // pass must end with just the key on top, as lua_next continues from it.
            lua_rawget(L, -5);
            bool absent = lua_isnil(L, -1);
            lua_pop(L, 1);
            if (absent) {
                lua_pushvalue(L, -2);
                lua_pushvalue(L, -2);
                lua_rawset(L, -6);
                // Operators are copied into the metatable too, since Lua does not look for them in
                // methods. The type is checked before lua_tostring because that would turn a
                // number key into a string in place and upset lua_next.
                if (own == info->methods && lua_type(L, -2) == LUA_TSTRING && IsMetaName(lua_tostring(L, -2))) {
                    PushRef(L, info->metatable);
                    lua_pushvalue(L, -3);
                    lua_pushvalue(L, -3);
                    lua_rawset(L, -3);
                    lua_pop(L, 1);
                }
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 2);
    }
}

// Pushes one box for the object, reusing the cached one where possible so that a script gets the
// same userdata each time. cacheKey identifies the object in the cache, while ptr is the address
// the box hands out.
void PushReference(lua_State* L, void* ptr, void* cacheKey, ClassInfo* cls,
                   const std::shared_ptr<engine::Liveness>* live, std::shared_ptr<void> owner) {
    StateData* sd = Data(L);
    PushRef(L, sd->objectCache);
    lua_pushlightuserdata(L, cacheKey);
    lua_rawget(L, -2);
    if (Box* b = ToBox(L, -1)) {
        // An address can be reused after its object is gone, so a cached box counts only if it
        // tracks the very same liveness and that is still alive. An object without liveness
        // matches only a box without it.
        bool sameLife = live ? (b->liveRef == *live && (*live)->alive) : b->live == nullptr;
        if (sameLife && CastBox(b, cls->tag)) {
            // A reused box takes over the owner only if it has none, so an owner it already holds
            // is not replaced.
            if (owner && !b->owner) b->owner = std::move(owner);
            lua_remove(L, -2);
            return;
        }
    }
    // Nothing usable was cached; the new box below overwrites any stale entry under this key.
    lua_pop(L, 1);
    auto* b = static_cast<Box*>(lua_newuserdata(L, sizeof(Box)));
    new (b) Box();
    b->marker = &kBoxMarker;
    b->ptr = ptr;
    b->cls = cls;
    if (live) {
        b->liveRef = *live;
        b->live = b->liveRef.get();
    }
    b->owner = std::move(owner);
    // Set only after the Box is constructed, because from then on __gc may run its destructor.
    PushRef(L, cls->metatable);
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, cacheKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
    lua_remove(L, -2);
}

// Allocates the box and room for a value in one userdata, but constructs no value. The box already
// carries its metatable and destroy function, so a value must stand at ptr before the box can be
// collected.
Box* NewValueBox(lua_State* L, ClassInfo* cls, size_t size, size_t align, void (*destroy)(void*)) {
    void* mem = lua_newuserdata(L, sizeof(Box) + size + align);
    auto* b = new (mem) Box();
    b->marker = &kBoxMarker;
    auto addr = reinterpret_cast<uintptr_t>(static_cast<char*>(mem) + sizeof(Box));
    // Rounds up to the next multiple of align. With address 1000 and align 16, 1015 / 16 * 16
    // gives 1008. Fewer than align bytes are skipped, which the extra align in the allocation
    // covers.
    addr = (addr + align - 1) / align * align;
    b->ptr = reinterpret_cast<void*>(addr);
    b->cls = cls;
    b->destroyValue = destroy;
    PushRef(L, cls->metatable);
    lua_setmetatable(L, -2);
    return b;
}

// Makes the class table and its static accessor tables, so it has to run before static members are
// added.
void MarkRegistered(lua_State* L, ClassInfo* info, std::string_view dottedName) {
    info->name = std::string(dottedName);
    info->registered = true;
    info->staticGetters = NewTableRef(L);
    info->staticSetters = NewTableRef(L);
    lua_newtable(L);
    lua_newtable(L);  // its metatable
    ProtectMetatable(L);
    PushRef(L, info->staticGetters);
    // The base table is captured now, so info->base must be set and the base registered beforehand
    // for static members to be inherited.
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
    // Two copies are needed, as luaL_ref pops one and SetDotted the other.
    lua_pushvalue(L, -1);
    info->classTable = luaL_ref(L, LUA_REGISTRYINDEX);
    SetDotted(L, dottedName);
}

// Stores the value on top of the stack under a dotted global name and pops it. For "UI.Button" the
// first pass takes "UI" and moves start to 3; the second finds no dot and stores the value as
// "Button" in that table.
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
        // A missing step, or one holding something other than a table, is replaced by a new table.
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushlstring(L, part.data(), part.size());
            lua_pushvalue(L, -2);
            lua_rawset(L, -4);
        }
        // Drops the parent, so only the table now being searched lies above the value.
        lua_remove(L, -2);
        start = dot + 1;
    }
    lua_settop(L, value - 1);
}

void AddEnumValue(lua_State* L, int tableRef, std::string_view name, double value) {
    PushRef(L, tableRef);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// Serves a name with a single callable and skips matching; the callable's own conversions report
// bad arguments. The upvalue is a bare pointer, so the Callable must outlive the closure.
int DirectThunk(lua_State* L) {
    auto* c = static_cast<Callable*>(lua_touserdata(L, lua_upvalueindex(1)));
    int n = c->call(L, c);
    if (n < 0) return lua_error(L);
    return n;
}

namespace {
// Pushes "no overload of 'name' takes (types)"; the C++ strings end with this function.
void PushNoOverload(lua_State* L, const OverloadSet* set) {
    std::string types;
    for (int i = 1, n = lua_gettop(L); i <= n; ++i) {
        if (i > 1) types += ", ";
        types += TypeNameAt(L, i);
    }
    std::string msg = "no overload of '" + set->name + "' takes (" + types + ")";
    lua_pushlstring(L, msg.data(), msg.size());
}
}  // namespace

// The first overload that matches wins, so the order of registration decides between several that
// would accept the same arguments.
int OverloadThunk(lua_State* L) {
    auto* set = static_cast<OverloadSet*>(lua_touserdata(L, lua_upvalueindex(1)));
    Callable* pick = nullptr;
    for (Callable* c : set->list)
        if (c->match(L, c)) {
            pick = c;
            break;
        }
    if (!pick) {
        // With one candidate by count, its own conversion names the bad argument.
        int fits = 0;
        for (Callable* c : set->list)
            if (c->countFits(L, c)) {
                pick = c;
                ++fits;
            }
        // With f(number) and f(string, string), a call f({}) matches neither, but one candidate
        // takes one argument, so it is called to produce the precise error. With none or several
        // fitting, the general message is used.
        if (fits != 1) {
            PushNoOverload(L, set);
            return lua_error(L);
        }
    }
    int n = pick->call(L, pick);
    if (n < 0) return lua_error(L);
    return n;
}

// Files a callable under its name. A static op_Addition, for example, goes into the class table as
// op_Addition and into both methods and the instance metatable as __add.
void AddMethod(lua_State* L, ClassInfo* info, std::string_view name, Callable* c, bool isStatic) {
    StateData* sd = Data(L);
    std::string_view alias = MetaAlias(name);
    std::string_view meta = !alias.empty() ? alias : (IsMetaName(name) ? name : std::string_view());
    // An operator is one overload set whether written as a member or as a static function.
    std::string key(meta.empty() ? name : meta);
    auto& sets = (isStatic && meta.empty()) ? info->staticSets : info->methodSets;
    // A reference into the map, so the assignment below also fills the entry that later overloads
    // will find.
    OverloadSet*& set = sets[key];
    if (!set) {
        auto owned = std::make_unique<OverloadSet>();
        owned->name = key;
        // Closures hold the set as a bare pointer, so the state's data takes ownership of it.
        set = sd->Own(std::move(owned));
    }
    set->list.push_back(c);
    auto pushClosure = [&] {
        // The first overload is stored with DirectThunk; the second replaces that closure with
        // OverloadThunk over the whole set. A closure InheritMembers copied before that is not
        // replaced.
        if (set->list.size() == 1) {
            lua_pushlightuserdata(L, c);
            lua_pushcclosure(L, &DirectThunk, 1);
        } else {
            lua_pushlightuserdata(L, set);
            lua_pushcclosure(L, &OverloadThunk, 1);
        }
    };
    if (meta.empty() || isStatic) {
        PushRef(L, isStatic ? info->classTable : info->methods);
        lua_pushlstring(L, name.data(), name.size());
        pushClosure();
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    if (!meta.empty()) {
        // InheritMembers reads operators from the methods table, so they are kept there besides
        // the metatable.
        PushRef(L, info->methods);
        lua_pushlstring(L, meta.data(), meta.size());
        pushClosure();
        lua_rawset(L, -3);
        lua_pop(L, 1);
        PushRef(L, info->metatable);
        lua_pushlstring(L, meta.data(), meta.size());
        pushClosure();
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
}

// Stores a plain Lua C function, replacing whatever had the name instead of joining an overload
// set. Only real metamethod names reach the metatable; aliases such as op_Addition are not
// translated here.
void AddRawMethod(lua_State* L, ClassInfo* info, std::string_view name, lua_CFunction f, bool isStatic) {
    PushRef(L, isStatic ? info->classTable : info->methods);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushcfunction(L, f);
    lua_rawset(L, -3);
    lua_pop(L, 1);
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
    // A null setter is written as nil, which also removes an earlier one; RefuseWrite then finds
    // the getter alone and reports the property as read-only.
    if (set) lua_pushlightuserdata(L, set);
    else lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// Replaces the __index and __newindex set by NewClassInfo, so getters and setters of this class
// are no longer consulted through them. The index function gets the methods table as its upvalue,
// while __gc, __eq and __tostring stay as they were.
void SetupArrayClass(lua_State* L, ClassInfo* info, lua_CFunction index, lua_CFunction newindex,
                     lua_CFunction len, lua_CFunction toTable, lua_CFunction toString) {
    PushRef(L, info->methods);
    lua_pushcfunction(L, toTable);
    lua_setfield(L, -2, "ToTable");
    lua_pushcfunction(L, toString);
    lua_setfield(L, -2, "ToString");
    lua_pop(L, 1);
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

// Works like SetupArrayClass, replacing the same metatable entries, but offers ContainsKey and no
// ToString.
void SetupMapClass(lua_State* L, ClassInfo* info, lua_CFunction index, lua_CFunction newindex, lua_CFunction len,
                   lua_CFunction toTable, lua_CFunction containsKey) {
    PushRef(L, info->methods);
    lua_pushcfunction(L, toTable);
    lua_setfield(L, -2, "ToTable");
    lua_pushcfunction(L, containsKey);
    lua_setfield(L, -2, "ContainsKey");
    lua_pop(L, 1);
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

// Returns -1 so that an accessor or callable can return it directly and the thunk raises the
// message after the C++ frames are gone.
int PushArrayError(lua_State* L, const std::exception& e, const char* what) {
    if (auto* a = dynamic_cast<const ArgError*>(&e))
        lua_pushfstring(L, "bad value for %s (%s expected, got %s)", what, a->expected.c_str(), a->got.c_str());
    else lua_pushstring(L, e.what());
    return -1;
}

void SetupDelegateClass(lua_State* L, ClassInfo* info, lua_CFunction call) {
    PushRef(L, info->metatable);
    lua_pushcfunction(L, call);
    lua_setfield(L, -2, "__call");
    lua_pop(L, 1);
}

// An index above 0 names an argument; otherwise the message speaks of a value, as for a property.
// Index 2, name Move, expected number and got nil give "bad argument #2 to 'Move' (number
// expected, got nil)". A text, when present, stands in for the expected type.
void PushArgError(lua_State* L, const std::string& name, const ArgError& e) {
    if (!e.text.empty()) {
        if (e.index > 0)
            lua_pushfstring(L, "bad argument #%d to '%s' (%s, got %s)", e.index, name.c_str(), e.text.c_str(),
                            e.got.c_str());
        else
            lua_pushfstring(L, "bad value for '%s' (%s, got %s)", name.c_str(), e.text.c_str(), e.got.c_str());
        return;
    }
    if (e.index > 0)
        lua_pushfstring(L, "bad argument #%d to '%s' (%s expected, got %s)", e.index, name.c_str(),
                        e.expected.c_str(), e.got.c_str());
    else
        lua_pushfstring(L, "bad value for '%s' (%s expected, got %s)", name.c_str(), e.expected.c_str(), e.got.c_str());
}

// Meaningful only inside a catch block: the runtime reports no type for an exception that C++ did
// not throw, but also none when nothing is being handled.
bool ForeignException() { return abi::__cxa_current_exception_type() == nullptr; }

// Forgets the function of a bridge: its entry in the lookup (when still its own) and its
// registry slot. Main thread only.
void ReleaseBridgeRef(StateHandle& h, int ref) {
    lua_State* L = h.L;
    StateData* sd = h.data;
    // At most three values lie on the stack at once: the lookup table, the function and either its
    // copy, the number found or nil.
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
        // Pops the nil and the function, which served as the key; the other branch has to pop the
        // function itself.
        lua_rawset(L, -3);
    } else {
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    // Freed last, because the function is read through this slot above, and once free the number
    // may be given to another function.
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

// The last holder may let go on any thread, but Lua may be touched only on the main one. Elsewhere
// the reference is queued under the lock, and FindOrMakeBridge triggers the release later.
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

// Gives one shared record per Lua function for as long as someone holds it, so bridging the same
// function twice yields the same record.
std::shared_ptr<BridgeRecord> FindOrMakeBridge(lua_State* L, int idx) {
    // The pushes below would shift a relative index, so it is made absolute first.
    idx = AbsIndex(L, idx);
    StateData* sd = Data(L);
    if (!sd) throw Error("not a luabind state");
    // The flag only tells whether there is something to release; one missed by this relaxed read
    // is seen by a later call.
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
    // The ">" makes lua_getinfo take the function from the stack and pop it, so no further pop is
    // needed.
    if (lua_getinfo(L, ">S", &ar)) rec->where = std::string(ar.short_src) + ":" + std::to_string(ar.linedefined);
    // The map does not keep the record alive, as the lock() above shows; otherwise its destructor
    // would never release the function.
    sd->bridges[ref] = rec;
    return rec;
}

void ThrowInvalidBridge(const BridgeRecord& rec) {
    throw Error("Call invalid function. (the Lua function of " + (rec.where.empty() ? "?" : rec.where) +
                "; its Lua state is closed)");
}

// Leaves the message on the stack and returns -1, so the caller raises it once the strings here
// are destroyed.
int PushIndexError(lua_State* L, int keyIdx, size_t length) {
    std::string key;
    if (lua_type(L, keyIdx) == LUA_TNUMBER) {
        double d = lua_tonumber(L, keyIdx);
        char buf[40];
        // Whole numbers below 1e15 print without a fraction or exponent, so 3 shows as "3" and 2.5
        // as "2.5". The limit also keeps infinity away from the integer cast.
        if (std::isnan(d)) std::snprintf(buf, sizeof buf, "nan");
        else if (d == std::floor(d) && std::fabs(d) < 1e15) std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(d));
        else std::snprintf(buf, sizeof buf, "%.14g", d);
        key = buf;
    } else if (const char* s = lua_tostring(L, keyIdx)) {
        key = s;
    } else {
        // Other keys, such as tables or nil, have no text of their own and are shown by type.
        key = TypeNameAt(L, keyIdx);
    }
    std::string msg = "array index " + key + " out of range (length " + std::to_string(length) + ")";
    lua_pushlstring(L, msg.data(), msg.size());
    return -1;
}

}  // namespace luabind
