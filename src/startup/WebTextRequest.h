#pragma once
// A one-shot web text request: GET, or POST of a text body, each attempt with a real-time
// time-out that grows by `timeoutAdd` on every retry. Only time-outs are retried; an answer with
// an error fails at once. The request object reports to one of its callbacks with itself and
// removes its scene object 2 s of real time later.
#include <functional>
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/WebRequest.h"

namespace startup {

class WebTextRequest : public engine::MonoBehaviour {
public:
    using Callback = std::function<void(WebTextRequest*)>;

    // The body's buffer goes back to the web loader for later responses.
    ~WebTextRequest() override;

    // The first attempt's time-out and the step added before each retry, in real seconds.
    static float timeout;
    static float timeoutAdd;

    std::string url;
    std::string data;         // empty for a GET
    std::string contentType;  // empty for the form type
    Callback successAction;
    Callback failedAction;
    int remainTimes = 0;            // retries left
    float requestStartTime = 0;     // real time at the start of the current attempt
    float timeoutCurrent = 0;
    std::string text;   // the response body, after success
    std::string error;  // the failure text

    // repeatTimes is the number of attempts (1: no retry). Each returns the first attempt's routine.
    static engine::Coroutine* Request(const std::string& url, Callback successAction, Callback failedAction,
                                      int repeatTimes);
    static engine::Coroutine* RequestWithData(const std::string& url, const std::string& data,
                                              Callback successAction, Callback failedAction, int repeatTimes);
    static engine::Coroutine* RequestWithContentType(const std::string& url, const std::string& data,
                                                     const std::string& contentType, Callback successAction,
                                                     Callback failedAction, int repeatTimes);

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.StaticField("timeout", &WebTextRequest::timeout);
        v.StaticField("timeoutAdd", &WebTextRequest::timeoutAdd);
        v.Field("url", &WebTextRequest::url);
        v.Field("text", &WebTextRequest::text);
        v.Field("error", &WebTextRequest::error);
        v.StaticMethod("Request", &WebTextRequest::Request);
        v.StaticMethod("RequestWithData", &WebTextRequest::RequestWithData);
        v.StaticMethod("RequestWithContentType", &WebTextRequest::RequestWithContentType);
    }

    // The transfer of the current attempt (none once released).
    const std::shared_ptr<engine::WebRequest>& transfer() const { return transfer_; }

protected:
    // A resume grants one more retry.
    void OnApplicationPause(bool paused) override;

private:
    static engine::Coroutine* Start(const std::string& url, const std::string& data, const std::string& contentType,
                                    Callback successAction, Callback failedAction, int repeatTimes);
    static engine::Routine Attempt(WebTextRequest* self);
    void Report(bool success);

    std::shared_ptr<engine::WebRequest> transfer_;
};

}  // namespace startup
