/*
 * Pins down the numeric and container helpers: vector setters and axes, quaternion and vector
 * interpolation, the shuffle and a length measurement. The helpers are called directly without an
 * engine, and the expected values are worked out by hand. Several cases fix behaviour that callers
 * could assume otherwise, such as unclamped interpolation or results that are not unit length.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/math/Random.h"
#include "game/core/GameUtility.h"
#include "game/core/ListExtension.h"
#include "game/core/QuaternionExtension.h"
#include "game/core/VectorExtension.h"

namespace vantor {
namespace {

// Compares the raw components, so q and -q count as different here although they are the same
// rotation.
void ExpectQuat(const Quat& q, float x, float y, float z, float w) {
    EXPECT_NEAR(q.x, x, 1e-6f);
    EXPECT_NEAR(q.y, y, 1e-6f);
    EXPECT_NEAR(q.z, z, 1e-6f);
    EXPECT_NEAR(q.w, w, 1e-6f);
}

TEST(VectorExtension, SettersAndAxes) {
    Vec3 p(1, 2, 3);
    EXPECT_EQ(VectorExtension::SetX(p, 9), Vec3(9, 2, 3));
    EXPECT_EQ(VectorExtension::SetY(p, 9), Vec3(1, 9, 3));
    EXPECT_EQ(VectorExtension::SetZ(p, 9), Vec3(1, 2, 9));
    // A yaw of 90 degrees carries forward (0, 0, 1) onto +x and right (1, 0, 0) onto -z, and
    // leaves up alone.
    Quat yaw90 = Math::Euler(0, 90, 0);
    Vec3 f = VectorExtension::Foward(yaw90), r = VectorExtension::Right(yaw90), u = VectorExtension::Up(yaw90);
    EXPECT_NEAR(f.x, 1.0f, 1e-6f);
    EXPECT_NEAR(r.z, -1.0f, 1e-6f);
    EXPECT_NEAR(u.y, 1.0f, 1e-6f);
}

// The dot product of p and q is -1, so the short way flips the start to -p, which equals q, and w
// stays -1 for each t. Without the flip w runs 1 - 2t: 0.5 at t = 0.25 and zero at t = 0.5.
TEST(QuaternionExtension, LerpShortWayNegatesTheStart) {
    Quat p(1, 0, 0, 0);   // (x, y, z, w) = (0, 0, 0, 1); glm takes w first
    Quat q(-1, 0, 0, 0);  // (0, 0, 0, -1)
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
        ExpectQuat(QuaternionExtension::Lerp(p, q, t, true), 0, 0, 0, -1);
        ExpectQuat(QuaternionExtension::Lerp(p, q, t, false), 0, 0, 0, 1 - 2 * t);
    }
    // Not normalised: halfway between two different unit rotations is shorter than unit.
    Quat a = Math::Euler(0, 0, 0), b = Math::Euler(0, 120, 0);
    // Halfway between w = 1 and (y, w) = (0.866, 0.5) lies (0.433, 0.75), whose length is about
    // 0.866.
    EXPECT_LT(glm::length(QuaternionExtension::Lerp(a, b, 0.5f, true)), 0.99f);
    // t is not clamped.
    ExpectQuat(QuaternionExtension::Lerp(p, Quat(0, 0, 0, 0), 2.0f, false), 0, 0, 0, -1);
}

TEST(QuaternionExtension, SlerpFollowsTheArc) {
    Quat a = Math::Identity(), b = Math::Euler(0, 90, 0);
    Quat mid = QuaternionExtension::Slerp(a, b, 0.5f, true);
    EXPECT_NEAR(glm::length(mid), 1.0f, 1e-5f);
    EXPECT_NEAR(Math::EulerAngles(mid).y, 45.0f, 1e-3f);
    // The far way round without shortWay: -b is the same rotation, reached the long way.
    Quat far = QuaternionExtension::Slerp(a, -b, 0.5f, false);
    // Going the long way from 0 to a yaw of 90 covers -270 degrees, so the middle is -135, the
    // same as 225.
    EXPECT_NEAR(Math::Angle(far, Math::Euler(0, 225, 0)), 0.0f, 1e-2f);
    // Equal rotations do not divide by zero.
    Quat same = QuaternionExtension::Slerp(b, b, 0.3f, true);
    EXPECT_NEAR(Math::Angle(same, b), 0.0f, 1e-3f);
    EXPECT_FALSE(std::isnan(same.w));
}

// Forward and right are 90 degrees apart, so the middle is 45 degrees from either and keeps unit
// length, which a straight blend would shorten to about 0.707.
TEST(QuaternionExtension, VectorSlerp) {
    Vec3 s = Vector3::forward, e = Vector3::right;
    Vec3 r0 = QuaternionExtension::Slerp(s, e, 0.0f, true);
    Vec3 r1 = QuaternionExtension::Slerp(s, e, 1.0f, false);
    Vec3 rh = QuaternionExtension::Slerp(s, e, 0.5f, false);
    EXPECT_NEAR(Math::Distance(r0, s), 0.0f, 1e-6f);
    EXPECT_NEAR(Math::Distance(r1, e), 0.0f, 1e-6f);
    EXPECT_NEAR(Math::Angle(rh, s), 45.0f, 1e-3f);
    EXPECT_NEAR(Math::Magnitude(rh), 1.0f, 1e-6f);
}

// A single cycle through the whole list leaves no element in its place. Two elements therefore
// have one possible result, the swap, and three have two.
TEST(ListExtension, ShuffleIsOneFullCycle) {
    // A fixed seed makes the 50 runs repeatable.
    Random::Seed(7);
    for (int run = 0; run < 50; ++run) {
        std::vector<int> two{0, 1};
        ListExtension::Shuffle(two);
        EXPECT_EQ(two, (std::vector<int>{1, 0}));
        std::array<int, 3> three{0, 1, 2};
        ListExtension::Shuffle(three);
        for (int i = 0; i < 3; ++i) EXPECT_NE(three[i], i);
        // Following where each element went visits every index once before returning.
        std::vector<int> many{0, 1, 2, 3, 4, 5, 6};
        ListExtension::Shuffle(many);
        int at = 0, steps = 0;
        // Starts at index 0 and follows the stored values until it returns; seven steps mean one
        // cycle over all seven elements. The bound of 10 ends the walk if the list were no longer
        // a permutation.
        do {
            at = many[at];
            ++steps;
        } while (at != 0 && steps < 10);
        EXPECT_EQ(steps, 7);
    }
    std::vector<std::string> empty, one{"a"};
    ListExtension::Shuffle(empty);
    ListExtension::Shuffle(one);
    EXPECT_EQ(one, (std::vector<std::string>{"a"}));
}

// Despite the name the vector keeps its value: (3, 4, 0) reports a length of 5 and is not scaled
// to unit length.
TEST(GameUtility, NormalizeWithLengthOnlyMeasures) {
    Vec3 v(3, 4, 0);
    float length = 0;
    GameUtility::NormalizeWithLength(v, length);
    EXPECT_FLOAT_EQ(length, 5.0f);
    EXPECT_EQ(v, Vec3(3, 4, 0));
}

}  // namespace
}  // namespace vantor
