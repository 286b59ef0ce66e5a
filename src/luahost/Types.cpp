#include "luahost/Types.h"

#include "engine/ComponentRegistry.h"
#include "luahost/Attachers.h"
#include "luahost/LuaCoroutine.h"
#include "luahost/LuaLauncher.h"
#include "luahost/LuaManager.h"
#include "luahost/LuaMonoBehaviour.h"
#include "luahost/LuaScript.h"
#include "luahost/ThriftTest.h"

namespace luahost {

void RegisterComponentTypes() {
    using engine::ComponentRegistry;
    ComponentRegistry::Register<LuaManager>("LuaManager");
    ComponentRegistry::Register<LuaLauncher>("LuaLauncher");
    ComponentRegistry::Register<LuaMonoBehaviour>("LuaMonoBehaviour");
    ComponentRegistry::Register<LuaScript>("LuaScript");
    ComponentRegistry::Register<LuaCoroutine>("LuaCoroutine");
    ComponentRegistry::Register<MaterialAttacher>("MaterialAttacher");
    ComponentRegistry::Register<MonoBehaviourAttacher>("MonoBehaviourAttacher");
    ComponentRegistry::Register<TextureAttacher>("TextureAttacher");
    ComponentRegistry::Register<TransformAttacher>("TransformAttacher");
    ComponentRegistry::Register<ThriftTest>("ThriftTest");
}

}  // namespace luahost
