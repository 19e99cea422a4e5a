/*
 * Supplies the current UTC time in whole seconds and converts moments to and from text. Parsing
 * moves one cursor over the text, first through the date, then an optional time and zone,
 * collecting plain numbers in Fields. Only when the whole text has been consumed are the numbers
 * checked and combined into a moment, with the zone offset subtracted last. UtcNow and
 * SetNowOverride share a single process-wide override.
 */
#include "engine/store/Clock.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace vantor {
namespace {
// A function-local static is built on first use, so the override is ready even if another static's
// initialiser asks for the time.
std::optional<DateTime>& NowOverride() {
    static std::optional<DateTime> now;
    return now;
}

// A tiny cursor over the text; every reader leaves the position unchanged on failure.
struct Cursor {
    std::string_view s;
    size_t i = 0;
    bool End() const { return i >= s.size(); }
    // Returning a zero character at the end lets callers compare the next character without
    // testing for the end first.
    char Peek() const { return End() ? '\0' : s[i]; }
    bool Eat(char c) {
        if (Peek() != c) return false;
        ++i;
        return true;
    }
    // Between minDigits and maxDigits decimal digits.
    bool Number(int minDigits, int maxDigits, int& out) {
        // Takes digits greedily up to maxDigits and leaves further ones for the next reader, which
        // then usually fails on them. Callers ask for nine digits at most, which fits an int. The
        // output is written only on success.
        size_t start = i;
        int v = 0;
        while (!End() && std::isdigit(static_cast<unsigned char>(s[i])) && static_cast<int>(i - start) < maxDigits)
            v = v * 10 + (s[i++] - '0');
        int n = static_cast<int>(i - start);
        if (n < minDigits) {
            i = start;
            return false;
        }
        out = v;
        return true;
    }
    void Spaces() {
        while (!End() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    }
    // Only the text is upper-cased, so w must be given in capitals. No word boundary is required
    // after the match.
    bool Word(std::string_view w) {
        if (s.size() - i < w.size()) return false;
        for (size_t k = 0; k < w.size(); ++k)
            if (std::toupper(static_cast<unsigned char>(s[i + k])) != w[k]) return false;
        i += w.size();
        return true;
    }
};

struct Fields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int offsetMinutes = 0;
};

// Reads the numbers without checking the 24-hour ranges, which Parse does later. A fraction must
// have digits but is discarded, so 21.999 seconds stays 21.
bool ReadTime(Cursor& c, Fields& f, bool allowMeridiem) {
    if (!c.Number(1, 2, f.hour) || !c.Eat(':') || !c.Number(2, 2, f.minute)) return false;
    if (c.Eat(':')) {
        if (!c.Number(2, 2, f.second)) return false;
        if (c.Eat('.') || c.Eat(',')) {
            int ignored = 0;
            if (!c.Number(1, 9, ignored)) return false;
        }
    }
    if (allowMeridiem) {
        size_t save = c.i;
        c.Spaces();
        bool pm = c.Word("PM");
        bool am = !pm && c.Word("AM");
        if (am || pm) {
            if (f.hour < 1 || f.hour > 12) return false;
            // The remainder handles twelve: 12 AM becomes 0, 12 PM becomes 12 and 3 PM becomes 15.
            f.hour = (f.hour % 12) + (pm ? 12 : 0);
        } else {
            c.i = save;
        }
    }
    return true;
}

// A missing zone counts as success with offset zero, meaning UTC. False is returned only after a
// sign whose offset is malformed or out of range.
bool ReadZone(Cursor& c, Fields& f) {
    size_t save = c.i;
    c.Spaces();
    if (c.Eat('Z') || c.Eat('z') || c.Word("UTC") || c.Word("GMT")) return true;
    char sign = c.Peek();
    if (sign == '+' || sign == '-') {
        ++c.i;
        int hh = 0, mm = 0;
        if (!c.Number(2, 2, hh)) return false;
        // The colon and the minutes are both optional: "+05:30" and "+0530" give 330 minutes, and
        // "+05" gives 300.
        c.Eat(':');
        c.Number(2, 2, mm);
        if (hh > 14 || mm > 59) return false;
        f.offsetMinutes = (sign == '+' ? 1 : -1) * (hh * 60 + mm);
        return true;
    }
    c.i = save;
    return true;
}
}  // namespace

DateTime Clock::UtcNow() {
    if (NowOverride()) return *NowOverride();
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

void Clock::SetNowOverride(std::optional<DateTime> now) { NowOverride() = now; }

std::chrono::year_month_day Clock::UtcDate(DateTime t) {
    // Floor rounds towards the past, so a second before the 1970 epoch falls on 31 December 1969
    // and not on 1 January.
    return std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(t)};
}

DateTime Clock::FromUtc(int year, unsigned month, unsigned day, int hour, int minute, int second) {
    using namespace std::chrono;
    // The date is not validated here. A day past the end of its month runs on into the next one:
    // 30 February 2026 becomes 2 March. Use Parse where impossible dates must be refused.
    sys_days d{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}};
    return d + hours{hour} + minutes{minute} + seconds{second};
}

std::string Clock::Format(DateTime t) {
    using namespace std::chrono;
    // Flooring to the day leaves a remainder from 0 up to 24 hours, even for moments before 1970,
    // so the time fields are never negative.
    auto days = floor<std::chrono::days>(t);
    year_month_day ymd{days};
    hh_mm_ss hms{t - days};
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                  static_cast<int>(hms.seconds().count()));
    return buf;
}

std::optional<DateTime> Clock::Parse(std::string_view text) {
    Cursor c{text};
    c.Spaces();
    Fields f;
    int a = 0;
    size_t firstStart = c.i;
    if (!c.Number(1, 4, a)) return std::nullopt;
    bool usForm = false;
    // The number of digits, not the value, marks a year. The separator found here must be
    // repeated, so "2026-12/23" is refused.
    if (c.i - firstStart == 4 && (c.Peek() == '-' || c.Peek() == '/')) {
        // Year first.
        char sep = c.Peek();
        f.year = a;
        if (!c.Eat(sep) || !c.Number(1, 2, f.month) || !c.Eat(sep) || !c.Number(1, 2, f.day)) return std::nullopt;
    } else if (c.Eat('/')) {
        usForm = true;
        f.month = a;
        if (!c.Number(1, 2, f.day) || !c.Eat('/') || !c.Number(4, 4, f.year)) return std::nullopt;
    } else {
        return std::nullopt;
    }
    bool hasTime = false;
    // After a 'T' a time is mandatory. After spaces it is read only if a digit follows, since the
    // spaces may just be trailing ones.
    if (c.Eat('T') || c.Eat('t')) {
        if (!ReadTime(c, f, false)) return std::nullopt;
        hasTime = true;
    } else {
        size_t save = c.i;
        c.Spaces();
        if (!c.End() && std::isdigit(static_cast<unsigned char>(c.Peek()))) {
            // AM and PM are allowed only with the US date form. After a year-first date the word
            // is left unread, and the check for the end of the text then rejects it.
            if (!ReadTime(c, f, usForm)) return std::nullopt;
            hasTime = true;
        } else {
            c.i = save;
        }
    }
    // A zone is looked for only after a time, so "2026-12-23Z" is refused.
    if (hasTime && !ReadZone(c, f)) return std::nullopt;
    c.Spaces();
    if (!c.End()) return std::nullopt;

    using namespace std::chrono;
    year_month_day ymd{year{f.year}, month{static_cast<unsigned>(f.month)}, day{static_cast<unsigned>(f.day)}};
    // The calendar accepts a year 0, hence the separate test.
    if (!ymd.ok() || f.year < 1) return std::nullopt;
    if (f.hour > 23 || f.minute > 59 || f.second > 60) return std::nullopt;
    // Second 60, a leap second, is accepted but stored as 59, so it stays within the same minute.
    DateTime t = sys_days{ymd} + hours{f.hour} + minutes{f.minute} + seconds{std::min(f.second, 59)};
    // Local time minus offset gives UTC: 05:47:21+05:30 becomes 00:17:21.
    t -= minutes{f.offsetMinutes};
    // An offset can carry the moment out of the years the default form writes (0001-9999);
    // such a time could be read but never written back.
    const int utcYear = static_cast<int>(year_month_day{floor<days>(t)}.year());
    // For example, 9999-12-31 23:30-01:00 is a valid local time but falls in the year 10000 in
    // UTC.
    if (utcYear < 1 || utcYear > 9999) return std::nullopt;
    return t;
}

}  // namespace vantor
