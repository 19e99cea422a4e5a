/*
 * Turns input events into JSON and back, writes a run's frames to a line-based record, and loads
 * such a record to hand the frames out again. InputRecorder gathers event-free frames with one
 * time step into a run and writes it once something else must follow, so the lines stay in frame
 * order. InputReplay::Load checks the whole text into runs that join without gaps, and RunAt,
 * NextDt and TakeFrame then walk them forward only. For each frame NextDt must be asked before
 * TakeFrame, because TakeFrame moves the position on. Both directions share the name tables below,
 * whose order must match the enums in Input.h.
 */
#include "engine/input/InputRecord.h"

#include <array>
#include <bit>
#include <cmath>
#include <string_view>

#include "engine/core/JsonText.h"

namespace vantor {
namespace {

using json = nlohmann::json;

// Every key has its name here: a key added to the enum must be added here too.
constexpr std::array<const char*, size_t(Key::Count)> kKeyNames = {
    "Left", "Right", "Up", "Down", "W", "A", "S", "D", "Space", "R", "Escape", "F11", "Return", "Shift", "Tab",
    "PageUp", "PageDown", "E", "F1"};
// An array with fewer initialisers than elements is filled up with null pointers, so a key added
// to the enum without a name leaves the last entry null and the build stops here.
static_assert(kKeyNames.back() != nullptr, "a key without a name in the record format");
// The index of a name is the enum's value, so both lists must keep the same order. Records hold
// the name and not the number: renaming an entry makes existing records unreadable, while moving
// it in both lists does not.
constexpr std::array<const char*, size_t(GamepadButton::Count)> kPadButtonNames = {
    "A", "B", "X", "Y", "Back", "Start", "LeftStick", "RightStick", "LeftShoulder", "RightShoulder",
    "DPadUp", "DPadDown", "DPadLeft", "DPadRight"};
constexpr std::array<const char*, size_t(GamepadAxis::Count)> kPadAxisNames = {"LeftX", "LeftY", "RightX", "RightY",
                                                                               "TriggerLeft", "TriggerRight"};

// Gives the enum value for a name, or -1 when the JSON value is no string or matches no entry. The
// match is exact, case included.
template <size_t N>
int IndexOfName(const std::array<const char*, N>& names, const nlohmann::json& v) {
    if (!v.is_string()) return -1;
    for (size_t i = 0; i < N; ++i)
        if (v.get<std::string>() == names[i]) return int(i);
    return -1;
}
// TouchPhase has no Count entry, so the 5 here and the 5 in InputEventToJson's range check must
// both grow with a new phase.
constexpr std::array<const char*, 5> kPhaseNames = {"began", "moved", "stationary", "ended", "canceled"};

// Limits for outside files: far above any real run, low enough that a hostile file cannot
// make the game allocate without bound.
constexpr std::uintmax_t kMaxFileBytes = 256u << 20;
constexpr size_t kMaxLineBytes = 1u << 20;
// At 60 frames a second this is about 833,000 seconds, or more than nine days of play.
constexpr long kMaxFrames = 50'000'000;
constexpr size_t kMaxEventsPerFrame = 4096;
// A frame line with events needs three levels: the line's object, the list, and the event's
// object. The rest is room for the game's own fields in the header and end lines.
constexpr int kMaxNesting = 8;
constexpr float kMaxFrameTime = 10.0f;

// Whole numbers a long long holds: 2^64-1 would otherwise read as -1.
bool IsInteger(const json& v) {
    long long whole = 0;
    return JsonInteger(v, whole);
}

// Both bounds are allowed values, and whole numbers pass too. out may already be written when the
// result is false, so callers use it only after true.
bool FiniteNumber(const json& v, double lo, double hi, double& out) {
    if (!v.is_number()) return false;
    out = v.get<double>();
    return std::isfinite(out) && out >= lo && out <= hi;
}

}  // namespace

// Codes outside a name table are written as "?". No table holds that name, so InputEventFromJson
// refuses the event instead of replaying it as some other control. Positions and values widen from
// float to double, which is exact, so the reader's cast back gives the same float.
json InputEventToJson(const InputEvent& e) {
    switch (e.kind) {
        case InputEventKind::Key:
            return {{"key", e.code >= 0 && e.code < int(Key::Count) ? kKeyNames[size_t(e.code)] : "?"}, {"down", e.state != 0}};
        case InputEventKind::Touch:
            return {{"touch", e.code},
                    {"phase", e.state >= 0 && e.state < 5 ? kPhaseNames[size_t(e.state)] : "?"},
                    {"x", double(e.position.x)},
                    {"y", double(e.position.y)}};
        case InputEventKind::Pause: return {{"pause", e.state != 0}};
        case InputEventKind::PadConnect: return {{"pad", e.code}, {"connected", e.state != 0}};
        case InputEventKind::PadButton:
            return {{"pad", e.code},
                    {"button", e.control >= 0 && e.control < int(GamepadButton::Count) ? kPadButtonNames[size_t(e.control)] : "?"},
                    {"down", e.state != 0}};
        case InputEventKind::PadAxis:
            return {{"pad", e.code},
                    {"axis", e.control >= 0 && e.control < int(GamepadAxis::Count) ? kPadAxisNames[size_t(e.control)] : "?"},
                    {"value", double(e.position.x)}};
        case InputEventKind::Mouse:
            return {{"mouse", e.state != 0}, {"x", double(e.position.x)}, {"y", double(e.position.y)}};
    }
    // Reached only for a kind outside the enum; the empty object is refused on reading as an
    // unknown kind of event.
    return json::object();
}

// The kind is told by which of the fields key, touch, pause, pad or mouse is present, tested in
// that order; fields such as "down", "x" and "y" occur in several kinds and cannot decide it. e is
// assigned only on success and why only on failure.
bool InputEventFromJson(const json& v, InputEvent& e, std::string& why) {
    if (!v.is_object()) {
        why = "an event is not an object";
        return false;
    }
    if (v.contains("key")) {
        // operator[] on a const json object must not be given a missing name, so each lookup in
        // this function comes after a contains test.
        const json& k = v["key"];
        int code = -1;
        if (k.is_string())
            for (size_t i = 0; i < kKeyNames.size(); ++i)
                if (k.get<std::string>() == kKeyNames[i]) code = int(i);
        if (code < 0) {
            why = "unknown key " + k.dump();
            return false;
        }
        if (!v.contains("down") || !v["down"].is_boolean()) {
            why = "a key event needs \"down\": true or false";
            return false;
        }
        e = InputEvent::KeyEvent(Key(code), v["down"].get<bool>());
        return true;
    }
    if (v.contains("touch")) {
        const json& id = v["touch"];
        // The integer test comes first so that get cannot be applied to text or wrap a huge
        // number, and the upper limit keeps the later cast to int exact.
        if (!IsInteger(id) || id.get<long long>() < 0 || id.get<long long>() > 1000000) {
            why = "a touch needs a finger id from 0";
            return false;
        }
        int phase = -1;
        if (v.contains("phase") && v["phase"].is_string())
            for (size_t i = 0; i < kPhaseNames.size(); ++i)
                if (v["phase"].get<std::string>() == kPhaseNames[i]) phase = int(i);
        if (phase < 0) {
            why = "a touch needs a phase (began, moved, stationary, ended or canceled)";
            return false;
        }
        double x = 0, y = 0;
        if (!v.contains("x") || !v.contains("y") || !FiniteNumber(v["x"], -1e6, 1e6, x) ||
            !FiniteNumber(v["y"], -1e6, 1e6, y)) {
            why = "a touch needs a position \"x\" and \"y\" in pixels";
            return false;
        }
        e = InputEvent::TouchEvent(int(id.get<long long>()), TouchPhase(phase), Vec2(float(x), float(y)));
        return true;
    }
    if (v.contains("pause")) {
        if (!v["pause"].is_boolean()) {
            why = "\"pause\" must be true or false";
            return false;
        }
        e = InputEvent::PauseEvent(v["pause"].get<bool>());
        return true;
    }
    if (v.contains("pad")) {
        const json& id = v["pad"];
        // Unlike a finger id, a pad id may be -1.
        if (!IsInteger(id) || id.get<long long>() < -1 || id.get<long long>() > 1000000) {
            why = "a pad event needs the pad's id";
            return false;
        }
        const int pad = int(id.get<long long>());
        // One "pad" field serves three kinds of event; the second field, "connected", "button" or
        // "axis", picks which.
        if (v.contains("connected")) {
            if (!v["connected"].is_boolean()) {
                why = "\"connected\" must be true or false";
                return false;
            }
            e = InputEvent::PadConnectEvent(pad, v["connected"].get<bool>());
            return true;
        }
        if (v.contains("button")) {
            int b = IndexOfName(kPadButtonNames, v["button"]);
            if (b < 0) {
                why = "unknown pad button " + v["button"].dump();
                return false;
            }
            if (!v.contains("down") || !v["down"].is_boolean()) {
                why = "a pad button needs \"down\": true or false";
                return false;
            }
            e = InputEvent::PadButtonEvent(pad, GamepadButton(b), v["down"].get<bool>());
            return true;
        }
        if (v.contains("axis")) {
            int a = IndexOfName(kPadAxisNames, v["axis"]);
            double value = 0;
            if (a < 0) {
                why = "unknown pad axis " + v["axis"].dump();
                return false;
            }
            if (!v.contains("value") || !FiniteNumber(v["value"], -1.0, 1.0, value)) {
                why = "a pad axis needs a \"value\" from -1 to 1";
                return false;
            }
            e = InputEvent::PadAxisEvent(pad, GamepadAxis(a), float(value));
            return true;
        }
        why = "a pad event needs \"connected\", \"button\" or \"axis\"";
        return false;
    }
    if (v.contains("mouse")) {
        double x = 0, y = 0;
        // The position is required even when the pointer is outside the window, matching what
        // InputEventToJson writes.
        if (!v["mouse"].is_boolean() || !v.contains("x") || !v.contains("y") || !FiniteNumber(v["x"], -1e6, 1e6, x) ||
            !FiniteNumber(v["y"], -1e6, 1e6, y)) {
            why = "a mouse event needs \"mouse\": true or false and a position \"x\" and \"y\"";
            return false;
        }
        e = InputEvent::MouseEvent(Vec2(float(x), float(y)), v["mouse"].get<bool>());
        return true;
    }
    why = "unknown kind of event " + v.dump();
    return false;
}

// ---- recording ----

std::unique_ptr<InputRecorder> InputRecorder::Open(const std::filesystem::path& path, json header, std::string* error) {
    std::unique_ptr<InputRecorder> r(new InputRecorder());
    r->path_ = path;
    // Binary mode keeps each line end a single byte on every platform, and trunc drops whatever an
    // existing file held.
    r->out_.open(path, std::ios::binary | std::ios::trunc);
    if (!r->out_) {
        if (error) *error = "cannot write " + path.string();
        return nullptr;
    }
    // A header that is no object, such as null, counts as one without fields, so the loop below
    // copies only named fields.
    if (!header.is_object()) header = json::object();
    json line = {{"format", kInputRecordFormat}};
    for (auto& [k, v] : header.items()) line[k] = v;
    r->out_ << line.dump() << '\n';
    return r;
}

InputRecorder::~InputRecorder() {
    if (!closed_) {
        // Ended without Close (a crash path): what is written stays, and a reader refuses
        // it for its missing end line rather than taking a part for the whole.
        FlushRun();
        out_.flush();
    }
}

// Writes the open run, if there is one, as a single line. It must run before any other line is
// written, since Load demands rising frame numbers. "n" is left out for a run of one because Load
// takes a missing "n" as 1.
void InputRecorder::FlushRun() {
    if (runLength_ == 0) return;
    json line = {{"f", runStart_}, {"dt", double(std::bit_cast<float>(runDtBits_))}};
    if (runLength_ > 1) line["n"] = runLength_;
    out_ << line.dump() << '\n';
    runLength_ = 0;
}

// With three quiet frames of equal step and then a key press, the first three calls write nothing;
// the fourth writes f 1 with n 3, then f 4 with its event.
void InputRecorder::Frame(float dt, const std::vector<InputEvent>& events) {
    if (closed_) return;
    ++frames_;
    // Steps are compared bit by bit, as TakeFrame does, so frames share a run only if replay can
    // give each of them exactly its own step.
    const uint32_t bits = std::bit_cast<uint32_t>(dt);
    if (events.empty()) {
        // runDtBits_ keeps its old value after a flush, so only the length tells whether a run is
        // open.
        if (runLength_ > 0 && bits == runDtBits_) {
            ++runLength_;
            return;
        }
        FlushRun();
        // frames_ already counts this frame, so the run starts at the current number.
        runStart_ = frames_;
        runLength_ = 1;
        runDtBits_ = bits;
        return;
    }
    FlushRun();
    json list = json::array();
    for (const InputEvent& e : events) list.push_back(InputEventToJson(e));
    out_ << json{{"f", frames_}, {"dt", double(dt)}, {"e", std::move(list)}}.dump() << '\n';
    // A windowed run can end by a kill; keep the file close to what was played.
    if (frames_ % 120 == 0) out_.flush();
}

bool InputRecorder::Close(const json& end, std::string* error) {
    if (closed_) return true;
    FlushRun();
    out_ << json{{"end", end.is_object() ? end : json::object()}}.dump() << '\n';
    out_.flush();
    // Read after the flush, because a full disk may show only when buffered text is really
    // written. A stream keeps its failed state, so an earlier failed write is caught here too.
    const bool ok = bool(out_);
    out_.close();
    closed_ = true;
    if (!ok && error) *error = "cannot write " + path_.string();
    return ok;
}

// ---- replay ----

std::unique_ptr<InputReplay> InputReplay::Load(const std::filesystem::path& path, std::string* error) {
    long lineNo = 0;
    // lineNo is captured by reference, so a message names the line being read at that moment;
    // while it is still 0, for trouble with the file itself, the line part is left out.
    auto fail = [&](const std::string& why) -> std::unique_ptr<InputReplay> {
        if (error) *error = path.string() + (lineNo > 0 ? ": line " + std::to_string(lineNo) : std::string()) + ": " + why;
        return nullptr;
    };
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return fail("no such record file");
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return fail("cannot read the file");
    if (size > kMaxFileBytes) return fail("the file is too large for an input record");
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot read the file");

    // Filled step by step but returned only at the very end; each failure returns null and frees
    // the partly built replay.
    std::unique_ptr<InputReplay> r(new InputReplay());
    bool haveHeader = false, haveEnd = false;
    std::string text;
    while (std::getline(in, text)) {
        ++lineNo;
        // Accepts records whose line ends were changed to carriage return and line feed.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        // Blank lines are skipped before the end-line test, so they may follow the end line, yet
        // they still count for the line number.
        if (text.find_first_not_of(" \t") == std::string::npos) continue;
        if (haveEnd) return fail("text after the end line");
        if (text.size() > kMaxLineBytes) return fail("the line is too long");
        // Length and depth are checked before parsing, so the parser only gets lines within both
        // limits.
        if (JsonNestingDepth(text) > kMaxNesting) return fail("the line is nested too deeply");
        // The shared strict read: a key given twice, a number no double holds, a place for
        // syntax errors (the column; the line is the record's).
        json v;
        JsonTextError bad;
        JsonTextOptions limits;
        limits.maxBytes = kMaxLineBytes;
        limits.maxDepth = kMaxNesting;
        if (!ParseJsonText(text, v, bad, limits)) {
            std::string problem = bad.problem;
            if (problem.rfind("line 1, ", 0) == 0) problem = problem.substr(8);
            if (!bad.path.empty()) problem = bad.path + ": " + problem;
            return fail(haveHeader ? problem + "; damaged or cut off?" : "not an input record (" + problem + ")");
        }
        if (!v.is_object()) return fail("a line must be a JSON object");
        // The first line with content must be the header. It is handled before the "end" test, so
        // a header field named "end" does not finish the record.
        if (!haveHeader) {
            if (!v.contains("format")) return fail("not an input record (no \"format\" in the header)");
            if (!IsInteger(v["format"])) return fail("the header's \"format\" is not a number");
            const long long format = v["format"].get<long long>();
            if (format != kInputRecordFormat)
                return fail("record format " + std::to_string(format) + ", this game reads format " +
                            std::to_string(kInputRecordFormat));
            r->header_ = std::move(v);
            haveHeader = true;
            continue;
        }
        if (v.contains("end")) {
            if (!v["end"].is_object()) return fail("\"end\" must be an object");
            r->end_ = std::move(v["end"]);
            haveEnd = true;
            continue;
        }
        Run run;
        if (!v.contains("f") || !IsInteger(v["f"])) return fail("a frame line needs its frame number \"f\"");
        const long long f = v["f"].get<long long>();
        // Frames must follow on without gap, repeat or overlap: after f 13 with n 40, total_ is 52
        // and only frame 53 is accepted. RunAt depends on this.
        if (f != r->total_ + 1)
            return fail("frame " + std::to_string(f) + " where frame " + std::to_string(r->total_ + 1) + " was due");
        double dt = 0;
        if (!v.contains("dt") || !FiniteNumber(v["dt"], 0.0, kMaxFrameTime, dt))
            return fail("a frame needs its time step \"dt\" in seconds (0 to 10)");
        run.first = long(f);
        run.dt = float(dt);
        if (v.contains("n")) {
            if (!IsInteger(v["n"]) || v["n"].get<long long>() < 1 || v["n"].get<long long>() > kMaxFrames)
                return fail("\"n\" must be a count of frames from 1");
            run.count = long(v["n"].get<long long>());
        }
        if (v.contains("e")) {
            const json& list = v["e"];
            if (!list.is_array()) return fail("\"e\" must be a list of events");
            if (list.size() > kMaxEventsPerFrame) return fail("too many events in one frame");
            // TakeFrame hands out a run's events for every frame in it, so a key press in a run of
            // 40 would be replayed 40 times.
            if (run.count > 1 && !list.empty()) return fail("a run of several frames cannot carry events");
            for (size_t i = 0; i < list.size(); ++i) {
                InputEvent e;
                std::string why;
                if (!InputEventFromJson(list[i], e, why)) return fail("event " + std::to_string(i + 1) + ": " + why);
                run.events.push_back(e);
            }
        }
        // Both numbers are at most kMaxFrames here, so the sum fits a long even where that has 32
        // bits.
        if (r->total_ + run.count > kMaxFrames) return fail("too many frames for an input record");
        r->total_ += run.count;
        r->runs_.push_back(std::move(run));
    }
    // getline stops alike at the end of the file and at a read error; bad() tells the error apart.
    if (in.bad()) return fail("cannot read the file");
    if (!haveHeader) {
        lineNo = std::max(lineNo, 1L);
        return fail("the file is empty, not an input record");
    }
    if (!haveEnd) return fail("the record stops without its end line (cut off?)");
    return r;
}

// Looks only at the current run, which is enough because playback never goes back and TakeFrame
// moves runIndex_ on at each run's end. Null means that no run is left or the frame lies outside
// this one.
const InputReplay::Run* InputReplay::RunAt(long frame) const {
    if (runIndex_ < runs_.size()) {
        const Run& run = runs_[runIndex_];
        if (frame >= run.first && frame < run.first + run.count) return &run;
    }
    return nullptr;
}

float InputReplay::NextDt() const {
    // position_ counts the frames already handed out, so the next one is position_ + 1.
    const Run* run = RunAt(position_ + 1);
    return run ? run->dt : 0.0f;
}

void InputReplay::TakeFrame(float dt, std::vector<InputEvent>& events) {
    // Cleared before the Done test, so live events are dropped even after the record has run out.
    events.clear();
    if (Done()) return;
    const Run* run = RunAt(position_ + 1);
    if (!run) return;
    // A differing step is only counted; the recorded events are handed out all the same.
    if (std::bit_cast<uint32_t>(dt) != std::bit_cast<uint32_t>(run->dt)) ++stepMismatches_;
    events = run->events;
    ++position_;
    // For frames 13 to 52 the last frame is 13 + 40 - 1 = 52; once it is handed out, the next call
    // must find the following run.
    if (position_ >= run->first + run->count - 1) ++runIndex_;
}

}  // namespace vantor
