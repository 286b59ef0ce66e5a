// The Lua surface of this folder's classes: their descriptions, plus the state handle that
// has no host value of its own.
#include "luahost/Attachers.h"
#include "luahost/BindLists.h"
#include "luahost/LuaCoroutine.h"
#include "luahost/LuaLauncher.h"
#include "luahost/LuaManager.h"
#include "luahost/LuaMonoBehaviour.h"
#include "luahost/LuaPluginUtil.h"
#include "luahost/LuaScript.h"
#include "luahost/ScriptVersion.h"
#include "luahost/ThriftTest.h"

namespace luahost {
namespace {

// LuaManager.L: the runtime's main Lua thread.
int PushMainThread(lua_State* L) {
    lua_State* main = LuaManager::L();
    if (main == L) lua_pushthread(L);
    else lua_pushnil(L);
    return 1;
}

void LuaManagerExtras(luabind::ClassBuilder<LuaManager>& c) {
    lua_State* L = c.State();
    // A static property without a host value: read through the class table's getter.
    c.StaticProperty("L", [L] {
        PushMainThread(L);
        luabind::LuaRef r(L, -1);
        lua_pop(L, 1);
        return r;
    }, nullptr);
}

}  // namespace

std::vector<luabind::BindEntry> LuaHostBindings() {
    using luabind::Bind;
    using luabind::TemplateOnly;
    return {
        Bind<LuaRunMode>(),
        Bind<LuaCoroutine>(),
        Bind<LuaLauncher>(),
        Bind<LuaManager>(&LuaManagerExtras),
        Bind<LuaMonoBehaviour>(),
        Bind<LuaPluginUtil>(),
        Bind<MaterialAttacher>(),
        Bind<MonoBehaviourAttacher>(),
        Bind<TextureAttacher>(),
        Bind<TransformAttacher>(),
        Bind<ScriptVersion1201>(),
        Bind<ScriptVersion1202>(),
        TemplateOnly<LuaScript>(),
        TemplateOnly<ThriftTest>(),
    };
}

}  // namespace luahost
