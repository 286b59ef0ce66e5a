#pragma once
// Static helpers over plug-in chunk names ("plug://" + plug-in + "/" + path).
#include <string>

namespace luahost {

class LuaPluginUtil {
public:
    LuaPluginUtil() = default;

    static bool debug;

    // plug:// urls give the plug-in and the path behind its "/"; other urls give "" and the url.
    static void ExtractUrl(const std::string& url, std::string& plug, std::string& path);
    static bool ExistFile(const std::string& pluginName, const std::string& fileName);
    static bool ExistFile(const std::string& url);

    template <class V> static void Describe(V& v) {
        v.template Constructor<>();
        v.StaticField("debug", &LuaPluginUtil::debug);
        v.StaticMethod("ExtractUrl", &LuaPluginUtil::ExtractUrl);
        v.StaticMethod("ExistFile", static_cast<bool (*)(const std::string&, const std::string&)>(&LuaPluginUtil::ExistFile));
        v.StaticMethod("ExistFile", static_cast<bool (*)(const std::string&)>(&LuaPluginUtil::ExistFile));
    }
};

}  // namespace luahost
