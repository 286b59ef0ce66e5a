/*
 * Runs one Lua chunk against the engine's vector, quaternion and colour types and fails with the
 * Lua message if any assertion in it does not hold.
 */
#include <gtest/gtest.h>

#include "LuaTestSupport.h"
#include "engine/Math.h"

namespace {

// The maths types reach scripts with their operators, through their own descriptions.
TEST(MathBinding, VectorQuaternionAndColourOperators) {
    luabind::State s;
    luabind::Class<engine::Vector3>(s.L(), "Vector3");
    luabind::Class<engine::Quaternion>(s.L(), "Quaternion");
    luabind::Class<engine::Color>(s.L(), "Color");
    // Lua's precedence drives the first line: the products are taken first, so (1, 2, 3) + (2, 2,
    // 2) - (0, 0, 1) gives (3, 4, 4).
    EXPECT_EQ(bindtest::RunLua(s, R"lua(
        local v = Vector3(1, 2, 3) + Vector3.one * 2 - Vector3(0, 0, 1) / 1
        assert(v.x == 3 and v.y == 4 and v.z == 4, tostring(v))
        assert(-v == Vector3(-3, -4, -4))
        assert((2 * Vector3.up).y == 2)
        local r = Quaternion.Euler(0, 90, 0) * Vector3.forward
        assert(math.abs(r.x - 1) < 1e-5 and math.abs(r.z) < 1e-5)
        local q = Quaternion.Euler(0, 90, 0) * Quaternion.Euler(0, -90, 0)
        assert(q == Quaternion.identity)
        local c = Color(1, 0.5, 0, 1) * 0.5
        assert(c.g == 0.25 and type(tostring(c)) == "string")
        assert(tostring(Vector3(1, 2, 3)):find("1") ~= nil)
    )lua"), "");
}

}  // namespace
