/*
 * Plays ad requests against the house ad provider in simulated time and checks which callbacks
 * run, in what order, and what is recorded as events and stored revenue. Failures and revenue are
 * set in settings before the start, and StartWarm is used where the start-up cool-down must be
 * over. Callbacks append strings to a vector, so a missing, doubled or swapped call fails the
 * comparison. Tests that loop over cases rebuild the fixture between them.
 */
#include <gtest/gtest.h>

#include "game/services/AdsUtility.h"
#include "tests/game/services/ServicesFixture.h"

namespace vantor {
namespace {

class AdManagerTest : public ServicesFixture {
protected:
    // The callbacks handed out by Mark hold a pointer to this object, so a Trace has to outlive
    // the ad it was passed to. Several marks may share one Trace.
    struct Trace {
        std::vector<std::string> calls;
        std::function<void()> Mark(std::string what) {
            return [this, what] { calls.push_back(what); };
        }
    };
    // Past the start-up cool-down, with both ads loaded.
    void StartWarm() {
        // The extra 1.5 s put the end of the cool-down clearly behind. A failed ASSERT here leaves
        // only this helper.
        Start();
        Seconds(AdManager::startupCoolDownSeconds + 1.5);
        ASSERT_TRUE(ads->doneAdsInterval);
    }
};

TEST_F(AdManagerTest, StartUpCoolDownRunsOnlyTheCloseCallback) {
    Start();
    Seconds(3.0);  // SDK up and an interstitial loaded, still inside the first 10 s
    ASSERT_TRUE(House().IsInterstitialReady(""));
    Trace t;
    // An ad is ready, so only the cool-down can hold it back. The close callback still has to run,
    // because the caller's flow goes on from it.
    AdsUtility::ShowInterstitial("load_track", t.Mark("close"));
    EXPECT_EQ(t.calls, std::vector<std::string>{"close"});
    EXPECT_EQ(House().Presentation().kind, HouseAdPresentation::Kind::None);
    EXPECT_TRUE(Events("ad_status").empty());
}

TEST_F(AdManagerTest, ShownInterstitialThenCoolDown) {
    StartWarm();
    Trace t;
    AdsUtility::ShowInterstitial("exit_shop", t.Mark("close"));
    Frames(1);
    ASSERT_EQ(House().Presentation().kind, HouseAdPresentation::Kind::Interstitial);
    // The event is there while the ad is still up, so it is recorded on showing and not on
    // closing.
    auto shown = Events("ad_status");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]["params"]["action_name"], "_force_ads");
    EXPECT_EQ(shown[0]["params"]["status_Ad_position"], "exit_shop");
    EXPECT_EQ(shown[0]["params"]["status_result"], "_succeed");
    EXPECT_TRUE(shown[0]["params"].contains("status_internet"));
    EXPECT_TRUE(t.calls.empty());  // the flow waits for the player to close the ad
    EXPECT_EQ(engine->GetTime().timeScale, 0.0f);  // and the game stands still under it

    // A second request while it is on screen: close callback only.
    Trace second;
    AdsUtility::ShowInterstitial("continue", second.Mark("close"));
    EXPECT_EQ(second.calls, std::vector<std::string>{"close"});

    House().Close();  // the close button is not there during the countdown
    Frames(1);
    EXPECT_TRUE(t.calls.empty());
    Seconds(5.0);
    EXPECT_TRUE(House().Presentation().canClose);
    House().Close();
    Frames(1);
    EXPECT_EQ(t.calls, std::vector<std::string>{"close"});
    EXPECT_EQ(engine->GetTime().timeScale, 1.0f);

    // 5 s later, inside the 30 s interval: skipped without an event.
    Seconds(5.0);
    Trace third;
    AdsUtility::ShowInterstitial("replay", third.Mark("close"));
    EXPECT_EQ(third.calls, std::vector<std::string>{"close"});
    EXPECT_EQ(Events("ad_status").size(), 1u);
    // After the interval another one shows.
    Seconds(26.0);
    AdsUtility::ShowInterstitial("replay", third.Mark("close2"));
    Frames(1);
    EXPECT_EQ(House().Presentation().kind, HouseAdPresentation::Kind::Interstitial);
}

TEST_F(AdManagerTest, NoInterstitialReadyOrFailingToShowRunsFailThenClose) {
    struct Case {
        const char* name;
        bool failLoads, failDisplay;
    };
    for (const Case& k : {Case{"none loaded", true, false}, Case{"display fails", false, true}}) {
        SCOPED_TRACE(k.name);
        settings.houseAds.failAllLoads = k.failLoads;
        settings.houseAds.failDisplay = k.failDisplay;
        StartWarm();
        std::vector<std::string> calls;
        // Calls the manager directly to observe all three callbacks; AdsUtility is given only the
        // one for closing.
        ads->ShowInterstitialAd([&] { calls.push_back("close"); }, [&] { calls.push_back("succeeded"); },
                                [&] { calls.push_back("failed"); });
        Frames(1);
        EXPECT_EQ(calls, (std::vector<std::string>{"failed", "close"}));
        Trace t;
        if (k.failLoads) {
            // The single event expected below belongs to this call, so the direct request above
            // logged none.
            AdsUtility::ShowInterstitial("wasted", t.Mark("close"));
            EXPECT_EQ(t.calls, std::vector<std::string>{"close"});
            auto e = Events("ad_status");
            ASSERT_EQ(e.size(), 1u);
            EXPECT_EQ(e[0]["params"]["status_result"], "_fail");
            EXPECT_EQ(e[0]["params"]["status_Ad_position"], "wasted");
        } else {
            EXPECT_FALSE(ads->doneAdsInterval);  // a failed display starts a cool-down too
        }
        // Gives the next case a fresh run. The framework calls SetUp before the body and TearDown
        // after it, so this reversed pair keeps them balanced, even after the last case.
        TearDown();
        SetUp();
    }
}

TEST_F(AdManagerTest, RewardedContinuations) {
    enum class Path { Completed, ClosedEarly, FailedToLoad };
    struct Case {
        const char* name;
        Path path;
        std::vector<std::string> calls;
        const char* event;  // status_result logged, or null
    };
    const Case cases[] = {
        {"completed", Path::Completed, {"reward"}, "_succeed"},
        {"closed early", Path::ClosedEarly, {"fail"}, nullptr},
        {"failed to load", Path::FailedToLoad, {"fail"}, "_fail"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        settings.houseAds.failAllLoads = k.path == Path::FailedToLoad;
        StartWarm();
        UserData::current->cash = 0;
        std::vector<std::string> calls;
        AdsUtility::ShowRewarded(
            "free_rewards_cash",
            [&] {
                UserData::current->cash += 1000;
                calls.push_back("reward");
            },
            [&] { calls.push_back("fail"); });
        Frames(1);
        if (k.path == Path::Completed) {
            Seconds(3.1);  // watched to the end: the reward comes 0.25 s after it is earned
            EXPECT_TRUE(calls.empty());
            // The checks at about 3.1 s and 3.4 s enclose the delayed reward, which arrives before
            // the ad is closed. The comparison after the branches shows that closing adds no
            // second call.
            Seconds(0.3);
            EXPECT_EQ(calls, k.calls);
            House().Close();
            Frames(2);
        } else if (k.path == Path::ClosedEarly) {
            Seconds(1.0);
            House().Close();
            Frames(2);
            // Long enough for a delayed reward to have arrived, so its absence means something.
            Seconds(1.0);
        }
        EXPECT_EQ(calls, k.calls);
        EXPECT_EQ(UserData::current->cash, k.path == Path::Completed ? 1000 : 0);
        auto e = Events("ad_status");
        if (k.event) {
            ASSERT_EQ(e.size(), 1u);
            EXPECT_EQ(e[0]["params"]["action_name"], "_ads_reward");
            EXPECT_EQ(e[0]["params"]["status_result"], k.event);
        } else {
            EXPECT_TRUE(e.empty());
        }
        if (k.path == Path::Completed) {
            // No interstitial within the interval after a reward.
            Trace t;
            AdsUtility::ShowInterstitial("next_track", t.Mark("close"));
            EXPECT_EQ(t.calls, std::vector<std::string>{"close"});
            Frames(1);
            EXPECT_EQ(House().Presentation().kind, HouseAdPresentation::Kind::None);
        }
        TearDown();
        SetUp();
    }
}

TEST_F(AdManagerTest, RevenueThresholdEventOnTheThirdImpression) {
    settings.houseAds.revenue = 0.0004;
    // With no interval between ads, three can be shown one after another.
    RemoteConfigControl::interstitialAds_Interval = 0;
    StartWarm();
    auto* store = KeyValueStore::Current();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Checked after 0, 1 and 2 impressions. At 0.0004 each, 0.0008 must not fire the event,
        // and the third brings the sum to 0.0012.
        EXPECT_TRUE(Events("ad_revenue_with_threshold").empty());
        AdsUtility::ShowInterstitial("replay", nullptr);
        Seconds(5.1);
        House().Close();
        Seconds(1.5);  // the next one loads
    }
    auto first = Events("ad_revenue_with_threshold");
    auto second = Events("ad_revenue_with_threshold_1");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NEAR(first[0]["params"]["value"].get<double>(), 0.0012, 1e-6);
    EXPECT_EQ(first[0]["params"]["currency"], "usd");
    // The cached sum starts over once the event has fired, while the total keeps its 0.0012. The
    // default of -1 would show up a key that was never written.
    EXPECT_FLOAT_EQ(store->GetFloat(AdManager::troasCacheKey, -1.0f), 0.0f);
    EXPECT_NEAR(store->GetFloat(AdManager::totalRevenueKey, 0.0f), 0.0012f, 1e-6f);
    auto paid = Events("paid_ad_impression");
    ASSERT_EQ(paid.size(), 3u);
    EXPECT_EQ(paid[0]["params"]["ad_format"], "Interstitial");
    EXPECT_EQ(paid[0]["params"]["ad_unit"], "0123456789abcdef");
    EXPECT_EQ(paid[0]["params"]["ad_network"], "house");
}

TEST_F(AdManagerTest, RevenueBeforeAnalyticsIsReadyIsNotCounted) {
    settings.houseAds.revenue = 0.5;
    Start();
    // Switched off after the start and before the banner exists, so its impression of 0.5 arrives
    // while analytics isn't ready.
    TrackerController::analyticsIsReady = false;
    AdsUtility::SetBannerVisible(true);
    Seconds(3.0);  // banner made and shown: one impression
    EXPECT_TRUE(House().BannerShown());
    EXPECT_FLOAT_EQ(KeyValueStore::Current()->GetFloat(AdManager::totalRevenueKey, 0.0f), 0.0f);
}

TEST_F(AdManagerTest, FailedLoadsRetryWithDoublingBackOffCappedAt64) {
    const float expected[] = {1, 2, 4, 8, 16, 32, 64, 64, 64};
    for (int a = 0; a < 9; ++a) EXPECT_FLOAT_EQ(AdManager::RetryDelay(a), expected[a]) << a;
    settings.houseAds.failAllLoads = true;
    Start();
    // First load 1 s after start, retries after 2, 4, 8 and 16 s: the fifth failure at 31 s.
    Seconds(30.5);
    // The loads fail at 1, 3, 7, 15 and 31 s, so 30.5 s sees four failures and 31.5 s five. The
    // sixth is due at 31 + 32 = 63 s, between the checks at 62.5 and 63.5 s.
    EXPECT_EQ(ads->interstitialRetryAttempt, 4);
    Seconds(1.0);
    EXPECT_EQ(ads->interstitialRetryAttempt, 5);
    Seconds(31.0);  // next one 32 s later
    EXPECT_EQ(ads->interstitialRetryAttempt, 5);
    Seconds(1.0);
    EXPECT_EQ(ads->interstitialRetryAttempt, 6);
}

TEST_F(AdManagerTest, BannerWishRecordedBeforeItExists) {
    Start();
    AdsUtility::SetBannerVisible(true);
    // IsBannerVisible answers with the wish and BannerShown with what is on screen; the two agree
    // only once the banner has been made.
    EXPECT_TRUE(AdsUtility::IsBannerVisible());
    EXPECT_FALSE(House().BannerShown());
    Seconds(2.5);
    EXPECT_TRUE(House().BannerShown());
    EXPECT_NEAR(House().BannerWidthFraction(), 1.0f / 3.0f, 1e-6f);
    AdsUtility::SetBannerVisible(false);
    EXPECT_FALSE(House().BannerShown());
}

}  // namespace
}  // namespace vantor
