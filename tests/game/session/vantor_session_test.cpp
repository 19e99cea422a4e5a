// The level session on the real levels: the bot playing through the controls, the counters
// of respawns and chances, and the edge cases of wins, losses, checkpoints and replays.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <unistd.h>

#include "engine/audio/AudioSource.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/time/Engine.h"
#include "engine/time/Time.h"
#include "engine/ui/UISystem.h"
#include "game/audio/AudioMaster.h"
#include "game/cameras/CameraFXController.h"

#include "game/cameras/TPSCamera.h"
#include "game/cameras/VelkCamera.h"
#include "game/character/RagdollController.h"
#include "game/character/TPSConfig.h"
#include "game/core/CameraHandleManager.h"
#include "game/core/TrackLevelGlobalEvent.h"
#include "game/core/UserData.h"
#include "game/frontend/LoadingUIController.h"
#include "game/services/AdsUtility.h"
#include "game/services/RemoteConfigControl.h"
#include "game/services/ShopAndPopups.h"
#include "game/session/LandingPlatform.h"
#include "game/session/SessionBot.h"
#include "game/session/TrackCommonData.h"
#include "game/session/TrackLevel.h"
#include "game/session/TrackScene.h"
#include "game/session/Vantor.h"
#include "game/trackdevices/CarVolumeCheckPoint.h"
#include "game/trackdevices/CarVolumeWin.h"
#include "game/ui/ControlsUIControllers.h"
#include "game/ui/TrackUIControllers.h"
#include "game/vehicle/Velk_CarController.h"
#include "game/water/OceanCollison.h"
#include "game/water/OceanRendering.h"

using namespace vantor;

namespace {

struct SessionRig {
    std::unique_ptr<Engine> engine;
    std::shared_ptr<UserData> savedUser;
    std::shared_ptr<TrackDataManager> tracks;
    TrackScene scene;
    Vantor* s = nullptr;

    explicit SessionRig(int levelIndex, SessionBot::Plan plan = SessionBot::Plan::Win, bool bot = true,
                        std::function<void(TrackDataManager&)> edit = nullptr, bool frontEnd = false) {
        savedUser = UserData::current;
        UserData::current = std::make_shared<UserData>();
        UserData::current->CreateDefaultData();
        UserData::current->OnAfterDeserialize();  // the default garage: four selected cars
        Time::SetTimeScale(1.0f);
        AudioMaster::ResetInstance();
        engine = std::make_unique<Engine>();
        engine->AddSystem<InputSystem>();
        engine->AddSystem<PhysicsWorld>()->SetGravity(Vec3(0, -9.8f, 0));
        UISystem::Ensure(*engine).SetScreenSize(1280, 720);
        tracks = std::make_shared<TrackDataManager>(TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder()));
        if (edit) edit(*tracks);
        TrackSceneOptions o;
        o.levelIndex = levelIndex;
        o.autoplay = bot;
        o.playToLose = plan == SessionBot::Plan::Lose;
        o.frontEnd = frontEnd;
        std::string error;
        EXPECT_TRUE(BuildTrackScene(*engine, tracks, o, scene, error)) << error;
        s = scene.session;
        engine->RunFrames(1);  // the level loads on the first frame
    }
    ~SessionRig() {
        engine.reset();
        Time::SetTimeScale(1.0f);
        UserData::current = savedUser;
        TrackLevelGlobalEvent::ClearFlags();
    }
    // Frames until pred holds (true) or the limit runs out (false).
    bool RunUntil(const std::function<bool()>& pred, int maxFrames) {
        for (int f = 0; f < maxFrames; ++f) {
            if (pred()) return true;
            engine->RunFrames(1);
        }
        return pred();
    }
    bool ReachDriving() {
        return RunUntil([&] { return s->state == SessionState::Driving && s->currentCarController; }, 3000);
    }
};

Collider* BodyCollider(Velk_CarController* car) {
    for (Collider* c : car->Owner().GetComponentsInChildren<Collider>())
        if (c->Owner().CompareTag("Vehicle") && !c->isTrigger) return c;
    return nullptr;
}

long ResidentKb() {
    std::ifstream f("/proc/self/statm");
    long size = 0, resident = 0;
    f >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

// The bot chooses with the carousel's button, walks with the stick and gets in with the
// enter button; the autopilot then drives to the finish, and the win pays the level.
TEST(VantorSession, BotPlaysTrackOneToTheWinAndThePaymentFollowsTheRules) {
    SessionRig rig(0);
    ASSERT_TRUE(rig.s->data);
    EXPECT_EQ(rig.s->state, SessionState::Intro);
    // The save's four selected cars stand on their arc, each with its enter volume.
    EXPECT_EQ(rig.s->carControllers.size(), UserData::current->carData.selectedCarIds.size());
    EXPECT_EQ(rig.s->enterCarVolumes.size(), rig.s->carControllers.size());
    EXPECT_EQ(rig.s->tpsConfigs.size(), 4u);
    // The parked cars settle asleep at once (on their own a body rests two seconds first).
    rig.engine->RunFrames(10);
    for (const auto& car : rig.s->carControllers) EXPECT_TRUE(car->GetComponent<RigidBody>()->IsSleeping()) << car->Owner().name;
    ASSERT_TRUE(rig.RunUntil([&] { return rig.s->state == SessionState::Choosing; }, 2000)) << "the intro ends in the carousel";
    EXPECT_TRUE(rig.s->ui.scr->IsActive());
    ASSERT_TRUE(rig.RunUntil([&] { return rig.s->state == SessionState::OnFoot; }, 200)) << "the choose button";
    EXPECT_EQ(rig.scene.bot->chooses, 1);
    ASSERT_TRUE(rig.ReachDriving()) << "the walk to a car and the enter button";
    EXPECT_GE(rig.scene.bot->enters, 1);
    // Sitting down (after the climb-in) wakes the chosen one.
    EXPECT_TRUE(rig.RunUntil([&] { return !rig.s->currentCarController->GetComponent<RigidBody>()->IsSleeping(); }, 600));
    const int level = UserData::current->level, cash = UserData::current->cash, diamond = UserData::current->diamond;
    ASSERT_TRUE(rig.RunUntil([&] { return rig.s->state == SessionState::Won; }, 60 * 240)) << SessionStateName(rig.s->state);
    EXPECT_TRUE(TrackLevelGlobalEvent::win);
    EXPECT_EQ(UserData::current->cash, cash + TrackCommonData::GetRewardCashForLevel(level - 1));
    EXPECT_EQ(UserData::current->diamond, diamond + rig.s->data->rewardDiamond);
    EXPECT_EQ(UserData::current->level, level + 1) << "the newest track was won";
    ASSERT_TRUE(rig.RunUntil([&] { return rig.s->ui.complete->IsActive(); }, 400)) << "the level-complete screen";
    // Next level builds track 2 in place.
    rig.s->LoadNextLevel();
    EXPECT_EQ(rig.s->levelIndex, 1);
    ASSERT_TRUE(rig.s->data);
    EXPECT_EQ(rig.s->data->number, 2);
    EXPECT_EQ(rig.s->state, SessionState::Intro);
    EXPECT_FALSE(TrackLevelGlobalEvent::win);
}

// Three characters and two respawns: two losses respawn the same character, the third
// takes the next one; the last character's third loss is the fail screen.
TEST(VantorSession, LosingBotUsesTheRespawnsThenTheCharactersThenFails) {
    SessionRig rig(0, SessionBot::Plan::Lose, true, [](TrackDataManager& t) {
        auto d = std::make_shared<LevelData>(*t.tracks[0]);
        d->resetCount = 2;
        t.tracks[0] = d;
    });
    rig.s->fastTestHeroIndices = {0, 1, 2};
    rig.s->Replay();
    struct Step {
        size_t characters;
        int respawnsLeft;
        bool failed;
    };
    std::vector<Step> seen;
    SessionState last = rig.s->state;
    for (int f = 0; f < 60 * 600 && rig.s->state != SessionState::Failed; ++f) {
        rig.engine->RunFrames(1);
        if (rig.s->state != last && rig.s->state == SessionState::Wasted)
            seen.push_back({rig.s->tpsConfigs.size(), rig.s->resetRemainingCount, false});
        if (rig.s->state == SessionState::Failed && !seen.empty()) seen.back().failed = true;
        last = rig.s->state;
    }
    // The counters at each loss: characters left (the one playing included), respawns left.
    const std::vector<Step> expected = {{3, 2, false}, {3, 1, false}, {3, 0, false}, {2, 2, false}, {2, 1, false},
                                        {2, 0, false}, {1, 2, false}, {1, 1, false}, {1, 0, true}};
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(seen[i].characters, expected[i].characters) << "loss " << i + 1;
        EXPECT_EQ(seen[i].respawnsLeft, expected[i].respawnsLeft) << "loss " << i + 1;
        EXPECT_EQ(seen[i].failed, expected[i].failed) << "loss " << i + 1;
    }
    rig.engine->RunFrames(5);
    EXPECT_TRUE(rig.s->ui.fail->IsActive());
    EXPECT_EQ(rig.scene.bot->chooses, 3) << "each character chosen once";
    EXPECT_EQ(UserData::current->cash, 0);
    // Replay from the fail screen ends the grey-out and the slow time.
    rig.s->Replay();
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_EQ(rig.s->tpsConfigs.size(), 3u);
    EXPECT_EQ(rig.s->resetRemainingCount, 2);
}

// Edge cases on a session that is driving track 1.
TEST(VantorSession, WinAndLoseInTheSameStepTheFirstOneCounts) {
    SessionRig rig(0, SessionBot::Plan::Win, true);
    ASSERT_TRUE(rig.ReachDriving());
    const int cash = UserData::current->cash;
    TrackLevelGlobalEvent::NotifyEventWin();
    TrackLevelGlobalEvent::NotifyEventLose();
    EXPECT_EQ(rig.s->state, SessionState::Won);
    EXPECT_FALSE(TrackLevelGlobalEvent::fail);
    TrackLevelGlobalEvent::NotifyEventWin();
    EXPECT_EQ(UserData::current->cash, cash + 200) << "paid once";
}

TEST(VantorSession, TheThrownOutCharactersHipsWinOnTheFinishPlatform) {
    SessionRig rig(0, SessionBot::Plan::Win, true);
    ASSERT_TRUE(rig.ReachDriving());
    RagdollController* ragdoll = rig.s->currentCharacter.ragdoll;
    ASSERT_TRUE(ragdoll && ragdoll->Hips() && ragdoll->Hips()->rigidbody);
    ragdoll->SetActive(true);
    RigidBody* hips = ragdoll->Hips()->rigidbody.Get();
    Collider* hipsCollider = hips->Owner().GetComponent<Collider>();
    ASSERT_TRUE(hipsCollider);
    auto* win = rig.s->built.finishVolume->GetComponent<CarVolumeWin>();
    LandingPlatform* platform = rig.s->built.level->landingPlatform.Get();
    ASSERT_TRUE(win && platform);
    // Another muscle is not the character.
    for (const Muscle& m : ragdoll->muscles)
        if (m.rigidbody && m.rigidbody.Get() != hips)
            if (Collider* c = m.rigidbody->Owner().GetComponent<Collider>()) {
                win->OnTriggerEnter(*c);
                break;
            }
    EXPECT_FALSE(TrackLevelGlobalEvent::win);
    hips->SetPosition(platform->GetTransform().Position() + Vec3(0, 3, 0));
    hips->SetVelocity(Vec3(2, -4, 0));
    rig.engine->RunFrames(1);
    ASSERT_LT(Math::Distance(hips->Position(), platform->GetTransform().Position()), 6.0f);
    // Coming down onto the platform as it enters the volume.
    hips->SetVelocity(Vec3(2, -4, 0));
    win->OnTriggerEnter(*hipsCollider);
    EXPECT_TRUE(TrackLevelGlobalEvent::win) << "the hips coming down on the platform win";
    EXPECT_EQ(rig.s->state, SessionState::Won);
    EXPECT_EQ(platform->contactRigidbody.Get(), hips);
    EXPECT_GT(win->contactTime, 0.0f);
}

TEST(VantorSession, ACheckpointFiresOnceAndOneBehindNeverBecomesTheRespawnPoint) {
    SessionRig rig(0, SessionBot::Plan::Win, true);
    ASSERT_TRUE(rig.ReachDriving());
    ASSERT_GE(rig.s->allCheckPoints.size(), 2u);
    Collider* body = BodyCollider(rig.s->currentCarController.Get());
    ASSERT_TRUE(body);
    int notices = 0;
    CarVolumeCheckPoint* a = rig.s->allCheckPoints[0];
    CarVolumeCheckPoint* b = rig.s->allCheckPoints[1];
    auto wrap = [&](CarVolumeCheckPoint* cp) {
        auto inner = cp->OnActivated;
        cp->OnActivated = [&notices, inner](CarVolumeCheckPoint* c, Velk_CarController* car) {
            ++notices;
            inner(c, car);
        };
    };
    wrap(a);
    wrap(b);
    b->OnTriggerEnter(*body);
    b->OnTriggerEnter(*body);
    EXPECT_EQ(notices, 1) << "passing it again does nothing";
    EXPECT_EQ(rig.s->currentCheckPoint.Get(), b);
    a->OnTriggerEnter(*body);
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(rig.s->currentCheckPoint.Get(), b) << "a shortcut back keeps the later checkpoint";
    // A respawn puts the car at the checkpoint, frozen until the pedal.
    const int left = rig.s->resetRemainingCount;
    rig.s->TryToReset();
    EXPECT_EQ(rig.s->resetRemainingCount, left - 1);
    RigidBody* rb = rig.s->currentCarController->Owner().GetComponent<RigidBody>();
    EXPECT_LT(Math::Distance(Vec3(rb->Position().x, 0, rb->Position().z), Vec3(b->GetTransform().Position().x, 0, b->GetTransform().Position().z)), 1.0f);
    // The next chance makes every checkpoint ready again.
    rig.s->NextChance();
    EXPECT_FALSE(a->isTriggered);
    EXPECT_FALSE(b->isTriggered);
    EXPECT_EQ(rig.s->currentCheckPoint.Get(), nullptr);
}

TEST(VantorSession, LevelIndicesWrapRoundTheList) {
    const int count = TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder()).Count();
    SessionRig rig(count, SessionBot::Plan::Win, false);
    ASSERT_TRUE(rig.s->data);
    EXPECT_EQ(rig.s->data->number, 1) << "index " << count << " is the first track";
    rig.s->levelIndex = count - 1;
    rig.s->LoadNextLevel();
    EXPECT_EQ(rig.s->levelIndex, 0);
    EXPECT_EQ(rig.s->data->number, 1);
}

TEST(VantorSession, ReplayDuringTheWinSequenceBuildsTheLevelAgainWithoutTheResultScreen) {
    SessionRig rig(0, SessionBot::Plan::Win, true);
    ASSERT_TRUE(rig.ReachDriving());
    TrackLevelGlobalEvent::NotifyEventWin();
    rig.engine->RunFrames(30);
    rig.s->Replay();
    EXPECT_EQ(rig.s->state, SessionState::Intro);
    EXPECT_FALSE(TrackLevelGlobalEvent::win);
    for (int f = 0; f < 400; ++f) {
        rig.engine->RunFrames(1);
        ASSERT_FALSE(rig.s->ui.complete->IsActive()) << "frame " << f;
    }
    EXPECT_NE(rig.s->state, SessionState::Won);
    EXPECT_EQ(rig.s->tpsConfigs.size(), 4u);
}

TEST(VantorSession, ADestroyedCarCountsAsNone) {
    SessionRig rig(0, SessionBot::Plan::Win, true);
    ASSERT_TRUE(rig.ReachDriving());
    Velk_CarController* car = rig.s->currentCarController.Get();
    const Vec3 at = car->GetTransform().Position();
    rig.engine->Destroy(&car->Owner());
    rig.engine->RunFrames(2);
    EXPECT_EQ(rig.s->currentCarController.Get(), nullptr);
    const int left = rig.s->resetRemainingCount;
    rig.s->TryToReset();
    EXPECT_EQ(rig.s->resetRemainingCount, left) << "no car: the respawn button does nothing";
    EXPECT_NE(rig.s->NearestCar(at), car);
    rig.engine->RunFrames(30);
}

// Replaying a level a hundred times leaves no objects and no memory behind.
TEST(VantorSession, HundredReplaysLeaveObjectsAndMemoryFlat) {
    SessionRig rig(0, SessionBot::Plan::Win, false);
    rig.engine->RunFrames(2);
    auto replay = [&] {
        rig.s->Replay();
        rig.engine->RunFrames(2);
    };
    for (int i = 0; i < 5; ++i) replay();
    const size_t objects = rig.engine->ObjectCount();
    const long rss = ResidentKb();
    for (int i = 0; i < 100; ++i) replay();
    EXPECT_EQ(rig.engine->ObjectCount(), objects);
    EXPECT_LT(ResidentKb() - rss, 24 * 1024) << "resident memory grew by more than 24 MB over 100 replays";
    EXPECT_EQ(rig.s->loadCount, 106);
    EXPECT_EQ(rig.s->carControllers.size(), 4u);
}

// Pause stops the game and mutes the effects; continue brings back the control set in use.
TEST(VantorSession, PauseThenContinueRestoresTheDrivingControlsAndTheEffects) {
    SessionRig rig(0, SessionBot::Plan::Win, true);
    ASSERT_TRUE(rig.ReachDriving());
    rig.engine->RunFrames(150);  // the driving controls come 2 s after the entry
    ASSERT_TRUE(rig.s->ui.velk->IsActive());
    rig.s->PauseGame();
    EXPECT_TRUE(rig.s->ui.pause->IsActive());
    EXPECT_FALSE(rig.s->ui.velk->IsActive());
    EXPECT_FALSE(rig.s->ui.play->IsActive());
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    EXPECT_FALSE(AudioMaster::GetInstance().IsEnabled(AudioGroup::Effect));
    rig.s->Continue();
    EXPECT_FALSE(rig.s->ui.pause->IsActive());
    EXPECT_TRUE(rig.s->ui.velk->IsActive());
    EXPECT_FALSE(rig.s->ui.tps->IsActive());
    EXPECT_TRUE(rig.s->ui.play->IsActive());
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_TRUE(AudioMaster::GetInstance().IsEnabled(AudioGroup::Effect));
}

// The autopilot drives, yet the driving controls read the car: the speed shows, and the
// controls leave the pedals to the autopilot.
TEST(VantorSession, TheAutopilotsDriveShowsItsSpeedOnTheControls) {
    SessionRig rig(0, SessionBot::Plan::Win, true);
    ASSERT_TRUE(rig.ReachDriving());
    VelkUIController* velk = rig.s->ui.velk;
    ASSERT_TRUE(rig.RunUntil([&] { return velk->currentCarSpeed > 5; }, 60 * 20)) << "the speed shows";
    ASSERT_EQ(rig.s->state, SessionState::Driving);
    ASSERT_TRUE(velk->IsActive());
    EXPECT_EQ(velk->carController.Get(), rig.s->currentCarController.Get());
    EXPECT_NEAR(velk->currentCarSpeed, rig.s->currentCarController->speed, 15.0f);
    ASSERT_TRUE(velk->textSpeed);
    EXPECT_EQ(velk->textSpeed->text, std::to_string(velk->currentCarSpeed));
    EXPECT_GT(rig.s->currentCarController->gasInput, 0.0f) << "the idle pedal does not zero the autopilot's gas";
}

namespace {
// Records each interstitial and whether the loading overlay was dark when it was asked.
struct RecordingAds : AdsProvider {
    std::vector<std::string> placements;
    std::vector<bool> dark;
    void ShowInterstitial(const std::string& placement, std::function<void()> onClosed) override {
        placements.push_back(placement);
        LoadingUIController* l = LoadingUIController::Instance();
        dark.push_back(l && l->canvasGroup && l->canvasGroup->alpha > 0.99f);
        if (onClosed) onClosed();
    }
    void ShowRewarded(const std::string&, std::function<void(bool)> onResult) override {
        if (onResult) onResult(false);
    }
    bool IsBannerVisible() const override { return false; }
    void SetBannerVisible(bool) override {}
};
struct AdsGuard {
    std::shared_ptr<RecordingAds> ads = std::make_shared<RecordingAds>();
    AdsGuard() { AdsUtility::SetProvider(ads); }
    ~AdsGuard() { AdsUtility::SetProvider(nullptr); }
};
}  // namespace

// Replay and the next level happen behind the loading overlay, with the interstitial of each
// asked while the screen is black; a second press meanwhile is the same request. Home is the
// host's scene change, which runs its own transition.
TEST(VantorSession, ReplayNextLevelAndHomeGoThroughTheDarkLoadingScreen) {
    AdsGuard guard;
    SessionRig rig(0, SessionBot::Plan::Win, false, nullptr, true);
    ASSERT_TRUE(rig.s->loading);
    int homes = 0;
    rig.s->onBackHome = [&homes] { ++homes; };
    struct Case {
        std::function<void()> press;
        const char* placement;
        int loadsAfter, levelAfter;
    };
    const std::vector<Case> cases = {
        {[&] { rig.s->Replay(); }, "replay", 2, 0},
        {[&] { rig.s->LoadNextLevel(); }, "next_track", 3, 1},
    };
    for (const Case& c : cases) {
        const int loads = rig.s->loadCount;
        c.press();
        c.press();
        EXPECT_EQ(rig.s->loadCount, loads) << c.placement << ": nothing changes before the screen is dark";
        ASSERT_TRUE(rig.RunUntil([&] { return !rig.s->loading->IsRunning(); }, 600)) << c.placement;
        ASSERT_FALSE(guard.ads->placements.empty());
        EXPECT_EQ(guard.ads->placements.back(), c.placement);
        EXPECT_TRUE(guard.ads->dark.back()) << c.placement << ": the ad is asked on the black screen";
        EXPECT_EQ(rig.s->loadCount, c.loadsAfter) << c.placement;
        EXPECT_EQ(rig.s->levelIndex, c.levelAfter) << c.placement;
    }
    EXPECT_EQ(guard.ads->placements.size(), cases.size()) << "one ad per request";
    EXPECT_EQ(rig.s->data->number, 2);
    rig.s->BackToHome();
    EXPECT_EQ(homes, 1);
    EXPECT_EQ(guard.ads->placements.size(), cases.size()) << "the host's transition asks for the ad";
}

// At a level of the remote list the rating prompt comes before the next level, which follows
// when it closes; a player who rated is not asked again.
TEST(VantorSession, TheRatingPromptComesBeforeTheNextLevelAtTheListedLevels) {
    AdsGuard guard;
    SessionRig rig(0, SessionBot::Plan::Win, false, nullptr, true);
    const std::vector<int> before = RemoteConfigControl::rateLevels;
    RemoteConfigControl::rateLevels = {1};
    UserData::current->level = 2;  // track 1 was just won
    rig.s->LoadNextLevel();
    ASSERT_TRUE(rig.s->rateGamePopup);
    RateGamePopup* popup = rig.s->rateGamePopup.Get();
    EXPECT_TRUE(popup->shown);
    EXPECT_FALSE(rig.s->loading->IsRunning()) << "the level waits for the prompt";
    EXPECT_EQ(rig.engine->Find("CurrencyPanel"), nullptr) << "no balances over the track";
    popup->Submit();  // five stars: rated
    EXPECT_FALSE(popup->shown);
    EXPECT_TRUE(UserData::current->rated);
    ASSERT_TRUE(rig.RunUntil([&] { return !rig.s->loading->IsRunning(); }, 600));
    EXPECT_EQ(rig.s->levelIndex, 1);
    rig.s->levelIndex = 0;
    rig.s->LoadNextLevel();
    EXPECT_FALSE(popup->shown) << "rated already";
    ASSERT_TRUE(rig.RunUntil([&] { return !rig.s->loading->IsRunning(); }, 600));
    EXPECT_EQ(rig.s->levelIndex, 1);
    RemoteConfigControl::rateLevels = before;
}

// The first-session rule of the next-level button: with both remote flags on, a first
// session that has just won track 1 (progress level 2) goes home once; anything else goes on
// to the next track.
TEST(VantorSession, AFirstSessionIsSentHomeAfterItsFirstWinOnlyWhenTheRuleHolds) {
    SessionRig rig(0, SessionBot::Plan::Win, false);
    const bool play0 = RemoteConfigControl::forcePlayFirstSession, back0 = RemoteConfigControl::forceBackHomeFromFirstSession;
    struct Case {
        const char* name;
        bool forcePlay, forceBack;
        int session, level;
        bool alreadySent;
        bool home;
    };
    const std::vector<Case> cases = {
        {"the rule holds", true, true, 1, 2, false, true},
        {"sent home once already", true, true, 1, 2, true, false},
        {"no forced first session", false, true, 1, 2, false, false},
        {"no way home asked", true, false, 1, 2, false, false},
        {"a second session", true, true, 2, 2, false, false},
        {"track 1 not won yet", true, true, 1, 1, false, false},
        {"further on", true, true, 1, 3, false, false},
    };
    for (const Case& c : cases) {
        RemoteConfigControl::forcePlayFirstSession = c.forcePlay;
        RemoteConfigControl::forceBackHomeFromFirstSession = c.forceBack;
        UserData::current->session = c.session;
        UserData::current->level = c.level;
        UserData::current->tempData.forceBackHomeFromFirstSession = c.alreadySent;
        int homes = 0;
        rig.s->onBackHome = [&homes] { ++homes; };
        rig.s->levelIndex = 0;
        const int loads = rig.s->loadCount;
        rig.s->LoadNextLevel();
        EXPECT_EQ(homes, c.home ? 1 : 0) << c.name;
        EXPECT_EQ(rig.s->loadCount, c.home ? loads : loads + 1) << c.name;
        EXPECT_EQ(rig.s->levelIndex, c.home ? 0 : 1) << c.name;
        EXPECT_EQ(UserData::current->tempData.forceBackHomeFromFirstSession, c.home || c.alreadySent) << c.name;
    }
    rig.s->onBackHome = nullptr;
    RemoteConfigControl::forcePlayFirstSession = play0;
    RemoteConfigControl::forceBackHomeFromFirstSession = back0;
}

// Every level load plays the next music variant, fading in from silence over 5 s.
TEST(VantorSession, EachLoadPlaysTheNextMusicVariantFadingIn) {
    SessionRig rig(0, SessionBot::Plan::Win, false);
    SceneObject* player = rig.engine->CreateObject("Music");
    auto* music = player->AddComponent<AudioSource>();
    music->volume = 0.8f;
    rig.s->musicSource = music;
    rig.s->musicVolume = music->volume;
    int& index = UserData::current->tempData.musicTrackIndex;
    const int first = index;
    EXPECT_EQ(first, 1) << "the first load took variant 0";
    rig.s->Replay();
    EXPECT_EQ(index, first + 1);
    EXPECT_FLOAT_EQ(music->volume, 0.0f);
    rig.engine->RunFrames(150);  // 2.5 s: half way
    EXPECT_NEAR(music->volume, 0.4f, 0.05f);
    rig.s->LoadNextLevel();
    EXPECT_EQ(index, first + 2);
    EXPECT_LT(music->volume, 0.05f) << "a new load starts the fade again";
    rig.engine->RunFrames(330);
    EXPECT_NEAR(music->volume, 0.8f, 1e-4f);
}

// The wasted look is on from the loss until the next attempt.
// The losing bot's first attempt ends on foot (the on-foot lens greys), its second in the car
// (the chase lens does).
TEST(VantorSession, TheWastedLookLastsFromTheLossToTheNextAttempt) {
    SessionRig rig(0, SessionBot::Plan::Lose, true);
    for (CameraFXController* fx : {rig.s->OnFootCameraFX(), rig.s->ChaseCameraFX()}) {
        ASSERT_TRUE(fx);
        const bool onFoot = fx == rig.s->OnFootCameraFX();
        ASSERT_TRUE(rig.RunUntil([&] { return rig.s->state == SessionState::Wasted; }, 60 * 120)) << onFoot;
        EXPECT_EQ(rig.s->CameraFX(), fx) << (onFoot ? "a fall on foot" : "a wreck in the car");
        EXPECT_FALSE(fx->isWastedEnabled) << "not before the half second";
        ASSERT_TRUE(rig.RunUntil([&] { return fx->isWastedEnabled; }, 60));
        ASSERT_TRUE(rig.RunUntil([&] { return rig.s->state != SessionState::Wasted; }, 60 * 10));
        EXPECT_FALSE(fx->isWastedEnabled);
    }
    EXPECT_EQ(rig.scene.bot->falls, 1);
}

// A loss on foot (the character walks off the start into the sea) greys the on-foot camera's
// picture, which is the one on screen; the respawn on foot clears it again.
TEST(VantorSession, ALossOnFootGivesTheOnFootCameraTheWastedLookUntilTheRespawn) {
    SessionRig rig(0, SessionBot::Plan::Win, true);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.s->state == SessionState::OnFoot; }, 3000));
    CameraFXController* onFoot = rig.s->OnFootCameraFX();
    CameraFXController* chase = rig.s->ChaseCameraFX();
    ASSERT_TRUE(onFoot && chase);
    ASSERT_NE(onFoot, chase);
    EXPECT_EQ(CameraFXController::Current(), chase) << "the sea's view stays with the chase lens";
    EXPECT_FALSE(onFoot->Enabled()) << "no image pass while no effect is on";
    const float level = rig.s->data->environment.seaLevel;
    const Vec3 at = rig.s->data->start.position + Vec3(60.0f, 0.0f, 0.0f);
    rig.s->currentTPSController->Owner().GetTransform().SetPosition(Vec3(at.x, level + 4.0f, at.z));
    ASSERT_TRUE(rig.RunUntil([&] { return rig.s->state == SessionState::Wasted; }, 60 * 4));
    ASSERT_TRUE(rig.RunUntil([&] { return onFoot->isWastedEnabled; }, 60));
    EXPECT_TRUE(onFoot->Enabled());
    EXPECT_EQ(rig.s->CameraFX(), onFoot);
    EXPECT_FALSE(chase->isWastedEnabled);
    const int respawns = rig.s->resetRemainingCount;
    ASSERT_TRUE(rig.RunUntil([&] { return rig.s->state != SessionState::Wasted; }, 60 * 10));
    EXPECT_EQ(rig.s->state, SessionState::OnFoot) << "respawned standing at the slot";
    EXPECT_EQ(rig.s->resetRemainingCount, respawns - 1);
    EXPECT_FALSE(onFoot->isWastedEnabled);
    EXPECT_FALSE(onFoot->Enabled());
}

// A character thrown into the sea: only the hips count, they float near the surface, the
// on-foot camera frames from under the water while they are below it, and the session
// counts one loss however long the body floats.
TEST(VantorSession, AThrownOutCharactersHipsInTheSeaFloatAndLoseOnce) {
    SessionRig rig(0, SessionBot::Plan::Win, true);
    ASSERT_FALSE(rig.s->data->environment.sky);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.s->state == SessionState::OnFoot; }, 3000));
    RagdollController* ragdoll = rig.s->currentCharacter.ragdoll;
    ASSERT_TRUE(ragdoll && ragdoll->Hips() && ragdoll->Hips()->rigidbody);
    OceanCollison* sea = rig.s->built.level->GetOceanCollision<OceanCollison>();
    ASSERT_TRUE(sea);
    int losses = 0;
    const uint64_t listener = TrackLevelGlobalEvent::OnLose.Add([&] { ++losses; });
    RigidBody* hips = ragdoll->Hips()->rigidbody.Get();
    // Another muscle in the water is not the character.
    for (const Muscle& m : ragdoll->muscles)
        if (m.rigidbody && m.rigidbody.Get() != hips)
            if (Collider* c = m.rigidbody->Owner().GetComponent<Collider>()) {
                sea->OnTriggerEnter(*c);
                break;
            }
    EXPECT_EQ(sea->HandlerCount(), 0);
    EXPECT_EQ(losses, 0);

    // Off the side of the start, a few metres over the water: the character loses the
    // ground, the ragdoll takes over and falls in.
    const float level = rig.s->data->environment.seaLevel;
    const Vec3 at = rig.s->data->start.position + Vec3(60.0f, 0.0f, 0.0f);
    rig.s->currentTPSController->Owner().GetTransform().SetPosition(Vec3(at.x, level + 4.0f, at.z));
    bool underSeen = false;
    float deepest = 0.0f;
    for (int f = 0; f < 60 * 4 && rig.s->state == SessionState::OnFoot; ++f) {
        rig.engine->RunFrames(1);
        if (TPSCamera* cam = CameraHandleManager::tpsCamera.Get(); cam && !cam->isOnAir) underSeen = true;
        deepest = std::max(deepest, level - hips->Position().y);
    }
    EXPECT_EQ(losses, 1);
    EXPECT_EQ(rig.s->state, SessionState::Wasted);
    EXPECT_EQ(ragdoll->muscleWeight, 0.0f) << "limp in the water";
    ASSERT_EQ(sea->HandlerCount(), 1);
    // Held up while the wasted screen shows: no second loss, and not sunk away.
    for (int f = 0; f < 50; ++f) {
        rig.engine->RunFrames(1);
        if (TPSCamera* cam = CameraHandleManager::tpsCamera.Get(); cam && !cam->isOnAir) underSeen = true;
        deepest = std::max(deepest, level - hips->Position().y);
    }
    EXPECT_EQ(losses, 1);
    EXPECT_LT(deepest, 3.0f);
    EXPECT_LT(level - hips->Position().y, 1.5f) << "floating near the surface";
    EXPECT_TRUE(underSeen) << "the on-foot camera went under with the hips";
    TrackLevelGlobalEvent::OnLose.Remove(listener);
}

// The sea is drawn round the lens on screen: the on-foot camera's while walking, the chase
// camera's while driving; and the chase camera's underwater view knows this level's sea.
TEST(VantorSession, TheSeaFollowsTheLensOnScreenAndTheChaseCameraKnowsItsWater) {
    SessionRig rig(0);
    ASSERT_TRUE(rig.s->built.level);
    auto* ocean = rig.s->built.level->GetOceanRendering<OceanRendering>();
    ASSERT_TRUE(ocean);
    auto under = [&](SceneObject* lens) {
        const Vec3 c = lens->GetTransform().Position(), o = ocean->GetTransform().Position();
        return std::abs(c.x - o.x) <= ocean->followCameraPad && std::abs(c.z - o.z) <= ocean->followCameraPad;
    };
    // The intro's fly-through looks through the scene camera.
    ASSERT_EQ(rig.s->state, SessionState::Intro);
    rig.engine->RunFrames(120);
    ASSERT_TRUE(rig.s->camera);
    EXPECT_TRUE(under(rig.s->camera));
    ASSERT_TRUE(rig.RunUntil([&] { return rig.s->state == SessionState::OnFoot; }, 3000));
    rig.engine->RunFrames(2);
    SceneObject* onFoot = rig.s->tpsCamera->cameraTransform.Get();
    ASSERT_TRUE(onFoot);
    EXPECT_TRUE(under(onFoot));
    ASSERT_TRUE(rig.ReachDriving());
    rig.engine->RunFrames(60 * 20);  // far along the track, away from where the sea was built
    SceneObject* chase = rig.s->velkCamera->cameraTransform.Get();
    ASSERT_TRUE(chase);
    EXPECT_GT(Math::Magnitude(chase->GetTransform().Position() - onFoot->GetTransform().Position()), 100.0f);
    EXPECT_TRUE(under(chase));
    auto* fx = chase->GetComponent<CameraFXController>();
    ASSERT_TRUE(fx && fx->fxUnderWater);
    EXPECT_EQ(fx->fxUnderWater->oceanMaterial, ocean->material);
}
