/*
 * Exercises the three Lua modules behind Thrift serialisation: byte packing and varints, 32-bit
 * bitwise operations, and 64-bit long numbers. Tests are mostly tables of Lua expressions with the
 * expected result as text; Eval turns an expression into a chunk, and Run executes it and returns
 * the first result through tostring. Comparing text keeps 64-bit values exact, which a conversion
 * to double would not. LuaStateTest leaves the modules unopened for tests about loading, and
 * ThriftModulesTest opens them and defines the short globals that its expressions use.
 */
#include "luabind/ThriftModules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace luabind {
namespace {

// A bare state with the modules preloaded but none opened.
class LuaStateTest : public ::testing::Test {
protected:
    // The standard libraries must be opened before the preload step, since package.preload, which
    // the tests look in, belongs to the package library.
    void SetUp() override {
        L_ = luaL_newstate();
        luaL_openlibs(L_);
        PreloadThriftModules(L_);
    }
    void TearDown() override { lua_close(L_); }

    // The chunk's first result through tostring, or "error: " and the message.
    std::string Run(const std::string& chunk) {
        // The starting height is kept so that each path, success or error, can restore the stack
        // and leave nothing behind for the next chunk.
        int top = lua_gettop(L_);
        std::string out;
        // A compile failure skips the call, and either failure leaves its message on top. One
        // result is requested, so a chunk that returns nothing yields nil and Run gives "nil".
        if (luaL_loadbuffer(L_, chunk.data(), chunk.size(), "=test") || lua_pcall(L_, 0, 1, 0)) {
            out = std::string("error: ") + lua_tostring(L_, -1);
        } else {
            // Lua's own tostring is used because it honours __tostring, which lua_tostring does
            // not. The function is moved below the value to make it the callee.
            lua_getglobal(L_, "tostring");
            lua_insert(L_, -2);
            lua_call(L_, 1, 1);
            out = lua_tostring(L_, -1);
        }
        // The text has been copied into out by now; the pointer from lua_tostring would not be
        // dependable once its value is popped.
        lua_settop(L_, top);
        return out;
    }
    std::string Eval(const std::string& expr) { return Run("return " + expr); }

    lua_State* L_ = nullptr;
};

class ThriftModulesTest : public LuaStateTest {
protected:
    void SetUp() override {
        // The base step creates the state, so it has to come before the chunk below.
        LuaStateTest::SetUp();
        // The setup chunk returns nothing, hence the expected "nil". A fatal failure here keeps
        // the test body from running with missing globals. In hex, the extra parentheses drop
        // gsub's second result, the replacement count. errorOf returns 'no error' when the call
        // succeeds, so a missing error is reported as a text mismatch.
        ASSERT_EQ(Run(R"(
            B = require "libluabpack"
            BW = require "libluabitwise"
            LN = require "liblualongnumber"
            N = LN.new
            MT = getmetatable(N(0))
            function hex(s) return (s:gsub('.', function(c) return string.format('%02x', c:byte()) end)) end
            function errorOf(f) local ok, e = pcall(f); return ok and 'no error' or e end
        )"), "nil");
    }
};

// Uses the bare fixture, because the modules must be seen before they are opened: present in
// package.preload, but absent from both the globals and package.loaded. After require, the same
// table must be found in both places.
TEST_F(LuaStateTest, RequireOpensEachModuleAsItsGlobal) {
    EXPECT_EQ(Run(R"(
        local names = {"libluabpack", "libluabitwise", "liblualongnumber"}
        for _, name in ipairs(names) do
            assert(type(package.preload[name]) == "function", name .. " not preloaded")
            assert(rawget(_G, name) == nil and package.loaded[name] == nil, name .. " opened early")
            local t = require(name)
            assert(type(t) == "table" and rawget(_G, name) == t and package.loaded[name] == t, name)
        end
        return "ok"
    )"), "ok");
}

// The packing module has to set up the long number metatable by itself. The eight bytes are the
// two's complement form of -2, so adding 1 gives -1 only if the arithmetic metamethods are in
// place.
TEST_F(LuaStateTest, LongNumbersFromBpackWorkWithoutTheLongNumberModule) {
    EXPECT_EQ(Run(R"(
        local v = require("libluabpack").bunpack("l", "\255\255\255\255\255\255\255\254")
        assert(rawget(_G, "liblualongnumber") == nil)
        assert(getmetatable(v) == debug.getregistry().__thrift_longnumber)
        return v + 1
    )"), "-1");
}

TEST_F(ThriftModulesTest, IntegersPackBigEndianAndRoundTripAtTheirLimits) {
    struct Case {
        const char* code;
        const char* value;
        const char* bytes;
        const char* unpacked;
    };
    const Case cases[] = {
        {"c", "-128", "80", "-128"},
        {"c", "127", "7f", "127"},
        {"c", "-1", "ff", "-1"},
        {"c", "200", "c8", "-56"},  // wraps to the width
        {"s", "-32768", "8000", "-32768"},
        {"s", "32767", "7fff", "32767"},
        {"s", "258", "0102", "258"},
        {"i", "-2147483648", "80000000", "-2147483648"},
        {"i", "2147483647", "7fffffff", "2147483647"},
        {"i", "4294967295", "ffffffff", "-1"},
        {"i", "-7.9", "fffffff9", "-7"},  // truncated
        {"I", "0", "00000000", "0"},
        {"I", "4294967295", "ffffffff", "4294967295"},
        {"I", "-1", "ffffffff", "4294967295"},
        {"I", "16909060", "01020304", "16909060"},
        {"l", "N'-9223372036854775808'", "8000000000000000", "-9223372036854775808"},
        {"l", "N'9223372036854775807'", "7fffffffffffffff", "9223372036854775807"},
        {"l", "N'0x0102030405060708'", "0102030405060708", "72623859790382856"},
        {"l", "1", "0000000000000001", "1"},
        {"l", "'-2'", "fffffffffffffffe", "-2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.value);
        // The pack expression is reused inside the unpack one, so the second check reads the bytes
        // that bpack really produced.
        std::string pack = std::string("B.bpack('") + c.code + "', " + c.value + ")";
        EXPECT_EQ(Eval("hex(" + pack + ")"), c.bytes);
        EXPECT_EQ(Eval(std::string("B.bunpack('") + c.code + "', " + pack + ")"), c.unpacked);
    }
    // One byte with its high bit set tells the two codes apart: \128 is 128 under C and -128 under
    // c.
    EXPECT_EQ(Eval("B.bunpack('C', '\\255')"), "255");
    EXPECT_EQ(Eval("B.bunpack('C', '\\128')"), "128");
    EXPECT_EQ(Eval("B.bunpack('c', '\\128')"), "-128");
}

TEST_F(ThriftModulesTest, DoublesRoundTripInHostByteOrder) {
    // The list covers both zeros, the largest finite double, the smallest subnormal, both
    // infinities and NaN.
    const char* values[] = {"0", "-0.0", "1.5", "-1e308", "1.7976931348623157e308", "4.9e-324",
                            "math.huge", "-math.huge", "0/0"};
    for (const char* v : values) {
        SCOPED_TRACE(v);
        // Plain equality cannot tell 0 from -0.0, so the reciprocals are compared too: they are
        // inf and -inf. NaN equals nothing, itself included, and is accepted only when both sides
        // are unequal to themselves.
        EXPECT_EQ(Run(std::string("local v = ") + v + R"(
            local s = B.bpack('d', v)
            local r = B.bunpack('d', s)
            return #s == 8 and ((r == v and 1/r == 1/v) or (v ~= v and r ~= r))
        )"), "true");
    }
    // The expected text is built from this machine's own memory layout of 1.0, so the check holds
    // on little-endian and big-endian hosts alike, unlike the integer codes with their fixed
    // order.
    double one = 1.0;
    unsigned char raw[8];
    std::memcpy(raw, &one, sizeof raw);
    std::string expected;
    for (unsigned char b : raw) {
        // Two hex digits and the terminating zero.
        char buf[3];
        std::snprintf(buf, sizeof buf, "%02x", b);
        expected += buf;
    }
    EXPECT_EQ(Eval("hex(B.bpack('d', 1))"), expected);
}

// Zigzag keeps small magnitudes small whatever their sign: n maps to 2n when it is not negative
// and to -2n - 1 otherwise, so 63 becomes 126 and -64 becomes 127.
TEST_F(ThriftModulesTest, ZigzagMapsSignedOntoUnsigned) {
    const std::pair<const char*, const char*> cases32[] = {
        {"0", "0"}, {"-1", "1"}, {"1", "2"}, {"63", "126"}, {"-64", "127"},
        {"2147483647", "4294967294"}, {"-2147483648", "4294967295"},
    };
    // Each pair is checked in both directions, so the expected value of one conversion is the
    // input of the other.
    for (const auto& [n, z] : cases32) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Eval(std::string("B.i32ToZigzag(") + n + ")"), z);
        EXPECT_EQ(Eval(std::string("B.zigzagToI32(") + z + ")"), n);
    }
    // 64-bit zigzag values above INT64_MAX print as their signed bit pattern.
    const std::pair<const char*, const char*> cases64[] = {
        {"0", "0"}, {"-1", "1"}, {"1", "2"}, {"63", "126"}, {"-64", "127"},
        {"2147483647", "4294967294"}, {"-2147483648", "4294967295"},
        {"9223372036854775807", "-2"}, {"-9223372036854775808", "-1"},
    };
    // The operands go in as quoted strings because a Lua number literal is a double here and would
    // round values beyond 2^53 before N saw them.
    for (const auto& [n, z] : cases64) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Eval(std::string("B.i64ToZigzag(N'") + n + "')"), z);
        EXPECT_EQ(Eval(std::string("B.zigzagToI64(N'") + z + "')"), n);
    }
    // A plain number and a decimal string are accepted as well as a long number; -3 maps to 2 * 3
    // - 1 = 5.
    EXPECT_EQ(Eval("B.i64ToZigzag(-3)"), "5");
    EXPECT_EQ(Eval("B.i64ToZigzag('-3')"), "5");
}

TEST_F(ThriftModulesTest, VarintsPutSevenBitsPerByteLowFirst) {
    // For 300, the low seven bits are 0x2c; with the continuation bit 0x80 set they give ac, and
    // the remaining 300 >> 7 = 2 gives 02. Negative input is encoded from its unsigned bit
    // pattern, so -1 takes five bytes in 32 bits and ten in 64, where the last byte carries just
    // the leftover high bits.
    const std::pair<const char*, const char*> cases[] = {
        {"B.toVarint32(0)", "00"},
        {"B.toVarint32(1)", "01"},
        {"B.toVarint32(127)", "7f"},
        {"B.toVarint32(128)", "8001"},
        {"B.toVarint32(300)", "ac02"},
        {"B.toVarint32(B.i32ToZigzag(-64))", "7f"},
        {"B.toVarint32(2147483647)", "ffffffff07"},
        {"B.toVarint32(4294967295)", "ffffffff0f"},
        {"B.toVarint32(-1)", "ffffffff0f"},
        {"B.toVarint64(N(0))", "00"},
        {"B.toVarint64(300)", "ac02"},
        {"B.toVarint64(N'9223372036854775807')", "ffffffffffffffff7f"},
        {"B.toVarint64(N'-9223372036854775808')", "80808080808080808001"},
        {"B.toVarint64(N(-1))", "ffffffffffffffffff01"},
        {"B.toVarint64(B.i64ToZigzag(N'-9223372036854775808'))", "ffffffffffffffffff01"},
    };
    for (const auto& [expr, bytes] : cases) {
        SCOPED_TRACE(expr);
        EXPECT_EQ(Eval(std::string("hex(") + expr + ")"), bytes);
    }
}

TEST_F(ThriftModulesTest, FromVarint64DecodesAZigzagVarintInALoop) {
    // While more is 1, the returned value is the accumulator object itself, updated in place. On
    // the last byte value is the zigzag-decoded result, and the caller's accumulator must hold
    // that result too, which is why its text is returned as the third value.
    ASSERT_EQ(Run(R"(
        -- Decodes as a compact reader does; also reports the byte count and the passed-in acc.
        function decode(bytes)
            local acc, shift = N(0), 0
            for i = 1, #bytes do
                local more, value = B.fromVarint64(bytes:byte(i), shift, acc)
                shift = shift + 7
                if more == 0 then return tostring(value), i, tostring(acc) end
                assert(more == 1 and rawequal(value, acc))
            end
            return "unterminated"
        end
    )"), "nil");
    // 9007199254740993 is 2^53 + 1, which no double can hold, so it shows up any detour through a
    // floating-point number.
    const char* values[] = {"0", "1", "-1", "63", "-64", "300", "2147483647", "-2147483648",
                            "9007199254740993", "9223372036854775807", "-9223372036854775808"};
    for (const char* v : values) {
        SCOPED_TRACE(v);
        // The byte count must equal the string length: stopping early or running past the
        // terminating byte would break a reader that has more data after the varint.
        EXPECT_EQ(Run(std::string("local s = B.toVarint64(B.i64ToZigzag(N'") + v + R"('))
            local value, used, acc = decode(s)
            assert(used == #s, "stopped at byte " .. tostring(used) .. " of " .. #s)
            assert(acc == value, "acc " .. acc)
            return value
        )"), v);
    }
    // Mid-way the raw accumulation comes back; a plain number works as the accumulator.
    EXPECT_EQ(Run("local m, v = B.fromVarint64(0xac, 0, N(0)) return m .. ' ' .. tostring(v)"), "1 44");
    // Continues 300 by hand: 0x02 shifted by 7 is 256, plus the accumulated 44 makes 300, and
    // undoing zigzag gives 150.
    EXPECT_EQ(Run("local m, v = B.fromVarint64(0x02, 7, 44) return m .. ' ' .. tostring(v)"), "0 150");
    // A single final byte of 1 is the zigzag form of -1.
    EXPECT_EQ(Run("local m, v = B.fromVarint64(0x01, 0, 0) return m .. ' ' .. tostring(v)"), "0 -1");
}

TEST_F(ThriftModulesTest, PackMesgTypeMasksVersionAndShiftedType) {
    // The arguments are version, version mask, type, shift and type mask. In the first row 1 &
    // 0x1f is 1 and (2 << 5) & 0xe0 is 64, together 65. Results are signed 32-bit numbers, so a
    // set top bit prints as negative.
    const std::pair<const char*, const char*> cases[] = {
        {"B.packMesgType(1, 0x1f, 2, 5, 0xe0)", "65"},
        {"B.packMesgType(0xff, 0x0f, 0xff, 4, 0xf0)", "255"},
        {"B.packMesgType(0x80010000, 0xffff0000, 3, 0, 0xff)", "-2147418109"},
        {"B.packMesgType(0, 0, 1, 31, 0xffffffff)", "-2147483648"},
    };
    for (const auto& [expr, result] : cases) {
        SCOPED_TRACE(expr);
        EXPECT_EQ(Eval(expr), result);
    }
}

TEST_F(ThriftModulesTest, BitwiseOpsWrapToThirtyTwoBits) {
    // Operands are reduced to 32 bits first, so 2^32 + 5 acts as 5. The plain functions return
    // signed results and shiftr copies the sign bit, giving -4 for -8 shifted by 1. Those with a u
    // in their name return unsigned results, and ushiftr fills with zeros, so -1 shifted by 28
    // leaves 15.
    const std::pair<const char*, const char*> cases[] = {
        {"BW.band(-1, 0xff)", "255"},
        {"BW.band(4294967295, 2^31)", "-2147483648"},
        {"BW.band(2^32 + 5, 7)", "5"},
        {"BW.bor(0x80000000, 1)", "-2147483647"},
        {"BW.bxor(-1, 0x0f)", "-16"},
        {"BW.bnot(0)", "-1"},
        {"BW.bnot(-2147483648)", "2147483647"},
        {"BW.shiftl(1, 31)", "-2147483648"},
        {"BW.shiftl(0x40000001, 2)", "4"},
        {"BW.shiftr(-8, 1)", "-4"},
        {"BW.shiftr(-1, 31)", "-1"},
        {"BW.shiftr(0x7fffffff, 30)", "1"},
        {"BW.buand(-1, 0xffffffff)", "4294967295"},
        {"BW.buor(2^31, 1)", "2147483649"},
        {"BW.buxor(0xffffffff, 1)", "4294967294"},
        {"BW.bunot(0)", "4294967295"},
        {"BW.bunot(-1)", "0"},
        {"BW.ushiftl(1, 31)", "2147483648"},
        {"BW.ushiftl(3, 33)", "6"},  // the count's low five bits
        {"BW.ushiftr(-1, 28)", "15"},
        {"BW.ushiftr(0x80000000, 31)", "1"},
    };
    for (const auto& [expr, result] : cases) {
        SCOPED_TRACE(expr);
        EXPECT_EQ(Eval(expr), result);
    }
}

TEST_F(ThriftModulesTest, LongNumbersParseConvertAndComputeIn64Bits) {
    // Construction is lenient: numbers truncate and saturate, NaN and unparsable text become 0,
    // and hex text may fill all 64 bits, so sixteen f digits mean -1. Arithmetic wraps instead of
    // saturating. Division truncates towards zero and the remainder takes the dividend's sign, so
    // N(-7) % 2 is -1, where plain Lua gives 1. A negative exponent is an integer reciprocal: 2 ^
    // -1 truncates to 0, while (-1) ^ -3 stays -1.
    const std::pair<const char*, const char*> cases[] = {
        // construction
        {"N()", "0"},
        {"N(3.9)", "3"},
        {"N(-3.9)", "-3"},
        {"N(0/0)", "0"},
        {"N(2^63)", "9223372036854775807"},
        {"N(-2^64)", "-9223372036854775808"},
        {"N' 42 '", "42"},
        {"N'9007199254740993'", "9007199254740993"},
        {"N'0x7fffffffffffffff'", "9223372036854775807"},
        {"N'0xffffffffffffffff'", "-1"},
        {"N'0XfF'", "255"},
        {"N'-0x10'", "-16"},
        {"N'abc'", "0"},
        {"N'12abc'", "0"},
        {"N'0x'", "0"},
        {"N(N'77')", "77"},
        // arithmetic with long number, number and decimal string operands on either side
        {"N'9007199254740993' + 1", "9007199254740994"},
        {"1 + N'41'", "42"},
        {"N'10' - '3'", "7"},
        {"'100' * N(3)", "300"},
        {"N'123456789012' * N'1000000'", "123456789012000000"},
        {"N'9223372036854775807' + 1", "-9223372036854775808"},
        {"N'-9223372036854775808' - 1", "9223372036854775807"},
        {"N(-7) / 2", "-3"},
        {"N(-7) % 2", "-1"},
        {"N(7) % -2", "1"},
        {"'-9223372036854775808' / N(-1)", "-9223372036854775808"},
        {"N'-9223372036854775808' % -1", "0"},
        {"N(2) ^ 62", "4611686018427387904"},
        {"N(2) ^ 64", "0"},
        {"N(-3) ^ 3", "-27"},
        {"N(7) ^ 0", "1"},
        {"N(2) ^ -1", "0"},
        {"N(-1) ^ -3", "-1"},
        {"-N(5)", "-5"},
        {"-N'-9223372036854775808'", "-9223372036854775808"},
        // comparison: Lua calls these only for two long numbers, a direct call takes any operand
        {"N(1) < N(2)", "true"},
        {"N(3) < N(2)", "false"},
        {"N(-1) < N(0)", "true"},
        {"N(2) <= N(2)", "true"},
        {"N'-9223372036854775808' < N'9223372036854775807'", "true"},
        {"N(2^53) == N'9007199254740992'", "true"},
        {"N'9007199254740993' == N'9007199254740992'", "false"},
        {"MT.__lt(N(1), 2)", "true"},
        {"MT.__le('5', N(5))", "true"},
        {"MT.__eq(N(5), 5)", "true"},
        {"MT.__eq(N(5), {})", "false"},
    };
    for (const auto& [expr, result] : cases) {
        SCOPED_TRACE(expr);
        EXPECT_EQ(Eval(expr), result);
    }
    // Numbers from this module carry the metatable registered under the name that the packing
    // module also uses, so values from either source can be mixed in one expression.
    EXPECT_EQ(Eval("getmetatable(N(1)) == debug.getregistry().__thrift_longnumber"), "true");
}

TEST_F(ThriftModulesTest, BadInputRaisesALuaErrorWithItsText) {
    // Exact rows compare the whole message; the others look for a fragment, which lets the test
    // ignore a position in front.
    struct Case {
        const char* call;
        const char* message;
        bool exact;  // metamethod errors carry the caller's position in front
    };
    // Operands are stricter than the constructor: N'abc' is 0, but N(1) - 'x' raises an error.
    // Zero to a negative power is reported as a division by zero, because it amounts to 1 / 0.
    const Case cases[] = {
        {"B.bpack('cc', 1)", "Format code must be one character.", true},
        {"B.bpack('', 1)", "Format code must be one character.", true},
        {"B.bpack('x', 1)", "Invalid format code.", true},
        {"B.bunpack('ii', '1234')", "Format code must be one character.", true},
        {"B.bunpack('q', '')", "Invalid format code.", true},
        {"B.bunpack('i', '123')", "Invalid input string size.", true},
        {"B.bunpack('d', '123456789')", "Invalid input string size.", true},
        {"B.bunpack('c', '')", "Invalid input string size.", true},
        {"B.bunpack('l', '1234567')", "Invalid input string size.", true},
        {"N(1) / 0", "long number division by zero", false},
        {"N'-9223372036854775808' / N(0)", "long number division by zero", false},
        {"N(1) % N(0)", "long number modulo by zero", false},
        {"N(0) ^ -1", "long number division by zero", false},
        {"N(1) + {}", "bad argument #2 to '__add' (long number, number or integer string expected, got table)", false},
        {"N(1) - 'x'", "bad argument #2 to '__sub' (long number, number or integer string expected, got unparsable string)", false},
        {"MT.__lt(nil, N(1))", "bad argument #1 to '__lt'", false},
        {"LN.new({})", "bad argument #1 to 'new'", false},
        {"B.bpack('l', 'nope')", "bad argument #2 to 'bpack'", false},
        {"B.bpack('i', {})", "number expected", false},
        {"B.bpack('d')", "number expected", false},
        {"B.bunpack('i')", "string expected", false},
        {"B.fromVarint64(1, 0, true)", "bad argument #3 to 'fromVarint64'", false},
        {"BW.band(1)", "bad argument #2", false},
        {"BW.ushiftr('a', 1)", "bad argument #1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // The call is wrapped in a function so that errorOf can run it under pcall. The error then
        // arrives as an ordinary result, without the "error: " text that Run puts before failures.
        std::string message = Eval(std::string("errorOf(function() return ") + c.call + " end)");
        if (c.exact) {
            EXPECT_EQ(message, c.message);
        } else {
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
        }
    }
    EXPECT_EQ(Eval("N(6) / 3"), "2");  // the state is still usable
}

}  // namespace
}  // namespace luabind
