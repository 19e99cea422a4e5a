/*
 * Checks that input recorded to a file of JSON lines replays exactly, and that application pauses
 * travel the same event route. Events are fed to Input, wait there until the next BeginFrame, and
 * pass through the frame filter, where the recorder sees them with the time step. InputReplay
 * loads the finished file and hands the frames back in order. Input is shared by the whole
 * process, so the fixture clears it around every test and gives each one a scratch directory.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "engine/input/Input.h"
#include "engine/input/InputRecord.h"
#include "engine/time/Engine.h"

using namespace vantor;

namespace {

class InputRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        Input::Reset();
        // The random suffix keeps test processes running at the same time out of each other's
        // files.
        dir = std::filesystem::temp_directory_path() / ("vantor-input-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        // A failed ASSERT leaves a test early, before it removes its own filter. That filter
        // refers to a recorder local to the test, so it has to go before another frame begins.
        Input::SetFrameFilter(nullptr);
        Input::Reset();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path Write(const std::string& name, const std::string& text) {
        // The temporary stream is destroyed at the end of this statement, so the text is flushed
        // and the file closed before its path is returned. Binary mode keeps line endings exactly
        // as the test wrote them.
        std::ofstream(dir / name, std::ios::binary) << text;
        return dir / name;
    }
    std::filesystem::path dir;
};

// Keeps every pause and resume in arrival order, so a test can see a missing, repeated or swapped
// call and not just the last state.
struct PauseListener : Component {
    std::vector<bool> pauses;
    void OnAppPause(bool p) override { pauses.push_back(p); }
};

}  // namespace

// What the game read, recorded through the input layer, comes back frame by frame with the
// same time steps; runs of quiet frames are kept short in the file.
TEST_F(InputRecordTest, RecordedFramesReplayWithTheirEventsAndSteps) {
    const auto path = dir / "run.jsonl";
    auto rec = InputRecorder::Open(path, {{"level", 2}}, nullptr);
    ASSERT_TRUE(rec);
    // The lambda holds rec by reference, so the filter must be taken out before rec goes out of
    // scope.
    Input::SetFrameFilter([&](float dt, std::vector<InputEvent>& e) { rec->Frame(dt, e); });
    struct Step {
        float dt;
        std::vector<InputEvent> events;
    };
    const std::vector<Step> steps = {
        {1.0f / 60.0f, {InputEvent::KeyEvent(Key::W, true)}},
        {1.0f / 60.0f, {}},
        {1.0f / 60.0f, {}},
        {0.0213f, {}},
        {0.0213f, {InputEvent::TouchEvent(1, TouchPhase::Began, Vec2(12.5f, 700.25f)), InputEvent::PauseEvent(true)}},
        {0.1f, {InputEvent::PauseEvent(false), InputEvent::KeyEvent(Key::W, false)}},
        {1.0f / 60.0f, {}},
    };
    for (const Step& s : steps) {
        for (const InputEvent& e : s.events) Input::FeedEvent(e);
        Input::BeginFrame(s.dt);
    }
    // Closing writes the end line, without which a record is refused on loading, so it must come
    // before the file is read back. No frame begins between this call and the removal of the
    // filter.
    ASSERT_TRUE(rec->Close({{"score", 7}}, nullptr));
    Input::SetFrameFilter(nullptr);

    std::ifstream in(path);
    int lines = 0;
    for (std::string l; std::getline(in, l);) ++lines;
    EXPECT_EQ(lines, 8);  // header, 6 frame lines (frames 2 and 3 in one), end

    std::string error;
    auto replay = InputReplay::Load(path, &error);
    ASSERT_TRUE(replay) << error;
    EXPECT_EQ(replay->Header()["format"], kInputRecordFormat);
    EXPECT_EQ(replay->Header()["level"], 2);
    EXPECT_EQ(replay->End()["score"], 7);
    // Frames are counted, not lines: the run of two counts twice, giving 7 from 6 frame lines.
    ASSERT_EQ(replay->FrameCount(), long(steps.size()));
    for (const Step& s : steps) {
        ASSERT_FALSE(replay->Done());
        // The comparison is exact because a step that lost a bit in the file would make the
        // replayed game drift from the recorded one.
        EXPECT_EQ(replay->NextDt(), s.dt);  // bit for bit
        std::vector<InputEvent> live = {InputEvent::KeyEvent(Key::S, true)};  // dropped
        // The recorded events replace whatever the vector held, so a key pressed by hand during a
        // replay cannot disturb it. Passing the recorded step back is what keeps the mismatch
        // count at zero.
        replay->TakeFrame(s.dt, live);
        EXPECT_EQ(live, s.events);
    }
    EXPECT_TRUE(replay->Done());
    EXPECT_EQ(replay->StepMismatches(), 0);
}

// The application's pause and resume reach the components through the input layer, in the
// frame's input phase, and a pause lets go of held keys and fingers.
TEST_F(InputRecordTest, PauseAndResumeAreInputEvents) {
    Engine engine;
    engine.AddSystem<InputSystem>();
    auto* listener = engine.CreateObject("l")->AddComponent<PauseListener>();
    // A key and a finger are held first, so that there is something for the pause to release.
    Input::FeedKey(Key::Up, true);
    Input::FeedTouch(2, TouchPhase::Began, Vec2(5, 5));
    engine.RunFrames(1);
    ASSERT_TRUE(Input::GetKey(Key::Up));
    Input::FeedPause(true);
    EXPECT_TRUE(listener->pauses.empty());  // not before the frame
    engine.RunFrames(1);
    // The pause reaches the component and clears the held input within the same frame, although no
    // key-up or touch end was fed.
    EXPECT_EQ(listener->pauses, std::vector<bool>{true});
    EXPECT_FALSE(Input::GetKey(Key::Up));
    EXPECT_EQ(Input::TouchCount(), 0);
    Input::FeedPause(false);
    engine.RunFrames(1);
    EXPECT_EQ(listener->pauses, (std::vector<bool>{true, false}));
}

// A damaged, cut off or foreign file is refused whole, naming the line and the problem.
TEST_F(InputRecordTest, DamagedRecordsAreRefusedWithLineAndProblem) {
    // These three lines form a valid record when joined, so each case can break one thing and the
    // reported line number follows from its position.
    const std::string head = "{\"format\":1}\n";
    const std::string frame = "{\"f\":1,\"dt\":0.016}\n";
    const std::string end = "{\"end\":{}}\n";
    struct Case {
        const char* name;
        std::string text;
        const char* expect;
    };
    // The cut-off line holds 16 characters, so the parser fails at column 17, just past the end.
    // The oversized frame number is 2^64 - 1, which a signed 64-bit integer cannot hold.
    const std::vector<Case> cases = {
        {"empty", "", "line 1: the file is empty"},
        {"not json", "hello\n", "line 1: not an input record"},
        {"no format", "{\"level\":1}\n", "line 1: not an input record (no \"format\""},
        {"newer format", "{\"format\":2}\n" + frame + end, "line 1: record format 2, this game reads format 1"},
        {"cut off mid line", head + frame + "{\"f\":2,\"dt\":0.01", "line 3: column 17: not valid JSON"},
        {"key given twice", head + "{\"f\":1,\"dt\":0.01,\"dt\":5}\n" + end, "line 2: dt: given twice"},
        {"frame number beyond 64 bits", head + "{\"f\":18446744073709551615,\"dt\":0.01}\n" + end,
         "line 2: a frame line needs its frame number"},
        {"no end line", head + frame, "line 2: the record stops without its end line"},
        {"frame skipped", head + frame + "{\"f\":3,\"dt\":0.016}\n" + end, "line 3: frame 3 where frame 2 was due"},
        {"no step", head + "{\"f\":1}\n" + end, "line 2: a frame needs its time step"},
        {"negative step", head + "{\"f\":1,\"dt\":-1}\n" + end, "line 2: a frame needs its time step"},
        {"unknown key", head + "{\"f\":1,\"dt\":0.01,\"e\":[{\"key\":\"Q\",\"down\":true}]}\n" + end,
         "line 2: event 1: unknown key \"Q\""},
        {"unknown kind", head + "{\"f\":1,\"dt\":0.01,\"e\":[{\"wheel\":3}]}\n" + end, "line 2: event 1: unknown kind of event"},
        {"touch without phase", head + "{\"f\":1,\"dt\":0.01,\"e\":[{\"touch\":1,\"x\":0,\"y\":0}]}\n" + end,
         "line 2: event 1: a touch needs a phase"},
        {"run with events", head + "{\"f\":1,\"dt\":0.01,\"n\":3,\"e\":[{\"pause\":true}]}\n" + end,
         "line 2: a run of several frames cannot carry events"},
        {"text after end", head + frame + end + frame, "line 4: text after the end line"},
        {"deep nesting", head + "{\"f\":1,\"dt\":0.01,\"e\":" + std::string(5000, '[') + "\n" + end,
         "line 2: the line is nested too deeply"},
        {"array line", head + "[1,2]\n" + end, "line 2: a line must be a JSON object"},
    };
    for (const Case& c : cases) {
        const auto path = Write("bad.jsonl", c.text);
        std::string error;
        EXPECT_EQ(InputReplay::Load(path, &error), nullptr) << c.name;
        EXPECT_NE(error.find(c.expect), std::string::npos) << c.name << ": " << error;
        // rfind with start position 0 can match only at the beginning, so this demands that the
        // message opens with the file's path.
        EXPECT_EQ(error.rfind(path.string(), 0), 0u) << c.name << ": " << error;
    }
    std::string error;
    EXPECT_EQ(InputReplay::Load(dir / "missing.jsonl", &error), nullptr);
    EXPECT_NE(error.find("no such record file"), std::string::npos) << error;
    // Blank lines and CRLF endings are fine.
    EXPECT_NE(InputReplay::Load(Write("ok.jsonl", "{\"format\":1}\r\n\r\n{\"f\":1,\"dt\":0.02,\"n\":2}\r\n{\"end\":{}}\r\n"), &error),
              nullptr)
        << error;
}
