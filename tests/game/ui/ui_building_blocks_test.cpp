/*
 * Drives small UI components and the settings and loading screens frame by frame, checking their
 * callbacks, tweens, materials and ad requests. Each test makes a fresh UITestScene, attaches
 * components under a canvas or takes a whole screen from a builder, then advances time with Frame
 * and reads public fields. CountingAds records ad requests and can keep an ad open until the test
 * closes it. The ad provider, the mixer and the current user data outlive a scene, so the tests
 * that change them put them back at the end.
 */
#include <gtest/gtest.h>

#include "content/builders/ui/TrackScreens.h"
#include "game/audio/AudioMaster.h"
#include "game/core/UserData.h"
#include "game/frontend/LoadingUIController.h"
#include "game/services/AdsUtility.h"
#include "game/ui/SettingsUIController.h"
#include "game/ui/UIBuildingBlocks.h"
#include "tests/engine/ui/UITestScene.h"

using namespace vantor;
using vantor::test::UITestScene;

namespace {

struct CountingAds : AdsProvider {
    std::vector<std::pair<std::string, double>> interstitials;  // placement, game time asked
    bool banner = true;
    // Optional clock for the recorded times; without it each request is stamped 0.
    Engine* engine = nullptr;
    // Filled only while holdOpen is set. The test calls it to close the ad, and a newer request
    // replaces the one before.
    std::function<void()> pendingClose;
    bool holdOpen = false;
    void ShowInterstitial(const std::string& p, std::function<void()> closed) override {
        interstitials.emplace_back(p, engine ? engine->GetTime().time : 0.0);
        if (holdOpen)
            pendingClose = std::move(closed);
        else if (closed)
            closed();
    }
    // Rewards are never earned here, and the callback is called without a check, so it must not be
    // empty.
    void ShowRewarded(const std::string&, std::function<void(bool)> r) override { r(false); }
    bool IsBannerVisible() const override { return banner; }
    void SetBannerVisible(bool v) override { banner = v; }
};

SceneObject* Panel(Engine& e) {
    SceneObject* c = e.CreateObject("Canvas");
    c->AddComponent<RectTransform>();
    c->AddComponent<Canvas>();
    return c;
}

}  // namespace

TEST(UIBuildingBlocks, ShowAndHideCallbacksFireOncePerAssignment) {
    UITestScene s;
    SceneObject* o = Panel(*s.engine);
    auto* c = o->AddComponent<BaseUIController>();
    int shows = 0, hides = 0;
    c->OnShow = [&] { ++shows; };
    c->OnHide = [&] { ++hides; };
    c->Show();
    // The first call used the callback up, so this one shows the screen without firing it. Hide
    // below follows the same rule.
    c->Show();
    EXPECT_EQ(shows, 1);
    EXPECT_TRUE(c->IsActive());
    c->Hide();
    c->Hide();
    EXPECT_EQ(hides, 1);
    EXPECT_FALSE(c->IsActive());
    // A callback that assigns the next one keeps it.
    c->OnShow = [&] {
        ++shows;
        c->OnShow = [&] { shows += 10; };
    };
    c->Show();
    c->Show();
    EXPECT_EQ(shows, 12);
    c->SetActive(false);
    EXPECT_FALSE(c->IsActive());
}

TEST(UIBuildingBlocks, BlockTimersEachEndTheBlock) {
    UITestScene s;
    SceneObject* o = Panel(*s.engine);
    auto* c = o->AddComponent<BaseUIController>();
    SceneObject* b = s.engine->CreateObject("Blocker", &o->GetTransform());
    b->SetActive(false);
    c->blocker = b;
    // A block of zero length must not even switch the blocker on.
    c->Block(0.0f);
    EXPECT_FALSE(b->ActiveSelf());
    c->Block(1.0f);
    EXPECT_TRUE(b->ActiveSelf());
    s.Frame(30);
    c->Block(1.0f);  // a second timer
    // After 62 frames, 1.03 s, the first timer is over while the second has run only 0.53 s. The
    // blocker goes anyway: timers are not counted or extended.
    s.Frame(32);     // the first ends: the block goes
    EXPECT_FALSE(b->ActiveSelf());
}

TEST(UIBuildingBlocks, AnimationsSlideFadeAndStop) {
    UITestScene s;
    SceneObject* o = Panel(*s.engine);
    SceneObject* n = s.engine->CreateObject("Node", &o->GetTransform());
    auto* r = n->AddComponent<RectTransform>();
    r->anchoredPosition = Vec2(10, 20);
    auto* slide = o->AddComponent<UIAnimationAnchoredPos>();
    slide->rectTransform = r;
    slide->offset = Vec2(0, -100);
    slide->duration = 0.5f;
    // Comes after the fields are set and before the tween plays. The rest position (10, 20) is
    // where the slide ends; adding the offset gives the start, (10, -80).
    slide->Initialize();
    slide->PlayTween();
    EXPECT_EQ(r->anchoredPosition, Vec2(10, -80)) << "starts displaced by the offset";
    s.Frame(40);
    EXPECT_NEAR(r->anchoredPosition.y, 20.0f, 1e-3f);
    slide->StopTween();  // finished: only forgets
    EXPECT_FALSE(slide->tween.IsActive());

    auto* g = n->AddComponent<CanvasGroup>();
    auto* fade = o->AddComponent<UIAnimationCanvasGroup>();
    fade->canvasGroup = g;
    fade->duration = 0.5f;
    fade->PlayTween();
    EXPECT_EQ(g->alpha, 0.0f);
    EXPECT_FALSE(g->interactable) << "no touches while it fades";
    // A quarter of a second, half the fade, so the stop leaves alpha strictly between 0 and 1. The
    // 30 frames that follow would have finished a tween that was still alive.
    s.Frame(15);
    fade->StopTween();  // killed where it stands, without completing
    float a = g->alpha;
    EXPECT_TRUE(g->interactable) << "a stopped fade gives the touches back";
    s.Frame(30);
    EXPECT_EQ(g->alpha, a);
    EXPECT_GT(a, 0.0f);
    EXPECT_LT(a, 1.0f);
    // Playing again after a stop must run the fade to its end and give the touches back by itself.
    fade->PlayTween();
    s.Frame(40);
    EXPECT_EQ(g->alpha, 1.0f);
    EXPECT_TRUE(g->interactable);
}

TEST(UIBuildingBlocks, PressScaleReturnsInTheShareOfTimeLeft) {
    UITestScene s;
    SceneObject* o = Panel(*s.engine);
    SceneObject* n = s.engine->CreateObject("Button", &o->GetTransform());
    auto* r = n->AddComponent<RectTransform>();
    auto* anim = n->AddComponent<ButtonScaleAnimation>();
    anim->targetScale = Vec2(0.8f);
    anim->scaleDuration = 0.2f;
    anim->PointerDown();
    s.Frame(12);
    EXPECT_NEAR(r->localScale.x, 0.8f, 1e-4f);
    anim->PointerUp();
    // The button was fully pressed, so the way back takes the whole 0.2 s.
    EXPECT_NEAR(anim->tween.Duration(), 0.2f, 1e-4f);
    s.Frame(3);
    float x = r->localScale.x;
    anim->PointerDown();  // pressed again part-way back
    // The share is the part of the way still to go down. At a scale of 0.85 it would be 0.05 / 0.2
    // = 0.25, and the new press would take 0.05 s and not 0.2 s, which keeps the speed even.
    float share = Math::InverseLerp(0.8f, 1.0f, x);
    EXPECT_NEAR(anim->tween.Duration(), share * 0.2f, 1e-4f);
}

TEST(UIBuildingBlocks, ToggleLightSweepAndPrivateMaterial) {
    UITestScene s;
    SceneObject* o = Panel(*s.engine);
    SceneObject* n = s.engine->CreateObject("Tab", &o->GetTransform());
    n->AddComponent<RectTransform>();
    auto* img = n->AddComponent<Image>();
    auto* t = n->AddComponent<ToggleButton>();
    t->image = img;
    t->normalSprite = UIAtlas::Instance().Find("rounded");
    t->selectedSprite = UIAtlas::Instance().Find("circle");
    img->sprite = nullptr;
    t->SetSelected(false);
    EXPECT_EQ(img->sprite, nullptr) << "the first call with false changes nothing";
    t->SetSelected(true);
    EXPECT_EQ(img->sprite, t->selectedSprite);
    t->SetSelected(false);
    EXPECT_EQ(img->sprite, t->normalSprite);

    auto shared = std::make_shared<UIMaterial>();
    shared->effect = UIEffect::LightSweep;
    SceneObject* shine = s.engine->CreateObject("Shine", &o->GetTransform());
    // Built while inactive, so that the effect is enabled only once its material, angle and
    // duration are set.
    shine->SetActive(false);
    auto* sweep = shine->AddComponent<ButtonLightingEffect>();
    sweep->material = shared;
    sweep->angle = 90;
    sweep->duration = 1.0f;
    shine->SetActive(true);
    s.Frame(30);
    // Half of the one-second sweep has passed: brightness is about 0.5 and the light's offset is
    // near 0, the middle of its path. An angle of 90 degrees makes the cosine 0.
    EXPECT_NEAR(shared->values.GetFloat("_Brightness"), 0.5f, 0.05f);
    EXPECT_NEAR(shared->values.GetFloat("_CosAngle"), 0.0f, 1e-5f);
    EXPECT_NEAR(shared->values.GetVector("_LightTilingOffset").z, 0.0f, 0.1f);
    shine->SetActive(false);
    float b = shared->values.GetFloat("_Brightness");
    s.Frame(10);
    EXPECT_EQ(shared->values.GetFloat("_Brightness"), b) << "disabled: the sweep stops";

    auto source = std::make_shared<UIMaterial>();
    SceneObject* m = s.engine->CreateObject("Masked", &o->GetTransform());
    m->SetActive(false);
    m->AddComponent<RectTransform>();
    auto* mi = m->AddComponent<Image>();
    auto* mask = m->AddComponent<AlphaMaskUIComponent>();
    mask->image = mi;
    mask->sourceMaterial = source;
    mask->texture = Texture::Solid(Color::Red());
    m->SetActive(true);
    ASSERT_TRUE(mi->material);
    EXPECT_NE(mi->material, source) << "a private copy";
    EXPECT_EQ(mi->material->values.GetTexture("_ColorTex"), mask->texture);
    // The texture must go into the copy alone; written to the source, it would show on every image
    // that shares the material.
    EXPECT_FALSE(source->values.GetTexture("_ColorTex"));
    auto blue = Texture::Solid(Color(0, 0, 1, 1));
    mask->SetTexture(blue);
    EXPECT_EQ(mi->material->values.GetTexture("_ColorTex"), blue);
}

TEST(SettingsScreen, SlidersSetTheMixerAndClosingAsksForAnAdOnlyAfterTheFirstSession) {
    UITestScene s;
    auto ads = std::make_shared<CountingAds>();
    AdsUtility::SetProvider(ads);
    AudioMaster::ResetInstance();
    AudioMaster::GetInstance().SetVolume(AudioGroup::Effect, 0.25f);
    // The current user data is global. It is kept here and put back at the end, so the session
    // numbers below do not leak.
    auto saved = UserData::current;
    UserData::current = std::make_shared<UserData>();
    UserData::current->session = 1;
    UserData::current->level = 1;
    SettingsUIController* c = BuildSettingsScreen(*s.engine);
    c->Show();
    s.Frame(30);
    EXPECT_EQ(c->textSoundVolume->text, "25%");
    EXPECT_EQ(c->textMusicVolume->text, "100%");
    EXPECT_EQ(c->textVersion->text, std::string("Version ") + kAppVersion);
    c->musicSlider->SetNormalizedValue(0.333f);
    EXPECT_EQ(c->textMusicVolume->text, "33%");
    EXPECT_NEAR(AudioMaster::GetInstance().GetVolume(AudioGroup::Music), 0.333f, 1e-5f);
    c->Hide();
    // Closing is given half a second to finish before the screen's state and the ad requests are
    // checked.
    s.Frame(30);
    EXPECT_FALSE(c->IsActive());
    EXPECT_TRUE(ads->interstitials.empty()) << "no ad in the first session";
    UserData::current->session = 3;
    c->Show();
    s.Frame(30);
    c->Hide();
    s.Frame(30);
    // The screen has been closed twice by now, so a single entry shows that only the later session
    // asked.
    ASSERT_EQ(ads->interstitials.size(), 1u);
    EXPECT_EQ(ads->interstitials[0].first, "exit_home_settings");
    EXPECT_FALSE(c->IsActive());
    UserData::current = saved;
    AdsUtility::SetProvider(nullptr);
    AudioMaster::ResetInstance();
}

TEST(LoadingOverlay, LevelTransitionStaysDarkUntilTheAdHasClosed) {
    UITestScene s;
    auto ads = std::make_shared<CountingAds>();
    ads->engine = s.engine.get();
    // Keeps the ad open, which is what lets the test see the overlay waiting.
    ads->holdOpen = true;
    AdsUtility::SetProvider(ads);
    LoadingUIController* l = BuildLoadingOverlay(*s.engine);
    int rebuilt = 0;
    const double start = s.engine->GetTime().time;
    l->PlayLoadingLevelTransition([&] { ++rebuilt; }, "replay");
    EXPECT_FALSE(ads->banner) << "the banner hides under the overlay";
    s.Frame(19);
    EXPECT_TRUE(l->fadeInCompleted);
    EXPECT_TRUE(ads->interstitials.empty());
    // 119 frames, or 1.98 s, since the start. The recorded time then shows that the request was
    // not made before 1.8 s.
    s.Frame(100);  // 1.8 s from the start
    ASSERT_EQ(ads->interstitials.size(), 1u);
    EXPECT_EQ(ads->interstitials[0].first, "replay");
    EXPECT_GE(ads->interstitials[0].second - start, 1.8 - 1e-6);
    s.Frame(60);
    EXPECT_EQ(rebuilt, 0) << "the level waits for the ad";
    EXPECT_EQ(l->canvasGroup->alpha, 1.0f);
    // Only now may the level be rebuilt, still under the dark overlay; the fade back to the game
    // follows.
    ads->pendingClose();
    s.Frame(2);
    EXPECT_EQ(rebuilt, 1);
    s.Frame(30);
    EXPECT_TRUE(l->fadeOutCompleted);
    EXPECT_FALSE(l->canvasGroup->Owner().ActiveSelf());
    EXPECT_TRUE(ads->banner) << "the banner comes back as it was";
    AdsUtility::SetProvider(nullptr);
}

TEST(LoadingOverlay, StartUpScreenFillsItsBarAndFadesToTheHomeMenu) {
    UITestScene s;
    auto ads = std::make_shared<CountingAds>();
    ads->banner = false;
    AdsUtility::SetProvider(ads);
    LoadingUIController* l = BuildLoadingOverlay(*s.engine);
    bool done = false;
    l->PlayStartLoading(6.0f, [&] { done = true; });
    s.Frame(1);
    EXPECT_EQ(l->canvasGroup->alpha, 1.0f) << "dark from the first frame";
    // Just over 3 s of the 6 s. The bounds are wide because the bar need not fill at an even pace,
    // only be well under way and not yet full.
    s.Frame(180);
    EXPECT_GT(l->progressFill->fillAmount, 0.4f);
    EXPECT_LT(l->progressFill->fillAmount, 0.95f);
    // rfind with position 0 can match only at the start, so this is a prefix test and the rest of
    // the text is free.
    EXPECT_EQ(l->textProgress->text.rfind("Loading ", 0), 0u);
    EXPECT_FALSE(done);
    // 381 frames in all, or 6.35 s: the 6 s of loading plus 0.35 s for the fade-out.
    s.Frame(180 + 20);
    EXPECT_TRUE(done);
    EXPECT_TRUE(l->fadeOutCompleted);
    EXPECT_FALSE(ads->banner) << "a hidden banner stays hidden";
    AdsUtility::SetProvider(nullptr);
}
