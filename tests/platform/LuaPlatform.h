#pragma once
// A real Lua state with the classes the runtime registers (the engine's, then the program's
// list in its order, this folder's among them), and helpers that run chunks on it.
#include <memory>
#include <string>

#include "luabind/Luabind.h"
#include "luahost/BindLists.h"
#include "platform/Types.h"
#include "support/LuaChunk.h"

namespace platformtest {

class LuaPlatform {
public:
    LuaPlatform() {
        platform::RegisterComponentTypes();
        state = std::make_unique<luabind::State>();
        for (const char* list : {"BindUnity", "BindCustom"})
            for (auto& e : luahost::BindList(list)) e.registrar(state->L());
    }

    // "" when the chunk ran, else its error.
    std::string Run(const std::string& code) {
        return testsupport::RunLua(*state, code);
    }
    // tostring(expr), or the error.
    std::string Eval(const std::string& expr) {
        std::string err = Run("__r = tostring(" + expr + ")");
        if (!err.empty()) return "error: " + err;
        return state->GetGlobal("__r").As<std::string>().value_or("?");
    }

    std::unique_ptr<luabind::State> state;
};

}  // namespace platformtest
