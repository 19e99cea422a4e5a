// The home scene with the run's real services (the ad manager on house ads, the test store,
// analytics recording into the store), played with synthetic touches: the shop from the home
// menu, a pack bought and saved, the cash reward popup paid only for an ad watched to the
// end, and the named analytics events the garage, customization and a level record.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "content/builders/frontend/HomeScene.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/services/AdMediation.h"
#include "engine/services/Services.h"
#include "engine/store/KeyValueStore.h"
#include "engine/time/Time.h"
#include "engine/ui/UISystem.h"
#include "game/core/SceneIndex.h"
#include "game/core/SerializeEventHandler.h"
#include "game/core/TempGlobalEvent.h"
#include "game/core/TrackLevelGlobalEvent.h"
#include "game/core/UserData.h"
#include "game/frontend/ArchiveAssetCollection.h"
#include "game/frontend/CustomizeUIControllers.h"
#include "game/frontend/FrontEndServices.h"
#include "game/frontend/GarageUIController.h"
#include "game/frontend/HomeSceneController.h"
#include "game/frontend/LoadingUIController.h"
#include "game/frontend/MapUIController.h"
#include "game/services/AdManager.h"
#include "game/services/AdsUtility.h"
#include "game/services/GameServices.h"
#include "game/services/RemoteConfigControl.h"
#include "game/services/ShopAndPopups.h"
#include "game/services/Tracker.h"
#include "game/session/TrackDataManager.h"
#include "game/session/TrackScene.h"
#include "game/session/Vantor.h"
#include "game/ui/ControlsUIControllers.h"
#include "game/ui/TrackUIControllers.h"
#include "tests/engine/services/ServiceTestUtil.h"

using namespace vantor;
using nlohmann::json;

namespace {

// Searches the whole subtree for a name and returns the object that carries it. A null root gives
// null, so calls can be nested. Where a test dereferences the result at once, the name has to
// exist in the scene.
SceneObject* Find(SceneObject* root, const std::string& name) {
    Transform* t = root ? root->GetTransform().FindDeep(name) : nullptr;
    return t ? &t->Owner() : nullptr;
}

// One simulated run of the game, with its own store folder, the services started and both scenes
// registered. home and session point into the current scene: the garage builder clears session and
// the track builder empties home, so a wait that crosses a scene change has to check for null
// first. The scene lambdas capture this, so the object must not be moved.
struct ServicedFrontEnd {
    std::filesystem::path dir = test::FreshDir("shop-scenarios");
    std::unique_ptr<KeyValueStore> previousStore;
    std::unique_ptr<Engine> engine;
    UISystem* ui = nullptr;
    HomeScene home;
    Vantor* session = nullptr;
    std::shared_ptr<TrackDataManager> tracks;

    // prepare runs once the live profile can be dereferenced, but before GameServices::Start and
    // the first scene load, so what it writes into UserData or the store is in place when they
    // begin.
    explicit ServicedFrontEnd(std::function<void(UserData&)> prepare = nullptr) {
        // The store is swapped before anything else, so that the later steps work on the fresh
        // folder. SetCurrent hands back the previous store, which is kept here until the
        // destructor reinstates it.
        previousStore = KeyValueStore::SetCurrent(KeyValueStore::Open(dir));
        // This state is process-wide. Without the resets a test would inherit callbacks, flags and
        // balances from the one before it.
        Input::Reset(true);
        UserData::Unload();
        TrackerController::ResetForTests();
        RemoteConfigControl::ResetToDefaults();
        AdManager::ClearCallbacks();
        AdsUtility::SetProvider(nullptr);
        ArchiveAssetCollection::Reset();
        HomeSceneController::ResetProcessFlags();
        FrontEndServices::ResetRemoteFlags();
        // No level is chosen yet. The track builder clamps the index with max(0, index), so -1
        // would load level 0.
        LevelSelection::selectedLevelIndex = -1;
        Time::SetTimeScale(1.0f);

        ServiceSettings settings;
        // Short, fixed ad times make frame counts predictable. A rewarded ad lasts 3 s, so one
        // left at 1.0 s is early and one watched for 3.2 s is complete.
        settings.houseAds.loadDelaySeconds = 0.0;
        settings.houseAds.interstitialCloseAfter = 1.0;
        settings.houseAds.rewardedSeconds = 3.0;
        settings.analytics.enabled = true;
        settings.interstitialAdUnitId = "0123456789abcdef";
        settings.rewardedAdUnitId = "fedcba9876543210";
        settings.bannerAdUnitId = "00112233445566ff";
        Services::Start(settings, KeyValueStore::Current()->Path());

        engine = std::make_unique<Engine>();
        engine->AddSystem<InputSystem>();
        engine->AddSystem<ServicesSystem>(*engine);
        engine->AddSystem<PhysicsWorld>()->SetGravity(Vec3(0, -9.8f, 0));
        ui = &UISystem::Ensure(*engine);
        ui->SetScreenSize(1280, 720);
        tracks = std::make_shared<TrackDataManager>(TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder()));
        engine->RegisterScene(SceneIndex::garageSceneIndex, [this](Engine& e) {
            session = nullptr;
            HomeSceneOptions o;
            o.music = false;
            o.tracks = [this] { return tracks; };
            o.loadTrackScene = [] {
                LoadingUIController::Instance()->PlayLoadingSceneTransition(SceneIndex::trackSceneIndex, "load_track");
            };
            home = BuildHomeScene(e, o);
        });
        engine->RegisterScene(SceneIndex::trackSceneIndex, [this](Engine& e) {
            // Drops the pointers into the home scene that is being replaced, so a later wait on
            // home.menu can tell when that scene has been built again.
            home = HomeScene{};
            TrackSceneOptions o;
            o.levelIndex = std::max(0, LevelSelection::selectedLevelIndex);
            o.autoplay = true;
            o.frontEnd = true;
            TrackScene ts;
            std::string error;
            // ASSERT_TRUE leaves only this lambda. session then stays null after a home scene, and
            // the tests that wait for it run out of frames and fail.
            ASSERT_TRUE(BuildTrackScene(e, tracks, o, ts, error)) << error;
            session = ts.session;
            session->onBackHome = [] {
                LoadingUIController::Instance()->PlayLoadingSceneTransition(SceneIndex::garageSceneIndex, "load_garage");
            };
        });
        // What every run has before its first scene: the save's writer and the services'
        // components, all kept across scenes.
        SceneObject* save = engine->CreateObject("SerializeEventHandler");
        // The object is inactive while the component is added, so dontDestroyOnLoad is already set
        // when the handler becomes active.
        save->SetActive(false);
        save->AddComponent<SerializeEventHandler>()->dontDestroyOnLoad = true;
        save->SetActive(true);
        if (prepare) prepare(*UserData::current);
        GameServices::Start(*engine);
        engine->LoadSceneNow(SceneIndex::garageSceneIndex);
        Frames(40);
    }
    // The order matters. The engine goes first, while the services, store and profile its
    // components may use still exist. The fixture's own store comes back from SetCurrent as a
    // discarded temporary and is destroyed at the end of that statement, so the folder is removed
    // only after the store is gone.
    ~ServicedFrontEnd() {
        Input::Reset(true);
        engine.reset();
        Services::Stop();
        TrackerController::ResetForTests();
        RemoteConfigControl::ResetToDefaults();
        AdManager::ClearCallbacks();
        ArchiveAssetCollection::Reset();
        UserData::Unload();
        TempGlobalEvent::garageReady = false;
        TrackLevelGlobalEvent::ClearFlags();
        Time::SetTimeScale(1.0f);
        KeyValueStore::SetCurrent(std::move(previousStore));
        std::filesystem::remove_all(dir);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Frame(1.0f / 60.0f);
    }
    // Rounds to whole frames of the fixed 1/60 s step: 3.2 s gives int(192.5), which is 192
    // frames. Without the half, a product just under a whole number would lose a frame.
    void Seconds(double s) { Frames(int(s * 60.0 + 0.5)); }
    HouseAdProvider& House() { return *Services::HouseAds(); }
    HouseAdPresentation::Kind AdShowing() { return House().Presentation().kind; }

    // Presses and releases at the centre of the object's screen bounds, with a frame after each so
    // that the two phases arrive separately. The position is read once, so a moving object could
    // be missed; that is why the tests run frames after a screen change. A failed ASSERT here
    // leaves only Tap, not the calling test.
    void Tap(SceneObject* o) {
        ASSERT_NE(o, nullptr);
        ASSERT_TRUE(o->ActiveInHierarchy()) << o->name << " is not shown";
        const Vec2 p = RectTransform::Of(*o)->ScreenBounds().Center();
        Input::FeedTouch(1, TouchPhase::Began, p);
        Frames(1);
        Input::FeedTouch(1, TouchPhase::Ended, p);
        Frames(1);
    }
    void TapIn(Component* screen, const std::string& name) {
        ASSERT_NE(screen, nullptr);
        SceneObject* o = Find(&screen->Owner(), name);
        ASSERT_NE(o, nullptr) << name;
        Tap(o);
    }
    // The n-th pack card's buy button on a shop page (0 free reward, 1 cash, 2 diamonds).
    SceneObject* Buy(int page, int card) {
        // Pages and cards go by their order among the children. Children without a Buy object are
        // skipped, so Buy(1, 0) is the first card with a button on the cash page. Neither index is
        // checked, so both must exist.
        std::vector<SceneObject*> pages;
        for (Transform* t : Find(&home.shop->Owner(), "Strip")->GetTransform().Children()) pages.push_back(&t->Owner());
        std::vector<SceneObject*> buys;
        for (Transform* t : pages[size_t(page)]->GetTransform().Children())
            if (SceneObject* b = Find(&t->Owner(), "Buy")) buys.push_back(b);
        return buys[size_t(card)];
    }
    void ShowCar(const std::string& id) {
        // Tells the garage directly that the frame is in view instead of swiping the strip to it.
        home.garageUI->CarFrameShown(ArchiveAssetCollection::Instance().GetCarIndex(id));
        Frames(30);
        ASSERT_EQ(home.garageUI->currentCarFrame->id, id);
    }
    // The player's close button on the full-screen ad, once it can be closed.
    void CloseAd() {
        // Waits at most 600 frames (10 s) and stops at once if no ad is showing. A rewarded ad's
        // canClose has to turn true before its end, otherwise the early-close case would wait its
        // way to a full view.
        for (int i = 0; i < 600 && AdShowing() != HouseAdPresentation::Kind::None && !House().Presentation().canClose; ++i) Frames(1);
        House().Close();
        // Half a second also covers the delay of the reward, which comes 0.25 s after it is
        // earned. For a 3 s ad watched for 3.2 s it is due at about 3.25 s, within these frames.
        Frames(30);
    }
    // Frames until pred holds; interstitials on the way are watched and closed.
    bool RunUntil(const std::function<bool()>& pred, int maxFrames) {
        // pred is tested before each frame and once more after the last, so a condition that
        // already holds costs no frame. Rewarded ads are left alone here.
        for (int f = 0; f < maxFrames; ++f) {
            if (pred()) return true;
            if (AdShowing() == HouseAdPresentation::Kind::Interstitial && House().Presentation().canClose) House().Close();
            Frames(1);
        }
        return pred();
    }

    // The recorded events, oldest first, as {name, params}; ad impressions left out.
    std::vector<json> Events(const std::function<bool(const json&)>& keep = nullptr) const {
        std::vector<json> out;
        for (const auto& line : Services::Analytics()->DumpJsonLines()) {
            json j = json::parse(line);
            if (j["name"] == "paid_ad_impression") continue;
            json e = {{"name", j["name"]}, {"params", j["params"]}};
            // The prefix keeps a property apart from an event of the same name. It is added before
            // keep is called, so filters see names such as user_property:unlock_level.
            if (j["kind"] == "user_property") e["name"] = "user_property:" + j["name"].get<std::string>();
            if (!keep || keep(e)) out.push_back(e);
        }
        return out;
    }
    // Reads what is stored, not the live UserData. With nothing saved it gives an empty object
    // instead of a parse error.
    json SavedDocument() const { return json::parse(KeyValueStore::Current()->GetString(UserData::storeKey, "{}")); }
};

// Worked out at run time because the recorded value depends on the machine's network.
std::string Internet() { return Services::NetworkReachable() ? "_yes" : "_no"; }

// Builds the complete event. The tests compare it with ==, so an additional or missing parameter
// fails as well.
json RewardedEvent(const std::string& position, const std::string& result) {
    return {{"name", "ad_status"},
            {"params", {{"action_name", "_ads_reward"}, {"status_Ad_position", position}, {"status_result", result},
                        {"status_internet", Internet()}}}};
}

}  // namespace

// Follows one balance from step to step: 0 at the start, 1000 from the watched ad, 11,500 after
// the 10,500 pack. Each expected amount includes the earlier ones, so the steps can't be reordered
// freely.
TEST(ShopScenarios, FromHomeThroughTheShopAndTheCashRewardPopup) {
    ServicedFrontEnd fe;
    ASSERT_TRUE(Tracker::IsReady());
    ASSERT_NE(fe.home.shop, nullptr);
    EXPECT_EQ(ShopUIController::Active, fe.home.shop);
    EXPECT_EQ(RewardCashPopup::Active, fe.home.cashPopup);
    UserData& u = *UserData::current;
    ASSERT_EQ(u.cash, 0);
    // The banner is wanted from the first home scene on: the menu's row stands clear of it
    // (a banner is at most 70 pixels high).
    EXPECT_TRUE(AdsUtility::IsBannerVisible());
    for (const char* b : {"FreeCash", "Shop", "Customize", "Garage"})
        EXPECT_GE(RectTransform::Of(*Find(&fe.home.menu->Owner(), b))->ScreenBounds().y, 70.0f) << b;

    // Short of cash in the garage: the cash reward popup.
    fe.TapIn(fe.home.menu, "Garage");
    fe.Frames(60);
    fe.ShowCar("car_6");  // 3,000 cash
    fe.TapIn(fe.home.garageUI, "UnlockCash");
    ASSERT_TRUE(fe.home.cashPopup->shown);
    EXPECT_FALSE(fe.home.shop->shown);
    fe.Frames(10);
    SceneObject* popup = &fe.home.cashPopup->Owner();
    // An ad closed before its end pays nothing and leaves the popup up.
    fe.TapIn(fe.home.cashPopup, "Watch");
    ASSERT_EQ(fe.AdShowing(), HouseAdPresentation::Kind::Rewarded);
    fe.Seconds(1.0);
    fe.CloseAd();
    EXPECT_EQ(u.cash, 0);
    EXPECT_TRUE(fe.home.cashPopup->shown);
    EXPECT_TRUE(popup->ActiveSelf());
    // Watched to the end: 1000 cash and the popup closes.
    fe.TapIn(fe.home.cashPopup, "Watch");
    ASSERT_EQ(fe.AdShowing(), HouseAdPresentation::Kind::Rewarded);
    fe.Seconds(3.2);
    fe.CloseAd();
    EXPECT_EQ(u.cash, 1000);
    EXPECT_FALSE(fe.home.cashPopup->shown);
    EXPECT_FALSE(popup->ActiveSelf());
    EXPECT_EQ(fe.home.currencyPanel->textCash, "1000");
    EXPECT_EQ(fe.Events([](const json& e) { return e["name"] == "ad_status"; }),
              (std::vector<json>{RewardedEvent("free_rewards_cash", "_succeed")}))
        << "the early close records nothing";

    // Back home (first session: no interstitial on the way) and into the shop.
    fe.TapIn(fe.home.garageUI, "Back");
    fe.Frames(60);
    ASSERT_TRUE(fe.home.menu->IsActive());
    fe.TapIn(fe.home.menu, "Shop");
    fe.Frames(40);
    ASSERT_TRUE(fe.home.shop->shown);
    EXPECT_EQ(fe.home.shop->selected, ShopUIController::Tab::Reward);
    fe.TapIn(fe.home.shop, "CASH");
    fe.Frames(30);
    EXPECT_EQ(fe.home.shop->selected, ShopUIController::Tab::Cash);
    // Page 1 is the cash page. Its first card sells cash_pack_2, so a card's place and the number
    // in its product name are separate things.
    fe.Tap(fe.Buy(1, 0));  // 10,500
    fe.Frames(5);
    ASSERT_EQ(Services::DesktopStore()->PendingProduct(), "cash_pack_2");
    EXPECT_EQ(u.cash, 1000) << "nothing before the confirmation";
    fe.Tap(Find(fe.engine->Find("TestStoreConfirm"), "Confirm"));
    fe.Frames(2);
    EXPECT_EQ(u.cash, 11500);
    EXPECT_EQ(u.diamond, 0);
    // A cancelled one grants nothing.
    fe.TapIn(fe.home.shop, "DIAMONDS");
    fe.Frames(30);
    fe.Tap(fe.Buy(2, 1));
    fe.Frames(5);
    ASSERT_EQ(Services::DesktopStore()->PendingProduct(), "diamond_pack_1");
    fe.Tap(Find(fe.engine->Find("TestStoreConfirm"), "Cancel"));
    fe.Frames(2);
    EXPECT_EQ(u.diamond, 0);
    // The purchase granted is recorded by its product; the cancelled one is not.
    const auto purchases = fe.Events([](const json& e) {
        const std::string n = e["name"];
        // rfind with position 0 can match only at the very start, which makes this a prefix test.
        return n.rfind("cash_pack", 0) == 0 || n.rfind("diamond_pack", 0) == 0;
    });
    ASSERT_EQ(purchases.size(), 1u);
    EXPECT_EQ(purchases[0]["name"], "cash_pack_2");
    // The store is read straight after the pause, so the new balance has to be written by the time
    // NotifyPause returns.
    fe.engine->NotifyPause(true);
    EXPECT_EQ(fe.SavedDocument()["cash"], 11500) << "the balance is in the store";
    fe.engine->NotifyPause(false);

    // Past the first session, closing the shop shows an interstitial first.
    u.session = 2;
    fe.Seconds(AdManager::startupCoolDownSeconds);
    fe.TapIn(fe.home.shop, "Close");
    ASSERT_EQ(fe.AdShowing(), HouseAdPresentation::Kind::Interstitial);
    // The shop goes only once the ad has been closed, so at this point it is still up underneath.
    EXPECT_TRUE(fe.home.shop->shown);
    fe.CloseAd();
    EXPECT_FALSE(fe.home.shop->shown);
    // The default lets events without an action_name through the lookup; they compare as empty and
    // drop out.
    const auto forced = fe.Events([](const json& e) { return e["params"].value("action_name", "") == "_force_ads"; });
    ASSERT_EQ(forced.size(), 1u);
    EXPECT_EQ(forced[0]["params"]["status_Ad_position"], "exit_shop");
    EXPECT_EQ(forced[0]["params"]["status_result"], "_succeed");

    // The balances' plus button opens the shop again, on its reward tab.
    fe.Tap(Find(fe.engine->Find("CurrencyPanel"), "Add"));
    fe.Frames(10);
    EXPECT_TRUE(fe.home.shop->shown);
    EXPECT_EQ(fe.home.shop->selected, ShopUIController::Tab::Reward);
}

// The product's values of the first-session flags stand in for the compiled-in defaults:
// what the last fetch cached comes first at the next start, key by key.
TEST(ShopScenarios, TheCachedFetchOutranksTheProductsRemoteFlags) {
    // The 0 is written after ResetToDefaults and before GameServices::Start, as if an earlier run
    // had cached it. Caching just one of the three flags checked shows that the choice is made per
    // key.
    ServicedFrontEnd fe([](UserData&) { KeyValueStore::Current()->SetInt("forcePlayFirstSession", 0); });
    EXPECT_FALSE(RemoteConfigControl::forcePlayFirstSession) << "fetched and cached off";
    EXPECT_TRUE(RemoteConfigControl::tutorialEnabled) << "not cached: the product's value";
    EXPECT_TRUE(RemoteConfigControl::forceBackHomeFromFirstSession) << "not cached: the product's value";
}

// Whichever way the phone is held, the garage's car strip and the buttons over it, and the
// carousel's cards and CHOOSE on the track, stand clear of the banner while one is wanted and
// overlap nothing of each other; with no banner wanted they go back down.
TEST(ShopScenarios, TheGarageStripAndTheCarouselStandClearOfTheBanner) {
    ServicedFrontEnd fe;
    auto bounds = [](SceneObject* o) { return RectTransform::Of(*o)->ScreenBounds(); };
    // The comparisons are strict, so rectangles that merely share an edge don't overlap: x 0 to
    // 100 beside x 100 to 200 fails on 100 < 100.
    auto overlap = [](const UIRect& a, const UIRect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    fe.TapIn(fe.home.menu, "Garage");
    fe.Frames(60);
    ASSERT_TRUE(fe.home.garageUI->IsActive());
    SceneObject* garage = &fe.home.garageUI->Owner();
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{720, 1280}}) {
        fe.ui->SetScreenSize(w, h);
        for (bool banner : {true, false}) {
            AdsUtility::SetBannerVisible(banner);
            fe.Frames(3);
            const float clear = banner ? BannerHeightPixels(float(h)) : 0.0f;
            const std::string at = std::to_string(w) + "x" + std::to_string(h) + (banner ? " with" : " without") + " the banner";
            int shown = 0;
            for (CarUIFrame* f : fe.home.garageUI->carUIFrames) {
                const UIRect b = bounds(&f->Owner());
                // Frames wholly to the left or right of the screen are passed over; a partly
                // visible one counts.
                if (b.x + b.width <= 0.0f || b.x >= float(w)) continue;
                ++shown;
                EXPECT_GE(b.y, clear) << f->id << " at " << at;
                // With the check above, this holds the frame to a band 80 pixels high, starting at
                // the banner's top or, with no banner, at the screen's edge.
                EXPECT_LT(b.y, clear + 80.0f) << f->id << " at " << at << ": the strip stays at the bottom";
            }
            // Without this the loop above could pass with no frame on screen at all.
            EXPECT_GE(shown, 2) << at;
            std::vector<SceneObject*> parts;
            for (const char* n : {"Strip", "Customize", "SelectedBadge", "Ready", "FreeDiamonds", "Stats"})
                if (SceneObject* o = Find(garage, n); o && o->ActiveInHierarchy()) parts.push_back(o);
            ASSERT_GE(parts.size(), 5u) << at;
            // j starts after i, so each pair is compared once: five parts give ten comparisons.
            for (size_t i = 0; i < parts.size(); ++i)
                for (size_t j = i + 1; j < parts.size(); ++j)
                    EXPECT_FALSE(overlap(bounds(parts[i]), bounds(parts[j]))) << parts[i]->name << " and " << parts[j]->name << " at " << at;
        }
    }

    // The track: the carousel's choose button and cards, held upright.
    fe.ui->SetScreenSize(720, 1280);
    AdsUtility::SetBannerVisible(true);
    LevelSelection::selectedLevelIndex = 0;
    LoadingUIController::Instance()->PlayLoadingSceneTransition(SceneIndex::trackSceneIndex, "load_track");
    // session is null until the track scene is built, so it is tested first. The limit of 1800
    // frames is 30 s.
    ASSERT_TRUE(fe.RunUntil([&] { return fe.session && fe.session->state == SessionState::Choosing && fe.session->ui.scr->IsActive(); }, 1800));
    fe.Frames(2);
    ASSERT_TRUE(AdsUtility::IsBannerVisible()) << "the loading screen gave the banner back";
    SceneObject* choose = Find(&fe.session->ui.scr->Owner(), "Choose");
    SceneObject* cards = Find(&fe.session->ui.scr->Owner(), "Cards");
    ASSERT_NE(choose, nullptr);
    ASSERT_NE(cards, nullptr);
    EXPECT_GE(bounds(choose).y, BannerHeightPixels(1280.0f));
    EXPECT_FALSE(overlap(bounds(choose), bounds(cards)));
}

TEST(ShopScenarios, TheGarageAndCustomizationRecordTheirNamedEvents) {
    // Exactly the car at 3,000 plus the paint at 100. The balance goes 3100, 100, 0, which leaves
    // nothing for the decal tried afterwards.
    ServicedFrontEnd fe([](UserData& u) { u.cash = 3100; });
    UserData& u = *UserData::current;
    // Garage mode (from the home menu): a car for cash, then its paint.
    fe.TapIn(fe.home.menu, "Garage");
    fe.Frames(60);
    fe.ShowCar("car_6");
    fe.TapIn(fe.home.garageUI, "UnlockCash");
    ASSERT_EQ(u.cash, 100);
    // Customize is tapped only after the unlock effect has ended and the garage is active again.
    ASSERT_TRUE(fe.RunUntil([&] { return fe.home.garageUI->IsActive() && !fe.home.garageUI->IsUnlockEffectPlaying(); }, 900));
    fe.Frames(60);
    fe.TapIn(fe.home.garageUI, "Customize");
    fe.Frames(40);
    fe.TapIn(fe.home.customize, "Paint");
    fe.Frames(40);
    fe.TapIn(fe.home.color, "Apply");
    fe.Frames(40);
    EXPECT_EQ(u.cash, 0);
    // Out of cash: the next change opens the cash popup and records nothing.
    fe.TapIn(fe.home.customize, "Decals");
    fe.Frames(40);
    fe.TapIn(fe.home.decal, "Apply");
    EXPECT_TRUE(fe.home.cashPopup->shown);
    EXPECT_TRUE(fe.home.decal->IsActive()) << "the screen stays open";
    fe.home.cashPopup->Close();
    fe.Frames(5);
    fe.TapIn(fe.home.decal, "Back");
    fe.Frames(40);
    fe.TapIn(fe.home.customize, "Back");
    fe.Frames(40);
    ASSERT_TRUE(fe.home.garageUI->IsActive()) << "back to the garage it came from";
    fe.TapIn(fe.home.garageUI, "Back");
    fe.Frames(60);

    // Play mode (a track card first): a car for three watched ads.
    fe.TapIn(fe.home.menu, "Play");
    fe.Frames(60);
    fe.Tap(Find(&fe.home.map->Owner(), "Track_1"));
    ASSERT_TRUE(fe.RunUntil([&] { return fe.home.garageUI->IsActive(); }, 120));
    fe.Frames(40);
    ASSERT_FALSE(TempGlobalEvent::garageReady);
    fe.ShowCar("car_5");
    for (int i = 0; i < 3; ++i) {
        fe.TapIn(fe.home.garageUI, "UnlockAds");
        ASSERT_EQ(fe.AdShowing(), HouseAdPresentation::Kind::Rewarded) << "ad " << i + 1;
        fe.Seconds(3.2);
        fe.CloseAd();
    }
    ASSERT_EQ(u.adsData.GetRewardedAdsCount("car_5"), 3);
    const std::string car6 = "car_6";
    // The order is part of the check: on the third ad the unlock is recorded before that ad's own
    // ad_status. Types count too, since the property's value is the string "1" while level is the
    // number 1, and json holds them unequal. The refused decal leaves no entry.
    const std::vector<json> expected = {
        {{"name", "user_property:unlock_level"}, {"params", {{"value", "1"}}}},
        {{"name", "unlock_car_cash_garage"}, {"params", {{"car_id", car6}, {"level", 1}}}},
        {{"name", "purchase_color_garage"}, {"params", {{"car_id", car6}, {"level", 1}}}},
        RewardedEvent("unlock_car", "_succeed"),
        RewardedEvent("unlock_car", "_succeed"),
        {{"name", "unlock_car_ads_play"}, {"params", {{"car_id", "car_5"}, {"level", 1}}}},
        RewardedEvent("unlock_car", "_succeed"),
    };
    const auto got = fe.Events();
    // Asserted first, so that the loop below can't index past the end of got.
    ASSERT_EQ(got.size(), expected.size()) << json(got).dump(1);
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(got[i], expected[i]) << i;
}

TEST(ShopScenarios, ALevelRecordsItsStartLossWinAndTheNewUnlockedLevel) {
    ServicedFrontEnd fe;
    fe.TapIn(fe.home.menu, "Play");
    fe.Frames(60);
    fe.Tap(Find(&fe.home.map->Owner(), "Track_1"));
    ASSERT_TRUE(fe.RunUntil([&] { return fe.home.garageUI->IsActive(); }, 120));
    fe.Frames(40);
    fe.TapIn(fe.home.garageUI, "Play");
    ASSERT_TRUE(fe.RunUntil([&] { return fe.session && fe.session->state == SessionState::Driving; }, 60 * 60));
    // The loss is raised through the event, not by driving. The wait after it tests the state
    // before running a frame, so it depends on the loss having already taken the session out of
    // Driving.
    TrackLevelGlobalEvent::NotifyEventLose();
    ASSERT_TRUE(fe.RunUntil([&] { return fe.session->state == SessionState::Driving; }, 60 * 60)) << "the respawn";
    // This second becomes the win's duration, checked against 1.0 below.
    fe.Seconds(1.0);
    TrackLevelGlobalEvent::NotifyEventWin();
    // The screen being active isn't enough: Home is tapped only once its blocker is off as well.
    ASSERT_TRUE(fe.RunUntil([&] { return fe.session->ui.complete->IsActive() && !fe.session->ui.complete->blocker->ActiveSelf(); },
                            60 * 20));
    fe.TapIn(fe.session->ui.complete, "Home");
    // The track builder emptied home, so menu is null until the home scene is back.
    ASSERT_TRUE(fe.RunUntil([&] { return fe.home.menu && fe.home.menu->IsActive(); }, 60 * 20)) << "home again";

    // The level's own events (the ads on the way are covered elsewhere).
    const auto got = fe.Events([](const json& e) { return e["name"] != "ad_status"; });
    // One start stands against two finishes: the respawn after the loss records no second _start.
    ASSERT_EQ(got.size(), 6u) << json(got).dump(1);
    EXPECT_EQ(got[0], (json{{"name", "user_property:unlock_level"}, {"params", {{"value", "1"}}}}));
    // A start carries the same fields as a finish, so it reads _lose and 0 although the attempt
    // has no outcome yet.
    EXPECT_EQ(got[1], (json{{"name", "level_status"},
                            {"params", {{"action_name", "_start"}, {"use_help", "_no"}, {"level", "1"}, {"duration", "0"},
                                        {"result", "_lose"}}}}));
    struct Finish {
        size_t at;
        const char* result;
    };
    for (Finish f : {Finish{2, "_lose"}, Finish{3, "_win"}}) {
        const json& e = got[f.at];
        EXPECT_EQ(e["name"], "level_status");
        EXPECT_EQ(e["params"]["action_name"], "_finish");
        EXPECT_EQ(e["params"]["level"], "1");
        EXPECT_EQ(e["params"]["result"], f.result);
    }
    // Real seconds since the attempt began: the level's start for the loss, the respawn for the win.
    EXPECT_GT(std::stod(got[2]["params"]["duration"].get<std::string>()), 2.0);
    // Durations are recorded as text, hence stod. The tolerance of 0.1 s is six frames around the
    // 60 run after the respawn.
    EXPECT_NEAR(std::stod(got[3]["params"]["duration"].get<std::string>()), 1.0, 0.1);
    EXPECT_EQ(got[4], (json{{"name", "user_property:unlock_level"}, {"params", {{"value", "2"}}}}));
    // Level 2, not 1: the win has already moved the unlocked level on when Home is tapped.
    EXPECT_EQ(got[5], (json{{"name", "home_win_click"}, {"params", {{"level", 2}}}}));
}
