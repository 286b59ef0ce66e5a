#pragma once
// Engine values with a form of their own in Lua. A loaded bundle asset reaches scripts as the
// object it holds (a template as its GameObject, a text as its TextAsset, and so on), never as
// the loader's wrapper; a bundle's 128-bit hash is its text of 32 hex digits.
#include <memory>

#include "engine/AssetBundle.h"
#include "engine/AssetBundleManifest.h"
#include "engine/AudioClip.h"
#include "engine/GameObject.h"
#include "engine/Hash128.h"
#include "engine/Resources.h"
#include "engine/Texture2D.h"
#include "engine/Transform.h"  // GameObject's description
#include "luabind/Stack.h"

namespace luabind {

template <> struct IsSpecial<engine::Hash128> : std::true_type {};
template <> struct Stack<engine::Hash128> {
    using Storage = engine::Hash128;
    static Storage Get(lua_State* L, int idx) {
        if (lua_type(L, idx) == LUA_TSTRING) {
            size_t n = 0;
            const char* s = lua_tolstring(L, idx, &n);
            if (auto h = engine::Hash128::Parse(std::string_view(s, n))) return *h;
        }
        throw ArgError(idx, "hash", TypeNameAt(L, idx), "the hash as 32 hex digits expected");
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
    static Storage& Ref(Storage& s) { return s; }
    static void Push(lua_State* L, const engine::Hash128& h) {
        std::string text = h.ToString();
        lua_pushlstring(L, text.data(), text.size());
    }
};

template <> struct Stack<std::shared_ptr<engine::Asset>> {
    using Storage = std::shared_ptr<engine::Asset>;
    // Scripts hand assets back as the objects they were given; only nil converts back.
    static Storage Get(lua_State* L, int idx) {
        if (lua_isnil(L, idx) || lua_isnone(L, idx)) return nullptr;
        Mismatch(L, idx, "nil");
    }
    static bool Is(lua_State* L, int idx) { return lua_isnil(L, idx) || lua_isnone(L, idx); }
    static Storage& Ref(Storage& s) { return s; }
    static void Push(lua_State* L, const Storage& a) {
        if (!a) return lua_pushnil(L);
        if (a->gameObject) return Stack<engine::GameObject*>::Push(L, a->gameObject.Get());
        if (a->text) return Stack<std::shared_ptr<engine::TextAsset>>::Push(L, a->text);
        if (a->audioClip) return Stack<std::shared_ptr<engine::AudioClip>>::Push(L, a->audioClip);
        if (a->texture) return Stack<std::shared_ptr<engine::Texture2D>>::Push(L, a->texture);
        if (a->manifest) return Stack<std::shared_ptr<engine::AssetBundleManifest>>::Push(L, a->manifest);
        lua_pushnil(L);
    }
};

}  // namespace luabind
