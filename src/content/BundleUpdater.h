#pragma once
// The start-up update: asks the version service what to do, checks the reply, then makes the
// bundle group "Bundles" ready (download what is missing, load what is not loaded) and finally
// the Lua group "LuaPlugins", reporting every stage through three callbacks. A run ends with
// exactly one call of failedAction or endAction; the loading page's retry starts a new run.
#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/Routine.h"

namespace startup {
class WebTextRequest;
}

namespace content {

class BundleUpdater : public engine::MonoBehaviour {
public:
    using UpdateAction = std::function<void(const std::string& tag, float progress, const std::string& sizeText)>;
    using FailedAction = std::function<void(const std::string& tag, const std::string& message)>;
    using EndAction = std::function<void()>;

    static constexpr const char* kObjectName = "BundleUpdate";
    static constexpr const char* kAddressIndexKey = "AWSIP_INDEX";

    static engine::Handle<BundleUpdater> instance;
    static UpdateAction updateAction;
    static FailedAction failedAction;
    static EndAction endAction;

    // Stores the callbacks, makes the updater when there is none and starts a run. A call while
    // a run is under way is logged and ignored (the running run keeps its callbacks).
    static void Go(UpdateAction updateAction, FailedAction failedAction, EndAction endAction);
    // Starts a run on this updater (ignored while one is under way).
    void StartUpdate();

    bool isRunning() const { return running_; }

    // An error text that marks a name-resolution or TLS failure.
    static bool HasAddressMark(const std::string& error);

private:
    using Text = std::function<void(startup::WebTextRequest*)>;

    void Post(const std::string& url, int attempts, Text success, Text failed);
    void VersionInfoSmart();
    void VersionInfoDirect();
    void VersionInfoIP();
    void VersionInfoSpecial();
    void VersionInfoCheck(const std::string& text, bool special);
    void CheckAppVersion();
    static engine::Routine DownloadBundleRoutine(BundleUpdater* self);
    static engine::Routine LoadBundleRoutine(BundleUpdater* self);
    static engine::Routine LoadLua(BundleUpdater* self);

    void Report(const std::string& tag, float progress, const std::string& sizeText);
    // The run's one terminal callback.
    void Fail(const std::string& tag, const std::string& message);
    void End();

    bool running_ = false;
};

}  // namespace content
