/*
 * Checks what LevelLoader::Parse stores from level text, how it words its refusals, and how
 * TrackDataManager treats a folder of good and bad files. The tests start from one good level; the
 * refusal cases spoil it as JSON and turn it back into text, while the syntax and repeated-key
 * tests edit the text itself, since a parsed JSON object cannot hold such mistakes. Several
 * expected messages quote lengths, counts or line numbers that follow from the good level, so
 * changing its points, pieces or keys can break them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "game/session/LevelLoader.h"
#include "game/session/TrackDataManager.h"

using namespace vantor;
using nlohmann::json;

namespace {

// The good level that the other tests spoil. Figures in the messages come from it: "run" goes from
// z 30 to z 100, so it is 70 m long, and there are two pieces before a case adds more. The second
// point of "run" uses the object form with a normal, the first the plain list form, so both ways
// of writing a point are loaded.
json GoodLevel() {
    return json::parse(R"({
      "name": "Test Bay", "parTime": 40, "resetCount": 2, "rewardDiamond": 5,
      "environment": {"type": "sea", "seaColor": "#20C0C8"},
      "sun": {"euler": [50, -30, 0]},
      "start": {"position": [0, 20, 0], "spawn": {"position": [0, 20, 10], "carBackOffset": 4,
                "carPlaceRadius": 12, "carSpacingAngle": 12}},
      "finish": {"position": [0, 20, 200], "volume": {"position": [0, 3, 0], "size": [30, 6, 30]}},
      "pieces": [
        {"name": "run", "kind": "road", "points": [[0, 20, 30], {"position": [0, 20, 100], "normal": [0, 1, 0]}],
         "controller": {"sideColorA": "#FF0000"}},
        {"name": "roll", "kind": "spiral", "spiral": {"origin": [0, 30, 110], "pointCount": 10}}
      ],
      "checkpoints": [{"position": [0, 22, 60], "size": [20, 6, 2]}],
      "introShots": [{"position": [50, 60, -40], "lookAt": [0, 20, 50]}],
      "drivingLine": [{"position": [0, 20, 10], "speed": 100}, {"position": [0, 20, 200], "speed": 80}]
    })");
}

// A straight road of the given length along x, at z.
json Road(const std::string& name, float length, float z, int segments = 0) {
    // The road is centred on x = 0 so that a long one stays inside the world: 8000 m runs from
    // -4000 to 4000, within the limit of 5000 either way. The length check is then what refuses
    // it, not the coordinate check.
    json p = {{"name", name}, {"kind", "road"},
              {"points", json::array({json::array({-length / 2, 20, z}), json::array({length / 2, 20, z})})}};
    // With 0 the key is left out altogether, so the level does not ask for a segment count.
    if (segments > 0) p["segments"] = segments;
    return p;
}

// Parse takes text, so the JSON is written out first. The path is the file name expected in the
// errors, and a caller that passes no out gets only the verdict and the message.
bool ParseJson(const json& j, std::string& error, LevelData* out = nullptr) {
    LevelData tmp;
    return LevelLoader::Parse(j.dump(), "levels/07.json", out ? *out : tmp, error);
}

}  // namespace

// Compares stored values with the text of the good level. The piece count is an ASSERT because the
// lines after it index into the list.
TEST(LevelLoader, ReadsAGoodLevel) {
    LevelData level;
    std::string error;
    ASSERT_TRUE(ParseJson(GoodLevel(), error, &level)) << error;
    EXPECT_EQ(level.name, "Test Bay");
    EXPECT_EQ(level.resetCount, 2);
    ASSERT_EQ(level.pieces.size(), 2u);
    EXPECT_EQ(level.pieces[0].kind, PieceKind::Road);
    EXPECT_EQ(level.pieces[0].points.size(), 2u);
    // White is the fallback handed to ColorValue, so getting red back proves that "#FF0000" was
    // read from the controller settings.
    EXPECT_EQ(level.pieces[0].ColorValue("sideColorA", Color::White()), Color(1, 0, 0, 1));
    EXPECT_EQ(level.pieces[1].kind, PieceKind::Spiral);
    // The text says nothing about following a path; a spiral piece gets this set without being
    // asked.
    EXPECT_TRUE(level.pieces[1].followPath);
    EXPECT_EQ(level.pieces[1].spiral.pointCount, 10);
    EXPECT_FLOAT_EQ(level.start.spawn.carPlaceRadius, 12.0f);
    // The environment type "sea" leaves the sky flag off.
    EXPECT_FALSE(level.environment.sky);
    EXPECT_EQ(level.drivingLine.size(), 2u);
}

// One way to spoil the good level, with the two bits of text the refusal has to contain.
struct BadCase {
    const char* what;
    // The edit gets the whole level by reference and may replace it outright, as the "not an
    // object" case does by putting an empty list in its place.
    std::function<void(json&)> edit;
    const char* field;    // must appear in the message
    const char* problem;  // must appear in the message
};

class BadLevel : public ::testing::TestWithParam<BadCase> {};

// A case passes only if the load fails and the message names the file, the field and the problem.
// The message is matched in parts, so a case can quote as little or as much of it as matters.
TEST_P(BadLevel, IsRejectedNamingFileFieldAndProblem) {
    json j = GoodLevel();
    GetParam().edit(j);
    std::string error;
    EXPECT_FALSE(ParseJson(j, error));
    EXPECT_NE(error.find("levels/07.json"), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().field), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().problem), std::string::npos) << error;
}

// Some cases are sized to get past one limit and hit another. 200 segments over the 70 m of "run"
// are 0.35 m each, under the 0.5 m allowed. A 2000 m road in 2000 segments has 1 m segments, which
// is long enough, but its 416000 triangles exceed the 250000 for one piece. The tube needs only
// 400 segments to fail, since 294400 / 400 is 736 triangles a segment against the road's 208.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadLevel,
    ::testing::Values(
        BadCase{"missing field", [](json& j) { j.erase("resetCount"); }, "resetCount", "missing"},
        BadCase{"missing nested field", [](json& j) { j["start"]["spawn"].erase("carPlaceRadius"); },
                "start.spawn.carPlaceRadius", "missing"},
        BadCase{"wrong type", [](json& j) { j["parTime"] = "fast"; }, "parTime", "expected a number, got text"},
        BadCase{"wrong type in a list", [](json& j) { j["pieces"][0]["points"][1]["position"][2] = true; },
                "pieces[0].points[1].position[2]", "expected a number"},
        BadCase{"one-point spline", [](json& j) { j["pieces"][0]["points"].erase(1); }, "pieces[0].points",
                "at least 2 points, got 1"},
        BadCase{"unknown kind", [](json& j) { j["pieces"][0]["kind"] = "halfpipe"; }, "pieces[0].kind",
                "unknown piece kind \"halfpipe\""},
        BadCase{"unknown field", [](json& j) { j["finish"]["radious"] = 3; }, "finish.radious", "unknown field"},
        BadCase{"bad colour", [](json& j) { j["environment"]["seaColor"] = "#12"; }, "environment.seaColor", "not a colour"},
        BadCase{"controller of another kind", [](json& j) { j["pieces"][0]["controller"]["pad"] = 2; },
                "pieces[0].controller.pad", "not a setting of a road piece"},
        BadCase{"out of range", [](json& j) { j["resetCount"] = -1; }, "resetCount", "out of range"},
        BadCase{"unknown camera volume",
                [](json& j) { j["cameraVolumes"] = json::parse(R"([{"kind": "zoom", "position": [0, 0, 0], "size": [1, 1, 1]}])"); },
                "cameraVolumes[0].kind", "unknown camera volume kind \"zoom\""},
        BadCase{"flat camera volume",
                [](json& j) { j["cameraVolumes"] = json::parse(R"([{"kind": "groundedNormal", "position": [0, 0, 0], "size": [1, 0, 1]}])"); },
                "cameraVolumes[0].size", "every size must be above 0"},
        BadCase{"another kind's camera field",
                [](json& j) { j["cameraVolumes"] = json::parse(R"([{"kind": "pitch", "position": [0, 0, 0], "size": [1, 1, 1], "addedValue": 5, "distance": 4}])"); },
                "cameraVolumes[0].distance", "unknown field"},
        BadCase{"camera pitch without its tilt",
                [](json& j) { j["cameraVolumes"] = json::parse(R"([{"kind": "pitch", "position": [0, 0, 0], "size": [1, 1, 1]}])"); },
                "cameraVolumes[0].addedValue", "missing"},
        BadCase{"camera placement out of range",
                [](json& j) { j["cameraVolumes"] = json::parse(R"([{"kind": "placement", "position": [0, 0, 0], "size": [1, 1, 1], "distance": 400, "height": 3}])"); },
                "cameraVolumes[0].distance", "out of range"},
        BadCase{"spiral camera with a box",
                [](json& j) { j["cameraVolumes"] = json::parse(R"([{"kind": "spiral", "position": [0, 0, 0], "radius": 20, "size": [1, 1, 1]}])"); },
                "cameraVolumes[0].size", "unknown field"},
        BadCase{"slow-down without its limit",
                [](json& j) { j["slowdownVolumes"] = json::parse(R"([{"position": [0, 0, 0], "size": [10, 4, 20]}])"); },
                "slowdownVolumes[0].maxSpeed", "missing"},
        BadCase{"slow-down limit out of range",
                [](json& j) { j["slowdownVolumes"] = json::parse(R"([{"position": [0, 0, 0], "size": [10, 4, 20], "maxSpeed": 0}])"); },
                "slowdownVolumes[0].maxSpeed", "out of range"},
        BadCase{"slow-down with a stray field",
                [](json& j) { j["slowdownVolumes"] = json::parse(R"([{"position": [0, 0, 0], "size": [10, 4, 20], "maxSpeed": 60, "minSpeed": 2}])"); },
                "slowdownVolumes[0].minSpeed", "unknown field"},
        BadCase{"whole number", [](json& j) { j["rewardDiamond"] = 2.5; }, "rewardDiamond", "expected a whole number"},
        BadCase{"short vector", [](json& j) { j["sun"]["euler"] = json::array({1, 2}); }, "sun.euler",
                "a list of 3 numbers"},
        BadCase{"sky without fall-out planes", [](json& j) { j["environment"]["type"] = "sky"; }, "falloutPlanes",
                "at least one fall-out plane"},
        BadCase{"repeated piece name", [](json& j) { j["pieces"][1]["name"] = "run"; }, "pieces[1].name", "repeats"},
        BadCase{"shape on a road", [](json& j) { j["pieces"][0]["spiral"] = json::object(); }, "pieces[0].spiral",
                "only a spiral piece"},
        BadCase{"no driving line", [](json& j) { j["drivingLine"].erase(1); }, "drivingLine", "at least 2"},
        BadCase{"not an object", [](json& j) { j = json::array(); }, "(top level)", "expected an object"},
        // What a level may be: no point past the world's edge, no endless or endlessly cut track.
        BadCase{"road point a thousand km out", [](json& j) { j["pieces"][0]["points"][1]["position"][2] = 999999; },
                "pieces[0].points[1].position[2]", "out of range (999999 not in -5000..5000)"},
        BadCase{"whole number beyond 64 bits", [](json& j) { j["resetCount"] = 18446744073709551615ull; }, "resetCount",
                "out of range (18446744073709551615"},
        BadCase{"piece too long", [](json& j) { j["pieces"][0] = Road("run", 8000, 30); }, "pieces[0].points",
                "the piece is too long (8000 m, at most 5000 m)"},
        BadCase{"track too long",
                [](json& j) {
                    // Every road is 4800 m, under the 5000 m allowed for one piece, so only the
                    // sum can fail: five of them add 24000 m. The running number keeps the names
                    // apart, as a repeated name is an error of its own.
                    for (int i = 0; i < 5; ++i) j["pieces"].push_back(Road("long" + std::to_string(i), 4800, 300.0f + 50 * i));
                },
                "pieces", "the track is too long"},
        BadCase{"too many triangles in all",
                [](json& j) {
                    // Each road stays just inside its own limit: 1200 segments at 208 triangles
                    // make 249600, below 250000. Five make 1248000, and the two pieces already
                    // there lift the total to the 1.25 million range, of which the expected text
                    // quotes only the leading digits, 125.
                    for (int i = 0; i < 5; ++i) j["pieces"].push_back(Road("fine" + std::to_string(i), 1200, 300.0f + 50 * i, 1200));
                },
                "pieces", "the track would have 125"},
        BadCase{"too many triangles in a piece", [](json& j) { j["pieces"][0] = Road("run", 2000, 30, 2000); },
                "pieces[0].segments", "the piece would have 416000 triangles (2000 segments, at most 250000 triangles)"},
        BadCase{"tube cut too finely", [](json& j) { j["pieces"][0] = Road("run", 2000, 30, 400); j["pieces"][0]["kind"] = "tube"; },
                "pieces[0].segments", "the piece would have 294400 triangles"},
        BadCase{"segments finer than the car", [](json& j) { j["pieces"][0]["segments"] = 200; }, "pieces[0].segments",
                "200 segments over 70 m are shorter than 0.5 m each"},
        BadCase{"too many pieces",
                [](json& j) {
                    // 64 pieces join the two already there, which gives the 66 in the message. The
                    // names differ and the roads are short, so the count is the limit that is hit.
                    for (int i = 0; i < 64; ++i) j["pieces"].push_back(Road("p" + std::to_string(i), 20, 300.0f + 30 * i));
                },
                "pieces", "too many entries (66, at most 64)"},
        BadCase{"spiral out of the world", [](json& j) {
                    // A spiral is written as a shape without a list of points, so there is no
                    // single coordinate to blame, and the error names pieces[1].spiral as a whole.
                    j["pieces"][1]["spiral"]["pointCount"] = 200;
                    j["pieces"][1]["spiral"]["heightFallOff"] = 60;
                }, "pieces[1].spiral", "reaches beyond the world"},
        // Shapes no car can drive.
        BadCase{"11 mm first segment",
                [](json& j) { j["pieces"][0]["points"].insert(j["pieces"][0]["points"].begin() + 1, json::array({0, 20, 30.011})); },
                "pieces[0].points[1]", "lies 0.011 m from the point before it (points must be at least 1 m apart)"},
        BadCase{"half-metre first segment",
                [](json& j) { j["pieces"][0]["points"].insert(j["pieces"][0]["points"].begin() + 1, json::array({0, 20, 30.5})); },
                "pieces[0].points[1]", "lies 0.5 m from the point before it"},
        BadCase{"closed spline of two points", [](json& j) { j["pieces"][0]["closed"] = true; }, "pieces[0].closed",
                "a closed spline needs at least 3 points, got 2"},
        BadCase{"spline doubling back", [](json& j) { j["pieces"][0]["points"].push_back(json::array({0, 20, 60})); },
                "pieces[0].points[1]", "the spline turns back on itself here (180 degrees, at most 135)"},
        BadCase{"closed spline doubling back at its seam",
                [](json& j) {
                    // Closing the spline adds a stretch from the last point back to the first.
                    // Three points are the fewest a closed spline may have, so the case gets past
                    // that check and reaches the one for turning.
                    j["pieces"][0]["closed"] = true;
                    // Measured along straight lines, the path runs 70 m forward in z, comes back
                    // 40 m, then 30 m more to the start. It turns by nearly 180 degrees at point 1
                    // and again at the seam at point 0, both over the 135 allowed. The expected
                    // text therefore stops at "points[" and leaves the index open.
                    j["pieces"][0]["points"] = json::array({json::array({0, 20, 30}), json::array({0, 20, 100}),
                                                             json::array({1, 20, 60})});
                },
                "pieces[0].points[", "turns back on itself"},
        BadCase{"driving line points coincide",
                [](json& j) { j["drivingLine"].insert(j["drivingLine"].begin() + 1, j["drivingLine"][0]); },
                "drivingLine[1].position", "lies on the point before it"}),
    [](const ::testing::TestParamInfo<BadCase>& info) {
        // The description becomes the test's name, where only letters, digits and underscores are
        // allowed: "half-metre first segment" turns into half_metre_first_segment. Descriptions
        // must still differ after that.
        std::string n = info.param.what;
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

// Text that is not usable JSON is refused with an error instead of an exception reaching the
// caller, and the place of the mistake is given by line and column.
TEST(LevelLoader, RefusesBrokenAndHostileText) {
    LevelData level;
    std::string error;
    // The text is nine characters long and ends where a value should start, so the error is placed
    // at column 10, one past the end.
    EXPECT_FALSE(LevelLoader::Parse("{\"name\": ", "a.json", level, error));
    EXPECT_NE(error.find("a.json: (top level): line 1, column 10: not valid JSON (syntax error"), std::string::npos) << error;
    // The brackets are never closed, yet the error expected is the one about depth: nesting is
    // limited to 16 levels, and the text goes far past that.
    std::string deep(5000, '[');
    EXPECT_FALSE(LevelLoader::Parse(deep, "b.json", level, error));
    EXPECT_NE(error.find("nested deeper than 16 levels"), std::string::npos) << error;
    // The place of a syntax error and of a number no double holds.
    const std::string pretty = GoodLevel().dump(2);
    std::string broken = pretty;
    // Takes the quotes off the value; the 10 is the length of "Test Bay" with its quotes. Two
    // spaces of indent and the key with its colon and space fill ten columns, so the bare T stands
    // at column 11.
    broken.replace(broken.find("\"Test Bay\""), 10, "Test Bay");
    EXPECT_FALSE(LevelLoader::Parse(broken, "c.json", level, error));
    EXPECT_NE(error.find("c.json: (top level): line 71, column 11: not valid JSON"), std::string::npos) << error;
    std::string huge = pretty;
    // 1e400 is well-formed JSON, but a double ends near 1.8e308, so this is reported as a number
    // out of range and not as a syntax error.
    huge.replace(huge.find("\"parTime\": 40"), 13, "\"parTime\": 1e400");
    EXPECT_FALSE(LevelLoader::Parse(huge, "d.json", level, error));
    EXPECT_NE(error.find("d.json: (top level): line 72, column 14: number out of range (1e400)"), std::string::npos) << error;
}

// A key given twice is refused like an unknown one, wherever it is; the last one used to win.
TEST(LevelLoader, RefusesAKeyGivenTwice) {
    // Each case swaps a piece of text for one with the key written twice. The pieces have no
    // spaces because they are matched against the compact dump.
    struct Case {
        const char* from;
        const char* to;
        const char* message;
    } cases[] = {
        {"\"name\":\"Test Bay\"", "\"name\":\"Test Bay\",\"name\":\"Other\"", "e.json: name: given twice"},
        {"\"name\":\"run\"", "\"name\":\"run\",\"name\":\"run2\"", "e.json: pieces[0].name: given twice"},
        {"\"sideColorA\":\"#FF0000\"", "\"sideColorA\":\"#FF0000\",\"sideColorA\":\"#00FF00\"",
         "e.json: pieces[0].controller.sideColorA: given twice"},
        {"\"speed\":80", "\"speed\":80,\"speed\":90", "e.json: drivingLine[1].speed: given twice"},
    };
    for (const auto& c : cases) {
        std::string text = GoodLevel().dump();
        auto at = text.find(c.from);
        // Stops the test if the good level no longer contains the text to replace; without a valid
        // position the replace below would throw.
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, std::string(c.from).size(), c.to);
        LevelData level;
        std::string error;
        EXPECT_FALSE(LevelLoader::Parse(text, "e.json", level, error)) << c.to;
        // Here the whole message is compared, unlike in the refusal cases, so the path to the
        // repeated key and the wording both have to match exactly.
        EXPECT_EQ(error, c.message);
    }
}

// Numbered files become numbered tracks, and a file that cannot be loaded must neither stop the
// rest nor shift their numbers. 02 holds a bad piece kind and 04 is not JSON at all; 01 and 03 are
// good.
TEST(LevelLoader, FolderSkipsBadFilesAndKeepsTheRest) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test runs that go on at the same time out of each other's
    // folder.
    fs::path dir = fs::temp_directory_path() / ("vantor_levels_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The stream is a temporary, so the file is written out and closed by the end of the
    // statement, before a later line reads the folder.
    auto write = [&](const char* name, const std::string& text) { std::ofstream(dir / name) << text; };
    json one = GoodLevel();
    one["name"] = "One";
    json three = GoodLevel();
    three["name"] = "Three";
    json bad = GoodLevel();
    bad["pieces"][0]["kind"] = "ramp!";
    write("01.json", one.dump());
    write("02.json", bad.dump());
    write("03.json", three.dump());
    write("04.json", "not json");
    write("notes.txt", "ignored");
    write("5.json", one.dump());  // not a level file name

  // Read all at once, or each file when its track is first asked for: the same answers.
  for (const bool lazy : {false, true}) {
    SCOPED_TRACE(lazy ? "opened" : "loaded");
    // Made anew for each pass, so the check for an empty log covers that way of loading alone.
    LogCapture log;
    std::vector<std::string> errors;
    // Only the full load is given the error list; on the lazy pass it stays empty and is not
    // checked.
    TrackDataManager m = lazy ? TrackDataManager::OpenFolder(dir.string()) : TrackDataManager::LoadFolder(dir.string(), &errors);
    if (lazy) {
        // Opening reads no file: the bad one is found out only when its track is asked for.
        EXPECT_TRUE(m.rejected.empty());
        // Track 3 is asked for first, and the bad file 02 is still not reported, so reading one
        // track does not read those before it.
        EXPECT_EQ(m.Track(3)->name, "Three");
        EXPECT_TRUE(m.rejected.empty());
        EXPECT_EQ(m.tracks[0], nullptr);  // track 1 not read yet
    }
    // Each level keeps its file's number; the bad files leave their numbers empty.
    ASSERT_EQ(m.Count(), 4);
    // Count takes in the empty numbers and so gives 4, while Playable counts just the two that
    // loaded.
    EXPECT_EQ(m.Playable(), 2);
    EXPECT_EQ(m.Track(1)->name, "One");
    EXPECT_EQ(m.Track(1)->number, 1);
    EXPECT_EQ(m.Track(2), nullptr);
    EXPECT_EQ(m.Track(3)->name, "Three");
    EXPECT_EQ(m.Track(3)->number, 3);
    EXPECT_EQ(m.Track(4), nullptr);
    // A number past the end gives null like a rejected one; the two are told apart by the text
    // from Problem.
    EXPECT_EQ(m.Track(5), nullptr);
    EXPECT_NE(m.Problem(2).find("02.json: pieces[0].kind: unknown piece kind"), std::string::npos) << m.Problem(2);
    EXPECT_NE(m.Problem(4).find("04.json"), std::string::npos) << m.Problem(4);
    EXPECT_NE(m.Problem(5).find("there is no track 5"), std::string::npos) << m.Problem(5);
    EXPECT_EQ(m.Problem(3), "");
    if (!lazy) {
        // The errors come in file order, 02 before 04, and the skipped names notes.txt and 5.json
        // add none.
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_NE(errors[0].find("02.json: pieces[0].kind: unknown piece kind"), std::string::npos) << errors[0];
        EXPECT_NE(errors[1].find("04.json"), std::string::npos);
    }
    // On the lazy pass this holds only because tracks 2 and 4 were asked for above; before that,
    // their files had not been found out as bad.
    EXPECT_EQ(m.rejected.size(), 2u);
    // Each rejected file is the caller's to print, once: the loader itself says nothing.
    EXPECT_TRUE(log.Lines().empty());
    // The session wraps the level index round the list (gaps give no level).
    EXPECT_EQ(m.ForLevelIndex(4)->name, "One");
    // The index counts from 0 and the track number from 1. With four numbers, index 4 wraps to 0,
    // which is track 1, and -2 wraps to 2, which is track 3.
    EXPECT_EQ(m.ForLevelIndex(-2)->name, "Three");
    // Index 1 is track 2, whose file was rejected: the gap is handed back as null and not skipped
    // in favour of the next good level.
    EXPECT_EQ(m.ForLevelIndex(1), nullptr);
  }
    fs::remove_all(dir);
}
