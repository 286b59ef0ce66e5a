/*
 * Converts C++ values to Lua stack values and back, picking the rule from the type at compile
 * time. A read runs Get, keeps the Storage while the call lasts and binds the parameter through
 * Ref; Is only inspects the slot, so an overload can be chosen without an exception. For pushes,
 * PushResult looks at the argument's type and value category to choose between a copy, a reference
 * and a shared block. Nil stands for null or empty in text, pointers and containers, but bool and
 * numbers refuse it.
 */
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
#include "luabind/detail/Numbers.h"
#include "luabind/detail/Objects.h"

namespace luabind {

// Declared without a body, so a type that has no conversion fails to compile where it is used.
// Enable is the hook for the enable_if specialisations.
template <class T, class Enable = void> struct Stack;

// Marks class types that have a Stack of their own. A new one must be added here, or ObjectClass
// takes it for a bound object.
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

// True when the value at idx is a host object of class T (or derived from it).
template <class T> bool IsObjectAt(lua_State* L, int idx) {
    // ToBox gives null for a value that is no host object, so nothing is cast then. The tag drops
    // const: T and const T are one class to Lua.
    detail::Box* b = detail::ToBox(L, idx);
    return b && detail::CastBox(b, detail::TypeTag<std::remove_cv_t<T>>());
}

// ---- scalars ---------------------------------------------------------------------------

[[noreturn]] inline void Mismatch(lua_State* L, int idx, const char* expected) {
    throw ArgError(idx, expected, TypeNameAt(L, idx));
}

template <> struct Stack<bool> {
    using Storage = bool;
    static bool Get(lua_State* L, int idx) {
        // Lua truthiness is not applied: nil and 0 are refused, which keeps a bool overload apart
        // from a number one.
        if (lua_type(L, idx) != LUA_TBOOLEAN) Mismatch(L, idx, "boolean");
        return lua_toboolean(L, idx) != 0;
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TBOOLEAN; }
    static bool& Ref(bool& s) { return s; }
    static void Push(lua_State* L, bool v) { lua_pushboolean(L, v ? 1 : 0); }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    using Storage = T;
    static T Get(lua_State* L, int idx) {
        // The type is tested first because lua_tonumber would also accept the string "12".
        if (lua_type(L, idx) != LUA_TNUMBER) Mismatch(L, idx, "number");
        double d = lua_tonumber(L, idx);
        if constexpr (std::is_floating_point_v<T>) {
            return static_cast<T>(d);
        } else {
            return detail::NumberToInt<T>(d);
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
        // lua_tolstring turns a number into a string in its own stack slot, so a number has to be
        // refused before that call. The length is taken along, so zero bytes inside the text
        // survive.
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

// Borrows Lua's bytes without copying. The view holds only while the string stays reachable in
// Lua, so code that keeps the text must copy it.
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
        // Unlike std::string, this keeps nil distinct from empty text: nil or an absent argument
        // reads as null, and Push sends null back as nil. No length is carried, so the text ends
        // at its first zero byte.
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
    // The pointer leads to the host object itself, so a parameter taken by reference changes what
    // Lua holds.
    static T* Get(lua_State* L, int idx) { return detail::ObjectAt<T>(L, idx); }
    static bool Is(lua_State* L, int idx) { return IsObjectAt<T>(L, idx); }
    static T& Ref(T* s) { return *s; }
    static void Push(lua_State* L, const T& v) {
        if constexpr (ValueClass<T>) {
            // The box supplies raw memory of T's size and alignment, and T is copied into it. The
            // destructor is attached only afterwards: set earlier, it could run on memory that
            // holds no T if the copy constructor throws.
            detail::Box* b = (detail::NewValueBox(L, detail::EnsureClass<T>(L), sizeof(T), alignof(T), nullptr));
            new (b->ptr) T(v);
            b->destroyValue = &detail::DestroyValue<T>;
        } else {
            detail::PushObject(L, &v);
        }
    }
    static void Push(lua_State* L, T&& v)
        requires(ValueClass<T> && std::is_move_constructible_v<T>)
    {
        detail::Box* b = (detail::NewValueBox(L, detail::EnsureClass<T>(L), sizeof(T), alignof(T), nullptr));
        new (b->ptr) T(std::move(v));
        b->destroyValue = &detail::DestroyValue<T>;
    }
};

template <class T> struct Stack<T*, std::enable_if_t<ObjectClass<T>>> {
    using Storage = T*;
    static T* Get(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t == LUA_TNIL || t == LUA_TNONE) return nullptr;
        return detail::ObjectAt<T>(L, idx);
    }
    static bool Is(lua_State* L, int idx) { return lua_isnil(L, idx) || IsObjectAt<T>(L, idx); }
    static T*& Ref(T*& s) { return s; }
    static void Push(lua_State* L, T* p) { detail::PushObject(L, p); }
};

template <class T> struct Stack<std::shared_ptr<T>> {
    using Storage = std::shared_ptr<T>;
    using U = std::remove_cv_t<T>;
    static std::shared_ptr<T> Get(lua_State* L, int idx) {
        if (lua_isnil(L, idx) || lua_isnone(L, idx)) return nullptr;
        T* p = detail::ObjectAt<T>(L, idx);
        detail::Box* b = detail::ToBox(L, idx);
        // A box with an owner lends it: the aliasing constructor shares that control block while
        // pointing at p, even where p is a base part at another address. Without an owner, a
        // self-sharing class is asked for its own block. Otherwise the value is refused, since a
        // fresh shared_ptr around p would be a second, unrelated owner.
        if (b->owner) return std::shared_ptr<T>(b->owner, p);
        if constexpr (requires { p->shared_from_this(); }) {
            return std::static_pointer_cast<T>(p->shared_from_this());
        }
        throw ArgError(idx, "shared " + detail::NameOf<U>(L), TypeNameAt(L, idx));
    }
    static bool Is(lua_State* L, int idx) { return lua_isnil(L, idx) || IsObjectAt<U>(L, idx); }
    static std::shared_ptr<T>& Ref(std::shared_ptr<T>& s) { return s; }
    static void Push(lua_State* L, const std::shared_ptr<T>& p) {
        detail::PushObjectAs<U>(L, const_cast<U*>(p.get()), std::const_pointer_cast<U>(p));
    }
};

// A weak engine reference is the object itself to Lua: nil once the object is gone.
template <class T> struct Stack<engine::Handle<T>> {
    using Storage = engine::Handle<T>;
    static engine::Handle<T> Get(lua_State* L, int idx) { return Stack<T*>::Get(L, idx); }
    static bool Is(lua_State* L, int idx) { return Stack<T*>::Is(L, idx); }
    static engine::Handle<T>& Ref(engine::Handle<T>& s) { return s; }
    static void Push(lua_State* L, const engine::Handle<T>& h) { detail::PushObject(L, h.Get()); }
};

template <class T> struct Stack<std::optional<T>> {
    using Storage = std::optional<T>;
    static std::optional<T> Get(lua_State* L, int idx) {
        // Nil is caught before T's own reader sees it, so std::optional<std::string> gives nullopt
        // for nil, not empty text. A value of the wrong kind still throws.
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

}  // namespace luabind

// The machinery of host arrays and tables needs the conversions above.
#include "luabind/detail/Containers.h"

namespace luabind {

// ---- containers ------------------------------------------------------------------------

template <class E, class Alloc> struct Stack<std::vector<E, Alloc>> {
    using V = std::vector<E, Alloc>;
    using Item = detail::ArrayItem<E>;
    using Storage = V;
    // With one-byte integral elements a Lua string counts as an array too: for unsigned char,
    // "abc" gives 97, 98 and 99.
    static constexpr bool kBytes = sizeof(E) == 1 && std::is_integral_v<E>;
    static V Get(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t == LUA_TNIL || t == LUA_TNONE) return {};
        // Host arrays are recognised before tables. Their elements are copied out, so later
        // changes to the result do not reach the array Lua holds.
        if (detail::Box* b = detail::ToBox(L, idx)) {
            if (void* p = detail::CastBox(b, detail::TypeTag<detail::HostArray<Item>>())) {
                V out;
                for (const auto& item : static_cast<detail::HostArray<Item>*>(p)->items) out.push_back(detail::FromArrayItem<E>(item));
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
        // lua_objlen and lua_rawgeti ignore metamethods: {5, 6, 7} gives n = 3 and is read at 1 to
        // 3. A nil within that range goes to Stack<E>, which refuses it for a number and reads it
        // as empty for std::string.
        int n = static_cast<int>(lua_objlen(L, idx));
        out.reserve(static_cast<size_t>(n));
        // A relative idx shifts once an element is pushed: -1 would then name the element, not the
        // table.
        int abs = detail::AbsIndex(L, idx);
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, abs, i);
            try {
                auto s = Stack<E>::Get(L, -1);
                out.push_back(Stack<E>::Ref(s));
            } catch (const ArgError& e) {
                // The element's error carries slot -1, so it is raised anew with the argument's
                // idx; for a vector of int it then expects "table of number". The element is
                // popped first to leave the stack as it was found.
                lua_pop(L, 1);
                throw ArgError(idx, "table of " + e.expected, "table holding " + e.got);
            }
            lua_pop(L, 1);
        }
        return out;
    }
    // Elements are not examined: a table of strings passes for std::vector<int> and is refused
    // later, in Get. Overloads that differ only in a non-byte element type look alike here.
    static bool Is(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t == LUA_TNIL || t == LUA_TTABLE || (kBytes && t == LUA_TSTRING)) return true;
        detail::Box* b = detail::ToBox(L, idx);
        return b && detail::CastBox(b, detail::TypeTag<detail::HostArray<Item>>());
    }
    static V& Ref(V& s) { return s; }
    static void Push(lua_State* L, const V& v) {
        // Lua receives a HostArray userdata, not a table. It has its own item list, so adding or
        // removing entries there leaves v as it was.
        detail::Box* b = detail::NewValueBox(L, detail::EnsureArrayClass<Item>(L), sizeof(detail::HostArray<Item>), alignof(detail::HostArray<Item>), nullptr);
        new (b->ptr) detail::HostArray<Item>{std::vector<Item>(v.begin(), v.end())};
        b->destroyValue = &detail::DestroyValue<detail::HostArray<Item>>;
    }
};

// Both map kinds share one conversion, which takes the whole map type and so keeps its comparator
// or hash and its allocator.
template <class K, class V, class C, class A> struct Stack<std::map<K, V, C, A>> : detail::MapStack<std::map<K, V, C, A>> {};
template <class K, class V, class H, class E, class A>
struct Stack<std::unordered_map<K, V, H, E, A>> : detail::MapStack<std::unordered_map<K, V, H, E, A>> {};

// Pushes any host value by the rules above (a reference to a non-const class object goes as
// that object, everything else by value).
template <class R> void PushResult(lua_State* L, R&& r) {
    using T = std::remove_cvref_t<R>;
    // R keeps the argument's value category, and the first matching branch wins. A non-const
    // lvalue goes as itself even for a value class: a Vector3& result lets Lua change the host's
    // vector, whereas a const Vector3& falls through to the last branch and is copied.
    if constexpr (std::is_lvalue_reference_v<R> && !std::is_const_v<std::remove_reference_t<R>> &&
                  ObjectClass<T>) {
        detail::PushObject(L, &r);
    } else if constexpr (ObjectClass<T> && !ValueClass<T> && std::is_reference_v<R>) {
        detail::PushObject(L, &r);
    } else if constexpr (ObjectClass<T> && !ValueClass<T>) {
        // A temporary that cannot be copied into Lua: it lives on in a shared block.
        Stack<std::shared_ptr<T>>::Push(L, std::make_shared<T>(std::forward<R>(r)));
    } else if constexpr (std::is_array_v<T>) {
        static_assert(std::is_same_v<std::remove_cv_t<std::remove_extent_t<T>>, char>, "only text arrays");
        // A literal such as "abc" arrives as const char[4] and is sent as text up to its zero
        // byte.
        Stack<const char*>::Push(L, r);
    } else if constexpr (std::is_pointer_v<T> && !std::is_same_v<T, const char*> && !std::is_same_v<T, char*>) {
        // Const is dropped from the pointee so that const T* and T* share one Stack. Char pointers
        // stay out because they are text, not objects.
        Stack<std::remove_cv_t<std::remove_pointer_t<T>>*>::Push(L, const_cast<std::remove_cv_t<std::remove_pointer_t<T>>*>(r));
    } else {
        Stack<T>::Push(L, std::forward<R>(r));
    }
}

// The deduced T carries the reference on: Push(L, v) with a non-const local Vector3 pushes v
// itself, so v must outlive its use in Lua. Passing std::as_const(v) or a temporary gives Lua its
// own value.
template <class T> void Push(lua_State* L, T&& v) { PushResult<T>(L, std::forward<T>(v)); }


}  // namespace luabind
