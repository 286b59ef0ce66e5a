/*
 * Builds the ordered lists of class registrars that the binding layer runs. BindList gathers the
 * entries known here for a list, appends those AddBindings stored, drops the ones without a
 * registrar and sorts the engine and custom lists by their fixed name orders. InstallBindLists
 * does this for the three list names and passes on the registrars alone. Stored additions share
 * one map behind a mutex. An install takes a snapshot, so an addition made after it has no effect
 * until the next install.
 */
#include "luahost/BindLists.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "content/ContentLua.h"
#include "startup/StartupLua.h"

namespace luahost {
namespace {

// Guards the map behind Added, which does no locking itself: the caller holds this mutex for as
// long as it uses the reference.
std::mutex addedMutex;
std::map<std::string, std::vector<luabind::BindEntry>>& Added() {
    // Built on first use, so a call made during another file's static initialisation still finds a
    // constructed map.
    static std::map<std::string, std::vector<luabind::BindEntry>> added;
    return added;
}

// Entries in the order of `order`; names it does not hold follow, in arrival order.
std::vector<luabind::BindEntry> Ordered(std::vector<luabind::BindEntry> entries, const std::vector<std::string>& order) {
    // The rank is the name's index in the order; a name that is not found gives order.size(). In
    // EngineOrder "Collider" ranks 2 and "BoxCollider" 3, while an unlisted name ranks 39, behind
    // the last listed one at 38.
    auto rank = [&](const luabind::BindEntry& e) {
        auto it = std::find(order.begin(), order.end(), e.name);
        return static_cast<size_t>(it - order.begin());
    };
    // Unlisted names share one rank, so the sort has to be stable to keep them in arrival order.
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
    return entries;
}

}  // namespace

// Names are matched exactly against the entries' names. A misspelt one sends its entry to the
// tail, where a base could end up behind its subclasses; a new subclass is therefore added below
// its base, as "MeshRenderer" is below "Renderer".
const std::vector<std::string>& EngineOrder() {
    static const std::vector<std::string> order = {
        "Object", "Component", "Collider", "BoxCollider", "Bounds", "Caching", "Collision",
        "EffectCollisionInfo", "Color", "Color32", "GameObject", "Input", "KeyCode", "Material",
        "Renderer", "MeshRenderer", "Behaviour", "MonoBehaviour", "PlayerPrefs", "Quaternion",
        "RaycastHit", "Rect", "Screen", "Sprite", "SpriteRenderer", "Texture", "Texture2D", "Time",
        "Transform", "Vector2", "Vector3", "Vector4", "Physics", "Camera", "AsyncOperation",
        "AnimationCurve",
        // Beyond the engine list: the host's quit and console, which the game's scripts use, and
        // the names of the asset kinds that bundle loaders are asked for.
        "Application", "Debug", "AssetType"};
    return order;
}

// A name without an entry does no harm, because the sort looks entries up in this list and not the
// other way round.
const std::vector<std::string>& CustomOrder() {
    // The program's classes by their Lua names; the toolkit's and other libraries' classes
    // that are not named here take their place when those libraries exist.
    static const std::vector<std::string> order = {
    "AssetBundleGroup", "AssetBundleLoader", "AssetBundlePack", "LuaCoroutine", "LuaLauncher",
    "LuaManager", "LuaMonoBehaviour", "LuaPluginUtil", "NTCPListener", "ItemDealerAdapter",
    "DontDestroyObject", "ImageCapture", "MonoBehaviourDelegate", "OneInstance",
    "AnimationCurveAttacher", "AtlasAttacher", "CameraShakeEffect", "CameraShakeRotEffect",
    "IntButton", "IntTransformButton", "MaterialAttacher", "MonoBehaviourAttacher",
    "ScrollViewToCenter", "TextureAttacher", "ThroughNameButton", "TransformAttacher",
    "UISimpleButton", "UISimpleDrag", "UISimpleTooltip", "UISimpleTouch", "UITweenerAttacher",
    "BattleDmgText1", "CameraShakeManager", "CameraSuperSkillFocus", "SkillBase",
    "SkillBulletByTimer", "SkillChargeBullet", "SkillChargeBulletAll",
    "SkillChargeBulletDelayDestroy", "SkillChargeBulletPre", "SkillHorizonMoveCustom",
    "SkillLineRendererSequence", "SkillLineRendererSequenceDelay", "SkillNewBulletByTimer",
    "SkillNewHitByTimer", "SkillNewHitByTimerAll", "SkillNewTraceBulletByTimer",
    "SkillRandomTrailLast", "SkillSimpleBullet", "SkillSimpleCircleMoveAll",
    "SkillSimpleCircleMoveAllHitHoriz", "SkillSimpleCircleMoveAllHoriz",
    "SkillSimpleCircleMoveCharge", "SkillSimpleMoveAll", "SkillSimpleNew", "SkillSimpleNew2Delay",
    "SkillSimpleNew2", "SkillSimpleNew3Delay", "SkillSimpleNewAll", "SkillSimpleParticle",
    "SkillSimpleParticleHit", "SkillSimpleScaleLine", "SkillSimpleThrow", "SkillSimpleThrowAll",
    "CharacterShowSlot", "CharacterUtil", "ShipBodySlot", "UITweener", "CameraAnalogGlitch",
    "CameraDigitalGlitch", "CameraFringe", "CameraPointBlur", "GameCoinEffect",
    "GameCoinEffectItem", "FontReplace", "LocalizeLabel", "AudioManager", "ClipManager",
    "SlotPageLights", "SlotPageRoller", "SlotPageSticker", "TButtonAll", "TButtonOnly",
    "TButtonParentOnly", "FirstLoadingPage", "GameUtil", "LoginDialog", "IntDragDropItem",
    "RenderPanelClip", "ShipPanelChip", "ShipPanelSetter", "SkeletonGhostColor",
    "SkeletonGhostScanDodge", "SkeletonGhostVintage", "SkeletonGhostVintageColor",
    "SpinePanelClip", "SpriteNumberLabel", "SpriteNumberLabel2", "TweenIntText", "TweenUITextureX",
    "AdjustUtil", "HuaweiAdjustUtil", "AppsflyerUtil", "ScriptVersion1201", "ScriptVersion1202",
    "Deeplink", "GameSettings", "GameSystem", "Tools", "CountlyUtil", "FacebookUtil",
    "FirebaseUtil", "AppleSignIn", "GameService", "HelpshiftUtil", "HuaweiUtil", "IAPManager",
    "DataLoader", "LogOutput", "NativeText", "PrefabLoader", "SceneLoader", "LoadingData",
    "ServerInfoSubData", "VersionInfoData", "VersionInfoDetailData", "NotificationManager",
    "T3PayUtil", "CacheUtil", "NATUtil", "WebImageRequest", "WebTextRequest", "WebURLUtil",
    "AssetBundleGroup.Request", "UIRoot", "UIRect", "UIWidget", "UIWidgetContainer", "UICamera",
    "UILabel", "UIPanel", "UIBasicSprite", "UISprite", "UICircleSprite", "UIRectSprite",
    "UITexture", "UIGrid", "UITable", "TweenAlpha", "TweenColor", "TweenPosition",
    "TweenRotation", "TweenScale", "TweenSpineColor", "TweenSpinesColor", "TweenMaterialFloat",
    "TweenMaterialColor", "TweenWidth", "TweenHeight", "TweenTimeScale", "TweenFitFov",
    "TweenUIPanelClipValue", "TweenVolume", "EventDelegate", "UIScrollView", "UIDragScrollView",
    "UIAtlas", "UIProgressBar", "UISlider", "NetEngine.io.NetEngineWrapper", "NetEngine.BinUtils",
    "NetEngine.utils.AsynHttpRequest", "UnityThreadRunner", "NetEngine.LogUtils",    };
    return order;
}

// Names are compared within the additions to the same list. A replacement goes to the end and does
// not take over the old position, which shows just for names that the list's order does not hold.
void AddBindings(const std::string& list, std::vector<luabind::BindEntry> entries) {
    std::lock_guard lock(addedMutex);
    auto& l = Added()[list];
    for (auto& e : entries) {
        auto same = [&](const luabind::BindEntry& o) { return o.name == e.name; };
        // The old entry goes before the new one is appended. The other way round, the new one
        // would match its own name and be erased as well, and e.name can no longer be relied on
        // once e has been moved from.
        l.erase(std::remove_if(l.begin(), l.end(), same), l.end());
        l.push_back(std::move(e));
    }
}

// "BindUnityUI" has no entries of its own and no order, so it returns its additions as they
// arrived. An unknown name without additions gives an empty list.
std::vector<luabind::BindEntry> BindList(const std::string& list) {
    std::vector<luabind::BindEntry> entries;
    if (list == "BindUnity") entries = EngineBindings();
    if (list == "BindCustom") {
        // The sequence of the parts decides just the order of names that CustomOrder lacks; the
        // sort settles the rest.
        for (auto* part : {&startup::LuaBindings, &content::LuaBindings, &LuaHostBindings})
            for (auto& e : part()) entries.push_back(std::move(e));
    }
    {
        // The block ends the lock before the filtering and sorting. The stored entries are copied,
        // not moved, so a later call finds them again.
        std::lock_guard lock(addedMutex);
        auto it = Added().find(list);
        if (it != Added().end()) entries.insert(entries.end(), it->second.begin(), it->second.end());
    }
    // Lines of a folder's table that only templates use have no registrar.
    std::erase_if(entries, [](const luabind::BindEntry& e) { return !e.registrar; });
    if (list == "BindUnity") return Ordered(std::move(entries), EngineOrder());
    if (list == "BindCustom") return Ordered(std::move(entries), CustomOrder());
    return entries;
}

void InstallBindLists() {
    for (const char* name : {"BindUnity", "BindUnityUI", "BindCustom"}) {
        std::vector<luabind::Registrar> registrars;
        // The registrars are moved out of this call's own copies, so a repeated install can build
        // the full lists anew.
        for (auto& e : BindList(name)) registrars.push_back(std::move(e.registrar));
        luabind::SetBindList(name, std::move(registrars));
    }
}

}  // namespace luahost
