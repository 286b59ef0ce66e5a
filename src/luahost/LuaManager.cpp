#include "luahost/LuaManager.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "content/AssetBundleLoader.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "engine/SceneManager.h"
#include "luabind/State.h"
#include "luahost/BindLists.h"
#include "luahost/PluginName.h"

namespace luahost {

using engine::Debug;

// A handle and not a pointer, so that it reads as null once the manager is destroyed and Instance
// can find or make another.
engine::Handle<LuaManager> LuaManager::_instance;

namespace {

constexpr const char* kPluginGroup = "LuaPlugins";

bool EndsWith(const std::string& s, const std::string& tail) {
    // The size test comes first, as the subtraction would wrap for a string shorter than the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
// Searching backwards from position 0 can match nowhere but at the start.
bool StartsWith(const std::string& s, const std::string& head) { return s.rfind(head, 0) == 0; }

std::string DotsToSlashes(std::string s) {
    for (char& c : s)
        if (c == '.') c = '/';
    return s;
}

std::string LastComponent(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
std::string Parent(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}
// Cuts at the last dot alone: "Panel.lua" gives "Panel", "Panel.lua.txt" gives "Panel.lua". A name
// whose last dot is its first character stays whole.
std::string Stem(const std::string& name) {
    auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// A plug-in's entry in the Lua table `plugins`: under its key, else under whatever spelling of
// it Lua wrote, since the one name rule holds for the table's keys too.
struct PluginEntry {
    std::string key;  // as the table holds it
    luabind::LuaRef value;
};
std::optional<PluginEntry> FindPluginEntry(const luabind::LuaTable& plugins, const std::string& pluginName) {
    if (plugins.IsNil()) return std::nullopt;
    std::string want = PluginKey(pluginName);
    // The direct lookup serves tables that use the key itself; the walk below is needed for other
    // spellings.
    if (auto e = plugins.Get<luabind::LuaRef>(want); e && !e->IsNil()) return PluginEntry{want, *e};
    for (const auto& [k, v] : plugins.Pairs()) {
        if (k.Type() != LUA_TSTRING || v.IsNil()) continue;
        // Returns the table's own spelling, because Unload has to clear exactly that slot.
        if (auto name = k.As<std::string>(); name && PluginKey(*name) == want) return PluginEntry{*name, v};
    }
    return std::nullopt;
}

// The first LuaManager in the loaded scenes and the objects that survive scene loads.
LuaManager* FindExisting() {
    auto* eng = engine::Engine::Current();
    if (!eng) return nullptr;
    for (const auto& go : eng->Objects()) {
        // Templates are passed over, so that a component on one of them does not become the shared
        // instance.
        if (!engine::Object::Alive(go.get()) || go->IsTemplate()) continue;
        if (auto* m = go->GetComponent<LuaManager>()) return m;
    }
    return nullptr;
}

}  // namespace

// ---- singleton and lifecycle ----

LuaManager* LuaManager::Instance() {
    // Tries the handle, then the loaded objects, then creates a new object, and stores the result
    // so that later calls skip the search.
    if (auto* m = _instance.Get()) return m;
    LuaManager* m = FindExisting();
    if (!m) m = engine::GameObject::Create("LuaManager")->AddComponent<LuaManager>();
    _instance = m;
    return m;
}

void LuaManager::Awake() {
    // The first manager to wake takes the role; a later one leaves the handle as it is.
    if (!_instance.Get()) _instance = this;
}

void LuaManager::Start() {
    engine::Object::DontDestroyOnLoad(gameObject());
    if (autoBoot) AutoBoot();
}

void LuaManager::Update() {
    if (_svr) _svr->Update();  // delivers the runtime's completion on a frame after its set-up
}

// Goes through Instance, so merely asking can create the manager. L and IsPluginEnvInited read the
// handle instead and create nothing.
bool LuaManager::isInited() { return Instance()->_isInited; }

lua_State* LuaManager::L() {
    auto* m = _instance.Get();
    return m && m->_svr ? m->_svr->L() : nullptr;
}

content::AssetBundleGroup* LuaManager::bundleManager() { return Instance()->_pluginBundleManager.Get(); }

bool LuaManager::IsPluginEnvInited() {
    auto* m = _instance.Get();
    return m && !m->_pluginsTable.IsNil();
}

// Turns the engine's raw pointer into shared ownership, so the caller can hold the handle; null
// stays null.
std::shared_ptr<engine::Coroutine> LuaManager::Started(engine::Coroutine* c) {
    return c ? c->shared_from_this() : nullptr;
}

// ---- set-up ----

std::shared_ptr<engine::Coroutine> LuaManager::Setup() { return Instance()->InternalSetup(); }

std::shared_ptr<engine::Coroutine> LuaManager::InternalSetup() { return Started(StartCoroutine(SetupRoutine(this))); }

engine::Routine LuaManager::SetupRoutine(LuaManager* self) {
    // One runtime per host: a second set-up waits for the first instead of replacing its state.
    if (!self->_svr) {
        // The binding layer keeps the loader function, which may outlast this manager. The handle
        // then reads as null and the chunk counts as not found.
        engine::Handle<LuaManager> me(self);
        luabind::SetChunkLoader([me](const std::string& name) -> std::optional<std::string> {
            if (auto* m = me.Get()) return m->LoadFile(name);
            return std::nullopt;
        });
        // Has to come before Init, since the runtime runs the installed lists during its set-up.
        InstallBindLists();
        self->_svr = std::make_unique<luabind::RuntimeServer>();
        // The completion callback sets the flag that the loop below polls. Any further Setup call
        // polls the same flag, so it also returns after the runtime is ready.
        self->_svr->Init([](int) {}, [self] { self->_isInited = true; }, luabind::kNativeModules);
    }
    while (!self->_isInited) co_await engine::NextFrame{};
}

// ---- bundles and the path cache ----

std::shared_ptr<engine::Coroutine> LuaManager::LoadBundles(std::function<void()> onComplete) {
    LuaManager* m = Instance();
    return Started(m->StartCoroutine(BundleRoutine(m, std::move(onComplete))));
}

// Failures are logged and the routine goes on, so onComplete runs even when the manifest or some
// bundles did not load.
engine::Routine LuaManager::BundleRoutine(LuaManager* self, std::function<void()> onComplete) {
    auto* group = content::AssetBundleGroup::GetOrCreateManager(kPluginGroup);
    self->_pluginBundleManager = group;
    auto manifest = group->LoadManifest(std::nullopt, -1);
    co_await engine::WaitCustom(manifest);
    if (!manifest->success)
        Debug::LogError(std::string("Lua plug-in bundle ") + kPluginGroup + " failed to load: " + manifest->userValue);
    // Bundle by bundle, so that one failure is reported and does not keep the others out.
    for (const auto& loader : group->GetUnloadedLoaders()) {
        // Declared outside the try so that the request can be awaited after it; when LoadAsync
        // throws there is no request to wait for.
        std::shared_ptr<content::AssetBundleGroup::Request> r;
        try {
            r = loader->LoadAsync();
        } catch (const std::exception& e) {
            Debug::LogError("Lua plug-in bundle " + loader->name() + " failed to load: " + e.what());
            continue;
        }
        co_await engine::WaitCustom(r);
        if (!r->success) Debug::LogError("Lua plug-in bundle " + loader->name() + " failed to load: " + r->userValue);
    }
    // Comes after the waits, because the cache is built from the bundles loaded by then.
    self->GeneratePluginPathCache();
    if (onComplete) onComplete();
}

// Starts from an empty map, so plug-ins whose bundles are no longer loaded drop out. A bundle
// "shop" with a search root "R" is mapped to "R/shop" if it contains the entry file there; the
// first root that fits wins, and a bundle without an entry file gets no mapping.
void LuaManager::GeneratePluginPathCache() {
    _pluginNameToPath.clear();
    auto* group = _pluginBundleManager.Get();
    if (!group) return;
    for (const auto& name : group->loadedBundleNames()) {
        auto loader = group->GetBundleLoader(name);
        if (!loader) continue;
        for (const auto& root : pluginSearchPathInEditor) {
            std::string folder = root + "/" + name;
            if (loader->Contains(folder + "/" + kEntryFile)) {
                _pluginNameToPath[PluginKey(name)] = folder;
                break;
            }
        }
    }
}

std::optional<std::string> LuaManager::SearchPluginPath(const std::string& pluginName) const {
    auto it = _pluginNameToPath.find(PluginKey(pluginName));
    if (it == _pluginNameToPath.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> LuaManager::GetPluginList(bool /*containsIgnored*/) const {
    std::vector<std::string> out;
    auto* group = _pluginBundleManager.Get();
    if (!group) return out;
    // Copies the name so that the extension can be cut off. The list holds loaded bundles whether
    // or not they have an entry file, so SearchPluginPath may still miss one of them.
    for (auto name : group->loadedBundleNames()) {
        if (name == "refcache") continue;
        if (EndsWith(name, kBundleFileExtension)) name.resize(name.size() - std::string(kBundleFileExtension).size());
        out.push_back(name);
    }
    return out;
}

// ---- the chunk loader ----

std::optional<std::string> LuaManager::LoadFile(const std::string& fileName) {
    std::string name = fileName;
    if (EndsWith(name, ".lua") || EndsWith(name, ".txt")) name.resize(name.size() - 4);
    if (StartsWith(name, "file://")) {
        std::string path = DotsToSlashes(name.substr(7)) + ".lua";
        std::error_code ec;
        // A folder opens as a stream too, and would read as an empty chunk.
        bool regular = std::filesystem::is_regular_file(path, ec);
        std::ifstream in;
        if (regular) in.open(path, std::ios::binary);
        std::ostringstream buf;
        // Copying an empty file sets the fail bit on buf and not on in, so it is returned as an
        // empty chunk and not reported as unreadable.
        if (in) buf << in.rdbuf();
        if (!regular || !in || in.bad()) {
            Debug::LogError("Can not read the Lua file " + path);
            return std::nullopt;
        }
        return buf.str();
    }
    if (StartsWith(name, "plug://")) {
        std::string rest = name.substr(7);
        auto slash = rest.find('/');
        if (slash == std::string::npos) {
            Debug::LogError("error");
            return std::nullopt;
        }
        return LoadFileFromPlugin(rest.substr(0, slash), DotsToSlashes(rest.substr(slash + 1)));
    }
    auto asset = engine::Resources::LoadText(DotsToSlashes(name));
    // A missing resource returns nothing without a log entry, unlike the two prefixed forms.
    if (!asset) return std::nullopt;
    return asset->text();
}

std::optional<std::string> LuaManager::LoadFileFromPlugin(const std::string& pluginName, const std::string& fileName) {
    std::string key = PluginKey(pluginName);
    // SearchPluginPath applies PluginKey again, so this relies on a key passing through it
    // unchanged.
    auto folder = SearchPluginPath(key);
    if (!folder) {
        Debug::LogError("Can not find a plugin named " + key);
        return std::nullopt;
    }
    // The throws below end in the handler, which logs them, so the runtime sees a missing chunk
    // and not an exception.
    try {
        auto* group = _pluginBundleManager.Get();
        auto loader = group ? group->GetBundleLoader(key) : nullptr;
        if (!loader) throw std::runtime_error("AssetBundle has not been loaded : " + key);
        // Expects slashes and no extension: folder "R/shop" and file "ui/Panel" give
        // "R/shop/ui/Panel.lua.txt".
        std::string path = *folder + "/" + fileName + ".lua.txt";
        auto text = loader->LoadAsset<engine::TextAsset>(path);
        if (!text) throw std::runtime_error("The bundle " + key + " has no text asset " + path);
        return text->text();
    } catch (const std::exception& e) {
        Debug::LogException(e);
        return std::nullopt;
    }
}

// ---- the environment and plug-ins ----

void LuaManager::LoadPluginEnv() { Instance()->InternalSetupPluginEnv(); }

void LuaManager::InternalSetupPluginEnv() {
    if (!_svr) {
        Debug::LogError("The Lua host is not set up: cannot run the plug-in environment");
        return;
    }
    _svr->Start("LuaEnv/plugin.txt");
    // Read after the script has run, as the script is what fills the global.
    luabind::LuaRef plugins = _svr->GetState()->GetGlobal("plugins");
    _pluginsTable = plugins.AsTable();
}

void LuaManager::LaunchPlugin(const std::string& pluginName) {
    Debug::Log(pluginName);
    LuaManager* m = Instance();
    std::string key = PluginKey(pluginName);
    // A second launch does nothing while the plug-in has an entry, so a restart has to unload
    // first, as Relaunch does.
    if (m->IsPluginLoaded(key)) return;
    if (!m->_svr) {
        Debug::LogError("The Lua host is not set up: cannot launch " + key);
        return;
    }
    // The name comes back through LoadFile: for key "shop" it leads to "main.lua.txt" in that
    // plug-in's folder.
    m->_svr->Start("plug://" + key + "/main.lua");
}

// Loaded means a non-nil entry in `plugins`; before the environment has run there is no table and
// the answer is false.
bool LuaManager::IsPluginLoaded(const std::string& pluginName) const {
    return FindPluginEntry(_pluginsTable, pluginName).has_value();
}

void LuaManager::Unload(const std::string& pluginName) {
    LuaManager* m = Instance();
    auto entry = FindPluginEntry(m->_pluginsTable, pluginName);
    if (!entry || !entry->value.IsTable()) return;
    luabind::LuaTable plugin = entry->value.AsTable();
    auto unload = plugin.Get<luabind::LuaRef>("__unload");
    // Called while the entry is still in place, so the hook can reach its plug-in through
    // `plugins`.
    if (unload && unload->IsFunction()) unload->AsFunction().Call();
    m->_pluginsTable.SetNil(entry->key);
}

void LuaManager::UnloadAll() {
    LuaManager* m = Instance();
    if (m->_pluginsTable.IsNil()) return;
    // Unload clears entries of the table being walked; Lua's traversal permits clearing existing
    // fields, but not adding new ones.
    for (const auto& [k, v] : m->_pluginsTable.Pairs())
        if (k.Type() == LUA_TSTRING)
            if (auto name = k.As<std::string>()) Unload(*name);
}

void LuaManager::Relaunch(const std::string& pluginName) {
    Unload(pluginName);
    LaunchPlugin(pluginName);
}

void LuaManager::LaunchAllPlugin() {
    for (const auto& name : GetPluginList(false)) LaunchPlugin(name);
}

luabind::LuaRef LuaManager::DoFile(const std::string& fileName) {
    if (!_svr) {
        Debug::LogError("The Lua host is not set up: cannot run " + fileName);
        return {};
    }
    return _svr->Start(fileName);
}

// ---- lookups for Lua-bound components ----

void LuaManager::ExtractFullpath(const std::string& fullPath, std::string& pluginName, std::string& filename) {
    LuaManager* m = Instance();
    std::string path = fullPath;
    std::string inner;  // the path below the plug-in folder, dotted
    // Climbs one folder per round until a folder is a known plug-in's. For "R/shop/ui/Panel.lua"
    // with "shop" at "R/shop", round one gives inner "Panel" and tries "ui"; round two gives
    // "ui.Panel" and matches "shop". The path shortens each time, so the loop ends.
    for (;;) {
        std::string last = LastComponent(path);
        inner = inner.empty() ? Stem(last) : last + "." + inner;
        path = Parent(path);
        pluginName = Stem(LastComponent(path));
        if (pluginName.empty()) break;
        auto folder = m->SearchPluginPath(pluginName);
        // The whole path is compared, because a sub-folder may bear the name of another plug-in.
        if (folder && *folder == path) break;
    }
    // A file in a sub-folder of its plug-in is named by its dotted path below the plug-in folder
    // ("ui.Panel"), the name under which `use` can require it; a file directly in it by its stem.
    filename = pluginName.empty() ? Stem(LastComponent(fullPath)) : inner;
}

luabind::LuaRef LuaManager::FindLuaVar(const std::string& pluginName, const std::string& name) {
    LuaManager* m = Instance();
    luabind::LuaTable plugins;
    // Reads the global afresh and not the kept table, so it follows a script that assigns a new
    // one.
    if (m->_svr && m->_svr->GetState()) plugins = m->_svr->GetState()->GetGlobal("plugins").AsTable();
    luabind::LuaRef entry;
    if (auto e = FindPluginEntry(plugins, pluginName)) entry = e->value;
    if (!entry.IsTable()) {
        Debug::LogError("Can not find plugin named : " + pluginName);
        return {};
    }
    auto v = entry.AsTable().Get<luabind::LuaRef>(name);
    if (!v) return {};
    int t = v->Type();
    // Strings, numbers and booleans count as not found and give an empty reference.
    if (t == LUA_TTABLE || t == LUA_TFUNCTION || t == LUA_TUSERDATA) return *v;
    return {};
}

void LuaManager::UseFile(const std::string& pluginName, const std::string& path) {
    luabind::LuaRef use = FindLuaVar(pluginName, "use");
    if (use.IsFunction()) use.AsFunction().Call(path);
}

void LuaManager::UseFile(const std::string& fullPath) {
    std::string plugin, file;
    ExtractFullpath(fullPath, plugin, file);
    UseFile(plugin, file);
}

bool LuaManager::ExistFile(const std::string& pluginName, const std::string& fileName) {
    LuaManager* m = Instance();
    std::string key = PluginKey(pluginName);
    auto folder = m->SearchPluginPath(key);
    if (!folder) {
        Debug::LogError("search failed :" + key + ":" + fileName);
        return false;
    }
    auto* group = m->_pluginBundleManager.Get();
    auto loader = group ? group->GetBundleLoader(key) : nullptr;
    // The name is used as given, without LoadFile's dot conversion: "ui/Panel" can match where
    // "ui.Panel" does not.
    return loader && loader->isLoaded() && loader->Contains(*folder + "/" + fileName + ".lua.txt");
}

std::optional<std::string> LuaManager::GetPluginPath(const std::string& pluginName) {
    std::error_code ec;
    for (const auto& root : Instance()->pluginSearchPathInEditor) {
        std::string p = root + "/" + PluginKey(pluginName);
        // Looks at folders on disk, not at bundles. With the error code, a path that cannot be
        // examined counts as absent and does not throw.
        if (std::filesystem::is_directory(p, ec)) return p;
    }
    return std::nullopt;
}

void LuaManager::GCCollect() {
    // Uses the handle, so a collection request does not create a manager.
    auto* m = _instance.Get();
    if (m && m->_svr && m->_svr->GetState()) m->_svr->GetState()->FullGC();
}

// ---- self-boot ----

std::shared_ptr<engine::Coroutine> LuaManager::AutoBoot() {
    LuaManager* m = Instance();
    return Started(m->StartCoroutine(AutoBootRoutine(m)));
}

engine::Routine LuaManager::AutoBootRoutine(LuaManager* self) {
    // Each wait must finish before the next step: the environment needs the runtime, and launching
    // needs the path cache.
    co_await engine::WaitCoroutine(self->InternalSetup().get());
    co_await engine::WaitCoroutine(LoadBundles(nullptr).get());
    try {
        self->InternalSetupPluginEnv();
        LaunchPlugin(self->autoBootPlugin);
    } catch (const std::exception& e) {
        Debug::LogError(std::string("Lua self-boot stopped: ") + e.what());
    }
}

}  // namespace luahost
