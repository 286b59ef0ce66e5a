/*
 * Turns host objects into typed Lua userdata and reads them back as checked pointers. Pushing runs
 * through EnsureClass, which finds or creates the type's ClassInfo, and ends in PushReference. A
 * new record is linked to a registered base by LinkBases, and the Upcast function stored there is
 * what CastBox calls when ObjectAt asks for a base type. The records belong to the Lua state's
 * data, so each state has its own. Names for messages are worked out from the C++ type, but a name
 * held in the class record takes precedence.
 */
#pragma once
// Host objects in Lua: class records made on first use and linked to their registered bases,
// objects pushed by reference, read back with their class checked, and the names messages use.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/Reflection.h"
#include "engine/TypeName.h"
#include "luabind/detail/Records.h"

namespace luabind {

class LuaRef;
class LuaTable;
class LuaFunction;

namespace detail {

// Goes through T first because a base may not start at the same address as the derived object;
// casting the void pointer straight to B would skip that adjustment.
template <class T, class B> void* Upcast(void* p) { return static_cast<B*>(static_cast<T*>(p)); }

// Adapts a lambda with a template parameter to the visitor that Describe expects. The base arrives
// only as a template argument, hence the explicit operator() call.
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
    // A record that exists but is not registered does not count, so the search goes on to B's own
    // bases. If T derives from M and M from R, and only R is registered, T's base becomes R and
    // toBase converts from T to R in one step.
    if (ClassInfo* b = FindClass(L, TypeTag<B>()); b && b->registered) {
        info->base = b;
        info->toBase = &Upcast<T, B>;
        return true;
    }
    bool found = false;
    if constexpr (engine::Described<B>) {
        BaseVisitor v([&]<class C>() {
            // A ClassInfo holds a single base, so the first registered ancestor found wins and
            // later ones are ignored.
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
        // Runs after linking because info->base is set only once a registered ancestor was found.
        if (done) InheritMembers(L, info);
    }
}

// How scripts and messages name a type: its Lua kind, or a class's own name.
template <class T> std::string LuaTypeName();

// Bases are linked here only when the record is created; a record that already exists is returned
// as it is.
template <class T> ClassInfo* EnsureClass(lua_State* L) {
    if (ClassInfo* c = FindClass(L, TypeTag<T>())) return c;
    ClassInfo* c = NewClassInfo(L, TypeTag<T>(), typeid(T), std::string(engine::TypeNameOf<T>()));
    LinkBases<T>(L, c);
    return c;
}

template <class T> std::string NameOf(lua_State* L) { return ClassName(L, TypeTag<T>(), LuaTypeName<T>()); }

// Runs the destructor without freeing memory, as needed for a value that lives inside a userdata
// block. The signature fits Box::destroyValue.
template <class T> void DestroyValue(void* p) { static_cast<T*>(p)->~T(); }

// Pushes a host object by reference, typed by its most derived registered class; `owner` keeps
// a shared object alive while Lua holds it. A null or destroyed object reads as nil.
template <class U> void PushObjectAs(lua_State* L, U* obj, std::shared_ptr<void> owner) {
    if (!obj) {
        lua_pushnil(L);
        return;
    }
    // The null test above has to come first, since IsAlive is called through the pointer.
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
        // dynamic_cast to void* gives the address of the whole object, so the same object pushed
        // through two different base pointers gets the same cache key.
        key = dynamic_cast<void*>(obj);
        if (StateData* sd = Data(L)) {
            // If the dynamic type has its own record, that one is used instead of U's. Otherwise
            // cls and ptr both stay at U, because a box's pointer must match its class.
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

// Drops const, so scripts get the same kind of reference to const and mutable objects. No owner is
// passed, so the reference does not keep the object alive.
template <class T> void PushObject(lua_State* L, T* p) {
    using U = std::remove_cv_t<T>;
    PushObjectAs<U>(L, const_cast<U*>(p), nullptr);
}

template <class T> T* ObjectAt(lua_State* L, int idx) {
    Box* b = ToBox(L, idx);
    void* p = b ? CastBox(b, TypeTag<std::remove_cv_t<T>>()) : nullptr;
    // The class is checked before liveness, so a value of the wrong class is reported as a bad
    // argument even if its object is already destroyed.
    if (!p) throw ArgError(idx, NameOf<std::remove_cv_t<T>>(L), TypeNameAt(L, idx));
    if (b->live && !b->live->alive) ThrowDestroyed();
    return static_cast<T*>(p);
}

template <class T> struct LuaTypeNameOf {
    static std::string Get() {
        using U = std::remove_cvref_t<T>;
        // bool is tested first because it is also an arithmetic type and would otherwise be named
        // "number".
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
            // The character pointers were handled above; without that, const char* would be
            // reduced to char here and come out as "number".
            return LuaTypeNameOf<std::remove_pointer_t<U>>::Get();
        } else if constexpr (std::is_class_v<U>) {
            return std::string(engine::TypeNameOf<U>());
        } else {
            return "value";
        }
    }
};
// Wrappers take the name of what they hold, so std::optional<int> reads as "number".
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
    // Only one-byte integral elements count as bytes: a vector of uint8_t is a "byte array", while
    // one of std::byte, which is an enum, is an "array".
    static std::string Get() { return sizeof(E) == 1 && std::is_integral_v<E> ? "byte array" : "array"; }
};
template <class R, class... A> struct LuaTypeNameOf<std::function<R(A...)>> {
    static std::string Get() {
        // The fold adds a comma before each name except the first; the result type is left out.
        // std::function<void(int, std::string)> gives "function(number, string)".
        std::string params;
        ((params += (params.empty() ? "" : ", ") + LuaTypeNameOf<A>::Get()), ...);
        return "function(" + params + ")";
    }
};

template <class T> std::string LuaTypeName() { return LuaTypeNameOf<T>::Get(); }

}  // namespace detail
}  // namespace luabind
