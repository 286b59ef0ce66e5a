#pragma once
// The runtime server: owns the Lua state, runs the registrar lists and fills the preload table.
//
//     server.Init(onProgress, onComplete, luabind::kNativeModules);
//     ... every frame: server.Update();   // completion arrives on the first Update after Init
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "luabind/State.h"

namespace luabind {

enum RuntimeFlags : int {
    kRemoteDebugger = 1,   // not available on this host: logged and ignored
    kExtraLibraries = 2,   // LuaJIT's ffi and jit modules
    kNativeModules = 4,    // package.preload gets the three native modules
};

// A registrar creates one class's Lua surface on the state.
using Registrar = std::function<void(lua_State*)>;

// Process-wide registrar lists by name; a later call replaces the list.
void SetBindList(const std::string& name, std::vector<Registrar> registrars);
// The list of that name; an absent list is empty.
std::vector<Registrar> GetBindList(const std::string& name);
// The names run at set-up, in this order ("BindExtend" is a slot no list fills today).
const std::vector<std::string>& BindListOrder();

class RuntimeServer {
public:
    using ProgressFn = std::function<void(int percent)>;
    using CompleteFn = std::function<void()>;

    RuntimeServer();
    ~RuntimeServer();
    RuntimeServer(const RuntimeServer&) = delete;
    RuntimeServer& operator=(const RuntimeServer&) = delete;

    // Creates the state, runs every registrar of the lists in order (reporting 0..100), then
    // the native modules for kNativeModules. Runs once: a second call is logged and ignored.
    void Init(ProgressFn progress, CompleteFn complete, int flags);
    // Delivers the completion once, on the first call after Init (call it once per frame).
    void Update();
    bool IsStarted() const { return state_ != nullptr; }
    bool IsInited() const { return completed_; }

    State* GetState() const { return state_.get(); }
    lua_State* L() const { return state_ ? state_->L() : nullptr; }
    // The start operation: see State::Start. Nothing before Init.
    LuaRef Start(const std::string& name);

private:
    std::unique_ptr<State> state_;
    CompleteFn complete_;
    bool pending_ = false;
    bool completed_ = false;
};

}  // namespace luabind
