#pragma once
// Values both ways: Stack<T> pushes a host value and reads one back from a stack slot.
//
// Each Stack<T> offers
//   using Storage;                          what a read holds while a call runs
//   static Storage Get(lua_State*, int);    throws ArgError when the slot has the wrong kind
//   static bool Is(lua_State*, int);        the overload test
//   static T& Ref(Storage&) / T Ref(...)    the value a parameter binds to
//   static void Push(lua_State*, value);
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/Reflection.h"
#include "engine/TypeName.h"
#include "luabind/Core.h"

namespace luabind {

class LuaRef;
class LuaTable;
class LuaFunction;
template <class E> struct HostArray;

template <class T, class Enable = void> struct Stack;

template <class T> struct IsSpecial : std::false_type {};
template <> struct IsSpecial<std::string> : std::true_type {};
template <> struct IsSpecial<std::string_view> : std::true_type {};
template <> struct IsSpecial<LuaRef> : std::true_type {};
template <> struct IsSpecial<LuaTable> : std::true_type {};
template <> struct IsSpecial<LuaFunction> : std::true_type {};
template <class E, class A> struct IsSpecial<std::vector<E, A>> : std::true_type {};
template <class K, class V, class C, class A> struct IsSpecial<std::map<K, V, C, A>> : std::true_type {};
template <class K, class V, class H, class E, class A>
struct IsSpecial<std::unordered_map<K, V, H, E, A>> : std::true_type {};
template <class T> struct IsSpecial<std::optional<T>> : std::true_type {};
template <class T> struct IsSpecial<std::shared_ptr<T>> : std::true_type {};
template <class S> struct IsSpecial<std::function<S>> : std::true_type {};
template <class T> struct IsSpecial<engine::Handle<T>> : std::true_type {};

// A described or registered class passed as an object (not a value with its own conversion).
template <class T>
concept ObjectClass = std::is_class_v<T> && !IsSpecial<std::remove_cv_t<T>>::value;

// Hands out shared references to itself (std::enable_shared_from_this), so it must always live
// in a shared block, never in a copy.
template <class T>
concept SharesItself = requires(T& t) { t.shared_from_this(); };

// Copied into Lua by value (Vector3, records); engine objects, polymorphic, non-copyable and
// self-sharing classes are always referred to.
template <class T>
concept ValueClass = ObjectClass<T> && std::is_copy_constructible_v<T> && !std::is_polymorphic_v<T> &&
                     !std::is_base_of_v<engine::Object, T> && !SharesItself<T>;

// ---- class records ---------------------------------------------------------------------

template <class T, class B> void* Upcast(void* p) { return static_cast<B*>(static_cast<T*>(p)); }

template <class F>
struct BaseVisitor : engine::VisitorBase {
    F f;
    explicit BaseVisitor(F fn) : f(std::move(fn)) {}
    template <class B> void Base() { f.template operator()<B>(); }
};

void InheritMembers(lua_State* L, ClassInfo* info);

// Links T to its nearest registered ancestor B (or B's own, walking the descriptions).
template <class T, class B> bool LinkBase(lua_State* L, ClassInfo* info) {
    static_assert(std::is_base_of_v<B, T>, "a described base must be a base class");
    if (ClassInfo* b = FindClass(L, TypeTag<B>()); b && b->registered) {
        info->base = b;
        info->toBase = &Upcast<T, B>;
        return true;
    }
    bool found = false;
    if constexpr (engine::Described<B>) {
        BaseVisitor v([&]<class C>() {
            if (!found) found = LinkBase<T, C>(L, info);
        });
        engine::Describe<B>(v);
    }
    return found;
}

template <class T> void LinkBases(lua_State* L, ClassInfo* info) {
    if constexpr (engine::Described<T> && !std::is_enum_v<T>) {
        bool done = false;
        BaseVisitor v([&]<class B>() {
            if (!done) done = LinkBase<T, B>(L, info);
        });
        engine::Describe<T>(v);
        if (done) InheritMembers(L, info);
    }
}

// How scripts and messages name a type: its Lua kind, or a class's own name.
template <class T> std::string LuaTypeName();

template <class T> ClassInfo* EnsureClass(lua_State* L) {
    if (ClassInfo* c = FindClass(L, TypeTag<T>())) return c;
    ClassInfo* c = NewClassInfo(L, TypeTag<T>(), typeid(T), std::string(engine::TypeNameOf<T>()));
    LinkBases<T>(L, c);
    return c;
}

template <class T> std::string NameOf(lua_State* L) { return ClassName(L, TypeTag<T>(), LuaTypeName<T>()); }

template <class T> void DestroyValue(void* p) { static_cast<T*>(p)->~T(); }

// Pushes a host object by reference, typed by its most derived registered class; `owner` keeps
// a shared object alive while Lua holds it. A null or destroyed object reads as nil.
template <class U> void PushObjectAs(lua_State* L, U* obj, std::shared_ptr<void> owner) {
    if (!obj) {
        lua_pushnil(L);
        return;
    }
    if constexpr (std::is_base_of_v<engine::Object, U>) {
        if (!obj->IsAlive()) {
            lua_pushnil(L);
            return;
        }
    }
    ClassInfo* cls = EnsureClass<U>(L);
    void* ptr = obj;
    void* key = obj;
    if constexpr (std::is_polymorphic_v<U>) {
        key = dynamic_cast<void*>(obj);
        if (StateData* sd = Data(L)) {
            auto it = sd->byType.find(std::type_index(typeid(*obj)));
            if (it != sd->byType.end() && it->second != cls) {
                cls = it->second;
                ptr = key;  // the dynamic type is the whole object
            }
        }
    }
    if constexpr (std::is_base_of_v<engine::Object, U>) {
        PushReference(L, ptr, key, cls, &obj->GetLiveness(), std::move(owner));
    } else {
        PushReference(L, ptr, key, cls, nullptr, std::move(owner));
    }
}

template <class T> void PushObject(lua_State* L, T* p) {
    using U = std::remove_cv_t<T>;
    PushObjectAs<U>(L, const_cast<U*>(p), nullptr);
}

template <class T> T* ObjectAt(lua_State* L, int idx) {
    Box* b = ToBox(L, idx);
    void* p = b ? CastBox(b, TypeTag<std::remove_cv_t<T>>()) : nullptr;
    if (!p) throw ArgError(idx, NameOf<std::remove_cv_t<T>>(L), TypeNameAt(L, idx));
    if (b->live && !b->live->alive) ThrowDestroyed();
    return static_cast<T*>(p);
}

template <class T> bool IsObjectAt(lua_State* L, int idx) {
    Box* b = ToBox(L, idx);
    return b && CastBox(b, TypeTag<std::remove_cv_t<T>>());
}

// ---- scalars ---------------------------------------------------------------------------

[[noreturn]] inline void Mismatch(lua_State* L, int idx, const char* expected) {
    throw ArgError(idx, expected, TypeNameAt(L, idx));
}

template <> struct Stack<bool> {
    using Storage = bool;
    static bool Get(lua_State* L, int idx) {
        if (lua_type(L, idx) != LUA_TBOOLEAN) Mismatch(L, idx, "boolean");
        return lua_toboolean(L, idx) != 0;
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TBOOLEAN; }
    static bool& Ref(bool& s) { return s; }
    static void Push(lua_State* L, bool v) { lua_pushboolean(L, v ? 1 : 0); }
};

// Doubles beyond the integer type's range saturate to its ends, NaN gives 0, the rest is cut
// towards zero; nothing is undefined.
template <class I> I NumberToInt(double d) {
    using Lim = std::numeric_limits<I>;
    if (std::isnan(d)) return 0;
    // Both ends are exact doubles or round up to the next power of two, so every d strictly
    // between them converts.
    if (d <= static_cast<double>(Lim::min())) return Lim::min();
    if (d >= static_cast<double>(Lim::max())) return Lim::max();
    return static_cast<I>(d);
}

template <class T>
struct Stack<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    using Storage = T;
    static T Get(lua_State* L, int idx) {
        if (lua_type(L, idx) != LUA_TNUMBER) Mismatch(L, idx, "number");
        double d = lua_tonumber(L, idx);
        if constexpr (std::is_floating_point_v<T>) {
            return static_cast<T>(d);
        } else {
            return NumberToInt<T>(d);
        }
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }
    static T& Ref(T& s) { return s; }
    static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
};

template <class T> struct Stack<T, std::enable_if_t<std::is_enum_v<T>>> {
    using Storage = T;
    using U = std::underlying_type_t<T>;
    static T Get(lua_State* L, int idx) { return static_cast<T>(Stack<U>::Get(L, idx)); }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }
    static T& Ref(T& s) { return s; }
    static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(static_cast<U>(v))); }
};

// Text: nil reads as empty, as a null string would.
template <> struct Stack<std::string> {
    using Storage = std::string;
    static std::string Get(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t == LUA_TNIL) return {};
        if (t != LUA_TSTRING) Mismatch(L, idx, "string");
        size_t n = 0;
        const char* s = lua_tolstring(L, idx, &n);
        return std::string(s, n);
    }
    static bool Is(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        return t == LUA_TSTRING || t == LUA_TNIL;
    }
    static std::string& Ref(std::string& s) { return s; }
    static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
};

template <> struct Stack<std::string_view> {
    using Storage = std::string_view;
    static std::string_view Get(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t == LUA_TNIL) return {};
        if (t != LUA_TSTRING) Mismatch(L, idx, "string");
        size_t n = 0;
        const char* s = lua_tolstring(L, idx, &n);
        return std::string_view(s, n);
    }
    static bool Is(lua_State* L, int idx) { return Stack<std::string>::Is(L, idx); }
    static std::string_view& Ref(std::string_view& s) { return s; }
    static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
};

// The pointer stays valid while the argument is on the stack, that is, for the call.
template <> struct Stack<const char*> {
    using Storage = const char*;
    static const char* Get(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t == LUA_TNIL || t == LUA_TNONE) return nullptr;
        if (t != LUA_TSTRING) Mismatch(L, idx, "string");
        return lua_tostring(L, idx);
    }
    static bool Is(lua_State* L, int idx) { return Stack<std::string>::Is(L, idx); }
    static const char*& Ref(const char*& s) { return s; }
    static void Push(lua_State* L, const char* v) {
        if (v) lua_pushstring(L, v);
        else lua_pushnil(L);
    }
};
template <> struct Stack<char*> : Stack<const char*> {};

template <> struct Stack<std::nullptr_t> {
    using Storage = std::nullptr_t;
    static std::nullptr_t Get(lua_State*, int) { return nullptr; }
    static bool Is(lua_State* L, int idx) { return lua_isnil(L, idx) || lua_isnone(L, idx); }
    static std::nullptr_t Ref(std::nullptr_t) { return nullptr; }
    static void Push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
};

// ---- objects ---------------------------------------------------------------------------

// A class by value or by reference: the userdata's object itself while the call runs.
template <class T> struct Stack<T, std::enable_if_t<ObjectClass<T>>> {
    using Storage = T*;
    static T* Get(lua_State* L, int idx) { return ObjectAt<T>(L, idx); }
    static bool Is(lua_State* L, int idx) { return IsObjectAt<T>(L, idx); }
    static T& Ref(T* s) { return *s; }
    static void Push(lua_State* L, const T& v) {
        if constexpr (ValueClass<T>) {
            Box* b = (NewValueBox(L, EnsureClass<T>(L), sizeof(T), alignof(T), nullptr));
            new (b->ptr) T(v);
            b->destroyValue = &DestroyValue<T>;
        } else {
            PushObject(L, &v);
        }
    }
    static void Push(lua_State* L, T&& v)
        requires(ValueClass<T> && std::is_move_constructible_v<T>)
    {
        Box* b = (NewValueBox(L, EnsureClass<T>(L), sizeof(T), alignof(T), nullptr));
        new (b->ptr) T(std::move(v));
        b->destroyValue = &DestroyValue<T>;
    }
};

template <class T> struct Stack<T*, std::enable_if_t<ObjectClass<T>>> {
    using Storage = T*;
    static T* Get(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t == LUA_TNIL || t == LUA_TNONE) return nullptr;
        return ObjectAt<T>(L, idx);
    }
    static bool Is(lua_State* L, int idx) { return lua_isnil(L, idx) || IsObjectAt<T>(L, idx); }
    static T*& Ref(T*& s) { return s; }
    static void Push(lua_State* L, T* p) { PushObject(L, p); }
};

template <class T> struct Stack<std::shared_ptr<T>> {
    using Storage = std::shared_ptr<T>;
    using U = std::remove_cv_t<T>;
    static std::shared_ptr<T> Get(lua_State* L, int idx) {
        if (lua_isnil(L, idx) || lua_isnone(L, idx)) return nullptr;
        T* p = ObjectAt<T>(L, idx);
        Box* b = ToBox(L, idx);
        if (b->owner) return std::shared_ptr<T>(b->owner, p);
        if constexpr (requires { p->shared_from_this(); }) {
            return std::static_pointer_cast<T>(p->shared_from_this());
        }
        throw ArgError(idx, "shared " + NameOf<U>(L), TypeNameAt(L, idx));
    }
    static bool Is(lua_State* L, int idx) { return lua_isnil(L, idx) || IsObjectAt<U>(L, idx); }
    static std::shared_ptr<T>& Ref(std::shared_ptr<T>& s) { return s; }
    static void Push(lua_State* L, const std::shared_ptr<T>& p) {
        PushObjectAs<U>(L, const_cast<U*>(p.get()), std::const_pointer_cast<U>(p));
    }
};

// A weak engine reference is the object itself to Lua: nil once the object is gone.
template <class T> struct Stack<engine::Handle<T>> {
    using Storage = engine::Handle<T>;
    static engine::Handle<T> Get(lua_State* L, int idx) { return Stack<T*>::Get(L, idx); }
    static bool Is(lua_State* L, int idx) { return Stack<T*>::Is(L, idx); }
    static engine::Handle<T>& Ref(engine::Handle<T>& s) { return s; }
    static void Push(lua_State* L, const engine::Handle<T>& h) { PushObject(L, h.Get()); }
};

template <class T> struct Stack<std::optional<T>> {
    using Storage = std::optional<T>;
    static std::optional<T> Get(lua_State* L, int idx) {
        if (lua_isnil(L, idx) || lua_isnone(L, idx)) return std::nullopt;
        auto s = Stack<T>::Get(L, idx);
        return std::optional<T>(Stack<T>::Ref(s));
    }
    static bool Is(lua_State* L, int idx) { return lua_isnil(L, idx) || Stack<T>::Is(L, idx); }
    static std::optional<T>& Ref(std::optional<T>& s) { return s; }
    static void Push(lua_State* L, const std::optional<T>& v) {
        if (v) Stack<T>::Push(L, *v);
        else lua_pushnil(L);
    }
};

// ---- host arrays -----------------------------------------------------------------------

// What Lua sees of a std::vector: a host array object with `Length`, 0-based indexing and #.
template <class E> struct HostArray {
    std::vector<E> items;
};

// An array of engine objects holds handles, so an element destroyed meanwhile reads as nil.
template <class E> struct ArrayItemOf {
    using type = E;
};
template <class T>
    requires std::is_base_of_v<engine::Object, T>
struct ArrayItemOf<T*> {
    using type = engine::Handle<std::remove_cv_t<T>>;
};
template <class E> using ArrayItem = typename ArrayItemOf<E>::type;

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
    static HostArray<E>* Self(lua_State* L) {
        Box* b = ToBox(L, 1);
        void* p = b ? CastBox(b, TypeTag<HostArray<E>>()) : nullptr;
        return static_cast<HostArray<E>*>(p);
    }
    // The element index at 2, or the array's length when it is none (NaN included).
    static size_t IndexAt(lua_State* L, size_t length) {
        if (lua_type(L, 2) != LUA_TNUMBER) return length;
        double d = lua_tonumber(L, 2);
        return d >= 0 && d < static_cast<double>(length) ? static_cast<size_t>(d) : length;
    }
    static int Index(lua_State* L) {
        HostArray<E>* a = Self(L);
        if (!a) return luaL_error(L, "array expected");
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
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        return 1;
    }
    static int ToString(lua_State* L) {
        HostArray<E>* a = Self(L);
        if (!a) return luaL_error(L, "array expected");
        if constexpr (sizeof(E) == 1 && std::is_integral_v<E>) {
            lua_pushlstring(L, reinterpret_cast<const char*>(a->items.data()), a->items.size());
        } else {
            lua_pushfstring(L, "Array(%d)", static_cast<int>(a->items.size()));
        }
        return 1;
    }
};

template <class E> ClassInfo* EnsureArrayClass(lua_State* L) {
    using A = HostArray<E>;
    if (ClassInfo* c = FindClass(L, TypeTag<A>())) return c;
    bool bytes = sizeof(E) == 1 && std::is_integral_v<E>;
    ClassInfo* c = NewClassInfo(L, TypeTag<A>(), typeid(A), bytes ? "ByteArray" : "Array");
    SetupArrayClass(L, c, &ArrayOps<E>::Index, &ArrayOps<E>::NewIndex, &ArrayOps<E>::Len,
                    &ArrayOps<E>::ToTable, &ArrayOps<E>::ToString);
    return c;
}

template <class E, class Alloc> struct Stack<std::vector<E, Alloc>> {
    using V = std::vector<E, Alloc>;
    using Item = ArrayItem<E>;
    using Storage = V;
    static constexpr bool kBytes = sizeof(E) == 1 && std::is_integral_v<E>;
    static V Get(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t == LUA_TNIL || t == LUA_TNONE) return {};
        if (Box* b = ToBox(L, idx)) {
            if (void* p = CastBox(b, TypeTag<HostArray<Item>>())) {
                V out;
                for (const auto& item : static_cast<HostArray<Item>*>(p)->items) out.push_back(FromArrayItem<E>(item));
                return out;
            }
        }
        if constexpr (kBytes) {
            if (t == LUA_TSTRING) {
                size_t n = 0;
                const char* s = lua_tolstring(L, idx, &n);
                return V(reinterpret_cast<const E*>(s), reinterpret_cast<const E*>(s) + n);
            }
        }
        if (t != LUA_TTABLE) Mismatch(L, idx, kBytes ? "byte array" : "array");
        V out;
        int n = static_cast<int>(lua_objlen(L, idx));
        out.reserve(static_cast<size_t>(n));
        int abs = AbsIndex(L, idx);
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, abs, i);
            try {
                auto s = Stack<E>::Get(L, -1);
                out.push_back(Stack<E>::Ref(s));
            } catch (const ArgError& e) {
                lua_pop(L, 1);
                throw ArgError(idx, "table of " + e.expected, "table holding " + e.got);
            }
            lua_pop(L, 1);
        }
        return out;
    }
    static bool Is(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t == LUA_TNIL || t == LUA_TTABLE || (kBytes && t == LUA_TSTRING)) return true;
        Box* b = ToBox(L, idx);
        return b && CastBox(b, TypeTag<HostArray<Item>>());
    }
    static V& Ref(V& s) { return s; }
    static void Push(lua_State* L, const V& v) {
        Box* b = NewValueBox(L, EnsureArrayClass<Item>(L), sizeof(HostArray<Item>), alignof(HostArray<Item>), nullptr);
        new (b->ptr) HostArray<Item>{std::vector<Item>(v.begin(), v.end())};
        b->destroyValue = &DestroyValue<HostArray<Item>>;
    }
};

// ---- host tables -----------------------------------------------------------------------

// What Lua sees of a std::map or std::unordered_map: a host table object read by key
// (`t[key]`, `t.Count`, `t:ContainsKey(key)`, `t:ToTable()`). Like a host array it is a copy:
// writing to it leaves the host's table alone.
template <class M> struct HostMap {
    using K = typename M::key_type;
    using V = ArrayItem<typename M::mapped_type>;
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
    static int Index(lua_State* L) {
        H* m = Self(L);
        if (!m) return luaL_error(L, "table object expected");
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
        const char* k = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
        if (k && std::strcmp(k, "Count") == 0) {
            lua_pushnumber(L, static_cast<lua_Number>(m->items.size()));
            return 1;
        }
        lua_pushvalue(L, 2);
        lua_rawget(L, lua_upvalueindex(1));  // methods, or nil for a key not held
        return 1;
    }
    static int Set(lua_State* L, H* m) {
        try {
            auto k = Stack<K>::Get(L, 2);
            if (lua_isnil(L, 3)) {
                m->items.erase(Stack<K>::Ref(k));
                return 0;
            }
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
            lua_rawset(L, -3);
        }
        return 1;
    }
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
        int abs = AbsIndex(L, idx);
        lua_pushnil(L);
        while (lua_next(L, abs)) {
            try {
                auto k = Stack<K>::Get(L, -2);
                auto v = Stack<E>::Get(L, -1);
                out.emplace(Stack<K>::Ref(k), Stack<E>::Ref(v));
            } catch (const ArgError& e) {
                lua_pop(L, 2);
                throw ArgError(idx, "table of " + e.expected, "table holding " + e.got);
            }
            lua_pop(L, 1);
        }
        return out;
    }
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
        b->destroyValue = &DestroyValue<H>;
        for (const auto& [k, v] : m) h->items.emplace(k, typename H::V(v));
    }
};

template <class K, class V, class C, class A> struct Stack<std::map<K, V, C, A>> : MapStack<std::map<K, V, C, A>> {};
template <class K, class V, class H, class E, class A>
struct Stack<std::unordered_map<K, V, H, E, A>> : MapStack<std::unordered_map<K, V, H, E, A>> {};

// Pushes any host value by the rules above (a reference to a non-const class object goes as
// that object, everything else by value).
template <class R> void PushResult(lua_State* L, R&& r) {
    using T = std::remove_cvref_t<R>;
    if constexpr (std::is_lvalue_reference_v<R> && !std::is_const_v<std::remove_reference_t<R>> &&
                  ObjectClass<T>) {
        PushObject(L, &r);
    } else if constexpr (ObjectClass<T> && !ValueClass<T> && std::is_reference_v<R>) {
        PushObject(L, &r);
    } else if constexpr (ObjectClass<T> && !ValueClass<T>) {
        // A temporary that cannot be copied into Lua: it lives on in a shared block.
        Stack<std::shared_ptr<T>>::Push(L, std::make_shared<T>(std::forward<R>(r)));
    } else if constexpr (std::is_array_v<T>) {
        static_assert(std::is_same_v<std::remove_cv_t<std::remove_extent_t<T>>, char>, "only text arrays");
        Stack<const char*>::Push(L, r);
    } else if constexpr (std::is_pointer_v<T> && !std::is_same_v<T, const char*> && !std::is_same_v<T, char*>) {
        Stack<std::remove_cv_t<std::remove_pointer_t<T>>*>::Push(L, const_cast<std::remove_cv_t<std::remove_pointer_t<T>>*>(r));
    } else {
        Stack<T>::Push(L, std::forward<R>(r));
    }
}

template <class T> void Push(lua_State* L, T&& v) { PushResult<T>(L, std::forward<T>(v)); }

template <class T> struct LuaTypeNameOf {
    static std::string Get() {
        using U = std::remove_cvref_t<T>;
        if constexpr (std::is_same_v<U, bool>) {
            return "boolean";
        } else if constexpr (std::is_arithmetic_v<U> || std::is_enum_v<U>) {
            return "number";
        } else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view> ||
                             std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
            return "string";
        } else if constexpr (std::is_same_v<U, LuaTable>) {
            return "table";
        } else if constexpr (std::is_same_v<U, LuaFunction>) {
            return "function";
        } else if constexpr (std::is_same_v<U, LuaRef>) {
            return "value";
        } else if constexpr (std::is_pointer_v<U>) {
            return LuaTypeNameOf<std::remove_pointer_t<U>>::Get();
        } else if constexpr (std::is_class_v<U>) {
            return std::string(engine::TypeNameOf<U>());
        } else {
            return "value";
        }
    }
};
template <class T> struct LuaTypeNameOf<std::optional<T>> : LuaTypeNameOf<T> {};
template <class T> struct LuaTypeNameOf<std::shared_ptr<T>> : LuaTypeNameOf<T> {};
template <class T> struct LuaTypeNameOf<engine::Handle<T>> : LuaTypeNameOf<T> {};
template <class K, class V, class C, class A> struct LuaTypeNameOf<std::map<K, V, C, A>> {
    static std::string Get() { return "table"; }
};
template <class K, class V, class H, class E, class A> struct LuaTypeNameOf<std::unordered_map<K, V, H, E, A>> {
    static std::string Get() { return "table"; }
};
template <class E, class A> struct LuaTypeNameOf<std::vector<E, A>> {
    static std::string Get() { return sizeof(E) == 1 && std::is_integral_v<E> ? "byte array" : "array"; }
};
template <class R, class... A> struct LuaTypeNameOf<std::function<R(A...)>> {
    static std::string Get() {
        std::string params;
        ((params += (params.empty() ? "" : ", ") + LuaTypeNameOf<A>::Get()), ...);
        return "function(" + params + ")";
    }
};

template <class T> std::string LuaTypeName() { return LuaTypeNameOf<T>::Get(); }

}  // namespace luabind
