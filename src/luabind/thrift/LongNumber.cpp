// "liblualongnumber": a signed 64-bit integer as a userdata, since a Lua number holds only
// 53 bits exactly. Arithmetic wraps around modulo 2^64, so INT64_MIN / -1 is INT64_MIN and
// INT64_MIN % -1 is 0; division and modulo truncate towards zero, as in C.
#include "luabind/ThriftModules.h"
#include "luabind/thrift/LongNumber.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace luabind::thrift {

int64_t NumberToInt64(lua_Number n) {
    if (std::isnan(n)) return 0;
    if (n >= 9223372036854775808.0) return INT64_MAX;
    if (n < -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(n);
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

int DigitValue(char c, int base) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    // Rejects hex letters in a decimal number: 'a' is worth 10, which is not below base 10. The -1
    // of an unknown character passes through unchanged.
    return d < base ? d : -1;
}

}  // namespace

// Accepts surrounding blanks, one sign and a decimal or 0x number, and the whole text has to
// match. On failure it returns false and leaves *out untouched.
bool ParseInt64(const char* s, size_t len, int64_t* out) {
    size_t i = 0, end = len;
    while (i < end && IsBlank(s[i])) ++i;
    while (end > i && IsBlank(s[end - 1])) --end;
    bool negative = false;
    // The sign is read before the prefix, so "-0x10" gives -16.
    if (i < end && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    int base = 10;
    // Asks for at least one character after the prefix. A bare "0x" is therefore read as decimal
    // and fails at the 'x'.
    if (end - i > 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Empty or blank text and a lone sign end here.
    if (i == end) return false;
    uint64_t value = 0;
    for (; i < end; ++i) {
        int d = DigitValue(s[i], base);
        if (d < 0) return false;
        // Unsigned arithmetic makes an overlong number wrap instead of overflowing:
        // "18446744073709551615" gives -1.
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
    *out = static_cast<int64_t>(negative ? 0 - value : value);
    return true;
}

namespace {

// Fills the metatable on first use; every pusher goes through here.
void PushMetatable(lua_State* L);

}  // namespace

// Recognises a long number by comparing the value's metatable with the one in the registry.
// Returns null for any other value, and leaves the stack as it was either way.
int64_t* ToLongNumber(lua_State* L, int idx) {
    void* p = lua_touserdata(L, idx);
    // lua_getmetatable pushes nothing when there is no metatable, so this early return has nothing
    // to pop.
    if (!p || !lua_getmetatable(L, idx)) return nullptr;
    lua_getfield(L, LUA_REGISTRYINDEX, kLongNumberMeta);
    bool ours = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return ours ? static_cast<int64_t*>(p) : nullptr;
}

void PushLongNumber(lua_State* L, int64_t v) {
    auto* p = static_cast<int64_t*>(lua_newuserdata(L, sizeof(int64_t)));
    *p = v;
    PushMetatable(L);
    lua_setmetatable(L, -2);
}

bool ToInt64(lua_State* L, int idx, int64_t* out) {
    switch (lua_type(L, idx)) {
    case LUA_TNUMBER:
        *out = NumberToInt64(lua_tonumber(L, idx));
        return true;
    // Strings are parsed directly and not through a Lua number, which would round integers beyond
    // 53 bits.
    case LUA_TSTRING: {
        size_t len = 0;
        const char* s = lua_tolstring(L, idx, &len);
        return ParseInt64(s, len, out);
    }
    case LUA_TUSERDATA:
        if (int64_t* p = ToLongNumber(L, idx)) {
            *out = *p;
            return true;
        }
        return false;
    default:
        return false;
    }
}

int64_t CheckInt64(lua_State* L, int idx, const char* func) {
    int64_t v = 0;
    // luaL_error does not return, so callers get a converted value or do not continue at all.
    if (!ToInt64(L, idx, &v)) {
        luaL_error(L, "bad argument #%d to '%s' (long number, number or integer string expected, got %s)",
                   idx, func, lua_type(L, idx) == LUA_TSTRING ? "unparsable string" : luaL_typename(L, idx));
    }
    return v;
}

namespace {

// U and S move values to unsigned and back, because overflow is undefined for signed integers but
// wraps for unsigned ones.
uint64_t U(int64_t v) { return static_cast<uint64_t>(v); }
int64_t S(uint64_t v) { return static_cast<int64_t>(v); }

int New(lua_State* L) {
    int64_t v = 0;
    if (lua_isnoneornil(L, 1)) {
        // no argument gives 0
    } else if (lua_type(L, 1) == LUA_TSTRING) {
        size_t len = 0;
        const char* s = lua_tolstring(L, 1, &len);
        // A string that cannot be parsed gives 0 here, whereas the arithmetic functions raise an
        // error for it through CheckInt64.
        if (!ParseInt64(s, len, &v)) v = 0;
    } else {
        v = CheckInt64(L, 1, "new");
    }
    PushLongNumber(L, v);
    return 1;
}

int Add(lua_State* L) {
    int64_t a = CheckInt64(L, 1, "__add"), b = CheckInt64(L, 2, "__add");
    PushLongNumber(L, S(U(a) + U(b)));
    return 1;
}

int Sub(lua_State* L) {
    int64_t a = CheckInt64(L, 1, "__sub"), b = CheckInt64(L, 2, "__sub");
    PushLongNumber(L, S(U(a) - U(b)));
    return 1;
}

int Mul(lua_State* L) {
    int64_t a = CheckInt64(L, 1, "__mul"), b = CheckInt64(L, 2, "__mul");
    PushLongNumber(L, S(U(a) * U(b)));
    return 1;
}

int Div(lua_State* L) {
    int64_t a = CheckInt64(L, 1, "__div"), b = CheckInt64(L, 2, "__div");
    if (b == 0) return luaL_error(L, "long number division by zero");
    // INT64_MIN / -1 does not fit in int64_t and is undefined in C++, so dividing by -1 is done as
    // an unsigned negation.
    PushLongNumber(L, b == -1 ? S(0 - U(a)) : a / b);
    return 1;
}

int Mod(lua_State* L) {
    int64_t a = CheckInt64(L, 1, "__mod"), b = CheckInt64(L, 2, "__mod");
    if (b == 0) return luaL_error(L, "long number modulo by zero");
    // The remainder for -1 is 0 for every a, and writing it out avoids the same overflow. The sign
    // follows the dividend: -7 % 2 is -1, where plain Lua numbers give 1.
    PushLongNumber(L, b == -1 ? 0 : a % b);
    return 1;
}

// Integer power; a negative exponent gives the truncated reciprocal.
int Pow(lua_State* L) {
    int64_t base = CheckInt64(L, 1, "__pow"), exp = CheckInt64(L, 2, "__pow");
    if (exp < 0) {
        if (base == 0) return luaL_error(L, "long number division by zero");
        // Only 1 and -1 have integer reciprocals; for -1 the parity of the exponent decides the
        // sign. Larger magnitudes truncate to 0.
        int64_t r = base == 1 ? 1 : base == -1 ? ((exp & 1) ? -1 : 1) : 0;
        PushLongNumber(L, r);
        return 1;
    }
    uint64_t result = 1, b = U(base), e = U(exp);
    // Squares b for each bit of the exponent and multiplies it in where the bit is set. For 3^5,
    // the bits 101 pick 3 and 81, giving 243. An exponent of 0 skips the loop and gives 1, even
    // for base 0.
    while (e) {
        if (e & 1) result *= b;
        b *= b;
        e >>= 1;
    }
    PushLongNumber(L, S(result));
    return 1;
}

int Unm(lua_State* L) {
    PushLongNumber(L, S(0 - U(CheckInt64(L, 1, "__unm"))));
    return 1;
}

int Eq(lua_State* L) {
    int64_t a = 0, b = 0;
    // Uses ToInt64 and not CheckInt64, so an operand that cannot be converted compares as unequal
    // instead of raising. LuaJIT does not call __eq for a userdata and a plain number, so those
    // are unequal without getting here.
    lua_pushboolean(L, ToInt64(L, 1, &a) && ToInt64(L, 2, &b) && a == b);
    return 1;
}

int Lt(lua_State* L) {
    int64_t a = CheckInt64(L, 1, "__lt"), b = CheckInt64(L, 2, "__lt");
    lua_pushboolean(L, a < b);
    return 1;
}

int Le(lua_State* L) {
    int64_t a = CheckInt64(L, 1, "__le"), b = CheckInt64(L, 2, "__le");
    lua_pushboolean(L, a <= b);
    return 1;
}

int ToString(lua_State* L) {
    int64_t v = CheckInt64(L, 1, "__tostring");
    // The longest text, that of INT64_MIN, has 20 characters. to_chars writes no terminator, so
    // the length is passed on explicitly.
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    lua_pushlstring(L, buf, static_cast<size_t>(res.ptr - buf));
    return 1;
}

const luaL_Reg kMetamethods[] = {
    {"__add", Add}, {"__sub", Sub}, {"__mul", Mul}, {"__div", Div},
    {"__mod", Mod}, {"__pow", Pow}, {"__unm", Unm}, {"__eq", Eq},
    {"__lt", Lt},   {"__le", Le},   {"__tostring", ToString}, {nullptr, nullptr},
};

void PushMetatable(lua_State* L) {
    // luaL_newmetatable leaves the table on the stack whether it is new or not, but returns
    // nonzero only when it created it, so the metamethods are registered once per state. A null
    // name makes luaL_register fill the table on top of the stack.
    if (luaL_newmetatable(L, kLongNumberMeta)) luaL_register(L, nullptr, kMetamethods);
}

const luaL_Reg kFunctions[] = {{"new", New}, {nullptr, nullptr}};

}  // namespace
}  // namespace luabind::thrift

namespace luabind {

int luaopen_liblualongnumber(lua_State* L) {
    // Creates the metatable when the module loads, then drops it so that the module table is the
    // result.
    thrift::PushMetatable(L);
    lua_pop(L, 1);
    luaL_register(L, "liblualongnumber", thrift::kFunctions);
    return 1;
}

}  // namespace luabind
