#pragma once
// Lets Lua wait for a frame-stepped wait object and be called back.
#include "engine/Component.h"
#include "engine/Routine.h"
#include "luabind/Ref.h"

namespace luahost {

class LuaCoroutine : public engine::MonoBehaviour {
public:
    // Waits on the instruction as the engine waits on a yielded value, then calls func(param).
    // The instruction: nil (one frame), a number of scaled seconds, a content request, an
    // asynchronous operation or a routine handle. Anything else raises an error.
    void ExecuteWhen(luabind::LuaRef instruction, luabind::LuaFunction func, luabind::LuaRef param);


    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Method("ExecuteWhen", &LuaCoroutine::ExecuteWhen);
    }

private:
    static engine::Routine Run(engine::Routine wait, luabind::LuaFunction func, luabind::LuaRef param);
};

}  // namespace luahost
