// The track scene's screens as the game builds them, driven by synthetic touches, keys and
// a game pad.
#include <gtest/gtest.h>

#include "content/builders/ui/TrackScreens.h"
#include "engine/time/Time.h"
#include "game/audio/AudioMaster.h"
#include "game/services/AdsUtility.h"
#include "game/services/AppEventTracker.h"
#include "game/ui/ControlsUIControllers.h"
#include "game/ui/SettingsUIController.h"
#include "game/ui/TrackUIControllers.h"
#include "tests/engine/ui/UITestScene.h"
#include "tests/game/vehicle/CarRig.h"

using namespace vantor;
using vantor::test::UITestScene;

namespace {

// The scene is declared first, so its engine exists before the body builds the screens into it.
// The pointers in s refer to objects of that engine and are only good while the fixture lives.
struct Screens {
    UITestScene scene;
    TrackScreens s;
    Screens(int w = 1280, int h = 720) : scene(w, h) { s = BuildTrackScreens(*scene.engine, {"Mia", "Leo", "Zoe", "Max"}); }
};

// Reads the bounds as they stand at the call. Layout must have run since the object was shown or
// moved, or the touch lands in the wrong place.
Vec2 CenterOf(SceneObject* o) { return RectTransform::Of(*o)->ScreenBounds().Center(); }
Vec2 CenterOf(Component* c) { return CenterOf(&c->Owner()); }

// Depth-first search by name below root: a child is tested before its own children, and those
// before its next sibling, so the first match in that order wins. Root itself is not tested. Null
// comes back when nothing matches, and CenterOf dereferences what it is given, so the names used
// below must exist in the built tree.
SceneObject* Child(SceneObject* root, const std::string& name) {
    for (Transform* t : root->GetTransform().Children()) {
        if (t->Owner().name == name) return &t->Owner();
        if (SceneObject* f = Child(&t->Owner(), name)) return f;
    }
    return nullptr;
}

// A scripted ad provider: whether ads show and rewards are earned.
struct FakeAds : AdsProvider {
    // Decides what the rewarded callback is told: true for an ad watched to the end, false for a
    // skipped one.
    bool earn = true;
    // Placements of both kinds of ad in the order they were asked for, including rewarded ads that
    // earn nothing.
    std::vector<std::string> shown;
    bool banner = false;
    // The callback runs before this returns, so a test sees the outcome without waiting for an ad
    // to close.
    void ShowInterstitial(const std::string& p, std::function<void()> closed) override {
        shown.push_back(p);
        if (closed) closed();
    }
    void ShowRewarded(const std::string& p, std::function<void(bool)> result) override {
        shown.push_back(p);
        if (result) result(earn);
    }
    bool IsBannerVisible() const override { return banner; }
    void SetBannerVisible(bool v) override { banner = v; }
};

}  // namespace

TEST(TrackScreens, KeyboardFocusWalksEveryButtonOfEachScreen) {
    Screens t;
    struct Case {
        BaseUIController* screen;
        // Number of buttons expected to be reachable by keyboard while this screen alone is shown.
        size_t buttons;
    } cases[] = {{t.s.pause, 4}, {t.s.fail, 2}, {t.s.complete, 4}, {t.s.intro, 1}, {t.s.scr, 4}};
    for (const Case& c : cases) {
        c.screen->Show();
        if (c.screen == t.s.complete) t.s.complete->SetReward(100, 1);
        // About 4.3 s at 60 frames a second. A blocker that is still up would keep its screen's
        // buttons from being usable.
        t.scene.Frame(260);  // entrance animations done, blockers released
        auto nav = t.scene.ui->NavigableNow();
        EXPECT_EQ(nav.size(), c.buttons) << c.screen->Owner().name;
        std::set<Selectable*> seen;
        // One Tab more than there are buttons, so the walk also wraps round. With four buttons the
        // fifth press must land on one already seen, and the set still holds four.
        for (size_t i = 0; i < nav.size() + 1; ++i) {
            t.scene.Key(Key::Tab);
            seen.insert(t.scene.ui->Focused());
        }
        EXPECT_EQ(seen.size(), c.buttons) << c.screen->Owner().name << ": Tab does not reach every button";
        // Hidden before the next case, so that its buttons do not count among those of the
        // following screen.
        c.screen->SetActive(false);
        // The time scale is global and the pause screen sets it to 0. The next screen's entrance
        // has to start from normal speed.
        Time::SetTimeScale(1.0f);
    }
}

TEST(TrackScreens, PauseWorksWithoutAPointer) {
    Screens t;
    int continued = 0;
    t.s.pause->OnContinue = [&] { ++continued; };
    // The mixer is a singleton that outlives the scene, so volumes from an earlier test would
    // carry over. The level is set before Show because the label is expected to display it as the
    // screen opens.
    AudioMaster::ResetInstance();
    AudioMaster::GetInstance().SetVolume(AudioGroup::Music, 0.5f);
    t.s.pause->Show();
    t.scene.Frame(2);
    EXPECT_EQ(Time::TimeScale(), 0.0f) << "the game stands still under the pause screen";
    EXPECT_EQ(t.s.pause->textMusicVolume->text, "50%");
    // Tab to the music slider, right arrow twice: +10 %.
    t.scene.Key(Key::Tab);
    // An assertion rather than an expectation: the arrow keys act on whatever has the focus, so
    // the checks below mean nothing if it is elsewhere.
    ASSERT_EQ(t.scene.ui->Focused(), t.s.pause->musicSlider);
    t.scene.Key(Key::Right);
    t.scene.Key(Key::Right);
    EXPECT_NEAR(AudioMaster::GetInstance().GetVolume(AudioGroup::Music), 0.6f, 1e-4f);
    EXPECT_EQ(t.s.pause->textMusicVolume->text, "60%");
    EXPECT_NEAR(t.s.pause->filledImageMusicVolume->fillAmount, 0.6f, 1e-4f);
    t.scene.Key(Key::Escape);
    EXPECT_EQ(continued, 1) << "Esc continues";
    // Hiding the screen has to bring the time scale back by itself; the test does not set it. Left
    // at 0, it would freeze whatever runs next.
    t.s.pause->SetActive(false);
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    AudioMaster::ResetInstance();
}

TEST(TrackScreens, SlidersFollowTheDragAndShowTruncatedPercent) {
    Screens t;
    AudioMaster::ResetInstance();
    t.s.pause->Show();
    t.scene.Frame(2);
    SimpleSlider* sl = t.s.pause->soundSlider;
    RectTransform* track = sl->sliderRectTransform;
    // The table below depends on this width. Value is x / 300 + 0.5 held to 0..1, and the knob
    // sits at (value - 0.5) * 300. So x = 75 gives 0.75 and knob 75, while x = 400 would give
    // 1.83, is held to 1 and leaves the knob at the end, 150.
    ASSERT_NEAR(track->Rect().width, 300.0f, 1e-3f);
    // Track-local x to screen: the canvas is 1:1 at 1280x720.
    Vec2 center = track->ScreenBounds().Center();
    struct Case {
        float x, value, knob;
    } cases[] = {{75, 0.75f, 75}, {400, 1.0f, 150}, {-500, 0.0f, -150}, {0, 0.5f, 0}};
    for (const Case& c : cases) {
        // Each drag begins at the centre and ends at the tested offset, so a case does not depend
        // on where the previous one left the knob.
        t.scene.Down(center);
        t.scene.Move(center + Vec2(c.x, 0));
        t.scene.Up(center + Vec2(c.x, 0));
        EXPECT_NEAR(sl->NormalizedValue(), c.value, 1e-4f) << c.x;
        EXPECT_NEAR(sl->pointerRectTransform->anchoredPosition.x, c.knob, 1e-3f) << c.x;
        EXPECT_NEAR(AudioMaster::GetInstance().GetVolume(AudioGroup::Effect), c.value, 1e-4f);
    }
    // Truncation shows in 0.555, which reads 55% and not 56%. The case 0.29 guards the other side:
    // as a float it is stored slightly below 0.29, so a product of 28.999999 cut to an integer
    // would read 28%.
    struct Pct {
        float v;
        const char* text;
    } pcts[] = {{0.333f, "33%"}, {0.555f, "55%"}, {0.29f, "29%"}, {1.0f, "100%"}, {0.0f, "0%"}};
    for (const Pct& p : pcts) {
        // No frame runs before the label is read, so setting the value must update the text within
        // the call.
        sl->SetNormalizedValue(p.v);
        EXPECT_EQ(t.s.pause->textSoundVolume->text, p.text);
    }
    t.s.pause->SetActive(false);
    AudioMaster::ResetInstance();
}

TEST(TrackScreens, HudRespawnButtonAndCheckpointNotice) {
    Screens t;
    auto* hud = t.s.play;
    int replays = 0;
    hud->OnReplay = [&] { ++replays; };
    hud->Show();
    // The count is set to 0 before the button is asked for, to show that an empty count outweighs
    // the request.
    hud->SetResetRemainingCount(0);
    hud->SetBackButtonEnabled(true);
    t.scene.Frame();
    EXPECT_FALSE(hud->backButton->ActiveSelf()) << "no respawns: no button, whatever is asked";
    EXPECT_FALSE(hud->textResetCount->Owner().ActiveSelf());
    // Raising the count is enough to show the button; SetBackButtonEnabled is not called a second
    // time.
    hud->SetResetRemainingCount(2);
    EXPECT_TRUE(hud->backButton->ActiveSelf());
    EXPECT_EQ(hud->textResetCount->text, "x2");
    t.scene.Frame(30);
    // The event log is shared by the whole process. Clearing it makes sure the last entry comes
    // from this tap.
    AppEventTracker::ClearRecent();
    t.scene.Tap(CenterOf(hud->backButton));
    EXPECT_EQ(replays, 1);
    ASSERT_FALSE(AppEventTracker::Recent().empty());
    EXPECT_EQ(AppEventTracker::Recent().back().parameter, "reset");

    // Two checkpoints in quick succession restart the notice.
    hud->ShowCheckPointNotification();
    t.scene.Frame(30);  // 0.5 s: faded in, holding
    hud->ShowCheckPointNotification();
    t.scene.Frame(1);
    // A notice that was merely left holding would still be at full alpha here. A low value shows
    // that the fade-in began again.
    EXPECT_LT(hud->checkPointCanvasGroup->alpha, 0.2f);
    // This is 71 frames, or 1.18 s, after the first call but only 41 frames, or 0.68 s, after the
    // second. With a life of 0.9 s the notice would be gone already if the second call had not
    // restarted it.
    t.scene.Frame(40);  // 0.2 s in + 0.47 s of the hold
    EXPECT_TRUE(hud->checkPointCanvasGroup->Owner().ActiveSelf());
    t.scene.Frame(30);
    EXPECT_FALSE(hud->checkPointCanvasGroup->Owner().ActiveSelf()) << "gone 0.9 s after the last one";
}

TEST(TrackScreens, LevelCompleteRewardsAndTheTripledOffer) {
    Screens t;
    auto ads = std::make_shared<FakeAds>();
    AdsUtility::SetProvider(ads);
    auto* c = t.s.complete;
    int x3 = 0;
    c->OnX3RewardSucceeded = [&] { ++x3; };
    c->SetLastChance(false);
    c->Show();
    // The labels are read before any frame runs, so both sums must be there at once: 400, and
    // three times that for the offer. The count-up animation comes later and has to end on the
    // same 400.
    c->SetReward(400, 0);
    EXPECT_EQ(c->textCashReward->text, "400");
    EXPECT_EQ(c->textX3Reward->text, "1200");
    EXPECT_FALSE(c->diamondReward->Owner().ActiveSelf());
    // Without diamonds the cash block stands alone at x = 0. The second SetReward below brings
    // diamonds, and the block must go back to its stored position beside them.
    EXPECT_EQ(c->cashReward->anchoredPosition.x, 0.0f) << "the cash block is centred";
    EXPECT_TRUE(c->blocker->ActiveSelf()) << "input waits for the entrance";
    t.scene.Frame(250);
    EXPECT_FALSE(c->blocker->ActiveSelf());
    EXPECT_EQ(c->textCashReward->text, "400") << "the count ticked up to the reward";
    EXPECT_TRUE(c->nextCharacterRectTransform->Owner().ActiveSelf());
    EXPECT_FALSE(c->retryRectTransform->Owner().ActiveSelf());
    EXPECT_NE(c->x3RectTransform->localRotation, 0.0f) << "the offer wiggles";

    // The fake answers within the request, so the effect of the tap can be checked straight after
    // it.
    ads->earn = false;  // a skipped ad changes nothing
    t.scene.Tap(CenterOf(c->buttonX3Reward));
    EXPECT_EQ(x3, 0);
    EXPECT_TRUE(c->buttonX3Reward->ActiveSelf());
    EXPECT_EQ(c->textCashReward->text, "400");
    ads->earn = true;
    t.scene.Tap(CenterOf(c->buttonX3Reward));
    EXPECT_EQ(x3, 1);
    // The offer can be taken once: the button goes away when the reward is tripled, but stays
    // after a skipped ad.
    EXPECT_FALSE(c->buttonX3Reward->ActiveSelf());
    EXPECT_EQ(c->textCashReward->text, "1200");
    EXPECT_EQ(ads->shown.back(), "x3_complete_reward");

    // Called on a screen already showing and already tripled, so the layout must follow the new
    // reward and not keep the centred one.
    c->SetReward(350, 3);
    EXPECT_EQ(c->cashReward->anchoredPosition, c->cashRewardPosition);
    EXPECT_TRUE(c->diamondReward->Owner().ActiveSelf());
    // The provider is process-wide. Putting it back to null keeps this fake out of later tests.
    AdsUtility::SetProvider(nullptr);
}

TEST(TrackScreens, FullScreenFadeReportsItsPhases) {
    Screens t;
    auto* f = t.s.transition;
    // The arguments are fade-in, fade-out and time held dark, in that order.
    f->SetDurations(0.0f, 0.6f, 0.2f);
    f->PlayFade();
    EXPECT_TRUE(f->fadeInCompleted) << "a fade-in of 0 is dark at once";
    EXPECT_EQ(f->imageFade->color.a, 1.0f);
    // The whole run takes 0.8 s, or 48 frames. After 40 it must still be fading and after 50 it
    // must be over.
    t.scene.Frame(40);  // 0.2 s dark, then 0.6 s back
    EXPECT_FALSE(f->fadeOutCompleted);
    t.scene.Frame(10);
    EXPECT_TRUE(f->fadeOutCompleted);
    EXPECT_FALSE(f->imageFade->Owner().ActiveSelf());
    f->SetDurations(0.2f, 0.2f, 0.1f);
    // The earlier run left fadeInCompleted true, so starting again has to clear it. Thirteen
    // frames, 0.217 s, then just cover the 0.2 s fade-in.
    f->PlayFade();
    EXPECT_FALSE(f->fadeInCompleted);
    t.scene.Frame(13);
    EXPECT_TRUE(f->fadeInCompleted);
}

TEST(TrackScreens, CarouselSnapsToTheNearestCharacter) {
    Screens t;
    auto* scr = t.s.scr;
    std::vector<int> changes;
    int chosen = -1;
    scr->OnSelectChange = [&](int i) { changes.push_back(i); };
    scr->OnChoose = [&](int i) { chosen = i; };
    // The index and the number of characters are given before Show, so the screen opens on the
    // first card with its arrows already right.
    scr->SetIndex(0, 4);
    scr->Show();
    t.scene.Frame(4);
    EXPECT_EQ(scr->buttonPrev->color.a, 0.2f) << "nothing before the first";
    Vec2 cards = CenterOf(scr->carousel);
    // Swipe left by 1.3 cards, slowly, and let go: the nearest card is the second.
    t.scene.Down(cards);
    // Fifteen steps of 25 px make 375 px. If that is 1.3 cards, a card is about 288 px wide, and
    // 1.3 is nearer to 1 than to 2.
    for (int i = 1; i <= 15; ++i) t.scene.Move(cards - Vec2(i * 375.0f / 15.0f, 0));
    // The finger rests before it lifts, so the swipe ends without speed and distance alone is left
    // to decide.
    t.scene.Frame(20);
    t.scene.Up(cards - Vec2(375, 0));
    t.scene.Frame(30);
    // Exactly one report is expected: cards passed on the way and the snap itself must not add
    // others.
    ASSERT_EQ(changes, std::vector<int>{1});
    EXPECT_EQ(scr->currentIndex, 1);
    SceneObject* card1 = Child(&scr->Owner(), "Card1");
    EXPECT_NEAR(CenterOf(card1).x, cards.x, 0.5f) << "card 1 sits in the middle";
    // The index changes with the tap, while the card needs the following frames to slide into the
    // middle.
    t.scene.Tap(CenterOf(Child(&scr->Owner(), "Next")));
    EXPECT_EQ(scr->currentIndex, 2);
    t.scene.Frame(30);
    EXPECT_NEAR(CenterOf(Child(&scr->Owner(), "Card2")).x, cards.x, 0.5f);
    t.scene.Tap(CenterOf(Child(&scr->Owner(), "Choose")));
    EXPECT_EQ(chosen, 2);

    // One character: both arrows dim, and they do nothing.
    changes.clear();
    scr->SetIndex(0, 1);
    scr->Next();
    scr->Prev();
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(scr->buttonNext->color.a, 0.2f);
    EXPECT_EQ(scr->buttonPrev->color.a, 0.2f);
}

TEST(DrivingControls, HeldGasAndLeftGiveTheSmoothedInputsFrameByFrame) {
    vantor::test::CarRig rig;
    rig.engine->AddSystem<InputSystem>();
    UISystem::Ensure(*rig.engine).SetScreenSize(1280, 720);
    TrackScreens s = BuildTrackScreens(*rig.engine, {"Mia"});
    VelkUIController* v = s.velk;
    v->SetVelkCarController(rig.c, CarInteractorLink{});
    v->ResetInput();
    v->Show();
    // One frame lays out the controls, so the two centres below are real screen positions.
    rig.engine->RunFrames(1);
    Vec2 gas = CenterOf(Child(&v->Owner(), "Gas")), left = CenterOf(Child(&v->Owner(), "SteerLeft"));
    // Two touch ids stand for two fingers held at once; each button has to follow its own finger.
    Input::FeedTouch(1, TouchPhase::Began, gas);
    Input::FeedTouch(2, TouchPhase::Began, left);
    const float dt = rig.engine->Config().fixedFrameTime;
    float expectGas = 0.0f, expectLeft = 0.0f;
    for (int f = 0; f < 40; ++f) {
        rig.engine->RunFrames(1);
        // Gas climbs by 8 a second and steering by 2, both stopped at 1. At 60 frames a second
        // that is 0.133 and 0.033 a frame, so gas is full in the 8th frame and steering in the
        // 30th, and 40 frames cover both ramps and their ends.
        expectGas = std::min(1.0f, expectGas + 8.0f * dt);
        expectLeft = std::min(1.0f, expectLeft + 2.0f * dt);
        ASSERT_NEAR(v->gasInput, expectGas, 1e-4f) << "frame " << f;
        ASSERT_NEAR(rig.c->gasInput, expectGas, 1e-4f);
        ASSERT_NEAR(v->leftInput, expectLeft, 1e-4f);
        // Left counts as negative in the car's single steering value, while the screen keeps left
        // and right as separate positive inputs.
        ASSERT_NEAR(rig.c->handSteerInput, -expectLeft, 1e-4f);
    }
    EXPECT_EQ(v->gasInput, 1.0f) << "full throttle 0.125 s after pressing";
    EXPECT_EQ(v->leftInput, 1.0f) << "full lock after 0.5 s";
    Input::FeedTouch(1, TouchPhase::Ended, gas);
    Input::FeedTouch(2, TouchPhase::Ended, left);
    rig.engine->RunFrames(6);
    EXPECT_EQ(v->gasInput, 0.0f) << "none 0.1 s after releasing";
    // That makes 18 frames, or 0.3 s, since release. Steering took 0.5 s to build up, so it must
    // fall faster than it rises.
    rig.engine->RunFrames(12);
    EXPECT_EQ(v->leftInput, 0.0f);

    // Right and left together cancel; steering does nothing while the car forbids it.
    v->PressRight(true);
    v->PressLeft(true);
    rig.engine->RunFrames(40);
    EXPECT_NEAR(rig.c->handSteerInput, 0.0f, 1e-5f);
    v->PressRight(false);
    v->PressLeft(false);
    // Lets both sides decay to zero before steering is forbidden. Otherwise a leftover right input
    // could be mistaken for a new one.
    rig.engine->RunFrames(20);
    rig.c->inputSteerEnabled = false;
    v->PressRight(true);
    v->PressGas(true);
    v->Tick(0.05f);
    EXPECT_EQ(v->rightInput, 0.0f);
    EXPECT_GT(v->gasInput, 0.0f);
    v->PressGas(false);
    v->PressRight(false);
    rig.c->inputSteerEnabled = true;

    // One frame of 0.05 s from rest gives 0.4.
    v->ResetInput();
    // A single long step must scale with its length: 8 * 0.05 = 0.4. The reset first clears the
    // gas left by the tick above.
    v->PressGas(true);
    v->Tick(0.05f);
    EXPECT_NEAR(v->gasInput, 0.4f, 1e-5f);
    // Touches and pads are kept in static state, so they are cleared for the next test.
    Input::Reset(true);
}

TEST(DrivingControls, SpeedReadoutAndJumpOutButton) {
    vantor::test::CarRig rig;
    rig.engine->AddSystem<InputSystem>();
    UISystem::Ensure(*rig.engine).SetScreenSize(1280, 720);
    TrackScreens s = BuildTrackScreens(*rig.engine, {"Mia"});
    VelkUIController* v = s.velk;
    int exits = 0;
    CarInteractorLink link;
    link.ExitCar = [&] { ++exits; };
    v->SetVelkCarController(rig.c, link);
    v->Show();
    v->Tick(0.0f);
    EXPECT_FALSE(v->exitCarButton->ActiveSelf());
    int changes = 0;
    std::string last = v->textSpeed->text;
    for (int i = 0; i < 60; ++i) {
        // The sixty ticks last one second. A label without a limit would change up to 60 times;
        // ten refreshes plus one at the edge of the interval give the bound of 11.
        rig.c->speed = 50.0f + float(i);  // the speed changes every frame
        v->Tick(1.0f / 60.0f);
        if (v->textSpeed->text != last) {
            ++changes;
            last = v->textSpeed->text;
        }
    }
    EXPECT_LE(changes, 11) << "at most ten refreshes a second";
    rig.c->speed = 76.0f;
    // A tick of 0.2 s is longer than the tenth of a second between refreshes, so the new speed
    // cannot fall between two of them.
    v->Tick(0.2f);
    EXPECT_TRUE(v->exitCarButton->ActiveSelf()) << "shown above 75";
    rig.c->speed = 75.0f;
    v->Tick(0.2f);
    EXPECT_FALSE(v->exitCarButton->ActiveSelf()) << "hidden at 75";
    rig.c->speed = 90.0f;
    v->Tick(0.2f);
    // The exit button has just been shown again and needs a layout before its centre can be
    // touched.
    rig.engine->RunFrames(2);
    AppEventTracker::ClearRecent();
    Input::FeedTouch(1, TouchPhase::Began, CenterOf(v->exitCarButton));
    // Press and release are both queued before the next frame, so a tap that fits within one frame
    // must still count.
    Input::FeedTouch(1, TouchPhase::Ended, CenterOf(v->exitCarButton));
    rig.engine->RunFrames(1);
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(v->IsActive()) << "jumping out hides the driving controls";
    EXPECT_EQ(AppEventTracker::Recent().back().parameter, "jump_out");
    Input::Reset(true);
}

TEST(DrivingControls, AGamePadTriggerDrivesTheCar) {
    vantor::test::CarRig rig;
    rig.engine->AddSystem<InputSystem>();
    UISystem::Ensure(*rig.engine).SetScreenSize(1280, 720);
    TrackScreens s = BuildTrackScreens(*rig.engine, {"Mia"});
    VelkUIController* v = s.velk;
    v->SetVelkCarController(rig.c, CarInteractorLink{});
    v->Show();
    // The touch tests only read the inputs, but here the car has to move. Its starting position is
    // taken after half a second with the engine under control.
    rig.c->EnableEngineControl();
    rig.engine->RunFrames(30);
    const float z0 = rig.body->Position().z;
    Input::FeedGamepadConnected(3, true);
    Input::FeedGamepadAxis(3, GamepadAxis::TriggerRight, 1.0f);
    Input::FeedGamepadAxis(3, GamepadAxis::LeftX, -0.6f);
    rig.engine->RunFrames(1);
    // The trigger acts at once: full gas after one frame, where a held button would have reached
    // 0.133.
    EXPECT_EQ(rig.c->gasInput, 1.0f);
    // The stick is rescaled so that it starts from 0 at the edge of the dead zone and still
    // reaches 1 at the rim. Were the dead zone 0.2, a push of 0.6 would give 0.4 / 0.8 = 0.5.
    EXPECT_NEAR(rig.c->handSteerInput, -(0.6f - Input::gamepadDeadZone) / (1.0f - Input::gamepadDeadZone), 1e-4f);
    Input::FeedGamepadAxis(3, GamepadAxis::LeftX, 0.0f);
    rig.engine->RunFrames(120);
    EXPECT_GT(rig.c->speed, 20.0f) << "two seconds of full trigger";
    // Both axes are added up because the car was steered at the start and its path need not follow
    // z.
    EXPECT_GT(std::abs(rig.body->Position().z - z0) + std::abs(rig.body->Position().x), 5.0f);
    Input::FeedGamepadAxis(3, GamepadAxis::TriggerRight, 0.0f);
    Input::FeedGamepadAxis(3, GamepadAxis::TriggerLeft, 0.8f);
    rig.engine->RunFrames(1);
    EXPECT_EQ(rig.c->gasInput, 0.0f);
    // A wide band, 0.55 to 1.05, leaves room for how the brake treats the trigger. Gas, in
    // contrast, must be exactly 0 one frame after release.
    EXPECT_NEAR(rig.c->brakeInput, 0.8f - 0.0f, 0.25f);
    EXPECT_GT(rig.c->brakeInput, 0.5f);
    Input::FeedGamepadConnected(3, false);
    rig.engine->RunFrames(1);
    EXPECT_EQ(Input::GamepadCount(), 0);
    Input::Reset(true);
}

TEST(OnFootControls, StickRunAndEnterCar) {
    Screens t;
    auto* tps = t.s.tps;
    TPSInput* in = t.scene.engine->CreateObject("Input")->AddComponent<TPSInput>();
    std::function<void(bool)> trigger;
    int inReach = 0, entered = 0;
    CarInteractorLink link;
    link.CarsInReach = [&] { return inReach; };
    link.SetOnTriggerEnterCar = [&](std::function<void(bool)> f) { trigger = std::move(f); };
    link.EnterCar = [&] { ++entered; };
    // No character controller is given. The stick and the run button are checked only through what
    // they write into the TPSInput.
    tps->SetTPSController(nullptr, in, link);
    tps->Show();
    tps->ActiveEnterCar(false);
    t.scene.Frame(2);
    // The screen must have handed over its callback by now; calling an empty std::function would
    // throw.
    ASSERT_TRUE(trigger);
    // Two parked cars in reach: the button comes with the first and stays until none is left.
    inReach = 1;
    trigger(true);
    EXPECT_TRUE(tps->enterCarButton->ActiveSelf());
    inReach = 2;
    trigger(true);
    // The number in reach is changed before the callback, as the screen asks for it while handling
    // the event. A false with one car left must not hide the button, so the flag alone does not
    // decide.
    inReach = 1;
    trigger(false);
    EXPECT_TRUE(tps->enterCarButton->ActiveSelf());
    inReach = 0;
    trigger(false);
    EXPECT_FALSE(tps->enterCarButton->ActiveSelf());

    Vec2 stick = CenterOf(tps->joyStick);
    t.scene.Down(stick);
    t.scene.Move(stick + Vec2(300, 0));  // beyond the rim: full right
    EXPECT_NEAR(in->move.x, 1.0f, 1e-3f);
    EXPECT_NEAR(in->move.y, 0.0f, 1e-3f);
    t.scene.Up(stick + Vec2(300, 0));
    t.scene.Frame();
    EXPECT_EQ(in->move, Vec2(0.0f));
    // A tap includes the release, so sprint has to stay on after the finger lifts.
    t.scene.Tap(CenterOf(Child(&tps->Owner(), "Run")));
    EXPECT_TRUE(in->sprint);
    EXPECT_EQ(tps->runButtonImage->color.g, Color(0.3f, 0.85f, 0.35f, 1).g);
    inReach = 1;
    trigger(true);
    t.scene.Frame();
    t.scene.Tap(CenterOf(tps->enterCarButton));
    EXPECT_EQ(entered, 1);
}

TEST(TrackScreens, PortraitLayoutsStayOnScreenWithoutOverlaps) {
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{720, 1280}, std::pair{2400, 1080}}) {
        Screens t(w, h);
        for (BaseUIController* c : std::initializer_list<BaseUIController*>{t.s.play, t.s.velk}) c->Show();
        t.s.play->SetResetRemainingCount(2);
        t.scene.Frame(30);
        // Done after the frames and followed by a bare layout, which places the button without
        // another tick that could hide it.
        t.s.velk->ActiveExitCar(true);  // as at speed
        t.scene.ui->Layout();
        // Every button lies on screen and no two buttons of the driving screen overlap.
        std::vector<UIRect> rects;
        for (Selectable* s : t.scene.engine->FindObjectsOfType<Selectable>()) {
            UIRect r = s->Rect()->ScreenBounds();
            EXPECT_GE(r.x, 0.0f) << w << "x" << h << " " << s->Owner().name;
            EXPECT_GE(r.y, 0.0f) << s->Owner().name;
            EXPECT_LE(r.x + r.width, float(w)) << s->Owner().name;
            EXPECT_LE(r.y + r.height, float(h)) << s->Owner().name;
            // Big enough for a thumb: 9 mm on a 400 dpi phone is about 140 px at 2400x1080.
            if (w == 2400) {
                // The narrower side counts. 9 mm / 25.4 * 400 dpi is 141.7 px, rounded down to
                // 140.
                EXPECT_GE(std::min(r.width, r.height), 140.0f) << s->Owner().name;
            }
            for (const UIRect& o : rects) {
                // Two boxes are apart when a gap separates them on at least one axis. Shared edges
                // pass: a box at x = 200 is clear of one from 100 with width 100.
                bool apart = r.x >= o.x + o.width || o.x >= r.x + r.width || r.y >= o.y + o.height || o.y >= r.y + r.height;
                EXPECT_TRUE(apart) << w << "x" << h << " " << s->Owner().name << " overlaps another button";
            }
            // Added after the comparisons, so a button is never tested against itself and each
            // pair is tested once.
            rects.push_back(r);
        }
        // Keeps the loop from passing on an empty or half-built screen, where no button would mean
        // no failure.
        EXPECT_GE(rects.size(), 8u);
    }
}
