#pragma once
// Calling host functions from Lua: argument conversion, out parameters, overload choice, and
// the thunk that turns a C++ exception into a Lua error.
//
// The thunk runs the call inside a function whose C++ objects (converted arguments, results)
// are all destroyed before it returns; only then is lua_error raised, so no host destructor is
// ever skipped by a Lua error.
#include <tuple>
#include <utility>

#include "luabind/Ref.h"

namespace luabind::detail {

// Types that a non-const reference parameter fills in (returned as a further result).
template <class T>
concept OutType = !std::is_base_of_v<engine::Object, T> && std::is_default_constructible_v<T> &&
                  std::is_copy_assignable_v<T> && !std::is_same_v<T, lua_State*>;
template <class T>
concept OutPointee = std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, std::string>;

template <class P> struct Arg {
    using T = std::remove_cvref_t<P>;
    static constexpr bool kState = std::is_same_v<T, lua_State*>;
    static constexpr bool kOutRef =
        std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>> && OutType<T>;
    static constexpr bool kOutPtr = std::is_pointer_v<T> && !std::is_const_v<std::remove_pointer_t<T>> &&
                                    OutPointee<std::remove_pointer_t<T>>;
    static constexpr bool kOut = kOutRef || kOutPtr;
    static constexpr int kSlot = kState ? 0 : 1;
    using OutT = std::conditional_t<kOutPtr, std::remove_pointer_t<T>, T>;
    using Storage = std::conditional_t<kState, lua_State*,
                                       std::conditional_t<kOut, OutT, typename Stack<T>::Storage>>;

    static Storage Get(lua_State* L, int& next, bool outsTakeSlots) {
        if constexpr (kState) {
            return L;
        } else if constexpr (kOut) {
            OutT v{};
            if (outsTakeSlots) {
                int idx = next++;
                if (!lua_isnil(L, idx) && !lua_isnone(L, idx)) {
                    auto s = Stack<OutT>::Get(L, idx);
                    v = Stack<OutT>::Ref(s);
                }
            }
            return v;
        } else {
            return Stack<T>::Get(L, next++);
        }
    }
    static bool Is(lua_State* L, int& next, bool outsTakeSlots) {
        if constexpr (kState) {
            return true;
        } else if constexpr (kOut) {
            if (!outsTakeSlots) return true;
            int idx = next++;
            return lua_isnil(L, idx) || Stack<OutT>::Is(L, idx);
        } else {
            return Stack<T>::Is(L, next++);
        }
    }
    static decltype(auto) Pass(Storage& s) {
        if constexpr (kState) {
            return s;
        } else if constexpr (kOutPtr) {
            return &s;
        } else if constexpr (kOutRef) {
            return static_cast<OutT&>(s);
        } else {
            return Stack<T>::Ref(s);
        }
    }
    static int PushOut(lua_State* L, Storage& s) {
        if constexpr (kOut) {
            Stack<OutT>::Push(L, static_cast<const OutT&>(s));
            return 1;
        } else {
            return 0;
        }
    }
};

template <class... P> struct ArgPack {
    static constexpr int kSlots = (Arg<P>::kSlot + ... + 0);
    static constexpr int kOuts = (int(Arg<P>::kOut) + ... + 0);

    static bool CountFits(int n) { return n == kSlots || (kOuts > 0 && n == kSlots - kOuts); }
    static bool Match(lua_State* L, int first) {
        int n = lua_gettop(L) - first + 1;
        if (!CountFits(n)) return false;
        bool outSlots = n == kSlots;
        int next = first;
        (void)L;
        (void)next;
        (void)outSlots;
        return (Arg<P>::Is(L, next, outSlots) && ...);
    }
    // Converts the arguments from `first` on, calls g with them and pushes the result and the
    // out values; returns the number pushed. Throws on a bad argument or a failing call.
    template <class G> static int Run(lua_State* L, int first, G&& g) {
        int n = lua_gettop(L) - first + 1;
        bool outSlots = n >= kSlots;
        int next = first;
        (void)next;
        (void)outSlots;
        std::tuple<typename Arg<P>::Storage...> st{Arg<P>::Get(L, next, outSlots)...};
        return Finish(L, st, g, std::index_sequence_for<P...>{});
    }

private:
    template <class St, class G, size_t... I>
    static int Finish(lua_State* L, St& st, G& g, std::index_sequence<I...>) {
        using R = decltype(g(Arg<P>::Pass(std::get<I>(st))...));
        int count = 0;
        (void)L;
        (void)st;
        if constexpr (std::is_void_v<R>) {
            g(Arg<P>::Pass(std::get<I>(st))...);
        } else {
            PushResult<R>(L, g(Arg<P>::Pass(std::get<I>(st))...));
            count = 1;
        }
        ((count += Arg<P>::PushOut(L, std::get<I>(st))), ...);
        return count;
    }
};

// ---- function shapes -------------------------------------------------------------------

template <class F> struct FnTraits : FnTraits<decltype(&F::operator())> {
    static constexpr bool kMember = false;
};
template <class R, class... A> struct FnTraits<R (*)(A...)> {
    static constexpr bool kMember = false;
    using Ret = R;
    using Pack = ArgPack<A...>;
    using Args = std::tuple<A...>;
};
template <class R, class... A> struct FnTraits<R (*)(A...) noexcept> : FnTraits<R (*)(A...)> {};
template <class R, class... A> struct FnTraits<R(A...)> : FnTraits<R (*)(A...)> {};
#define LUABIND_MEMBER_TRAITS(QUAL)                                   \
    template <class R, class C, class... A>                           \
    struct FnTraits<R (C::*)(A...) QUAL> {                            \
        static constexpr bool kMember = true;                         \
        using Ret = R;                                                \
        using Class = C;                                              \
        using Pack = ArgPack<A...>;                                   \
        using Args = std::tuple<A...>;                                \
    };
LUABIND_MEMBER_TRAITS()
LUABIND_MEMBER_TRAITS(const)
LUABIND_MEMBER_TRAITS(noexcept)
LUABIND_MEMBER_TRAITS(const noexcept)
LUABIND_MEMBER_TRAITS(&)
LUABIND_MEMBER_TRAITS(const&)
#undef LUABIND_MEMBER_TRAITS

// ---- protected invocation --------------------------------------------------------------

// Pushes "bad argument #n to 'name' (expected, got ...)".
void PushArgError(lua_State* L, const std::string& name, const ArgError& e);
// True when the exception being handled is not a C++ one (a Lua error unwinding).
bool ForeignException();

// Runs fn; on a C++ exception pushes its text and returns -1. A Lua error passes through.
template <class Fn> int Protect(lua_State* L, const std::string& name, Fn&& fn) {
    try {
        return fn();
    } catch (const ArgError& e) {
        PushArgError(L, name, e);
    } catch (const std::exception& e) {
        lua_pushstring(L, e.what());
    } catch (...) {
        if (ForeignException()) throw;
        lua_pushstring(L, "unknown C++ exception");
    }
    return -1;
}

// A bound member as the state keeps it: how to call it and how to test an overload.
struct Callable : HolderBase {
    std::string name;
    int (*call)(lua_State*, Callable*) = nullptr;    // count pushed, or -1 with the message
    bool (*match)(lua_State*, Callable*) = nullptr;  // arguments fit exactly
    bool (*countFits)(lua_State*, Callable*) = nullptr;
};

int DirectThunk(lua_State* L);      // upvalue 1: one Callable
int OverloadThunk(lua_State* L);    // upvalue 1: an OverloadSet

struct OverloadSet : HolderBase {
    std::string name;
    std::vector<Callable*> list;
};

// Instance method from a member function pointer: self at 1 as T, the rest from 2.
template <class T, class F> struct MemberCallable : Callable {
    F fn;
    using Tr = FnTraits<F>;
    using C = typename Tr::Class;
    static_assert(std::is_base_of_v<C, T>, "a member of another class");
    explicit MemberCallable(F f) : fn(f) {
        call = &Call;
        match = &Match;
        countFits = &Count;
    }
    static int Call(lua_State* L, Callable* c) {
        auto* self = static_cast<MemberCallable*>(c);
        return Protect(L, self->name, [&] {
            C* obj = ObjectAt<T>(L, 1);
            // Pointers by value: reference captures of a nested generic lambda confuse the
            // address sanitizer's frame checks.
            return Tr::Pack::Run(L, 2, [obj, self](auto&&... a) -> decltype(auto) {
                return (obj->*(self->fn))(std::forward<decltype(a)>(a)...);
            });
        });
    }
    static bool Match(lua_State* L, Callable*) { return IsObjectAt<T>(L, 1) && Tr::Pack::Match(L, 2); }
    static bool Count(lua_State* L, Callable*) { return Tr::Pack::CountFits(lua_gettop(L) - 1); }
};

// A free function or functor: every parameter from `first` on (an instance method written as
// a function takes the object as its first parameter).
template <class F> struct FreeCallable : Callable {
    F fn;
    using Tr = FnTraits<F>;
    int first = 1;
    explicit FreeCallable(F f, int firstArg = 1) : fn(std::move(f)), first(firstArg) {
        call = &Call;
        match = &Match;
        countFits = &Count;
    }
    static int Call(lua_State* L, Callable* c) {
        auto* self = static_cast<FreeCallable*>(c);
        return Protect(L, self->name, [&] {
            return Tr::Pack::Run(L, self->first, [self](auto&&... a) -> decltype(auto) {
                return self->fn(std::forward<decltype(a)>(a)...);
            });
        });
    }
    static bool Match(lua_State* L, Callable* c) {
        return Tr::Pack::Match(L, static_cast<FreeCallable*>(c)->first);
    }
    static bool Count(lua_State* L, Callable* c) {
        return Tr::Pack::CountFits(lua_gettop(L) - static_cast<FreeCallable*>(c)->first + 1);
    }
};

}  // namespace luabind::detail
