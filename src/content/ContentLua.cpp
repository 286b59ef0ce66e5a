#include "content/ContentLua.h"

#include "luabind/EngineAssets.h"

#include <any>

#include "content/AssetBundleGroup.h"
#include "content/AudioManager.h"
#include "content/ClipManager.h"
#include "content/AssetBundleLoader.h"
#include "content/AssetBundlePack.h"
#include "content/DataLoader.h"
#include "content/HideWhenSceneUnloaded.h"
#include "content/PrefabLoader.h"
#include "content/SceneLoader.h"

namespace content {
namespace {
// A request's result as Lua sees it: the open bundle, the engine object (the scene loader),
// a text, flag or number, else nil.
struct LuaValue {
    std::any v;
};
}  // namespace
}  // namespace content

namespace luabind {
template <> struct IsSpecial<content::LuaValue> : std::true_type {};
template <> struct Stack<content::LuaValue> {
    using Storage = content::LuaValue;
    static Storage Get(lua_State* L, int idx) {
        switch (lua_type(L, idx)) {
            case LUA_TBOOLEAN: return {lua_toboolean(L, idx) != 0};
            case LUA_TNUMBER: return {double(lua_tonumber(L, idx))};
            case LUA_TSTRING: return {std::string(lua_tostring(L, idx))};
            default: return {};
        }
    }
    static bool Is(lua_State*, int) { return true; }
    static Storage& Ref(Storage& s) { return s; }
    static void Push(lua_State* L, const content::LuaValue& value) {
        const std::any& v = value.v;
        if (auto* b = std::any_cast<std::shared_ptr<engine::AssetBundle>>(&v)) return luabind::Push(L, *b);
        if (auto* o = std::any_cast<engine::Handle<engine::Object>>(&v)) return luabind::Push(L, o->Get());
        if (auto* s = std::any_cast<std::string>(&v)) return luabind::Push(L, *s);
        if (auto* f = std::any_cast<bool>(&v)) return luabind::Push(L, *f);
        if (auto* i = std::any_cast<int>(&v)) return luabind::Push(L, *i);
        if (auto* d = std::any_cast<double>(&v)) return luabind::Push(L, *d);
        lua_pushnil(L);
    }
};
}  // namespace luabind

namespace content {
namespace {
using Request = AssetBundleGroup::Request;
using LuaDone = std::function<void(LuaValue)>;

// The host keeps onDone as a list of handlers; Lua sees one combinable callback field, so each
// side's handlers are wrapped for the other and unwrapped again, keeping the identity that
// "-=" needs.
struct FromLua {
    LuaDone f;
    void operator()(const std::any& v) const { f(LuaValue{v}); }
};
struct FromHost {
    Request::DoneHandler h;
    void operator()(LuaValue v) const {
        if (h) h(v.v);
    }
};

LuaDone GetOnDone(Request& r) {
    luabind::Multicast<void(LuaValue)> all;
    for (const auto& h : r.onDone) {
        if (!h) continue;
        if (auto* l = h.target<FromLua>()) all.list.push_back(l->f);
        else all.list.push_back(FromHost{h});
    }
    if (all.list.empty()) return {};
    if (all.list.size() == 1) return all.list.front();
    return all;
}

void SetOnDone(Request& r, const LuaDone& f) {
    r.onDone.clear();
    for (const auto& cb : luabind::Callbacks(f)) {
        if (auto* h = cb.target<FromHost>()) r.onDone.push_back(h->h);
        else r.onDone.push_back(FromLua{cb});
    }
}

LuaValue GetValue(Request& r) { return {r.value()}; }

void RequestExtras(luabind::ClassBuilder<Request>& c) {
    c.Property("value", &GetValue, nullptr);
    c.Property("onDone", &GetOnDone, &SetOnDone);
}

// The clip list arrives as a Lua table: its values, as text, in the table's order.
void ClipManagerExtras(luabind::ClassBuilder<ClipManager>& c) {
    c.StaticMethod("LoadClipsFromBundle", [](luabind::LuaTable table, const std::string& bundleName,
                                             std::function<void()> endAction) {
        std::vector<std::string> names;
        for (auto& [k, v] : table.Pairs()) {
            if (auto s = v.As<std::string>()) names.push_back(*s);
        }
        ClipManager::LoadClipsFromBundle(names, bundleName, std::move(endAction));
    });
}

}  // namespace

std::vector<luabind::BindEntry> LuaBindings() {
    using luabind::Bind;
    using luabind::TemplateOnly;
    return {
        Bind<AssetBundleGroup>(),
        Bind<AssetBundleLoader>(),
        Bind<AssetBundlePack>(),
        Bind<DataLoader>(),
        Bind<PrefabLoader>(),
        Bind<SceneLoader>(),
        Bind<Request>(&RequestExtras),
        Bind<AudioManager>(),
        Bind<ClipManager>(&ClipManagerExtras),
        TemplateOnly<HideWhenSceneUnloaded>(),
    };
}

}  // namespace content
