#pragma once
// Calls from host code into Lua: on the main thread only, in protected mode with the traceback
// handler, to a bounded depth, and the conversion of a result.
#include <optional>
#include <string>

#include "luabind/Stack.h"

namespace luabind::detail {

// The state to call into, or null (logged "Can't call lua function in bg thread") off the main
// thread; throws "Call invalid function. (...)" when there is no state any more.
lua_State* EnterLua(const StateHandle* h);
void LogOffMainThread();
// Releases the references that were dropped on other threads.
void ReleasePending(StateHandle& h);
// The out-of-line parts of RunCall.
[[noreturn]] void RefuseNesting(lua_State* L, int nargs);
bool CallFailed(lua_State* L);

// With the error handler, the function and its nargs arguments on top: calls in protected mode.
// On error logs the message with its traceback and pops the handler too; on success leaves the
// handler and nresults values. Past kMaxNesting nested calls it throws Error instead of calling.
inline bool RunCall(lua_State* L, StateHandle& h, int nargs, int nresults) {
    if (h.depth >= kMaxNesting) RefuseNesting(L, nargs);
    if (h.hasPending.load(std::memory_order_relaxed)) ReleasePending(h);
    ++h.depth;
    int status = lua_pcall(L, nargs, nresults, -(nargs + 2));  // a Lua error never unwinds past it
    --h.depth;
    return status == 0 || CallFailed(L);
}

// Calls the function below its nargs arguments the same way, the handler put in for the call;
// leaves nresults values on success.
bool ProtectedCall(lua_State* L, StateHandle& h, int nargs, int nresults);

template <class R> std::optional<R> ReadResult(lua_State* L, int idx) {
    using T = std::remove_cvref_t<R>;
    if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
        // The common result of a callback, read with one type test.
        if (lua_type(L, idx) != LUA_TNUMBER) return std::nullopt;
        if constexpr (std::is_floating_point_v<T>) {
            return static_cast<T>(lua_tonumber(L, idx));
        } else {
            return NumberToInt<T>(lua_tonumber(L, idx));
        }
    }
    if (!Stack<T>::Is(L, idx)) return std::nullopt;
    try {
        auto s = Stack<T>::Get(L, idx);
        return std::optional<R>(Stack<T>::Ref(s));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// With the error handler and the function on top: pushes each argument as its declared type A
// and calls; gives whether it ran (R void) or the result converted to R (none on error or
// another kind). Everything it pushed is gone afterwards.
template <class R, class... A> auto CallAt(lua_State* L, StateHandle& h, A&&... args) {
    constexpr bool kVoid = std::is_void_v<R>;
    (PushResult<A>(L, std::forward<A>(args)), ...);
    bool ok = RunCall(L, h, static_cast<int>(sizeof...(A)), kVoid ? 0 : 1);
    if constexpr (kVoid) {
        if (ok) lua_pop(L, 1);
        return ok;
    } else {
        std::optional<R> r;
        if (ok) {
            r = ReadResult<R>(L, -1);
            lua_pop(L, 2);
        }
        return r;
    }
}

}  // namespace luabind::detail
