#include "battlefx/BattlefxLua.h"

#include "battlefx/CameraShake.h"
#include "battlefx/CameraShakeEffect.h"
#include "battlefx/TestGame.h"

namespace battlefx {

std::vector<luabind::BindEntry> LuaBindings() {
    using luabind::Bind;
    using luabind::TemplateOnly;
    return {
        Bind<CameraShakeEffect>(),
        Bind<CameraShakeRotEffect>(),
        Bind<CameraShakeManager>(),
        // Lua only holds the shakes Play returns and hands them back to Stop.
        TemplateOnly<CameraShake>(),
        // The development boot is placed in its scene; Lua never reaches it.
        TemplateOnly<TestGame>(),
    };
}

}  // namespace battlefx
