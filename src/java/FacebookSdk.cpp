/*
 * Answers sign-in, token refresh and share requests from results set up in advance, and keeps a
 * text record of the calls made. Submit gives a request the next queued result of its kind, parks
 * it while requests are held, or else answers that the service is not available. Complete then
 * updates the sign-in state and runs the handler. Everything lives in one process-wide state
 * without a lock, so callers keep to one thread, and Reset returns it to its starting values.
 */
#include "java/FacebookSdk.h"

#include <charconv>

namespace java {
namespace {

using Request = FacebookSdk::Request;
using Result = FacebookSdk::Result;

struct Pending {
    FacebookSdk::ResultHandler handler;
    bool signsIn = false;
};

struct State {
    bool initialized = false;
    bool signedIn = false;
    std::optional<std::string> userId;
    // The id that the next successful sign-in copies into userId; LogOut leaves it alone.
    std::string signInUser = "fb-user";
    bool hold = false;
    // An empty optional in the queue is an answer in itself, passed on to the handler, and differs
    // from an empty queue.
    std::map<Request, std::deque<std::optional<Result>>> queued;
    std::map<Request, std::deque<Pending>> waiting;
    std::vector<std::string> calls;
};

State& S() {
    static State s;
    return s;
}

std::string Join(const std::vector<std::string>& items) {
    std::string s;
    for (size_t i = 0; i < items.size(); ++i) s += (i ? "," : "") + items[i];
    return s;
}

// A result with no error and no cancellation still fails when its rawResult is empty.
bool Succeeded(const std::optional<Result>& r) {
    return r && r->error.empty() && !r->cancelled && !r->rawResult.empty();
}

// The sign-in state changes before the handler runs, so the handler already sees the new user. A
// failed sign-in leaves an earlier one in place.
void Complete(Pending w, const std::optional<Result>& r) {
    if (w.signsIn && Succeeded(r)) {
        S().signedIn = true;
        S().userId = S().signInUser;
    }
    if (w.handler) w.handler(r);
}

void Submit(Request kind, FacebookSdk::ResultHandler handler, bool signsIn) {
    Pending w{std::move(handler), signsIn};
    auto& q = S().queued[kind];
    // A queued result wins even while requests are held.
    if (!q.empty()) {
        auto r = q.front();
        // Removed before the handler runs, so a handler that sends the same kind of request again
        // gets the next result, not this one.
        q.pop_front();
        Complete(std::move(w), r);
    } else if (S().hold) {
        S().waiting[kind].push_back(std::move(w));
    } else {
        Complete(std::move(w), Result{FacebookSdk::kNotAvailable, false, ""});
    }
}

}  // namespace

void FacebookSdk::Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideUnity) {
    (void)onHideUnity;  // nothing here hides the game
    S().calls.push_back("Init");
    // Set before the callback, which runs inside Init and may ask IsInitialized.
    S().initialized = true;
    if (onInitComplete) onInitComplete();
}

bool FacebookSdk::IsInitialized() { return S().initialized; }
bool FacebookSdk::IsLoggedIn() { return S().signedIn; }

void FacebookSdk::LogOut() {
    S().calls.push_back("LogOut");
    S().signedIn = false;
    S().userId.reset();
}

void FacebookSdk::LogInWithReadPermissions(const std::vector<std::string>& permissions, ResultHandler handler) {
    S().calls.push_back("LogInWithReadPermissions(" + Join(permissions) + ")");
    Submit(Request::LogInRead, std::move(handler), true);
}

void FacebookSdk::LogInWithPublishPermissions(const std::vector<std::string>& permissions, ResultHandler handler) {
    S().calls.push_back("LogInWithPublishPermissions(" + Join(permissions) + ")");
    Submit(Request::LogInPublish, std::move(handler), true);
}

void FacebookSdk::RefreshCurrentAccessToken(ResultHandler handler) {
    S().calls.push_back("RefreshCurrentAccessToken");
    Submit(Request::RefreshToken, std::move(handler), false);
}

std::optional<std::string> FacebookSdk::CurrentAccessTokenUserId() { return S().userId; }

void FacebookSdk::ShareLink(const std::optional<std::string>& contentUrl, const std::string& title,
                            const std::string& description, const std::optional<std::string>& photoUrl,
                            ResultHandler handler) {
    S().calls.push_back("ShareLink(" + contentUrl.value_or("none") + ", " + title + ", " + description + ", " +
                        photoUrl.value_or("none") + ")");
    Submit(Request::ShareLink, std::move(handler), false);
}

void FacebookSdk::LogAppEvent(const std::string& name, std::optional<float> valueToSum,
                              const std::optional<Parameters>& parameters) {
    std::string sum = "none";
    if (valueToSum) {
        char buf[32];
        // to_chars gives the shortest text that reads back as the same float, whatever the locale:
        // 4.99f is recorded as "4.99". It writes no terminator, hence the end pointer.
        sum.assign(buf, std::to_chars(buf, buf + sizeof buf, *valueToSum).ptr);
    }
    std::string params = "none";
    if (parameters) {
        // Present but empty parameters are recorded as "{}", absent ones as "none".
        params = "{";
        bool first = true;
        for (auto& [k, v] : *parameters) {
            params += (first ? "" : ",") + k + "=" + v;
            first = false;
        }
        params += "}";
    }
    S().calls.push_back("LogAppEvent(" + name + ", " + sum + ", " + params + ")");
}

// Requests still waiting are dropped without their handlers being called.
void FacebookSdk::Reset() { S() = State{}; }

void FacebookSdk::SetSignedIn(bool signedIn, std::optional<std::string> userId) {
    S().signedIn = signedIn;
    S().userId = std::move(userId);
}

void FacebookSdk::SetSignInUser(std::string userId) { S().signInUser = std::move(userId); }

// Serves later requests only; one already waiting needs Answer.
void FacebookSdk::QueueResult(Request kind, std::optional<Result> result) { S().queued[kind].push_back(std::move(result)); }

// Ending the hold doesn't release requests already parked; they stay until Answer or Reset.
void FacebookSdk::HoldRequests(bool hold) { S().hold = hold; }

// Completes the oldest waiting request of this kind, or returns false when there is none. It
// leaves the queue before its handler runs, so the handler may park a new request.
bool FacebookSdk::Answer(Request kind, std::optional<Result> result) {
    auto& w = S().waiting[kind];
    if (w.empty()) return false;
    Pending first = std::move(w.front());
    w.pop_front();
    Complete(std::move(first), result);
    return true;
}

size_t FacebookSdk::Waiting(Request kind) { return S().waiting[kind].size(); }

// Refers to the live record: later calls add to it and Reset empties it.
const std::vector<std::string>& FacebookSdk::Calls() { return S().calls; }

}  // namespace java
