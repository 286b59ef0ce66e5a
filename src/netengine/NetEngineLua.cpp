#include "netengine/NetEngineLua.h"

#include "netengine/AsynHttpRequest.h"
#include "netengine/BinUtils.h"
#include "netengine/LogUtils.h"
#include "netengine/NTCPListener.h"
#include "netengine/NetEngineWrapper.h"
#include "netengine/UnityThreadRunner.h"

namespace netengine {

std::vector<luabind::BindEntry> LuaBindings() {
    using luabind::Bind;
    return {
        Bind<NTCPListener>("NTCPListener"),
        Bind<NetEngineWrapper>("NetEngine.io.NetEngineWrapper"),
        Bind<BinUtils>("NetEngine.BinUtils"),
        Bind<AsynHttpRequest>("NetEngine.utils.AsynHttpRequest"),
        Bind<UnityThreadRunner>("UnityThreadRunner"),
        Bind<LogUtils>("NetEngine.LogUtils"),
    };
}

}  // namespace netengine
