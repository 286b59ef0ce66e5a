/*
 * Empties the cached class handles, singleton references, callbacks and held entries of the
 * facades, so that tests sharing a process do not see each other's state. The fixtures call it
 * before a test and again at its end, while the Lua state that owns the callback functions still
 * exists. It drops references and destroys no engine objects itself. A static added to a facade
 * needs a line here, or its value carries over into the next test.
 */
#pragma once
// Puts every static of the platform facades back to its start, as a new process has them.
#include "java/FacebookSdk.h"
#include "platform/AdjustUtil.h"
#include "platform/AndroidSystem.h"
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

namespace platformtest {

// Writes the statics directly and makes no facade calls, so it can run when no Java side or scene
// is set up yet.
inline void ResetPlatform() {
    using namespace platform;
    AndroidSystem::_mainClazz.reset();
    AndroidSystem::_mainActivity.reset();
    // Goes back together with the handle above it. A flag left true beside an empty handle would
    // claim a read that has not happened.
    AndroidSystem::_mainActivityRead = false;
    CountlyUtilAndroid::_countlyClass.reset();
    FirebaseUtilAndroid::_firebaseClass.reset();
    AdjustUtilAndroid::_mainClazz.reset();
    // Needed for more than tidiness: while an instance is registered, a component from the next
    // scene counts as a later copy and removes itself without starting its service.
    AdjustUtil::INSTANCE = {};
    HuaweiAdjustUtilAndroid::_mainClazz.reset();
    HuaweiAdjustUtil::INSTANCE = {};
    AppsflyerUtilAndroid::_afClass.reset();
    GameServiceAndroid::INSTANCE = {};
    GameServiceAndroid::successAction = nullptr;
    GameServiceAndroid::failedAction = nullptr;
    GameServiceAndroid::_pgsClass.reset();
    GameServiceAndroid::_answersReportedAtOnce = 0;
    HelpshiftUtilAndroid::_helpshiftClass.reset();
    NotificationManagerAndroid::INSTANCE = {};
    NotificationManagerAndroid::receiveTokenEnd = nullptr;
    NotificationManagerAndroid::_fcmClass.reset();
    AppleSignIn::_instance = {};
    FacebookUtil::loginType = 0;
    FacebookUtil::INSTANCE = {};
    FacebookUtil::loginEndAction = nullptr;
    FacebookUtil::loginFailedAction = nullptr;
    FacebookUtil::loginPublishEndAction = nullptr;
    FacebookUtil::loginPublishFailedAction = nullptr;
    FacebookUtil::_shareSuccessAction = nullptr;
    FacebookUtil::_shareFailedAction = nullptr;
    // Tests compare the whole call list of this SDK, for instance with exactly one "Init", so
    // calls from an earlier test must go.
    java::FacebookSdk::Reset();
    IAPManagerAndroid::_iapClass.reset();
    // Starts at -1, unlike the zeroed counters above.
    IAPManagerAndroid::_connectStartedAt = -1;
    IAPManager::purchaseEndAction = nullptr;
    IAPManager::purchaseErrorAction = nullptr;
    IAPManager::consumeEndAction = nullptr;
    IAPManager::consumeErrorAction = nullptr;
    IAPManager::queryEncAction = nullptr;
    IAPManager::instance = {};
    IAPManager::isInited = false;
    IAPManager::held.Clear();
    HuaweiUtilAndroid::_huaweiPayClass.reset();
    HuaweiUtilAndroid::_huaweiAccountClass.reset();
    // The braces hold pointers to the members, so the assignment clears the members and not
    // copies. They must share one type, or the list does not compile; an action of another type
    // needs its own line.
    for (auto* a : {&HuaweiUtil::purchaseEndAction, &HuaweiUtil::purchaseErrorAction, &HuaweiUtil::queryEndAction,
                    &HuaweiUtil::signInSucceedAction, &HuaweiUtil::signInFailedAction, &HuaweiUtil::signOutSucceedAction,
                    &HuaweiUtil::signOutFailedAction})
        *a = nullptr;
    HuaweiUtil::INSTANCE = {};
    HuaweiUtil::held.Clear();
    T3PayUtilAndroid::_t3pClass.reset();
    T3PayUtil::INSTANCE = {};
    T3PayUtil::purchaseEndAction = nullptr;
    T3PayUtil::purchaseCancelAction = nullptr;
    T3PayUtil::purchaseErrorAction = nullptr;
    T3PayUtil::held.Clear();
}

}  // namespace platformtest
