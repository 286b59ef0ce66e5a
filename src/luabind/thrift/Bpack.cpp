// "libluabpack": fixed-width packing for the binary protocol and the zigzag/varint helpers of
// the compact protocol. Integers are big-endian; doubles keep host byte order.
#include "luabind/ThriftModules.h"
#include "luabind/thrift/LongNumber.h"

#include <cstring>

namespace luabind::thrift {
namespace {

// Fills the buffer from its last byte backwards, taking the lowest eight bits each time. A value
// too wide for `size` loses its high bytes: 300 (0x12C) in one byte is stored as 0x2C.
void PutBigEndian(char* out, uint64_t v, int size) {
    for (int i = size - 1; i >= 0; --i, v >>= 8) out[i] = static_cast<char>(v & 0xff);
}

uint64_t GetBigEndian(const char* in, int size) {
    uint64_t v = 0;
    // Without the unsigned char cast, a byte of 0x80 or more could be sign-extended and overwrite
    // the higher bytes already collected.
    for (int i = 0; i < size; ++i) v = (v << 8) | static_cast<unsigned char>(in[i]);
    return v;
}

// The byte size of an integer or float code, or 0 when the code is unknown.
int CodeSize(char code, bool unpacking) {
    switch (code) {
    case 'c': return 1;
    // The unsigned byte code exists for reading only, so Bpack rejects it as an invalid format
    // code.
    case 'C': return unpacking ? 1 : 0;
    case 's': return 2;
    case 'i':
    case 'I': return 4;
    case 'l':
    case 'd': return 8;
    default: return 0;
    }
}

// The code at index 1 as a character, or an error with the texts the protocols expect.
char CheckCode(lua_State* L, bool unpacking) {
    size_t len = 0;
    const char* code = luaL_checklstring(L, 1, &len);
    // luaL_error does not return, so the code below sees exactly one character.
    if (len != 1) luaL_error(L, "Format code must be one character.");
    if (!CodeSize(code[0], unpacking)) luaL_error(L, "Invalid format code.");
    return code[0];
}

int Bpack(lua_State* L) {
    char code = CheckCode(L, false);
    int size = CodeSize(code, false);
    char buf[8];
    // A double is copied as it lies in memory; Bunpack does the same, so a round trip on one host
    // gives back the same value.
    if (code == 'd') {
        double d = luaL_checknumber(L, 2);
        std::memcpy(buf, &d, sizeof d);
    } else {
        // 'l' also takes long numbers and integer strings, which keep all 64 bits. The other codes
        // go through a Lua number, whose fraction is cut off.
        int64_t v = code == 'l' ? CheckInt64(L, 2, "bpack") : NumberToInt64(luaL_checknumber(L, 2));
        PutBigEndian(buf, static_cast<uint64_t>(v), size);
    }
    lua_pushlstring(L, buf, static_cast<size_t>(size));
    return 1;
}

int Bunpack(lua_State* L) {
    char code = CheckCode(L, true);
    size_t len = 0;
    const char* bytes = luaL_checklstring(L, 2, &len);
    int size = CodeSize(code, true);
    // The length must match exactly: both missing and surplus bytes are an error.
    if (len != static_cast<size_t>(size)) return luaL_error(L, "Invalid input string size.");
    uint64_t raw = GetBigEndian(bytes, size);
    switch (code) {
    // The width and sign of each cast decide the value: the byte 0xFF reads as -1 with 'c' and as
    // 255 with 'C'.
    case 'c': lua_pushnumber(L, static_cast<int8_t>(raw)); break;
    case 'C': lua_pushnumber(L, static_cast<uint8_t>(raw)); break;
    case 's': lua_pushnumber(L, static_cast<int16_t>(raw)); break;
    case 'i': lua_pushnumber(L, static_cast<int32_t>(raw)); break;
    case 'I': lua_pushnumber(L, static_cast<uint32_t>(raw)); break;
    // Pushed as a long number because a Lua number cannot hold every 64-bit value exactly.
    case 'l': PushLongNumber(L, static_cast<int64_t>(raw)); break;
    // Only 'd' gets here, since CheckCode has already refused unknown codes. It reads the original
    // bytes and ignores `raw`.
    default: {
        double d;
        std::memcpy(&d, bytes, sizeof d);
        lua_pushnumber(L, d);
    }
    }
    return 1;
}

// Moves the sign into the lowest bit so that small negative numbers stay small: 0, -1, 1, -2
// become 0, 1, 2, 3. n >> 63 is all ones for a negative n, which flips the shifted bits.
uint64_t ZigzagEncode64(int64_t n) { return (static_cast<uint64_t>(n) << 1) ^ static_cast<uint64_t>(n >> 63); }
// An odd z gives an all-ones mask: for 3, (3 >> 1) is 1, and flipping every bit of it gives -2.
int64_t ZigzagDecode64(uint64_t z) { return static_cast<int64_t>((z >> 1) ^ (0 - (z & 1))); }

int I32ToZigzag(lua_State* L) {
    int32_t n = NumberToInt32(luaL_checknumber(L, 1));
    // The result is pushed as unsigned, so INT32_MIN becomes 4294967295 and not -1.
    lua_pushnumber(L, (static_cast<uint32_t>(n) << 1) ^ static_cast<uint32_t>(n >> 31));
    return 1;
}

int ZigzagToI32(lua_State* L) {
    uint32_t z = NumberToUInt32(luaL_checknumber(L, 1));
    lua_pushnumber(L, static_cast<int32_t>((z >> 1) ^ (0u - (z & 1u))));
    return 1;
}

int I64ToZigzag(lua_State* L) {
    // The encoded bits travel in a signed long number, so large magnitudes can show as negative.
    // ZigzagToI64 casts back to unsigned before decoding.
    PushLongNumber(L, static_cast<int64_t>(ZigzagEncode64(CheckInt64(L, 1, "i64ToZigzag"))));
    return 1;
}

int ZigzagToI64(lua_State* L) {
    PushLongNumber(L, ZigzagDecode64(static_cast<uint64_t>(CheckInt64(L, 1, "zigzagToI64"))));
    return 1;
}

void PushVarint(lua_State* L, uint64_t v) {
    // Ten bytes are enough for 64 bits at seven bits a byte: nine hold 63, and the tenth holds the
    // last.
    char buf[10];
    size_t n = 0;
    // Lowest group first, with the high bit set while more follow: 300 becomes 0xAC 0x02. Zero
    // skips the loop and still writes one byte.
    while (v >= 0x80) {
        buf[n++] = static_cast<char>((v & 0x7f) | 0x80);
        v >>= 7;
    }
    buf[n++] = static_cast<char>(v);
    lua_pushlstring(L, buf, n);
}

int ToVarint32(lua_State* L) {
    PushVarint(L, NumberToUInt32(luaL_checknumber(L, 1)));
    return 1;
}

int ToVarint64(lua_State* L) {
    PushVarint(L, static_cast<uint64_t>(CheckInt64(L, 1, "toVarint64")));
    return 1;
}

// A long number accumulator is updated in place and returned, so a reading loop sees the
// result whether it keeps the returned value or the one it passed in.
int FromVarint64(lua_State* L) {
    int64_t byte = NumberToInt64(luaL_checknumber(L, 1));
    int64_t shift = NumberToInt64(luaL_checknumber(L, 2));
    int64_t* target = ToLongNumber(L, 3);
    // The accumulator holds the groups read so far as raw bits. Starting from 0, byte 0xAC at
    // shift 0 gives 44 and byte 0x02 at shift 7 adds 256, making 300.
    uint64_t acc = static_cast<uint64_t>(target ? *target : CheckInt64(L, 3, "fromVarint64"));
    // Groups past the 64th bit of an over-long varint are dropped.
    if (shift >= 0 && shift < 64) acc |= static_cast<uint64_t>(byte & 0x7f) << shift;
    bool more = (byte & 0x80) != 0;
    // Zigzag decoding waits for the last byte, because an unfinished accumulator must stay raw for
    // the next call. The 300 above finally becomes 150.
    int64_t result = more ? static_cast<int64_t>(acc) : ZigzagDecode64(acc);
    // The first result is the number 1 or 0, not a boolean. Both count as true in Lua, so a loop
    // has to compare it with a number.
    lua_pushnumber(L, more ? 1 : 0);
    if (target) {
        *target = result;
        lua_pushvalue(L, 3);
    } else {
        // A plain number or string accumulator cannot be updated in place, so here the caller has
        // to carry on with the returned value.
        PushLongNumber(L, result);
    }
    return 2;
}

int PackMesgType(lua_State* L) {
    uint32_t version = NumberToUInt32(luaL_checknumber(L, 1));
    uint32_t versionMask = NumberToUInt32(luaL_checknumber(L, 2));
    uint32_t type = NumberToUInt32(luaL_checknumber(L, 3));
    uint32_t shift = NumberToUInt32(luaL_checknumber(L, 4)) & 31u;
    uint32_t typeMask = NumberToUInt32(luaL_checknumber(L, 5));
    // Each part is cut to its own mask before the two are joined. Version 1 with mask 0x1F and
    // type 2 with shift 5 and mask 0xE0 give 0x01 | 0x40, which is 65. A result with the top bit
    // set is pushed as negative.
    lua_pushnumber(L, static_cast<int32_t>((version & versionMask) | ((type << shift) & typeMask)));
    return 1;
}

const luaL_Reg kFunctions[] = {
    {"bpack", Bpack},
    {"bunpack", Bunpack},
    {"i32ToZigzag", I32ToZigzag},
    {"zigzagToI32", ZigzagToI32},
    {"i64ToZigzag", I64ToZigzag},
    {"zigzagToI64", ZigzagToI64},
    {"toVarint32", ToVarint32},
    {"toVarint64", ToVarint64},
    {"fromVarint64", FromVarint64},
    {"packMesgType", PackMesgType},
    {nullptr, nullptr},
};

}  // namespace
}  // namespace luabind::thrift

namespace luabind {

int luaopen_libluabpack(lua_State* L) {
    // Registers the functions in the module's table and leaves that table on the stack as the
    // result.
    luaL_register(L, "libluabpack", thrift::kFunctions);
    return 1;
}

}  // namespace luabind
