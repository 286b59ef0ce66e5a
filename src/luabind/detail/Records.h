#pragma once
// Per-state bookkeeping shared by every part of the binding layer: the state's handle and data,
// class records, and the boxes that userdata hold.
#include <lua.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/Object.h"
#include "luabind/Error.h"

namespace luabind {

// The Lua type of the value at idx as messages give it ("number", "no value", "Vector3").
std::string TypeNameAt(lua_State* L, int idx);

namespace detail {

struct StateData;

// How deep host code and Lua may call each other: past it a call into Lua raises instead of
// growing the C stack, which has no guard of its own.
inline constexpr int kMaxNesting = 100;

// The calling thread's identity: the address of a variable each thread has its own of, read
// without the library call that std::this_thread::get_id() makes on every callback.
inline const void* ThisThreadTag() {
    static thread_local const char tag = 0;
    return &tag;
}

// Survives the state so that handles and bridged callbacks can tell it is gone.
struct StateHandle {
    lua_State* L = nullptr;
    StateData* data = nullptr;
    const void* mainThread = nullptr;  // ThisThreadTag() of the state's thread
    int traceback = LUA_NOREF;  // the error handler of every protected call
    int depth = 0;              // host-to-Lua calls under way
    // Registry references dropped on other threads, released on the main thread's next call.
    std::mutex pendingMutex;
    std::vector<int> pendingRefs;
    std::vector<int> pendingBridges;
    std::atomic<bool> hasPending{false};
    bool OnMainThread() const { return ThisThreadTag() == mainThread; }
};

// Anything the state owns on the C++ side (member records, accessors).
struct HolderBase {
    virtual ~HolderBase() = default;
};

struct ClassInfo {
    const void* tag = nullptr;
    std::string name;            // full dotted name once registered
    ClassInfo* base = nullptr;   // nearest registered ancestor
    void* (*toBase)(void*) = nullptr;
    bool registered = false;
    int metatable = LUA_NOREF;
    int methods = LUA_NOREF;
    int getters = LUA_NOREF;
    int setters = LUA_NOREF;
    int classTable = LUA_NOREF;
    int staticGetters = LUA_NOREF;
    int staticSetters = LUA_NOREF;
    std::unordered_map<std::string, struct OverloadSet*> methodSets;
    std::unordered_map<std::string, struct OverloadSet*> staticSets;
};

// One unique address per C++ type identifies it across states.
template <class T> inline const char kTypeTag = 0;
template <class T> constexpr const void* TypeTag() { return &kTypeTag<T>; }

struct BridgeRecord;

struct StateData {
    lua_State* L = nullptr;
    std::shared_ptr<StateHandle> handle;
    std::unordered_map<const void*, std::unique_ptr<ClassInfo>> classes;
    std::unordered_map<std::type_index, ClassInfo*> byType;
    std::vector<std::unique_ptr<HolderBase>> holders;
    std::unordered_map<int, std::weak_ptr<BridgeRecord>> bridges;  // reference number -> record
    int objectCache = LUA_NOREF;    // weak-valued: object address -> userdata
    int bridgeTable = LUA_NOREF;    // function -> bridge reference number
    int traceback = LUA_NOREF;      // the error handler of every protected call

    template <class H> H* Own(std::unique_ptr<H> h) {
        H* raw = h.get();
        holders.push_back(std::move(h));
        return raw;
    }
    ~StateData();
};

// The bookkeeping of a state made by luabind::State; null for any other state.
StateData* Data(lua_State* L);

// What a userdata made by this layer holds. Value types live in the same block, after it.
// The marker, which scripts cannot write, tells a box from any other userdata: class
// metatables can be copied onto other userdata by the debug library.
struct Box {
    const void* marker = nullptr;
    void* ptr = nullptr;                 // the object, as cls's type
    ClassInfo* cls = nullptr;
    engine::Liveness* live = nullptr;    // engine objects only
    void (*destroyValue)(void*) = nullptr;
    std::shared_ptr<engine::Liveness> liveRef;
    std::shared_ptr<void> owner;         // shared objects and objects constructed from Lua
};

// What a box's marker points at: one address for the whole program.
inline const char kBoxMarker = 0;

// The box at idx when it is a userdata of this layer, else null.
inline Box* ToBox(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TUSERDATA || lua_objlen(L, idx) < sizeof(Box)) return nullptr;
    auto* b = static_cast<Box*>(lua_touserdata(L, idx));
    return b->marker == &kBoxMarker ? b : nullptr;
}

// The object of a box as the type with this tag, following the registered base chain; null
// when the box's class is not that type or derived from it.
inline void* CastBox(const Box* b, const void* tag) {
    void* p = b->ptr;
    for (ClassInfo* c = b->cls; c; c = c->base) {
        if (c->tag == tag) return p;
        if (!c->base) break;
        p = c->toBase(p);
    }
    return nullptr;
}

inline int AbsIndex(lua_State* L, int idx) {
    return (idx > 0 || idx <= LUA_REGISTRYINDEX) ? idx : lua_gettop(L) + idx + 1;
}

// Class records: the registered one, or an anonymous one made on first push.
ClassInfo* FindClass(lua_State* L, const void* tag);
ClassInfo* NewClassInfo(lua_State* L, const void* tag, std::type_index type, std::string name);
std::string DemangledName(const std::type_info& type);
// The registered name of a type for messages ("Vector3"), else the fallback.
std::string ClassName(lua_State* L, const void* tag, std::string_view fallback);

// Pushes a userdata for an object that lives elsewhere, reusing the one pushed earlier while
// it is alive. cacheKey is the address of the whole object.
void PushReference(lua_State* L, void* ptr, void* cacheKey, ClassInfo* cls,
                   const std::shared_ptr<engine::Liveness>* live, std::shared_ptr<void> owner);
// Allocates a value box for a value of `size` bytes with this alignment; returns the storage.
Box* NewValueBox(lua_State* L, ClassInfo* cls, size_t size, size_t align, void (*destroy)(void*));

[[noreturn]] void ThrowDestroyed();

}  // namespace detail
}  // namespace luabind
