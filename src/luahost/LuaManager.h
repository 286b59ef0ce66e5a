/*
 * Declares the component that owns the Lua runtime and through which the other host classes reach
 * plug-ins. The static functions are the face that scripts and helper classes call, while the
 * private members hold the state behind them: the runtime, the bundle group, the path map and the
 * plug-ins table. LuaScript goes from a path to a Lua class by calling ExtractFullpath, UseFile
 * and FindLuaVar in that order, and LuaReferenceCache reads its table through bundleManager.
 */
#pragma once
// The Lua host: the runtime over the binding layer, the plug-in group and its path cache, the
// chunk loader, the plug-in environment, and launching and unloading plug-ins.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/AssetBundleGroup.h"
#include "engine/Component.h"
#include "engine/Routine.h"
#include "luabind/Ref.h"
#include "luabind/Runtime.h"
#include "luahost/LuaRunMode.h"

namespace luahost {

class LuaManager : public engine::MonoBehaviour {
public:
    LuaRunMode mode = LuaRunMode::Editor;
    std::vector<std::string> pluginSearchPathInEditor = {"Assets/LuaPlugins", "Assets/Network/LuaCode"};
    bool autoBoot = false;
    std::string autoBootPlugin;

    // The entry chunk of every plug-in, below its folder.
    static constexpr const char* kEntryFile = "main.lua.txt";
    // Bundle names listed with this extension are plug-ins under the name without it.
    static constexpr const char* kBundleFileExtension = ".unity3d";

    static LuaManager* Instance();
    static bool isInited();
    static lua_State* L();
    // Can be null, so a caller must test it before asking for a bundle, as LuaReferenceCache::Load
    // does.
    static content::AssetBundleGroup* bundleManager();
    // A constant that does not consult the mode field: it gives AssetBundle even while mode holds
    // its default, Editor.
    static LuaRunMode actualRunMode() { return LuaRunMode::AssetBundle; }
    static bool IsPluginEnvInited();

    // Handles of the started routines (on the singleton); callers wait on them.
    static std::shared_ptr<engine::Coroutine> Setup();
    static std::shared_ptr<engine::Coroutine> LoadBundles(std::function<void()> onComplete);
    static std::shared_ptr<engine::Coroutine> AutoBoot();
    // Runs the environment chunk "LuaEnv/plugin.txt" and takes the global `plugins`. A chunk
    // that does not compile throws luabind::Error.
    static void LoadPluginEnv();

    static void LaunchPlugin(const std::string& pluginName);
    static void Unload(const std::string& pluginName);
    static void UnloadAll();
    static void Relaunch(const std::string& pluginName);

    // The result need not be a table; LuaScript::Awake checks IsTable before it treats the value
    // as a class.
    static luabind::LuaRef FindLuaVar(const std::string& pluginName, const std::string& name);
    // Returns nothing, so LuaScript::Awake learns whether the class is there only from the
    // FindLuaVar call that follows.
    static void UseFile(const std::string& pluginName, const std::string& path);
    static void UseFile(const std::string& fullPath);
    // Hands back both parts through the reference parameters. LuaScript::Awake uses filename
    // twice, as the file to run and as the name of the Lua variable to look up.
    static void ExtractFullpath(const std::string& fullPath, std::string& pluginName, std::string& filename);
    // LuaPluginUtil::ExistFile calls this with a trailing ".lua" or ".txt" already cut and dots
    // turned into slashes.
    static bool ExistFile(const std::string& pluginName, const std::string& fileName);
    static std::optional<std::string> GetPluginPath(const std::string& pluginName);
    static void GCCollect();

    void GeneratePluginPathCache();
    luabind::LuaRef DoFile(const std::string& fileName);
    bool IsPluginLoaded(const std::string& pluginName) const;
    void LaunchAllPlugin();
    std::vector<std::string> GetPluginList(bool containsIgnored) const;

    // Not visible to Lua.
    std::optional<std::string> LoadFile(const std::string& fileName);
    // The optional keeps a missing result apart from an empty string, so test it before reading
    // the text.
    std::optional<std::string> LoadFileFromPlugin(const std::string& pluginName, const std::string& fileName);
    std::optional<std::string> SearchPluginPath(const std::string& pluginName) const;
    std::shared_ptr<engine::Coroutine> InternalSetup();
    void InternalSetupPluginEnv();
    // The pointer stays owned by _svr: do not delete it or keep it beyond the manager. It is null
    // while _svr is empty.
    luabind::RuntimeServer* Server() const { return _svr.get(); }
    // Refers to the live map, not a copy, so later changes to the map show through it and can
    // invalidate iterators.
    const std::map<std::string, std::string>& PluginPaths() const { return _pluginNameToPath; }


    // Each registered string is the name scripts use, so renaming one breaks them even if the C++
    // still compiles. A new member stays hidden from Lua until it is added here.
    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("mode", &LuaManager::mode);
        v.Field("pluginSearchPathInEditor", &LuaManager::pluginSearchPathInEditor);
        v.Field("autoBoot", &LuaManager::autoBoot);
        v.Field("autoBootPlugin", &LuaManager::autoBootPlugin);
        v.StaticProperty("Instance", &LuaManager::Instance, nullptr);
        v.StaticProperty("isInited", &LuaManager::isInited, nullptr);
        v.StaticProperty("bundleManager", &LuaManager::bundleManager, nullptr);
        v.StaticProperty("actualRunMode", &LuaManager::actualRunMode, nullptr);
        v.StaticProperty("IsPluginEnvInited", &LuaManager::IsPluginEnvInited, nullptr);
        v.StaticMethod("Setup", &LuaManager::Setup);
        v.StaticMethod("LoadBundles", &LuaManager::LoadBundles);
        v.StaticMethod("AutoBoot", &LuaManager::AutoBoot);
        v.StaticMethod("LoadPluginEnv", &LuaManager::LoadPluginEnv);
        v.StaticMethod("LaunchPlugin", &LuaManager::LaunchPlugin);
        v.StaticMethod("Unload", &LuaManager::Unload);
        v.StaticMethod("UnloadAll", &LuaManager::UnloadAll);
        v.StaticMethod("Relaunch", &LuaManager::Relaunch);
        v.StaticMethod("FindLuaVar", &LuaManager::FindLuaVar);
        // UseFile is overloaded, so its bare address is ambiguous in a template argument; the cast
        // picks one overload for each registration.
        v.StaticMethod("UseFile", static_cast<void (*)(const std::string&, const std::string&)>(&LuaManager::UseFile));
        v.StaticMethod("UseFile", static_cast<void (*)(const std::string&)>(&LuaManager::UseFile));
        v.StaticMethod("ExtractFullpath", &LuaManager::ExtractFullpath);
        v.StaticMethod("ExistFile", &LuaManager::ExistFile);
        v.StaticMethod("GetPluginPath", &LuaManager::GetPluginPath);
        v.StaticMethod("GCCollect", &LuaManager::GCCollect);
        v.Method("GeneratePluginPathCache", &LuaManager::GeneratePluginPathCache);
        v.Method("DoFile", &LuaManager::DoFile);
        v.Method("IsPluginLoaded", &LuaManager::IsPluginLoaded);
        v.Method("LaunchAllPlugin", &LuaManager::LaunchAllPlugin);
        v.Method("GetPluginList", &LuaManager::GetPluginList);
    }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    // The routines are static and get the manager as a plain pointer, which does not keep it
    // alive.
    static engine::Routine SetupRoutine(LuaManager* self);
    static engine::Routine BundleRoutine(LuaManager* self, std::function<void()> onComplete);
    static engine::Routine AutoBootRoutine(LuaManager* self);
    static std::shared_ptr<engine::Coroutine> Started(engine::Coroutine* c);

    engine::Handle<content::AssetBundleGroup> _pluginBundleManager;
    // std::map compares keys by exact bytes, so "Shop" and "shop" are different entries unless
    // both go through PluginKey first.
    std::map<std::string, std::string> _pluginNameToPath;
    std::unique_ptr<luabind::RuntimeServer> _svr;
    bool _isInited = false;
    // Declared after _svr on purpose of lifetime: members are destroyed in reverse order, so this
    // table reference goes before the runtime it belongs to. Keep that order.
    luabind::LuaTable _pluginsTable;
    static engine::Handle<LuaManager> _instance;
};

}  // namespace luahost
