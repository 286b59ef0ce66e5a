#pragma once
// Identifier -> asset path of a Lua class file, read once from "Assets/refCache.json" in the
// plug-in bundle "refcache".
#include <map>
#include <string>

namespace luahost {

class LuaReferenceCache {
public:
    // "" for an identifier the table does not hold (or when the table cannot be read, logged).
    static std::string GUIDToPath(const std::string& guid);
    // Forgets the table (a new host in tests).
    static void Reset();

private:
    static bool Load();
    static std::map<std::string, std::string> _dict;
    static bool _loaded;
};

}  // namespace luahost
