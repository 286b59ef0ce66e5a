/*
 * Turns a class's reflection description into members that Lua can reach. The builder's
 * constructor prepares the class record and then passes the builder itself to engine::Describe, so
 * described members arrive through the same calls as hand-written extras. Each of these calls
 * stores its target in a callable or accessor object, hands that object to the data kept for the
 * Lua state and adds it to the class record. When Lua later touches a member, the accessor's
 * functions check the object, convert the value and reach the target. Enumerations take a separate
 * path: their values go into a plain Lua table.
 */
#pragma once
// Registration of a host class: one line reads its reflection description, and the returned
// builder takes hand-written extras with the same calls.
//
//     luabind::Class<startup::MonoBehaviourDelegate>(L);        // under the class's own name
//     luabind::Class<netengine::NetEngineWrapper>(L)
//         .Method("send", [](netengine::NetEngineWrapper& w, int op, ...) { ... })
//         .StaticMethod("Create", &Make);
//
// Instance methods are member function pointers, or functions whose first parameter is the
// object; a repeated name adds an overload. A registered class attaches to its nearest
// registered ancestor and inherits its members, so bases register first.
#include <string>
#include <string_view>
#include <tuple>

#include "engine/Component.h"
#include "engine/TypeName.h"
#include "luabind/Callback.h"
#include "luabind/detail/Members.h"

namespace luabind {

// For an enumeration only enumTable_ is set and info_ stays null, so Value is the call to use; for
// a class it is the other way round. The builder keeps the raw Lua state, which must stay open
// while the builder lives.
template <class T> class ClassBuilder {
public:
    ClassBuilder(lua_State* L, std::string_view name) : L_(L) {
        if constexpr (std::is_enum_v<T>) {
            lua_newtable(L);
            // luaL_ref pops what it stores, so a copy is referenced and the table itself stays on
            // the stack for SetDotted.
            lua_pushvalue(L, -1);
            enumTable_ = luaL_ref(L, LUA_REGISTRYINDEX);
            detail::SetDotted(L, name);
            if constexpr (engine::Described<T>) engine::Describe<T>(*this);
        } else {
            info_ = detail::EnsureClass<T>(L);
            if (info_->registered) return;  // a second registration adds extras only
            info_->base = nullptr;
            detail::LinkBases<T>(L, info_);
            detail::MarkRegistered(L, info_, name);
            if constexpr (engine::Described<T>) {
                // A first pass over the bases alone, so that directBehaviour_ is settled before
                // the second pass meets a constructor, wherever the description lists its base.
                // The "or" keeps the flag once one of several bases has set it.
                detail::BaseVisitor v([&]<class B>() { directBehaviour_ = directBehaviour_ || std::is_same_v<B, engine::MonoBehaviour>; });
                engine::Describe<T>(v);
                // Marks calls that come from the description. A Constructor call chained on the
                // finished builder is therefore not subject to the rule for direct behaviour
                // subclasses.
                describing_ = true;
                engine::Describe<T>(*this);
                describing_ = false;
            }
        }
    }
    ~ClassBuilder() {
        // Gives up the registry reference only; the table lives on wherever else Lua holds it.
        if (enumTable_ != LUA_NOREF) luaL_unref(L_, LUA_REGISTRYINDEX, enumTable_);
    }
    // A copy would release the same registry reference a second time. Class() can still return a
    // builder, because the returned temporary is constructed in place.
    ClassBuilder(const ClassBuilder&) = delete;
    ClassBuilder& operator=(const ClassBuilder&) = delete;

    lua_State* State() const { return L_; }
    detail::ClassInfo* Info() const { return info_; }

    template <class B> ClassBuilder& Base() { return *this; }  // linked before the members

    // Public constructors, reached as Class.New(...) or Class(...). Described ones are left out
    // for abstract classes and for direct subclasses of the behaviour base.
    template <class... A> ClassBuilder& Constructor() {
        // An abstract class, or one that cannot be built from these arguments, compiles to a call
        // that adds nothing.
        if constexpr (!std::is_abstract_v<T> && std::is_constructible_v<T, A...>) {
            if (describing_ && directBehaviour_) return *this;
            // Value classes are returned by value; objects of other classes start out under a
            // shared_ptr. Every signature is added under the same name "New", so several
            // constructors become overloads.
            auto make = [](A... a) {
                if constexpr (ValueClass<T>) {
                    return T(std::forward<A>(a)...);
                } else {
                    return std::make_shared<T>(std::forward<A>(a)...);
                }
            };
            detail::AddMethod(L_, info_, "New", Own<detail::FreeCallable<decltype(make)>>("New", make), true);
        }
        return *this;
    }

    template <class F> ClassBuilder& Method(std::string_view name, F f) {
        if constexpr (std::is_member_function_pointer_v<F>) {
            // The type of a pointer to an inherited method names the base class, so T is passed as
            // well to say which class is being bound.
            detail::AddMethod(L_, info_, name, Own<detail::MemberCallable<T, F>>(name, f), false);
        } else {
            detail::AddMethod(L_, info_, name, Own<detail::FreeCallable<F>>(name, std::move(f)), false);
        }
        return *this;
    }
    template <class F> ClassBuilder& StaticMethod(std::string_view name, F f) {
        // Differs from the free-function branch of Method only in the last flag: the first
        // parameter is an ordinary argument here, not the object.
        detail::AddMethod(L_, info_, name, Own<detail::FreeCallable<F>>(name, std::move(f)), true);
        return *this;
    }
    // A hand-written lua_CFunction; it must not let a C++ exception or object cross lua_error.
    ClassBuilder& RawMethod(std::string_view name, lua_CFunction f) {
        // The function is added without a callable around it, so f has to read and check its own
        // arguments.
        detail::AddRawMethod(L_, info_, name, f, false);
        return *this;
    }
    ClassBuilder& RawStaticMethod(std::string_view name, lua_CFunction f) {
        detail::AddRawMethod(L_, info_, name, f, true);
        return *this;
    }

    // The accessor functions capture nothing; the member pointer travels in the accessor object
    // they are given. Slot 1 holds the object and, on assignment, slot 3 the new value, the order
    // in which Lua's __newindex passes object, key and value. C may be a base of T, as the object
    // pointer converts to it.
    template <class M, class C> ClassBuilder& Field(std::string_view name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>, "a field of another class");
        struct Get : detail::Accessor {
            M C::*mp;
        };
        auto* g = Own<Get>(name);
        g->mp = member;
        g->get = [](lua_State* L, detail::Accessor* a) {
            return detail::Protect(L, a->name, [&] {
                C* obj = detail::ObjectAt<T>(L, 1);
                PushResult<const M&>(L, obj->*(static_cast<Get*>(a)->mp));
                return 1;
            });
        };
        detail::Accessor* s = nullptr;
        // Constant, array and non-copyable members leave s null and so get no setter. Otherwise
        // one accessor object serves as both getter and setter.
        if constexpr (!std::is_const_v<M> && !std::is_array_v<M> && std::is_copy_assignable_v<M>) {
            s = g;
            g->set = [](lua_State* L, detail::Accessor* a) {
                return detail::ProtectSet(L, a->name, [&] {
                    C* obj = detail::ObjectAt<T>(L, 1);
                    M& field = obj->*(static_cast<Get*>(a)->mp);
                    // A callback field can be extended as well as replaced. If it holds a,
                    // assigning {"+=", b} gives code 1 and a multicast of a and b; assigning
                    // {"-=", a} then gives code 2 and leaves b alone in the field.
                    if constexpr (detail::IsFunction<M>::value) {
                        M cb;
                        int code = checkDelegate(L, 3, cb);
                        field = CombineDelegate(field, cb, code);
                    } else {
                        // The converted value is kept in a local because Ref may refer into it; it
                        // has to live until the assignment is done.
                        auto v = Stack<std::remove_cv_t<M>>::Get(L, 3);
                        field = Stack<std::remove_cv_t<M>>::Ref(v);
                    }
                    return 0;
                });
            };
        }
        detail::AddAccessor(L_, info_, name, g, s, false);
        return *this;
    }

    // The getter and setter may each be a member function pointer or a callable taking the object
    // by reference or by pointer. Passing nullptr as the setter makes the property read-only.
    template <class G, class S> ClassBuilder& Property(std::string_view name, G getter, S setter) {
        struct Acc : detail::Accessor {
            G g;
            S s;
            Acc(G g, S s) : g(std::move(g)), s(std::move(s)) {}
        };
        auto* a = Own<Acc>(name, std::move(getter), std::move(setter));
        a->get = [](lua_State* L, detail::Accessor* acc) {
            return detail::Protect(L, acc->name, [&] {
                T* obj = detail::ObjectAt<T>(L, 1);
                // The call inside decltype is not evaluated, so the getter runs once per read; its
                // exact return type, value or reference, selects how the result is pushed.
                PushResult<decltype(CallGet(static_cast<Acc*>(acc)->g, obj))>(L, CallGet(static_cast<Acc*>(acc)->g, obj));
                return 1;
            });
        };
        detail::Accessor* s = nullptr;
        if constexpr (!std::is_same_v<S, std::nullptr_t>) {
            s = a;
            a->set = [](lua_State* L, detail::Accessor* acc) {
                return detail::ProtectSet(L, acc->name, [&] {
                    auto* self = static_cast<Acc*>(acc);
                    T* obj = detail::ObjectAt<T>(L, 1);
                    using V = SetterValue<S>;
                    if constexpr (detail::IsFunction<V>::value) {
                        V cb;
                        int code = checkDelegate(L, 3, cb);
                        // Plain replacement does not call the getter. Adding or removing reads the
                        // current callback, combines it and hands the whole result to the setter,
                        // which receives an empty callback once the last one is removed.
                        if (code == 0) CallSet(self->s, obj, cb);
                        else CallSet(self->s, obj, CombineDelegate(V(CallGet(self->g, obj)), cb, code));
                    } else {
                        auto v = Stack<V>::Get(L, 3);
                        CallSet(self->s, obj, Stack<V>::Ref(v));
                    }
                    return 0;
                });
            };
        }
        detail::AddAccessor(L_, info_, name, a, s, false);
        return *this;
    }

    // Only the address is kept, and each access goes through it, so the variable must outlive
    // every use from Lua.
    template <class P> ClassBuilder& StaticField(std::string_view name, P* ptr) {
        struct Acc : detail::Accessor {
            P* p;
        };
        auto* a = Own<Acc>(name);
        a->p = ptr;
        a->get = [](lua_State* L, detail::Accessor* acc) {
            return detail::Protect(L, acc->name, [&] {
                PushResult<const P&>(L, *static_cast<Acc*>(acc)->p);
                return 1;
            });
        };
        detail::Accessor* s = nullptr;
        if constexpr (!std::is_const_v<P> && std::is_copy_assignable_v<P>) {
            s = a;
            a->set = [](lua_State* L, detail::Accessor* acc) {
                return detail::ProtectSet(L, acc->name, [&] {
                    P& target = *static_cast<Acc*>(acc)->p;
                    if constexpr (detail::IsFunction<P>::value) {
                        P cb;
                        int code = checkDelegate(L, 3, cb);
                        target = CombineDelegate(target, cb, code);
                    } else {
                        auto v = Stack<P>::Get(L, 3);
                        target = Stack<P>::Ref(v);
                    }
                    return 0;
                });
            };
        }
        detail::AddAccessor(L_, info_, name, a, s, true);
        return *this;
    }

    // The getter is called without arguments and the setter with the value alone, so the value
    // type is the setter's first parameter, not its second as for a free setter in Property.
    template <class G, class S> ClassBuilder& StaticProperty(std::string_view name, G getter, S setter) {
        struct Acc : detail::Accessor {
            G g;
            S s;
            Acc(G g, S s) : g(std::move(g)), s(std::move(s)) {}
        };
        auto* a = Own<Acc>(name, std::move(getter), std::move(setter));
        a->get = [](lua_State* L, detail::Accessor* acc) {
            return detail::Protect(L, acc->name, [&] {
                PushResult<decltype(static_cast<Acc*>(acc)->g())>(L, static_cast<Acc*>(acc)->g());
                return 1;
            });
        };
        detail::Accessor* s = nullptr;
        if constexpr (!std::is_same_v<S, std::nullptr_t>) {
            s = a;
            a->set = [](lua_State* L, detail::Accessor* acc) {
                return detail::ProtectSet(L, acc->name, [&] {
                    auto* self = static_cast<Acc*>(acc);
                    using V = std::remove_cvref_t<std::tuple_element_t<0, typename detail::FnTraits<S>::Args>>;
                    if constexpr (detail::IsFunction<V>::value) {
                        V cb;
                        int code = checkDelegate(L, 3, cb);
                        // As in Property, the getter is needed only to add or remove; the
                        // conditional leaves it uncalled on replacement.
                        self->s(code == 0 ? cb : CombineDelegate(V(self->g()), cb, code));
                    } else {
                        auto v = Stack<V>::Get(L, 3);
                        self->s(Stack<V>::Ref(v));
                    }
                    return 0;
                });
            };
        }
        detail::AddAccessor(L_, info_, name, a, s, true);
        return *this;
    }

    // Enumeration values, as numbers.
    template <class E> ClassBuilder& Value(std::string_view name, E value) {
        // Values are stored as doubles, which hold whole numbers exactly up to 2^53. A plain
        // number is accepted as well as an enumerator.
        if constexpr (std::is_enum_v<E>) {
            detail::AddEnumValue(L_, enumTable_, name, static_cast<double>(static_cast<std::underlying_type_t<E>>(value)));
        } else {
            detail::AddEnumValue(L_, enumTable_, name, static_cast<double>(value));
        }
        return *this;
    }

private:
    // Creates the callable or accessor and moves it into the state's data, because Lua calls it
    // long after the builder is gone. The pointer returned does not own it. The name is set here
    // since the accessors hand it to Protect on each access.
    template <class H, class... A> H* Own(std::string_view name, A&&... a) {
        auto h = std::make_unique<H>(std::forward<A>(a)...);
        h->name = std::string(name);
        return detail::Data(L_)->Own(std::move(h));
    }

    // The reference form is tried before the pointer form, so a callable that accepts both gets a
    // reference. decltype(auto) keeps a getter's reference return a reference, which Property
    // relies on when it picks the push type.
    template <class G> static decltype(auto) CallGet(G& g, T* obj) {
        if constexpr (std::is_member_function_pointer_v<G>) {
            return (obj->*g)();
        } else if constexpr (std::is_invocable_v<G&, T&>) {
            return g(*obj);
        } else {
            return g(obj);
        }
    }
    template <class S, class V> static void CallSet(S& s, T* obj, V&& v) {
        if constexpr (std::is_member_function_pointer_v<S>) {
            (obj->*s)(std::forward<V>(v));
        } else if constexpr (std::is_invocable_v<S&, T&, V>) {
            // The setter's forms are tried in the same order as the getter's.
            s(*obj, std::forward<V>(v));
        } else {
            s(obj, std::forward<V>(v));
        }
    }
    // Finds the type a setter takes, without const or reference, so that a local of it can be
    // declared. For a member setter void(const std::string&) that is parameter 0; for a free
    // setter void(T&, int) the object comes first and the value is parameter 1. The type_identity
    // wrapper carries the type without building a value, as the function is used only inside
    // decltype.
    template <class S> static auto SetterValueOf() {
        using Args = typename detail::FnTraits<S>::Args;
        if constexpr (detail::FnTraits<S>::kMember) {
            return std::type_identity<std::remove_cvref_t<std::tuple_element_t<0, Args>>>{};
        } else {
            return std::type_identity<std::remove_cvref_t<std::tuple_element_t<1, Args>>>{};
        }
    }
    template <class S> using SetterValue = typename decltype(SetterValueOf<S>())::type;

    lua_State* L_;
    detail::ClassInfo* info_ = nullptr;
    int enumTable_ = LUA_NOREF;
    bool describing_ = false;
    bool directBehaviour_ = false;
};

// With chained calls the builder lasts until the end of the statement, which is when an
// enumeration's registry reference is released.
template <class T> ClassBuilder<T> Class(lua_State* L, std::string_view dottedName) {
    return ClassBuilder<T>(L, dottedName);
}
// Under the class's own name (engine::TypeNameOf).
template <class T> ClassBuilder<T> Class(lua_State* L) { return ClassBuilder<T>(L, engine::TypeNameOf<T>()); }

}  // namespace luabind
