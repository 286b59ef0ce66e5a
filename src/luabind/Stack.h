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
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/Reflection.h"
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
template <class T> struct IsSpecial<std::optional<T>> : std::true_type {};
template <class T> struct IsSpecial<std::shared_ptr<T>> : std::true_type {};
template <class S> struct IsSpecial<std::function<S>> : std::true_type {};
template <class T> struct IsSpecial<engine::Handle<T>> : std::true_type {};

// A described or registered class passed as an object (not a value with its own conversion).
template <class T>
concept ObjectClass = std::is_class_v<T> && !IsSpecial<std::remove_cv_t<T>>::value;

// Copied into Lua by value (Vector3, records); engine objects, polymorphic and non-copyable
// classes are always referred to.
template <class T>
concept ValueClass = ObjectClass<T> && std::is_copy_constructible_v<T> && !std::is_polymorphic_v<T> &&
                     !std::is_base_of_v<engine::Object, T>;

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

template <class T> ClassInfo* EnsureClass(lua_State* L) {
    if (ClassInfo* c = FindClass(L, TypeTag<T>())) return c;
    ClassInfo* c = NewClassInfo(L, TypeTag<T>(), typeid(T), DemangledName(typeid(T)));
    LinkBases<T>(L, c);
    return c;
}

template <class T> std::string NameOf(lua_State* L) { return ClassName(L, TypeTag<T>(), typeid(T)); }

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

// Doubles out of an integer's range saturate instead of being undefined.
template <class I> I NumberToInt(double d) {
    if (std::isnan(d)) return 0;
    if constexpr (std::is_unsigned_v<I> && sizeof(I) == 8) {
        if (d >= 18446744073709551616.0) return std::numeric_limits<I>::max();
        if (d >= 0) return static_cast<I>(d);
    }
    if (d >= 9223372036854775808.0) return static_cast<I>(std::numeric_limits<int64_t>::max());
    if (d < -9223372036854775808.0) return static_cast<I>(std::numeric_limits<int64_t>::min());
    return static_cast<I>(static_cast<int64_t>(d));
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

void SetupArrayClass(lua_State* L, ClassInfo* info, lua_CFunction index, lua_CFunction newindex,
                     lua_CFunction len, lua_CFunction toTable, lua_CFunction toString);
int PushArrayError(lua_State* L, const std::exception& e, const char* what);

template <class E> struct ArrayOps {
    static HostArray<E>* Self(lua_State* L) {
        Box* b = ToBox(L, 1);
        void* p = b ? CastBox(b, TypeTag<HostArray<E>>()) : nullptr;
        return static_cast<HostArray<E>*>(p);
    }
    static int Index(lua_State* L) {
        HostArray<E>* a = Self(L);
        if (!a) return luaL_error(L, "array expected");
        if (lua_type(L, 2) == LUA_TNUMBER) {
            double d = lua_tonumber(L, 2);
            if (!(d >= 0 && d < static_cast<double>(a->items.size())))
                return luaL_error(L, "array index %d out of range (length %d)", static_cast<int>(d),
                                  static_cast<int>(a->items.size()));
            Stack<E>::Push(L, a->items[static_cast<size_t>(d)]);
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
        try {
            double d = lua_tonumber(L, 2);
            if (lua_type(L, 2) != LUA_TNUMBER || !(d >= 0 && d < static_cast<double>(a->items.size())))
                throw std::out_of_range("array index out of range");
            auto v = Stack<E>::Get(L, 3);
            a->items[static_cast<size_t>(d)] = Stack<E>::Ref(v);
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
        lua_pushnumber(L, a ? static_cast<lua_Number>(a->items.size()) : 0);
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
    using Storage = V;
    static constexpr bool kBytes = sizeof(E) == 1 && std::is_integral_v<E>;
    static V Get(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t == LUA_TNIL || t == LUA_TNONE) return {};
        if (Box* b = ToBox(L, idx)) {
            if (void* p = CastBox(b, TypeTag<HostArray<E>>())) {
                auto& items = static_cast<HostArray<E>*>(p)->items;
                return V(items.begin(), items.end());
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
        return b && CastBox(b, TypeTag<HostArray<E>>());
    }
    static V& Ref(V& s) { return s; }
    static void Push(lua_State* L, const V& v) {
        Box* b = (NewValueBox(L, EnsureArrayClass<E>(L), sizeof(HostArray<E>),
                                               alignof(HostArray<E>), nullptr));
        new (b->ptr) HostArray<E>{std::vector<E>(v.begin(), v.end())};
        b->destroyValue = &DestroyValue<HostArray<E>>;
    }
};

// Pushes any host value by the rules above (a reference to a non-const class object goes as
// that object, everything else by value).
template <class R> void PushResult(lua_State* L, R&& r) {
    using T = std::remove_cvref_t<R>;
    if constexpr (std::is_lvalue_reference_v<R> && !std::is_const_v<std::remove_reference_t<R>> &&
                  ObjectClass<T>) {
        PushObject(L, &r);
    } else if constexpr (ObjectClass<T> && !ValueClass<T>) {
        PushObject(L, &r);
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

}  // namespace luabind
