/*
 * Sends a GET or POST and hands the finished request object, with its text or error, to a
 * callback. The three public entry points differ only in the arguments they pass to Start, which
 * creates a surviving game object, fills the component and starts the Attempt coroutine. Attempt
 * polls the transfer each frame, and on a time-out either starts a successor with a longer limit
 * or gives up. Report then runs the matching callback and schedules the object's destruction.
 */
#include "startup/WebTextRequest.h"

#include <algorithm>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Time.h"

namespace startup {

float WebTextRequest::timeout = 3;
float WebTextRequest::timeoutAdd = 1;

// The reply's buffer is given to WebRequest when the object dies, so code that needs the text
// longer must copy it.
WebTextRequest::~WebTextRequest() { engine::WebRequest::Recycle(std::move(text)); }

engine::Coroutine* WebTextRequest::Request(const std::string& url, Callback successAction, Callback failedAction,
                                           int repeatTimes) {
    return Start(url, "", "", std::move(successAction), std::move(failedAction), repeatTimes);
}

engine::Coroutine* WebTextRequest::RequestWithData(const std::string& url, const std::string& data,
                                                   Callback successAction, Callback failedAction, int repeatTimes) {
    return Start(url, data, "", std::move(successAction), std::move(failedAction), repeatTimes);
}

engine::Coroutine* WebTextRequest::RequestWithContentType(const std::string& url, const std::string& data,
                                                          const std::string& contentType, Callback successAction,
                                                          Callback failedAction, int repeatTimes) {
    return Start(url, data, contentType, std::move(successAction), std::move(failedAction), repeatTimes);
}

engine::Coroutine* WebTextRequest::Start(const std::string& url, const std::string& data,
                                         const std::string& contentType, Callback successAction,
                                         Callback failedAction, int repeatTimes) {
    auto* go = engine::GameObject::Create("WebTextRequest:" + url);
    engine::Object::DontDestroyOnLoad(go);
    auto* r = go->AddComponent<WebTextRequest>();
    r->url = url;
    r->data = data;
    r->contentType = contentType;
    r->successAction = std::move(successAction);
    r->failedAction = std::move(failedAction);
    // repeatTimes counts all attempts, the first included: 3 leaves two retries. A value of 0
    // still sends once, because the count is looked at only after a time-out.
    r->remainTimes = repeatTimes - 1;
    r->timeoutCurrent = timeout;
    // The caller gets the first attempt's coroutine; a retry runs in one of its own.
    return r->StartCoroutine(Attempt(r));
}

engine::Routine WebTextRequest::Attempt(WebTextRequest* self) {
    self->requestStartTime = engine::Time::realtimeSinceStartup();
    // Empty data selects GET, and the content type is then not used.
    if (self->data.empty()) {
        self->transfer_ = engine::WebRequest::Get(self->url);
    } else {
        self->transfer_ = engine::WebRequest::Post(
            self->url, self->data, self->contentType.empty() ? "application/x-www-form-urlencoded" : self->contentType);
    }
    // The routine's own time-out decides; libcurl's is only a net under a request nobody stops.
    self->transfer_->SetSafetyTimeout(std::max(engine::WebRequest::kDefaultSafetyTimeout, 2.0 * self->timeoutCurrent));
    self->transfer_->Send();

    bool success = false;
    for (;;) {
        // Completion is tested before the clock, so a reply that is ready on the deadline frame is
        // still taken.
        if (self->transfer_->isDone()) {
            if (self->transfer_->error().empty()) {
                self->text = self->transfer_->TakeText();
                success = true;
            } else {
                // A transfer that ends with an error is reported at once; only time-outs use up
                // retries.
                self->error = self->transfer_->error();
            }
            break;
        }
        if (engine::Time::realtimeSinceStartup() - self->requestStartTime >= self->timeoutCurrent) {
            if (self->remainTimes > 0) {
                --self->remainTimes;
                // With the default 3 and 1 seconds, three attempts wait 3, 4 and 5 seconds, about
                // 12 in all before the failure is reported.
                self->timeoutCurrent += timeoutAdd;
                self->transfer_.reset();  // dropped: it never reports
                self->StartCoroutine(Attempt(self));
                co_return;
            }
            self->error = "Timeout Response";
            break;
        }
        co_await engine::NextFrame{};
    }
    self->Report(success);
}

void WebTextRequest::Report(bool success) {
    // A copy, so the callback may replace the request's own fields while it runs.
    Callback cb = success ? successAction : failedAction;
    // A failing callback must not keep the object alive for ever.
    if (cb) {
        try {
            cb(this);
        } catch (const std::exception& e) {
            engine::Debug::LogError("WebTextRequest " + url + ": callback failed: " + e.what());
        }
    }
    transfer_.reset();
    // On real time, as the time-outs: a game time standing still (time scale 0) would keep it.
    if (engine::Object::Alive(gameObject())) engine::Object::DestroyRealtime(gameObject(), 2.0f);
}

void WebTextRequest::OnApplicationPause(bool paused) {
    // A resume adds one attempt to those the caller asked for.
    if (!paused) ++remainTimes;
}

}  // namespace startup
