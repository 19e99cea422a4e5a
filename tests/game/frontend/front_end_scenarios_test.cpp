// The home scene as the game builds it, played with synthetic touches: the counters, the
// garage's unlocks and selection, customization into the save and onto the track, and the
// level map into the track scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "engine/time/Time.h"
#include "game/vehicle/Velk_CarController.h"

#include "content/builders/frontend/HomeScene.h"
#include "content/builders/frontend/SessionTutorial.h"
#include "content/builders/frontend/FrontEndTrack.h"
#include "game/session/SessionBot.h"
#include "game/session/TrackScene.h"
#include "game/session/Vantor.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/SceneIndex.h"
#include "game/core/TempGlobalEvent.h"
#include "game/core/UserData.h"
#include "game/frontend/ArchiveAssetCollection.h"
#include "game/frontend/CustomizeUIControllers.h"
#include "game/frontend/FrontEndServices.h"
#include "game/services/RemoteConfigControl.h"
#include "game/frontend/GarageCameraController.h"
#include "game/frontend/GarageController.h"
#include "game/frontend/GarageUIController.h"
#include "game/frontend/HomeSceneController.h"
#include "game/frontend/LoadingUIController.h"
#include "game/frontend/MapUIController.h"
#include "game/services/AdsUtility.h"
#include "game/services/ShopAndPopups.h"
#include "game/ui/TrackUIControllers.h"
#include "game/ui/UITutorialController.h"
#include "game/ui/ControlsUIControllers.h"
#include "game/session/TrackDataManager.h"
#include "game/vehicle/CarKeepers.h"
#include "tests/engine/ui/UITestScene.h"

using namespace vantor;

namespace {

// Searches the whole subtree by name and gives null for a null root as well as for a missing name,
// so callers assert on the result.
SceneObject* Find(SceneObject* root, const std::string& name) {
    Transform* t = root ? root->GetTransform().FindDeep(name) : nullptr;
    return t ? &t->Owner() : nullptr;
}

bool Has(const std::vector<std::string>& v, const std::string& id) { return std::find(v.begin(), v.end(), id) != v.end(); }

// Ads without the ad backend: every rewarded ad is watched to the end, no interstitial shows.
// (The shop scenarios play the real ad manager and house ads.)
struct WatchedAds : AdsProvider {
    // The placements in the order they were requested, for tests that check which ads the game
    // asked for.
    std::vector<std::string> rewarded;
    // Reports the ad closed within the call, so a flow that waits for the interstitial goes on in
    // the same frame.
    void ShowInterstitial(const std::string&, std::function<void()> closed) override {
        if (closed) closed();
    }
    // The reward is reported before the call returns, so what it grants is in the save as soon as
    // the tap that asked for it has been handled.
    void ShowRewarded(const std::string& placement, std::function<void(bool)> done) override {
        rewarded.push_back(placement);
        if (done) done(true);
    }
    bool IsBannerVisible() const override { return false; }
    void SetBannerVisible(bool) override {}
};

// The home scene of a fresh player, with the track scene registered behind it as the game does.
struct FrontEnd {
    std::unique_ptr<Engine> engine;
    UISystem* ui = nullptr;
    // Pointers into the current home scene. The home builder fills them and the track builder
    // blanks them, because the objects they point to go with that scene.
    HomeScene home;
    // The session pointer in here stays null until the track scene has been built, which is what
    // the tests wait for.
    FrontEndTrack track;
    std::shared_ptr<TrackDataManager> tracks;
    std::shared_ptr<WatchedAds> ads = std::make_shared<WatchedAds>();
    // Counts requests made through the home scene's own loadTrackScene hook; tests that call the
    // loading screen directly do not raise it.
    int trackLoads = 0;

    // startUp: the first home scene of the process plays the start-up loading screen (a short
    // hold), as the game does.
    explicit FrontEnd(int w = 1280, int h = 720, std::function<void(UserData&)> prepare = nullptr, bool startUp = false,
                      float startUpHold = 0.5f) {
        // Save, catalogue, process flags, remote flags and level selection are static and would
        // carry over from the previous test. They are reset before the engine exists because
        // building the home scene reads them.
        Input::Reset(true);
        UserData::Unload();
        UserData::Load(false);
        // Runs before the catalogue and the home scene are built, so the first menu already shows
        // the prepared cash and level.
        if (prepare) prepare(*UserData::current);
        ArchiveAssetCollection::Reset();
        HomeSceneController::ResetProcessFlags();
        FrontEndServices::ResetRemoteFlags();
        // -1 means that no level has been chosen; tests check for it after taps that must not
        // select one.
        LevelSelection::selectedLevelIndex = -1;
        AdsUtility::SetProvider(ads);
        engine = std::make_unique<Engine>();
        engine->AddSystem<InputSystem>();
        engine->AddSystem<PhysicsWorld>()->SetGravity(Vec3(0, -9.8f, 0));
        ui = &UISystem::Ensure(*engine);
        ui->SetScreenSize(w, h);
        tracks = std::make_shared<TrackDataManager>(TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder()));
        // The scene builders capture this object, so it has to stay at one address for as long as
        // the engine lives.
        engine->RegisterScene(SceneIndex::garageSceneIndex, [this, startUp, startUpHold](Engine& e) {
            HomeSceneOptions o;
            o.music = false;
            o.tracks = [this] { return tracks; };
            // Counts the request, then takes the same route as the game, through the loading
            // screen and into the track scene.
            o.loadTrackScene = [this] {
                ++trackLoads;
                LoadingUIController::Instance()->PlayLoadingSceneTransition(SceneIndex::trackSceneIndex, "load_track");
            };
            // Left unset otherwise, so most tests arrive at the home menu without the start-up
            // screen.
            if (startUp)
                o.playStartLoading = [startUpHold](AudioSource* music) {
                    LoadingUIController* l = LoadingUIController::Instance();
                    l->setSelectedLevelIndex = [](int i) { LevelSelection::selectedLevelIndex = i; };
                    l->PlayStartLoadingWithSceneTransition(startUpHold, SceneIndex::trackSceneIndex, music);
                };
            home = BuildHomeScene(e, o);
        });
        engine->RegisterScene(SceneIndex::trackSceneIndex, [this](Engine& e) {
            // The home scene has been unloaded by now; clearing the pointers turns a late use into
            // a null that tests can check.
            home = HomeScene{};
            // The level session itself, played by the bot through the on-screen controls.
            FrontEndTrackOptions o;
            o.autoplay = true;
            std::string error;
            // A failed assertion here returns from this lambda and not from the test, so the tests
            // still check the session pointer themselves.
            ASSERT_TRUE(BuildFrontEndTrack(e, tracks, o, track, error)) << error;
        });
        engine->LoadSceneNow(SceneIndex::garageSceneIndex);
        // Gives the menu time to start and come in, so that a test can tap it straight away.
        Frames(40);
    }
    // The engine goes first, while the ad provider, the catalogue and the save that its components
    // use still exist.
    ~FrontEnd() {
        Input::Reset(true);
        engine.reset();
        AdsUtility::SetProvider(nullptr);
        ArchiveAssetCollection::Reset();
        UserData::Unload();
    }
    void Frames(int n) { engine->RunFrames(n); }
    // Runs frames until done() holds (at most limit frames); whether it came.
    template <class F>
    bool Until(F done, int limit) {
        // Tests the condition before running a frame, so one that already holds costs no time, and
        // once more after the last frame.
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }
    // The centre in screen pixels, the same space the synthetic touches use.
    static Vec2 At(SceneObject* o) { return RectTransform::Of(*o)->ScreenBounds().Center(); }
    // The left, right and lower edges must lie inside the screen, so a car frame cut off at the
    // side counts as hidden and gets scrolled to.
    bool OnScreen(SceneObject* o) const {
        const UIRect b = RectTransform::Of(*o)->ScreenBounds();
        return b.x >= 0 && b.x + b.width <= float(ui->ScreenWidth()) && b.y >= 0;
    }
    // Press and release fall in separate frames, so the UI sees the finger down before it sees it
    // lifted.
    void Tap(Vec2 p) {
        Input::FeedTouch(1, TouchPhase::Began, p);
        Frames(1);
        Input::FeedTouch(1, TouchPhase::Ended, p);
        Frames(1);
    }
    void Tap(SceneObject* o) {
        ASSERT_NE(o, nullptr);
        Tap(At(o));
    }
    // Sends a touch to the control's place on the screen instead of calling its handler, so an
    // overlay in front of it takes the tap as it would from a player. A failed assertion leaves
    // this helper but not the calling test.
    void TapIn(Component* screen, const std::string& name) {
        SceneObject* o = Find(&screen->Owner(), name);
        ASSERT_NE(o, nullptr) << name;
        ASSERT_TRUE(o->ActiveInHierarchy()) << name << " is not shown";
        Tap(o);
    }
    // Moves in equal steps, one per frame, and the last one lands exactly on the target: with 8
    // steps the first covers an eighth of the way.
    void Drag(Vec2 from, Vec2 to, int steps = 8) {
        Input::FeedTouch(1, TouchPhase::Began, from);
        Frames(1);
        for (int i = 1; i <= steps; ++i) {
            Input::FeedTouch(1, TouchPhase::Moved, from + (to - from) * (float(i) / steps));
            Frames(1);
        }
        Input::FeedTouch(1, TouchPhase::Ended, to);
        Frames(1);
    }
    void OpenGarage() {
        TapIn(home.menu, "Garage");
        Frames(60);
        ASSERT_TRUE(home.garageUI->IsActive());
    }
    // Brings a car's frame into view by pressing the frames towards it, then presses it.
    void ShowCar(const std::string& id) {
        SceneObject* frame = Find(&home.garageUI->Owner(), "Frame_" + id);
        ASSERT_NE(frame, nullptr);
        // The frames carry catalogue indices, so comparing this one with the first visible frame
        // tells which way to scroll.
        const int target = ArchiveAssetCollection::Instance().GetCarIndex(id);
        // Gives up after 20 presses if the row never brings the frame into view; the check at the
        // end then reports the wrong car.
        for (int guard = 0; guard < 20 && !OnScreen(frame); ++guard) {
            SceneObject *first = nullptr, *last = nullptr;
            int firstIndex = -1;
            // Finds the outermost visible frames, relying on the list being in catalogue order.
            for (CarUIFrame* f : home.garageUI->carUIFrames)
                if (OnScreen(&f->Owner())) {
                    if (!first) {
                        first = &f->Owner();
                        firstIndex = f->index;
                    }
                    last = &f->Owner();
                }
            ASSERT_NE(last, nullptr);
            // Pressing an edge frame scrolls the row that way. With cars 2 to 5 visible and 8
            // wanted, 5 is pressed and the visible range is worked out anew after the scroll.
            Tap(target < firstIndex ? first : last);
            Frames(30);
        }
        Tap(frame);
        Frames(30);
        // Confirms that the tap selected this car, since the tests go on to press the buttons that
        // belong to it.
        ASSERT_EQ(home.garageUI->currentCarFrame->id, id);
    }
};

}  // namespace

// A fresh save owns four cars and has reached level 1, so the counters read 4 of the catalogue's
// size and 1 of 30.
TEST(FrontEnd, AFreshPlayerSeesTheHomeMenuWithItsCounters) {
    FrontEnd fe;
    ASSERT_NE(fe.home.menu, nullptr);
    EXPECT_TRUE(fe.home.menu->IsActive());
    const int cars = int(ArchiveAssetCollection::Instance().cars.size());
    EXPECT_EQ(fe.home.menu->textUnlockCar->text, "4/" + std::to_string(cars));
    EXPECT_EQ(fe.home.menu->textUnlockMap->text, "1/30");
    // The display car is the owned car last shown, on the turntable with its shadow.
    EXPECT_EQ(fe.home.garage->currentCarIndex, 0);
    ASSERT_NE(fe.home.garage->currentCar, nullptr);
    EXPECT_TRUE(fe.home.garage->carShadowTransform->Owner().ActiveSelf());
    EXPECT_TRUE(TempGlobalEvent::garageReady);

    struct Case {
        int level;
        const char* text;
    };
    // The map counter stops at the number of tracks: level 45 still shows 30/30. The save is
    // changed directly, so the texts have to be refreshed by hand.
    for (Case c : {Case{2, "2/30"}, Case{30, "30/30"}, Case{45, "30/30"}}) {
        UserData::current->level = c.level;
        fe.home.menu->UpdateTexts();
        EXPECT_EQ(fe.home.menu->textUnlockMap->text, c.text) << c.level;
    }
}

// The rule under test: margins of 130 on both sides with the remaining width shared by the three
// gaps, or, if the buttons do not fit, no gaps and the row centred. Both a wide and a tall screen
// are tried.
TEST(FrontEnd, TheBottomRowIsLaidOutAcrossTheMenu) {
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{720, 1280}}) {
        FrontEnd fe(w, h);
        HomeMenuUIController* m = fe.home.menu;
        RectTransform* row[4] = {m->rewardButtonRectTransform, m->shopButtonRectTransform, m->vippackButtonRectTransform,
                                 m->garageButtonRecetTransform};
        const float W = m->buttonRowParent->Rect().width;
        float S = 0;
        for (RectTransform* r : row) S += r->sizeDelta.x;
        // 260 is the two margins together. If W were 1280 and S 800, the gap would be 73.3; if W
        // were 720, it would be negative and the row would start at -40, equally far out on both
        // sides.
        const float gap = (W - 260 - S) / 3;
        const float left = gap >= 0 ? 130.0f : (W - S) * 0.5f;
        EXPECT_NEAR(row[0]->anchoredPosition.x - row[0]->sizeDelta.x / 2, left, 0.5f) << w << "x" << h;
        for (int i = 1; i < 4; ++i) {
            const float between = (row[i]->anchoredPosition.x - row[i]->sizeDelta.x / 2) - (row[i - 1]->anchoredPosition.x + row[i - 1]->sizeDelta.x / 2);
            EXPECT_NEAR(between, std::max(0.0f, gap), 0.5f);
            EXPECT_EQ(row[i]->anchoredPosition.y, row[0]->anchoredPosition.y);
        }
    }
}

// Follows a purchase from the tap through the fly-round and back: the save changes at once, while
// the screen hides, the effect camera plays its shots and the garage returns.
TEST(FrontEnd, UnlockingACarForCashPaysItAddsItAndFliesRoundIt) {
    FrontEnd fe(1280, 720, [](UserData& u) { u.cash = 5000; });
    fe.OpenGarage();
    fe.ShowCar("car_6");  // 3,000 cash
    GarageUIController* g = fe.home.garageUI;
    EXPECT_TRUE(g->buttonUnlockCash->Owner().ActiveSelf());
    EXPECT_FALSE(g->buttonUnlockAds->Owner().ActiveSelf()) << "a car with a cash price shows no ad button";
    EXPECT_EQ(g->textUnlockCash->text, "3,000");
    fe.TapIn(g, "UnlockCash");
    UserData& u = *UserData::current;
    // 5,000 less the price of 3,000, charged before the effect has played.
    EXPECT_EQ(u.cash, 2000);
    // The new car goes to the end of both the owned and the selected list, and gets its own
    // customization record.
    EXPECT_EQ(u.carData.carIds.back(), "car_6");
    EXPECT_EQ(u.carData.selectedCarIds.back(), "car_6");
    EXPECT_NE(u.carData.GetCustomizeProperty("car_6"), nullptr);
    // Indices count from zero, so car_6 is number 5.
    EXPECT_EQ(u.carData.currentCarShownIndex, 5);
    // The screen steps aside while the camera flies round the new car, then comes back.
    EXPECT_TRUE(g->IsUnlockEffectPlaying());
    fe.Frames(30);
    EXPECT_FALSE(g->IsActive());
    EXPECT_FALSE(fe.home.unlockEffect->GlowShown()) << "no glow before the cut";
    fe.Frames(40);
    EXPECT_TRUE(fe.home.unlockEffect->GlowShown()) << "the effect camera glows during the shots";
    EXPECT_EQ(fe.home.unlockEffect->camera->ImagePasses().size(), 1u);
    // With the 70 frames before, this waits 730 frames, enough for the whole effect to finish and
    // the screen to come back.
    fe.Frames(660);
    EXPECT_FALSE(g->IsUnlockEffectPlaying());
    EXPECT_FALSE(fe.home.unlockEffect->GlowShown());
    EXPECT_TRUE(fe.home.unlockEffect->camera->ImagePasses().empty()) << "the glow's pass goes with the effect";
    // Three shots have two cuts between them, which matches the two flashes.
    EXPECT_EQ(fe.home.unlockEffect->ShotsPlayed(), 3);
    EXPECT_EQ(fe.home.unlockEffect->FlashesPlayed(), 2);
    EXPECT_TRUE(g->IsActive());
    EXPECT_TRUE(fe.home.unlockEffect->mainCamera->Owner().ActiveSelf());
    // The car is owned now, so Customize takes the place of the unlock button.
    EXPECT_TRUE(g->buttonCustomize->Owner().ActiveSelf());
    EXPECT_FALSE(g->buttonUnlockCash->Owner().ActiveSelf());
}

// With 2,999 cash the car is out of reach by one. A failed purchase must leave cash and lists
// alone, play no effect and open the offer that fits the currency: the cash popup for cash, the
// shop for diamonds.
TEST(FrontEnd, ACarThePlayerCannotAffordStaysLockedAndOffersCash) {
    FrontEnd fe(1280, 720, [](UserData& u) {
        u.cash = 2999;
        u.diamond = 10;
    });
    fe.OpenGarage();
    fe.ShowCar("car_6");
    fe.TapIn(fe.home.garageUI, "UnlockCash");
    UserData& u = *UserData::current;
    EXPECT_EQ(u.cash, 2999);
    EXPECT_FALSE(Has(u.carData.carIds, "car_6"));
    EXPECT_TRUE(fe.home.cashPopup->shown) << "the cash reward popup opens";
    EXPECT_FALSE(fe.home.shop->shown);
    EXPECT_FALSE(fe.home.garageUI->IsUnlockEffectPlaying());
    // Closed first, so that the popup does not lie over the garage taps that follow and its state
    // can be checked again.
    fe.home.cashPopup->Close();
    // Diamonds: the shop opens instead; customize is ignored on a locked car.
    fe.ShowCar("car_10");
    fe.TapIn(fe.home.garageUI, "UnlockDiamond");
    EXPECT_EQ(u.diamond, 10);
    EXPECT_TRUE(fe.home.shop->shown) << "the shop opens";
    EXPECT_FALSE(fe.home.cashPopup->shown);
    EXPECT_FALSE(fe.home.garageUI->buttonCustomize->Owner().ActiveSelf());
    // Called directly because the button is hidden; this shows that the method itself refuses a
    // locked car.
    fe.home.garageUI->EnterCustomize();
    EXPECT_TRUE(fe.home.garageUI->IsActive());
}

// The ads watched are counted per car in the save. Two of three change the label and leave the car
// locked, and the third one unlocks it.
TEST(FrontEnd, AdsUnlockACarOnTheLastNeededAd) {
    FrontEnd fe;
    fe.OpenGarage();
    fe.ShowCar("car_5");  // three watched ads
    GarageUIController* g = fe.home.garageUI;
    EXPECT_TRUE(g->buttonUnlockAds->Owner().ActiveSelf());
    EXPECT_EQ(g->textUnlockAds->text, "0/3");
    fe.TapIn(g, "UnlockAds");
    fe.Frames(10);
    EXPECT_EQ(g->textUnlockAds->text, "1/3");
    fe.TapIn(g, "UnlockAds");
    fe.Frames(10);
    EXPECT_FALSE(Has(UserData::current->carData.carIds, "car_5"));
    // No extra frames are needed here: the ad reports its end within the tap, and the unlock
    // follows in the same call.
    fe.TapIn(g, "UnlockAds");
    EXPECT_TRUE(Has(UserData::current->carData.carIds, "car_5"));
    EXPECT_EQ(UserData::current->adsData.GetRewardedAdsCount("car_5"), 3);
    EXPECT_EQ(fe.ads->rewarded, (std::vector<std::string>{"unlock_car", "unlock_car", "unlock_car"}));
}

// At most six cars are selected at a time. Starting from four, car_6 and car_7 fill the list, and
// car_8 pushes out the one at the front.
TEST(FrontEnd, ASeventhSelectedCarDropsTheOldest) {
    FrontEnd fe(1280, 720, [](UserData& u) { u.cash = 100000; });
    UserData& u = *UserData::current;
    ASSERT_EQ(u.carData.selectedCarIds.size(), 4u);
    // A copy and not a reference, because the first entry is erased from the list later on.
    const std::string oldest = u.carData.selectedCarIds.front();
    fe.OpenGarage();
    for (const char* id : {"car_6", "car_7", "car_8"}) {
        fe.ShowCar(id);
        fe.TapIn(fe.home.garageUI, "UnlockCash");
        // Waits until the garage is back, as the next car cannot be picked while the effect plays.
        fe.Frames(720);  // the fly-through
        ASSERT_TRUE(fe.home.garageUI->IsActive());
    }
    EXPECT_EQ(u.carData.selectedCarIds.size(), 6u);
    EXPECT_FALSE(Has(u.carData.selectedCarIds, oldest)) << "the oldest selection went";
    EXPECT_EQ(u.carData.selectedCarIds.back(), "car_8");
    for (CarUIFrame* f : fe.home.garageUI->carUIFrames)
        if (f->id == oldest) {
            EXPECT_FALSE(f->selectObject->ActiveSelf());
        }
    // Selecting it again drops the next oldest and shows the Select button no more.
    fe.ShowCar(oldest);
    // The dropped car is still owned, so it offers Select and not an unlock.
    EXPECT_TRUE(fe.home.garageUI->buttonSelected->Owner().ActiveSelf());
    // Whichever car is now at the front is the next to go; it is read before the tap changes the
    // list.
    const std::string next = u.carData.selectedCarIds.front();
    fe.TapIn(fe.home.garageUI, "Select");
    EXPECT_EQ(u.carData.selectedCarIds.back(), oldest);
    EXPECT_FALSE(Has(u.carData.selectedCarIds, next));
    EXPECT_FALSE(fe.home.garageUI->buttonSelected->Owner().ActiveSelf());
}

// Follows one colour from the picker to the display car, the save, its JSON text and the car in
// the track session. A change costs 100 cash on confirmation, so the 250 at the start pays for the
// first confirmed one.
TEST(FrontEnd, PaintingACarGoesIntoTheSaveAndOntoTheTrack) {
    FrontEnd fe(1280, 720, [](UserData& u) { u.cash = 250; });
    fe.OpenGarage();
    fe.TapIn(fe.home.garageUI, "Customize");
    fe.Frames(40);
    ASSERT_TRUE(fe.home.customize->IsActive());
    UserData& u = *UserData::current;
    const std::string id = ArchiveAssetCollection::Instance().cars[0].id;
    // The save's own record, shared with the cars built from it; a change to it shows here without
    // being fetched again.
    auto record = u.carData.GetCustomizeProperty(id);
    ASSERT_NE(record, nullptr);
    const Color before = record->mainColor;
    CarCustomizeKeeper* keeper = fe.home.garage->CurrentKeeper();
    // Reads the paint from the renderer's property block, so it tells what is displayed and not
    // what is stored. A block without the colour gives a fully transparent black.
    auto shownPaint = [&] {
        MaterialPropertyBlock b;
        keeper->renderer->GetPropertyBlock(b, keeper->materialIndex);
        return b.GetColor("_MainColor", Color(0, 0, 0, 0));
    };

    // A preview closed with the back button puts the paint back and charges nothing.
    fe.TapIn(fe.home.customize, "Paint");
    fe.Frames(40);
    ASSERT_TRUE(fe.home.color->IsActive());
    SceneObject* hue = Find(&fe.home.color->Owner(), "Hue");
    SceneObject* sv = Find(&fe.home.color->Owner(), "SV");
    const UIRect hb = RectTransform::Of(*hue)->ScreenBounds();
    // The slider covers 360 degrees, so 0.6 of its width is a hue of 216.
    fe.Drag(FrontEnd::At(hue), Vec2(hb.x + hb.width * 0.6f, hb.Center().y));  // towards blue
    const Color preview = shownPaint();
    EXPECT_GT(preview.b, 0.5f) << "the display car shows the colour at once";
    // The preview touches just the renderer, and so Back can restore the paint from the record.
    EXPECT_EQ(record->mainColor, before) << "the record is untouched while previewing";
    fe.TapIn(fe.home.color, "Back");
    fe.Frames(40);
    EXPECT_EQ(shownPaint(), before);
    EXPECT_EQ(u.cash, 250);
    ASSERT_TRUE(fe.home.customize->IsActive()) << "back to the customize hub";

    // Confirmed: 100 cash, the record (the save's own object) and the display car agree.
    fe.TapIn(fe.home.customize, "Paint");
    fe.Frames(40);
    const UIRect sb = RectTransform::Of(*sv)->ScreenBounds();
    // 0.35 of the width is a hue of 126 degrees.
    fe.Drag(FrontEnd::At(hue), Vec2(hb.x + hb.width * 0.35f, hb.Center().y));  // green
    // Saturation runs across and value upwards, so this picks about 0.9 and 0.8: the green channel
    // ends near 0.8 and the red near 0.08.
    fe.Drag(sb.Center(), Vec2(sb.x + sb.width * 0.9f, sb.y + sb.height * 0.8f));
    const Color chosen = fe.home.color->colorPicker->GetColor();
    fe.TapIn(fe.home.color, "Apply");
    fe.Frames(40);
    // One charge of 100 from 250; the cancelled preview before it cost nothing.
    EXPECT_EQ(u.cash, 150);
    EXPECT_EQ(record->mainColor, chosen);
    EXPECT_GT(chosen.g, chosen.r);
    EXPECT_EQ(shownPaint(), chosen);
    EXPECT_NE(u.ToJsonText().find("\"mainColor\""), std::string::npos);
    // Writes the save to text and reads it into a separate object, so the colour found there has
    // really been through the file format.
    const auto saved = UserData::FromJsonText(u.ToJsonText());
    ASSERT_NE(saved, nullptr);
    auto savedRecord = saved->carData.GetCustomizeProperty(id);
    ASSERT_NE(savedRecord, nullptr);
    EXPECT_NEAR(savedRecord->mainColor.g, chosen.g, 1e-5f);

    // Not enough for another change: nothing charged, nothing written, the popup opens.
    fe.TapIn(fe.home.customize, "Wheels");
    fe.Frames(40);
    fe.TapIn(fe.home.rim, "Next");
    fe.Frames(5);
    // Taken after the Next press, which is a preview and has not yet changed the record.
    const std::string wheelBefore = record->wheelId;
    // One short of the price of 100.
    u.cash = 99;
    fe.TapIn(fe.home.rim, "Apply");
    EXPECT_EQ(u.cash, 99);
    EXPECT_EQ(record->wheelId, wheelBefore);
    EXPECT_TRUE(fe.home.cashPopup->shown);

    // On the track the session parks the same car, built from the same record.
    LevelSelection::selectedLevelIndex = 0;
    // Goes straight to the loading screen, past the map and the garage. The level has to be
    // selected before this, as the track scene reads it.
    LoadingUIController::Instance()->PlayLoadingSceneTransition(SceneIndex::trackSceneIndex, "load_track");
    ASSERT_TRUE(fe.Until([&] { return fe.track.session != nullptr; }, 200));
    Vantor* session = fe.track.session;
    // The home scene and its display car are gone by now. The session brings in its cars after it
    // has been created, so they are waited for separately.
    ASSERT_TRUE(fe.Until([&] { return !session->carControllers.empty(); }, 200));
    Velk_CarController* painted = nullptr;
    // Ids and controllers belong together by position. Both sizes bound the loop, because there
    // can be fewer controllers than ids while cars are still loading.
    for (size_t i = 0; i < session->loadedCarIds.size() && i < session->carControllers.size(); ++i)
        if (session->loadedCarIds[i] == id) painted = session->carControllers[i].Get();
    ASSERT_NE(painted, nullptr) << id << " is among the cars on the start platform";
    auto* trackKeeper = painted->Owner().GetComponent<CarCustomizeKeeper>();
    ASSERT_NE(trackKeeper, nullptr);
    // The keeper's record and the renderer are checked separately: the first shows that the save
    // was used, the second that the paint was applied.
    EXPECT_EQ(trackKeeper->property->mainColor, chosen);
    MaterialPropertyBlock b;
    trackKeeper->renderer->GetPropertyBlock(b, trackKeeper->materialIndex);
    EXPECT_EQ(b.GetColor("_MainColor", Color(0, 0, 0, 0)), chosen);
}

// Wheels follow the same pattern as paint: Next changes the display car, Back restores it from the
// record, and Apply writes the record and charges for it.
TEST(FrontEnd, WheelsAndRideHeightPreviewAndConfirm) {
    FrontEnd fe(1280, 720, [](UserData& u) { u.cash = 1000; });
    // Opened from the home menu and not from the garage, which decides where Back leads at the
    // end.
    fe.home.menu->EnterCustomize();
    fe.Frames(40);
    fe.TapIn(fe.home.customize, "Wheels");
    fe.Frames(40);
    const auto& catalogue = ArchiveAssetCollection::Instance();
    auto record = UserData::current->carData.GetCustomizeProperty(catalogue.cars[0].id);
    // Looks for the wheel mounted at the first wheel position and gives its set id, or an empty
    // string if none is mounted there.
    auto shownWheel = [&] {
        auto* visuals = fe.home.garage->currentCar->GetComponent<CarVisualKeeper>();
        for (Transform* t : visuals->wheelPositions[0]->GetTransform().Children())
            if (auto* w = t->Owner().GetComponent<WheelVisual>()) return w->wheelSetId;
        return std::string();
    };
    const std::string start = record->wheelId;
    EXPECT_EQ(shownWheel(), start);
    fe.TapIn(fe.home.rim, "Next");
    fe.Frames(5);
    EXPECT_NE(shownWheel(), start) << "the new wheel set is on the display car";
    EXPECT_EQ(record->wheelId, start);
    fe.TapIn(fe.home.rim, "Back");  // not confirmed: the old set comes back
    fe.Frames(40);
    EXPECT_EQ(shownWheel(), start);
    fe.TapIn(fe.home.customize, "Wheels");
    fe.Frames(40);
    fe.TapIn(fe.home.rim, "Next");
    // Calls the slider's handler directly; the ride height stays a preview until Apply, like the
    // wheels.
    fe.home.rim->OnSuspensionChange(0.6f);
    fe.TapIn(fe.home.rim, "Apply");
    fe.Frames(60);
    // One press of Next leads to the entry after the starting one. A set that is not in the
    // catalogue counts as the first, so an index of -1 becomes 0 and the expected entry is number
    // 1.
    EXPECT_EQ(record->wheelId, catalogue.wheels[size_t(std::max(0, catalogue.GetWheelIndex(start)) + 1)].id);
    EXPECT_FLOAT_EQ(record->suspension, 0.6f);
    // Wheels and ride height were confirmed together and cost 100 once: 1,000 becomes 900.
    EXPECT_EQ(UserData::current->cash, 900);
    EXPECT_EQ(shownWheel(), record->wheelId);
    // Leaving customization opened from the home menu returns to the home view.
    fe.TapIn(fe.home.customize, "Back");
    fe.Frames(60);
    EXPECT_TRUE(fe.home.menu->IsActive());
}

// Plays the whole way in: map, level, garage in play mode, loading screen, track scene and the
// start of the session.
TEST(FrontEnd, AnUnlockedLevelOnTheMapLeadsThroughTheGarageIntoIt) {
    FrontEnd fe(1280, 720, [](UserData& u) { u.level = 2; });
    fe.TapIn(fe.home.menu, "Play");
    fe.Frames(80);
    MapUIController* map = fe.home.map;
    ASSERT_TRUE(map->IsActive());
    ASSERT_EQ(map->trackViews.size(), size_t(fe.tracks->Count()));
    EXPECT_EQ(map->trackViews[0]->textTitle->text, "TRACK 1");
    // At level 2 the entries 0 and 1 are open. Entry 2 comes next and can be unlocked, while 3 is
    // locked without that offer.
    EXPECT_FALSE(map->trackViews[1]->locked);
    EXPECT_TRUE(map->trackViews[2]->locked);
    EXPECT_TRUE(map->trackViews[2]->IsUnlockable());
    EXPECT_FALSE(map->trackViews[3]->IsUnlockable());
    fe.Tap(&map->trackViews[1]->Owner());
    // The tap stores the zero-based index, which the track scene reads later; the level itself
    // does not load yet.
    EXPECT_EQ(LevelSelection::selectedLevelIndex, 1);
    EXPECT_FALSE(map->IsActive());
    fe.Frames(90);
    ASSERT_TRUE(fe.home.garageUI->IsActive()) << "the garage opens in play mode";
    // False while the garage serves as the last stop before a level, which is why it shows Play
    // and not Ready.
    EXPECT_FALSE(TempGlobalEvent::garageReady);
    EXPECT_TRUE(fe.home.garageUI->playButtonRectTransform->Owner().ActiveSelf());
    EXPECT_FALSE(fe.home.garageUI->readyButtonRectTransform->Owner().ActiveSelf());
    fe.TapIn(fe.home.garageUI, "Play");
    EXPECT_EQ(fe.trackLoads, 1);
    ASSERT_TRUE(fe.Until([&] { return fe.track.session != nullptr; }, 200)) << "the track scene was built";
    EXPECT_EQ(fe.engine->ActiveSceneIndex(), SceneIndex::trackSceneIndex);
    Vantor* session = fe.track.session;
    EXPECT_EQ(fe.track.levelIndex, 1);
    // Index 1 is the level with number 2, since the track data counts from one.
    EXPECT_EQ(session->levelIndex, 1);
    ASSERT_NE(session->data, nullptr);
    EXPECT_EQ(session->data->number, 2);
    // Arrived: the loading screen clears, the intro is skipped and a character walks to a car.
    ASSERT_TRUE(fe.Until([&] { return session->state == SessionState::OnFoot; }, 900)) << SessionStateName(session->state);
    EXPECT_FALSE(LoadingUIController::Instance()->IsRunning());
    EXPECT_GE(fe.track.bot->chooses, 1);
}

// At level 1 entry 1 is the next to unlock and entry 2 is further off. Tapping either leaves the
// map open and the selection at -1; the ad button of entry 1 raises the level and moves the offer
// on to entry 2.
TEST(FrontEnd, ALockedLevelDoesNotOpenAndOneAdUnlocksTheNext) {
    FrontEnd fe;
    fe.home.menu->Play();
    fe.Frames(80);
    MapUIController* map = fe.home.map;
    ASSERT_TRUE(map->trackViews[2]->locked);
    fe.Tap(&map->trackViews[2]->Owner());  // locked, not unlockable
    fe.Frames(5);
    EXPECT_TRUE(map->IsActive());
    EXPECT_EQ(LevelSelection::selectedLevelIndex, -1);
    fe.Tap(&map->trackViews[1]->Owner());  // locked too, only its ad button acts
    fe.Frames(5);
    EXPECT_TRUE(map->IsActive());
    EXPECT_EQ(LevelSelection::selectedLevelIndex, -1);
    fe.TapIn(map->trackViews[1], "Unlock");
    // Holds right after the tap, because the test provider reports the ad as watched within the
    // call.
    EXPECT_EQ(UserData::current->level, 2);
    EXPECT_FALSE(map->trackViews[1]->locked);
    EXPECT_TRUE(map->trackViews[2]->IsUnlockable());
    // The back button of a first session closes the map at once.
    fe.TapIn(map, "Back");
    fe.Frames(60);
    EXPECT_FALSE(map->IsActive());
    EXPECT_TRUE(fe.home.menu->IsActive());
}

TEST(FrontEnd, ComingBackFromATrackSkipsTheStartUpWork) {
    FrontEnd fe;
    // Both flags belong to the process and not to the scene, so they still hold when the home
    // scene is built a second time.
    EXPECT_FALSE(HomeSceneController::userDataFirstLoaded);
    EXPECT_TRUE(HomeSceneController::playSceneLoaded);
    // A record swapped into the catalogue by the first start is not matched again.
    auto record = UserData::current->carData.carCustomizeKeepers.front();
    // Builds the home scene again in the same process, as on the way back from a track; catalogue
    // and save stay as they are.
    fe.engine->LoadSceneNow(SceneIndex::garageSceneIndex);
    fe.Frames(20);
    EXPECT_EQ(UserData::current->carData.carCustomizeKeepers.front(), record);
    EXPECT_TRUE(fe.home.menu->IsActive());
    // Save and catalogue must share one record object, as otherwise a change made in the garage
    // would not reach the save.
    EXPECT_EQ(ArchiveAssetCollection::Instance().GetCars(record->carId)->property, record);
}

// The longest path: start-up screen, first track, three tutorial steps, the win and the way home.
// The bot plays through the on-screen controls, so the tutorial's overlay stops its taps just as
// it would a player's.
TEST(FrontEnd, ABrandNewPlayerGoesFromTheLoadingScreenIntoTheFirstTrackAndHomeAfterTheWin) {
    // The last argument turns on the start-up screen, which is still holding when the
    // constructor's frames have run.
    FrontEnd fe(1280, 720, nullptr, true);
    UserData& u = *UserData::current;
    ASSERT_EQ(u.level, 1);
    // The product's remote configuration sends a brand-new player straight to track 1.
    ASSERT_TRUE(RemoteConfigControl::forcePlayFirstSession);
    LoadingUIController* loading = LoadingUIController::Instance();
    EXPECT_TRUE(loading->IsRunning()) << "the start-up loading screen is up";
    ASSERT_TRUE(fe.Until([&] { return fe.track.session != nullptr; }, 120)) << "the first track was built behind the loading screen";
    Vantor* session = fe.track.session;
    EXPECT_EQ(fe.track.levelIndex, 0);
    EXPECT_EQ(session->levelIndex, 0);
    EXPECT_EQ(fe.engine->ActiveSceneIndex(), SceneIndex::trackSceneIndex);
    // Blanked when the track scene is built, and never filled if the home scene was not shown.
    EXPECT_FALSE(fe.home.menu) << "no home menu on the way in";

    // The tutorial: each step blocks touches while it comes in, then presses the real control.
    UITutorialController* t = fe.track.tutorial;
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(fe.Until([&] { return t->CurrentStep() == 1; }, 1500)) << SessionStateName(session->state);
    EXPECT_EQ(session->state, SessionState::Choosing);
    EXPECT_TRUE(t->Blocking());
    // Long enough for the step to fade in, and for the bot to tap CHOOSE, which must have no
    // effect.
    fe.Frames(60);
    EXPECT_FALSE(t->Blocking());
    EXPECT_EQ(session->state, SessionState::Choosing) << "the bot's own tap on CHOOSE did not get through the overlay";
    // The highlight frame lies over the real button and passes the press on to it.
    fe.TapIn(t, "Highlight");
    fe.Frames(3);
    EXPECT_EQ(session->state, SessionState::OnFoot) << "the carousel chose its character";
    // The bot walks to a car; its tap on ENTER lands on the step's frame over the real button.
    ASSERT_TRUE(fe.Until([&] { return t->CurrentStep() == 2; }, 120));
    ASSERT_TRUE(fe.Until([&] { return session->state == SessionState::Driving; }, 1800)) << SessionStateName(session->state);
    // Waits for the end of the fade as well, because a tap during it would be swallowed.
    ASSERT_TRUE(fe.Until([&] { return t->CurrentStep() == 3 && !t->Blocking(); }, 400));
    // The last step has no button to press: a tap in the middle of the screen ends the tutorial.
    fe.Tap(Vec2(640, 360));
    EXPECT_FALSE(t->Owner().ActiveSelf());

    // The bot's autopilot wins; the reward is paid and the next track opens.
    ASSERT_TRUE(fe.Until([&] { return session->state == SessionState::Won; }, 60 * 120)) << SessionStateName(session->state);
    // Winning the first level opens the second, which the home map counter shows at the end as
    // 2/30.
    EXPECT_EQ(u.level, 2);
    EXPECT_GT(u.cash, 0);
    ASSERT_TRUE(fe.Until([&] { return session->ui.complete && session->ui.complete->IsActive(); }, 900));
    fe.Frames(60);
    fe.TapIn(session->ui.complete, "Home");
    // The menu pointer stays null until the home scene has been built again, so it is tested
    // before it is used.
    ASSERT_TRUE(fe.Until([&] { return fe.engine->ActiveSceneIndex() == SceneIndex::garageSceneIndex && fe.home.menu && fe.home.menu->IsActive(); }, 600));
    EXPECT_EQ(fe.home.menu->textUnlockCar->text, "4/" + std::to_string(ArchiveAssetCollection::Instance().cars.size()));
    EXPECT_EQ(fe.home.menu->textUnlockMap->text, "2/30");
}

// The remote flags can change after the home scene has started (a fetch that comes in while
// the start-up screen holds, or later): the front end decides on the values in force when it
// decides, not on the ones it found at the start.
TEST(FrontEnd, RemoteFlagsThatChangeAfterTheStartCountForTheNextDecision) {
    // Tries both values, so the off case proves that the flag is read late and the on case that
    // the path still works.
    for (bool served : {false, true}) {
        SCOPED_TRACE(served ? "served on" : "served off");
        {
            // The hold of 3 seconds outlasts the constructor's 40 frames, so the flag can be
            // changed while the screen is still up. The block ends before the next front end is
            // made, whose save and ad provider this one's destructor would otherwise remove.
            FrontEnd fe(1280, 720, nullptr, true, 3.0f);
            ASSERT_TRUE(LoadingUIController::Instance()->IsRunning());
            ASSERT_TRUE(RemoteConfigControl::forcePlayFirstSession) << "the product's value";
            RemoteConfigControl::forcePlayFirstSession = served;
            // The loading controller may be absent once its work is done, so it is checked before
            // it is asked.
            ASSERT_TRUE(fe.Until([&] { return !LoadingUIController::Instance() || !LoadingUIController::Instance()->IsRunning(); }, 600));
            fe.Frames(30);
            EXPECT_EQ(fe.track.session != nullptr, served) << "straight into the first track only when the flag is on";
            EXPECT_EQ(fe.engine->ActiveSceneIndex(), served ? SceneIndex::trackSceneIndex : SceneIndex::garageSceneIndex);
        }
        {
            // The constructor resets the remote flags, so the value served above does not carry
            // over to this part.
            FrontEnd fe;
            ASSERT_TRUE(RemoteConfigControl::tutorialEnabled) << "the product's value";
            RemoteConfigControl::tutorialEnabled = served;
            LevelSelection::selectedLevelIndex = 0;
            LoadingUIController::Instance()->PlayLoadingSceneTransition(SceneIndex::trackSceneIndex, "load_track");
            ASSERT_TRUE(fe.Until([&] { return fe.track.session != nullptr; }, 600));
            EXPECT_EQ(fe.track.tutorial != nullptr, served) << "the first track's tutorial follows the flag in force";
        }
    }
}

// Attaches the tutorial to a plain track scene without the front end or the bot, so the test makes
// the player's moves itself.
TEST(FrontEnd, TheTutorialFollowsTheLevelSessionOnTheFirstRun) {
    Input::Reset(true);
    UserData::Unload();
    UserData::Load(false);
    ASSERT_EQ(UserData::current->session, 1);  // a fresh save's first run
    Engine engine;
    engine.AddSystem<InputSystem>();
    engine.AddSystem<PhysicsWorld>()->SetGravity(Vec3(0, -9.8f, 0));
    UISystem::Ensure(engine).SetScreenSize(1280, 720);
    auto tracks = std::make_shared<TrackDataManager>(TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder()));
    TrackSceneOptions so;
    so.levelIndex = 0;
    TrackScene scene;
    std::string error;
    ASSERT_TRUE(BuildTrackScene(engine, tracks, so, scene, error)) << error;
    EXPECT_EQ(AttachSessionTutorial(engine, scene.session, false), nullptr) << "the remote flag off: no tutorial";
    UITutorialController* t = AttachSessionTutorial(engine, scene.session, true);
    ASSERT_NE(t, nullptr);
    // Runs until the intro has given way to the character choice, with a limit so that a stuck
    // session fails the next check instead of hanging.
    for (int i = 0; i < 1200 && scene.session->state != SessionState::Choosing; ++i) engine.RunFrames(1);
    ASSERT_EQ(scene.session->state, SessionState::Choosing);
    // The tutorial follows the session's state frame by frame, so it gets two frames to notice the
    // change.
    engine.RunFrames(2);
    EXPECT_EQ(t->CurrentStep(), 1);
    // Covers the step's fade, after which touches are let through.
    engine.RunFrames(60);
    EXPECT_FALSE(t->Blocking());
    t->OnTutorialButtonSelectCharacterClicked();  // presses the carousel's own choose button
    engine.RunFrames(5);
    EXPECT_EQ(scene.session->state, SessionState::OnFoot);
    engine.RunFrames(2);
    EXPECT_EQ(t->CurrentStep(), 2);
    UserData::Unload();
}
