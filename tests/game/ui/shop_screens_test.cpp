// The shop and popups as the game builds them on the interface toolkit, driven by taps: the
// diamond tab slides in, a pack bought through the test store's confirmation pays diamonds
// and the currency panel shows them; the rating popup's stars follow the taps.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "content/builders/ui/ShopScreens.h"
#include "engine/services/Services.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/core/UserData.h"
#include "game/services/ShopAndPopups.h"
#include "game/ui/UIBuildingBlocks.h"
#include "tests/engine/services/ServiceTestUtil.h"
#include "tests/engine/ui/UITestScene.h"

using namespace vantor;

namespace {

// Tap position for an object. It dereferences the RectTransform unchecked, so pass only interface
// objects.
Vec2 CenterOf(SceneObject* o) { return RectTransform::Of(*o)->ScreenBounds().Center(); }

// Collects matching descendants, not the root itself. A parent comes before its children and
// siblings keep their order, so an index such as buys[1] means the second one in the hierarchy. No
// match gives an empty list, so check the size before indexing.
std::vector<SceneObject*> All(SceneObject* root, const std::string& name) {
    std::vector<SceneObject*> out;
    for (Transform* t : root->GetTransform().Children()) {
        if (t->Owner().name == name) out.push_back(&t->Owner());
        auto more = All(&t->Owner(), name);
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

// Gives each test its own store folder, user data and services, so purchases and ratings cannot
// leak between tests. The new store is made current before the old user data is unloaded, so data
// loaded afterwards comes from the fresh folder. The services start before the system that runs
// them and before the screens are built.
struct ShopScene {
    std::filesystem::path dir = test::FreshDir("shop-screens");
    std::unique_ptr<KeyValueStore> previous;
    test::UITestScene scene;
    ShopScreens s;
    explicit ShopScene(int w = 1280, int h = 720) : scene(w, h) {
        previous = KeyValueStore::SetCurrent(KeyValueStore::Open(dir));
        UserData::Unload();
        Services::Start(ServiceSettings{}, {});
        scene.engine->AddSystem<ServicesSystem>(*scene.engine);
        s = BuildShopScreens(*scene.engine);
    }
    // Takes things down in reverse: the engine goes first, while the services and user data its
    // objects may use still exist. Putting the previous store back hands over the test store,
    // which is destroyed at the end of that statement, before its folder is deleted.
    ~ShopScene() {
        scene.engine.reset();
        Services::Stop();
        UserData::Unload();
        KeyValueStore::SetCurrent(std::move(previous));
        std::filesystem::remove_all(dir);
    }
};

TEST(ShopScreens, DiamondTabAndAPackBoughtThroughTheTestStore) {
    ShopScene t;
    SceneObject* shopRoot = &t.s.shop->Owner();
    t.s.shop->Show();
    t.scene.Frame(2);
    ASSERT_TRUE(shopRoot->ActiveSelf());
    auto tabs = All(shopRoot, "DIAMONDS");
    ASSERT_EQ(tabs.size(), 1u);
    t.scene.Tap(CenterOf(tabs[0]));
    // Thirty frames give the page change time to finish, so the old page can be checked as faded
    // out and the new one as fully shown.
    t.scene.Frame(30);
    EXPECT_EQ(t.s.shop->selected, ShopUIController::Tab::Diamond);
    auto pages = All(shopRoot, "Page");
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_LT(pages[0]->GetComponent<CanvasGroup>()->alpha, 0.01f);
    EXPECT_GT(pages[2]->GetComponent<CanvasGroup>()->alpha, 0.99f);

    // Balances are read before the purchase, so the checks compare differences and do not depend
    // on starting amounts.
    const int cash = UserData::current->cash, diamond = UserData::current->diamond;
    auto buys = All(pages[2], "Buy");
    ASSERT_EQ(buys.size(), 3u);
    t.scene.Tap(CenterOf(buys[1]));  // the 350 pack
    t.scene.Frame(2);
    // The tap on Buy only leaves the product pending. Diamonds arrive after the confirmation,
    // which sits outside the shop's own hierarchy and is therefore looked up from the engine.
    ASSERT_EQ(Services::DesktopStore()->PendingProduct(), "diamond_pack_1");
    auto confirm = All(t.scene.engine->Find("TestStoreConfirm"), "Confirm");
    ASSERT_EQ(confirm.size(), 1u);
    t.scene.Tap(CenterOf(confirm[0]));
    t.scene.Frame(2);
    EXPECT_EQ(UserData::current->diamond, diamond + 350);
    EXPECT_EQ(UserData::current->cash, cash);
    EXPECT_EQ(t.s.panel->textDiamond, std::to_string(diamond + 350));

    // The first session's shop closes at once (no interstitial).
    auto close = All(shopRoot, "Close");
    ASSERT_FALSE(close.empty());
    UserData::current->session = 1;
    UserData::current->level = 1;
    t.scene.Tap(CenterOf(close[0]));
    t.scene.Frame(2);
    EXPECT_FALSE(shopRoot->ActiveSelf());
}

// Every screen fits the screen it is on, close button included, whichever way it is held.
TEST(ShopScreens, TheShopAndPopupsFitLandscapeAndPortrait) {
    // A wide, a squarer and an upright screen. Each size builds a fresh scene, so no layout
    // carries over from the one before.
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{960, 720}, std::pair{720, 1280}}) {
        ShopScene t(w, h);
        t.s.shop->Show();
        t.s.rate->Show();
        t.s.cashPopup->Show();
        // Enough frames for the opening animations to settle, since a panel still sliding or
        // scaling could lie partly outside the screen.
        t.scene.Frame(40);
        for (SceneObject* root : {&t.s.shop->Owner(), &t.s.rate->Owner(), &t.s.cashPopup->Owner()}) {
            for (const char* part : {"Frame", "Box", "Close"})
                for (SceneObject* o : All(root, part)) {
                    const UIRect b = RectTransform::Of(*o)->ScreenBounds();
                    EXPECT_GE(b.x, 0.0f) << root->name << "/" << part << " at " << w << "x" << h;
                    EXPECT_LE(b.x + b.width, float(w)) << root->name << "/" << part << " at " << w << "x" << h;
                    EXPECT_GE(b.y, 0.0f) << root->name << "/" << part << " at " << w << "x" << h;
                    EXPECT_LE(b.y + b.height, float(h)) << root->name << "/" << part << " at " << w << "x" << h;
                }
        }
    }
}

// Each opening brings the pack cards in one after the other, settling where they belong.
TEST(ShopScreens, PackCardsComeInOneAfterTheOther) {
    ShopScene t;
    ShopUIController* shop = t.s.shop;
    ASSERT_EQ(shop->shopFrames.size(), 6u);
    // The second pass shows that opening again resets the cards; without a reset they would still
    // be fully visible from the first pass and fail the first alpha check.
    for (int opening = 0; opening < 2; ++opening) {
        shop->Show();
        t.scene.Frame(1);
        for (const ShopFrame& f : shop->shopFrames) EXPECT_LT(f.canvasGroup->alpha, 0.01f);
        t.scene.Frame(38);  // 0.65 s: the first card of each page is in, the third not yet
        EXPECT_GT(shop->shopFrames[0].canvasGroup->alpha, 0.3f);
        EXPECT_LT(shop->shopFrames[2].canvasGroup->alpha, 0.01f);
        // A waiting card is already enlarged and invisible; it shrinks to scale 1 as it fades in.
        EXPECT_GT(shop->shopFrames[2].rectTransform->localScale.x, 1.1f);
        // 69 frames have now run since Show, or 1.15 s at 60 frames per second, by which time the
        // last cards must have settled too.
        t.scene.Frame(30);
        for (const ShopFrame& f : shop->shopFrames) {
            EXPECT_FLOAT_EQ(f.canvasGroup->alpha, 1.0f);
            EXPECT_FLOAT_EQ(f.rectTransform->localScale.x, 1.0f);
            EXPECT_EQ(f.rectTransform->anchoredPosition, f.restPosition);
        }
        shop->Hide();
        t.scene.Frame(2);
    }
}

TEST(ShopScreens, RatingStarsFollowTheTaps) {
    ShopScene t;
    t.s.rate->Show();
    t.scene.Frame(2);
    auto stars = All(&t.s.rate->Owner(), "Star");
    ASSERT_EQ(stars.size(), 5u);
    // Stars are in order from the lowest, so index 1 is the second star and gives a score of 2.
    t.scene.Tap(CenterOf(stars[1]));
    t.scene.Frame(1);
    EXPECT_EQ(t.s.rate->starScore, 2);
    bool closed = false;
    // Set before Submit is tapped, because the popup calls it while closing. A low score still
    // closes the popup but does not mark the user as having rated.
    t.s.rate->CloseAction = [&] { closed = true; };
    t.scene.Tap(CenterOf(All(&t.s.rate->Owner(), "Submit")[0]));
    t.scene.Frame(2);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(UserData::current->rated);  // 2 stars: below the minimum of 4
    EXPECT_FALSE(t.s.rate->Owner().ActiveSelf());
}

// The tabs are toggles: the open one is a filled button, the others outlines; every opening
// starts on the free reward again.
TEST(ShopScreens, TheOpenTabShowsSelectedAndTheOthersNot) {
    ShopScene t;
    SceneObject* shopRoot = &t.s.shop->Owner();
    // Uses EXPECT rather than ASSERT because a fatal assertion can only be used in a function
    // returning void. A missing tab therefore comes back as null and is caught by the assertion in
    // the test body.
    auto face = [&](const char* tab) {
        auto found = All(shopRoot, tab);
        EXPECT_EQ(found.size(), 1u) << tab;
        return found.empty() ? nullptr : found[0]->GetComponent<ToggleButton>();
    };
    ToggleButton* tabs[3] = {face("FREE"), face("CASH"), face("DIAMONDS")};
    for (ToggleButton* b : tabs) ASSERT_NE(b, nullptr);
    EXPECT_EQ(t.s.shop->rewardToggleButton.Get(), tabs[0]);
    // If both sprites were the same, the sprite comparison in shown would pass whatever the state.
    EXPECT_NE(tabs[0]->selectedSprite, tabs[0]->normalSprite);
    // Returns one digit per tab in the order FREE, CASH, DIAMONDS, so "001" means only the diamond
    // tab is open. It also checks that each button draws the sprite matching its state.
    auto shown = [&] {
        std::string out;
        for (ToggleButton* b : tabs) {
            EXPECT_EQ(b->image->sprite, b->IsSelected() ? b->selectedSprite : b->normalSprite);
            out += b->IsSelected() ? "1" : "0";
        }
        return out;
    };
    EXPECT_EQ(shown(), "000") << "closed, nothing is open";
    for (int opening = 0; opening < 2; ++opening) {
        t.s.shop->Show();
        t.scene.Frame(2);
        EXPECT_EQ(shown(), "100");
        t.scene.Tap(CenterOf(&tabs[2]->Owner()));
        t.scene.Frame(20);
        EXPECT_EQ(shown(), "001");
        t.scene.Tap(CenterOf(&tabs[1]->Owner()));
        t.scene.Frame(20);
        EXPECT_EQ(shown(), "010");
        EXPECT_EQ(t.s.shop->selected, ShopUIController::Tab::Cash);
        // First session and first level make the shop close at once, without an interstitial in
        // between. Leaving on the cash tab lets the next pass prove that opening returns to the
        // free tab.
        UserData::current->session = 1;
        UserData::current->level = 1;
        t.s.shop->Hide();
        t.scene.Frame(2);
    }
}

// The cash popup's needle swings over its dial while the popup is up and rests when it is
// closed; the popup's video button and the shop's carry the light sweep.
TEST(ShopScreens, TheCashMeterNeedleSwingsAndTheVideoButtonsShine) {
    ShopScene t;
    SceneObject* popup = &t.s.cashPopup->Owner();
    auto needles = All(popup, "Needle");
    ASSERT_EQ(needles.size(), 1u);
    auto* spin = needles[0]->GetComponent<SpinUIController>();
    ASSERT_NE(spin, nullptr);
    RectTransform* needle = RectTransform::Of(*needles[0]);
    t.s.cashPopup->Show();
    t.scene.Frame(2);
    // Both start far outside the dial, so the first sample replaces them.
    float lowest = 1e9f, highest = -1e9f;
    for (int i = 0; i < 70; ++i) {
        t.scene.Frame(1);
        // The rotation must equal the controller's angle exactly, as it is copied and not
        // recomputed. The 70 samples, a little over a second, have to be enough to reach both ends
        // of the swing.
        EXPECT_EQ(needle->localRotation, spin->angle);
        lowest = std::min(lowest, needle->localRotation);
        highest = std::max(highest, needle->localRotation);
    }
    EXPECT_GT(highest, 80.0f) << "it swings to the left end";
    EXPECT_LT(lowest, -80.0f) << "and to the right end";
    EXPECT_LE(highest, spin->needleLeftAngle + 1e-3f);
    EXPECT_GE(lowest, spin->needleRightAngle - 1e-3f);
    t.s.cashPopup->Close();
    t.scene.Frame(2);
    // Read after two frames, so the close has taken effect. Twenty more frames must leave it
    // exactly the same.
    const float rest = needle->localRotation;
    t.scene.Frame(20);
    EXPECT_EQ(needle->localRotation, rest) << "closed, the needle stops";

    t.s.cashPopup->Show();
    t.s.shop->Show();
    t.scene.Frame(2);
    for (SceneObject* root : {popup, &t.s.shop->Owner()}) {
        auto watch = All(root, "Watch");
        ASSERT_EQ(watch.size(), 1u) << root->name;
        auto* sweep = watch[0]->GetComponent<ButtonLightingEffect>();
        ASSERT_NE(sweep, nullptr) << root->name;
        auto* face = dynamic_cast<Image*>(watch[0]->GetComponent<Button>()->targetGraphic);
        ASSERT_NE(face, nullptr);
        // The sweep animates values on its material, so the button's face shows the movement only
        // if it holds that same material and not a copy.
        ASSERT_EQ(face->material, sweep->material) << "the face draws with the sweep's material";
        EXPECT_EQ(face->material->effect, UIEffect::LightSweep);
        t.scene.Frame(40);
        const float a = face->material->values.GetVector("_LightTilingOffset").z;
        t.scene.Frame(30);
        const float b = face->material->values.GetVector("_LightTilingOffset").z;
        // Only a difference between two samples 30 frames apart is required, so the speed and
        // direction of the sweep can be tuned freely.
        EXPECT_NE(a, b) << root->name << ": the band moves";
    }
}

// Each screen darkens what is behind it as it opens, every time; the test store's question
// is hidden from the start.
TEST(ShopScreens, TheDimBehindEachScreenFadesInAsItOpens) {
    ShopScene t;
    bool confirmFound = false;
    // The confirmation is searched among the root objects, and the flag makes the test fail if it
    // is absent instead of skipping the check silently.
    for (SceneObject* o : t.scene.engine->RootObjects())
        if (o->name == "TestStoreConfirm") {
            confirmFound = true;
            EXPECT_FALSE(o->ActiveSelf());
        }
    EXPECT_TRUE(confirmFound);
    // Lets one loop drive three screens that close through different calls. The lambdas refer to
    // the local scene, so the cases must not outlive it.
    struct Case {
        Component* screen;
        std::function<void()> show, hide;
    };
    const Case cases[] = {
        {t.s.shop, [&] { t.s.shop->Show(); }, [&] { t.s.shop->Hide(); }},
        {t.s.cashPopup, [&] { t.s.cashPopup->Show(); }, [&] { t.s.cashPopup->Close(); }},
        {t.s.rate, [&] { t.s.rate->Show(); }, [&] { t.s.rate->Close(); }},
    };
    // Set once for all cases, so hiding the shop is immediate and its dim can be tested on the
    // second opening.
    UserData::current->session = 1;
    UserData::current->level = 1;
    for (const Case& c : cases)
        for (int opening = 0; opening < 2; ++opening) {
            auto dims = All(&c.screen->Owner(), "Dim");
            ASSERT_EQ(dims.size(), 1u) << c.screen->Owner().name;
            Image* dim = dims[0]->GetComponent<Image>();
            c.show();
            t.scene.Frame(2);
            // The target darkness is read from the animation, so each screen may have its own. Two
            // frames in, the dim must be below 30 percent of it; after 30 more it must match.
            const float full = dims[0]->GetComponent<UIAnimationImage>()->endValue.a;
            EXPECT_LT(dim->color.a, full * 0.3f) << c.screen->Owner().name << ": it starts clear";
            t.scene.Frame(30);
            EXPECT_FLOAT_EQ(dim->color.a, full) << c.screen->Owner().name;
            c.hide();
            t.scene.Frame(2);
        }
}

}  // namespace
