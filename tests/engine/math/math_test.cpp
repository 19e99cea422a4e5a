/*
 * Fixes the conventions and edge cases of the math library that other code relies on: handedness,
 * rotation order, angle wrapping, clamping, and answers for degenerate input. Expected values are
 * worked by hand and compared with a tolerance where float rounding enters. Rotations are mostly
 * compared by the angle between them or by what they do to a vector, because a quaternion and its
 * negative are the same rotation. The colour and random tests at the end cover parsing,
 * repeatability and range ends.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/math/Math.h"
#include "engine/math/Random.h"

namespace vantor {
namespace {

void ExpectVec(const Vec3& a, const Vec3& b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(MathConventions, AxesOfTheEulerAngles) {
    // Left-handed, y up: yaw 90 turns forward into right; positive pitch looks down;
    // positive roll lifts the right side.
    ExpectVec(Math::Euler(0, 90, 0) * Vector3::forward, Vector3::right);
    ExpectVec(Math::Euler(90, 0, 0) * Vector3::forward, Vector3::down);
    ExpectVec(Math::Euler(0, 0, 90) * Vector3::right, Vector3::up);
    // Roll first, then pitch, then yaw.
    Quat q = Math::Euler(30, 40, 50);
    // The rightmost factor acts on a vector first, so this rolls by 50, pitches by 30 and yaws by
    // 40. Euler takes the same angles in the order pitch, yaw, roll.
    Quat composed = Math::AngleAxis(40, Vector3::up) * Math::AngleAxis(30, Vector3::right) *
                    Math::AngleAxis(50, Vector3::forward);
    EXPECT_NEAR(Math::Angle(q, composed), 0.0f, 1e-3f);
}

TEST(MathConventions, EulerRoundTripsInto0To360) {
    struct Case {
        Vec3 in, out;
    };
    const Case cases[] = {
        {{10, 20, 30}, {10, 20, 30}},      {{-30, -45, 0}, {330, 315, 0}},  {{0, 359.5f, 0}, {0, 359.5f, 0}},
        {{0, 720, 0}, {0, 0, 0}},          {{45, 180, 270}, {45, 180, 270}}, {{-10, 370, -370}, {350, 10, 350}},
        {{0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        Vec3 e = Math::EulerAngles(Math::Euler(c.in));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f);
            // The difference is taken as an angle because rounding may turn an expected 0 into
            // 359.999, which is just as right. The two checks above still hold the result inside
            // [0, 360).
            EXPECT_NEAR(Math::DeltaAngle(e[i], c.out[i]), 0.0f, 1e-2f) << "axis " << i << " of " << c.in[i];
        }
        EXPECT_NEAR(Math::Angle(Math::Euler(e), Math::Euler(c.in)), 0.0f, 1e-2f);
    }
    // Looking straight down the rotation still round-trips as a rotation.
    Quat down = Math::Euler(90, 30, 0);
    // At a pitch of 90 degrees yaw and roll turn about the same line, so many angle pairs describe
    // one rotation. Only the rotation is compared, and with a wider tolerance.
    EXPECT_NEAR(Math::Angle(Math::Euler(Math::EulerAngles(down)), down), 0.0f, 0.1f);
}

TEST(MathConventions, LookRotationAndFromTo) {
    Vec3 e = Math::EulerAngles(Math::LookRotation(Vec3(1, 0, 0)));
    EXPECT_NEAR(e.y, 90.0f, 1e-3f);
    EXPECT_NEAR(Math::DeltaAngle(e.x, 0.0f), 0.0f, 1e-3f);
    // The direction need not have unit length.
    ExpectVec(Math::LookRotation(Vec3(0, 0, -3)) * Vector3::forward, Vector3::back);
    ExpectVec(Math::LookRotation(Vec3(0, 1, 0)) * Vector3::forward, Vector3::up);  // up parallel to forward
    // A zero vector has no direction, so the answer is the identity and not NaN.
    EXPECT_NEAR(Math::Angle(Math::LookRotation(Vec3(0.0f)), Math::Identity()), 0.0f, 1e-6f);

    ExpectVec(Math::FromToRotation(Vector3::forward, Vector3::up) * Vector3::forward, Vector3::up);
    ExpectVec(Math::FromToRotation(Vec3(1, 1, 0), Vec3(0, 0, 5)) * Math::Normalize(Vec3(1, 1, 0)), Vector3::forward);
    // Opposite vectors have a zero cross product and so give no axis; a perpendicular one must be
    // chosen. Two directions are tried because a single fixed fallback axis could be parallel to
    // one of them.
    ExpectVec(Math::FromToRotation(Vector3::forward, Vector3::back) * Vector3::forward, Vector3::back);
    ExpectVec(Math::FromToRotation(Vector3::up, Vector3::down) * Vector3::up, Vector3::down);
    EXPECT_NEAR(Math::Angle(Math::FromToRotation(Vec3(0.0f), Vector3::up), Math::Identity()), 0.0f, 1e-6f);
}

TEST(MathConventions, SignedAngleHasTheSameSenseAsAngleAxis) {
    Vec3 turned = Math::AngleAxis(30, Vector3::up) * Vector3::forward;
    EXPECT_NEAR(Math::SignedAngle(Vector3::forward, turned, Vector3::up), 30.0f, 1e-3f);
    // Swapping the two vectors flips the sign, while Angle below has none.
    EXPECT_NEAR(Math::SignedAngle(turned, Vector3::forward, Vector3::up), -30.0f, 1e-3f);
    EXPECT_NEAR(Math::Angle(Vector3::forward, Vector3::right), 90.0f, 1e-4f);
}

TEST(MathFunctions, DeltaAngle) {
    struct Case {
        float a, b, d;
    };
    // The result is b - a brought into (-180, 180]: 350 - 10 = 340 becomes -20, and 190 becomes
    // -170. Exactly half a turn stays positive, as with -90 to 90.
    const Case cases[] = {{10, 350, -20}, {350, 10, 20}, {0, 180, 180}, {0, 190, -170},
                          {720, 0, 0},    {-90, 90, 180}, {0, -1, -1},  {1080, 1081, 1}};
    for (const auto& c : cases) EXPECT_NEAR(Math::DeltaAngle(c.a, c.b), c.d, 1e-3f) << c.a << " -> " << c.b;
    // The result is not wrapped: 350 + 0.5 * 20 is 360, not 0.
    EXPECT_NEAR(Math::LerpAngle(350, 10, 0.5f), 360.0f, 1e-3f);
    EXPECT_NEAR(Math::MoveTowardsAngle(350, 10, 5), 355.0f, 1e-3f);
}

TEST(MathFunctions, LerpAndInverseLerpClamp) {
    EXPECT_FLOAT_EQ(Math::Lerp(0, 10, 1.5f), 10.0f);
    EXPECT_FLOAT_EQ(Math::Lerp(0, 10, -0.5f), 0.0f);
    EXPECT_FLOAT_EQ(Math::LerpUnclamped(0, 10, 1.5f), 15.0f);
    EXPECT_FLOAT_EQ(Math::InverseLerp(0, 10, 15), 1.0f);
    EXPECT_FLOAT_EQ(Math::InverseLerp(0, 10, -5), 0.0f);
    // A falling range works too: (2.5 - 10) / (0 - 10) = 0.75.
    EXPECT_FLOAT_EQ(Math::InverseLerp(10, 0, 2.5f), 0.75f);
    // Equal ends would divide by zero, so the answer is fixed at 0.
    EXPECT_FLOAT_EQ(Math::InverseLerp(5, 5, 7), 0.0f);
    ExpectVec(Math::Lerp(Vec3(0.0f), Vec3(2.0f), 3.0f), Vec3(2.0f));
    // A t of 2 stops at the 90-degree end, while the unclamped form below carries on from 40 to 80
    // degrees.
    EXPECT_NEAR(Math::Angle(Math::Slerp(Math::Identity(), Math::Euler(0, 90, 0), 2.0f), Math::Euler(0, 90, 0)), 0.0f,
                1e-3f);
    EXPECT_NEAR(Math::Angle(Math::SlerpUnclamped(Math::Identity(), Math::Euler(0, 40, 0), 2.0f),
                            Math::Euler(0, 80, 0)),
                0.0f, 1e-2f);
}

TEST(MathFunctions, SmallHelpers) {
    // Unlike fmod, which would give -1, the result stays within the range for negative input.
    EXPECT_FLOAT_EQ(Math::Repeat(-1.0f, 360.0f), 359.0f);
    EXPECT_FLOAT_EQ(Math::Repeat(725.0f, 360.0f), 5.0f);
    // 3 is 1 past the turning point at 2, so the value comes back to 2 - 1 = 1.
    EXPECT_FLOAT_EQ(Math::PingPong(3.0f, 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(Math::MoveTowards(0.0f, 10.0f, 3.0f), 3.0f);
    EXPECT_FLOAT_EQ(Math::MoveTowards(9.0f, 10.0f, 3.0f), 10.0f);
    EXPECT_FLOAT_EQ(Math::Sign(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(Math::Sign(-0.1f), -1.0f);
    // This length, about 1.7e-7, is too short to divide by, so the result is zero.
    ExpectVec(Math::Normalize(Vec3(1e-7f)), Vec3(0.0f));
    ExpectVec(Math::ClampMagnitude(Vec3(3, 4, 0), 1.0f), Vec3(0.6f, 0.8f, 0));
    ExpectVec(Math::ProjectOnPlane(Vec3(1, 2, 3), Vector3::up), Vec3(1, 0, 3));
    ExpectVec(Math::MoveTowards(Vec3(0.0f), Vec3(10, 0, 0), 4.0f), Vec3(4, 0, 0));
}

TEST(MathFunctions, SmoothDampConvergesWithoutOvershoot) {
    for (float target : {10.0f, -10.0f}) {
        // v is the speed that SmoothDamp updates from call to call, so it must outlive the loop
        // body and start at zero for each target.
        float x = 0.0f, v = 0.0f, previous = 0.0f;
        for (int i = 0; i < 600; ++i) {
            x = Math::SmoothDamp(x, target, v, 0.3f, 1.0f / 60.0f);
            EXPECT_LE(std::fabs(x), std::fabs(target) + 1e-5f) << "overshoot at step " << i;
            // Magnitudes are compared so that the same checks serve both the rising and the
            // falling target.
            EXPECT_GE(std::fabs(x), std::fabs(previous) - 1e-5f) << "went back at step " << i;
            previous = x;
        }
        EXPECT_NEAR(x, target, 1e-3f);
    }
    // A big step cannot jump past the target either.
    float v = 0.0f;
    EXPECT_LE(Math::SmoothDamp(0.0f, 1.0f, v, 0.01f, 1.0f), 1.0f);
    // The speed limit holds.
    float x = 0.0f;
    v = 0.0f;
    // One second at a limit of 5 units per second covers about 5 units, far short of the target of
    // 100.
    for (int i = 0; i < 60; ++i) x = Math::SmoothDamp(x, 100.0f, v, 0.1f, 1.0f / 60.0f, 5.0f);
    EXPECT_LT(x, 5.5f);
    Vec3 p(0.0f), pv(0.0f);
    for (int i = 0; i < 600; ++i) p = Math::SmoothDamp(p, Vec3(3, 0, 4), pv, 0.2f, 1.0f / 60.0f);
    EXPECT_NEAR(Math::Distance(p, Vec3(3, 0, 4)), 0.0f, 1e-3f);
    // Time standing still changes nothing.
    v = 2.0f;
    // A zero step must hold the position even with speed left over, and must not divide by the
    // step.
    EXPECT_FLOAT_EQ(Math::SmoothDamp(1.0f, 5.0f, v, 0.3f, 0.0f), 1.0f);
    float a = 350.0f, av = 0.0f;
    for (int i = 0; i < 600; ++i) a = Math::SmoothDampAngle(a, 10.0f, av, 0.2f, 1.0f / 60.0f);
    EXPECT_NEAR(Math::DeltaAngle(a, 10.0f), 0.0f, 1e-2f);
    EXPECT_GT(a, 300.0f);  // went the short way, up through 360
}

TEST(MathFunctions, TrsAndAngleAxisRoundTrip) {
    Mat4 m = Math::TRS(Vec3(1, 2, 3), Math::Euler(0, 90, 0), Vec3(2.0f));
    // Scale comes first, then rotation, then translation: (1, 0, 0) grows to (2, 0, 0), yaw 90
    // turns it to (0, 0, -2), and adding (1, 2, 3) gives (1, 2, 1).
    ExpectVec(Vec3(m * Vec4(1, 0, 0, 1)), Vec3(1, 2, 1));
    float deg;
    Vec3 axis;
    // The axis goes in with length 2 and comes back with length 1.
    Math::ToAngleAxis(Math::AngleAxis(70, Vec3(0, 2, 0)), deg, axis);
    EXPECT_NEAR(deg, 70.0f, 1e-3f);
    ExpectVec(axis, Vector3::up);
}

TEST(ColorTest, HexAndLerp) {
    Color c;
    ASSERT_TRUE(Color::FromHex("#FF8000", c));
    EXPECT_FLOAT_EQ(c.g, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
    // The leading # is optional, and a fourth byte gives the alpha: 0x80 is 128 / 255, about
    // 0.502. Six digits leave the alpha at 1.
    ASSERT_TRUE(Color::FromHex("00000080", c));
    EXPECT_NEAR(c.a, 0.502f, 1e-3f);
    EXPECT_FALSE(Color::FromHex("12345", c));
    EXPECT_FALSE(Color::FromHex("GG0000", c));
    EXPECT_FALSE(Color::FromHex(nullptr, c));
    EXPECT_EQ(Color::Lerp(Color::Black(), Color::White(), 2.0f), Color::White());
}

TEST(RandomTest, SeededAndInRange) {
    Random::Seed(42);
    std::vector<int> first;
    for (int i = 0; i < 20; ++i) first.push_back(Random::Range(0, 5));
    Random::Seed(42);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Random::Range(0, 5), first[i]);
    for (int i = 0; i < 1000; ++i) {
        int n = Random::Range(-3, 3);
        EXPECT_GE(n, -3);
        // The whole-number range leaves out its upper end, while the float range below may return
        // it.
        EXPECT_LT(n, 3);
        float f = Random::Value();
        EXPECT_GE(f, 0.0f);
        EXPECT_LT(f, 1.0f);
        float r = Random::Range(2.0f, 3.0f);
        EXPECT_GE(r, 2.0f);
        EXPECT_LE(r, 3.0f);
    }
    // Empty and reversed ranges return the first argument.
    EXPECT_EQ(Random::Range(4, 4), 4);
    EXPECT_EQ(Random::Range(4, 1), 4);
}

}  // namespace
}  // namespace vantor
