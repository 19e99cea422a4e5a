/*
 * Builds the currency and shop canvases out of UIKit widgets and keeps them current while the game
 * runs. BuildShopScreens creates the widgets, attaches the controllers and binds button clicks to
 * controller calls, then hands the same pointers to a view component on a separate host object.
 * Clicks change controller state, and the view's OnFrame reads that state back into texts, page
 * positions, star colours and canvas visibility. The purchase and popup rules are not here: the
 * handlers only forward. The view is filled in last, once the widgets and controllers it reads
 * exist.
 */
#include "content/builders/ui/ShopScreens.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "content/builders/ui/UIKit.h"
#include "engine/services/Services.h"
#include "engine/ui/UISystem.h"
#include "game/services/ShopAndPopups.h"
#include "game/ui/UIBuildingBlocks.h"

namespace vantor {
namespace {

// Anchors are fractions of the parent with y pointing up, so an offset from a top anchor is
// negative to move inward and one from the bottom is positive.
const Vec2 C(0.5f, 0.5f), TR(1, 1), TC(0.5f, 1), BC(0.5f, 0);
constexpr float kPage = 1000.0f;  // one tab's width on the strip

// Commas go in from the right, so earlier insert positions stay valid: "1234567" gets one at 4,
// then at 1, giving "1,234,567". The size is cast to int before the subtraction so that a short
// number gives zero or less and skips the loop. The minus sign is added last and so never counts
// as a digit: -123 stays "-123".
std::string Thousands(int v) {
    std::string s = std::to_string(std::abs(v));
    for (int i = int(s.size()) - 3; i > 0; i -= 3) s.insert(size_t(i), ",");
    return v < 0 ? "-" + s : s;
}

// The screen behind a popup darkens as the popup opens.
UIAnimationImage* Dim(UIKit& k, SceneObject* parent) {
    SceneObject* d = k.Fill(parent, "Dim", -4000.0f);
    Image* image = k.AddImage(d, "", Palette::dim);
    // The canvas already holds its safe area by now, so the dim has to be moved to the front of
    // the child list to lie behind the popup's content.
    d->GetTransform().SetAsFirstSibling();
    auto* fade = d->AddComponent<UIAnimationImage>();
    fade->image = image;
    // Same red, green and blue as the end value with zero alpha, so only the opacity changes
    // during the tween.
    fade->startValue = Color(Palette::dim.r, Palette::dim.g, Palette::dim.b, 0.0f);
    fade->endValue = Palette::dim;
    fade->duration = 0.25f;
    return fade;
}

// Keeps the widgets in step with the screens' state.
class ShopScreensView : public Component {
public:
    // Stays all null until the builder copies its result in. The null checks in OnFrame rely on
    // that to skip controllers that are not set.
    ShopScreens s;
    SceneObject *shopRoot = nullptr, *cashRoot = nullptr, *rateRoot = nullptr, *confirmRoot = nullptr;
    Text *cashText = nullptr, *diamondText = nullptr, *confirmText = nullptr;
    std::array<CanvasGroup*, 3> pages{};
    // The dims of the shop, the cash popup and the rating popup, and whether each was up.
    std::array<UIAnimationImage*, 3> dims{};
    std::array<bool, 3> up{};
    std::array<Image*, 5> stars{};

    // Polls instead of listening for events: whatever changed the controllers, the widgets match
    // on the next frame. Visibility set on the shop, cash and rating roots elsewhere is
    // overwritten here from the controllers' shown flags.
    void OnFrame() override {
        if (s.panel) {
            // The refresh has to come before the two balances are read, or the texts would show
            // the values of an earlier refresh.
            s.panel->UpdateData();
            cashText->text = Thousands(s.panel->cash);
            diamondText->text = Thousands(s.panel->diamond);
        }
        if (s.shop) {
            shopRoot->SetActive(s.shop->shown);
            for (int i = 0; i < 3; ++i) {
                // Each page slides with the strip and fades as it leaves the window.
                const float x = i * kPage + s.shop->stripX * (kPage * 2.0f / std::max(1.0f, s.shop->scrollSizeDeltaCanvasSize));
                // The strip's travel is two page widths. With stripX at minus the scroll size the
                // shift is -2000, which brings page 2 from 2000 to 0; at half of that, page 1 is
                // centred. The max with 1 guards the division while the scroll size is still zero.
                // The y of -50 repeats the one the pages are built with.
                UIKit::R(&pages[i]->Owner())->SetPosition(Vec2(x, -50));
                // Opacity falls to zero at 600 units from the centre: 300 away gives 0.5, and
                // halfway between two tabs both pages are at about 0.17.
                pages[i]->alpha = std::clamp(1.0f - std::abs(x) / (kPage * 0.6f), 0.0f, 1.0f);
                // Above 0.9 means within 60 units of the centre. Pages are 1000 apart, so two can
                // never take touches at once.
                pages[i]->blocksRaycasts = pages[i]->alpha > 0.9f;
            }
        }
        // Without a desktop store the confirmation keeps the hidden state it was built with. With
        // one, the box follows the pending product, and the text is written only when there is a
        // product to name.
        if (TestStore* store = Services::DesktopStore()) {
            auto pending = store->PendingProduct();
            confirmRoot->SetActive(pending.has_value());
            if (pending) confirmText->text = "Test store: get " + *pending + "?\nNothing is charged.";
        }
        if (s.cashPopup) cashRoot->SetActive(s.cashPopup->shown);
        if (s.rate) {
            rateRoot->SetActive(s.rate->shown);
            for (int i = 0; i < 5; ++i) stars[i]->color = s.rate->starGold[i] ? Palette::yellow : Color(0.55f, 0.58f, 0.66f, 1);
        }
        // Once a screen is up again, its dim fades in.
        const bool shown[3] = {s.shop && s.shop->shown, s.cashPopup && s.cashPopup->shown, s.rate && s.rate->shown};
        // Compares with the previous frame so the tween starts only on the change from hidden to
        // shown; a screen that stays up does not restart it. The indices must match the order in
        // which the builder fills dims: shop, cash, rating.
        for (int i = 0; i < 3; ++i) {
            if (shown[i] && !up[i] && dims[i]) dims[i]->PlayTween();
            up[i] = shown[i];
        }
    }
};

// Builds one pack and registers it in shop->shopFrames for the controller to animate. The Buy
// button is returned so that the caller can attach the purchase. Amount and price are only text
// here: the purchase handlers take no arguments, so editing a card does not change what is bought.
Button* PackCard(UIKit& k, SceneObject* page, float x, const std::string& icon, Color tint, const std::string& amount,
                 const std::string& price, bool best, ShopUIController* shop) {
    SceneObject* card = k.Panel(page, "Pack", C, Vec2(x, -25), Vec2(280, 300), Color(1, 1, 1, 0.12f));
    ShopFrame f;
    f.rectTransform = UIKit::R(card);
    f.canvasGroup = card->AddComponent<CanvasGroup>();
    // Taken before the push, so the six cards get 0, 1, 2, 0, 1, 2. This holds only while each
    // page adds exactly three cards, from left to right.
    f.delay = float(shop->shopFrames.size() % 3);  // in order across each page
    f.restPosition = UIKit::R(card)->anchoredPosition;
    shop->shopFrames.push_back(f);
    k.Picture(card, "Glow", "glow", Color(tint.r, tint.g, tint.b, 0.55f), C, Vec2(0, 55), Vec2(200));
    k.Picture(card, "Icon", icon, tint, C, Vec2(0, 55), Vec2(110));
    Text* t = k.Label(card, "Amount", amount, 44, Color::White(), C, Vec2(0, -35), Vec2(260, 60));
    t->shadow = true;
    if (best) k.Label(card, "Best", "BEST VALUE", 22, Palette::yellow, TC, Vec2(0, -24), Vec2(240, 30));
    return k.IconButton(card, "Buy", "", price, Palette::green, BC, Vec2(0, 45), Vec2(220, 66));
}

}  // namespace

// Call order matters inside: the UI system must exist before any canvas, and the view gets its
// pointers at the end. The canvas orders stack the shop at 40, the currency panel at 45, the two
// popups at 50 and the store confirmation at 60, so the confirmation can appear over any of them.
ShopScreens BuildShopScreens(Engine& engine) {
    UISystem::Ensure(engine);
    UIKit k(engine);
    ShopScreens out;
    // The view lives on its own object and not under one of the roots it switches, so hiding a
    // screen does not switch off the component that has to show it again.
    SceneObject* host = engine.CreateObject("ShopScreens");
    auto* view = host->AddComponent<ShopScreensView>();

    // Currency panel.
    SceneObject* safe = nullptr;
    // Above the shop, so the balances show while shopping.
    SceneObject* panelCanvas = k.Canvas("CurrencyPanel", 45, &safe, false);
    out.panel = CurrencyPanelUIController::Instance();
    // Returns the number's label, which the view rewrites each frame; the "0" is only a
    // placeholder. The two pills are 270 apart and 250 wide, leaving a gap of 20.
    auto pill = [&](float x, const std::string& icon, Color tint) {
        SceneObject* p = k.Panel(safe, "Pill", TR, Vec2(x, -46), Vec2(250, 60), Palette::navy);
        k.Picture(p, "Icon", icon, tint, Vec2(0, 0.5f), Vec2(36, 0), Vec2(50));
        return k.Label(p, "Value", "0", 34, Color::White(), C, Vec2(10, 0), Vec2(170, 50));
    };
    view->cashText = pill(-460, "coin", Palette::yellow);
    view->diamondText = pill(-190, "diamond", Color(0.45f, 0.85f, 1.0f, 1));
    Button* plus = k.RoundButton(safe, "Add", "plus", Palette::green, TR, Vec2(-36, -46), 58);
    out.panelRoot = panelCanvas;

    // Shop.
    SceneObject* shopSafe = nullptr;
    SceneObject* shopRoot = k.Canvas("ShopUI", 40, &shopSafe);
    view->dims[0] = Dim(k, shopRoot);
    SceneObject* frame = k.Panel(shopSafe, "Frame", C, Vec2(0, -50), Vec2(1100, 560), Palette::navy);
    // 1100 units fit a wide screen; narrower ones (4:3, a phone held upright: 720 units
    // across) get the frame scaled to their width less a margin.
    frame->AddComponent<ShopElementScale>()->scalations = {{0.5f, 0.618f}, {1.0f, 0.618f}, {4.0f / 3.0f, 0.836f}, {1.6f, 1.0f}};
    k.Label(frame, "Title", "SHOP", 58, Color::White(), TC, Vec2(0, -52), Vec2(400, 80))->shadow = true;
    auto* shop = shopRoot->AddComponent<ShopUIController>();
    // The frame has its own ShopElementScale table, so the controller's is given a single factor
    // of 1.
    shop->scalations = {{1.0f, 1.0f}};
    // Three pages seen through a window one page wide leave 2000 units of travel, the same kPage *
    // 2 that OnFrame uses. Adding a tab means changing both, along with the view's page array.
    shop->stripWidth = 3 * kPage;
    shop->canvasWidth = kPage;
    shop->ApplyAspect(1280, 720);
    out.shop = shop;
    Button* close = k.RoundButton(frame, "Close", "close", Palette::red, TR, Vec2(-16, -16), 80);
    close->onClick = [shop] { shop->Hide(); };
    const char* tabNames[3] = {"FREE", "CASH", "DIAMONDS"};
    // Pointers to the controller's members, so the loop can fill the one that belongs to tab i.
    // The order reward, cash, diamond is shared with the tab names, the click handler and the
    // pages.
    Ref<ToggleButton>* toggles[3] = {&shop->rewardToggleButton, &shop->cashToggleButton, &shop->diamondToggleButton};
    for (int i = 0; i < 3; ++i) {
        Button* b = k.IconButton(frame, tabNames[i], "", tabNames[i], Color(0.32f, 0.5f, 0.95f, 1), TC,
                                 Vec2(-300.0f + i * 300.0f, -124), Vec2(260, 62));
        // A closed tab is an outline; the open one a filled, raised button.
        auto* toggle = b->Owner().AddComponent<ToggleButton>();
        toggle->image = static_cast<Image*>(b->targetGraphic);
        // The filled sprite must be saved before the image is switched to the outline below, or
        // the open and closed looks would be the same. All three tabs start closed.
        toggle->selectedSprite = toggle->image->sprite;
        toggle->normalSprite = UIAtlas::Instance().Find("rounded_outline");
        toggle->image->sprite = toggle->normalSprite;
        *toggles[i] = Ref<ToggleButton>(toggle);
        // The index is captured by value because the handler runs long after the loop variable is
        // gone.
        b->onClick = [shop, i] {
            if (i == 0) shop->ClickReward();
            else if (i == 1) shop->ClickCash();
            else shop->ClickDiamond();
        };
    }
    // The strip node itself stays still; OnFrame moves the pages inside it.
    SceneObject* strip = k.Node(frame, "Strip", C, Vec2(0, 0), Vec2(kPage, 400));
    for (int i = 0; i < 3; ++i) {
        SceneObject* page = k.Node(strip, "Page", C, Vec2(i * kPage, -50), Vec2(kPage, 380));
        view->pages[i] = page->AddComponent<CanvasGroup>();
        if (i == 0) {
            k.Picture(page, "Glow", "glow", Color(1.0f, 0.8f, 0.3f, 0.5f), C, Vec2(-220, 20), Vec2(300));
            k.Picture(page, "Video", "video", Color::White(), C, Vec2(-220, 20), Vec2(150));
            k.Label(page, "Offer", "WATCH A VIDEO", 46, Color::White(), C, Vec2(140, 80), Vec2(480, 70))->shadow = true;
            k.Label(page, "Reward", "and get 40 diamonds free", 32, Color(0.45f, 0.85f, 1.0f, 1), C, Vec2(140, 20),
                    Vec2(520, 50));
            Button* watch = k.IconButton(page, "Watch", "play", "WATCH", Palette::orange, C, Vec2(140, -80), Vec2(280, 84));
            watch->onClick = [shop] { shop->GetFreeRewards(); };
            k.LightSweep(watch);
        } else if (i == 1) {
            // The numbers in the handler names do not follow the position on the page: from left
            // to right they are 2, 1, 3. The diamond page has the same order, so match by amount
            // when editing.
            PackCard(k, page, -320, "coin", Palette::yellow, "10,500", "$0.99", false, shop)->onClick = [shop] { shop->PurchaseCash2(); };
            PackCard(k, page, 0, "coin", Palette::yellow, "37,500", "$2.99", false, shop)->onClick = [shop] { shop->PurchaseCash1(); };
            PackCard(k, page, 320, "coin", Palette::yellow, "220,000", "$9.99", true, shop)->onClick = [shop] { shop->PurchaseCash3(); };
        } else {
            const Color d(0.45f, 0.85f, 1.0f, 1);
            PackCard(k, page, -320, "diamond", d, "100", "$0.99", false, shop)->onClick = [shop] { shop->PurchaseDiamond2(); };
            PackCard(k, page, 0, "diamond", d, "350", "$2.99", false, shop)->onClick = [shop] { shop->PurchaseDiamond1(); };
            PackCard(k, page, 320, "diamond", d, "2,000", "$9.99", true, shop)->onClick = [shop] { shop->PurchaseDiamond3(); };
        }
    }
    // Looks the controller up at click time and does nothing if there is none, so the button holds
    // no pointer of its own.
    plus->onClick = [] {
        if (CurrencyPanelUIController* p = CurrencyPanelUIController::Instance()) p->Add();
    };

    // The desktop test store's confirmation.
    SceneObject* confirmSafe = nullptr;
    SceneObject* confirmRoot = k.Canvas("TestStoreConfirm", 60, &confirmSafe);
    // Hidden from the start; it comes up only while the store asks.
    confirmRoot->AddComponent<DeactivateOnAwake>();
    // The returned tween is not kept, so the view's fade loop does not play it for this box.
    Dim(k, confirmRoot);
    SceneObject* box = k.Panel(confirmSafe, "Box", C, Vec2(0), Vec2(620, 300), Palette::navy);
    view->confirmText = k.Label(box, "Question", "", 32, Color::White(), C, Vec2(0, 50), Vec2(560, 120));
    // Neither button hides the box. It goes away in OnFrame once the store reports no pending
    // product.
    k.IconButton(box, "Confirm", "check", "CONFIRM", Palette::green, BC, Vec2(-140, 60), Vec2(240, 76))->onClick = [] {
        if (TestStore* s = Services::DesktopStore()) s->Confirm();
    };
    k.IconButton(box, "Cancel", "close", "CANCEL", Palette::red, BC, Vec2(140, 60), Vec2(240, 76))->onClick = [] {
        if (TestStore* s = Services::DesktopStore()) s->Cancel();
    };

    // Cash reward popup.
    SceneObject* cashSafe = nullptr;
    SceneObject* cashRoot = k.Canvas("RewardCashPopup", 50, &cashSafe);
    view->dims[1] = Dim(k, cashRoot);
    auto* cash = cashRoot->AddComponent<RewardCashPopup>();
    out.cashPopup = cash;
    SceneObject* cbox = k.Panel(cashSafe, "Box", C, Vec2(0), Vec2(680, 460), Palette::navy);
    // Pairs of aspect ratio and scale. On a canvas 720 units across, 0.92 brings the 680-wide box
    // down to about 626.
    cbox->AddComponent<ShopElementScale>()->scalations = {{0.5f, 0.92f}, {1.0f, 0.92f}, {1.2f, 1.0f}};
    k.Label(cbox, "Title", "NEED MORE CASH?", 50, Color::White(), TC, Vec2(0, -60), Vec2(600, 70))->shadow = true;
    // A cash meter: the needle swings over the dial from the coin at its hub, for as long as
    // the popup is up.
    k.Picture(cbox, "Glow", "glow", Color(1.0f, 0.85f, 0.3f, 0.45f), C, Vec2(0, -10), Vec2(300));
    // Pivoted at the bottom centre and half as high as it is wide. Face and rim are full circles
    // centred on the bottom edge, so the mask leaves only their upper halves.
    SceneObject* dial = k.Node(cbox, "Dial", C, Vec2(0, -24), Vec2(272, 136), Vec2(0.5f, 0.0f));
    dial->AddComponent<RectMask>();
    k.Picture(dial, "Face", "circle", Color(0.03f, 0.05f, 0.14f, 0.6f), BC, Vec2(0), Vec2(264));
    k.Picture(dial, "Rim", "ring", Palette::yellow, BC, Vec2(0), Vec2(272));
    for (int i = 0; i <= 6; ++i) {
        // Seven ticks run from 165 to 15 degrees in steps of 25, symmetrical about the vertical,
        // with long ones at 165, 90 and 15. Subtracting 90 from the angle turns each tick to point
        // away from the hub: the middle one gets 0.
        const float deg = 165.0f - 25.0f * float(i), a = glm::radians(deg);
        SceneObject* tick = k.Node(dial, "Tick", BC, Vec2(std::cos(a) * 110.0f, std::sin(a) * 110.0f), Vec2(6, i % 3 == 0 ? 26 : 16));
        k.AddImage(tick, "rounded", Color(1, 1, 1, 0.8f), true, 0.1f)->raycastTarget = false;
        UIKit::R(tick)->localRotation = deg - 90.0f;
    }
    // Shares the dial's base point, with its pivot 5% up its length so it turns about the hub. It
    // is a child of the box, outside the dial's mask, and the coin is added afterwards to cover
    // the hub.
    SceneObject* needle = k.Node(cbox, "Needle", C, Vec2(0, -24), Vec2(12, 118), Vec2(0.5f, 0.05f));
    k.AddImage(needle, "rounded", Palette::red, true, 0.12f)->raycastTarget = false;
    auto* spin = needle->AddComponent<SpinUIController>();
    spin->needleRectTranform = UIKit::R(needle);
    k.Picture(cbox, "Coin", "coin", Palette::yellow, C, Vec2(0, -24), Vec2(84));
    k.Label(cbox, "Amount", "+1,000", 46, Palette::yellow, C, Vec2(0, -102), Vec2(400, 60))->shadow = true;
    Button* watchVideo = k.IconButton(cbox, "Watch", "video", "WATCH VIDEO", Palette::orange, BC, Vec2(0, 60), Vec2(340, 84));
    watchVideo->onClick = [cash] { cash->WatchRewardedAds(); };
    k.LightSweep(watchVideo);
    k.RoundButton(cbox, "Close", "close", Palette::red, TR, Vec2(-16, -16), 72)->onClick = [cash] { cash->Close(); };

    // Rating popup.
    SceneObject* rateSafe = nullptr;
    SceneObject* rateRoot = k.Canvas("RateGamePopup", 50, &rateSafe);
    view->dims[2] = Dim(k, rateRoot);
    auto* rate = rateRoot->AddComponent<RateGamePopup>();
    out.rate = rate;
    SceneObject* rbox = k.Panel(rateSafe, "Box", C, Vec2(0), Vec2(720, 440), Palette::navy);
    rbox->AddComponent<ShopElementScale>()->scalations = {{0.5f, 0.92f}, {1.0f, 0.92f}, {1.2f, 1.0f}};
    k.Label(rbox, "Title", "ENJOYING VANTOR?", 50, Color::White(), TC, Vec2(0, -60), Vec2(640, 70))->shadow = true;
    k.Label(rbox, "Ask", "Tap a star to rate the game", 30, Color(1, 1, 1, 0.75f), TC, Vec2(0, -120), Vec2(600, 44));
    for (int i = 0; i < 5; ++i) {
        // The button's own face is fully transparent. The visible star is the child picture, which
        // OnFrame colours from starGold.
        Button* b = k.RoundButton(rbox, "Star", "star", Color(1, 1, 1, 0.0f), C, Vec2(-220.0f + i * 110.0f, 0), 100);
        view->stars[i] = k.Picture(&b->Owner(), "Shape", "star", Palette::yellow, C, Vec2(0), Vec2(86));
        // SelectStar counts from 1 to 5, while the view's star array and starGold count from 0.
        b->onClick = [rate, i] { rate->SelectStar(i + 1); };
    }
    k.IconButton(rbox, "Submit", "check", "RATE", Palette::green, BC, Vec2(0, 56), Vec2(280, 80))->onClick = [rate] {
        rate->Submit();
    };
    k.RoundButton(rbox, "Close", "close", Palette::red, TR, Vec2(-16, -16), 72)->onClick = [rate] { rate->Close(); };

    // This copies the struct, so any field of out set after this line would not reach the view.
    view->s = out;
    view->shopRoot = shopRoot;
    view->cashRoot = cashRoot;
    view->rateRoot = rateRoot;
    view->confirmRoot = confirmRoot;
    // Hidden only after everything under them is built. OnFrame shows them again when their
    // controllers say so.
    shopRoot->SetActive(false);
    cashRoot->SetActive(false);
    rateRoot->SetActive(false);
    return out;
}

}  // namespace vantor
