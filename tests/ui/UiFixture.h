#pragma once
// The toolkit's UI fixture with this folder's types registered and a Lua state that sees them.
#include <gtest/gtest.h>

#include "engine/BuiltinTypes.h"
#include "luabind/Luabind.h"
#include "luahost/BindLists.h"
#include "ui/Types.h"
#include "ui/UiLua.h"
#include "uikit/UikitFixture.h"
#include "support/LuaChunk.h"

namespace uitest {

using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

class UiTest : public uikittest::UiTest {
protected:
    UiTest() {
        engine::RegisterBuiltinComponentTypes();
        ui::RegisterComponentTypes();
    }

    // A Lua state that sees the engine's classes and this folder's.
    void StartLua() {
        lua = std::make_unique<luabind::State>();
        for (auto& e : luahost::EngineBindings()) e.registrar(lua->L());
        for (auto& e : ui::LuaBindings())
            if (e.registrar) e.registrar(lua->L());
    }
    // Runs a chunk; the error text, or "" when it ran.
    std::string Run(const std::string& code) {
        return testsupport::RunLua(*lua, code);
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

    ~UiTest() override { lua.reset(); }

    std::unique_ptr<luabind::State> lua;
};

}  // namespace uitest
