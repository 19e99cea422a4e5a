#pragma once
// UTC wall-clock time for the save document: now, the default text form and a lenient parse
// that reads that form back (and the usual variants people and other tools write).
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vantor {

using DateTime = std::chrono::sys_seconds;

class Clock {
public:
    static DateTime UtcNow();
    // Tests pin the clock (same day, next day); nullopt returns to the system clock.
    static void SetNowOverride(std::optional<DateTime> now);

    // The default general form: "2026-12-23 05:47:21" (UTC, 24-hour).
    static std::string Format(DateTime t);
    // Reads the default form and its variants: "YYYY-MM-DD", a 'T' or space before
    // "HH:MM[:SS[.fff]]", a trailing "Z", "UTC" or "+HH:MM"/"-HHMM" offset (converted to UTC);
    // "YYYY/MM/DD ..." and the US form "M/D/YYYY h:mm[:ss] [AM|PM]". Surrounding spaces are
    // ignored; anything else, or an impossible date or time, gives nullopt.
    static std::optional<DateTime> Parse(std::string_view text);

    static std::chrono::year_month_day UtcDate(DateTime t);
    static DateTime FromUtc(int year, unsigned month, unsigned day, int hour = 0, int minute = 0, int second = 0);
};

}  // namespace vantor
