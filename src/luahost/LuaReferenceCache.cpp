/*
 * Answers identifier lookups from a table that the first lookup loads. Loading turns every failure
 * into a logged error and an empty answer, so callers see no exception from it.
 */
#include "luahost/LuaReferenceCache.h"

#include <nlohmann/json.hpp>

#include "content/AssetBundleLoader.h"
#include "engine/Debug.h"
#include "engine/Resources.h"
#include "luahost/LuaManager.h"

namespace luahost {

std::map<std::string, std::string> LuaReferenceCache::_dict;
bool LuaReferenceCache::_loaded = false;

bool LuaReferenceCache::Load() {
    try {
        auto* group = LuaManager::bundleManager();
        auto loader = group ? group->GetBundleLoader("refcache") : nullptr;
        if (!loader) throw std::runtime_error("AssetBundle has not been loaded : refcache");
        auto text = loader->LoadAsset<engine::TextAsset>("Assets/refCache.json");
        if (!text) throw std::runtime_error("The bundle refcache has no Assets/refCache.json");
        auto j = nlohmann::json::parse(text->text());
        if (!j.is_object()) throw std::runtime_error("Assets/refCache.json is not a JSON object");
        std::map<std::string, std::string> dict;
        // Entries whose value is not a string are dropped, because get<std::string> would throw on
        // them and lose the whole table.
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it->is_string()) dict[it.key()] = it->get<std::string>();
        // The shared table is replaced only after the whole file has been read, so a failure
        // midway leaves no partial table.
        _dict = std::move(dict);
        _loaded = true;
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("Lua reference table: ") + e.what());
    }
    return _loaded;
}

std::string LuaReferenceCache::GUIDToPath(const std::string& guid) {
    // A failed load leaves _loaded false, so the next lookup tries again and logs again.
    if (!_loaded && !Load()) return {};
    auto it = _dict.find(guid);
    return it == _dict.end() ? std::string() : it->second;
}

void LuaReferenceCache::Reset() {
    _dict.clear();
    _loaded = false;
}

}  // namespace luahost
