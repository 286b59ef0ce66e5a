#pragma once
// A camera object named "SceneCamera" on the manual clock, preset templates written into the
// app's Resources folder, the random source pinned, and a Lua state that sees this folder's
// classes.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "battlefx/BattlefxLua.h"
#include "battlefx/CameraShake.h"
#include "battlefx/CameraShakeEffect.h"
#include "battlefx/Types.h"
#include "engine/BuiltinTypes.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "luabind/Luabind.h"
#include "luahost/BindLists.h"
#include "support/EngineFixture.h"
#include "support/LuaChunk.h"

namespace battlefxtest {

using engine::Matrix4x4;
using engine::Quaternion;
using engine::Vector3;

inline constexpr float kHalfPi = 1.5707964f;

class ShakeTest : public testsupport::EngineTest {
protected:
    ShakeTest() {
        engine::RegisterBuiltinComponentTypes();
        battlefx::RegisterComponentTypes();
        SetRandom(0.0f);
        cameraObject = engine::GameObject::Create("SceneCamera");
        camera = cameraObject->AddComponent<engine::Camera>();
        cameraObject->transform()->SetPosition(Vector3(1, 2, -10));
        cameraObject->transform()->SetRotation(Quaternion::Euler(10, 20, 0));
    }
    ~ShakeTest() override {
        lua.reset();
        engine::Random::SetSource({});
    }

    // Every draw gives `value` (0 or 1 exactly; anything else approximately).
    static void SetRandom(float value) {
        const auto raw = static_cast<uint32_t>(double(value) * 4294967295.0);
        engine::Random::SetSource([raw] { return raw; });
    }

    // A preset at Resources/<path>.prefab whose root carries a CameraShake with `fields`.
    void WritePreset(const std::string& path, const std::string& fields) {
        dir.Write("app/Resources/" + path + ".prefab",
                  R"({"name": "Preset", "components": [{"type": "CameraShake", "fields": )" + fields + "}]}");
    }

    // What the camera sees with no shake: its transform's inverse with z flipped.
    Matrix4x4 Unshaken() const {
        return Matrix4x4::Scale(Vector3(1, 1, -1)) * cameraObject->transform()->worldToLocalMatrix();
    }
    // The composed matrix for a combined shake matrix `m`.
    Matrix4x4 Shaken(const Matrix4x4& m) const {
        return m * Matrix4x4::Scale(Vector3(1, 1, -1)) * cameraObject->transform()->worldToLocalMatrix();
    }

    battlefx::CameraShakeManager* Manager() { return battlefx::CameraShakeManager::GetInstance("SceneCamera"); }

    void StartLua() {
        lua = std::make_unique<luabind::State>();
        for (auto& e : luahost::EngineBindings()) e.registrar(lua->L());
        for (auto& e : battlefx::LuaBindings())
            if (e.registrar) e.registrar(lua->L());
    }
    std::string Run(const std::string& code) { return testsupport::RunLua(*lua, code); }

    engine::GameObject* cameraObject = nullptr;
    engine::Camera* camera = nullptr;
    std::unique_ptr<luabind::State> lua;
};

inline void ExpectNear(const Matrix4x4& a, const Matrix4x4& b, float tol = 1e-4f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], tol) << "element " << i << "\n" << a << "\nvs\n" << b;
}

}  // namespace battlefxtest
