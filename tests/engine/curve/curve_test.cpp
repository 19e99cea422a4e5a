/*
 * Pins down how a curve keeps its keys, derives tangents and evaluates between them, then how the
 * JSON reader builds one. The Curve tests edit a curve through its key calls and check tangents,
 * returned indices and sampled values against hand-worked Hermite results. The CurveReader tests
 * pass parsed JSON to ReadCurve, which reports success, fills the curve or writes an error text.
 * Keys stay in strictly increasing time order on both routes, so a duplicate time is refused in
 * either.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/curve/Curve.h"

namespace vantor {
namespace {

TEST(Curve, AutoTangentsFollowNeighbours) {
    Curve c;
    EXPECT_EQ(c.AddKey(0.0f, 0.0f), 0);
    EXPECT_EQ(c.AddKey(2.0f, 0.0f), 1);
    // AddKey returns the index where the key landed, so the key at time 2 moves from index 1 to
    // index 2 here and older indices go stale.
    EXPECT_EQ(c.AddKey(1.0f, 1.0f), 1);  // inserted in time order
    ASSERT_EQ(c.Length(), 3);
    // Inner key: slope through both neighbours; end keys: slope to their one neighbour.
    EXPECT_FLOAT_EQ(c[1].inTangent, 0.0f);
    EXPECT_FLOAT_EQ(c[0].outTangent, 1.0f);
    EXPECT_FLOAT_EQ(c[2].inTangent, -1.0f);
    // Hermite between (0,0, slope 1) and (1,1, slope 0) at the middle.
    EXPECT_NEAR(c.Evaluate(0.5f), 0.625f, 1e-6f);
    // The second half mirrors the first: 0.5 * 1 from the start value, plus -0.125 * -1 from the
    // end slope, gives 0.625.
    EXPECT_NEAR(c.Evaluate(1.5f), 0.625f, 1e-6f);
    EXPECT_FLOAT_EQ(c.Evaluate(1.0f), 1.0f);
}

TEST(Curve, ClampedBeyondTheEnds) {
    Curve c = Curve::Linear(1.0f, 2.0f, 3.0f, 6.0f);
    EXPECT_FLOAT_EQ(c.Evaluate(-10.0f), 2.0f);
    EXPECT_FLOAT_EQ(c.Evaluate(100.0f), 6.0f);
    // The slope is (6 - 2) / (3 - 1) = 2, so 1.5 past the first key gives 2 + 1.5 * 2 = 5.
    EXPECT_NEAR(c.Evaluate(2.5f), 5.0f, 1e-5f);
    EXPECT_FLOAT_EQ(Curve().Evaluate(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(Curve::Constant(3.0f).Evaluate(-1.0f), 3.0f);
    // NaN compares false with every time, so it needs a defined answer: the first key's value.
    EXPECT_FLOAT_EQ(c.Evaluate(std::numeric_limits<float>::quiet_NaN()), 2.0f);
}

TEST(Curve, FlatTangentsAndExplicitKeys) {
    Curve c;
    c.AddKey(0.0f, 0.0f);
    c.AddKey(1.0f, 1.0f);
    c.SetAllFlat();
    EXPECT_NEAR(c.Evaluate(0.5f), 0.5f, 1e-6f);   // smoothstep is 0.5 in the middle
    // With both slopes zero the Hermite form is 3t² - 2t³, and t = 0.25 gives 0.1875 - 0.03125 =
    // 0.15625.
    EXPECT_NEAR(c.Evaluate(0.25f), 0.15625f, 1e-6f);
    // A flattened key stays flat when a neighbour is added later.
    c.AddKey(2.0f, 0.0f);
    EXPECT_FLOAT_EQ(c[1].inTangent, 0.0f);
    // Explicit keys keep their tangents and are sorted on construction.
    Curve e({Keyframe{1.0f, 1.0f, 0.0f, 0.0f}, Keyframe{0.0f, 0.0f, 2.0f, 2.0f}});
    EXPECT_FLOAT_EQ(e[0].time, 0.0f);
    EXPECT_FLOAT_EQ(e[0].outTangent, 2.0f);
    // A second key at the same time is refused.
    EXPECT_EQ(e.AddKey(1.0f, 5.0f), -1);
    EXPECT_EQ(e.Length(), 2);
}

TEST(Curve, InfiniteTangentHoldsTheValue) {
    float inf = std::numeric_limits<float>::infinity();
    // An infinite slope put into the Hermite formula would yield infinity or NaN, so it has to be
    // treated as a step: the left value holds until the next key's exact time.
    Curve c({Keyframe{0.0f, 1.0f, 0.0f, inf}, Keyframe{1.0f, 3.0f, inf, 0.0f}});
    EXPECT_FLOAT_EQ(c.Evaluate(0.99f), 1.0f);
    EXPECT_FLOAT_EQ(c.Evaluate(1.0f), 3.0f);
}

TEST(Curve, MoveAndRemoveKeysKeepAutoTangents) {
    Curve c;
    c.AddKey(0.0f, 0.0f);
    c.AddKey(1.0f, 1.0f);
    c.AddKey(2.0f, 0.0f);
    c.RemoveKey(1);
    EXPECT_FLOAT_EQ(c[0].outTangent, 0.0f);  // now the slope to (2, 0)
    // The zero tangents passed in are replaced, because this key is still automatic: its slope to
    // (0, 0) is 3 / 3 = 1.
    int i = c.MoveKey(1, Keyframe{3.0f, 3.0f, 0.0f, 0.0f});
    EXPECT_EQ(i, 1);
    EXPECT_FLOAT_EQ(c[1].inTangent, 1.0f);
    // An index outside the keys is answered with -1, as a refused AddKey is.
    EXPECT_EQ(c.MoveKey(5, Keyframe{}), -1);
}

TEST(CurveReader, AcceptsTheContentForms) {
    Curve c;
    std::string error;
    // Two-number keys carry no slopes, so they get automatic tangents and sample the same 0.625 as
    // keys added by hand.
    ASSERT_TRUE(ReadCurve(nlohmann::json::parse(R"([[0, 0], [1, 1], [2, 0]])"), c, error)) << error;
    EXPECT_NEAR(c.Evaluate(0.5f), 0.625f, 1e-6f);
    ASSERT_TRUE(ReadCurve(nlohmann::json::parse(
                              R"({"keys": [{"time": 0, "value": 1, "inTangent": 0, "outTangent": 0}, [1, 2, 0, 0]]})"),
                          c, error))
        << error;
    EXPECT_NEAR(c.Evaluate(0.5f), 1.5f, 1e-6f);
    // An automatic tangent would be (2 - 1) / (1 - 0) = 1 here, so zero shows that the written
    // tangents were kept. The midpoint alone could not tell, being 1.5 either way.
    EXPECT_FLOAT_EQ(c[0].outTangent, 0.0f);
}

TEST(CurveReader, RejectsBadInputNamingTheProblem) {
    struct Case {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {R"([])", "at least one key"},
        {R"("curve")", "must be an array"},
        {R"({"points": []})", "missing field \"keys\""},
        {R"([[0, 0], [0, 1]])", "keys[1].time: times must increase"},
        {R"([[1, 0], [0, 1]])", "keys[1].time: times must increase"},
        {R"([[0, "a"]])", "keys[0].value: must be a number"},
        {R"([[0, 1, 2]])", "keys[0]: must be [time, value]"},
        {R"([{"time": 0}])", "keys[0]: missing field \"value\""},
        {R"([{"time": 0, "value": 1, "inTangent": 1}])", "both \"inTangent\" and \"outTangent\""},
        {R"([{"time": 0, "value": 1, "slope": 1}])", "unknown field \"slope\""},
        {R"([[0, 1e300]])", "keys[0].value: must be a finite number"},
        {R"([true])", "keys[0]: must be an array or an object"},
    };
    for (const auto& k : cases) {
        // A recognisable curve goes in so that a reader which writes keys before it has checked
        // them all is caught by the last expectation.
        Curve c = Curve::Constant(7.0f);
        std::string error;
        EXPECT_FALSE(ReadCurve(nlohmann::json::parse(k.json), c, error)) << k.json;
        EXPECT_NE(error.find(k.message), std::string::npos) << k.json << " gave: " << error;
        EXPECT_FLOAT_EQ(c.Evaluate(0.0f), 7.0f) << "left unchanged";
    }
    // These keys are well formed and in time order, so their number is the one thing left to
    // refuse.
    nlohmann::json many = nlohmann::json::array();
    for (int i = 0; i < 5000; ++i) many.push_back({i, 0});
    Curve c;
    std::string error;
    EXPECT_FALSE(ReadCurve(many, c, error));
    EXPECT_NE(error.find("too many keys"), std::string::npos);
}

}  // namespace
}  // namespace vantor
