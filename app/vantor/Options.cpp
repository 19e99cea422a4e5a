/*
 * Turns the command line into an AppOptions and settles where content is read from.
 * ParseAppOptions walks argv once, checking each value as it is met, and tests combinations only
 * after the loop, so the order in which options are typed does not matter to those tests. Errors
 * in the command line go through Bad, which prints the message and the usage and yields exit
 * status 2. A result of -1 means carry on, both there and in UseContentDir. The parser only stores
 * --content-dir; UseContentDir has to be called with it afterwards.
 */
#include "app/vantor/Options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/ContentDir.h"

namespace vantor {
namespace {

// Accepts a decimal number only if it fills the whole string and lies within lo and hi, both
// included. An empty string leaves end at s, "12x" leaves end on the x, and a number too large for
// a long sets errno; all three return false. out is written only on success, so a refused value
// leaves the option as it was. s must not be null.
bool ParseLong(const char* s, long lo, long hi, long& out) {
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an error left by an earlier call would
    // otherwise refuse a good number.
    errno = 0;
    long v = std::strtol(s, &end, 10);
    if (errno || !end || *end || end == s || v < lo || v > hi) return false;
    out = v;
    return true;
}

// fmt is used as a printf format and must be a literal with exactly one %s, which arg fills. Text
// typed by the user belongs in arg, where a percent sign is printed as it stands. The constant
// result lets callers write return Bad(...) in one statement.
int Bad(const char* fmt, const char* arg) {
    std::fprintf(stderr, "vantor: ");
    std::fprintf(stderr, fmt, arg);
    std::fprintf(stderr, "\n");
    PrintUsage(stderr);
    return 2;
}

}  // namespace

// The caller picks the stream: stdout when help was asked for, stderr after a bad option. The text
// is itself the format string, so a percent sign added to it would have to be written twice.
void PrintUsage(std::FILE* to) {
    std::fprintf(to,
                 "usage: vantor [options]              play (the home scene: garage, map, tracks)\n"
                 "       vantor drive <scenario> ...   headless car tests (vantor drive --help)\n"
                 "options:\n"
                 "  --level N             play track N: the whole session (intro, characters, cars,\n"
                 "                        checkpoints, respawns, result screens)\n"
                 "  --autoplay            with --level: a bot plays the session through the controls;\n"
                 "                        exits 0 after the win (printing the time and the rewards)\n"
                 "                        and 1 on the fail screen\n"
                 "  --lose                with --autoplay: the bot drives off the track every time\n"
                 "  --sandbox             keyboard driving; without --level, the test ground with a\n"
                 "                        ramp, a banked curve, a loop and a wall\n"
                 "  --lineup              every car of the catalogue side by side, in its own paint,\n"
                 "                        decal and wheels\n"
                 "  --autopilot           with --level: the autopilot drives the track's driving line\n"
                 "  --car ID              car to drive (default car_1)\n"
                 "  --intro               with --level: look through the track's first intro shot\n"
                 "  --headless            no window, no audio device, fixed frame time; with\n"
                 "                        --level N --autopilot exits 0 on the finish (printing the\n"
                 "                        time) and 1 on a fall, a sinking car or twice the par time\n"
                 "  --frames N            stop after N frames\n"
                 "  --screenshot FILE     write a PNG of frame N (default: the last frame)\n"
                 "  --screenshot-frame N  the frame to capture, counting from 1\n"
                 "  --bench-frames N      time N frames and print fps, CPU ms, draw calls and\n"
                 "                        triangles per frame (on a track with --autopilot)\n"
                 "  --quality Q           render quality: low (two thirds of the resolution, scaled\n"
                 "                        up), default (full size, 60 fps on two cores) or high\n"
                 "                        (full size and the track's shadows)\n"
                 "  --startup-time        with --level: print how long after launch the first\n"
                 "                        frame was drawn (a level session also prints when\n"
                 "                        each start-up step was done)\n"
                 "  --trace               with --level: print the car's position and speed each second\n"
                 "                        of game time\n"
                 "  --window WxH          the window's size in pixels (default 1280x720), any mode\n"
                 "  --ui-gallery          the interface screens with sample values; PageUp and\n"
                 "                        PageDown switch screens\n"
                 "    --screen NAME       the screen to show first (--list prints the names)\n"
                 "    --list              print the screen names, one a line\n"
                 "  --record FILE         write every input of the drive to FILE (JSON lines); the run\n"
                 "                        ends at the finish; with --autopilot it drives by keys\n"
                 "  --replay FILE         drive with the input recorded in FILE (its track and car),\n"
                 "                        with or without a window; exits 0 when the run ends as\n"
                 "                        recorded, 1 when it differs, 2 for a refused file\n"
                 "  --characters          the eight characters dancing on the show platform\n"
                 "  --on-foot             walk a character on the raised test platform (WASD or\n"
                 "                        arrows, Shift runs, mouse drag turns the view, R respawns)\n"
                 "  --character ID        with --on-foot: which character (character_1..character_8)\n"
                 "  --enter-car           with --on-foot: start beside the first parked car and get in\n"
                 "  --window-view         with --enter-car: once seated, look in through the side window\n"
                 "  --startup-hold S      seconds the start-up loading screen stays dark (default 6; 0\n"
                 "                        skips it)\n"
                 "  --until-home          stop at the first interactive frame of the home menu and\n"
                 "                        print how long the start took\n"
                 "  --front-end-screen NAME  open a front-end screen after the start (home, garage,\n"
                 "                        garage-locked, customize, paint, decals, wheels, map,\n"
                 "                        tutorial-1, tutorial-2, tutorial-3)\n"
                 "  --data-dir DIR        keep saves in DIR (default $XDG_DATA_HOME/vantor or\n"
                 "                        ~/.local/share/vantor)\n"
                 "  --content-dir DIR     read levels, cars and shaders from DIR (default: content/\n"
                 "                        next to the program, or PREFIX/share/vantor/content)\n"
                 "  --analytics-dump      print the analytics events recorded and not yet uploaded,\n"
                 "                        one JSON object per line, and exit\n"
                 "  --debug-panel         open the debug panel (F1) at the start\n"
                 "  --help                show this text\n"
                 "keys: arrows or WASD drive, space handbrake, R reset, F1 debug panel, F11 fullscreen, Esc pause\n");
}

// When an option is repeated, the last one wins: --car car_1 --car car_2 leaves car_2. Fields are
// filled as the loop goes, so after a result other than -1 the options may be half filled and
// should not be used.
int ParseAppOptions(int argc, char** argv, AppOptions& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // This only looks ahead, and is null when the option is the last argument. The next
        // argument counts as used up only once take is called.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Steps i onto the value so that the loop's own ++i moves past it. With the option at
        // index 3, take makes i 4 and the next turn starts at 5. Calling it twice for one option
        // would skip an argument.
        auto take = [&]() { ++i; return value; };
        long n = 0;
        // Help ends the parsing at once: options after it are not looked at, but a bad option
        // before it has already returned 2.
        if (a == "--help" || a == "-h") {
            PrintUsage(stdout);
            return 0;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--sandbox") {
            o.sandbox = true;
        } else if (a == "--enter-car") {
            o.enterCar = true;
        } else if (a == "--window-view") {
            o.windowView = true;
        } else if (a == "--lineup") {
            o.lineup = true;
        } else if (a == "--autopilot") {
            o.autopilot = true;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--lose") {
            o.lose = true;
        } else if (a == "--intro") {
            o.intro = true;
        } else if (a == "--startup-time") {
            o.startupTime = true;
        } else if (a == "--characters") {
            o.characters = true;
        } else if (a == "--on-foot") {
            o.onFoot = true;
        } else if (a == "--character") {
            // The null test must come before the assignment, since a std::string cannot be made
            // from a null pointer. The other options that take text follow the same pattern.
            if (!value || !*value) return Bad("%s needs a character id", a.c_str());
            o.character = take();
        } else if (a == "--trace") {
            o.trace = true;
        } else if (a == "--analytics-dump") {
            o.analyticsDump = true;
        } else if (a == "--debug-panel") {
            o.debugPanel = true;
        } else if (a == "--test-save-every-frame") {
            o.saveEveryFrame = true;
        } else if (a == "--frames") {
            // Zero is allowed here, unlike for the other frame options. A typed -1 is refused, so
            // running until quit is reached only by leaving the option out. The test of value
            // comes first and keeps a null pointer from ParseLong.
            if (!value || !ParseLong(take(), 0, 1000000000L, o.frames))
                return Bad("%s needs a non-negative number", a.c_str());
        } else if (a == "--level") {
            // ParseLong writes a long, hence the detour through n. The upper bound of 999 makes
            // the cast to int lossless, and the lower bound of 1 keeps 0 free to mean that no
            // track was asked for.
            if (!value || !ParseLong(take(), 1, 999, n)) return Bad("%s needs a track number from 1", a.c_str());
            o.level = static_cast<int>(n);
        } else if (a == "--screenshot-frame") {
            // Starting at 1 keeps typed values apart from the default of -1, which is why later
            // checks test for more than 0.
            if (!value || !ParseLong(take(), 1, 1000000000L, o.screenshotFrame))
                return Bad("%s needs a positive number", a.c_str());
        } else if (a == "--bench-frames") {
            if (!value || !ParseLong(take(), 1, 1000000000L, o.benchFrames))
                return Bad("%s needs a positive number", a.c_str());
        } else if (a == "--quality") {
            // strcmp gives 0 on a match, so the bracket is true only when value differs from all
            // three names. The comparison is case-sensitive: Low is refused.
            if (!value || (std::strcmp(value, "low") && std::strcmp(value, "default") && std::strcmp(value, "high")))
                return Bad("%s needs low, default or high", a.c_str());
            o.quality = take();
        } else if (a == "--car") {
            if (!value || !*value) return Bad("%s needs a car id", a.c_str());
            o.car = take();
        } else if (a == "--screenshot") {
            if (!value || !*value) return Bad("%s needs a file name", a.c_str());
            o.screenshot = take();
        } else if (a == "--ui-gallery") {
            o.uiGallery = true;
        } else if (a == "--list") {
            o.listScreens = true;
        } else if (a == "--screen") {
            if (!value || !*value) return Bad("%s needs a screen name", a.c_str());
            o.screen = take();
        } else if (a == "--window") {
            long w = 0, h = 0;
            // A missing value becomes an empty string, which has no x in it and so fails the test
            // below without a separate null check.
            std::string v = value ? value : "";
            size_t x = v.find('x');
            // "1280x720" splits at index 4 into "1280" and "720", each of which must lie from 64
            // to 16384. Only the first x splits, so "1280x720x2" leaves "720x2" and is refused.
            // Both halves go into locals first, so the options never hold a width without its
            // height.
            if (x == std::string::npos || !ParseLong(v.substr(0, x).c_str(), 64, 16384, w) ||
                !ParseLong(v.substr(x + 1).c_str(), 64, 16384, h))
                return Bad("%s needs a size such as 1280x720", a.c_str());
            // Called only to step past the value, which has already been read through v.
            take();
            o.windowWidth = int(w);
            o.windowHeight = int(h);
        } else if (a == "--record" || a == "--replay") {
            // Both options share this check; the conditional below then yields the field itself,
            // so the assignment lands in record or replay.
            if (!value || !*value) return Bad("%s needs a file name", a.c_str());
            (a == "--record" ? o.record : o.replay) = take();
        } else if (a == "--startup-hold") {
            char* end = nullptr;
            const float v = value ? std::strtof(value, &end) : -1.0f;
            // The range is written as a negated test so that "nan", which strtof accepts, is
            // refused too: every comparison with it is false. Text left after the number, as in
            // "5s", is caught by *end.
            if (!value || !end || *end || !(v >= 0.0f && v <= 60.0f)) return Bad("%s needs seconds from 0 to 60", a.c_str());
            take();
            o.startupHold = v;
        } else if (a == "--until-home") {
            o.untilHome = true;
        } else if (a == "--front-end-screen") {
            if (!value || !*value) return Bad("%s needs a screen name", a.c_str());
            o.frontEndScreen = take();
        } else if (a == "--data-dir") {
            if (!value || !*value) return Bad("%s needs a directory", a.c_str());
            o.dataDir = take();
        } else if (a == "--content-dir") {
            if (!value || !*value) return Bad("%s needs a directory", a.c_str());
            o.contentDir = take();
        } else {
            // A word without dashes ends up here as well, since every value that belongs to an
            // option has already been stepped over.
            return Bad("unknown option %s", a.c_str());
        }
    }
    // From here on the options are judged together, and the first rule broken is the one reported.
    // The names passed to Bad are fixed texts because a no longer exists after the loop.
    if ((o.listScreens || !o.screen.empty()) && !o.uiGallery) return Bad("%s need --ui-gallery", "--list and --screen");
    if (o.screenshotFrame > 0 && o.screenshot.empty()) return Bad("%s needs --screenshot FILE", "--screenshot-frame");
    // --frames 10 with --screenshot-frame 20 is refused because the run would end before the
    // picture; 10 with 10 passes. Without --frames the value is -1 and there is nothing to
    // compare.
    if (o.screenshotFrame > 0 && o.frames >= 0 && o.screenshotFrame > o.frames)
        return Bad("%s is after the last frame", "--screenshot-frame");
    // A replay satisfies this rule without --level, as the recording brings its own track.
    // --autopilot still cannot join a replay, which a later rule refuses.
    if ((o.autopilot || o.intro || o.trace || o.startupTime) && o.level == 0 && o.replay.empty())
        return Bad("%s need --level N", "--autopilot, --intro, --trace and --startup-time");
    if (o.lineup && (o.sandbox || o.level > 0 || !o.replay.empty() || !o.record.empty()))
        return Bad("%s: choose one mode", "--lineup with --sandbox, --level, --record or --replay");
    if (!o.replay.empty() && o.autopilot) return Bad("%s: choose one driver", "--replay with --autopilot");
    // Both names are empty by default and would compare equal, so the test for a non-empty record
    // has to come first.
    if (!o.record.empty() && o.record == o.replay) return Bad("%s: record into another file", o.record.c_str());
    // --record alone passes, and so does --record with --sandbox and --level 3. What is refused is
    // a headless or sandbox run that has neither a track nor a replay.
    if (!o.record.empty() && o.level == 0 && o.replay.empty() && (o.headless || o.sandbox))
        return Bad("%s records a drive of a track: add --level N", "--record");
    if ((!o.record.empty() || !o.replay.empty()) && o.benchFrames > 0)
        return Bad("%s: a timing run records nothing", "--bench-frames");
    if (o.characters && (o.onFoot || o.lineup || o.level > 0 || o.sandbox || !o.replay.empty() || !o.record.empty())) return Bad("%s: choose one mode", "--characters");
    // The pair --characters and --on-foot is already refused by the rule above, so it is not
    // tested again here.
    if (o.onFoot && (o.lineup || o.level > 0 || o.sandbox || !o.replay.empty() || !o.record.empty())) return Bad("%s: choose one mode", "--on-foot");
    if (!o.character.empty() && !o.onFoot) return Bad("%s needs --on-foot", "--character");
    if (o.enterCar && !o.onFoot) return Bad("%s needs --on-foot", "--enter-car");
    // Together with the rule above this makes --window-view depend on --on-foot as well, through
    // --enter-car.
    if (o.windowView && !o.enterCar) return Bad("%s needs --enter-car", "--window-view");
    if (o.autopilot && o.sandbox) return Bad("%s: choose one driver", "--autopilot with --sandbox");
    if (o.lose && !o.autoplay) return Bad("%s needs --autoplay", "--lose");
    if (o.autoplay && o.level == 0) return Bad("%s needs --level N", "--autoplay");
    // The bot plays the whole session, so other drivers, recordings, timing runs and a chosen car
    // are refused. --headless is not in the list and may be combined with it.
    if (o.autoplay && (o.autopilot || o.sandbox || !o.record.empty() || !o.replay.empty() || o.benchFrames > 0 || !o.car.empty()))
        return Bad("%s: choose one mode", "--autoplay with --autopilot, --sandbox, --car, --record, --replay or --bench-frames");
    // This applies only when a track is given; a timing run without --level passes without the
    // autopilot.
    if (o.benchFrames > 0 && o.level > 0 && !o.autopilot)
        return Bad("%s on a track needs --autopilot, so every run drives the same line", "--bench-frames");
    // Not one of the exit statuses 0 and 2 used above, so the caller can tell going on from ending
    // after --help.
    return -1;
}

// A directory given by the user is binding: if Set refuses it, the result is 2 and the default
// places are not tried instead. Found is asked only when no directory was given. program is the
// prefix of the messages, so that each tool can report under its own name.
int UseContentDir(const std::optional<std::filesystem::path>& dir, const char* program) {
    std::string why;
    if (dir) {
        if (!ContentDir::Set(*dir, &why)) {
            std::fprintf(stderr, "%s: --content-dir: %s\n", program, why.c_str());
            return 2;
        }
        return -1;
    }
    if (!ContentDir::Found()) {
        std::fprintf(stderr, "%s: %s\n", program, ContentDir::Error().c_str());
        return 1;
    }
    return -1;
}

}  // namespace vantor
