#pragma once
// An engine on a manual clock with an open settings store, the recorder as the app's Java side,
// the platform statics as a new process has them, and a Lua state with the registered classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FacadeCases.h"
#include "LuaPlatform.h"
#include "PlatformReset.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/SceneManager.h"
#include "java/Recorder.h"
#include "support/EngineFixture.h"

namespace platformtest {

inline const std::string kMain = "com.larkvane.vq.MainActivity";

class PlatformTest : public testsupport::EngineTest {
protected:
    PlatformTest() {
        engine::PlayerPrefs::Open((dir.path() / "data").string());
        ResetPlatform();
        rec = java::Recorder::Install();
        rec->SetObjectClass(kMain, "currentActivity", kMain);
    }
    ~PlatformTest() override {
        ResetPlatform();  // before the Lua state: the callbacks hold its functions
        lua.state.reset();
        java::UseAbsentJavaSide();
        engine::PlayerPrefs::Close();
    }

    // The Java calls since the last look, as "class.method(kind:value, ...)"; reads of the
    // activity field are left out.
    std::vector<std::string> JavaCalls() {
        std::vector<std::string> out;
        for (const auto& c : rec->Calls())
            if (c.member != "currentActivity") out.push_back(c.Text());
        rec->ClearCalls();
        return out;
    }
    int ActivityReads() const { return int(rec->CallsTo(kMain, "currentActivity").size()); }

    std::string Run(const std::string& code) { return lua.Run(code); }
    std::string Eval(const std::string& expr) { return lua.Eval(expr); }

    // How many live objects have this name.
    static int Objects(const std::string& name) {
        int n = 0;
        for (auto& go : engine::Engine::Get().Objects())
            if (go->IsAlive() && go->GetName() == name) ++n;
        return n;
    }
    // Writes a scene of these objects ({"name": ..., "components": [...]}) and loads it.
    void LoadScene(const std::string& name, const std::string& objectsJson) {
        dir.Write("app/Scenes/" + name + ".json", "{\"objects\": " + objectsJson + "}");
        engine::SceneManager::LoadSceneNow(name);
    }

    std::shared_ptr<java::Recorder> rec;
    LuaPlatform lua;
};

}  // namespace platformtest
