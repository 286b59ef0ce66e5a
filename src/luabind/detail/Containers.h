/*
 * Copies host containers into userdata boxes that Lua can index, and converts Lua tables and such
 * boxes back into host maps. Each element or map type gets its own class, built on first use by an
 * Ensure function, which hands the static handlers of ArrayOps or MapOps to the setup functions.
 * Those handlers find their container through the box at stack index 1. Writes go through a Set
 * step that returns -1 with a message on the stack, and NewIndex raises the Lua error only after
 * Set's C++ locals are destroyed.
 */
#pragma once
// Host arrays and host tables: what Lua sees of a std::vector and of a std::map or
// std::unordered_map, a copy of the host's container with its own class.
#include <cstring>
#include <map>
#include <vector>

#include "luabind/detail/Objects.h"

namespace luabind {

template <class T, class Enable> struct Stack;

namespace detail {

// ---- host arrays -----------------------------------------------------------------------

// What Lua sees of a std::vector: a host array object with `Length`, 0-based indexing and #.
template <class E> struct HostArray {
    std::vector<E> items;
};

// An array of engine objects holds handles, so an element destroyed meanwhile reads as nil.
template <class E> struct ArrayItemOf {
    using type = E;
};
// Chosen for pointers to engine::Object and its subclasses; const is stripped from the pointee, so
// const T* and T* share one handle type.
template <class T>
    requires std::is_base_of_v<engine::Object, T>
struct ArrayItemOf<T*> {
    using type = engine::Handle<std::remove_cv_t<T>>;
};
template <class E> using ArrayItem = typename ArrayItemOf<E>::type;

// Turns a stored item back into the host's type: the item itself when both types are the same,
// otherwise the pointer taken from the handle.
template <class E> E FromArrayItem(const ArrayItem<E>& item) {
    if constexpr (std::is_same_v<E, ArrayItem<E>>) {
        return item;
    } else {
        return item.Get();
    }
}

void SetupArrayClass(lua_State* L, ClassInfo* info, lua_CFunction index, lua_CFunction newindex,
                     lua_CFunction len, lua_CFunction toTable, lua_CFunction toString);
int PushArrayError(lua_State* L, const std::exception& e, const char* what);
// "array index 3 out of range (length 3)", the index as Lua gave it.
int PushIndexError(lua_State* L, int keyIdx, size_t length);

template <class E> struct ArrayOps {
    // Gives null both for a value that is no box and for a box of another class, so a method
    // called on the wrong object ends in the caller's "array expected" error.
    static HostArray<E>* Self(lua_State* L) {
        Box* b = ToBox(L, 1);
        void* p = b ? CastBox(b, TypeTag<HostArray<E>>()) : nullptr;
        return static_cast<HostArray<E>*>(p);
    }
    // The element index at 2, or the array's length when it is none (NaN included).
    static size_t IndexAt(lua_State* L, size_t length) {
        if (lua_type(L, 2) != LUA_TNUMBER) return length;
        double d = lua_tonumber(L, 2);
        // The range is tested on the double, before the cast, as converting an out-of-range double
        // to size_t is undefined. With length 3, 2.9 is cut to 2, while 3 and -0.5 both give 3,
        // which callers read as no element.
        return d >= 0 && d < static_cast<double>(length) ? static_cast<size_t>(d) : length;
    }
    static int Index(lua_State* L) {
        HostArray<E>* a = Self(L);
        if (!a) return luaL_error(L, "array expected");
        // Tests the actual type, so the string "1" is not an index; it is looked up among the
        // methods and gives nil.
        if (lua_type(L, 2) == LUA_TNUMBER) {
            size_t i = IndexAt(L, a->items.size());
            if (i == a->items.size()) {
                PushIndexError(L, 2, a->items.size());
                return lua_error(L);
            }
            Stack<E>::Push(L, a->items[i]);
            return 1;
        }
        const char* k = lua_tostring(L, 2);
        if (k && std::strcmp(k, "Length") == 0) {
            lua_pushnumber(L, static_cast<lua_Number>(a->items.size()));
            return 1;
        }
        lua_pushvalue(L, 2);
        lua_rawget(L, lua_upvalueindex(1));  // methods
        return 1;
    }
    // The index is checked before the value is converted, and the length itself is refused, so
    // writing never grows the array. A value that fails to convert leaves the old element in
    // place.
    static int Set(lua_State* L, HostArray<E>* a) {
        size_t i = IndexAt(L, a->items.size());
        if (i == a->items.size()) return PushIndexError(L, 2, a->items.size());
        try {
            auto v = Stack<E>::Get(L, 3);
            a->items[i] = Stack<E>::Ref(v);
            return 0;
        } catch (const std::exception& e) {
            return PushArrayError(L, e, "array element");
        }
    }
    static int NewIndex(lua_State* L) {
        HostArray<E>* a = Self(L);
        if (!a) return luaL_error(L, "array expected");
        if (Set(L, a) < 0) return lua_error(L);
        return 0;
    }
    static int Len(lua_State* L) {
        HostArray<E>* a = Self(L);
        if (!a) return luaL_error(L, "array expected");
        lua_pushnumber(L, static_cast<lua_Number>(a->items.size()));
        return 1;
    }
    static int ToTable(lua_State* L) {
        HostArray<E>* a = Self(L);
        if (!a) return luaL_error(L, "array expected");
        lua_createtable(L, static_cast<int>(a->items.size()), 0);
        for (size_t i = 0; i < a->items.size(); ++i) {
            Stack<E>::Push(L, a->items[i]);
            // Shifts from 0-based to 1-based: items[0] lands in t[1]. An element that pushes nil
            // leaves a hole at its position, so # on the resulting table may not equal the array's
            // length.
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        return 1;
    }
    static int ToString(lua_State* L) {
        HostArray<E>* a = Self(L);
        if (!a) return luaL_error(L, "array expected");
        // One-byte integer elements become a Lua string of the raw bytes. The explicit length
        // keeps zero bytes inside it; other arrays give only a summary such as "Array(3)".
        if constexpr (sizeof(E) == 1 && std::is_integral_v<E>) {
            lua_pushlstring(L, reinterpret_cast<const char*>(a->items.data()), a->items.size());
        } else {
            lua_pushfstring(L, "Array(%d)", static_cast<int>(a->items.size()));
        }
        return 1;
    }
};

// Arrays of different element types share the visible name "Array" but have separate type tags, so
// Self in one instantiation does not accept a box of another.
template <class E> ClassInfo* EnsureArrayClass(lua_State* L) {
    using A = HostArray<E>;
    if (ClassInfo* c = FindClass(L, TypeTag<A>())) return c;
    bool bytes = sizeof(E) == 1 && std::is_integral_v<E>;
    ClassInfo* c = NewClassInfo(L, TypeTag<A>(), typeid(A), bytes ? "ByteArray" : "Array");
    SetupArrayClass(L, c, &ArrayOps<E>::Index, &ArrayOps<E>::NewIndex, &ArrayOps<E>::Len,
                    &ArrayOps<E>::ToTable, &ArrayOps<E>::ToString);
    return c;
}

// ---- host tables -----------------------------------------------------------------------

// What Lua sees of a std::map or std::unordered_map: a host table object read by key
// (`t[key]`, `t.Count`, `t:ContainsKey(key)`, `t:ToTable()`). Like a host array it is a copy:
// writing to it leaves the host's table alone.
template <class M> struct HostMap {
    using K = typename M::key_type;
    using V = ArrayItem<typename M::mapped_type>;
    // Keys need an ordering even when the host's container is a std::unordered_map.
    std::map<K, V> items;  // ordered, so ToTable and Count do not depend on hashing
};

void SetupMapClass(lua_State* L, ClassInfo* info, lua_CFunction index, lua_CFunction newindex, lua_CFunction len,
                   lua_CFunction toTable, lua_CFunction containsKey);

template <class M> struct MapOps {
    using H = HostMap<M>;
    using K = typename H::K;
    using V = typename H::V;
    static H* Self(lua_State* L) {
        Box* b = ToBox(L, 1);
        void* p = b ? CastBox(b, TypeTag<H>()) : nullptr;
        return static_cast<H*>(p);
    }
    // Entries come first, then Count, then the methods. A table holding the key "Count" or
    // "ToTable" therefore returns that entry and hides the built-in name.
    static int Index(lua_State* L) {
        H* m = Self(L);
        if (!m) return luaL_error(L, "table object expected");
        // Nil is excluded separately because an Is test may accept it, as MapStack's does. A key
        // that passes Is but throws while converting is treated as not held, and the lookup goes
        // on to the names below.
        if (Stack<K>::Is(L, 2) && !lua_isnil(L, 2)) {
            try {
                auto k = Stack<K>::Get(L, 2);
                auto it = m->items.find(Stack<K>::Ref(k));
                if (it != m->items.end()) {
                    Stack<V>::Push(L, it->second);
                    return 1;
                }
            } catch (const std::exception&) {
            }
        }
        // The type test keeps lua_tostring away from numbers, which it would convert to strings in
        // place, changing the key used for the lookup below.
        const char* k = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
        if (k && std::strcmp(k, "Count") == 0) {
            lua_pushnumber(L, static_cast<lua_Number>(m->items.size()));
            return 1;
        }
        lua_pushvalue(L, 2);
        lua_rawget(L, lua_upvalueindex(1));  // methods, or nil for a key not held
        return 1;
    }
    // Assigning nil removes the entry, and does nothing if the key is absent. Unlike a host array,
    // a host table grows when a new key is written.
    static int Set(lua_State* L, H* m) {
        try {
            auto k = Stack<K>::Get(L, 2);
            if (lua_isnil(L, 3)) {
                m->items.erase(Stack<K>::Ref(k));
                return 0;
            }
            // The value is converted before operator[] runs, so a bad value does not leave a
            // default entry behind under a new key.
            auto v = Stack<V>::Get(L, 3);
            m->items[Stack<K>::Ref(k)] = Stack<V>::Ref(v);
            return 0;
        } catch (const std::exception& e) {
            return PushArrayError(L, e, "table entry");
        }
    }
    static int NewIndex(lua_State* L) {
        H* m = Self(L);
        if (!m) return luaL_error(L, "table object expected");
        if (Set(L, m) < 0) return lua_error(L);
        return 0;
    }
    static int Len(lua_State* L) {
        H* m = Self(L);
        if (!m) return luaL_error(L, "table object expected");
        lua_pushnumber(L, static_cast<lua_Number>(m->items.size()));
        return 1;
    }
    static int ToTable(lua_State* L) {
        H* m = Self(L);
        if (!m) return luaL_error(L, "table object expected");
        lua_createtable(L, 0, static_cast<int>(m->items.size()));
        for (const auto& [k, v] : m->items) {
            Stack<K>::Push(L, k);
            Stack<V>::Push(L, v);
            // An entry whose value pushes nil, such as a destroyed object, is missing from the Lua
            // table although Count still includes it.
            lua_rawset(L, -3);
        }
        return 1;
    }
    // Looks only at the entries, so it tells a held key from a method name and reports true even
    // where t[key] reads as nil.
    static int ContainsKey(lua_State* L) {
        H* m = Self(L);
        if (!m) return luaL_error(L, "table object expected");
        bool found = false;
        if (Stack<K>::Is(L, 2) && !lua_isnil(L, 2)) {
            try {
                auto k = Stack<K>::Get(L, 2);
                found = m->items.count(Stack<K>::Ref(k)) > 0;
            } catch (const std::exception&) {
            }
        }
        lua_pushboolean(L, found);
        return 1;
    }
};

template <class M> ClassInfo* EnsureMapClass(lua_State* L) {
    using H = HostMap<M>;
    if (ClassInfo* c = FindClass(L, TypeTag<H>())) return c;
    ClassInfo* c = NewClassInfo(L, TypeTag<H>(), typeid(H), "Dictionary");
    SetupMapClass(L, c, &MapOps<M>::Index, &MapOps<M>::NewIndex, &MapOps<M>::Len, &MapOps<M>::ToTable,
                  &MapOps<M>::ContainsKey);
    return c;
}

template <class M> struct MapStack {
    using H = HostMap<M>;
    using K = typename M::key_type;
    using E = typename M::mapped_type;
    using Storage = M;
    // Nil or a missing argument gives an empty map, a host table of the same type is copied entry
    // by entry, and a plain Lua table is converted pair by pair.
    static M Get(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t == LUA_TNIL || t == LUA_TNONE) return {};
        if (Box* b = ToBox(L, idx)) {
            if (void* p = CastBox(b, TypeTag<H>())) {
                M out;
                for (const auto& [k, v] : static_cast<H*>(p)->items) out.emplace(k, FromArrayItem<E>(v));
                return out;
            }
        }
        if (t != LUA_TTABLE) Mismatch(L, idx, "table");
        M out;
        // A relative index such as -1 would point at the key or value once the loop pushes them,
        // so it is made absolute first.
        int abs = AbsIndex(L, idx);
        lua_pushnil(L);
        while (lua_next(L, abs)) {
            try {
                auto k = Stack<K>::Get(L, -2);
                auto v = Stack<E>::Get(L, -1);
                // If two Lua keys convert to the same host key, emplace keeps the first one met,
                // and lua_next promises no order.
                out.emplace(Stack<K>::Ref(k), Stack<E>::Ref(v));
            } catch (const ArgError& e) {
                // Drops the key and value left by lua_next, then reports the table's own argument
                // index instead of the entry's stack position. An expected "number" becomes "table
                // of number".
                lua_pop(L, 2);
                throw ArgError(idx, "table of " + e.expected, "table holding " + e.got);
            }
            // Only the value is popped; lua_next needs the key to find the next pair.
            lua_pop(L, 1);
        }
        return out;
    }
    // Accepts any Lua table without looking inside, so an overload can be picked here and still
    // fail in Get on a bad entry.
    static bool Is(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t == LUA_TNIL || t == LUA_TTABLE) return true;
        Box* b = ToBox(L, idx);
        return b && CastBox(b, TypeTag<H>());
    }
    static M& Ref(M& s) { return s; }
    static void Push(lua_State* L, const M& m) {
        Box* b = NewValueBox(L, EnsureMapClass<M>(L), sizeof(H), alignof(H), nullptr);
        auto* h = new (b->ptr) H();
        // Set only after the placement new, since DestroyValue needs a constructed map to destroy.
        b->destroyValue = &DestroyValue<H>;
        for (const auto& [k, v] : m) h->items.emplace(k, typename H::V(v));
    }
};

}  // namespace detail
}  // namespace luabind
