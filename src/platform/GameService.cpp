/*
 * Signs the player in through a Java class and reports the answer to callbacks set by
 * GameService::Register. Register may report success at once from the Java side's current state,
 * and it still sends a sign-in request. A static counter links the two steps: each early report
 * makes one later answer go unreported.
 */
#include "platform/GameService.h"

#include "engine/Debug.h"
#include "engine/PlayerPrefs.h"
#include "platform/AndroidSystem.h"

namespace platform {

engine::Handle<GameServiceAndroid> GameServiceAndroid::INSTANCE;
StringAction GameServiceAndroid::successAction;
StringAction GameServiceAndroid::failedAction;
std::unique_ptr<java::JavaClass> GameServiceAndroid::_pgsClass;
int GameServiceAndroid::_answersReportedAtOnce = 0;

java::JavaClass& GameServiceAndroid::pgsClass() { return ClassHandle(_pgsClass, "com.larkvane.vq.pgs.GooglePlayGame"); }

std::string GameServiceAndroid::userID() { return pgsClass().CallStatic<std::string>("GetID"); }

std::string GameServiceAndroid::userName() { return pgsClass().CallStatic<std::string>("GetName"); }

bool GameServiceAndroid::IsSignedIn() { return pgsClass().CallStatic<bool>("IsSignedIn"); }

// Called before the request goes out, so that an object with the expected name exists when the
// answer comes.
void GameServiceAndroid::Check() { EnsureReceiver(INSTANCE, kObjectName); }

void GameServiceAndroid::SignIn() {
    Check();
    pgsClass().CallStatic("SignIn", {AndroidSystem::mainActivity()});
}

void GameServiceAndroid::SignInSucceed(const std::string& userID) {
    // Stored before the counter is looked at, so the kept id is updated even when the answer is
    // not reported.
    engine::PlayerPrefs::SetString(kIdKey, userID);
    if (_answersReportedAtOnce > 0) {
        --_answersReportedAtOnce;
        engine::Debug::Log("GameService: sign-in of " + userID + " was reported when it was asked for");
        return;
    }
    Report(successAction, userID);
}

void GameServiceAndroid::SignInFaileds(const std::string& msg) {
    // A failure uses up the count as well; otherwise the next real answer would be swallowed.
    if (_answersReportedAtOnce > 0) {
        --_answersReportedAtOnce;
        engine::Debug::LogWarning("GameService: sign-in already reported as done, then failed: " + msg);
        return;
    }
    Report(failedAction, msg);
}

void GameService::Register(StringAction successAction, StringAction failedAction) {
    // A player signed in already hears it at once; the Java side's answer to this request is then
    // not reported a second time (it would start the update twice).
    if (GameServiceAndroid::IsSignedIn() && successAction) {
        // For a signed-in player the count goes from 0 to 1, the callback gets the id, and the
        // answer to SignIn brings it back to 0 unreported. Without a success callback nothing is
        // counted, so a failure can still be reported.
        ++GameServiceAndroid::_answersReportedAtOnce;
        successAction(GameServiceAndroid::userID());
    }
    GameServiceAndroid::successAction = std::move(successAction);
    GameServiceAndroid::failedAction = std::move(failedAction);
    GameServiceAndroid::SignIn();
}

}  // namespace platform
