// "libluabitwise": 32-bit operations, since LuaJIT's numbers are doubles. Arguments wrap to 32
// bits; shift counts use their low five bits so that no shift is undefined.
#include "luabind/ThriftModules.h"
#include "luabind/thrift/LongNumber.h"

namespace luabind::thrift {
namespace {

// luaL_checknumber also accepts strings that convert to a number, and raises a Lua error for
// anything else.
int32_t Signed(lua_State* L, int idx) { return NumberToInt32(luaL_checknumber(L, idx)); }
uint32_t Unsigned(lua_State* L, int idx) { return NumberToUInt32(luaL_checknumber(L, idx)); }
// A count of 33 shifts by 1, and a count of 32 shifts by 0 and leaves the value unchanged.
uint32_t Count(lua_State* L, int idx) { return Unsigned(L, idx) & 31u; }

// Reads the bits as two's complement, so 0xFFFFFFFF reaches Lua as -1. PushUnsigned gives
// 4294967295 for the same bits.
int PushSigned(lua_State* L, uint32_t bits) {
    lua_pushnumber(L, static_cast<int32_t>(bits));
    return 1;
}

int PushUnsigned(lua_State* L, uint32_t bits) {
    lua_pushnumber(L, bits);
    return 1;
}

int Band(lua_State* L) { return PushSigned(L, Unsigned(L, 1) & Unsigned(L, 2)); }
int Bor(lua_State* L) { return PushSigned(L, Unsigned(L, 1) | Unsigned(L, 2)); }
int Bxor(lua_State* L) { return PushSigned(L, Unsigned(L, 1) ^ Unsigned(L, 2)); }
int Bnot(lua_State* L) { return PushSigned(L, ~Unsigned(L, 1)); }
// The shift works on the unsigned value, so bits pushed out at the top are simply lost; the sign
// is applied only when the result is pushed.
int Shiftl(lua_State* L) { return PushSigned(L, Unsigned(L, 1) << Count(L, 2)); }
// Arithmetic: the sign bit is copied in.
int Shiftr(lua_State* L) { return PushSigned(L, static_cast<uint32_t>(Signed(L, 1) >> Count(L, 2))); }

int Buand(lua_State* L) { return PushUnsigned(L, Unsigned(L, 1) & Unsigned(L, 2)); }
int Buor(lua_State* L) { return PushUnsigned(L, Unsigned(L, 1) | Unsigned(L, 2)); }
int Buxor(lua_State* L) { return PushUnsigned(L, Unsigned(L, 1) ^ Unsigned(L, 2)); }
// bunot(0) is 4294967295, where bnot(0) is -1.
int Bunot(lua_State* L) { return PushUnsigned(L, ~Unsigned(L, 1)); }
int Ushiftl(lua_State* L) { return PushUnsigned(L, Unsigned(L, 1) << Count(L, 2)); }
// Zeros come in from the left: with -1 wrapped to 0xFFFFFFFF, ushiftr(-1, 28) is 15, while
// shiftr(-1, 28) stays -1.
int Ushiftr(lua_State* L) { return PushUnsigned(L, Unsigned(L, 1) >> Count(L, 2)); }

// The null pair at the end is what stops luaL_register.
const luaL_Reg kFunctions[] = {
    {"band", Band},   {"bor", Bor},     {"bxor", Bxor},       {"bnot", Bnot},
    {"shiftl", Shiftl}, {"shiftr", Shiftr}, {"buand", Buand}, {"buor", Buor},
    {"buxor", Buxor}, {"bunot", Bunot}, {"ushiftl", Ushiftl}, {"ushiftr", Ushiftr},
    {nullptr, nullptr},
};

}  // namespace
}  // namespace luabind::thrift

namespace luabind {

int luaopen_libluabitwise(lua_State* L) {
    // luaL_register leaves the module table on the stack, and that table is the single result.
    luaL_register(L, "libluabitwise", thrift::kFunctions);
    return 1;
}

}  // namespace luabind
