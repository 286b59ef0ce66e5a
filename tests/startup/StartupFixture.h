#pragma once
// An engine on a manual clock with the settings store in its data folder, and this folder's
// statics back at their defaults.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "startup/DontDestroyObject.h"
#include "startup/GameSystem.h"
#include "startup/LocalizeLabel.h"
#include "startup/MobileOrientation.h"
#include "startup/NATUtil.h"
#include "startup/WebImageRequest.h"
#include "startup/WebTextRequest.h"
#include "support/EngineFixture.h"

namespace startuptest {

class StartupTest : public testsupport::EngineTest {
protected:
    StartupTest() {
        engine::PlayerPrefs::Open(eng->Info().persistentDataPath);
        Reset();
        nat[0] = startup::NATUtil::specUrlList;
        nat[1] = startup::NATUtil::specIPList;
        nat[2] = startup::NATUtil::specUrlName;
    }
    ~StartupTest() override {
        startup::NATUtil::specUrlList = nat[0];
        startup::NATUtil::specIPList = nat[1];
        startup::NATUtil::specUrlName = nat[2];
        Reset();
        engine::PlayerPrefs::Close();
    }
    static void Reset() {
        startup::WebTextRequest::timeout = 3;
        startup::WebTextRequest::timeoutAdd = 1;
        startup::WebImageRequest::timeout = 15;
        startup::WebImageRequest::textures.clear();
        startup::DontDestroyObject::objects.clear();
        startup::LocalizeLabel::mDict.clear();
        startup::MobileOrientation::inited = false;
        startup::GameSystem::_publicIP.clear();
        startup::NATUtil::refreshCallback = nullptr;
        startup::NATUtil::_useIP = false;
        startup::NATUtil::useNAT = true;
        startup::NATUtil::probePort = 12999;
    }

    // Frames without moving the clock, with a short real pause, until `done` or a bound: for what
    // waits on a loopback server.
    template <class F> bool Pump(F done, int maxFrames = 5000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Frame(0);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return done();
    }

    // The live scene object of that name (names holding '/' are not paths here).
    engine::GameObject* Named(const std::string& name) const {
        for (auto& go : eng->Objects())
            if (go->IsAlive() && go->GetName() == name) return go.get();
        return nullptr;
    }

    std::vector<std::string> nat[3];
};

}  // namespace startuptest
