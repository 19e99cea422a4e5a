/*
 * Makes the game's event calls and reads back, through the fixture's Events(), the records the
 * analytics client kept, in the order they were pushed. Start(false) puts the tracking layer in
 * place and runs it until it is ready; calls made before that leave no record. Names and
 * parameters also depend on shared static state, the save in UserData::current and the flag
 * TempGlobalEvent::garageReady, so the tests set both before pushing.
 */
#include <gtest/gtest.h>

#include "game/core/TempGlobalEvent.h"
#include "game/services/AppEventTracker.h"
#include "tests/game/services/ServicesFixture.h"

namespace vantor {
namespace {

class AppEventTrackerTest : public ServicesFixture {
protected:
    // The flag is static and outlives the test. Left true, it would give the next test's events
    // their garage names.
    void TearDown() override {
        TempGlobalEvent::garageReady = false;
        ServicesFixture::TearDown();
    }
};

TEST_F(AppEventTrackerTest, NothingIsLoggedOrQueuedBeforeReadiness) {
    // Starts the clients without a TrackerController. Events() needs an analytics client to read
    // from, while the tracker is still not ready.
    Services::Start(settings, KeyValueStore::Current()->Path());
    UserData::Load(false);
    AppEventTracker::PushEvent_EntryClick("reset");
    AppEventTracker::PushEvent_Level(1, 0.0f, true, false);
    AppEventTracker::PushEventProperty_Level(1);
    AppEventTracker::PushEvent_Force_Ads("replay", 0, true);
    EXPECT_TRUE(Events().empty());
    bool ready = false;
    // Subscribed before a controller exists, so the callback has to be kept until Start brings the
    // layer up.
    Tracker::SubscribeReady([&] { ready = true; });
    Start(false);
    EXPECT_TRUE(ready);
    EXPECT_TRUE(Events().empty());  // nothing from before was kept
}

TEST_F(AppEventTrackerTest, FlatEventsCarryTheSaveLevel) {
    Start(false);
    UserData::Load(false);
    UserData::current->level = 7;
    TempGlobalEvent::garageReady = false;
    AppEventTracker::PushEvent_UnlockCar(2, "car_7");
    AppEventTracker::PushEvent_EntryClick("reset");
    // The flag is read as each event is pushed: the unlock above becomes unlock_car_ads_play,
    // those below end in _garage. The first argument picks the middle of the name: 0 cash, 1
    // diamond, 2 ads.
    TempGlobalEvent::garageReady = true;
    AppEventTracker::PushEvent_UnlockCar(0, "car_2");
    AppEventTracker::PushEvent_UnlockCar(1, "car_3");
    AppEventTracker::PushEvent_CarCustomize("decal", "car_2");
    auto e = Events();
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[0]["name"], "unlock_car_ads_play");
    EXPECT_EQ(e[0]["params"]["car_id"], "car_7");
    EXPECT_EQ(e[0]["params"]["level"], 7);
    EXPECT_EQ(e[1]["name"], "reset_click");
    EXPECT_EQ(e[1]["params"]["level"], 7);
    EXPECT_EQ(e[2]["name"], "unlock_car_cash_garage");
    EXPECT_EQ(e[3]["name"], "unlock_car_diamond_garage");
    EXPECT_EQ(e[4]["name"], "purchase_decal_garage");
}

TEST_F(AppEventTrackerTest, TypedRecordsSkipAbsentAndNoneValues) {
    Start(false);
    Feature_AD_STATUS r;
    r.action_name = Feature_AD_STATUS::ACTION_NAME::_force_ads;
    r.status_Ad_position = "exit_shop";
    r.status_internet = Feature_AD_STATUS::STATUS_INTERNET::_yes;  // status_result stays NONE
    Tracker::LogEvent(r);
    AppEventTracker::PushEvent_Level(3, 12.5f, false, true);
    AppEventTracker::PushEventProperty_Level(4);
    auto e = Events();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0]["name"], "ad_status");
    // Compares the whole object, so a status_result key written for the NONE value would fail
    // here.
    EXPECT_EQ(e[0]["params"], (nlohmann::json{{"action_name", "_force_ads"}, {"status_Ad_position", "exit_shop"},
                                              {"status_internet", "_yes"}}));
    EXPECT_EQ(e[1]["name"], "level_status");
    // Typed records carry their numbers as text, "3" and "12.5", where the flat events above carry
    // level as the number 7.
    EXPECT_EQ(e[1]["params"], (nlohmann::json{{"action_name", "_finish"}, {"use_help", "_no"}, {"level", "3"},
                                              {"duration", "12.5"}, {"result", "_win"}}));
    // A user property lands in the same list as the events and is told apart by its kind.
    EXPECT_EQ(e[2]["kind"], "user_property");
    EXPECT_EQ(e[2]["name"], "unlock_level");
    EXPECT_EQ(e[2]["params"]["value"], "4");
}

TEST_F(AppEventTrackerTest, MilestoneAndCountEvents) {
    Start(false);
    AppEventTracker::PushEventMachineLearning(ML_EVENT_TYPE::fs_level_win_10);
    AppEventTracker::PushEvent_FullAds_Session(2, 5);
    AppEventTracker::PushEvent_RewardedAds_DayActive(3, 1);
    AppEventTracker::PushEvent_LevelCompleted_Feature(9);
    AppEventTracker::LogEventAdsRevenue("rev", 0.5);
    auto e = Events();
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[0]["name"], "fs_level_win_10");
    // The first argument goes in after the session or day, the second ends the name: (2, 5) gives
    // session2_fullads_5.
    EXPECT_EQ(e[1]["name"], "session2_fullads_5");
    EXPECT_EQ(e[2]["name"], "day3_rewardads_1");
    EXPECT_EQ(e[3]["name"], "level_completed_9");
    EXPECT_EQ(e[4]["params"]["currency"], "usd");
    EXPECT_EQ(AppEventTracker::NumberText(0.0f), "0");
}

}  // namespace
}  // namespace vantor
