#pragma once
// The example app's loading page on a manual clock: its first scene and English text table in a
// fresh app folder, the Lua launcher replaced by an empty object (the page only activates it),
// and the local server serving the example content, with the build settings pointing at it.
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "content/UpdaterFixture.h"
#include "engine/BuiltinTypes.h"
#include "engine/Application.h"
#include "engine/Input.h"
#include "engine/Screen.h"
#include "engine/SceneManager.h"
#include "java/Recorder.h"
#include "loading/FirstLoadingBackUtil.h"
#include "loading/FirstLoadingPage.h"
#include "loading/GameUtil.h"
#include "loading/LoginDialog.h"
#include "loading/LoginPrivacyDialog.h"
#include "loading/PageTerminal.h"
#include "loading/TextFormat.h"
#include "loading/Types.h"
#include "platform/PlatformReset.h"
#include "platform/Types.h"
#include "startup/GameSettings.h"
#include "startup/NATUtil.h"
#include "startup/Types.h"
#include "content/Types.h"
#include "luahost/Types.h"
#include "ui/Buttons.h"
#include "ui/CustomTypeWriter.h"
#include "uikit/UISprite.h"
#include "ui/Types.h"

namespace loadingtest {

namespace fs = std::filesystem;
using loading::FirstLoadingBackUtil;
using loading::FirstLoadingPage;

inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class PageTest : public contenttest::UpdaterTest {
protected:
    PageTest() {
        platformtest::ResetPlatform();
        recorder = java::Recorder::Install();
        recorder->SetObjectClass("com.larkvane.vq.MainActivity", "currentActivity", "com.larkvane.vq.MainActivity");
        engine::RegisterBuiltinComponentTypes();
        startup::RegisterComponentTypes();
        content::RegisterComponentTypes();
        luahost::RegisterComponentTypes();
        platform::RegisterComponentTypes();
        ui::RegisterComponentTypes();
        loading::RegisterComponentTypes();
        engine::FrameBuffer::Resize(1920, 1080);
        ResetPage();
        fs::path src = VQ_EXAMPLE_SOURCE;
        nlohmann::json scene = nlohmann::json::parse(ReadFile(src / "Scenes" / "Start.json"));
        nlohmann::json kept = nlohmann::json::array();
        for (auto& o : scene["objects"]) {
            if (o["name"] == "LuaLauncher") o["components"] = nlohmann::json::array();
            if (o["name"] == "UI Camera" || o["name"] == "FirstLoadingPage" || o["name"] == "LuaLauncher" ||
                o["name"] == "GameUtil")
                kept.push_back(o);
        }
        scene["objects"] = kept;
        dir.Write("app/Scenes/Start.json", scene.dump());
        dir.Write("app/Scenes/Home.json", ReadFile(src / "Scenes" / "Home.json"));
        dir.Write("app/Resources/Text/text_english_base.txt",
                  ReadFile(src / "Resources" / "Text" / "text_english_base.txt"));
        BuildSettings("dev", server->BaseUrl());
    }
    ~PageTest() override {
        ResetPage();
        platformtest::ResetPlatform();
        java::UseAbsentJavaSide();
    }

    static void ResetPage() {
        FirstLoadingPage::INSTANCE = {};
        FirstLoadingBackUtil::Reset();
        loading::GameUtil::instance = {};
        startup::GameSettingsAndroid::_utilClass.reset();
        startup::NATUtil::useNAT = false;
        loading::PageTerminal::Reset();
    }

    // The first scene loaded and its first frame run: the page's start sequence.
    FirstLoadingPage* Open(bool consented = true) {
        if (consented) engine::PlayerPrefs::SetInt("PrivacyStateNew", 1);
        engine::SceneManager::LoadSceneNow("Start");
        Frame(0.002);
        EXPECT_TRUE(FirstLoadingPage::INSTANCE.Get());
        return FirstLoadingPage::INSTANCE.Get();
    }
    FirstLoadingPage* page() { return FirstLoadingPage::INSTANCE.Get(); }

    static engine::GameObject* Find(const std::string& path) { return engine::GameObject::Find(path); }
    static bool Active(const std::string& path) {
        auto* go = Find(path);
        return go && go->activeInHierarchy();
    }
    static std::string LabelText(const std::string& path) {
        auto* go = Find(path);
        auto* l = go ? go->GetComponent<uikit::UILabel>() : nullptr;
        return l ? l->text() : "<no label " + path + ">";
    }
    // A button pressed as the UI camera's click would.
    void Press(const std::string& path) {
        auto* go = Find(path);
        ASSERT_TRUE(go && go->activeInHierarchy()) << path << " is not shown";
        if (auto* b = go->GetComponent<ui::UISimpleButton>()) b->OnClick();
        else if (auto* i = go->GetComponent<ui::IntButton>()) i->OnClick();
        else FAIL() << path << " is no button";
        Frame(0.002);
    }
    void Back() {
        engine::Input::TapKey(engine::KeyCode::Escape);
        Frame(0.002);
    }

    // What the page's dialog shows: its text, then each shown button's label, left to right.
    std::string DialogShows() {
        if (!Active("FirstLoadingPage/Dialog")) return "<closed>";
        std::string out = LabelText("FirstLoadingPage/Dialog/Content");
        if (Active("FirstLoadingPage/Dialog/Btn1")) out += " [" + LabelText("FirstLoadingPage/Dialog/Btn1/Label") + "]";
        if (Active("FirstLoadingPage/Dialog/Btn2")) out += " [" + LabelText("FirstLoadingPage/Dialog/Btn2/Label") + "]";
        return out;
    }

    bool LauncherActive() { return Active("LuaLauncher"); }
    // Frames until the update ended (launcher on) or a failure dialog opened.
    bool RunUpdate() {
        return Pump([this] { return LauncherActive() || Active("FirstLoadingPage/Dialog"); });
    }
    // Frames until the newest line has finished typing.
    void TypingDone() {
        Pump([this] {
            auto* l = page() ? page()->currentLabel.Get() : nullptr;
            auto* w = l ? l->GetComponent<ui::CustomTypeWriter>() : nullptr;
            return !w || !w->started;
        });
    }

    // The status lines as shown, oldest first: "name: text".
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        auto* root = Find("FirstLoadingPage/Lines");
        if (!root) return out;
        for (auto* t : root->transform()->Children())
            if (auto* l = t->gameObject()->GetComponent<uikit::UILabel>())
                out.push_back(t->gameObject()->GetName() + ": " + l->text());
        return out;
    }

    std::shared_ptr<java::Recorder> recorder;
};

}  // namespace loadingtest
