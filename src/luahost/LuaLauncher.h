#pragma once
// The start scene's hand-over to Lua: its first start sets the host up, maps the plug-in
// bundles, runs the plug-in environment and launches the listed plug-ins; a later start
// relaunches them once when Lua asked for it.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Routine.h"

namespace luahost {

class LuaLauncher : public engine::MonoBehaviour {
public:
    static bool isFirstTimeImport;
    static bool isToRelaunch;
    static bool isLaunched;

    bool useBundles = false;
    std::vector<std::string> pluginNames;


    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.StaticField("isFirstTimeImport", &LuaLauncher::isFirstTimeImport);
        v.StaticField("isToRelaunch", &LuaLauncher::isToRelaunch);
        v.Field("useBundles", &LuaLauncher::useBundles);
        v.Field("pluginNames", &LuaLauncher::pluginNames);
    }

protected:
    void Start() override;
    virtual engine::Routine LaunchRoutine();
    virtual engine::Routine RelaunchRoutine();

private:
    // Set-up when needed, the 0.1 s wait, the bundle routine and the environment; false when
    // the environment chunk did not compile (logged).
    static engine::Routine Prepare(LuaLauncher* self, bool* ok);
};

}  // namespace luahost
