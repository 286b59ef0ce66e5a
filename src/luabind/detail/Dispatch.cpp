// Calling a bound member: one callable or the overload that fits, and the texts of refusals.
#include <cxxabi.h>

#include "luabind/detail/Internal.h"

namespace luabind::detail {
namespace {

// Pushes "no overload of 'name' takes (types)"; the C++ strings end with this function.
void PushNoOverload(lua_State* L, const OverloadSet* set) {
    std::string types;
    for (int i = 1, n = lua_gettop(L); i <= n; ++i) {
        if (i > 1) types += ", ";
        types += TypeNameAt(L, i);
    }
    std::string msg = "no overload of '" + set->name + "' takes (" + types + ")";
    lua_pushlstring(L, msg.data(), msg.size());
}

}  // namespace

int DirectThunk(lua_State* L) {
    auto* c = static_cast<Callable*>(lua_touserdata(L, lua_upvalueindex(1)));
    int n = c->call(L, c);
    if (n < 0) return lua_error(L);
    return n;
}

int OverloadThunk(lua_State* L) {
    auto* set = static_cast<OverloadSet*>(lua_touserdata(L, lua_upvalueindex(1)));
    Callable* pick = nullptr;
    for (Callable* c : set->list)
        if (c->match(L, c)) {
            pick = c;
            break;
        }
    if (!pick) {
        // With one candidate by count, its own conversion names the bad argument.
        int fits = 0;
        for (Callable* c : set->list)
            if (c->countFits(L, c)) {
                pick = c;
                ++fits;
            }
        if (fits != 1) {
            PushNoOverload(L, set);
            return lua_error(L);
        }
    }
    int n = pick->call(L, pick);
    if (n < 0) return lua_error(L);
    return n;
}

void PushArgError(lua_State* L, const std::string& name, const ArgError& e) {
    if (!e.text.empty()) {
        if (e.index > 0)
            lua_pushfstring(L, "bad argument #%d to '%s' (%s, got %s)", e.index, name.c_str(), e.text.c_str(),
                            e.got.c_str());
        else
            lua_pushfstring(L, "bad value for '%s' (%s, got %s)", name.c_str(), e.text.c_str(), e.got.c_str());
        return;
    }
    if (e.index > 0)
        lua_pushfstring(L, "bad argument #%d to '%s' (%s expected, got %s)", e.index, name.c_str(),
                        e.expected.c_str(), e.got.c_str());
    else
        lua_pushfstring(L, "bad value for '%s' (%s expected, got %s)", name.c_str(), e.expected.c_str(), e.got.c_str());
}

bool ForeignException() { return abi::__cxa_current_exception_type() == nullptr; }

}  // namespace luabind::detail
