#include "app/vantor/StartupClock.h"

#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace vantor {

double SecondsSinceProcessStart() {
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
        timespec now{};
        if (ticks <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1.0;
        const double started = std::stod(field) / double(ticks);
        return double(now.tv_sec) + double(now.tv_nsec) * 1e-9 - started;
    }
    return -1.0;
}

}  // namespace vantor
