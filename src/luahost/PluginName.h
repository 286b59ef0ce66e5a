#pragma once
// The one rule for plug-in names: a plug-in is its bundle, and bundle names are lower case, so
// every lookup by plug-in name goes through the lower-cased name.
#include <string>

namespace luahost {

std::string PluginKey(const std::string& pluginName);

}  // namespace luahost
