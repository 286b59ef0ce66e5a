/*
 * Turns a Lua value into an engine wait and calls a Lua function when the wait is over. WaitFor
 * picks a small routine by the value's type, and Run awaits it before making the call. WaitFor is
 * an ordinary function that runs before StartCoroutine, so a value it cannot wait on throws
 * straight to the caller of ExecuteWhen.
 */
#include "luahost/LuaCoroutine.h"

#include <stdexcept>

#include "content/AssetBundleGroup.h"
#include "engine/AsyncOperation.h"

namespace luahost {
namespace {

engine::Routine WaitFrame() { co_await engine::NextFrame{}; }
engine::Routine WaitSeconds(float s) { co_await engine::WaitForSeconds(s); }
engine::Routine WaitRequest(std::shared_ptr<engine::CustomYieldInstruction> i) { co_await engine::WaitCustom(std::move(i)); }
engine::Routine WaitOp(std::shared_ptr<engine::AsyncOperation> op) { co_await engine::WaitOperation(std::move(op)); }
// The parameter is held by value in the coroutine's frame, which keeps the handle alive while the
// wait uses the raw pointer.
engine::Routine WaitRoutine(std::shared_ptr<engine::Coroutine> c) { co_await engine::WaitCoroutine(c.get()); }

// The routine that waits as the engine would on the Lua value.
engine::Routine WaitFor(const luabind::LuaRef& instruction) {
    lua_State* L = instruction.GetState();
    if (!L || instruction.IsNil()) return WaitFrame();
    if (auto seconds = instruction.As<float>()) return WaitSeconds(*seconds);
    instruction.Push(L);
    // Takes the pushed value off the stack on every way out, the throw included, after the result
    // has been read.
    struct Pop {
        lua_State* L;
        ~Pop() { lua_pop(L, 1); }
    } pop{L};
    using Request = content::AssetBundleGroup::Request;
    if (luabind::IsObjectAt<Request>(L, -1)) return WaitRequest(luabind::Stack<std::shared_ptr<Request>>::Get(L, -1));
    if (luabind::IsObjectAt<engine::AsyncOperation>(L, -1))
        return WaitOp(luabind::Stack<std::shared_ptr<engine::AsyncOperation>>::Get(L, -1));
    if (luabind::IsObjectAt<engine::Coroutine>(L, -1))
        return WaitRoutine(luabind::Stack<std::shared_ptr<engine::Coroutine>>::Get(L, -1));
    throw std::invalid_argument("ExecuteWhen cannot wait on a " + luabind::TypeNameAt(L, -1));
}

}  // namespace

void LuaCoroutine::ExecuteWhen(luabind::LuaRef instruction, luabind::LuaFunction func, luabind::LuaRef param) {
    StartCoroutine(Run(WaitFor(instruction), std::move(func), std::move(param)));
}

engine::Routine LuaCoroutine::Run(engine::Routine wait, luabind::LuaFunction func, luabind::LuaRef param) {
    co_await std::move(wait);
    if (!func.IsNil()) func.Call(param);
}

}  // namespace luahost
