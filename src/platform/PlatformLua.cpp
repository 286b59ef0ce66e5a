/*
 * Lists the platform types that Lua can use, building a fresh vector on each call.
 */
#include "platform/PlatformLua.h"

#include "platform/AdjustUtil.h"
#include "platform/AppleSignIn.h"
#include "platform/AppsflyerUtil.h"
#include "platform/CountlyUtil.h"
#include "platform/FacebookUtil.h"
#include "platform/FirebaseUtil.h"
#include "platform/GameService.h"
#include "platform/HelpshiftUtil.h"
#include "platform/HuaweiAdjustUtil.h"
#include "platform/HuaweiUtil.h"
#include "platform/IAPManager.h"
#include "platform/NotificationManager.h"
#include "platform/T3PayUtil.h"

namespace platform {

// RegisterComponentTypes registers the returned table's types and then moves the table into the
// "BindCustom" list, so an entry added here reaches both. The types name their bound members in a
// static Describe template.
std::vector<luabind::BindEntry> LuaBindings() {
    using luabind::Bind;
    return {
        Bind<AdjustUtil>(),
        Bind<HuaweiAdjustUtil>(),
        Bind<AppsflyerUtil>(),
        Bind<CountlyUtil>(),
        Bind<FacebookUtil>(),
        Bind<FirebaseUtil>(),
        Bind<AppleSignIn>(),
        Bind<GameService>(),
        Bind<HelpshiftUtil>(),
        Bind<HuaweiUtil>(),
        Bind<IAPManager>(),
        Bind<NotificationManager>(),
        Bind<T3PayUtil>(),
    };
}

}  // namespace platform
