#pragma once
// The development boot: loads the content and Lua bundle groups from the bundles inside the
// app, without the version check, then hands over to the scene's disabled Lua launcher.
#include "engine/Component.h"
#include "engine/Routine.h"
#include "luahost/LuaLauncher.h"

namespace battlefx {

class TestGame : public engine::MonoBehaviour {
public:
    int version = 1;  // the cache version both groups are loaded under
    engine::Handle<luahost::LuaLauncher> luaLauncher;

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("version", &TestGame::version);
        v.Field("luaLauncher", &TestGame::luaLauncher);
    }

protected:
    void Start() override;

private:
    static engine::Routine Boot(TestGame* self);
};

}  // namespace battlefx
