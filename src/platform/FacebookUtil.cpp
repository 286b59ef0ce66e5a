/*
 * Signs players in, shares links and logs app events through the Facebook SDK, turning its results
 * into success or failure callbacks. Each request stores its callbacks in static fields, and the
 * SDK's answer reads them from there when it arrives, so a later request of the same kind replaces
 * the callbacks an earlier one would use. loginType records which kind of permission the last
 * successful sign-in gained, and it counts only while the SDK itself reports a login. A read
 * sign-in ends with a token refresh, a publish sign-in directly.
 */
#include "platform/FacebookUtil.h"

#include <map>
#include <vector>

#include "engine/Debug.h"
#include "java/FacebookSdk.h"
#include "startup/TextLength.h"

namespace platform {

using java::FacebookSdk;

int FacebookUtil::loginType = 0;
engine::Handle<FacebookUtil> FacebookUtil::INSTANCE;
StringAction FacebookUtil::loginEndAction;
StringAction FacebookUtil::loginFailedAction;
StringAction FacebookUtil::loginPublishEndAction;
StringAction FacebookUtil::loginPublishFailedAction;
std::function<void()> FacebookUtil::_shareSuccessAction;
StringAction FacebookUtil::_shareFailedAction;

namespace {

using SdkResult = std::optional<FacebookSdk::Result>;

// The failure text of a result, or none when it is not a failure by error, cancel or absence.
std::optional<std::string> FailureOf(const SdkResult& r) {
    if (!r) return "Failed";
    if (!r->error.empty()) return r->error;
    if (r->cancelled) return "Cancelled";
    return std::nullopt;
}

// The read sign-in ends when the token refresh answers. A refresh that failed, or that leaves no
// current token, is a failed sign-in: there is no user id to report.
void ReportAfterRefresh(const SdkResult& r) {
    if (!r) return Report(FacebookUtil::loginFailedAction, "Failed");
    if (!r->error.empty()) return Report(FacebookUtil::loginFailedAction, r->error);
    // Read only after the refresh, so the id comes from the token that is current now.
    auto userId = FacebookSdk::CurrentAccessTokenUserId();
    if (!userId || userId->empty()) return Report(FacebookUtil::loginFailedAction, "Failed");
    Report(FacebookUtil::loginEndAction, *userId);
}

// Keeps empty pieces so that positions stay aligned: "a,,b" gives "a", "" and "b", and "a," gives
// "a" and "". Empty text gives one empty piece, never an empty list.
std::vector<std::string> SplitAtCommas(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t comma; (comma = s.find(',', start)) != std::string::npos; start = comma + 1)
        out.push_back(s.substr(start, comma - start));
    out.push_back(s.substr(start));
    return out;
}

}  // namespace

void FacebookUtil::Awake() {
    // A component that does not win the singleton claim leaves before Init, so it does not start
    // the SDK again.
    if (!ClaimSingleton(INSTANCE, this)) return;
    FacebookSdk::Init([] {}, [](bool) {});
}

// A publish sign-in does not count here. Nor does a session the SDK holds while loginType is still
// 0, since no sign-in was completed through this class.
bool FacebookUtil::IsLoggedIn() { return FacebookSdk::IsLoggedIn() && loginType == 1; }

void FacebookUtil::LogOut() { FacebookSdk::LogOut(); }

void FacebookUtil::Login(StringAction end, StringAction failed) {
    loginEndAction = std::move(end);
    loginFailedAction = std::move(failed);
    // With a read sign-in already in place no dialog is asked for; the refresh alone decides which
    // callback runs.
    if (FacebookSdk::IsLoggedIn() && loginType == 1) {
        FacebookSdk::RefreshCurrentAccessToken(&ReportAfterRefresh);
        return;
    }
    // Also reached with loginType 0, when the SDK holds a session that was not made here.
    if (FacebookSdk::IsLoggedIn()) FacebookSdk::LogOut();  // signed in to publish
    FacebookSdk::LogInWithReadPermissions({"public_profile", "email"}, [](const SdkResult& r) {
        if (auto failure = FailureOf(r)) return Report(loginFailedAction, *failure);
        if (r->rawResult.empty()) return Report(loginFailedAction, "Failed");
        // Set before the refresh answers, so a failed refresh is reported as a failed sign-in but
        // leaves the type at 1. The next Login then only refreshes, provided the SDK still reports
        // a login.
        loginType = 1;
        FacebookSdk::RefreshCurrentAccessToken(&ReportAfterRefresh);
    });
}

void FacebookUtil::LoginForPublish(StringAction end, StringAction failed) {
    loginPublishEndAction = std::move(end);
    loginPublishFailedAction = std::move(failed);
    if (FacebookSdk::IsLoggedIn()) {
        // Publish success carries an empty string, not a user id, both here and after a new
        // sign-in.
        if (loginType == 2) return Report(loginPublishEndAction, "");
        FacebookSdk::LogOut();
    }
    FacebookSdk::LogInWithPublishPermissions({"publish_actions"}, [](const SdkResult& r) {
        if (auto failure = FailureOf(r)) return Report(loginPublishFailedAction, *failure);
        if (r->rawResult.empty()) return Report(loginPublishFailedAction, "Failed");
        loginType = 2;
        Report(loginPublishEndAction, "");
    });
}

std::optional<std::string> FacebookUtil::LinkOf(const std::string& text) {
    if (startup::CharacterCount(text) <= 4) return std::nullopt;
    // An absolute URI: a scheme, ':', and a rest without spaces or control characters; after
    // "//" an authority that is not empty. Anything else counts as no link.
    size_t colon = text.find(':');
    auto alpha = [](unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    // Requiring text after the colon also keeps the compare at colon + 1 below within the string.
    bool ok = colon != std::string::npos && colon > 0 && alpha(text[0]) && colon + 1 < text.size();
    for (size_t i = 1; ok && i < colon; ++i) {
        unsigned char c = text[i];
        ok = alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    }
    for (size_t i = colon + 1; ok && i < text.size(); ++i) {
        unsigned char c = text[i];
        // The unsigned type matters: bytes of non-ASCII UTF-8 characters are above 0x7F and pass,
        // whereas a signed char would make them negative and fail.
        ok = c > 0x20 && c != 0x7F;
    }
    if (ok && text.compare(colon + 1, 2, "//") == 0) {
        size_t end = text.find_first_of("/?#", colon + 3);
        ok = (end == std::string::npos ? text.size() : end) > colon + 3;
    }
    if (!ok) {
        engine::Debug::LogWarning("FacebookUtil: \"" + text + "\" is not a link; shared without it");
        return std::nullopt;
    }
    return text;
}

void FacebookUtil::ShareGame(std::function<void()> successAction, StringAction failedAction,
                             const std::string& contentUrl, const std::string& title, const std::string& desc,
                             const std::string& imageUrl) {
    _shareSuccessAction = std::move(successAction);
    _shareFailedAction = std::move(failedAction);
    // Both links are checked separately, so a bad image link is left out while the content link is
    // still shared.
    FacebookSdk::ShareLink(LinkOf(contentUrl), title, desc, LinkOf(imageUrl), [](const SdkResult& r) {
        if (auto failure = FailureOf(r)) return Report(_shareFailedAction, *failure);
        if (r->rawResult.empty()) return Report(_shareFailedAction, "Failed");
        // Calls a copy, so the callback may start another share and replace the static field while
        // it is running.
        if (auto done = _shareSuccessAction) done();
    });
}

void FacebookUtil::LogEvent(const std::string& eventName, float sum, const std::string& keys, const std::string& values) {
    std::optional<FacebookSdk::Parameters> parameters;
    if (!keys.empty()) {
        // Keys pair with values by position; a key without a value gets "", and of a repeated
        // key the last pairing holds.
        auto k = SplitAtCommas(keys);
        auto v = SplitAtCommas(values);
        parameters.emplace();
        // Keys "a,b,a" with values "1,2" end as a = "" and b = "2", because the third key has no
        // value and overwrites the first pairing. Surplus values are ignored.
        for (size_t i = 0; i < k.size(); ++i) (*parameters)[k[i]] = i < v.size() ? v[i] : "";
    }
    std::optional<float> valueToSum;
    // A sum of zero is sent as no value at all, so an event cannot carry an explicit 0.
    if (sum != 0) valueToSum = sum;
    FacebookSdk::LogAppEvent(eventName, valueToSum, parameters);
}

}  // namespace platform
