#pragma once
// Shared by the modules: bpack and the compact-protocol helpers produce long numbers too,
// whether or not "liblualongnumber" has been opened.
#include <lua.hpp>

#include <cstdint>

namespace luabind::thrift {

inline constexpr const char* kLongNumberMeta = "__thrift_longnumber";

// NaN gives 0 and values beyond the 64-bit range saturate, so no conversion is undefined.
int64_t NumberToInt64(lua_Number n);

// Numbers wrap to the narrow width, as a cast of the truncated value does.
inline int32_t NumberToInt32(lua_Number n) { return static_cast<int32_t>(NumberToInt64(n)); }
inline uint32_t NumberToUInt32(lua_Number n) { return static_cast<uint32_t>(NumberToInt64(n)); }

// A decimal or "0x" hex integer with an optional sign, surrounded by optional blanks;
// digits beyond 64 bits wrap. False when the text is anything else.
bool ParseInt64(const char* s, size_t len, int64_t* out);

// The payload of a long number userdata at idx, or null when it is something else.
int64_t* ToLongNumber(lua_State* L, int idx);
void PushLongNumber(lua_State* L, int64_t v);

// A long number, a number (truncated) or an integer string; false for anything else.
bool ToInt64(lua_State* L, int idx, int64_t* out);
// As ToInt64, raising a Lua error that names `func` and the argument otherwise.
int64_t CheckInt64(lua_State* L, int idx, const char* func);

}  // namespace luabind::thrift
