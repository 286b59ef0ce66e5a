// Userdata boxes: telling them from other userdata, their metamethods, and making them.
#include "luabind/detail/Internal.h"

namespace luabind::detail {

// Lua frees only the memory, so the destructor is called by hand and drops the owner and liveness
// references. Boxes from PushReference have no destroyValue, so the object they point to is left
// alone.
int BoxGc(lua_State* L) {
    Box* b = ToBox(L, 1);
    if (!b) return 0;  // another userdata given our metatable
    b->marker = nullptr;
    if (b->destroyValue) b->destroyValue(b->ptr);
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
    // The liveness record outlives the object, so it is checked before the object is asked for its
    // name.
    if (b->live) {
        if (!b->live->alive) lua_pushfstring(L, "null (destroyed %s)", cls);
        else lua_pushfstring(L, "%s (%s)", b->live->object->GetName().c_str(), cls);
    } else {
        lua_pushfstring(L, "%s: %p", cls, b->ptr);
    }
    return 1;
}

// Compares addresses, so two boxes of one object are equal; an operand that is not a box gives
// false.
int BoxEq(lua_State* L) {
    Box* a = ToBox(L, 1);
    Box* b = ToBox(L, 2);
    lua_pushboolean(L, a && b && a->ptr == b->ptr);
    return 1;
}



void ThrowDestroyed() {
    throw engine::DestroyedObjectError("The object has been destroyed but you are still trying to access it.");
}

void PushReference(lua_State* L, void* ptr, void* cacheKey, ClassInfo* cls,
                   const std::shared_ptr<engine::Liveness>* live, std::shared_ptr<void> owner) {
    StateData* sd = Data(L);
    PushRef(L, sd->objectCache);
    lua_pushlightuserdata(L, cacheKey);
    lua_rawget(L, -2);
    if (Box* b = ToBox(L, -1)) {
        // An address can be reused by a new object, so the cached box counts only if it shares the
        // same liveness record and the object is still alive.
        bool sameLife = live ? (b->liveRef == *live && (*live)->alive) : b->live == nullptr;
        if (sameLife && CastBox(b, cls->tag)) {
            if (owner && !b->owner) b->owner = std::move(owner);
            lua_remove(L, -2);
            return;
        }
    }
    lua_pop(L, 1);
    // Filled in before the metatable is set, so BoxGc never meets a half-built box. It then
    // replaces the cache entry that could not be used.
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
    PushRef(L, cls->metatable);
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, cacheKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
    lua_remove(L, -2);
}

// The value is not constructed here: the caller does that at b->ptr, and BoxGc later runs destroy
// on it.
Box* NewValueBox(lua_State* L, ClassInfo* cls, size_t size, size_t align, void (*destroy)(void*)) {
    void* mem = lua_newuserdata(L, sizeof(Box) + size + align);
    auto* b = new (mem) Box();
    b->marker = &kBoxMarker;
    auto addr = reinterpret_cast<uintptr_t>(static_cast<char*>(mem) + sizeof(Box));
    // Rounds up to the alignment: 1048 with align 16 gives 1063 / 16 * 16 = 1056. The shift is
    // below align, which the extra bytes cover.
    addr = (addr + align - 1) / align * align;
    b->ptr = reinterpret_cast<void*>(addr);
    b->cls = cls;
    b->destroyValue = destroy;
    PushRef(L, cls->metatable);
    lua_setmetatable(L, -2);
    return b;
}

}  // namespace luabind::detail
