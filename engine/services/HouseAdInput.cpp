#include "engine/services/HouseAdInput.h"

#include "engine/input/Input.h"
#include "engine/services/HouseAdProvider.h"
#include "engine/ui/UISystem.h"

namespace vantor {

HouseAdInputSystem::HouseAdInputSystem(std::function<HouseAdProvider*()> p, std::function<Vec2()> s)
    : provider(std::move(p)), screenSize(std::move(s)) {
    auto get = provider;
    UISystem::SetInputCover([get] {
        HouseAdProvider* h = get ? get() : nullptr;
        return h && h->Presentation().kind != HouseAdPresentation::Kind::None;
    });
}

HouseAdInputSystem::~HouseAdInputSystem() { UISystem::SetInputCover(nullptr); }

void HouseAdInputSystem::OnBeforeFrame(float) {
    HouseAdProvider* h = provider ? provider() : nullptr;
    if (!h || h->Presentation().kind == HouseAdPresentation::Kind::None) {
        finger = -1;
        pressed = 0;
        return;
    }
    // The back key (Esc, the pad's B) is the close button, as a phone's back button is.
    if (Input::GetKeyDown(Key::Escape) || Input::GetGamepadButtonDown(GamepadButton::B)) {
        h->Close();
        return;
    }
    const Vec2 screen = screenSize ? screenSize() : Vec2(1280.0f, 720.0f);
    auto which = [&](const Vec2& inputPos) {
        const Vec2 p = HouseAdLayout::FromInput(inputPos, screen);
        if (HouseAdLayout::CloseButton(screen).Contains(p)) return 1;
        if (HouseAdLayout::CallToAction(screen).Contains(p)) return 2;
        return 0;
    };
    for (const Touch& t : Input::Touches()) {
        // A press lands where it went down and counts if it lifts on the same button; a tap
        // that went down and up within one frame counts too.
        const bool ends = t.phase == TouchPhase::Ended;
        if (t.phase == TouchPhase::Began || (ends && finger != t.fingerId)) {
            finger = t.fingerId;
            pressed = which(t.position);
        }
        if (t.fingerId != finger) continue;
        if (ends) {
            const int on = which(t.position);
            if (on != 0 && on == pressed) {
                if (on == 1) h->Close();
                else h->Click();
            }
            finger = -1;
            pressed = 0;
        } else if (t.phase == TouchPhase::Canceled) {
            finger = -1;
            pressed = 0;
        }
    }
}

}  // namespace vantor
