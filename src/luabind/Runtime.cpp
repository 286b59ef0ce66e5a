/*
 * Sets up one Lua state by running named lists of registrars over it, then reports completion in a
 * later step. SetBindList has to fill the lists before Init, which works on copies of them. Init
 * leaves a pending flag, and the next Update turns it into the completion call. A registrar that
 * fails is logged and the rest still run.
 */
#include "luabind/Runtime.h"

#include <map>
#include <mutex>

#include "engine/Debug.h"
#include "luabind/ThriftModules.h"

namespace luabind {
namespace {

std::mutex listMutex;
// Built on first use, so a SetBindList from another file's static initialiser finds the map ready.
// Callers hold listMutex.
std::map<std::string, std::vector<Registrar>>& Lists() {
    static std::map<std::string, std::vector<Registrar>> lists;
    return lists;
}

struct RegistrarCall {
    const Registrar* registrar;
    std::string error;
};

// Runs one registrar in protected mode so that neither a C++ exception nor a Lua error
// escapes set-up.
int RunRegistrar(lua_State* L) {
    auto* call = static_cast<RegistrarCall*>(lua_touserdata(L, 1));
    // Drops the light userdata so that the registrar starts on an empty stack.
    lua_settop(L, 0);
    try {
        (*call->registrar)(L);
    } catch (const std::exception& e) {
        // The text leaves through the struct because lua_cpcall discards results.
        call->error = e.what();
    }
    return 0;
}

}  // namespace

void SetBindList(const std::string& name, std::vector<Registrar> registrars) {
    std::lock_guard lock(listMutex);
    Lists()[name] = std::move(registrars);
}

std::vector<Registrar> GetBindList(const std::string& name) {
    std::lock_guard lock(listMutex);
    auto it = Lists().find(name);
    return it == Lists().end() ? std::vector<Registrar>{} : it->second;
}

const std::vector<std::string>& BindListOrder() {
    static const std::vector<std::string> order = {"BindUnity", "BindUnityUI", "BindExtend", "BindCustom"};
    return order;
}

RuntimeServer::RuntimeServer() = default;
RuntimeServer::~RuntimeServer() = default;

void RuntimeServer::Init(ProgressFn progress, CompleteFn complete, int flags) {
    if (state_) {
        engine::Debug::LogWarning("The Lua runtime is already set up; a second set-up is ignored.");
        return;
    }
    state_ = std::make_unique<State>((flags & kExtraLibraries) != 0);
    lua_State* L = state_->L();
    if (flags & kRemoteDebugger) engine::Debug::LogWarning("The remote Lua debugger is not available on this host.");

    std::vector<Registrar> all;
    for (const auto& name : BindListOrder()) {
        // This is a copy, so the lock is not held while registrars run and one of them may call
        // SetBindList.
        auto list = GetBindList(name);
        all.insert(all.end(), list.begin(), list.end());
    }
    if (progress) progress(0);
    for (size_t i = 0; i < all.size(); ++i) {
        RegistrarCall call{&all[i], {}};
        if (lua_cpcall(L, &RunRegistrar, &call) != 0) {
            engine::Debug::LogError(std::string("Lua registration failed: ") + lua_tostring(L, -1));
            lua_pop(L, 1);
        } else if (!call.error.empty()) {
            engine::Debug::LogError("Lua registration failed: " + call.error);
        }
        // Three registrars report 33, 66 and 100.
        if (progress) progress(static_cast<int>((i + 1) * 100 / all.size()));
    }
    if (progress && all.empty()) progress(100);
    if (flags & kNativeModules) PreloadThriftModules(L);
    complete_ = std::move(complete);
    pending_ = true;
}

void RuntimeServer::Update() {
    if (!pending_) return;
    // Both flags change before the callback, so it sees IsInited true and a nested Update does
    // nothing.
    pending_ = false;
    completed_ = true;
    if (complete_) complete_();
}

LuaRef RuntimeServer::Start(const std::string& name) {
    if (!state_) {
        engine::Debug::LogError("The Lua runtime is not set up: cannot start " + name);
        return {};
    }
    return state_->Start(name);
}

}  // namespace luabind
