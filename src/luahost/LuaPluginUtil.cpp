/*
 * Splits plug-in urls and turns chunk names into the slash form that LuaManager::ExistFile is
 * asked with.
 */
#include "luahost/LuaPluginUtil.h"

#include "luahost/LuaManager.h"

namespace luahost {

bool LuaPluginUtil::debug = false;

void LuaPluginUtil::ExtractUrl(const std::string& url, std::string& plug, std::string& path) {
    static const std::string prefix = "plug://";
    if (url.rfind(prefix, 0) != 0) {
        plug.clear();
        path = url;
        return;
    }
    std::string rest = url.substr(prefix.size());
    auto slash = rest.find('/');
    // No "/" behind the plug-in: the whole rest names the plug-in and the path is empty.
    plug = rest.substr(0, slash);
    path = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
}

bool LuaPluginUtil::ExistFile(const std::string& pluginName, const std::string& fileName) {
    std::string file = fileName;
    // The size test comes first because size() - 4 would wrap around on a shorter name.
    auto ends = [&](const char* t) { return file.size() >= 4 && file.compare(file.size() - 4, 4, t) == 0; };
    // The extension must go before dots become slashes: "ui.main.lua" is cut to "ui.main" and then
    // becomes "ui/main".
    if (ends(".lua") || ends(".txt")) file.resize(file.size() - 4);
    for (char& c : file)
        if (c == '.') c = '/';
    return LuaManager::ExistFile(pluginName, file);
}

bool LuaPluginUtil::ExistFile(const std::string& url) {
    std::string plug, path;
    ExtractUrl(url, plug, path);
    if (plug.empty()) return false;
    return ExistFile(plug, path);
}

}  // namespace luahost
