#include "netengine/NetEngineLua.h"

#include <type_traits>

#include "netengine/AsynHttpRequest.h"
#include "netengine/BinUtils.h"
#include "netengine/Callbacks.h"
#include "netengine/LogUtils.h"
#include "netengine/NTCPListener.h"
#include "netengine/NetEngineWrapper.h"
#include "netengine/UnityThreadRunner.h"

// The network callback types are their own classes derived from std::function (so that the
// channel's `regist` overloads stay apart); Lua hands them over as functions, through the same
// bridge as a plain std::function of the signature.
namespace luabind {

template <class T> struct IsNetCallback : std::false_type {};
#define VQ_NET_LUA_CALLBACK(Name)                                     \
    template <> struct IsSpecial<netengine::Name> : std::true_type {}; \
    template <> struct IsNetCallback<netengine::Name> : std::true_type {};
VQ_NET_LUA_CALLBACK(OnResponse)
VQ_NET_LUA_CALLBACK(OnSubscribe)
VQ_NET_LUA_CALLBACK(OnLogon)
VQ_NET_LUA_CALLBACK(OnOpen)
VQ_NET_LUA_CALLBACK(OnClosed)
VQ_NET_LUA_CALLBACK(OnRecv)
VQ_NET_LUA_CALLBACK(OnRoomMsg)
VQ_NET_LUA_CALLBACK(OnPong)
VQ_NET_LUA_CALLBACK(OnFailed)
VQ_NET_LUA_CALLBACK(OnHttpResponse)
#undef VQ_NET_LUA_CALLBACK

template <class T> struct Stack<T, std::enable_if_t<IsNetCallback<T>::value>> {
    using F = typename T::Function;
    using Storage = T;
    static T Get(lua_State* L, int idx) {
        T out;
        static_cast<F&>(out) = Stack<F>::Get(L, idx);  // keeps the bridge as the target
        return out;
    }
    static bool Is(lua_State* L, int idx) { return Stack<F>::Is(L, idx); }
    static T& Ref(T& s) { return s; }
    static void Push(lua_State* L, const T& f) { Stack<F>::Push(L, static_cast<const F&>(f)); }
};

}  // namespace luabind

namespace netengine {

namespace {

// TaskProductor is not a registered class, so Lua reaches the producers it has, the engines.
void UnityThreadRunnerExtras(luabind::ClassBuilder<UnityThreadRunner>& c) {
    c.Method("registTaskProductor", [](UnityThreadRunner& r, NetEngineWrapper* e) { r.registTaskProductor(e); });
    c.Method("unregistTaskProductor", [](UnityThreadRunner& r, NetEngineWrapper* e) { r.unregistTaskProductor(e); });
}

}  // namespace

std::vector<luabind::BindEntry> LuaBindings() {
    using luabind::Bind;
    return {
        Bind<NTCPListener>(),
        Bind<NetEngineWrapper>(),
        Bind<BinUtils>(),
        Bind<AsynHttpRequest>(),
        Bind<UnityThreadRunner>(&UnityThreadRunnerExtras),
        Bind<LogUtils>(),
    };
}

}  // namespace netengine
