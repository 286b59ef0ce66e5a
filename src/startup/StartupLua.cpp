#include "startup/StartupLua.h"

#include "startup/DontDestroyObject.h"
#include "startup/ImageCapture.h"
#include "startup/LoadingData.h"
#include "startup/MonoBehaviourDelegate.h"
#include "startup/OneInstance.h"

namespace startup {

std::vector<luabind::BindEntry> LuaBindings() {
    using luabind::Bind;
    return {
        Bind<DontDestroyObject>(),
        Bind<ImageCapture>(),
        Bind<MonoBehaviourDelegate>(),
        Bind<OneInstance>(),
        Bind<LogOutput>(),
        Bind<LoadingData>(),
    };
}

}  // namespace startup
