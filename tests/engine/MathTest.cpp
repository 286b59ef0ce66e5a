/*
 * Checks the engine's math types against fixed numbers and against each other: scalars, vectors,
 * quaternions, matrices, colours, rectangles, bounds and rays. The helpers at the top compare with
 * tolerances suited to rotations, positions, matrices and wrapped angles, and report both values
 * on failure. Many expectations fix a convention that other code depends on, such as axis
 * directions, multiplication order, rounding of halves and results for degenerate input. The end
 * covers printing, the member descriptions used for reflection, and Perlin noise.
 */
#include "engine/Math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <string>

namespace engine {
namespace {

// Same rotation, whatever the sign of the quaternion.
::testing::AssertionResult SameRotation(const Quaternion& a, const Quaternion& b, float maxDegrees = 0.01f) {
    // Compares by the angle between the rotations, so q and -q count as equal, which the == of
    // Quaternion doesn't allow.
    float angle = Quaternion::Angle(a, b);
    if (angle <= maxDegrees) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " and " << b << " differ by " << angle << " degrees";
}

::testing::AssertionResult Near(const Vector3& a, const Vector3& b, float tol = 1e-5f) {
    // The tolerance is an absolute distance, so tests with larger coordinates pass a wider one.
    if (Vector3::Distance(a, b) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " vs " << b;
}

::testing::AssertionResult Near(const Matrix4x4& a, const Matrix4x4& b, float tol = 1e-5f) {
    for (int i = 0; i < 16; ++i) {
        if (std::fabs(a[i] - b[i]) > tol) {
            return ::testing::AssertionFailure() << "element " << i << " differs:\n" << a << "\nvs\n" << b;
        }
    }
    return ::testing::AssertionSuccess();
}

// Equal as angles, modulo 360.
::testing::AssertionResult SameAngles(const Vector3& a, const Vector3& b, float tol = 1e-3f) {
    for (int i = 0; i < 3; ++i) {
        // DeltaAngle takes the shorter way round, so 359.9995 and 0 differ by 0.0005 and not by
        // almost a full turn.
        if (std::fabs(Mathf::DeltaAngle(a[i], b[i])) > tol) return ::testing::AssertionFailure() << a << " vs " << b;
    }
    return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------------------------
// Mathf

TEST(MathfTest, RoundingGoesHalfToEven) {
    struct Case {
        float in;
        int expected;
    };
    // Several inputs catch the shortcut floor(x + 0.5). In float, 0.49999997 + 0.5 rounds up to 1,
    // and 8388609 + 0.5 rounds to 8388610, so the shortcut would be off by one on both. The halves
    // show ties going to the even neighbour: 2.5 to 2 and 3.5 to 4.
    const Case cases[] = {
        {0.5f, 0},   {1.5f, 2},   {2.5f, 2},   {3.5f, 4},   {-0.5f, 0},  {-1.5f, -2},
        {-2.5f, -2}, {-3.5f, -4}, {0.0f, 0},   {-0.0f, 0},  {0.49999997f, 0}, {0.50000006f, 1},
        {1.4f, 1},   {1.6f, 2},   {-1.4f, -1}, {-1.6f, -2}, {1e7f + 1.0f, 10000001}, {8388609.0f, 8388609},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "RoundToInt(" << c.in << ")");
        EXPECT_EQ(Mathf::RoundToInt(c.in), c.expected);
        // Zero compares equal to negative zero, so either sign passes for inputs such as -0.5.
        EXPECT_EQ(Mathf::Round(c.in), static_cast<float>(c.expected));
    }
    EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
    EXPECT_EQ(Mathf::FloorToInt(1.9f), 1);
    EXPECT_EQ(Mathf::CeilToInt(-0.5f), 0);
    EXPECT_EQ(Mathf::CeilToInt(1.1f), 2);
    // Out of range saturates instead of being undefined.
    EXPECT_EQ(Mathf::RoundToInt(1e20f), 2147483647);
    // The smallest int is written as a subtraction because 2147483648 doesn't fit an int literal.
    EXPECT_EQ(Mathf::RoundToInt(-1e20f), -2147483647 - 1);
}

TEST(MathfTest, ScalarHelpersFollowUnity) {
    EXPECT_EQ(Mathf::Clamp(5.0f, 0.0f, 3.0f), 3.0f);
    EXPECT_EQ(Mathf::Clamp(-2, 0, 3), 0);
    EXPECT_EQ(Mathf::Clamp01(1.5f), 1.0f);
    // A factor of 2 is clamped to 1 and stops at the end value; the unclamped form below runs on
    // to 20.
    EXPECT_EQ(Mathf::Lerp(0.0f, 10.0f, 2.0f), 10.0f);
    EXPECT_EQ(Mathf::LerpUnclamped(0.0f, 10.0f, 2.0f), 20.0f);
    EXPECT_EQ(Mathf::InverseLerp(10.0f, 20.0f, 15.0f), 0.5f);
    // Both ends are equal, so the usual division would be by zero; the result is defined as 0.
    EXPECT_EQ(Mathf::InverseLerp(10.0f, 10.0f, 15.0f), 0.0f);
    EXPECT_EQ(Mathf::MoveTowards(0.0f, 10.0f, 3.0f), 3.0f);
    // The remaining distance of 1 is less than the step of 3, so it lands on the target and
    // doesn't overshoot to 12.
    EXPECT_EQ(Mathf::MoveTowards(9.0f, 10.0f, 3.0f), 10.0f);
    // Zero counts as positive here, unlike a sign function that has three results.
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-2.0f), -1.0f);
    EXPECT_FLOAT_EQ(Mathf::Repeat(7.0f, 3.0f), 1.0f);
    // Negative input wraps upwards into the range: -1 + 3 = 2. A plain fmod would return -1.
    EXPECT_FLOAT_EQ(Mathf::Repeat(-1.0f, 3.0f), 2.0f);
    // The value climbs to 3 and comes back: 4 is one past the top, so 3 - 1 = 2. At 7 a full cycle
    // of 6 has passed and it is 1 on the way up.
    EXPECT_FLOAT_EQ(Mathf::PingPong(4.0f, 3.0f), 2.0f);
    EXPECT_FLOAT_EQ(Mathf::PingPong(7.0f, 3.0f), 1.0f);
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0.0f, 1.0f, 0.5f), 0.5f);
    // 3t² - 2t³ at 0.25 is 0.1875 - 0.03125 = 0.15625.
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0.0f, 1.0f, 0.25f), 0.15625f);
    // 10 - 350 = -340, and a full turn more gives 20, the shorter way.
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350.0f, 10.0f), 20.0f);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(10.0f, 350.0f), -20.0f);
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.0001f));
    EXPECT_TRUE(Mathf::Approximately(0.0f, Mathf::Epsilon));
    EXPECT_GT(Mathf::Epsilon, 0.0f);  // a denormal: only survives without flush-to-zero
    EXPECT_FLOAT_EQ(Mathf::Rad2Deg * Mathf::PI, 180.0f);
    EXPECT_FLOAT_EQ(Mathf::Deg2Rad * 180.0f, Mathf::PI);
}

// ---------------------------------------------------------------------------------------------
// Vectors

TEST(VectorTest, EqualityIsApproximate) {
    // A difference of about 1e-6 is equal and one of 1e-4 is not. The vector comparisons in the
    // tests below lean on this tolerance.
    EXPECT_EQ(Vector3(1, 2, 3), Vector3(1, 2, 3.000001f));
    EXPECT_NE(Vector3(1, 2, 3), Vector3(1, 2, 3.0001f));
    EXPECT_EQ(Vector2(1, 2), Vector2(1.000001f, 2));
    EXPECT_NE(Vector4(0, 0, 0, 0), Vector4(0, 0, 0, 1e-4f));
}

TEST(VectorTest, BasicOperations) {
    Vector3 a(1, 2, 3), b(4, 5, 6);
    EXPECT_EQ(a + b, Vector3(5, 7, 9));
    EXPECT_EQ(b - a, Vector3(3, 3, 3));
    EXPECT_EQ(a * 2.0f, Vector3(2, 4, 6));
    EXPECT_EQ(2.0f * a, Vector3(2, 4, 6));
    EXPECT_EQ(a / 2.0f, Vector3(0.5f, 1, 1.5f));
    EXPECT_EQ(-a, Vector3(-1, -2, -3));
    EXPECT_EQ(a[0], 1.0f);
    EXPECT_EQ(a[2], 3.0f);
    // The index is checked, so 3 throws instead of reading past z.
    EXPECT_THROW(a[3], std::out_of_range);
    a[1] = 7;
    EXPECT_EQ(a.y, 7.0f);
    // 4 + 10 + 18 = 32. The first operand is written out because a.y was changed to 7 above.
    EXPECT_FLOAT_EQ(Vector3::Dot(Vector3(1, 2, 3), b), 32.0f);
    EXPECT_FLOAT_EQ(Vector3(3, 4, 0).magnitude(), 5.0f);
    EXPECT_FLOAT_EQ(Vector3(3, 4, 0).sqrMagnitude(), 25.0f);
    EXPECT_EQ(Vector3(3, 4, 0).normalized(), Vector3(0.6f, 0.8f, 0));
    // A vector this short has no dependable direction, so normalizing gives zero instead of
    // dividing by a tiny length.
    EXPECT_EQ(Vector3(1e-6f, 0, 0).normalized(), Vector3::zero);
    Vector3 n(0, 0, 5);
    n.Normalize();
    EXPECT_EQ(n, Vector3::forward);
    EXPECT_FLOAT_EQ(Vector3::Distance(Vector3::zero, Vector3(0, 3, 4)), 5.0f);
    EXPECT_EQ(Vector3::Scale(Vector3(1, 2, 3), Vector3(2, 3, 4)), Vector3(2, 6, 12));
    EXPECT_EQ(Vector3::Min(Vector3(1, 5, 3), Vector3(2, 4, 6)), Vector3(1, 4, 3));
    EXPECT_EQ(Vector3::Max(Vector3(1, 5, 3), Vector3(2, 4, 6)), Vector3(2, 5, 6));
}

TEST(VectorTest, CrossIsLeftHandedInUnitysLayout) {
    // With x right, y up, z forward: right x up = forward, up x forward = right.
    EXPECT_EQ(Vector3::Cross(Vector3::right, Vector3::up), Vector3::forward);
    EXPECT_EQ(Vector3::Cross(Vector3::up, Vector3::forward), Vector3::right);
    // The three products go round in a cycle; swapping the operands of one would flip its sign.
    EXPECT_EQ(Vector3::Cross(Vector3::forward, Vector3::right), Vector3::up);
}

TEST(VectorTest, GeometryHelpers) {
    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3::right, Vector3::up), 90.0f);
    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3::right, Vector3::left), 180.0f);
    // With a zero vector there is no angle to measure; 0 is returned, not NaN.
    EXPECT_EQ(Vector3::Angle(Vector3::zero, Vector3::up), 0.0f);
    // The sign comes from the axis: forward x right points along up, so the angle is positive.
    // Swapping the two vectors makes it negative.
    EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::forward, Vector3::right, Vector3::up), 90.0f);
    EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::right, Vector3::forward, Vector3::up), -90.0f);
    EXPECT_FLOAT_EQ(Vector2::Angle(Vector2::right, Vector2(1, 1)), 45.0f);
    // The target need not have unit length: the dot product 8 divided by the squared length 4
    // gives 2, and 2 * (0, 2, 0) = (0, 4, 0).
    EXPECT_EQ(Vector3::Project(Vector3(3, 4, 5), Vector3(0, 2, 0)), Vector3(0, 4, 0));
    EXPECT_EQ(Vector3::Project(Vector3(3, 4, 5), Vector3::zero), Vector3::zero);
    EXPECT_EQ(Vector3::ProjectOnPlane(Vector3(3, 4, 5), Vector3::up), Vector3(3, 0, 5));
    // v - 2(v·n)n with v·n = -1 adds (0, 2, 0) to (1, -1, 0).
    EXPECT_EQ(Vector3::Reflect(Vector3(1, -1, 0), Vector3::up), Vector3(1, 1, 0));
    EXPECT_EQ(Vector3::MoveTowards(Vector3::zero, Vector3(10, 0, 0), 3), Vector3(3, 0, 0));
    EXPECT_EQ(Vector3::MoveTowards(Vector3::zero, Vector3(1, 0, 0), 3), Vector3(1, 0, 0));
    EXPECT_EQ(Vector3::ClampMagnitude(Vector3(0, 10, 0), 2), Vector3(0, 2, 0));
    // Vectors already within the limit come back unchanged; they are not stretched to it.
    EXPECT_EQ(Vector3::ClampMagnitude(Vector3(0, 1, 0), 2), Vector3(0, 1, 0));
    EXPECT_EQ(Vector3::Lerp(Vector3::zero, Vector3::one, 2), Vector3::one);
    EXPECT_EQ(Vector3::LerpUnclamped(Vector3::zero, Vector3::one, 2), Vector3(2, 2, 2));
    EXPECT_EQ(Vector2::MoveTowards(Vector2::zero, Vector2(0, 10), 4), Vector2(0, 4));
    EXPECT_EQ(Vector2::Reflect(Vector2(1, -1), Vector2::up), Vector2(1, 1));
}

TEST(VectorTest, Conversions) {
    EXPECT_EQ(Vector3(Vector2(1, 2)), Vector3(1, 2, 0));
    EXPECT_EQ(Vector2(Vector3(1, 2, 3)), Vector2(1, 2));
    // The missing w becomes 0, which makes a matrix treat the value as a direction. A position
    // needs the explicit 1 of the next line.
    EXPECT_EQ(Vector4(Vector3(1, 2, 3)), Vector4(1, 2, 3, 0));
    EXPECT_EQ(Vector4(Vector3(1, 2, 3), 1), Vector4(1, 2, 3, 1));
    EXPECT_EQ(Vector3(Vector4(1, 2, 3, 4)), Vector3(1, 2, 3));
    EXPECT_EQ(ToVector3(Vector2(5, 6)), Vector3(5, 6, 0));
    EXPECT_EQ(ToVector2(Vector3(5, 6, 7)), Vector2(5, 6));
}

TEST(VectorTest, StaticConstants) {
    EXPECT_EQ(Vector3::up, Vector3(0, 1, 0));
    EXPECT_EQ(Vector3::down, Vector3(0, -1, 0));
    EXPECT_EQ(Vector3::left, Vector3(-1, 0, 0));
    EXPECT_EQ(Vector3::right, Vector3(1, 0, 0));
    EXPECT_EQ(Vector3::forward, Vector3(0, 0, 1));
    EXPECT_EQ(Vector3::back, Vector3(0, 0, -1));
    EXPECT_EQ(Vector3::one, Vector3(1, 1, 1));
    EXPECT_EQ(Vector2::up, Vector2(0, 1));
    EXPECT_EQ(Vector4::one, Vector4(1, 1, 1, 1));
    // Unlike Quaternion, whose default is not a usable rotation, a default vector is meant to be
    // used directly.
    Vector3 defaulted;
    EXPECT_EQ(defaulted, Vector3::zero);
}

// ---------------------------------------------------------------------------------------------
// Quaternion

TEST(QuaternionTest, EulerAxesFollowUnitysConventions) {
    // +90 about X tips forward down; +90 about Y turns forward to the right; +90 about Z turns
    // right to up.
    EXPECT_TRUE(Near(Quaternion::Euler(90, 0, 0) * Vector3::forward, Vector3::down));
    // Together with the line above this fixes the turn direction: forward goes to down and up goes
    // to forward.
    EXPECT_TRUE(Near(Quaternion::Euler(90, 0, 0) * Vector3::up, Vector3::forward));
    EXPECT_TRUE(Near(Quaternion::Euler(0, 90, 0) * Vector3::forward, Vector3::right));
    EXPECT_TRUE(Near(Quaternion::Euler(0, 90, 0) * Vector3::right, Vector3::back));
    EXPECT_TRUE(Near(Quaternion::Euler(0, 0, 90) * Vector3::right, Vector3::up));
    EXPECT_TRUE(Near(Quaternion::Euler(0, 0, 90) * Vector3::up, Vector3::left));
    EXPECT_TRUE(Near(Quaternion::AngleAxis(90, Vector3::up) * Vector3::forward, Vector3::right));
    // Compared with == and not SameRotation, so zero angles have to give the positive identity.
    EXPECT_EQ(Quaternion::Euler(0, 0, 0), Quaternion::identity);
}

TEST(QuaternionTest, EulerAppliesZThenXThenY) {
    // The set mixes signs, angles beyond 180 and a pitch of 89, close to gimbal lock, so a formula
    // that holds just for small angles fails.
    const Vector3 angles[] = {{30, 40, 50}, {-20, 170, 80}, {10, -100, 200}, {89, 12, -33}, {0, 45, 90}};
    const Vector3 p(0.3f, -1.2f, 2.5f);
    for (const auto& e : angles) {
        SCOPED_TRACE(testing::Message() << "Euler" << e);
        Quaternion qx = Quaternion::AngleAxis(e.x, Vector3::right);
        Quaternion qy = Quaternion::AngleAxis(e.y, Vector3::up);
        Quaternion qz = Quaternion::AngleAxis(e.z, Vector3::forward);
        Quaternion q = Quaternion::Euler(e.x, e.y, e.z);
        // The rightmost factor acts first, so this product turns about Z, then X, then Y.
        EXPECT_TRUE(SameRotation(q, qy * qx * qz));
        EXPECT_EQ(q, qy * qx * qz);  // same sign too
        EXPECT_TRUE(Near(q * p, qy * (qx * (qz * p))));
        // The opposite order has to be clearly different, by more than half a degree, or these
        // angles couldn't tell a wrong order from a right one.
        EXPECT_FALSE(SameRotation(q, qz * qx * qy, 0.5f));
        EXPECT_EQ(Quaternion::Euler(e), q);
    }
    // A concrete case: Z first, then X: right -> up (Z 90) -> forward (X 90).
    EXPECT_TRUE(Near(Quaternion::Euler(90, 0, 90) * Vector3::right, Vector3::forward));
    // Then Y 90: forward -> right.
    EXPECT_TRUE(Near(Quaternion::Euler(90, 90, 90) * Vector3::right, Vector3::right));
}

TEST(QuaternionTest, CompositionAppliesTheRightOperandFirst) {
    // a turns about the vertical axis and b tips about X, so swapping them changes where forward
    // ends up.
    Quaternion a = Quaternion::Euler(0, 90, 0), b = Quaternion::Euler(90, 0, 0);
    const Vector3 p(1, 2, 3);
    EXPECT_TRUE(Near((a * b) * p, a * (b * p)));
    EXPECT_TRUE(Near((a * b) * Vector3::forward, Vector3::down));  // b tips it down, a leaves down
    // Here a acts first and turns forward to the right; b then rotates about that same axis and
    // leaves it alone.
    EXPECT_TRUE(Near((b * a) * Vector3::forward, Vector3::right));
}

TEST(QuaternionTest, EulerAnglesRoundTrip) {
    // Pitch stays strictly within -90 to 90, where the three angles can be recovered; the poles
    // have a test of their own below.
    for (float x : {-85.0f, -45.0f, -10.0f, 0.0f, 15.0f, 60.0f, 89.0f}) {
        for (float y : {-170.0f, -90.0f, 0.0f, 33.0f, 120.0f, 180.0f, 359.0f}) {
            for (float z : {-135.0f, 0.0f, 45.0f, 90.0f, 270.0f}) {
                SCOPED_TRACE(testing::Message() << "Euler(" << x << ", " << y << ", " << z << ")");
                Quaternion q = Quaternion::Euler(x, y, z);
                Vector3 e = q.eulerAngles();
                for (int i = 0; i < 3; ++i) {
                    // The angles come back within [0, 360), so a pitch of -85 is returned as 275.
                    // That is why the inputs are compared modulo a full turn.
                    EXPECT_GE(e[i], 0.0f);
                    EXPECT_LT(e[i], 360.0f);
                }
                EXPECT_TRUE(SameAngles(e, Vector3(x, y, z), 2e-3f));
                // Rebuilding the rotation from the returned angles checks them without relying on
                // which equivalent set was chosen.
                EXPECT_TRUE(SameRotation(Quaternion::Euler(e), q));
            }
        }
    }
    EXPECT_TRUE(SameAngles(Quaternion::Euler(-30, -40, -50).eulerAngles(), Vector3(330, 320, 310)));
    EXPECT_EQ(Quaternion::identity.eulerAngles(), Vector3::zero);
}

TEST(QuaternionTest, EulerAnglesAtGimbalLock) {
    // At these pitches yaw and roll turn about the same line, so just their sum or difference is
    // defined.
    for (float x : {90.0f, -90.0f, 270.0f}) {
        for (float y : {0.0f, 30.0f, -75.0f}) {
            for (float z : {0.0f, 20.0f, 160.0f}) {
                SCOPED_TRACE(testing::Message() << "Euler(" << x << ", " << y << ", " << z << ")");
                Quaternion q = Quaternion::Euler(x, y, z);
                Vector3 e = q.eulerAngles();
                EXPECT_TRUE(std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.z));
                // Wrapping first lets 90 and 270 both pass, as 270 wraps to -90.
                EXPECT_NEAR(std::fabs(Mathf::DeltaAngle(e.x, 0)), 90.0f, 1e-2f);
                // The shared turn is put into y and z is exactly zero, which gives one fixed
                // answer among the endless equivalent ones.
                EXPECT_EQ(e.z, 0.0f);
                // The tolerance is wider than the default because the extraction loses precision
                // close to the pole.
                EXPECT_TRUE(SameRotation(Quaternion::Euler(e), q, 0.05f));
            }
        }
    }
    // Looking straight down with yaw 30: it all lands in y.
    EXPECT_TRUE(SameAngles(Quaternion::Euler(90, 30, 0).eulerAngles(), Vector3(90, 30, 0), 1e-2f));
    // Looking down, roll works against yaw: 30 - 20 = 10. Looking up, in the next line, they add:
    // 30 + 20 = 50.
    EXPECT_TRUE(SameAngles(Quaternion::Euler(90, 30, 20).eulerAngles(), Vector3(90, 10, 0), 1e-2f));
    EXPECT_TRUE(SameAngles(Quaternion::Euler(-90, 30, 20).eulerAngles(), Vector3(270, 50, 0), 1e-2f));
}

TEST(QuaternionTest, LookRotation) {
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::forward), Quaternion::identity));
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::right), Quaternion::Euler(0, 90, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::back), Quaternion::Euler(0, 180, 0)));
    // Down is parallel to the vertical, which leaves up undefined, so a different up direction is
    // passed in.
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::down, Vector3::forward), Quaternion::Euler(90, 0, 0)));
    // A zero direction can't be aimed at, so the result falls back to the identity.
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::zero), Quaternion::identity));

    // None has unit length, and the third is almost straight down, where the sideways axis is
    // hardest to work out.
    const Vector3 dirs[] = {{1, 2, 3}, {-4, 0.5f, -1}, {0, -1, 0.01f}, {0.2f, 0, -5}};
    for (const auto& d : dirs) {
        SCOPED_TRACE(testing::Message() << "LookRotation" << d);
        Quaternion q = Quaternion::LookRotation(d, Vector3::up);
        // The result has to be a unit quaternion, or rotating with it would also change lengths.
        EXPECT_NEAR(std::sqrt(Quaternion::Dot(q, q)), 1.0f, 1e-6f);
        EXPECT_TRUE(Near(q * Vector3::forward, d.normalized()));
        // Right stays horizontal, up stays on the upper side.
        EXPECT_NEAR((q * Vector3::right).y, 0.0f, 1e-5f);
        EXPECT_GT((q * Vector3::up).y, 0.0f);
        // Up is tilted until it is perpendicular to the view direction; the up argument is just a
        // hint.
        EXPECT_NEAR(Vector3::Dot(q * Vector3::up, d.normalized()), 0.0f, 1e-5f);
    }
    // A custom up: the camera rolled onto its side.
    Quaternion rolled = Quaternion::LookRotation(Vector3::forward, Vector3::right);
    EXPECT_TRUE(Near(rolled * Vector3::up, Vector3::right));
    // Turning -90 about Z takes up to right, which is the roll asked for.
    EXPECT_TRUE(SameRotation(rolled, Quaternion::Euler(0, 0, -90)));
    // Up parallel to forward still aims forward.
    EXPECT_TRUE(Near(Quaternion::LookRotation(Vector3::up, Vector3::up) * Vector3::forward, Vector3::up));
}

TEST(QuaternionTest, InverseAngleAndAxis) {
    Quaternion q = Quaternion::Euler(20, 75, -40);
    // Checked from both sides, as == also rejects a result with the opposite sign.
    EXPECT_EQ(Quaternion::Inverse(q) * q, Quaternion::identity);
    EXPECT_EQ(q * Quaternion::Inverse(q), Quaternion::identity);
    const Vector3 p(1, -2, 0.5f);
    EXPECT_TRUE(Near(Quaternion::Inverse(q) * (q * p), p));

    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity, Quaternion::Euler(0, 90, 0)), 90.0f, 1e-3f);
    // From 10 to 350 the short way is 20 degrees, not 340.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Euler(0, 10, 0), Quaternion::Euler(0, 350, 0)), 20.0f, 1e-3f);
    // Exactly 0 is expected, so a rounding error in the dot product must not turn into a small
    // angle or NaN.
    EXPECT_EQ(Quaternion::Angle(q, q), 0.0f);

    float angle;
    Vector3 axis;
    // The axis has length 2 on purpose: it is normalized on the way in, and comes back with unit
    // length.
    Quaternion::AngleAxis(70, Vector3(0, 2, 0)).ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 70.0f, 1e-4f);
    EXPECT_TRUE(Near(axis, Vector3::up));
    // A zero axis gives no direction to turn about, so the result is the identity.
    EXPECT_EQ(Quaternion::AngleAxis(30, Vector3::zero), Quaternion::identity);

    // Unity's equality: q and -q are the same rotation but do not compare equal.
    Quaternion neg(-q.x, -q.y, -q.z, -q.w);
    EXPECT_NE(q, neg);
    EXPECT_TRUE(SameRotation(q, neg));

    Quaternion big(0, 0, 0, 3);
    // Scaling w from 3 to 1 leaves the identity. In the next check a quaternion of zeros has no
    // length to divide by and becomes the identity too.
    big.Normalize();
    EXPECT_EQ(big, Quaternion::identity);
    EXPECT_EQ(Quaternion::Normalize(Quaternion()), Quaternion::identity);
    // A default quaternion holds zeros and is not the identity, so code that wants no rotation has
    // to ask for Quaternion::identity.
    Quaternion defaulted;
    EXPECT_EQ(defaulted.w, 0.0f);
}

TEST(QuaternionTest, SlerpAndLerp) {
    // The two are 90 degrees apart about one axis, so expected angles can be worked out by hand:
    // 10 + 0.25 * 90 = 32.5 for a quarter of the way.
    Quaternion a = Quaternion::Euler(0, 10, 0), b = Quaternion::Euler(0, 100, 0);
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0), a, 1e-3f));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 1), b, 1e-3f));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 55, 0), 1e-3f));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.25f), Quaternion::Euler(0, 32.5f, 0), 1e-3f));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 2), b, 1e-3f));    // clamped
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, -1), a, 1e-3f));   // clamped
    // Without the clamp the turn goes on at the same rate: 10 + 2 * 90 = 190.
    EXPECT_TRUE(SameRotation(Quaternion::SlerpUnclamped(a, b, 2), Quaternion::Euler(0, 190, 0), 1e-2f));
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, b, 0), a, 1e-3f));
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, b, 1), b, 1e-3f));
    // Halfway, Lerp and Slerp agree by symmetry; at other fractions Lerp's angle is not
    // proportional, so just the ends and the middle are compared.
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, b, 0.5f), Quaternion::Euler(0, 55, 0), 1e-2f));
    // The shorter way round: from 10 to 350 passes through 0, not 180.
    Quaternion c = Quaternion::Euler(0, 350, 0);
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, c, 0.5f), Quaternion::identity, 1e-3f));
    // The negated quaternion is the same rotation with the opposite dot product sign. Slerp has to
    // flip it back, or it would go the long way through 180.
    Quaternion cneg(-c.x, -c.y, -c.z, -c.w);
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, cneg, 0.5f), Quaternion::identity, 1e-3f));
    // Nearly identical inputs stay finite.
    Quaternion s = Quaternion::Slerp(a, Quaternion::Euler(0, 10.0001f, 0), 0.5f);
    // At a tiny angle the spherical weights divide by a sine near zero, so a NaN here would mean
    // the special case is missing.
    EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.w));
}

TEST(QuaternionTest, FromToAndRotateTowards) {
    EXPECT_TRUE(Near(Quaternion::FromToRotation(Vector3::right, Vector3::up) * Vector3::right, Vector3::up));
    EXPECT_TRUE(SameRotation(Quaternion::FromToRotation(Vector3::right, Vector3::up), Quaternion::Euler(0, 0, 90)));
    const Vector3 from(1, 2, 3), to(-2, 0.5f, 1);
    // The inputs differ in length; just their directions count, so both sides are normalized
    // before comparing.
    EXPECT_TRUE(Near(Quaternion::FromToRotation(from, to) * from.normalized(), to.normalized()));
    // For opposite vectors the cross product is zero and gives no axis. Any perpendicular axis
    // will do, so the test checks where the vector lands and not the quaternion itself.
    EXPECT_TRUE(Near(Quaternion::FromToRotation(Vector3::forward, Vector3::back) * Vector3::forward, Vector3::back));
    EXPECT_TRUE(Near(Quaternion::FromToRotation(Vector3::right, Vector3::left) * Vector3::right, Vector3::left));
    // Parallel vectors of different length need no turn, so the result is the identity.
    EXPECT_EQ(Quaternion::FromToRotation(Vector3::up, Vector3::up * 3), Quaternion::identity);

    Quaternion a = Quaternion::identity, b = Quaternion::Euler(0, 90, 0);
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(a, b, 30), Quaternion::Euler(0, 30, 0), 1e-3f));
    // The step of 500 is larger than the 90 degrees left, so it stops at the target.
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(a, b, 500), b, 1e-3f));
    // Nothing is left to turn, a case where dividing the step by the angle would divide by zero.
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(b, b, 5), b));
}

// ---------------------------------------------------------------------------------------------
// Matrix4x4

TEST(MatrixTest, IdentityAndLayout) {
    EXPECT_TRUE(Matrix4x4::identity.isIdentity());
    EXPECT_FALSE(Matrix4x4::zero.isIdentity());
    Matrix4x4 m = Matrix4x4::identity;
    m.m03 = 5;  // row 0, column 3: the x translation
    // Storage goes column by column, so row 0, column 3 is at 0 + 4 * 3 = 12.
    EXPECT_EQ(m[12], 5.0f);
    EXPECT_EQ(m(0, 3), 5.0f);
    EXPECT_EQ(m.GetColumn(3), Vector4(5, 0, 0, 1));
    EXPECT_EQ(m.GetRow(0), Vector4(1, 0, 0, 5));
    EXPECT_EQ(m.MultiplyPoint3x4(Vector3(1, 1, 1)), Vector3(6, 1, 1));
    // Directions ignore the translation, so the 5 that moved the point above has no effect here.
    EXPECT_EQ(m.MultiplyVector(Vector3(1, 1, 1)), Vector3(1, 1, 1));
    m.SetColumn(1, Vector4(1, 2, 3, 4));
    EXPECT_EQ(m.m01, 1.0f);
    EXPECT_EQ(m.m31, 4.0f);
    m.SetRow(2, Vector4(9, 8, 7, 6));
    EXPECT_EQ(m.m20, 9.0f);
    EXPECT_EQ(m.m23, 6.0f);
    // Transposing swaps the indices: m32 now holds the 6 that SetRow stored in m23.
    EXPECT_EQ(m.transpose().m32, 6.0f);
    EXPECT_EQ(m.transpose().transpose(), m);
    // There are 16 elements, so index 16 is the first invalid one and throws.
    EXPECT_THROW(m[16], std::out_of_range);
    EXPECT_TRUE(Near(Matrix4x4::identity * m, m));
    EXPECT_TRUE(Near(m * Matrix4x4::identity, m));
}

TEST(MatrixTest, TrsThenInverseGivesIdentity) {
    Matrix4x4 m = Matrix4x4::TRS(Vector3(1, -2, 3), Quaternion::Euler(10, 20, 30), Vector3(2, 2, 2));
    EXPECT_TRUE(Near(m * m.inverse(), Matrix4x4::identity));
    EXPECT_TRUE(Near(m.inverse() * m, Matrix4x4::identity));
    // The determinant is the product of the scales, 2 * 2 * 2 = 8; rotation and translation don't
    // change it.
    EXPECT_NEAR(m.determinant(), 8.0f, 1e-4f);
    const Vector3 p(0.5f, 4, -7);
    EXPECT_TRUE(Near(m.inverse().MultiplyPoint3x4(m.MultiplyPoint3x4(p)), p, 1e-4f));
}

TEST(MatrixTest, InverseOfNonUniformNegativeScale) {
    // Three different scales, one of them negative, so an inverse that just transposes the
    // rotation part or assumes one common scale fails.
    const Vector3 pos(-4, 0.25f, 9), scale(-1.5f, 0.5f, 3);
    const Quaternion rot = Quaternion::Euler(-35, 140, 75);
    Matrix4x4 m = Matrix4x4::TRS(pos, rot, scale);
    EXPECT_NEAR(m.determinant(), scale.x * scale.y * scale.z, 1e-4f);  // negative: mirrored
    Matrix4x4 inv = m.inverse();
    EXPECT_TRUE(Near(m * inv, Matrix4x4::identity));
    EXPECT_TRUE(Near(inv * m, Matrix4x4::identity));
    // The inverse undoes each step in reverse: unscale(unrotate(p - pos)).
    const Vector3 p(3, -1, 2);
    // Worked out by hand without matrices, so that a mistake shared by TRS and inverse can't hide.
    Vector3 expected = Quaternion::Inverse(rot) * (p - pos);
    expected = Vector3(expected.x / scale.x, expected.y / scale.y, expected.z / scale.z);
    EXPECT_TRUE(Near(inv.MultiplyPoint3x4(p), expected, 1e-4f));
    EXPECT_TRUE(Near(Matrix4x4::Inverse(m), inv));
    // Singular: zero.
    EXPECT_EQ(Matrix4x4::Scale(Vector3(1, 0, 1)).inverse(), Matrix4x4::zero);
    // A zero scale on one axis flattens space, so there is nothing to invert; callers can
    // recognise this by a determinant of 0.
    EXPECT_EQ(Matrix4x4::Scale(Vector3(1, 0, 1)).determinant(), 0.0f);
}

TEST(MatrixTest, MultiplyPointMatchesScaleRotateTranslate) {
    const Vector3 pos(1, 2, 3), scale(2, -1, 0.5f);
    const Quaternion rot = Quaternion::Euler(30, -60, 15);
    Matrix4x4 m = Matrix4x4::TRS(pos, rot, scale);
    for (const Vector3& p : {Vector3(1, 0, 0), Vector3(0.3f, -2, 5), Vector3(-1, -1, -1)}) {
        SCOPED_TRACE(testing::Message() << p);
        // TRS scales first, then rotates, then translates. With this uneven scale and the
        // rotation, another order gives other points.
        Vector3 expected = rot * Vector3::Scale(scale, p) + pos;
        EXPECT_TRUE(Near(m.MultiplyPoint3x4(p), expected, 1e-5f));
        EXPECT_TRUE(Near(m.MultiplyPoint(p), expected, 1e-5f));
        // The same as for the point but without pos, since a direction doesn't move.
        EXPECT_TRUE(Near(m.MultiplyVector(p), rot * Vector3::Scale(scale, p), 1e-5f));
    }
    // The product of TRS matrices composes: parent * child.
    Matrix4x4 parent = Matrix4x4::TRS(Vector3(0, 5, 0), Quaternion::Euler(0, 90, 0), Vector3::one);
    Matrix4x4 child = Matrix4x4::TRS(Vector3(0, 0, 2), Quaternion::identity, Vector3::one);
    // The child sits at (0, 0, 2); the parent's yaw of 90 turns that to (2, 0, 0) and its
    // translation lifts it to (2, 5, 0).
    EXPECT_TRUE(Near((parent * child).MultiplyPoint3x4(Vector3::zero), Vector3(2, 5, 0)));
    EXPECT_TRUE(Near(Matrix4x4::Translate(Vector3(1, 2, 3)).MultiplyPoint(Vector3::one), Vector3(2, 3, 4)));
    EXPECT_TRUE(Near(Matrix4x4::Rotate(rot).MultiplyVector(Vector3::forward), rot * Vector3::forward));
    // With w = 1 the full product includes the translation and so has to match MultiplyPoint3x4.
    Vector4 v = m * Vector4(1, 2, 3, 1);
    EXPECT_TRUE(Near(Vector3(v), m.MultiplyPoint3x4(Vector3(1, 2, 3))));
}

TEST(MatrixTest, Projections) {
    // The arguments are vertical field of view in degrees, aspect, near and far. The camera looks
    // along -z here, although forward is +z elsewhere in these types.
    Matrix4x4 p = Matrix4x4::Perspective(90, 2, 1, 101);
    // OpenGL clip: the near plane (z = -near in camera space) at -1, the far plane at +1.
    EXPECT_NEAR(p.MultiplyPoint(Vector3(0, 0, -1)).z, -1.0f, 1e-5f);
    EXPECT_NEAR(p.MultiplyPoint(Vector3(0, 0, -101)).z, 1.0f, 1e-5f);
    // 90 degrees vertically: y = -z at the top edge; aspect 2 widens x.
    EXPECT_TRUE(Near(p.MultiplyPoint(Vector3(2, 1, -1)), Vector3(1, 1, -1)));
    // This element copies -z into w, and MultiplyPoint divides by it, which makes distant things
    // smaller.
    EXPECT_EQ(p.m32, -1.0f);
    EXPECT_EQ(p.m33, 0.0f);

    Matrix4x4 o = Matrix4x4::Ortho(-4, 4, -2, 2, 0.5f, 10.5f);
    EXPECT_TRUE(Near(o.MultiplyPoint(Vector3(4, 2, -0.5f)), Vector3(1, 1, -1)));
    EXPECT_TRUE(Near(o.MultiplyPoint(Vector3(-4, -2, -10.5f)), Vector3(-1, -1, 1)));
    // Depth is linear here, so the middle between 0.5 and 10.5, which is 5.5, lands at 0.
    EXPECT_TRUE(Near(o.MultiplyPoint(Vector3(0, 0, -5.5f)), Vector3(0, 0, 0)));
}

TEST(MatrixTest, LookAtPlacesAndAims) {
    Matrix4x4 m = Matrix4x4::LookAt(Vector3(0, 0, -10), Vector3::zero, Vector3::up);
    // The result places an object in the world, so it is the translation itself and not its
    // inverse, as a view matrix would be.
    EXPECT_TRUE(Near(m, Matrix4x4::Translate(Vector3(0, 0, -10))));
    Matrix4x4 side = Matrix4x4::LookAt(Vector3(5, 0, 0), Vector3::zero, Vector3::up);
    // From x = 5 the origin lies to the left, so the matrix's forward has to point there.
    EXPECT_TRUE(Near(side.MultiplyVector(Vector3::forward), Vector3::left));
    EXPECT_TRUE(Near(side.MultiplyPoint3x4(Vector3::zero), Vector3(5, 0, 0)));
    EXPECT_TRUE(Near(side.MultiplyVector(Vector3::up), Vector3::up));
}

// ---------------------------------------------------------------------------------------------
// Color, Rect, Bounds, Ray

TEST(ColorTest, ConstantsOperatorsAndConversion) {
    EXPECT_EQ(Color::white, Color(1, 1, 1, 1));
    EXPECT_EQ(Color::black, Color(0, 0, 0));
    EXPECT_EQ(Color::clear.a, 0.0f);
    EXPECT_EQ(Color::red * 0.5f, Color(0.5f, 0, 0, 0.5f));
    // Alpha is added like the other channels and isn't clamped, so 1 + 1 = 2; values are limited
    // when converting to Color32.
    EXPECT_EQ(Color::red + Color::blue, Color(1, 0, 1, 2));
    EXPECT_EQ(Color::white - Color::red, Color(0, 1, 1, 0));
    EXPECT_EQ(Color::gray * Color(1, 0, 1, 1), Color(0.5f, 0, 0.5f, 1));
    EXPECT_EQ(Color::Lerp(Color::black, Color::white, 0.5f), Color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(Color::Lerp(Color::black, Color::white, 3), Color::white);

    EXPECT_EQ(Color32(Color(1, 0, 0.5f, 1)), Color32(255, 0, 128, 255));  // 127.5 rounds to even 128
    EXPECT_EQ(Color32(Color(2, -1, 0.2f, 0)), Color32(255, 0, 51, 0));    // clamped
    // The halves 0.5, 1.5 and 2.5 go to the even bytes 0, 2 and 2, the same rule as RoundToInt.
    EXPECT_EQ(Color32(Color(0.5f / 255.0f, 1.5f / 255.0f, 2.5f / 255.0f, 1)), Color32(0, 2, 2, 255));
    EXPECT_EQ(Color(Color32(255, 0, 51, 0)), Color(1, 0, 0.2f, 0));
    // Each of the 256 byte values has to survive the trip through float, or saving and loading a
    // colour would slowly change it.
    for (int i = 0; i < 256; ++i) {
        auto b = static_cast<uint8_t>(i);
        EXPECT_EQ(Color32(Color(Color32(b, b, b, b))), Color32(b, b, b, b));
    }
    // Interpolating bytes cuts off the fraction: 127.5 becomes 127 here, while the conversion from
    // Color above gives 128.
    EXPECT_EQ(Color32::Lerp(Color32(0, 0, 0, 0), Color32(200, 100, 50, 255), 0.5f), Color32(100, 50, 25, 127));
}

TEST(RectTest, EdgesContainsAndOverlaps) {
    // The arguments are x, y, width and height, so the far corner is at (5, 8).
    Rect r(1, 2, 4, 6);
    EXPECT_EQ(r.xMin(), 1.0f);
    EXPECT_EQ(r.xMax(), 5.0f);
    EXPECT_EQ(r.yMin(), 2.0f);
    EXPECT_EQ(r.yMax(), 8.0f);
    EXPECT_EQ(r.center(), Vector2(3, 5));
    EXPECT_EQ(r.size(), Vector2(4, 6));
    EXPECT_TRUE(r.Contains(Vector2(1, 2)));    // min edge inclusive
    EXPECT_FALSE(r.Contains(Vector2(5, 3)));   // max edge exclusive
    EXPECT_TRUE(r.Contains(Vector2(4.9f, 7.9f)));
    EXPECT_FALSE(r.Contains(Vector2(0.9f, 3)));
    EXPECT_TRUE(r.Overlaps(Rect(4, 7, 10, 10)));
    EXPECT_FALSE(r.Overlaps(Rect(5, 2, 1, 1)));  // touching only
    // A negative size starts at the far corner: from (5, 8) by (-4, -6) covers 1 to 5 and 2 to 8.
    // The last argument turns on this reading.
    EXPECT_TRUE(Rect(5, 8, -4, -6).Overlaps(Rect(2, 3, 1, 1), true));
    EXPECT_TRUE(Rect(5, 8, -4, -6).Contains(Vector3(2, 3, 0), true));
    r.SetXMin(0);
    // Moving the left edge keeps the right one at 5, so the width grows from 4 to 5.
    EXPECT_EQ(r, Rect(0, 2, 5, 6));
    r.SetCenter(Vector2(0, 0));
    // Centring keeps the size and moves the corner to minus half of it: -2.5 and -3.
    EXPECT_EQ(r, Rect(-2.5f, -3, 5, 6));
    EXPECT_EQ(Rect::MinMaxRect(1, 2, 3, 5), Rect(1, 2, 2, 3));
}

TEST(BoundsTest, SizeEncapsulateContainsIntersects) {
    Bounds b(Vector3(1, 1, 1), Vector3(2, 4, 6));  // the second argument is the size
    // Extents are half the size, measured from the centre to each face.
    EXPECT_EQ(b.extents, Vector3(1, 2, 3));
    EXPECT_EQ(b.size(), Vector3(2, 4, 6));
    EXPECT_EQ(b.min(), Vector3(0, -1, -2));
    EXPECT_EQ(b.max(), Vector3(2, 3, 4));
    EXPECT_TRUE(b.Contains(Vector3(2, 3, 4)));  // faces inclusive
    EXPECT_FALSE(b.Contains(Vector3(2.01f, 0, 0)));
    // Just the x maximum has to move, from 2 to 5, as the point already lies within the other two
    // ranges.
    b.Encapsulate(Vector3(5, 0, 0));
    EXPECT_EQ(b.min(), Vector3(0, -1, -2));
    EXPECT_EQ(b.max(), Vector3(5, 3, 4));
    // This box spans -1 to 1, 9 to 11 and -1 to 1, so it raises the y maximum to 11 and lowers the
    // x minimum to -1.
    b.Encapsulate(Bounds(Vector3(0, 10, 0), Vector3(2, 2, 2)));
    EXPECT_EQ(b.max(), Vector3(5, 11, 4));
    EXPECT_EQ(b.min(), Vector3(-1, -1, -2));
    // The other box begins at x = 5, exactly where this one ends. Contact counts as intersecting
    // here, while for Rect::Overlaps it doesn't.
    EXPECT_TRUE(b.Intersects(Bounds(Vector3(6, 0, 0), Vector3(2, 2, 2))));   // touching
    EXPECT_FALSE(b.Intersects(Bounds(Vector3(7, 0, 0), Vector3(2, 2, 2))));
    b.Expand(2);
    // Expand adds to the full size, so 2 moves each face by 1.
    EXPECT_EQ(b.max(), Vector3(6, 12, 5));
    EXPECT_EQ(b.ClosestPoint(Vector3(10, 0, 0)), Vector3(6, 0, 0));
    // The nearest point is at x = 6, and (10 - 6)² = 16.
    EXPECT_FLOAT_EQ(b.SqrDistance(Vector3(10, 0, 0)), 16.0f);
}

TEST(BoundsTest, IntersectRay) {
    Bounds box(Vector3::zero, Vector3(2, 2, 2));
    float d = -1;
    EXPECT_TRUE(box.IntersectRay(Ray(Vector3(0, 0, -5), Vector3::forward), d));
    // The near face is at z = -1, four units from the start at -5.
    EXPECT_FLOAT_EQ(d, 4.0f);
    // Direction is normalized, so the distance is in world units.
    EXPECT_TRUE(box.IntersectRay(Ray(Vector3(0, 0, -5), Vector3(0, 0, 10)), d));
    EXPECT_FLOAT_EQ(d, 4.0f);
    EXPECT_TRUE(box.IntersectRay(Ray(Vector3(-5, -5, -5), Vector3::one), d));
    // The ray enters at the corner (-1, -1, -1), having gone 4 along each axis.
    EXPECT_NEAR(d, std::sqrt(3.0f) * 4.0f, 1e-4f);
    // Misses: beside, pointing away, and parallel outside a slab.
    d = 42;
    EXPECT_FALSE(box.IntersectRay(Ray(Vector3(0, 3, -5), Vector3::forward), d));
    // A miss leaves the distance untouched, so callers have to check the return value before using
    // it.
    EXPECT_EQ(d, 42.0f);
    EXPECT_FALSE(box.IntersectRay(Ray(Vector3(0, 0, -5), Vector3::back)));
    EXPECT_FALSE(box.IntersectRay(Ray(Vector3(-5, 0.5f, 0), Vector3(1, 1, 0))));
    // Axis-parallel ray along a face still hits.
    EXPECT_TRUE(box.IntersectRay(Ray(Vector3(1, 0, -5), Vector3::forward), d));
    // The ray has no x direction and starts on the face x = 1, where a plain slab test would
    // compute 0 / 0 and could lose the hit.
    EXPECT_FLOAT_EQ(d, 4.0f);
    // From inside: a hit at distance 0.
    EXPECT_TRUE(box.IntersectRay(Ray(Vector3(0.5f, 0, 0), Vector3::right), d));
    EXPECT_EQ(d, 0.0f);
    // An offset box hit diagonally.
    Bounds far(Vector3(10, 0, 0), Vector3(2, 2, 2));
    EXPECT_TRUE(far.IntersectRay(Ray(Vector3::zero, Vector3(1, 0.05f, 0)), d));
    // The ray enters at x = 9 with y = 0.45, well inside the face, so its length is 9 * sqrt(1 +
    // 0.05²).
    EXPECT_NEAR(d, 9.0f * std::sqrt(1.0f + 0.0025f), 1e-4f);
}

TEST(RayTest, DirectionIsNormalized) {
    Ray r(Vector3(1, 0, 0), Vector3(0, 3, 4));
    EXPECT_EQ(r.direction, Vector3(0, 0.6f, 0.8f));
    // The unit direction makes the argument a distance: 5 * (0, 0.6, 0.8) = (0, 3, 4), added to
    // the origin.
    EXPECT_EQ(r.GetPoint(5), Vector3(1, 3, 4));
}

// ---------------------------------------------------------------------------------------------
// Printing and reflection

TEST(MathPrintTest, StreamsReadably) {
    std::ostringstream os;
    os << Vector3(1, 2.5f, -3) << ' ' << Vector2(1, 2) << ' ' << Quaternion::identity << ' ' << Color::red;
    // Whole numbers are printed without decimals, so 1 and not 1.0.
    EXPECT_EQ(os.str(), "(1, 2.5, -3) (1, 2) (0, 0, 0, 1) RGBA(1, 0, 0, 1)");
}

// A visitor for Describe that records member names and ignores the member pointers and functions
// passed with them. Sets make the order of description irrelevant, and a name that is repeated, as
// with overloads, counts once.
struct NameCollector : VisitorBase {
    std::set<std::string> fields, statics, methods, properties;
    int constructors = 0;
    // Argument types arrive as template arguments alone, so constructors have no name to record
    // and are counted instead.
    template <class... A> void Constructor() { ++constructors; }
    template <class M> void Field(std::string_view n, M) { fields.emplace(n); }
    template <class G, class S> void Property(std::string_view n, G, S) { properties.emplace(n); }
    template <class F> void Method(std::string_view n, F) { methods.emplace(n); }
    template <class F> void StaticMethod(std::string_view n, F) { methods.emplace(n); }
    template <class G, class S> void StaticProperty(std::string_view n, G g, S) {
        statics.emplace(n);
        (void)g();  // the getters are callable
    }
};

TEST(MathReflectionTest, ValueTypesAreDescribed) {
    // Checked at compile time: a type that loses its description stops the build instead of
    // failing a test.
    static_assert(Described<Mathf> && Described<Vector2> && Described<Vector3> && Described<Vector4> &&
                  Described<Quaternion> && Described<Matrix4x4> && Described<Color> && Described<Color32> &&
                  Described<Rect> && Described<Bounds> && Described<Ray>);
    NameCollector v3;
    Describe<Vector3>(v3);
    EXPECT_EQ(v3.fields, (std::set<std::string>{"x", "y", "z"}));
    // Constructors and fields are compared exactly, so adding one means changing this test;
    // methods and statics are just looked up by name.
    EXPECT_EQ(v3.constructors, 3);
    for (const char* s : {"zero", "one", "up", "down", "left", "right", "forward", "back"}) EXPECT_TRUE(v3.statics.count(s)) << s;
    for (const char* m : {"Dot", "Cross", "Lerp", "Angle", "Normalize"}) EXPECT_TRUE(v3.methods.count(m)) << m;
    EXPECT_TRUE(v3.properties.count("magnitude"));

    NameCollector q;
    Describe<Quaternion>(q);
    EXPECT_EQ(q.fields, (std::set<std::string>{"x", "y", "z", "w"}));
    EXPECT_TRUE(q.statics.count("identity"));
    EXPECT_TRUE(q.properties.count("eulerAngles"));
    for (const char* m : {"Euler", "AngleAxis", "LookRotation", "Slerp", "Inverse"}) EXPECT_TRUE(q.methods.count(m)) << m;

    NameCollector c;
    Describe<Color>(c);
    EXPECT_EQ(c.fields, (std::set<std::string>{"r", "g", "b", "a"}));
    EXPECT_TRUE(c.statics.count("white"));

    // One collector takes in several types, so the checks below show that a name occurs in at
    // least one of them, not in which.
    NameCollector all;
    Describe<Mathf>(all);
    Describe<Vector2>(all);
    Describe<Vector4>(all);
    Describe<Matrix4x4>(all);
    Describe<Color32>(all);
    Describe<Rect>(all);
    Describe<Bounds>(all);
    Describe<Ray>(all);
    EXPECT_TRUE(all.statics.count("PI"));
    EXPECT_TRUE(all.methods.count("RoundToInt"));
    EXPECT_TRUE(all.methods.count("IntersectRay"));
}

TEST(MathfTest, PerlinNoiseIsSmoothBoundedAndRepeatable) {
    // Whole coordinates sit on the lattice, where the noise is its middle value.
    EXPECT_FLOAT_EQ(Mathf::PerlinNoise(3, 7), 0.5f);
    EXPECT_FLOAT_EQ(Mathf::PerlinNoise(-2, 0), 0.5f);
    float lo = 1, hi = 0, steepest = 0;
    float prev = Mathf::PerlinNoise(0.0f, 0.3f);
    for (int i = 1; i <= 4000; ++i) {
        // The samples run from -19.99 to 20, so negative coordinates and the crossing of zero are
        // covered.
        float x = i * 0.01f - 20.0f;
        // y moves along with x, so the path cuts across lattice cells instead of following one
        // row.
        float v = Mathf::PerlinNoise(x, 0.3f + x * 0.5f);
        lo = std::min(lo, v), hi = std::max(hi, v);
        // The first comparison is skipped because prev still comes from (0, 0.3), far from the
        // first sample.
        if (i > 1) steepest = std::max(steepest, std::fabs(v - prev));
        prev = v;
        EXPECT_EQ(v, Mathf::PerlinNoise(x, 0.3f + x * 0.5f));
    }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LE(hi, 1.0f);
    EXPECT_LT(lo, 0.3f);  // it does wander
    EXPECT_GT(hi, 0.7f);
    // Neighbouring samples are 0.01 apart in x and 0.005 in y, so a larger step would mean a seam
    // between cells.
    EXPECT_LT(steepest, 0.05f);  // no jumps between neighbouring samples
    // Far from the origin and on bad input it stays defined.
    float far = Mathf::PerlinNoise(1e9f + 0.5f, -3e8f);
    EXPECT_TRUE(far >= 0.0f && far <= 1.0f);
    // NaN can't be turned into a lattice cell, as converting it to an integer is undefined, so the
    // middle value is returned.
    EXPECT_EQ(Mathf::PerlinNoise(std::nanf(""), 1), 0.5f);
}

}  // namespace
}  // namespace engine
