#pragma once
// The social network's client SDK (Facebook), as the host uses it: initialise, the signed-in
// state, sign out, sign in with read or publish permissions, refresh the current access token
// and read its user id, share a link, log an app event. Each asynchronous request is answered
// by a result (error text, cancelled flag, raw result text) or by none.
//
// There is no social network here: what the SDK answers is scripted. A request answers at once
// with the result queued for its kind; with none queued it waits when requests are held (a
// test answers it later with Answer), and otherwise fails with "not available" as a desktop
// would. A sign-in that succeeds signs the scripted user in. Main thread only.
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace java {

class FacebookSdk {
public:
    struct Result {
        std::string error;
        bool cancelled = false;
        std::string rawResult;
    };
    // None: the SDK gave no result object.
    using ResultHandler = std::function<void(const std::optional<Result>&)>;
    using Parameters = std::map<std::string, std::string>;

    static void Init(std::function<void()> onInitComplete, std::function<void(bool isGameShown)> onHideUnity);
    static bool IsInitialized();
    static bool IsLoggedIn();
    static void LogOut();
    static void LogInWithReadPermissions(const std::vector<std::string>& permissions, ResultHandler handler);
    static void LogInWithPublishPermissions(const std::vector<std::string>& permissions, ResultHandler handler);
    static void RefreshCurrentAccessToken(ResultHandler handler);
    // The user id of the current access token; none without one.
    static std::optional<std::string> CurrentAccessTokenUserId();
    static void ShareLink(const std::optional<std::string>& contentUrl, const std::string& title,
                          const std::string& description, const std::optional<std::string>& photoUrl,
                          ResultHandler handler);
    static void LogAppEvent(const std::string& name, std::optional<float> valueToSum,
                            const std::optional<Parameters>& parameters);

    // Scripting and recording.
    enum class Request { LogInRead, LogInPublish, RefreshToken, ShareLink };
    static constexpr const char* kNotAvailable = "The social network is not available on this desktop";

    // Back to the start: not initialised, nobody signed in, nothing queued or recorded.
    static void Reset();
    // The signed-in state and the current access token's user id (none: no token).
    static void SetSignedIn(bool signedIn, std::optional<std::string> userId);
    // Who a successful sign-in signs in.
    static void SetSignInUser(std::string userId);
    // The next request of that kind answers with this.
    static void QueueResult(Request kind, std::optional<Result> result);
    // Requests with nothing queued wait for Answer instead of failing.
    static void HoldRequests(bool hold);
    // Answers the oldest waiting request of that kind; false when none waits.
    static bool Answer(Request kind, std::optional<Result> result);
    static size_t Waiting(Request kind);
    // Every call, in order: "Init", "LogOut", "LogInWithReadPermissions(public_profile,email)",
    // "RefreshCurrentAccessToken", "ShareLink(url|none, title, description, photo|none)",
    // "LogAppEvent(name, sum|none, {key=value,...}|none)".
    static const std::vector<std::string>& Calls();
};

}  // namespace java
