#include "content/ContentLua.h"

#include "content/AssetBundleGroup.h"
#include "content/AssetBundleLoader.h"
#include "content/AssetBundlePack.h"
#include "content/DataLoader.h"
#include "content/PrefabLoader.h"
#include "content/SceneLoader.h"

namespace content {

std::vector<luabind::BindEntry> LuaBindings() {
    using luabind::Bind;
    return {
        Bind<AssetBundleGroup>("AssetBundleGroup"),
        Bind<AssetBundleLoader>("AssetBundleLoader"),
        Bind<AssetBundlePack>("AssetBundlePack"),
        Bind<DataLoader>("DataLoader"),
        Bind<PrefabLoader>("PrefabLoader"),
        Bind<SceneLoader>("SceneLoader"),
        Bind<AssetBundleGroup::Request>("AssetBundleGroup.Request"),
    };
}

}  // namespace content
