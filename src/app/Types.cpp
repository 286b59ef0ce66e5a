#include "HostMain.h"
#include "engine/BuiltinTypes.h"

#if __has_include("netengine/UnityThreadRunner.h")
#include "netengine/UnityThreadRunner.h"
#define VQ_AFTER_FIRST_SCENE netengine::UnityThreadRunner::InitilizeInstance();
#else
#define VQ_AFTER_FIRST_SCENE
#endif

namespace app {
// Start-up steps that belong after the first scene has loaded: the network pump records the
// main thread.
void AfterFirstScene() { VQ_AFTER_FIRST_SCENE }

void RegisterAllTypes() {
    engine::RegisterBuiltinComponentTypes();
    RegisterSystemTypes();
}
}  // namespace app
