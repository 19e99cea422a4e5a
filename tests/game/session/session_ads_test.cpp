// The interstitials of an attempt (after the wreck, the respawn button, the next character)
// on the real track with the house-ad backend: the bot closes a shown ad through its close
// button, and the session goes on whether the ad was shown, failed to load, failed to show or
// never came.
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/services/HouseAdInput.h"
#include "engine/time/Time.h"
#include "engine/ui/UISystem.h"
#include "game/audio/AudioMaster.h"
#include "game/core/TrackLevelGlobalEvent.h"
#include "game/services/AdsUtility.h"
#include "game/session/SessionBot.h"
#include "game/session/TrackDataManager.h"
#include "game/session/TrackScene.h"
#include "game/session/Vantor.h"
#include "game/ui/TrackUIControllers.h"
#include "game/vehicle/Velk_CarController.h"
#include "tests/game/services/ServicesFixture.h"

namespace vantor {
namespace {

enum class Outcome { Shown, LoadFails, DisplayFails, NeverLoads, CoolingDown };

struct OutcomeCase {
    const char* name;
    Outcome outcome;
};

const std::vector<OutcomeCase> kOutcomes = {
    {"shown and closed", Outcome::Shown},
    {"failed to load", Outcome::LoadFails},
    {"failed to show", Outcome::DisplayFails},
    {"still loading", Outcome::NeverLoads},
    {"cooling down after the first", Outcome::CoolingDown},
};

class SessionAds : public ServicesFixture {
protected:
    void TearDown() override {
        Input::Reset();
        Time::SetTimeScale(1.0f);
        TrackLevelGlobalEvent::ClearFlags();
        ServicesFixture::TearDown();
    }
    // The game's services with the house ads switched to the outcome, then track 1 with the
    // bot.
    void Build(Outcome outcome, SessionBot::Plan plan, int resetCount, std::vector<int> heroes) {
        settings.houseAds.failAllLoads = outcome == Outcome::LoadFails;
        settings.houseAds.failDisplay = outcome == Outcome::DisplayFails;
        if (outcome == Outcome::NeverLoads) settings.houseAds.loadDelaySeconds = 1e6;
        Start();
        // Every interstitial asked may show (no cool-down between them), unless the case is
        // the remote interval's: then only the first does.
        RemoteConfigControl::interstitialAds_Interval = outcome == Outcome::CoolingDown ? 1000 : 0;
        UserData::current = std::make_shared<UserData>();
        UserData::current->CreateDefaultData();
        UserData::current->OnAfterDeserialize();
        AudioMaster::ResetInstance();
        engine->AddSystem<InputSystem>();
        engine->AddSystem<PhysicsWorld>()->SetGravity(Vec3(0, -9.8f, 0));
        UISystem::Ensure(*engine).SetScreenSize(1280, 720);
        Engine* e = engine.get();
        engine->AddSystem<HouseAdInputSystem>([] { return Services::HouseAds(); }, [e] {
            UISystem* ui = e->GetSystem<UISystem>();
            return Vec2(float(ui->ScreenWidth()), float(ui->ScreenHeight()));
        });
        auto tracks = std::make_shared<TrackDataManager>(TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder()));
        auto d = std::make_shared<LevelData>(*tracks->tracks[0]);
        d->resetCount = resetCount;
        tracks->tracks[0] = d;
        TrackSceneOptions o;
        o.levelIndex = 0;
        o.autoplay = true;
        o.playToLose = plan == SessionBot::Plan::Lose;
        std::string error;
        ASSERT_TRUE(BuildTrackScene(*engine, tracks, o, scene, error)) << error;
        s = scene.session;
        s->fastTestHeroIndices = std::move(heroes);
        Frames(1);
        s->ClearLevel();
        s->LoadLevel();
    }
    bool RunUntil(const std::function<bool()>& pred, int maxFrames) {
        for (int f = 0; f < maxFrames; ++f) {
            if (pred()) return true;
            Frames(1);
        }
        return pred();
    }
    // The ad status events of a placement: how many, and how many shown.
    std::pair<int, int> AdEvents(const std::string& placement) const {
        int asked = 0, shown = 0;
        for (const auto& e : Events("ad_status"))
            if (e["params"]["status_Ad_position"] == placement) {
                ++asked;
                if (e["params"]["status_result"] == "_succeed") ++shown;
            }
        return {asked, shown};
    }
    TrackScene scene;
    Vantor* s = nullptr;
};

}  // namespace

// Two characters with one respawn each: four wrecks, the first three followed by the "wasted"
// interstitial and then the respawn or the next character, the last by the fail screen.
TEST_F(SessionAds, EveryWreckAsksTheWastedInterstitialAndTheRunGoesOnWhateverTheAdDoes) {
    for (const OutcomeCase& c : kOutcomes) {
        SCOPED_TRACE(c.name);
        Build(c.outcome, SessionBot::Plan::Lose, 1, {0, 1});
        if (HasFatalFailure()) return;
        ASSERT_TRUE(RunUntil([&] { return s->state == SessionState::Failed; }, 60 * 400)) << SessionStateName(s->state);
        EXPECT_EQ(s->interstitialsAsked, (std::vector<std::string>{"wasted", "wasted", "wasted"}));
        EXPECT_EQ(scene.bot->chooses, 2);
        const auto [asked, shown] = AdEvents("wasted");
        if (c.outcome == Outcome::Shown) {
            EXPECT_EQ(asked, 3);
            EXPECT_EQ(shown, 3);
            EXPECT_EQ(scene.bot->adsClosed, 3) << "each one closed with its button after the countdown";
        } else if (c.outcome == Outcome::CoolingDown) {
            EXPECT_EQ(asked, 1) << "the ones inside the interval are skipped without an event";
            EXPECT_EQ(shown, 1);
            EXPECT_EQ(scene.bot->adsClosed, 1);
        } else {
            EXPECT_EQ(asked, 3);
            EXPECT_EQ(shown, 0);
            EXPECT_EQ(scene.bot->adsClosed, 0);
        }
        EXPECT_EQ(House().Presentation().kind, HouseAdPresentation::Kind::None);
        TearDown();
        SetUp();
    }
}

// The respawn button asks for "reset" and respawns when the ad is done; the next-character
// button after a win asks for "next_character" and opens the carousel with one fewer.
TEST_F(SessionAds, TheRespawnAndNextCharacterButtonsGoOnAfterTheirInterstitial) {
    for (const OutcomeCase& c : kOutcomes) {
        SCOPED_TRACE(c.name);
        Build(c.outcome, SessionBot::Plan::Win, 2, {0, 1, 2});
        if (HasFatalFailure()) return;
        ASSERT_TRUE(RunUntil([&] { return s->state == SessionState::Driving && s->ui.play->backButton->ActiveInHierarchy(); },
                             60 * 60));
        // Past the start-up cool-down, so that a ready ad is shown.
        Seconds(AdManager::startupCoolDownSeconds);
        s->TryToReset();
        EXPECT_EQ(s->interstitialsAsked, std::vector<std::string>{"reset"});
        if (c.outcome == Outcome::Shown || c.outcome == Outcome::CoolingDown) {
            Frames(2);
            ASSERT_EQ(House().Presentation().kind, HouseAdPresentation::Kind::Interstitial);
            s->TryToReset();  // under the ad the button cannot be pressed again
            EXPECT_EQ(s->interstitialsAsked.size(), 1u);
            EXPECT_EQ(s->resetRemainingCount, 2) << "the respawn waits for the ad";
        }
        ASSERT_TRUE(RunUntil([&] { return s->resetRemainingCount == 1; }, 60 * 20)) << "respawned after the ad";
        EXPECT_EQ(s->state, SessionState::Driving);

        ASSERT_TRUE(RunUntil([&] { return s->state == SessionState::Won && s->ui.complete->IsActive(); }, 60 * 240))
            << SessionStateName(s->state);
        s->NextCharacter();
        EXPECT_EQ(s->interstitialsAsked, (std::vector<std::string>{"reset", "next_character"}));
        ASSERT_TRUE(RunUntil([&] { return s->state == SessionState::Choosing; }, 60 * 20)) << "the carousel after the ad";
        EXPECT_EQ(s->tpsConfigs.size(), 2u);
        const bool shows = c.outcome == Outcome::Shown || c.outcome == Outcome::CoolingDown;
        EXPECT_EQ(AdEvents("reset"), std::make_pair(1, shows ? 1 : 0));
        if (c.outcome == Outcome::CoolingDown) {
            EXPECT_EQ(AdEvents("next_character"), std::make_pair(0, 0)) << "inside the interval after the first";
            EXPECT_EQ(scene.bot->adsClosed, 1);
        } else {
            EXPECT_EQ(AdEvents("next_character"), std::make_pair(1, shows ? 1 : 0));
            EXPECT_EQ(scene.bot->adsClosed, shows ? 2 : 0);
        }
        TearDown();
        SetUp();
    }
}

// Only the last character left: the next-character button goes on to the next level (no ad).
TEST_F(SessionAds, NextCharacterWithOnlyTheWinnerLeftLoadsTheNextLevel) {
    Build(Outcome::Shown, SessionBot::Plan::Win, 2, {0});
    ASSERT_TRUE(RunUntil([&] { return s->state == SessionState::Won && s->ui.complete->IsActive(); }, 60 * 240));
    s->NextCharacter();
    EXPECT_TRUE(s->interstitialsAsked.empty());
    EXPECT_EQ(s->levelIndex, 1);
}

}  // namespace vantor
