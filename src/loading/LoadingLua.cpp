#include "loading/LoadingLua.h"

#include "loading/FirstLoadingPage.h"
#include "loading/GameUtil.h"
#include "loading/LoginDialog.h"
#include "loading/LoginNATDialog.h"
#include "loading/LoginPrivacyDialog.h"
#include "loading/ModeSelector.h"

namespace loading {

std::vector<luabind::BindEntry> LuaBindings() {
    using luabind::Bind;
    using luabind::TemplateOnly;
    return {
        Bind<FirstLoadingPage>(),
        Bind<GameUtil>(),
        Bind<LoginDialog>(),
        // The loading screen's other dialogs are placed in its scene; Lua reaches them only as
        // components.
        TemplateOnly<LoginPrivacyDialog>(),
        TemplateOnly<LoginNATDialog>(),
        TemplateOnly<ModeSelector>(),
    };
}

}  // namespace loading
