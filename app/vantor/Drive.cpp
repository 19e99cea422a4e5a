// `vantor drive <scenario> [--car ID] [--seconds S] [--json]`: a car on the flat test ground.
#include "app/vantor/Drive.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/vantor/Options.h"
#include "content/builders/VelkDriveScenario.h"
#include "engine/core/Log.h"

namespace vantor {

namespace {
// Takes the stream because --help prints to stdout and a bad command line to stderr.
void DriveUsage(std::FILE* to) {
    std::fprintf(to,
                 "usage: vantor drive <scenario> [--car ID] [--seconds S] [--json]\n"
                 "  scenarios: launch   full gas from rest: each gear change, then the top speed\n"
                 "             brake    from 100 km/h to rest: distance and time\n"
                 "             circle   full steer at 60 km/h: radius and slip\n"
                 "             reverse  brake pedal held from rest\n"
                 "             crash    into a wall at 60 km/h: dents, crash sound, sparks, repair;\n"
                 "                      then along a wall: the scrape's spark trail\n"
                 "  --car ID       car template id (default car_1)\n"
                 "  --seconds S    length of the run in seconds (default: the scenario's own)\n"
                 "  --json         one JSON object per line\n"
                 "  --content-dir DIR  read the cars from DIR/cars\n");
}
}  // namespace

// Returns 0 for a finished run or for help, 2 for a bad command line or an unknown car and 1 for a
// run that failed; UseContentDir may end the command with a code of its own.
int RunDriveCommand(int argc, char** argv) {
    // argv[0] is "drive".
    VelkDriveOptions options;
    bool json = false;
    bool haveScenario = false;
    std::optional<std::filesystem::path> contentDir;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--json") {
            json = true;
        } else if (a == "--content-dir" && i + 1 < argc && *argv[i + 1]) {
            // Options with a value test i + 1 < argc, so one left last without its value falls
            // through to the final else and is reported there, as is an empty directory.
            contentDir = argv[++i];
        } else if (a == "--car" && i + 1 < argc) {
            options.car = argv[++i];
        } else if (a == "--seconds" && i + 1 < argc) {
            char* end = nullptr;
            double s = std::strtod(argv[++i], &end);
            // Trailing text such as "10s" leaves *end set, and an empty value parses as 0 and
            // fails the range. The range is a negated test so that NaN, which fails every
            // comparison, is refused too.
            if (!end || *end || !(s > 0.0 && s <= 600.0)) {
                std::fprintf(stderr, "vantor drive: --seconds needs a number of seconds above 0 and up to 600\n");
                DriveUsage(stderr);
                return 2;
            }
            options.seconds = static_cast<float>(s);
        } else if (a == "--help" || a == "-h") {
            DriveUsage(stdout);
            return 0;
        } else if (!a.empty() && a[0] != '-' && !haveScenario) {
            // Only the first bare word is the scenario; a second one ends in the error below.
            options.scenario = a;
            haveScenario = true;
        } else {
            std::fprintf(stderr, "vantor drive: unknown or incomplete option %s\n", a.c_str());
            DriveUsage(stderr);
            return 2;
        }
    }
    if (!haveScenario || !IsVelkDriveScenario(options.scenario)) {
        if (haveScenario) std::fprintf(stderr, "vantor drive: unknown scenario %s\n", options.scenario.c_str());
        DriveUsage(stderr);
        return 2;
    }
    // A negative result means go on; 0 or more is the exit code.
    if (int rc = UseContentDir(contentDir, "vantor drive"); rc >= 0) return rc;
    Log::SetQuiet(true);
    VelkDriveReport report = RunVelkDrive(options);
    // Printed before the error is looked at, so a run that failed midway still shows the events it
    // reported.
    for (const auto& e : report.events) std::printf("%s\n", FormatVelkDriveEvent(e, json).c_str());
    if (!report.error.empty()) {
        std::fprintf(stderr, "vantor drive: %s\n", report.error.c_str());
        // An unknown car is a bad option; anything else is a run that went wrong.
        if (report.error.rfind("no car", 0) == 0) {
            DriveUsage(stderr);
            return 2;
        }
        return 1;
    }
    return 0;
}

}  // namespace vantor
