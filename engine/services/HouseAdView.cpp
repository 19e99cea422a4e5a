/*
 * Paints the house ad on screen each frame from the provider's state. The overlay panel registered
 * in the constructor asks a predicate whether a banner or card is up and uses Draw as its drawing
 * callback. Draw takes one Presentation snapshot and paints either the banner strip or the
 * full-screen card, from back to front. Nothing here changes the provider.
 */
#include "engine/services/HouseAdView.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <imgui.h>

#include "engine/render/ImGuiOverlay.h"
#include "engine/services/HouseAdInput.h"
#include "engine/services/HouseAdProvider.h"

namespace vantor {
namespace {

// The factor k brightens or darkens a colour, and each channel is capped at 1 because factors
// above 1 are used for highlights. A channel of 0.6 with k 1.25 becomes 0.75, while 0.9 stops at
// 1.
ImU32 Rgb(const Color& c, float k = 1.0f, float a = 1.0f) {
    return ImGui::GetColorU32(ImVec4(std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), a));
}

ImFont* Font(int i) { return static_cast<ImFont*>(ImGuiOverlay::Font(i)); }

// The text is measured first and then shifted by half its size. Measuring and drawing must use the
// same font, size and wrap width, or the text drifts off centre. A wrap of 0 means a single
// unbroken line.
void TextCentered(ImDrawList* dl, ImFont* font, float size, ImVec2 centre, ImU32 colour, const std::string& text,
                  float wrap = 0.0f) {
    if (!font) font = ImGui::GetFont();
    ImVec2 ext = font->CalcTextSizeA(size, FLT_MAX, wrap, text.c_str());
    dl->AddText(font, size, ImVec2(centre.x - ext.x * 0.5f, centre.y - ext.y * 0.5f), colour, text.c_str(), nullptr, wrap);
}

}  // namespace

HouseAdView::HouseAdView(HouseAdProvider& p, ImGuiOverlay& o) : provider(p), overlay(o) {
    // Both callbacks hold this object's address, which is why the class cannot be copied and the
    // destructor has to remove the panel.
    panel = overlay.AddPanel([this] { Draw(); }, [this] {
        return provider.BannerShown() || provider.Presentation().kind != HouseAdPresentation::Kind::None;
    });
}

HouseAdView::~HouseAdView() { overlay.RemovePanel(panel); }

void HouseAdView::Draw() {
    const ImVec2 screen = ImGui::GetIO().DisplaySize;
    const HouseAdPresentation p = provider.Presentation();
    const float t = static_cast<float>(provider.Now());

    // A full-screen card takes precedence: the banner is left out while one is up and returns when
    // it closes.
    if (provider.BannerShown() && p.kind == HouseAdPresentation::Kind::None) {
        const HouseAdCreative* c = provider.BannerCreative();
        // The strip is at least 320 pixels wide. With a fraction of one third, a 1920 pixel screen
        // gives 640, while a 900 pixel one would give 300 and gets 320.
        const float w = std::max(320.0f, screen.x * provider.BannerWidthFraction());
        const float h = BannerHeightPixels(screen.y);
        ImVec2 a((screen.x - w) * 0.5f, screen.y - h), b(a.x + w, screen.y);
        // The foreground list needs no window of its own and is drawn over the other ImGui
        // windows.
        ImDrawList* dl = ImGui::GetForegroundDrawList();
        dl->AddRectFilledMultiColor(a, b, Rgb(c->color, 1.2f), Rgb(c->color, 0.8f), Rgb(c->color, 0.55f), Rgb(c->color, 0.9f));
        dl->AddRect(a, b, IM_COL32(255, 255, 255, 160), 0.0f, 0, 1.5f);
        dl->AddText(Font(1), 20.0f, ImVec2(a.x + 14, a.y + h * 0.5f - 12), IM_COL32_WHITE, c->title.c_str());
        const char* play = "PLAY";
        ImVec2 pa(b.x - 86, a.y + h * 0.2f), pb(b.x - 12, b.y - h * 0.2f);
        dl->AddRectFilled(pa, pb, IM_COL32(255, 196, 40, 255), 6.0f);
        TextCentered(dl, Font(1), 18.0f, ImVec2((pa.x + pb.x) * 0.5f, (pa.y + pb.y) * 0.5f), IM_COL32(40, 30, 10, 255), play);
        dl->AddText(Font(0), 12.0f, ImVec2(a.x + 3, a.y + 1), IM_COL32(255, 255, 255, 150), "Ad");
    }
    // Leaving here, before the style pushes and Begin, keeps those calls paired with the End and
    // PopStyleVar at the bottom.
    if (p.kind == HouseAdPresentation::Kind::None || !p.creative) return;

    // The card takes the whole screen, as a phone's ad would; its buttons are pressed through
    // the input layer (HouseAdInputSystem), which also keeps the interface under it untouched.
    const HouseAdCreative& c = *p.creative;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(screen);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin("##houseAd", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoInputs);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The four colours go clockwise from the top left corner, so the card is brightest at the top
    // left and darkest at the bottom right.
    dl->AddRectFilledMultiColor(ImVec2(0, 0), screen, Rgb(c.color, 1.25f), Rgb(c.color, 1.0f), Rgb(c.color, 0.35f),
                                Rgb(c.color, 0.5f));
    // Sunburst rays behind the title.
    const ImVec2 centre(screen.x * 0.5f, screen.y * 0.42f);
    // With the longer screen side as their length, the rays run past the farthest corner at any
    // aspect ratio, so their outer ends never show.
    const float r = std::max(screen.x, screen.y);
    for (int i = 0; i < 16; ++i) {
        // The 16 rays start 22.5 degrees apart and are about 7 degrees wide. At 0.15 radians per
        // second of provider time, a full turn takes about 42 seconds.
        const float a0 = t * 0.15f + i * 6.2831853f / 16.0f, a1 = a0 + 0.12f;
        dl->AddTriangleFilled(centre, ImVec2(centre.x + std::cos(a0) * r, centre.y + std::sin(a0) * r),
                              ImVec2(centre.x + std::cos(a1) * r, centre.y + std::sin(a1) * r), IM_COL32(255, 255, 255, 18));
    }
    // A stylised stunt ramp and a car mid-jump.
    const float gy = screen.y * 0.72f;
    dl->AddRectFilled(ImVec2(0, gy), ImVec2(screen.x, screen.y), IM_COL32(10, 40, 70, 200));
    dl->AddTriangleFilled(ImVec2(screen.x * 0.12f, gy), ImVec2(screen.x * 0.34f, gy), ImVec2(screen.x * 0.34f, gy - screen.y * 0.12f),
                          IM_COL32(235, 235, 240, 255));
    // The sine is remapped from -1..1 to 0..1 and repeats about every 3.1 seconds. The car
    // therefore swings between 45% and 55% of the width while its height over the ground goes from
    // 16% to 22% of the screen.
    const float hop = std::sin(t * 2.0f) * 0.5f + 0.5f;
    const ImVec2 car(screen.x * (0.45f + 0.1f * hop), gy - screen.y * (0.16f + 0.06f * hop));
    const float cw = screen.x * 0.11f, ch = cw * 0.32f;
    dl->AddRectFilled(ImVec2(car.x - cw * 0.5f, car.y - ch * 0.5f), ImVec2(car.x + cw * 0.5f, car.y + ch * 0.5f),
                      IM_COL32(230, 60, 40, 255), ch * 0.3f);
    dl->AddRectFilled(ImVec2(car.x - cw * 0.2f, car.y - ch * 1.05f), ImVec2(car.x + cw * 0.25f, car.y - ch * 0.4f),
                      IM_COL32(200, 40, 30, 255), ch * 0.25f);
    dl->AddCircleFilled(ImVec2(car.x - cw * 0.3f, car.y + ch * 0.5f), ch * 0.38f, IM_COL32(25, 25, 30, 255));
    dl->AddCircleFilled(ImVec2(car.x + cw * 0.3f, car.y + ch * 0.5f), ch * 0.38f, IM_COL32(25, 25, 30, 255));

    // Text follows the screen height within limits: the title is 61 pixels at a height of 720, and
    // at 1080 the computed 92 is held to 64.
    TextCentered(dl, Font(2), std::clamp(screen.y * 0.085f, 28.0f, 64.0f), ImVec2(screen.x * 0.5f, screen.y * 0.2f),
                 IM_COL32_WHITE, c.title);
    TextCentered(dl, Font(0), std::clamp(screen.y * 0.035f, 15.0f, 28.0f), ImVec2(screen.x * 0.5f, screen.y * 0.3f),
                 IM_COL32(255, 255, 255, 230), c.tagline, screen.x * 0.8f);

    // The call to action.
    const Vec2 scr(screen.x, screen.y);
    // The button's rectangle and the close button's centre come from HouseAdLayout, so move them
    // there and not here.
    const HouseAdRect cta = HouseAdLayout::CallToAction(scr);
    const ImVec2 ba(cta.min.x, cta.min.y), bb(cta.max.x, cta.max.y);
    dl->AddRectFilled(ba, bb, IM_COL32(255, 196, 40, 255), 12.0f);
    TextCentered(dl, Font(1), 26.0f, ImVec2(screen.x * 0.5f, (ba.y + bb.y) * 0.5f), IM_COL32(40, 30, 10, 255), "PLAY NOW");

    // Countdown, then the close button.
    const bool rewarded = p.kind == HouseAdPresentation::Kind::Rewarded;
    std::string status;
    // Rounding up keeps the countdown from showing 0 while time remains: 4.2 seconds left reads 5,
    // and 0.2 reads 1.
    if (rewarded) status = p.rewardEarned ? "Reward earned" : "Reward in " + std::to_string(static_cast<int>(std::ceil(p.secondsLeft))) + " s";
    else if (!p.canClose) status = std::to_string(static_cast<int>(std::ceil(p.secondsLeft)));
    const Vec2 closeAt = HouseAdLayout::CloseCentre(scr);
    const ImVec2 xc(closeAt.x, closeAt.y);
    // The status is empty only for an interstitial that can already be closed, which then shows
    // just the cross.
    if (!status.empty()) {
        ImFont* f = Font(1);
        ImVec2 ext = (f ? f : ImGui::GetFont())->CalcTextSizeA(22.0f, FLT_MAX, 0.0f, status.c_str());
        // The pill grows leftwards from a fixed right edge, 44 pixels left of the close centre
        // when the cross is drawn and 18 pixels right of it when the cross is absent. Its 22 pixel
        // radius is half its height of 44, which makes the ends round.
        const float left = (p.canClose ? xc.x - 40 : xc.x + 22) - ext.x - 24;
        dl->AddRectFilled(ImVec2(left, 22), ImVec2(left + ext.x + 20, 66), IM_COL32(0, 0, 0, 140), 22.0f);
        dl->AddText(f, 22.0f, ImVec2(left + 10, 44 - ext.y * 0.5f), IM_COL32_WHITE, status.c_str());
    }
    if (p.canClose) {
        dl->AddCircleFilled(xc, HouseAdLayout::closeRadius, IM_COL32(0, 0, 0, 170));
        dl->AddLine(ImVec2(xc.x - 8, xc.y - 8), ImVec2(xc.x + 8, xc.y + 8), IM_COL32_WHITE, 3.0f);
        dl->AddLine(ImVec2(xc.x + 8, xc.y - 8), ImVec2(xc.x - 8, xc.y + 8), IM_COL32_WHITE, 3.0f);
    }
    dl->AddText(Font(0), 14.0f, ImVec2(10, 8), IM_COL32(255, 255, 255, 170), "Ad");
    ImGui::End();
    // The count must match the two PushStyleVar calls above.
    ImGui::PopStyleVar(2);
}

}  // namespace vantor
