/*
 * Defines the two run modes and registers them by name for reflection; the underlying values are
 * fixed explicitly.
 */
#pragma once
#include "engine/Reflection.h"

namespace luahost {

enum class LuaRunMode : int { Editor = 0, AssetBundle = 1 };

}  // namespace luahost

template <> struct engine::Reflect<luahost::LuaRunMode> {
    template <class V> static void Describe(V& v) {
        v.Value("Editor", luahost::LuaRunMode::Editor);
        v.Value("AssetBundle", luahost::LuaRunMode::AssetBundle);
    }
};
