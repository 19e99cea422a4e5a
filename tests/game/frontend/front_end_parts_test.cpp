// The front end's pieces on their own: the orbit camera's drag, limits and turns, the colour
// picker's conversions, the option panels, the garage's stats and the tutorial's steps.
#include <gtest/gtest.h>

#include "engine/ui/UISystem.h"
#include "game/frontend/CustomizeUIControllers.h"
#include "game/frontend/GarageCameraController.h"
#include "game/frontend/GarageUIController.h"
#include "game/ui/UITutorialController.h"
#include "tests/engine/ui/UITestScene.h"

using namespace vantor;

namespace {
// A garage camera rig in a bare UI scene, tilted 30 degrees downwards at the start, ready for
// synthetic touches.
struct Rig {
    test::UITestScene scene;
    GarageCameraController* cam = nullptr;
    Rig() {
        SceneObject* rig = scene.engine->CreateObject("Rig");
        // Kept inactive until the pivot is assigned, so the controller does not start without it.
        rig->SetActive(false);
        rig->GetTransform().SetLocalRotation(Math::Euler(30.0f, 0.0f, 0.0f));
        cam = rig->AddComponent<GarageCameraController>();
        cam->cameraPivotTransform = &scene.engine->CreateObject("Pivot", &rig->GetTransform())->GetTransform();
        rig->SetActive(true);
        // One frame after activation lets the controller start before a test reads its angles or
        // sends a touch.
        scene.Frame();
    }
};
}  // namespace

// The swipe covers 200 pixels in ten moves, so there is speed left at release. Yaw is compared
// with its starting value at both points: more after 20 free frames than at release, and almost no
// speed after 300 more.
TEST(GarageCamera, AHorizontalSwipeSpinsTheRigAndItCoastsToAStop) {
    Rig r;
    const float yaw0 = r.cam->GetCameraPitchYawRotation().y;
    r.scene.Down(Vec2(300, 300));
    for (int i = 1; i <= 10; ++i) r.scene.Move(Vec2(300 + 20.0f * i, 300));
    const float dragged = r.cam->GetCameraPitchYawRotation().y - yaw0;
    EXPECT_GT(dragged, 10.0f) << "the rig follows the finger";
    r.scene.Up(Vec2(500, 300));
    r.scene.Frame(20);
    const float coasted = r.cam->GetCameraPitchYawRotation().y - yaw0;
    EXPECT_GT(coasted, dragged) << "it keeps turning after release";
    r.scene.Frame(300);
    EXPECT_LT(std::abs(r.cam->CurrentYawSpeed()), 0.5f) << "and comes to rest";
}

TEST(GarageCamera, PitchOvershootsSoftlyAndSpringsBackIntoItsRange) {
    Rig r;
    // Dragging down tilts up: 100 degrees past the upper limit of 70.
    const float pitch0 = r.cam->GetCameraPitchYawRotation().x;
    const float pixelsPerDegree = 720.0f / 200.0f;
    // From a pitch of 30 this asks for 140 degrees, or 504 pixels at 3.6 per degree, taking the
    // touch from y = 600 down to 96.
    const float dy = (70.0f + 100.0f - pitch0) * pixelsPerDegree;
    r.scene.Down(Vec2(600, 600));
    for (int i = 1; i <= 10; ++i) r.scene.Move(Vec2(600, 600 - dy * i / 10.0f));
    const float over = r.cam->GetCameraPitchYawRotation().x - 70.0f;
    EXPECT_GT(over, 10.0f);
    // The overshoot is squeezed towards 15 without reaching it: 100 / 15 + 1 is 7.67, and (1 - 1 /
    // 7.67) * 15 is about 13.04. The extra 0.2 is tolerance.
    EXPECT_LE(over, (1.0f - 1.0f / (100.0f / 15.0f + 1.0f)) * 15.0f + 0.2f) << "at most about 13 degrees";
    r.scene.Up(Vec2(600, 600 - dy));
    // Released outside the range, the pitch returns to the limit itself and not to where the drag
    // began.
    r.scene.Frame(120);
    EXPECT_NEAR(r.cam->GetCameraPitchYawRotation().x, 70.0f, 0.3f);
}

// What counts is where the touch began: the drag ends at x = 940, beyond the button's right edge
// at 840, and still must not reach the camera.
TEST(GarageCamera, ADragStartedOnAButtonDoesNotTurnTheRig) {
    Rig r;
    SceneObject* canvas = r.scene.engine->CreateObject("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    SceneObject* b = r.scene.engine->CreateObject("Button", &canvas->GetTransform());
    b->AddComponent<RectTransform>()->SetSize(Vec2(400, 400));
    b->AddComponent<Image>();
    b->AddComponent<Button>();
    // The new button needs a frame in the UI before a touch can land on it.
    r.scene.Frame();
    const Vec2 before = r.cam->GetCameraPitchYawRotation();
    r.scene.Down(Vec2(640, 360));
    for (int i = 1; i <= 10; ++i) r.scene.Move(Vec2(640 + 30.0f * i, 360 + 10.0f * i));
    r.scene.Up(Vec2(940, 460));
    r.scene.Frame(30);
    EXPECT_NEAR(r.cam->GetCameraPitchYawRotation().y, before.y, 1e-3f);
    EXPECT_NEAR(r.cam->GetCameraPitchYawRotation().x, before.x, 1e-3f);
}

TEST(GarageCamera, MovesTakeTheShortWayRound) {
    Rig r;
    // A duration of zero applies the position and angles at once, so they can be read back without
    // running a frame.
    r.cam->SetTransform(Vec3(1, 0, -5), 22.0f, 350.0f, 0.0f);
    EXPECT_EQ(r.cam->GetCameraLocalPos(), Vec3(1, 0, -5));
    EXPECT_FLOAT_EQ(r.cam->GetCameraPitchYawRotation().y, 350.0f);
    r.cam->SetTransform(Vec3(0, 0, -4), 22.0f, -43.0f, 0.5f);
    float maxStep = 0.0f, last = r.cam->GetCameraPitchYawRotation().y;
    for (int i = 0; i < 40; ++i) {
        r.scene.Frame();
        const float y = r.cam->GetCameraPitchYawRotation().y;
        // The largest turn within one frame tells the two ways apart: 33 degrees in half a second
        // is about 1 per frame, while blending from 350 straight to -43 covers 393 and averages
        // about 13.
        maxStep = std::max(maxStep, std::abs(y - last));
        last = y;
    }
    // 350 and -43 are 33 degrees apart the short way.
    EXPECT_NEAR(Math::DeltaAngle(last, -43.0f), 0.0f, 0.01f);
    EXPECT_LT(maxStep, 5.0f);
    EXPECT_NEAR(Math::Distance(r.cam->GetCameraLocalPos(), Vec3(0, 0, -4)), 0.0f, 1e-4f);
}

// Converts each colour to hue in degrees with saturation and value from 0 to 1, and back again.
// Black and grey have no hue and black would divide by a zero maximum, so their hue and saturation
// are expected to be 0; grey 128 has the value 128 / 255, about 0.502.
TEST(ColorPicker, ConvertsBetweenRgbAndHsv) {
    struct Case {
        int r, g, b;
        float h, s, v;
    };
    for (Case c : {Case{255, 0, 0, 0, 1, 1}, Case{0, 255, 0, 120, 1, 1}, Case{0, 0, 255, 240, 1, 1}, Case{255, 255, 0, 60, 1, 1},
                   Case{0, 0, 0, 0, 0, 0}, Case{128, 128, 128, 0, 0, 128 / 255.0f}, Case{255, 0, 255, 300, 1, 1}}) {
        const Vec3 hsv = ColorPicker::ConvertRgbToHsv(c.r, c.g, c.b);
        EXPECT_NEAR(hsv.x, c.h, 1e-3f) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(hsv.y, c.s, 1e-4f);
        EXPECT_NEAR(hsv.z, c.v, 1e-4f);
        const Color back = ColorPicker::ConvertHsvToRgb(hsv.x, hsv.y, hsv.z, 0.5f);
        EXPECT_NEAR(back.r * 255.0f, c.r, 0.01f);
        EXPECT_NEAR(back.g * 255.0f, c.g, 0.01f);
        EXPECT_NEAR(back.b * 255.0f, c.b, 0.01f);
        // Alpha takes no part in the conversion and comes back exactly as given.
        EXPECT_EQ(back.a, 0.5f);
    }
}

// The picker stores its colour as positions of the hue slider and the saturation and value square,
// so a colour read back may differ by one step of 1 / 255 in a channel.
TEST(ColorPicker, SetAColourAndReadItBackWithinOneStep) {
    test::UITestScene scene;
    SceneObject* o = scene.engine->CreateObject("Picker");
    o->AddComponent<RectTransform>()->SetSize(Vec2(300, 300));
    o->AddComponent<Canvas>();
    SceneObject* sq = scene.engine->CreateObject("SV", &o->GetTransform());
    sq->AddComponent<RectTransform>()->SetSize(Vec2(200, 200));
    auto* sv = sq->AddComponent<SVChannelPicker>();
    SceneObject* hu = scene.engine->CreateObject("H", &o->GetTransform());
    hu->AddComponent<RectTransform>()->SetSize(Vec2(200, 20));
    auto* h = hu->AddComponent<HChannelSlider>();
    auto* picker = o->AddComponent<ColorPicker>();
    // The picker works through these two controls, so both are assigned before the first frame and
    // before a colour is set.
    picker->svChannel = sv;
    picker->hChannel = h;
    scene.Frame();
    int changes = 0;
    picker->OnColorChanged = [&](const Color&) { ++changes; };
    for (Color c : {Color(0.2f, 0.55f, 0.9f, 1), Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0.7f, 0.7f, 0.1f, 1)}) {
        picker->SetColor(c);
        const Color got = picker->GetColor();
        EXPECT_NEAR(got.r, c.r, 1.0f / 255.0f + 1e-4f);
        EXPECT_NEAR(got.g, c.g, 1.0f / 255.0f + 1e-4f);
        EXPECT_NEAR(got.b, c.b, 1.0f / 255.0f + 1e-4f);
    }
    EXPECT_GT(changes, 0);
    picker->SetColor(Color(0, 0, 1, 1));
    // Blue has hue 240 of 360, so the slider stands at two thirds; full saturation and full value
    // put the pointer in the corner (1, 1).
    EXPECT_NEAR(h->normalizedPositionX, 240.0f / 360.0f, 1e-4f);
    EXPECT_NEAR(sv->pointerNormalizedPosition.x, 1.0f, 1e-4f);
    EXPECT_NEAR(sv->pointerNormalizedPosition.y, 1.0f, 1e-4f);
}

// With five options, going back from 0 wraps to 4 and forward from 4 to 0. With three options the
// wheel panel stays at 0 going back and at 2 going forward.
TEST(OptionPanels, WrapOrStopAtTheEnds) {
    test::UITestScene scene;
    SceneObject* o = scene.engine->CreateObject("Panels");
    auto* wrap = o->AddComponent<SelectOptionPanel>();
    auto* stop = o->AddComponent<WheelSelectOptionPanel>();
    std::vector<int> seen;
    wrap->OnIndexChanged = [&](int i) { seen.push_back(i); };
    // Setting the index directly does not report a change: the callback is already in place, yet
    // the list later holds just 4 and 0.
    wrap->SetIndex(0, 5);
    wrap->Prev();
    EXPECT_EQ(wrap->index, 4);
    wrap->Next();
    EXPECT_EQ(wrap->index, 0);
    EXPECT_EQ(seen, (std::vector<int>{4, 0}));
    stop->SetIndex(0, 3);
    int stopChanges = 0;
    stop->OnIndexChanged = [&](int) { ++stopChanges; };
    stop->Prev();
    EXPECT_EQ(stop->index, 0);
    stop->Next();
    stop->Next();
    stop->Next();
    EXPECT_EQ(stop->index, 2);
    // Four presses, two changes: the one before the first option and the one past the last report
    // nothing.
    EXPECT_EQ(stopChanges, 2);
}

// The four figures follow from the index alone, so no scene, save or loaded catalogue is set up.
TEST(Garage, StatsComeFromTheCatalogueIndex) {
    EXPECT_EQ(GarageUIController::Stats(0), (std::array<int, 4>{99, 79, 54, 27}));
    EXPECT_EQ(GarageUIController::Stats(1), (std::array<int, 4>{100, 75, 47, 25}));
}

// Each false case changes one argument of the passing one, so all three conditions are shown to be
// needed.
TEST(Tutorial, RunsOnlyOnTheFirstLevelOfTheFirstRunWithTheFlag) {
    EXPECT_TRUE(UITutorialController::ShouldRun(true, 1, 1));
    EXPECT_FALSE(UITutorialController::ShouldRun(false, 1, 1));
    EXPECT_FALSE(UITutorialController::ShouldRun(true, 2, 1));
    EXPECT_FALSE(UITutorialController::ShouldRun(true, 1, 2));
}

// Follows one step through its three phases: blocked and hidden during the delay, shown but still
// blocked during the fade, then open to a press that is passed on to the real button.
TEST(Tutorial, AStepBlocksTouchesUntilItHasFadedInThenPressesTheRealButton) {
    test::UITestScene scene;
    SceneObject* canvas = scene.engine->CreateObject("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    SceneObject* real = scene.engine->CreateObject("Choose", &canvas->GetTransform());
    real->AddComponent<RectTransform>()->SetSize(Vec2(200, 80));
    real->AddComponent<Image>();
    int pressed = 0;
    real->AddComponent<Button>()->onClick = [&] { ++pressed; };
    SceneObject* panel = scene.engine->CreateObject("Tutorial");
    panel->SetActive(false);
    auto* t = panel->AddComponent<UITutorialController>();
    t->blocker = scene.engine->CreateObject("Blocker", &panel->GetTransform());
    t->selectCharacterTutorial = scene.engine->CreateObject("Step1", &panel->GetTransform());
    // The tutorial holds the real button and triggers its onClick, which is how the counter sees
    // the press.
    t->selectCharacterButton = real->GetComponent<Button>();
    t->StartTutorial_SelectCharacter(0.5f);
    EXPECT_TRUE(t->Blocking());
    EXPECT_FALSE(t->selectCharacterTutorial->ActiveSelf());
    // Half a second is about 30 frames; the few extra make sure the delay has ended while the fade
    // is still running.
    scene.Frame(33);  // the delay
    EXPECT_TRUE(t->selectCharacterTutorial->ActiveSelf());
    EXPECT_TRUE(t->Blocking());
    scene.Frame(20);  // the fade
    EXPECT_FALSE(t->Blocking());
    t->OnTutorialButtonSelectCharacterClicked();
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(t->selectCharacterTutorial->ActiveSelf());
}
