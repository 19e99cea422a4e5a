// The player's hands on a shown interstitial: the close button after the countdown (a finger,
// the mouse, the back key), a press that slides off, the card itself, and the interface under
// the card, which no press reaches.
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/services/HouseAdInput.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UISystem.h"
#include "game/services/AdsUtility.h"
#include "tests/game/services/ServicesFixture.h"

namespace vantor {
namespace {

// Puts an interstitial over a button that covers the whole screen, and counts the ad's closings
// and the button's clicks. Its members are public, and Frames and Seconds are made public again,
// because the lambdas in the case table work through a HouseAdInput reference, which gives a
// test's derived class no access to protected members.
class HouseAdInput : public ServicesFixture {
public:
    using ServicesFixture::Frames;
    using ServicesFixture::Seconds;
    void SetUp() override {
        ServicesFixture::SetUp();
        // Input is static state. Resetting it before and after keeps a finger or key still held in
        // one case from reaching the next.
        Input::Reset(true);
    }
    void TearDown() override {
        Input::Reset(true);
        ServicesFixture::TearDown();
    }
    // An interstitial on screen over a button that fills the screen.
    void ShowAd() {
        Start();
        engine->AddSystem<InputSystem>();
        UISystem::Ensure(*engine).SetScreenSize(1280, 720);
        // The 1280 by 720 given here has to match the UI system's size, the button's and `screen`;
        // otherwise the computed points would miss their targets.
        engine->AddSystem<HouseAdInputSystem>([] { return Services::HouseAds(); }, [] { return Vec2(1280.0f, 720.0f); });
        SceneObject* canvas = engine->CreateObject("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        SceneObject* b = engine->CreateObject("Under", &canvas->GetTransform());
        auto* r = b->AddComponent<RectTransform>();
        // Covers the screen, so a press that gets past the ad at any point shows up in
        // underClicks.
        r->sizeDelta = Vec2(1280, 720);
        b->AddComponent<Image>();
        b->AddComponent<Button>()->onClick = [this] { ++underClicks; };
        // An interstitial is asked for only after the ad manager's start-up cool-down has passed,
        // with 1.5 seconds to spare.
        Seconds(AdManager::startupCoolDownSeconds + 1.5);
        AdsUtility::ShowInterstitial("wasted", [this] { ++closes; });
        Frames(1);
        // A failed ASSERT leaves only this helper, which is why the table test checks
        // HasFatalFailure() after calling it.
        ASSERT_EQ(House().Presentation().kind, HouseAdPresentation::Kind::Interstitial);
    }
    // The layout's coordinates are not those of the input, so the button's centre is converted
    // before it is used as a touch point.
    Vec2 Close() const { return HouseAdLayout::ToInput(HouseAdLayout::CloseButton(screen).Center(), screen); }
    Vec2 Card() const { return HouseAdLayout::ToInput(HouseAdLayout::CallToAction(screen).Center(), screen); }
    void Touch(int finger, TouchPhase phase, Vec2 at) {
        Input::FeedTouch(finger, phase, at);
        // Each phase gets its own frame, so a press and its lift are seen one after the other.
        Frames(1);
    }
    void Tap(Vec2 at, int finger = 3) {
        Touch(finger, TouchPhase::Began, at);
        Touch(finger, TouchPhase::Ended, at);
    }
    const Vec2 screen{1280.0f, 720.0f};
    int closes = 0, underClicks = 0;
};

}  // namespace

TEST_F(HouseAdInput, TheCloseButtonWorksOnceTheCountdownIsOverAndNothingUnderTheCardIsPressed) {
    struct Case {
        const char* name;
        bool waitCountdown;
        std::function<void(HouseAdInput&)> hands;
        bool closed;
    };
    const std::vector<Case> cases = {
        {"a tap on the close button", true, [](HouseAdInput& t) { t.Tap(t.Close()); }, true},
        {"the same tap during the countdown", false, [](HouseAdInput& t) { t.Tap(t.Close()); }, false},
        {"the mouse (finger 0) on the close button", true, [](HouseAdInput& t) { t.Tap(t.Close(), 0); }, true},
        {"a press that slides off before lifting", true,
         [](HouseAdInput& t) {
             t.Touch(3, TouchPhase::Began, t.Close());
             // The press begins on the button but moves 200 units left and lifts there, so it must
             // not count as a click.
             t.Touch(3, TouchPhase::Moved, t.Close() - Vec2(200, 0));
             t.Touch(3, TouchPhase::Ended, t.Close() - Vec2(200, 0));
         },
         false},
        {"the back key", true,
         [](HouseAdInput& t) {
             Input::FeedKey(Key::Escape, true);
             t.Frames(1);
             Input::FeedKey(Key::Escape, false);
             t.Frames(1);
         },
         true},
        {"a tap on the card", true, [](HouseAdInput& t) { t.Tap(t.Card()); }, false},
        {"a tap beside the buttons", true, [](HouseAdInput& t) { t.Tap(Vec2(300, 300)); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowAd();
        if (HasFatalFailure()) return;
        // 5.0 + 0.1 seconds, just past the countdown. Cases that skip this act right after the ad
        // has appeared.
        if (c.waitCountdown) Seconds(settings.houseAds.interstitialCloseAfter + 0.1);
        c.hands(*this);
        Frames(2);
        EXPECT_EQ(closes, c.closed ? 1 : 0);
        EXPECT_EQ(House().Presentation().kind,
                  c.closed ? HouseAdPresentation::Kind::None : HouseAdPresentation::Kind::Interstitial);
        EXPECT_EQ(underClicks, 0) << "the interface under the card took a press";
        closes = underClicks = 0;
        // All cases share one test, so the fixture is taken down and rebuilt by hand to give each
        // a new engine, store and ad. The last SetUp is matched by the framework's own TearDown.
        TearDown();
        SetUp();
    }
}

// Once the card has gone the interface takes touches again.
TEST_F(HouseAdInput, TheInterfaceTakesTouchesAgainAfterTheClose) {
    ShowAd();
    Seconds(settings.houseAds.interstitialCloseAfter + 0.1);
    Tap(Close());
    Frames(2);
    ASSERT_EQ(closes, 1);
    // The tap that closed the ad must not also click the button beneath it.
    EXPECT_EQ(underClicks, 0);
    // The centre of the screen, where only the button is left to take the tap.
    Tap(Vec2(640, 360));
    EXPECT_EQ(underClicks, 1);
}

}  // namespace vantor
