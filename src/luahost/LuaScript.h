#pragma once
// A Lua-bound component that names its Lua class by a fixed identifier and binds an instance
// of it when the component is created.
#include <string>

#include "luahost/LuaMonoBehaviour.h"

namespace luahost {

class LuaScript : public LuaMonoBehaviour {
public:
    std::string guid;


    template <class V> static void Describe(V& v) {
        v.template Base<LuaMonoBehaviour>();
        v.Field("guid", &LuaScript::guid);
    }

protected:
    void Awake() override;
};

}  // namespace luahost
