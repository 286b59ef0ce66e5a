/*
 * Checks how Lua sees engine objects whose lifetime the engine controls, using a small component
 * registered together with its base classes. A userdata can outlive its object, so the first test
 * uses it from Lua before and after destruction and expects an error instead of a crash. The
 * second starts a chunk from built-in resources when no loader is set.
 */
#include <gtest/gtest.h>

#include "LuaTestSupport.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "support/EngineFixture.h"

using namespace bindtest;

namespace {

class Probe : public engine::MonoBehaviour {
public:
    int hits = 0;
    void Hit() { ++hits; }
    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.template Constructor<>();  // left out: a direct subclass of the behaviour base
        v.Field("hits", &Probe::hits);
        v.Method("Hit", &Probe::Hit);
    }
};

class EngineObjects : public testsupport::EngineTest {
protected:
    // Component is left out: its description reaches GameObject's, which has no body yet.
    EngineObjects() {
        // Bases are registered before Probe. Its own description lists just hits and Hit, so name
        // and enabled have to come from them.
        luabind::Class<engine::Object>(s.L(), "Object");
        luabind::Class<engine::Behaviour>(s.L(), "Behaviour");
        luabind::Class<engine::MonoBehaviour>(s.L(), "MonoBehaviour");
        luabind::Class<Probe>(s.L(), "Probe");
    }
    luabind::State s;
};

TEST_F(EngineObjects, DestroyedObjectRaisesOnUseNeverCrashes) {
    auto* go = engine::GameObject::Create("probe");
    Probe* p = go->AddComponent<Probe>();
    luabind::Push(s.L(), p);
    lua_setglobal(s.L(), "p");
    engine::Behaviour* asBase = p;
    luabind::Push(s.L(), asBase);  // the same object pushes the same userdata, as its own class
    lua_setglobal(s.L(), "again");
    EXPECT_EQ(RunLua(s, R"lua(
        assert(rawequal(p, again) and luabind.typeof(again) == "Probe")
        p:Hit(); p.hits = p.hits + 10
        assert(p.name == "probe" and p.enabled == true and not luabind.isnull(p))
        assert(Probe.New == nil)
    )lua"), "");
    // One Hit makes 1, then Lua adds 10.
    EXPECT_EQ(p->hits, 11);
    // Destroying the game object takes its component along, while the Lua globals keep their
    // userdata; from here on p is used from Lua alone.
    engine::Object::DestroyImmediate(go);
    const char* uses[] = {"p:Hit()", "return p.hits", "p.hits = 1", "return p.name"};
    for (const char* use : uses)
        EXPECT_EQ(ErrorOf(s, use), "The object has been destroyed but you are still trying to access it.") << use;
    EXPECT_EQ(RunLua(s, "assert(luabind.isnull(p) and tostring(p) == 'null (destroyed Probe)')"), "");
    luabind::Push(s.L(), static_cast<Probe*>(nullptr));
    EXPECT_TRUE(lua_isnil(s.L(), -1));
    lua_pop(s.L(), 1);
}

TEST_F(EngineObjects, WithoutALoaderChunksAreBuiltInResources) {
    dir.Write("app/Resources/LuaEnv/plugin.txt", "function main() return 'from resources' end");
    // The loader setting is not tied to a state, so it is cleared explicitly. The dots in the name
    // become folders: LuaEnv.plugin is found at LuaEnv/plugin.txt.
    luabind::SetChunkLoader(nullptr);
    EXPECT_EQ(s.Start("LuaEnv.plugin").As<std::string>(), "from resources");
}

}  // namespace
