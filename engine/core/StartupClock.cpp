#include "engine/core/StartupClock.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

namespace vantor {
namespace {

double BootClockNow() {
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1.0;
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The process's start on the boot clock, in seconds; negative when unknown.
double ProcessStart() {
    // Field 22 of /proc/self/stat: start time in clock ticks after boot; the boot clock
    // counts from the same moment.
    std::ifstream f("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');  // the command name may hold spaces
    if (close == std::string::npos) return -1.0;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    // After the name come field 3 (state) onwards; the start time is the 20th of those.
    for (int i = 3; i <= 22 && rest >> field; ++i) {
        if (i != 22) continue;
        const long ticks = sysconf(_SC_CLK_TCK);
        if (ticks <= 0) return -1.0;
        return std::stod(field) / double(ticks);
    }
    return -1.0;
}

struct Step {
    const char* what;
    double at;  // boot clock
};
std::mutex g_mutex;
Step g_steps[32];
int g_count = 0;

}  // namespace

double SecondsSinceProcessStart() {
    const double started = ProcessStart(), now = BootClockNow();
    if (started < 0.0 || now < 0.0) return -1.0;
    return now - started;
}

void MarkStartupStep(const char* what) {
    const double now = BootClockNow();
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_count < int(std::size(g_steps))) g_steps[g_count++] = Step{what, now};
}

std::string StartupSteps() {
    const double started = ProcessStart();
    std::lock_guard<std::mutex> lock(g_mutex);
    std::string out;
    for (int i = 0; i < g_count; ++i) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s%s %.0f", i ? ", " : "", g_steps[i].what,
                      started < 0.0 ? -1.0 : (g_steps[i].at - started) * 1000.0);
        out += buf;
    }
    return out;
}

}  // namespace vantor
