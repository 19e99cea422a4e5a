/*
 * Checks that times in the default form read back unchanged, that lenient parsing brings many
 * spellings to the same UTC moment and refuses impossible ones, and that the current time can be
 * overridden.
 */
#include <gtest/gtest.h>

#include "engine/store/Clock.h"

namespace vantor {
namespace {

TEST(ClockTest, DefaultFormatReadsBack) {
    DateTime t = Clock::FromUtc(2026, 12, 23, 5, 7, 9);
    EXPECT_EQ(Clock::Format(t), "2026-12-23 05:07:09");
    EXPECT_EQ(Clock::Parse(Clock::Format(t)), t);
    DateTime now = Clock::UtcNow();
    // This holds only if UtcNow() gives whole seconds, since the default form writes no fraction.
    EXPECT_EQ(Clock::Parse(Clock::Format(now)), now);
}

TEST(ClockTest, LenientParseReadsTheUsualVariants) {
    const DateTime t = Clock::FromUtc(2026, 12, 23, 17, 7, 9);
    struct Case {
        const char* text;
        DateTime expected;
    };
    // An offset is taken off to reach UTC: 19:07:09+02:00 and 12:07:09-0500 are both 17:07:09. A
    // fraction is dropped, and missing seconds read as zero, hence the 9 seconds less.
    const Case cases[] = {
        {"2026-12-23 17:07:09", t},
        {"  2026-12-23 17:07:09  ", t},
        {"2026-12-23T17:07:09", t},
        {"2026-12-23T17:07:09Z", t},
        {"2026-12-23T17:07:09.123Z", t},
        {"2026-12-23 17:07:09 UTC", t},
        {"2026-12-23T19:07:09+02:00", t},
        {"2026-12-23T12:07:09-0500", t},
        {"2026/12/23 17:07:09", t},
        {"12/23/2026 5:07:09 PM", t},
        {"12/23/2026 17:07:09", t},
        {"12/23/2026 5:07 pm", t - std::chrono::seconds(9)},
        {"2026-12-23", Clock::FromUtc(2026, 12, 23)},
        {"12/23/2026 12:00:00 AM", Clock::FromUtc(2026, 12, 23)},
        {"2024-02-29 00:00:00", Clock::FromUtc(2024, 2, 29)},
    };
    for (const auto& c : cases) {
        auto parsed = Clock::Parse(c.text);
        // Has to stop the test on failure, because the next line dereferences the optional.
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(*parsed, c.expected) << c.text;
    }
}

TEST(ClockTest, LenientParseRejectsWhatIsNotADate) {
    // Values off the calendar or the clock must fail rather than roll over: 2025 has no 29
    // February, and 24:00:00 is not read as the next midnight.
    for (const char* text : {"", "null", "yesterday", "2026-13-01", "2026-02-30 00:00:00", "2025-02-29",
                             "2026-12-23 24:00:00", "2026-12-23 10:61:00", "2026-12-23 10:00:00 trailing",
                             "13/45/2026", "12/23/2026 13:00 PM", "2026-12", "-1-01-01",
                             // Found by the date fuzz target: an offset that moves the moment
                             // before year 1 (or past 9999) gives a time the default form cannot
                             // write back.
                             "0001-1-010:01+05:", "0001-01-01 00:30 +01:00", "9999-12-31 23:30 -01:00"}) {
        EXPECT_FALSE(Clock::Parse(text)) << text;
    }
    // The offset leaves 00:30 on the first day of year 1, still in range, while 00:30 with the
    // same offset falls on the day before.
    EXPECT_TRUE(Clock::Parse("0001-01-01 01:30 +01:00"));
}

TEST(ClockTest, UtcDateAndOverride) {
    DateTime late = Clock::FromUtc(2026, 12, 23, 23, 59, 59);
    auto d = Clock::UtcDate(late);
    EXPECT_EQ(d, std::chrono::year{2026} / 12 / 23);
    EXPECT_NE(Clock::UtcDate(late + std::chrono::seconds(1)), d);
    Clock::SetNowOverride(late);
    EXPECT_EQ(Clock::UtcNow(), late);
    // The override outlives a single call, so it is removed to give later tests the real time.
    Clock::SetNowOverride(std::nullopt);
    EXPECT_NE(Clock::UtcNow(), late);
}

}  // namespace
}  // namespace vantor
