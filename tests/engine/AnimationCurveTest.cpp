/*
 * Checks AnimationCurve against values worked out by hand. The first test evaluates curves built
 * from keys, the second the ready-made ones, and the third edits a key list and evaluates what is
 * left. Between two keys the expected value is a cubic Hermite blend of both values and both
 * tangents, taken at s, the fraction of the segment already passed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/AnimationCurve.h"

using namespace engine;

namespace {

TEST(AnimationCurve, HermiteSegmentsAgainstHandValues) {
    struct Case {
        const char* what;
        AnimationCurve curve;
        float time, value;
    } cases[] = {
        // Flat tangents: h01(s) = 3s^2 - 2s^3 of the rise.
        {"flat, middle", AnimationCurve({Keyframe(0, 0), Keyframe(2, 4)}), 1.0f, 2.0f},
        {"flat, quarter", AnimationCurve({Keyframe(0, 0), Keyframe(2, 4)}), 0.5f, 4 * 0.15625f},
        // Tangents of the chord give the straight line.
        {"chord tangents", AnimationCurve({Keyframe(0, 0, 0, 1), Keyframe(1, 1, 1, 0)}), 0.3f, 0.3f},
        // Between equal values the tangents alone make the bump: h10 * 2 - h11 * 2 at s = 0.5.
        {"tangent bump", AnimationCurve({Keyframe(0, 0, 0, 2), Keyframe(1, 0, -2, 0)}), 0.5f, 0.5f},
        // The tangents scale with the segment's length: a 2 s segment doubles them.
        {"long segment", AnimationCurve({Keyframe(0, 0, 0, 1), Keyframe(2, 0, -1, 0)}), 1.0f, 0.5f},
        {"second segment", AnimationCurve({Keyframe(0, 0), Keyframe(1, 1), Keyframe(3, -1)}), 2.0f, 0.0f},
        {"step", AnimationCurve({Keyframe(0, 1, 0, Mathf::Infinity), Keyframe(1, 5)}), 0.9f, 1.0f},
        {"clamped before", AnimationCurve({Keyframe(1, 3), Keyframe(2, 7)}), -10.0f, 3.0f},
        {"clamped after", AnimationCurve({Keyframe(1, 3), Keyframe(2, 7)}), 10.0f, 7.0f},
        {"no keys", AnimationCurve(), 0.5f, 0.0f},
        {"one key", AnimationCurve({Keyframe(4, 9)}), 0.0f, 9.0f},
        {"NaN time", AnimationCurve({Keyframe(1, 3), Keyframe(2, 7)}), std::nanf(""), 3.0f},
        {"keys out of order", AnimationCurve({Keyframe(2, 4), Keyframe(0, 0)}), 1.0f, 2.0f},
        {"two keys at one time", AnimationCurve({Keyframe(1, 1), Keyframe(1, 2), Keyframe(2, 2)}), 1.5f, 2.0f},
    };
    // For the long segment, s is 0.5 and the blend weights of the tangents are 0.125 and -0.125.
    // Scaled by the 2 s length, the tangents 1 and -1 become 2 and -2, which gives 0.25 + 0.25 =
    // 0.5.
    for (const auto& c : cases) EXPECT_NEAR(c.curve.Evaluate(c.time), c.value, 1e-5) << c.what;
}

TEST(AnimationCurve, ReadyMadeCurves) {
    const AnimationCurve ease = AnimationCurve::EaseInOut(0, 1, 1, 3);
    EXPECT_FLOAT_EQ(ease.Evaluate(0), 1);
    EXPECT_FLOAT_EQ(ease.Evaluate(1), 3);
    EXPECT_FLOAT_EQ(ease.Evaluate(0.5f), 2);
    // At a quarter, 3 * 0.0625 - 2 * 0.015625 = 0.15625 of the rise from 1 to 3, so 1.3125.
    EXPECT_FLOAT_EQ(ease.Evaluate(0.25f), 1 + 2 * 0.15625f);
    // Flat at both ends: a small step in from either end barely moves.
    EXPECT_NEAR(ease.Evaluate(0.001f), 1, 1e-4);
    EXPECT_NEAR(ease.Evaluate(0.999f), 3, 1e-4);

    const AnimationCurve line = AnimationCurve::Linear(0, 0, 1, 1);
    for (float t : {0.0f, 0.1f, 0.3f, 0.75f, 1.0f}) EXPECT_NEAR(line.Evaluate(t), t, 1e-6) << t;
    EXPECT_FLOAT_EQ(AnimationCurve::Linear(2, 10, 4, 0).Evaluate(3), 5);
    EXPECT_FLOAT_EQ(AnimationCurve::Constant(0, 1, 7).Evaluate(0.4f), 7);
    // Equal start and end times leave a single key, which holds the start value: 2 and not 5 in
    // the line after next.
    EXPECT_EQ(AnimationCurve::Linear(1, 2, 1, 5).length(), 1);
    EXPECT_FLOAT_EQ(AnimationCurve::EaseInOut(1, 2, 1, 5).Evaluate(1), 2);
}

TEST(AnimationCurve, AddKeyKeepsTimeOrder) {
    AnimationCurve c;
    // Returns the index the key was put at, so the second call gives 0 too: time 0 goes in front
    // of time 1. A refused key gives -1 and leaves the list as it was.
    EXPECT_EQ(c.AddKey(1, 10), 0);
    EXPECT_EQ(c.AddKey(0, 0), 0);
    EXPECT_EQ(c.AddKey(Keyframe(0.5f, 5, 0, 0)), 1);
    EXPECT_EQ(c.AddKey(0.5f, 99), -1);  // a key already has that time
    EXPECT_EQ(c.AddKey(std::nanf(""), 1), -1);
    ASSERT_EQ(c.length(), 3);
    EXPECT_EQ(c.keys[0].time, 0);
    EXPECT_EQ(c.keys[1].value, 5);
    EXPECT_EQ(c.keys[2].time, 1);
    c.RemoveKey(1);
    // An index past the end is ignored, so of three keys only one is gone.
    c.RemoveKey(7);
    EXPECT_EQ(c.length(), 2);
    EXPECT_FLOAT_EQ(c.Evaluate(0.5f), 5);
}

}  // namespace
