#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/render/Texture.h"

using namespace vantor;

// What a backend that uploaded a version may send next: only the rows written since, the
// whole image when it is behind an upload it did not make, and nothing twice.
TEST(TextureRowsTest, ChangedRowsAreCountedFromTheLastUpload) {
    Texture t(8, 16, 0);
    int first = -1, count = -1;
    // Never uploaded: a first upload sends what is in use.
    EXPECT_EQ(t.RowsInUse(), 16);
    t.SetRowsInUse(5);
    EXPECT_EQ(t.RowsInUse(), 5);
    t.SetRowsInUse(40);
    EXPECT_EQ(t.RowsInUse(), 16);

    const uint64_t sent = t.Version();
    t.NoteUploaded();
    ASSERT_TRUE(t.ChangedRowsSince(sent, first, count));
    EXPECT_EQ(count, 0);

    struct Case {
        int first, count;     // marked
        int wantFirst, wantCount;  // the union since the upload
    };
    const Case cases[] = {
        {3, 2, 3, 2},     // rows 3-4
        {10, 1, 3, 8},    // and row 10: 3-10
        {-4, 5, 0, 11},   // clipped at the bottom: 0-10
        {14, 9, 0, 16},   // clipped at the top: all
    };
    for (const Case& c : cases) {
        const uint64_t before = t.Version();
        t.MarkRowsChanged(c.first, c.count);
        EXPECT_GT(t.Version(), before);
        ASSERT_TRUE(t.ChangedRowsSince(sent, first, count));
        EXPECT_EQ(first, c.wantFirst) << c.first << "+" << c.count;
        EXPECT_EQ(count, c.wantCount) << c.first << "+" << c.count;
    }

    // Sent again: nothing is pending, and a backend still at the older version must send
    // the whole image.
    const uint64_t resent = t.Version();
    t.NoteUploaded();
    ASSERT_TRUE(t.ChangedRowsSince(resent, first, count));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(t.ChangedRowsSince(sent, first, count));

    // A whole-image change covers every row.
    t.MarkChanged();
    ASSERT_TRUE(t.ChangedRowsSince(resent, first, count));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(count, 16);
}

// A texel's bytes round half away from zero, clamped to the byte, whatever the value: the
// reference is the library's lround, over a sweep and the values that sit on a half.
TEST(TextureRowsTest, TexelsRoundLikeLround) {
    std::vector<float> values = {-1.0f, -0.0f, 0.0f, 0.5f / 255.0f, 1.5f / 255.0f, 127.5f / 255.0f, 254.5f / 255.0f,
                                 1.0f, 1.0f + 1e-6f, 7.0f, std::nanf(""), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity()};
    for (int i = 0; i <= 20000; ++i) values.push_back(float(i) / 20000.0f);
    for (int i = 0; i < 255; ++i) values.push_back(std::nextafter((float(i) + 0.5f) / 255.0f, 0.0f));
    Texture t(1, 1, 0);
    for (float v : values) {
        t.SetPixel(0, 0, Color(v, v, v, v));
        const float c = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        const uint8_t want = v == v ? uint8_t(std::lround(c * 255.0f)) : uint8_t(0);
        EXPECT_EQ(t.Pixels()[0], want) << v;
    }
}
