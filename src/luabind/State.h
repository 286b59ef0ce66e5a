#pragma once
// A Lua state with the host's chunk loader, and the operations host code runs on it.
//
// Chunks are served by one process-wide loader (name -> bytes): it is the first searcher of
// package.loaders, and dofile/loadfile go through it. A loaded chunk is named "@" + the name it
// was asked for, so errors and tracebacks show that name.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "luabind/Ref.h"

namespace luabind {

using ChunkLoader = std::function<std::optional<std::string>(const std::string& name)>;

// The last loader installed wins. With none (or an empty one), a chunk is the built-in text
// resource named by the chunk name with every "." turned into "/".
void SetChunkLoader(ChunkLoader loader);
std::optional<std::string> LoadChunkBytes(const std::string& name);

class State {
public:
    // Creates the state with the standard libraries (LuaJIT's ffi and jit modules too with
    // extraLibraries), the loader and the layer's helpers, and takes the calling thread as the
    // only one allowed into Lua.
    explicit State(bool extraLibraries = false);
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    lua_State* L() const { return L_; }
    const std::shared_ptr<detail::StateHandle>& Handle() const { return handle_; }
    bool OnMainThread() const { return handle_->OnMainThread(); }

    // Runs a chunk of source text in protected mode; false (logged) on any error.
    bool DoString(std::string_view code, const std::string& chunkName = "=(host)");
    // Runs the chunk `name` through the loader, then calls the global `main` when it is a
    // function and gives its first result. `main` is cleared before the chunk runs, so a chunk
    // without its own never calls an earlier one's. A name the loader does not find logs
    // "Can't find " + name and runs nothing; a chunk that does not compile throws Error with
    // the compiler's message; runtime errors are logged with a traceback.
    LuaRef Start(const std::string& name);

    LuaRef GetGlobal(const std::string& name) const;
    template <class V> void SetGlobal(const std::string& name, V&& value) {
        if (!detail::EnterLua(handle_.get())) return;
        PushResult<V>(L_, std::forward<V>(value));
        lua_setglobal(L_, name.c_str());
    }
    LuaTable Globals() const;
    void FullGC();

private:
    lua_State* L_ = nullptr;
    std::shared_ptr<detail::StateHandle> handle_;
    std::unique_ptr<detail::StateData> data_;
};

// Loads the chunk `name` through the loader and leaves it on the stack (1); leaves a "not
// found" message (0) or the compiler's message (-1).
int LoadChunk(lua_State* L, const char* name);

}  // namespace luabind
