// The "devices" section of a level file: read with its authored fields, and refused with
// the file, the field and the problem when something is wrong.
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "content/builders/LevelDevicesBuilder.h"
#include "engine/curve/Curve.h"
#include "game/session/LevelLoader.h"

using namespace vantor;
using nlohmann::json;

namespace {

// Gives a level that loads without error, holding one booster, one rotator, one launcher and two
// decorations. It is parsed anew on each call, so a test can edit its own copy freely. Its parts
// depend on one another: the launcher's againstPiece has to name an entry of "pieces", so renaming
// "landing" in one place alone makes the load fail. The refusal cases rely on the unedited level
// being good, or their error could come from something other than their edit.
json LevelWithDevices() {
    return json::parse(R"({
      "name": "Device Bay", "parTime": 40, "resetCount": 2, "rewardDiamond": 5,
      "environment": {"type": "sea"},
      "sun": {"euler": [50, -30, 0]},
      "start": {"position": [0, 20, 0], "spawn": {"position": [0, 20, 10], "carBackOffset": 4,
                "carPlaceRadius": 12, "carSpacingAngle": 12}},
      "finish": {"position": [0, 20, 300], "volume": {"position": [0, 3, 0], "size": [30, 6, 30]}},
      "pieces": [
        {"name": "run", "kind": "road", "points": [[0, 20, 30], [0, 26, 100]]},
        {"name": "landing", "kind": "metal", "points": [[0, 22, 120], [0, 20, 200]]}
      ],
      "checkpoints": [],
      "introShots": [{"position": [50, 60, -40], "lookAt": [0, 20, 50]}],
      "drivingLine": [{"position": [0, 20, 10], "speed": 100}, {"position": [0, 20, 300], "speed": 80}],
      "devices": {
        "boosters": [{"position": [0, 20, 50], "yaw": 0, "size": [9, 14], "velocityMul": 1.1, "forceCount": 4,
                      "color": "#FF8800"}],
        "rotators": [{"kind": "yaw", "position": [0, 25, 101], "totalAngleRotate": -540, "targetYaw": 10,
                      "forceMode": "velocity_change", "rotateCurve": [[0, 0], [0.5, 0.7], [1, 1]]}],
        "launchers": [{"position": [0, 25, 101], "spinType": "pitch", "spinDirection": "counter_clockwise",
                       "rotateTurnCount": 2, "gravityScale": 0.6, "rotateCurve": "linear",
                       "dropPlane": {"position": [0, 24, 160], "width": 20, "height": 60, "againstPiece": "landing"}}],
        "decorations": [{"kind": "wind_turbine", "position": [40, 0, 80], "height": 40, "speed": 45},
                        {"kind": "fan", "position": [-40, 0, 80]}]
      }
    })");
}

// Writes the JSON back to text, because Parse takes text. The path is the name the errors should
// carry, which the refusal test looks for. Without out, the level goes into a local and is
// dropped, which suits tests that only want the error.
bool ParseJson(const json& j, std::string& error, LevelData* out = nullptr) {
    LevelData tmp;
    return LevelLoader::Parse(j.dump(), "levels/09.json", out ? *out : tmp, error);
}

}  // namespace

// Loads the fixture once and compares what was stored with what the text says. The list sizes use
// ASSERT so that the test stops before indexing into a list that came back too short.
TEST(LevelDevicesLoader, ReadsEveryDeviceWithItsFields) {
    LevelData level;
    std::string error;
    ASSERT_TRUE(ParseJson(LevelWithDevices(), error, &level)) << error;
    const LevelDevices& d = level.devices;
    ASSERT_EQ(d.boosters.size(), 1u);
    EXPECT_FLOAT_EQ(d.boosters[0].velocityMul, 1.1f);
    EXPECT_EQ(d.boosters[0].forceCount, 4);
    EXPECT_EQ(d.boosters[0].size, Vec2(9, 14));
    ASSERT_EQ(d.rotators.size(), 1u);
    EXPECT_FALSE(d.rotators[0].roll);
    EXPECT_FLOAT_EQ(d.rotators[0].totalAngleRotate, -540.0f);
    // An authored yaw is marked by its own flag, so a yaw of 0 can be told apart from none given.
    EXPECT_TRUE(d.rotators[0].targetYawSet);
    // The word "velocity_change" is stored as the number 3.
    EXPECT_EQ(d.rotators[0].forceMode, 3);
    // The stored curve is turned into a Curve before it is sampled. Time 0.5 is one of the
    // authored keys, so the result should be that key's 0.7, whereas a straight line from 0 to 1
    // would give 0.5.
    Curve c = DeviceCurve(d.rotators[0].curve);
    EXPECT_NEAR(c.Evaluate(0.5f), 0.7f, 1e-4f);
    EXPECT_NEAR(c.Evaluate(1.0f), 1.0f, 1e-4f);
    ASSERT_EQ(d.launchers.size(), 1u);
    // The spin words are stored as numbers too: "pitch" as 1 here and "counter_clockwise" as 1
    // below.
    EXPECT_EQ(d.launchers[0].spinType, 1);
    EXPECT_EQ(d.launchers[0].spinDirection, 1);
    EXPECT_EQ(d.launchers[0].rotateTurnCount, 2);
    EXPECT_EQ(d.launchers[0].dropPlane.againstPiece, "landing");
    // This curve is given by name instead of by keys, yet goes through the same DeviceCurve call.
    // Linear means that a quarter of the time gives a quarter of the value.
    EXPECT_NEAR(DeviceCurve(d.launchers[0].curve).Evaluate(0.25f), 0.25f, 1e-4f);
    ASSERT_EQ(d.decorations.size(), 2u);
    EXPECT_EQ(d.decorations[0].kind, "wind_turbine");
    // The fan is written without height or speed, so its loading also shows that a decoration may
    // leave both out.
    EXPECT_EQ(d.decorations[1].kind, "fan");
    // A level without the section has no devices.
    json plain = LevelWithDevices();
    // The same level object is parsed into again while it still holds the devices from the first
    // load, so Empty() also proves that a new parse drops the old ones.
    plain.erase("devices");
    ASSERT_TRUE(ParseJson(plain, error, &level)) << error;
    EXPECT_TRUE(level.devices.Empty());
}

// One way to spoil the devices section. The edit receives the "devices" object, not the whole
// level; field and problem are pieces of text that must both occur in the error.
struct BadDevice {
    const char* what;
    std::function<void(json&)> edit;
    const char* field;
    const char* problem;
};

class BadDeviceLevel : public ::testing::TestWithParam<BadDevice> {};

// The edit changes j in place through a reference, so the spoiled section is what gets parsed. The
// three searches are separate, which leaves the rest of the wording free to change.
TEST_P(BadDeviceLevel, IsRejectedNamingFileFieldAndProblem) {
    json j = LevelWithDevices();
    GetParam().edit(j["devices"]);
    std::string error;
    EXPECT_FALSE(ParseJson(j, error));
    EXPECT_NE(error.find("levels/09.json"), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().field), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().problem), std::string::npos) << error;
}

// Each case makes a single change, so the error can only be about that change. Where a list entry
// is at fault the path holds its index: curve times 0, 0.6, 0.4, 1 fail at rotateCurve[2], the
// first that does not rise. A curve ending at 0.8 is refused as a whole, without an index.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadDeviceLevel,
    ::testing::Values(
        BadDevice{"unknown section", [](json& d) { d["ramps"] = json::array(); }, "devices.ramps", "unknown field"},
        BadDevice{"section not a list", [](json& d) { d["boosters"] = 3; }, "devices.boosters", "expected a list"},
        BadDevice{"booster without position", [](json& d) { d["boosters"][0].erase("position"); },
                  "devices.boosters[0].position", "missing"},
        BadDevice{"booster factor out of range", [](json& d) { d["boosters"][0]["velocityMul"] = 9; },
                  "devices.boosters[0].velocityMul", "out of range"},
        BadDevice{"booster steps not whole", [](json& d) { d["boosters"][0]["forceCount"] = 2.5; },
                  "devices.boosters[0].forceCount", "whole number"},
        BadDevice{"rotator of no kind", [](json& d) { d["rotators"][0]["kind"] = "pitch"; }, "devices.rotators[0].kind",
                  "expected one of roll, yaw"},
        BadDevice{"rotator that does not turn", [](json& d) { d["rotators"][0]["totalAngleRotate"] = 0; },
                  "devices.rotators[0].totalAngleRotate", "must turn"},
        BadDevice{"unknown force mode", [](json& d) { d["rotators"][0]["forceMode"] = "shove"; },
                  "devices.rotators[0].forceMode", "expected one of"},
        BadDevice{"curve keys out of order", [](json& d) { d["rotators"][0]["rotateCurve"] = json::parse("[[0,0],[0.6,1],[0.4,1],[1,1]]"); },
                  "devices.rotators[0].rotateCurve[2]", "must rise"},
        BadDevice{"curve not ending at 1", [](json& d) { d["rotators"][0]["rotateCurve"] = json::parse("[[0,0],[0.8,1]]"); },
                  "devices.rotators[0].rotateCurve", "from time 0 to time 1"},
        BadDevice{"unknown curve", [](json& d) { d["launchers"][0]["rotateCurve"] = "bouncy"; },
                  "devices.launchers[0].rotateCurve", "expected linear"},
        BadDevice{"launcher without spin", [](json& d) { d["launchers"][0].erase("spinType"); },
                  "devices.launchers[0].spinType", "missing"},
        BadDevice{"unknown spin", [](json& d) { d["launchers"][0]["spinType"] = "twirl"; },
                  "devices.launchers[0].spinType", "expected one of none, pitch, yaw, roll"},
        BadDevice{"launcher without landing", [](json& d) { d["launchers"][0].erase("dropPlane"); },
                  "devices.launchers[0].dropPlane", "missing"},
        BadDevice{"landing on no piece", [](json& d) { d["launchers"][0]["dropPlane"]["againstPiece"] = "nowhere"; },
                  "devices.launchers[0].dropPlane.againstPiece", "no piece is named \"nowhere\""},
        BadDevice{"empty landing", [](json& d) { d["launchers"][0]["dropPlane"]["width"] = 0; },
                  "devices.launchers[0].dropPlane.width", "out of range"},
        BadDevice{"too many turns", [](json& d) { d["launchers"][0]["rotateTurnCount"] = 40; },
                  "devices.launchers[0].rotateTurnCount", "out of range"},
        BadDevice{"unknown decoration", [](json& d) { d["decorations"][0]["kind"] = "statue"; },
                  "devices.decorations[0].kind", "expected one of wind_turbine, spinning_sign, fan"},
        BadDevice{"typo in a decoration", [](json& d) { d["decorations"][1]["sped"] = 3; }, "devices.decorations[1].sped",
                  "unknown field"}),
    [](const ::testing::TestParamInfo<BadDevice>& info) {
        // Test names may hold only letters, digits and underscores, so "curve not ending at 1"
        // becomes curve_not_ending_at_1. Two cases must not end up with the same name.
        std::string n = info.param.what;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });
