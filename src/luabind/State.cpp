/*
 * Creates a Lua state, feeds it chunks and runs host requests on it. Lookups from require, dofile,
 * loadfile and Start meet in LoadChunk, which gets the text from LoadChunkBytes, leaves a function
 * or a message on the stack and returns 1, 0 or -1 for its caller to act on. The loader is shared
 * by the process under a mutex, while a State belongs to the thread that created it. The
 * constructor attaches its data before chunks can run; the destructor detaches the handle before
 * closing.
 */
#include "luabind/State.h"

#include <mutex>

#include "engine/Debug.h"
#include "engine/Resources.h"
#include "luabind/detail/Internal.h"

namespace luabind {


namespace {

std::mutex loaderMutex;
// Callers hold loaderMutex. The static is constructed on first use, so a loader can be set even
// during static initialisation.
ChunkLoader& Loader() {
    static ChunkLoader loader;
    return loader;
}

std::optional<std::string> BuiltinChunk(const std::string& name) {
    std::string path = name;
    for (char& c : path)
        if (c == '.') c = '/';
    auto asset = engine::Resources::LoadText(path);
    if (!asset) return std::nullopt;
    return asset->text();
}

int Traceback(lua_State* L) {
    const char* msg = lua_tostring(L, 1);
    if (!msg) {
        // The result of __tostring stays on the stack, which keeps the characters msg points to
        // alive until the traceback is built.
        if (luaL_callmeta(L, 1, "__tostring") && lua_isstring(L, -1)) msg = lua_tostring(L, -1);
        else msg = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    // Level 1 leaves this handler itself out of the traceback.
    luaL_traceback(L, L, msg, 1);
    return 1;
}

// package.loaders[1]: the host's chunk, or a "not found" line for the next searcher.
int HostSearcher(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    int r = LoadChunk(L, name);
    // A chunk that exists but fails to load raises, so require does not go on to another searcher.
    if (r < 0) return luaL_error(L, "error loading module '%s':\n\t%s", name, lua_tostring(L, -1));
    return 1;
}

int HostDoFile(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    // Results are counted from here: with one argument base is 1, and three results leave the top
    // at 4, so 4 - 1 = 3 are returned.
    int base = lua_gettop(L);
    int r = LoadChunk(L, name);
    if (r == 0) return luaL_error(L, "Can't find %s", name);
    if (r < 0) return lua_error(L);
    // The chunk runs nested in this C function, so it counts as a call from the host.
    detail::StateData* sd = detail::Data(L);
    detail::StateHandle* h = sd ? sd->handle.get() : nullptr;
    if (h && h->depth >= detail::kMaxNesting)
        return luaL_error(L, "calls between the host and Lua nest too deep (more than %d levels)", detail::kMaxNesting);
    if (h) ++h->depth;
    // Protected so that depth is lowered again after an error too; the error value is then raised
    // onward.
    int status = lua_pcall(L, 0, LUA_MULTRET, 0);
    if (h) --h->depth;
    if (status != 0) return lua_error(L);
    return lua_gettop(L) - base;
}

// The standard libraries, with LuaJIT's ffi and jit modules only when asked for. The compiler
// itself is switched on by opening jit, so jit is opened and then taken away again.
void OpenLibraries(lua_State* L, bool extra) {
    const luaL_Reg libs[] = {{"", luaopen_base},           {LUA_LOADLIBNAME, luaopen_package},
                             {LUA_TABLIBNAME, luaopen_table}, {LUA_IOLIBNAME, luaopen_io},
                             {LUA_OSLIBNAME, luaopen_os},     {LUA_STRLIBNAME, luaopen_string},
                             {LUA_MATHLIBNAME, luaopen_math}, {LUA_DBLIBNAME, luaopen_debug},
                             {LUA_BITLIBNAME, luaopen_bit},   {LUA_JITLIBNAME, luaopen_jit}};
    for (const auto& lib : libs) {
        lua_pushcfunction(L, lib.func);
        lua_pushstring(L, lib.name);
        lua_call(L, 1, 0);
    }
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    if (extra) {
        lua_pushcfunction(L, luaopen_ffi);
        lua_setfield(L, -2, LUA_FFILIBNAME);
    } else {
        // Opening jit put these two in package.preload, where require could still find them.
        for (const char* sub : {"jit.util", "jit.profile"}) {
            lua_pushnil(L);
            lua_setfield(L, -2, sub);
        }
        // require answers from package.loaded first, so jit has to go from there as well as from
        // the globals.
        lua_getfield(L, -2, "loaded");
        lua_pushnil(L);
        lua_setfield(L, -2, LUA_JITLIBNAME);
        lua_pop(L, 1);
        lua_pushnil(L);
        lua_setglobal(L, LUA_JITLIBNAME);
    }
    lua_pop(L, 2);
}

int HostLoadFile(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    int r = LoadChunk(L, name);
    if (r == 1) return 1;
    // The nil goes above LoadChunk's message, so that message is at -2 when it is copied as the
    // second result.
    lua_pushnil(L);
    if (r == 0) lua_pushfstring(L, "Can't find %s", name);
    else lua_pushvalue(L, -2);
    return 2;
}

void InstallLoader(lua_State* L) {
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    int n = static_cast<int>(lua_objlen(L, -1));
    // Moves from the end so that no entry is overwritten before it is copied: with four, 4 goes to
    // 5, then 3 to 4, down to 1 to 2.
    for (int i = n; i >= 1; --i) {
        lua_rawgeti(L, -1, i);
        lua_rawseti(L, -2, i + 1);
    }
    lua_pushcfunction(L, &HostSearcher);
    lua_rawseti(L, -2, 1);
    lua_pop(L, 2);
    lua_pushcfunction(L, &HostDoFile);
    lua_setglobal(L, "dofile");
    lua_pushcfunction(L, &HostLoadFile);
    lua_setglobal(L, "loadfile");
}

}  // namespace

void SetChunkLoader(ChunkLoader loader) {
    std::lock_guard lock(loaderMutex);
    Loader() = std::move(loader);
}

std::optional<std::string> LoadChunkBytes(const std::string& name) {
    // The loader is copied under the lock and called outside it, so a slow one holds up no other
    // thread and one that calls SetChunkLoader does not deadlock.
    ChunkLoader loader;
    {
        std::lock_guard lock(loaderMutex);
        loader = Loader();
    }
    if (loader) return loader(name);
    return BuiltinChunk(name);
}

int LoadChunk(lua_State* L, const char* name) {
    std::optional<std::string> bytes;
    // An exception from the loader becomes a message here, so it does not travel through Lua's C
    // frames.
    try {
        bytes = LoadChunkBytes(name);
    } catch (const std::exception& e) {
        lua_pushfstring(L, "error loading '%s': %s", name, e.what());
        return -1;
    }
    if (!bytes) {
        lua_pushfstring(L, "\n\tno host chunk '%s'", name);
        return 0;
    }
    std::string chunkName = std::string("@") + name;
    if (luaL_loadbuffer(L, bytes->data(), bytes->size(), chunkName.c_str()) != 0) return -1;
    return 1;
}

State::State(bool extraLibraries) {
    L_ = luaL_newstate();
    if (!L_) throw Error("cannot create a Lua state");
    OpenLibraries(L_, extraLibraries);
    handle_ = std::make_shared<detail::StateHandle>();
    handle_->L = L_;
    handle_->mainThread = detail::ThisThreadTag();
    data_ = std::make_unique<detail::StateData>();
    data_->L = L_;
    data_->handle = handle_;
    handle_->data = data_.get();
    detail::AttachData(L_, data_.get());

    // Values are weak, so a cached box can still be collected once Lua drops it.
    lua_newtable(L_);
    lua_newtable(L_);
    lua_pushstring(L_, "v");
    lua_setfield(L_, -2, "__mode");
    lua_setmetatable(L_, -2);
    data_->objectCache = luaL_ref(L_, LUA_REGISTRYINDEX);
    lua_newtable(L_);
    data_->bridgeTable = luaL_ref(L_, LUA_REGISTRYINDEX);
    lua_pushcfunction(L_, &Traceback);
    data_->traceback = luaL_ref(L_, LUA_REGISTRYINDEX);
    handle_->traceback = data_->traceback;

    InstallLoader(L_);
    detail::RegisterHelpers(L_);
}

State::~State() {
    handle_->L = nullptr;  // handles released while the state closes leave it alone
    handle_->data = nullptr;
    // Finalizers run here while data_ still exists, since members are destroyed after this body.
    lua_close(L_);
}

bool State::DoString(std::string_view code, const std::string& chunkName) {
    lua_State* L = detail::EnterLua(handle_.get());
    if (!L) return false;
    int top = lua_gettop(L);
    if (luaL_loadbuffer(L, code.data(), code.size(), chunkName.c_str()) != 0) {
        engine::Debug::LogError(lua_tostring(L, -1));
        lua_settop(L, top);
        return false;
    }
    bool ok = detail::ProtectedCall(L, *handle_, 0, 0);
    lua_settop(L, top);
    return ok;
}

LuaRef State::Start(const std::string& name) {
    lua_State* L = detail::EnterLua(handle_.get());
    if (!L) return {};
    int top = lua_gettop(L);
    lua_pushnil(L);
    lua_setglobal(L, "main");
    int r = LoadChunk(L, name.c_str());
    if (r == 0) {
        lua_settop(L, top);
        engine::Debug::LogError("Can't find " + name);
        return {};
    }
    if (r < 0) {
        // Copied before the stack is reset, since Lua may free the string once it is popped.
        std::string msg = lua_tostring(L, -1) ? lua_tostring(L, -1) : "cannot load " + name;
        lua_settop(L, top);
        throw Error(msg);
    }
    // The outcome is not checked: when the chunk fails after defining main, main is still called.
    detail::ProtectedCall(L, *handle_, 0, 0);
    lua_getglobal(L, "main");
    LuaRef result;
    if (lua_isfunction(L, -1) && detail::ProtectedCall(L, *handle_, 0, 1)) result = LuaRef(L, -1);
    lua_settop(L, top);
    return result;
}

LuaRef State::GetGlobal(const std::string& name) const {
    if (!detail::EnterLua(handle_.get())) return {};
    lua_getglobal(L_, name.c_str());
    LuaRef r(L_, -1);
    lua_pop(L_, 1);
    return r;
}

LuaTable State::Globals() const {
    if (!detail::EnterLua(handle_.get())) return {};
    lua_pushvalue(L_, LUA_GLOBALSINDEX);
    LuaTable t(L_, -1);
    lua_pop(L_, 1);
    return t;
}

void State::FullGC() {
    if (detail::EnterLua(handle_.get())) lua_gc(L_, LUA_GCCOLLECT, 0);
}

}  // namespace luabind
