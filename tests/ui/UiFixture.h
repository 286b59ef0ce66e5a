#pragma once
// A UI on the manual clock: a 1920 x 1080 screen, a root whose UI is 1080 units high (one unit
// per pixel) with a panel, an orthographic UI camera over it, and helpers to make widgets and
// touches.
#include <gtest/gtest.h>

#include "engine/Camera.h"
#include "engine/Collider.h"
#include "engine/ComponentRegistry.h"
#include "engine/Input.h"
#include "engine/Screen.h"
#include "engine/Texture2D.h"
#include "engine/BuiltinTypes.h"
#include "luabind/Luabind.h"
#include "luahost/BindLists.h"
#include "support/EngineFixture.h"
#include "ui/Types.h"
#include "ui/UiLua.h"
#include "uikit/UIAtlas.h"
#include "uikit/UICamera.h"
#include "uikit/UIPanel.h"
#include "uikit/UIRoot.h"
#include "uikit/UISprite.h"

namespace uitest {

using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

class UiTest : public testsupport::EngineTest {
protected:
    UiTest() {
        engine::RegisterBuiltinComponentTypes();
        ui::RegisterComponentTypes();
        engine::FrameBuffer::Resize(1920, 1080);
        root = engine::GameObject::Create("UI Root");
        root->layer = 5;
        uiRoot = root->AddComponent<uikit::UIRoot>();
        uiRoot->scalingStyle = uikit::UIRoot::Scaling::Constrained;
        uiRoot->manualHeight = 1080;
        uiRoot->manualWidth = 1920;
        uiRoot->UpdateScale();
        panel = root->AddComponent<uikit::UIPanel>();
        // Beside the root, not under it: the camera's view would take the root's scale.
        auto* camGo = engine::GameObject::Create("UI Camera");
        camGo->layer = 5;
        camGo->transform()->SetLocalPosition(Vector3(0, 0, -1));
        cam = camGo->AddComponent<engine::Camera>();
        cam->orthographic = true;
        cam->orthographicSize = 1;
        cam->nearClipPlane = 0.01f;
        cam->farClipPlane = 100;
        uiCam = camGo->AddComponent<uikit::UICamera>();
    }

    static engine::GameObject* Child(engine::GameObject* parent, const std::string& name) {
        auto* go = engine::GameObject::Create(name);
        go->layer = parent->layer;
        go->transform()->SetParent(parent->transform(), false);
        return go;
    }

    // An atlas on a 64 x 64 texture.
    uikit::UIAtlas* MakeAtlas(std::vector<uikit::UISpriteData> sprites) {
        auto* go = engine::GameObject::Create("Atlas");
        auto* a = go->AddComponent<uikit::UIAtlas>();
        a->mSprites = std::move(sprites);
        a->material = std::make_shared<engine::Material>("Unlit/Transparent Colored");
        a->material->SetMainTexture(std::make_shared<engine::Texture2D>(64, 64));
        return a;
    }

    // A widget with a box collider the size of the widget, at a local position under the root.
    // A Lua state that sees the engine's classes and this folder's.
    void StartLua() {
        lua = std::make_unique<luabind::State>();
        for (auto& e : luahost::EngineBindings()) e.registrar(lua->L());
        for (auto& e : ui::LuaBindings())
            if (e.registrar) e.registrar(lua->L());
    }
    // Runs a chunk; the error text, or "" when it ran.
    std::string Run(const std::string& code) {
        lua_State* L = lua->L();
        int top = lua_gettop(L);
        std::string err;
        if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, 0, 0) != 0)
            err = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_settop(L, top);
        return err;
    }
    std::string Eval(const std::string& expr) {
        EXPECT_EQ(Run("__r = tostring(" + expr + ")"), "");
        return lua->GetGlobal("__r").As<std::string>().value_or("?");
    }
    void Tap(Vector3 local) {
        Touch(Screen(local), engine::TouchPhase::Began);
        Frame();
        Touch(Screen(local), engine::TouchPhase::Ended);
        Frame();
    }

    template <class W> W* MakeTouchable(const std::string& name, Vector3 pos, int w, int h,
                                        engine::GameObject* parent = nullptr) {
        auto* go = Child(parent ? parent : root, name);
        go->transform()->SetLocalPosition(pos);
        auto* widget = go->AddComponent<W>();
        widget->SetDimensions(w, h);
        go->AddComponent<engine::BoxCollider>();
        widget->ResizeCollider();
        return widget;
    }

    // The screen point of a local point under the root.
    Vector2 Screen(Vector3 local) {
        Vector3 s = cam->WorldToScreenPoint(root->transform()->TransformPoint(local));
        return Vector2(s.x, s.y);
    }
    void Touch(Vector2 pos, engine::TouchPhase phase) {
        engine::Touch t;
        t.position = pos;
        t.phase = phase;
        engine::Input::AddTouch(t);
    }

    ~UiTest() override { lua.reset(); }

    std::unique_ptr<luabind::State> lua;
    engine::GameObject* root = nullptr;
    uikit::UIRoot* uiRoot = nullptr;
    uikit::UIPanel* panel = nullptr;
    engine::Camera* cam = nullptr;
    uikit::UICamera* uiCam = nullptr;
};

}  // namespace uitest
