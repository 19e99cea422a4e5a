/*
 * Runs the shop, the currency panel, the reward and rating popups and the spin needle without a
 * screen: clicks are direct method calls, and results are read from the components' fields, the
 * save and the ad and store clients. Purchases and ads are answered later, not inside the call.
 * The test makes the request, lets frames pass, confirms, cancels or closes it, and lets frames
 * pass again before it looks at the balance. Tests that show ads start the ad manager and let 12
 * seconds go by first.
 */
#include <gtest/gtest.h>

#include "game/services/AdsUtility.h"
#include "game/services/ShopAndPopups.h"
#include "tests/game/services/ServicesFixture.h"

namespace vantor {
namespace {

class ShopTest : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        settings.storePageUrl = "https://vantor.example/store";
        // Records each address instead of opening it, and returns true to report success.
        Services::SetUrlOpenerForTests([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    void TearDown() override {
        // The opener captures this fixture, so it is removed before the fixture goes away.
        Services::SetUrlOpenerForTests(nullptr);
        ServicesFixture::TearDown();
    }
    template <class T>
    T* Add() {
        // Returns the new component itself, where Keep returns T::Instance(), so T needs neither
        // Instance() nor TypeName().
        return engine->CreateObject(typeid(T).name())->AddComponent<T>();
    }
    std::vector<std::string> opened;
};

TEST(ShopAspect, ScaleBetweenTableEntries) {
    const std::vector<AspectScale> t{{1.0f, 0.5f}, {2.0f, 1.0f}};
    // Halfway between the aspects 1 and 2, so halfway between the scales: 0.5 + 0.5 * (1.0 - 0.5)
    // = 0.75.
    EXPECT_FLOAT_EQ(ScaleForAspect(t, 1.5f), 0.75f);
    EXPECT_FLOAT_EQ(ScaleForAspect(t, 0.5f), 0.5f);   // below the table: the first pair, both ends
    EXPECT_FLOAT_EQ(ScaleForAspect(t, 3.0f), 1.0f);   // past the last: the last pair
    EXPECT_FLOAT_EQ(ScaleForAspect({{1.0f, 2.0f}}, 1.7f), 2.0f);
    EXPECT_FLOAT_EQ(ScaleForAspect({}, 1.7f), 1.0f);
}

TEST_F(ShopTest, TabsPacksAndTheFreeReward) {
    Start();
    Seconds(12.0);
    auto* panel = Keep<CurrencyPanelUIController>();
    auto* shop = Add<ShopUIController>();
    ASSERT_EQ(ShopUIController::Active, shop);
    EXPECT_EQ(panel->textCash, std::to_string(UserData::current->cash));
    shop->ApplyAspect(1280, 720);
    // One full strip offset. The tabs lie at 0 for reward, -s/2 for cash and -s for diamond, so
    // the expected positions follow from this value whatever the table gives.
    const float s = shop->scrollSizeDeltaCanvasSize;
    ASSERT_GT(s, 0.0f);
    panel->Add();
    EXPECT_TRUE(shop->shown);
    EXPECT_EQ(shop->selected, ShopUIController::Tab::Reward);
    EXPECT_FLOAT_EQ(shop->stripX, 0.0f);
    shop->ClickDiamond();
    // Time for the slide to end, since the position is compared with its exact target.
    Seconds(0.3);
    EXPECT_FLOAT_EQ(shop->stripX, -s);
    shop->ClickCash();
    Seconds(0.3);
    EXPECT_FLOAT_EQ(shop->stripX, -0.5f * s);
    // Opening again starts on the reward tab with the strip at 0.
    shop->Show();
    // No frame has run since Show, so the strip must jump to 0 and not slide there.
    EXPECT_FLOAT_EQ(shop->stripX, 0.0f);
    EXPECT_EQ(shop->selected, ShopUIController::Tab::Reward);

    const int cash = UserData::current->cash, diamond = UserData::current->diamond;
    shop->PurchaseDiamond1();
    // The purchase becomes pending in the store only once a frame has run.
    Frames(1);
    ASSERT_EQ(Services::DesktopStore()->PendingProduct(), "diamond_pack_1");
    Services::DesktopStore()->Confirm();
    Frames(1);
    EXPECT_EQ(UserData::current->diamond, diamond + 350);
    EXPECT_EQ(UserData::current->cash, cash);
    EXPECT_EQ(panel->textDiamond, std::to_string(diamond + 350));
    shop->PurchaseCash3();
    Frames(1);
    Services::DesktopStore()->Cancel();
    Frames(1);
    EXPECT_EQ(UserData::current->cash, cash);  // cancelled: nothing granted
    shop->PurchaseCash3();
    Frames(1);
    Services::DesktopStore()->Confirm();
    Frames(1);
    // Exactly one pack: the cancelled purchase must not be paid along with this one.
    EXPECT_EQ(UserData::current->cash, cash + 220000);

    shop->GetFreeRewards();
    // Longer than the 3 seconds the fixture sets for a rewarded ad, so closing it counts as
    // watched.
    Seconds(3.5);
    House().Close();
    Frames(2);
    EXPECT_EQ(UserData::current->diamond, diamond + 350 + 40);
}

TEST_F(ShopTest, FirstSessionClosesWithoutAnInterstitialLaterOnesAsk) {
    Start();
    Seconds(12.0);
    auto* shop = Add<ShopUIController>();
    // In session 1 at level 1, Hide takes effect at once and asks for no ad. Session 2 alone is
    // enough to change that.
    UserData::current->session = 1;
    UserData::current->level = 1;
    shop->Show();
    shop->Hide();
    EXPECT_FALSE(shop->shown);
    EXPECT_EQ(House().Presentation().kind, HouseAdPresentation::Kind::None);
    UserData::current->session = 2;
    shop->Show();
    shop->Hide();
    Frames(1);
    EXPECT_EQ(House().Presentation().kind, HouseAdPresentation::Kind::Interstitial);
    EXPECT_TRUE(shop->shown);  // hides when the ad closes
    // Just past the 5 seconds after which the fixture's interstitial may be closed.
    Seconds(5.1);
    House().Close();
    Frames(2);
    EXPECT_FALSE(shop->shown);
    // One record for two closings: the first-session Hide logs no ad status.
    ASSERT_EQ(Events("ad_status").size(), 1u);
    EXPECT_EQ(Events("ad_status")[0]["params"]["status_Ad_position"], "exit_shop");
}

TEST_F(ShopTest, CashRewardPopupPaysOnlyForAWatchedAd) {
    Start();
    Seconds(12.0);
    auto* popup = Add<RewardCashPopup>();
    const int cash = UserData::current->cash;
    popup->Show();
    popup->WatchRewardedAds();
    // Only 1 of the ad's 3 seconds, so closing it now must pay nothing and leave the popup open.
    Seconds(1.0);
    House().Close();  // closed early
    Frames(2);
    EXPECT_TRUE(popup->shown);
    EXPECT_EQ(UserData::current->cash, cash);
    Seconds(1.0);  // the next ad loads
    popup->WatchRewardedAds();
    // The ad runs its full length. The popup pays and hides without the test calling Close().
    Seconds(3.5);
    EXPECT_FALSE(popup->shown);
    EXPECT_EQ(UserData::current->cash, cash + 1000);
}

TEST_F(ShopTest, RatingPopup) {
    Start(false);
    UserData::Load(false);
    auto* rate = Add<RateGamePopup>();
    int closed = 0;
    rate->CloseAction = [&] { ++closed; };
    rate->Show();
    EXPECT_EQ(rate->starScore, 5);
    rate->SelectStar(3);
    EXPECT_EQ(rate->starGold, (std::array<bool, 5>{true, true, true, false, false}));
    EXPECT_EQ(rate->starGray, (std::array<bool, 5>{false, false, false, true, true}));
    // Three stars only close the popup. Four, further down, also mark the game as rated and open
    // the store page.
    rate->Submit();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(UserData::current->rated);
    EXPECT_TRUE(opened.empty());
    rate->Show();
    rate->SelectStar(4);
    rate->Submit();
    EXPECT_TRUE(UserData::current->rated);
    EXPECT_EQ(opened, std::vector<std::string>{"https://vantor.example/store"});
    // Cleared so that the last Submit has to set it again by itself.
    UserData::current->rated = false;
    rate->Show();  // never touching the stars submits 5
    rate->Submit();
    EXPECT_TRUE(UserData::current->rated);
    EXPECT_EQ(closed, 3);
}

TEST_F(ShopTest, NeedleSwingsLeftToRightAndStartsAgain) {
    Start(false);
    auto* needle = Add<SpinUIController>();
    Frames(1);
    EXPECT_NEAR(needle->angle, 91.58f, 5.0f);
    Seconds(0.5);
    EXPECT_NEAR(needle->angle, 0.0f, 10.0f);
    Seconds(0.43);  // 0.95 s in
    EXPECT_LT(needle->angle, -80.0f);
    // About 1.1 s in. A needle swinging back would still be far on the negative side, so an angle
    // above 80 means it jumped to the start.
    Seconds(0.15);  // a new swing from the left
    EXPECT_GT(needle->angle, 80.0f);
}

TEST_F(ShopTest, PanelHackAndFirstUpdate) {
    Start(false);
    auto* panel = Keep<CurrencyPanelUIController>();
    UserData::current->cash = 500;
    UserData::current->diamond = 3;
    panel->UpdateData();
    EXPECT_EQ(panel->textCash, "500");
    panel->Hack();
    EXPECT_EQ(UserData::current->cash, 50);
    // The gain is at least 1000 and below 5000, added to the 3 diamonds set above.
    EXPECT_GE(UserData::current->diamond, 1003);
    EXPECT_LT(UserData::current->diamond, 5003);
    EXPECT_EQ(panel->textDiamond, std::to_string(UserData::current->diamond));
}

}  // namespace
}  // namespace vantor
