/*
 * Fetches one text asset through a temporary object that carries the request's name and callbacks.
 * Load fills these fields before StartLoad, which can fail at once when the bundle is absent;
 * otherwise the answer comes through the bundle's callback, and a delivered text ends with the
 * object's destruction.
 */
#include "content/DataLoader.h"

#include "content/AssetBundleGroup.h"
#include "content/AssetBundleLoader.h"
#include "engine/GameObject.h"
#include "engine/Resources.h"

namespace content {

void DataLoader::Load(const std::string& name, std::function<void(const std::string&)> loadEnd,
                      std::function<void(const std::string&)> loadFailed) {
    auto* go = engine::GameObject::Create(name + "Loader");
    auto* loader = go->AddComponent<DataLoader>();
    loader->name = name;
    loader->loadEnd = std::move(loadEnd);
    loader->loadFailed = std::move(loadFailed);
    loader->StartLoad();
}

void DataLoader::Fail() {
    if (loadFailed) loadFailed("No Exist File : " + name);
}

void DataLoader::StartLoad() {
    auto bundle = AssetBundleGroup::GetManager("Bundles")->GetBundleLoader("data_csv");
    if (!bundle) return Fail();  // no data bundle at all: the table is missing, not the host
    // The callback holds a handle instead of a plain pointer, because this object may be destroyed
    // during the load; neither Lua callback runs then.
    engine::Handle<DataLoader> self(this);
    bundle->LoadAssetAsync(name, engine::AssetType::TextAsset, [self](std::shared_ptr<engine::Asset> a) {
        DataLoader* me = self.Get();
        if (!me) return;
        if (a && a->text) {
            if (me->loadEnd) me->loadEnd(a->text->text());
            engine::Object::Destroy(me->gameObject());
        } else {
            me->Fail();
        }
    });
}

}  // namespace content
