#include "HostMain.h"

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

// Folders built after the Lua host hand it their part of the registrar lists.
#if __has_include("luahost/BindLists.h") && __has_include("netengine/NetEngineLua.h")
#include "luahost/BindLists.h"
#include "netengine/NetEngineLua.h"
#define VQ_BIND_NETENGINE luahost::AddBindings("BindCustom", netengine::LuaBindings());
#else
#define VQ_BIND_NETENGINE
#endif

void RegisterDemoTypes();

namespace app {
void RegisterAllTypes() {
    VQ_REG_STARTUP
    VQ_REG_CONTENT
    VQ_REG_LUAHOST
    VQ_REG_NETENGINE
    VQ_BIND_NETENGINE
    RegisterDemoTypes();
}
}  // namespace app
