/*
 * Lookups return plain transform pointers, with null for a template that could not be found, so
 * callers test the result before use. The functions are static and keep no state between calls.
 */
#pragma once
// Object templates from the bundles of the group "Bundles", by the logical bundle names Lua
// uses, and from the built-in resources.
#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/Transform.h"

namespace content {

class PrefabLoader : public engine::MonoBehaviour {
public:
    using Finished = std::function<void(engine::Transform*)>;

    // Get, GetFromBundle, LoadFromBundle and Load pass their bundle name through this mapping.
    static std::string resolveBundleName(const std::string& preBundleName);
    static engine::Transform* Get(const std::string& bundleName, const std::string& fileName);
    static engine::Transform* GetFromBundle(const std::string& bundleName, const std::string& fileName);
    // Reports failure by calling finishedCallback with null.
    static void LoadFromBundle(const std::string& bundleName, const std::string& fileName, Finished finishedCallback);
    // A found template goes to finishedCallback, anything else to failedCallback; either may be
    // empty.
    static void Load(const std::string& bundleName, const std::string& fileName, Finished finishedCallback,
                     std::function<void()> failedCallback);
    // Takes the real bundle name: "prefab_ship" is not turned into "guild" here.
    static void ReloadBundle(const std::string& bundleName, std::function<void()> finishedCallback);
    static engine::Transform* LoadFromResources(const std::string& path);


    // GetFromBundle and LoadFromBundle are not registered; scripts reach them through Get and
    // Load.
    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.StaticMethod("Get", &PrefabLoader::Get);
        v.StaticMethod("Load", &PrefabLoader::Load);
        v.StaticMethod("ReloadBundle", &PrefabLoader::ReloadBundle);
        v.StaticMethod("LoadFromResources", &PrefabLoader::LoadFromResources);
        v.StaticMethod("resolveBundleName", &PrefabLoader::resolveBundleName);
    }
};

}  // namespace content
