/*
 * Builds the list of the folder's types that luabind registers, one entry per class.
 * LocalizeLabel's entry also carries a builder function, LocalizeLabelExtras, which adds a
 * SetTextDict that takes a Lua table. That function walks the table and turns keys and values into
 * strings through TextOf before it calls the host's method.
 */
#include "startup/StartupLua.h"

#include "luabind/Ref.h"
#include "startup/CacheUtil.h"
#include "startup/DontDestroyObject.h"
#include "startup/GameBuildSettings.h"
#include "startup/GameSettings.h"
#include "startup/GameSystem.h"
#include "startup/ImageCapture.h"
#include "startup/LoadingData.h"
#include "startup/LocalizeLabel.h"
#include "startup/MobileOrientation.h"
#include "startup/MonoBehaviourDelegate.h"
#include "startup/NATUtil.h"
#include "startup/NativeText.h"
#include "startup/OneInstance.h"
#include "startup/VersionInfoData.h"
#include "startup/WebImageRequest.h"
#include "startup/WebTextRequest.h"
#include "startup/WebURLUtil.h"

namespace startup {
namespace {

// A Lua value's own text form, as Lua's tostring gives it.
std::string TextOf(const luabind::LuaRef& value) {
    // A reference without a state has nothing to call tostring on, so it answers as Lua's nil
    // would.
    lua_State* L = value.GetState();
    if (!L) return "nil";
    lua_getglobal(L, "tostring");
    value.Push(L);
    std::string text;
    // The protected call keeps an error in a __tostring metamethod from leaving this function; the
    // text is then empty.
    if (lua_pcall(L, 1, 1, 0) == 0) {
        // The length is taken along so that a string holding NUL bytes is copied whole.
        size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        if (s) text.assign(s, n);
    }
    // Success leaves one result and failure one message, so a single pop balances the stack either
    // way.
    lua_pop(L, 1);
    return text;
}

// Lua hands the table itself; the host takes its pairs as texts, in the table's own order.
void LocalizeLabelExtras(luabind::ClassBuilder<LocalizeLabel>& c) {
    c.StaticMethod("SetTextDict", +[](const luabind::LuaTable& table) {
        // A list keeps keys that become equal as text: 1 and "1" give two pairs, both with the key
        // "1".
        std::vector<std::pair<std::string, std::string>> pairs;
        for (auto& [key, value] : table.Pairs()) pairs.emplace_back(TextOf(key), TextOf(value));
        LocalizeLabel::SetTextDict(pairs);
    });
}

}  // namespace

std::vector<luabind::BindEntry> LuaBindings() {
    using luabind::Bind;
    using luabind::TemplateOnly;
    return {
        Bind<DontDestroyObject>(),
        Bind<ImageCapture>(),
        Bind<MonoBehaviourDelegate>(),
        Bind<OneInstance>(),
        Bind<LogOutput>(),
        Bind<LoadingData>(),
        Bind<ServerInfoSubData>(),
        Bind<VersionInfoData>(),
        Bind<VersionInfoDetailData>(),
        Bind<WebTextRequest>(),
        Bind<WebImageRequest>(),
        Bind<CacheUtil>(),
        Bind<NativeText>(),
        Bind<GameSettings>(),
        Bind<GameSystem>(),
        Bind<Tools>(),
        Bind<Deeplink>(),
        Bind<LocalizeLabel>(&LocalizeLabelExtras),
        Bind<NATUtil>(),
        Bind<WebURLUtil>(),
        TemplateOnly<GameBuildSettings>(),
        TemplateOnly<MobileOrientation>(),
    };
}

}  // namespace startup
