/*
 * Raises the bottom edge of a stretched node by the banner's height while the banner is visible.
 * Apply runs on enable and every frame, so the lift follows changes in banner state, screen size
 * and canvas scale.
 */
#include "game/ui/BannerClearance.h"

#include <algorithm>

#include "engine/services/AdMediation.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "game/services/AdsUtility.h"

namespace vantor {

float BannerClearance::LiftFor(bool wanted, float screenHeight, float scale) {
    if (!wanted || screenHeight <= 0.0f) return 0.0f;
    constexpr float gapPixels = 4.0f;
    // Pixels become canvas units here: a 100 pixel banner at scale 2 lifts by 52.
    return (BannerHeightPixels(screenHeight) + gapPixels) / std::max(scale, 1e-3f);
}

void BannerClearance::Apply() {
    RectTransform* r = RectTransform::Of(Owner());
    UISystem* ui = GetEngine().GetSystem<UISystem>();
    if (!r || !ui) return;
    Canvas* canvas = nullptr;
    // The climb doesn't stop at the first canvas, so the outermost one supplies the scale.
    for (RectTransform* p = r->ParentRect(); p; p = p->ParentRect())
        if (p->canvas) canvas = p->canvas;
    lift = LiftFor(AdsUtility::IsBannerVisible(), float(ui->ScreenHeight()), canvas ? canvas->Scale() : 1.0f);
    r->Stretch(0.0f, lift, 0.0f, 0.0f);
}

}  // namespace vantor
