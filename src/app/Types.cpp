#include "HostMain.h"
#include "engine/BuiltinTypes.h"

// Each system folder that is built names its component types for templates and scenes.
#if __has_include("startup/Types.h")
#include "startup/Types.h"
#define VQ_REG_STARTUP startup::RegisterComponentTypes();
#else
#define VQ_REG_STARTUP
#endif
#if __has_include("content/Types.h")
#include "content/Types.h"
#define VQ_REG_CONTENT content::RegisterComponentTypes();
#else
#define VQ_REG_CONTENT
#endif
#if __has_include("luahost/Types.h")
#include "luahost/Types.h"
#define VQ_REG_LUAHOST luahost::RegisterComponentTypes();
#else
#define VQ_REG_LUAHOST
#endif
#if __has_include("netengine/Types.h")
#include "netengine/Types.h"
#define VQ_REG_NETENGINE netengine::RegisterComponentTypes();
#else
#define VQ_REG_NETENGINE
#endif
#if __has_include("platform/Types.h")
#include "platform/Types.h"
#define VQ_REG_PLATFORM platform::RegisterComponentTypes();
#else
#define VQ_REG_PLATFORM
#endif
#if __has_include("ui/Types.h")
#include "ui/Types.h"
#define VQ_REG_UI ui::RegisterComponentTypes();
#else
#define VQ_REG_UI
#endif
#if __has_include("skills/Types.h")
#include "skills/Types.h"
#define VQ_REG_SKILLS skills::RegisterComponentTypes();
#else
#define VQ_REG_SKILLS
#endif
#if __has_include("battlefx/Types.h")
#include "battlefx/Types.h"
#define VQ_REG_BATTLEFX battlefx::RegisterComponentTypes();
#else
#define VQ_REG_BATTLEFX
#endif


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
    VQ_REG_STARTUP
    VQ_REG_CONTENT
    VQ_REG_LUAHOST
    VQ_REG_NETENGINE
    VQ_REG_PLATFORM
    VQ_REG_UI
    VQ_REG_SKILLS
    VQ_REG_BATTLEFX
}
}  // namespace app
