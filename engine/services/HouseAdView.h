#pragma once
// Draws the house ads through the ImGui overlay: the full-screen card with its countdown and
// close button, and the banner strip at the bottom centre. Player clicks go back to the
// provider (close, click). Does nothing without an active overlay.
namespace vantor {

class HouseAdProvider;
class ImGuiOverlay;

class HouseAdView {
public:
    HouseAdView(HouseAdProvider& provider, ImGuiOverlay& overlay);
    ~HouseAdView();
    HouseAdView(const HouseAdView&) = delete;
    HouseAdView& operator=(const HouseAdView&) = delete;

private:
    void Draw();
    HouseAdProvider& provider;
    ImGuiOverlay& overlay;
    int panel = 0;
};

}  // namespace vantor
