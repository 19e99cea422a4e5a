#include <gtest/gtest.h>

#include "GLTestContext.h"
#include "engine/render/Texture.h"
#include "engine/render/UIDrawList.h"

using namespace vantor;

namespace {

// A texture filled from the bottom, as the interface's atlas is: a band of colour at each
// row that is painted, the rows above the ones in use never written.
void PaintRow(Texture& t, int row, const Color& c) {
    for (int x = 0; x < t.Width(); ++x) t.SetPixel(x, row, c);
}

// The whole screen drawn with one texel of the texture (every corner at the same uv).
Color DrawTexel(RenderBackend& backend, const Texture& t, int row) {
    const int w = 8, h = 8;
    UIDrawList list;
    const Vec2 uv((0.5f) / float(t.Width()), (float(row) + 0.5f) / float(t.Height()));
    for (Vec2 p : {Vec2(0, 0), Vec2(w, 0), Vec2(w, h), Vec2(0, h)}) list.vertices.push_back({p, uv, PackColor(Color::White())});
    list.indices = {0, 1, 2, 0, 2, 3};
    UIDrawCommand cmd;
    cmd.texture = &t;
    cmd.indexCount = 6;
    list.commands.push_back(cmd);
    backend.BeginFrame(w, h);
    backend.DrawUI(list, w, h);
    backend.EndFrame();
    int rw = 0, rh = 0;
    std::vector<uint8_t> px;
    if (!backend.ReadPixels(nullptr, rw, rh, px) || px.size() < 4) return Color(0, 0, 0, 0);
    const uint8_t* p = &px[(size_t(rh / 2) * size_t(rw) + size_t(rw / 2)) * 4];
    return Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1.0f);
}

// The GPU keeps only the rows in use of such a texture (rounded up) and grows its storage
// as the image fills: the interface must still sample every painted row where it is, before
// and after each growth, and a texture in use to the top is sent whole.
TEST(UIPartialTexture, RowsAreSampledWhereTheyArePaintedAsTheImageGrows) {
    rendertest::GLTarget gl;
    if (!gl.Make(8, 8)) GTEST_SKIP() << gl.why;
    Texture t(16, 256, 0);
    t.filter = TextureFilter::Nearest;
    t.wrap = TextureWrap::Clamp;
    t.SetRowsInUse(0);

    struct Step {
        int row;      // painted (and put in use)
        Color color;
    };
    const Step steps[] = {
        {3, Color(1, 0, 0, 1)},     // 4 rows in use
        {20, Color(0, 1, 0, 1)},    // past the storage made for the first: grows
        {21, Color(1, 1, 0, 1)},    // within it: only the row is sent
        {130, Color(0, 0, 1, 1)},   // past half the image
        {255, Color(1, 0, 1, 1)},   // the top row: in use to the end
    };
    std::vector<Step> painted;
    for (const Step& s : steps) {
        PaintRow(t, s.row, s.color);
        t.SetRowsInUse(std::max(t.RowsInUse(), s.row + 1));
        t.MarkRowsChanged(s.row, 1);
        painted.push_back(s);
        for (const Step& p : painted) {
            const Color got = DrawTexel(*gl.backend, t, p.row);
            EXPECT_NEAR(got.r, p.color.r, 0.02f) << "row " << p.row << " after painting row " << s.row;
            EXPECT_NEAR(got.g, p.color.g, 0.02f) << "row " << p.row << " after painting row " << s.row;
            EXPECT_NEAR(got.b, p.color.b, 0.02f) << "row " << p.row << " after painting row " << s.row;
        }
    }
}

}  // namespace
