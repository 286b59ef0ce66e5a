/*
 * Lower-cases a copy of the name, so "Shop" gives "shop".
 */
#include "luahost/PluginName.h"

#include <cctype>

namespace luahost {

std::string PluginKey(const std::string& pluginName) {
    std::string key = pluginName;
    // std::tolower is undefined for negative values, hence the unsigned char cast.
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

}  // namespace luahost
