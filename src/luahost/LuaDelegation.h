#pragma once
// Lua values as typed host callbacks. One checkDelegate per callback type: the binding layer's
// pattern, instantiated for each std::function type a registered member takes. The network
// callbacks are the network engine's own types and go through the same pattern.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "luabind/Callback.h"

namespace engine {
class Object;
class GameObject;
class Transform;
}  // namespace engine

namespace luahost {

// The host-side shapes of the callbacks that Lua passes to registered members.
using Action = std::function<void()>;
using ActionObject = std::function<void(engine::Object*)>;
using ActionGameObjects = std::function<void(std::vector<engine::GameObject*>)>;
using ActionTransform = std::function<void(engine::Transform*)>;
using ActionBool = std::function<void(bool)>;
using ActionInt = std::function<void(int)>;
using ActionString = std::function<void(const std::string&)>;
using ActionFloatFloat = std::function<void(float, float)>;
using ActionIntTransform = std::function<void(int, engine::Transform*)>;
using ActionIntVector3 = std::function<void(int, engine::Vector3)>;
using ActionIntBool = std::function<void(int, bool)>;
using ActionIntFloat = std::function<void(int, float)>;
using ActionIntInt = std::function<void(int, int)>;
using ActionIntString = std::function<void(int, const std::string&)>;
using CompareTransforms = std::function<int(engine::Transform*, engine::Transform*)>;
using CompareInts = std::function<int(int, int)>;
using IntFunc = std::function<int()>;
using IntPredicate = std::function<bool(int)>;

class LuaDelegation {
public:
    // 0 use or replace, 1 add ({"+=", f}), 2 remove ({other, f}); see luabind::checkDelegate.
    template <class Sig> static int checkDelegate(lua_State* L, int stackPos, std::function<Sig>& out) {
        return luabind::checkDelegate(L, stackPos, out);
    }
};

}  // namespace luahost
