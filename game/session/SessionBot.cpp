#include "game/session/SessionBot.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/services/HouseAdInput.h"
#include "engine/services/Services.h"
#include "engine/ui/UISystem.h"
#include "engine/time/Engine.h"
#include "engine/ui/RectTransform.h"
#include "game/cameras/TPSCamera.h"
#include "game/character/CarInteractable.h"
#include "game/character/CarInteractor.h"
#include "game/character/TPSConfig.h"
#include "game/session/Vantor.h"
#include "game/ui/ControlsUIControllers.h"
#include "game/ui/TrackUIControllers.h"
#include "game/vehicle/Velk_CarController.h"

namespace vantor {

namespace {
constexpr int kTapFinger = 5, kStickFinger = 6;

SceneObject* FindNode(SceneObject* root, const char* name) {
    if (!root) return nullptr;
    for (Transform* t : root->GetTransform().Children()) {
        if (t->Owner().name == name) return &t->Owner();
        if (SceneObject* f = FindNode(&t->Owner(), name)) return f;
    }
    return nullptr;
}

Vec2 CentreOf(SceneObject* o) {
    RectTransform* r = o ? RectTransform::Of(*o) : nullptr;
    return r ? r->ScreenBounds().Center() : Vec2(0.0f);
}
}  // namespace

void SessionBot::Tap(const char* node) {
    Vantor* s = session.Get();
    if (!s) return;
    SceneObject* screen = nullptr;
    if (std::string_view(node) == "Skip" && s->ui.intro) screen = &s->ui.intro->Owner();
    if (std::string_view(node) == "Choose" && s->ui.scr) screen = &s->ui.scr->Owner();
    if (std::string_view(node) == "EnterCar" && s->ui.tps) screen = &s->ui.tps->Owner();
    if (std::string_view(node) == "Respawn" && s->ui.play) screen = &s->ui.play->Owner();
    SceneObject* button = FindNode(screen, node);
    if (!button) return;
    TapAt(CentreOf(button));
}

void SessionBot::TapAt(const Vec2& screen) {
    // Down now, up on the next frame, as a finger does.
    tapAt = screen;
    Input::FeedTouch(kTapFinger, TouchPhase::Began, tapAt);
    tapPending = true;
}

bool SessionBot::MeetAd(float dt) {
    // The desktop's house ads are the ones a bot can see; the card says when it can close.
    HouseAdProvider* ads = Services::HouseAds();
    const HouseAdPresentation p = ads ? ads->Presentation() : HouseAdPresentation{};
    if (p.kind == HouseAdPresentation::Kind::None) {
        adWaited = 0.0f;
        return false;
    }
    ReleaseStick();
    if (!p.canClose) {
        adWaited = 0.0f;
        return true;
    }
    // A moment to find the button once it shows, then the tap on it.
    if ((adWaited += dt) > 0.3f) {
        const UISystem* ui = GetEngine().GetSystem<UISystem>();
        const Vec2 screen = ui ? Vec2(float(ui->ScreenWidth()), float(ui->ScreenHeight())) : Vec2(1280.0f, 720.0f);
        TapAt(HouseAdLayout::ToInput(HouseAdLayout::CloseButton(screen).Center(), screen));
        ++adsClosed;
        adWaited = 0.0f;
    }
    return true;
}

void SessionBot::ReleaseStick() {
    if (!stickDown) return;
    Input::FeedTouch(kStickFinger, TouchPhase::Ended, stickCentre);
    stickDown = false;
    releasedThisFrame = true;
}

void SessionBot::Walk(const Vec3& goal) {
    Vantor* s = session.Get();
    TPSConfig* who = s ? s->currentTPSController.Get() : nullptr;
    if (!who || !s->ui.tps) return;
    const Vec3 p = who->Owner().GetTransform().Position();
    // The stick walks relative to the view: the on-foot camera's lens.
    Vec3 fwd(0, 0, 1), right(1, 0, 0);
    if (SceneObject* lens = s->tpsCamera ? s->tpsCamera->cameraTransform.Get() : nullptr) {
        fwd = lens->GetTransform().Forward();
        right = lens->GetTransform().Right();
    }
    fwd.y = right.y = 0.0f;
    fwd = Math::Magnitude(fwd) > 1e-3f ? Math::Normalize(fwd) : Vec3(0, 0, 1);
    right = Math::Magnitude(right) > 1e-3f ? Math::Normalize(right) : Vec3(1, 0, 0);
    Vec3 d = goal - p;
    d.y = 0.0f;
    if (Math::Magnitude(d) < 1e-3f) return;
    d = Math::Normalize(d);
    SceneObject* base = s->ui.tps->joyStick ? &s->ui.tps->joyStick->Owner() : nullptr;
    if (!base) return;
    RectTransform* r = RectTransform::Of(*base);
    const float radius = r ? r->ScreenBounds().Size().x * 0.5f : 100.0f;
    // A press the screen did not take (it was still fading in) is made again.
    if (stickDown && ++stickFrames > 3 && glm::length(s->ui.tps->joyStick->Direction()) < 0.01f) ReleaseStick();
    if (releasedThisFrame) return;
    if (!stickDown) {
        stickFrames = 0;
        stickCentre = CentreOf(base);
        Input::FeedTouch(kStickFinger, TouchPhase::Began, stickCentre);
        stickDown = true;
        return;
    }
    const Vec2 dir(Math::Dot(d, right), Math::Dot(d, fwd));
    Input::FeedTouch(kStickFinger, TouchPhase::Moved, stickCentre + dir * radius);
}

void SessionBot::OnFrame() {
    Vantor* s = session.Get();
    if (tapPending) {
        Input::FeedTouch(kTapFinger, TouchPhase::Ended, tapAt);
        tapPending = false;
        return;
    }
    releasedThisFrame = false;
    if (MeetAd(GetEngine().GetTime().unscaledDeltaTime)) return;
    // The flow goes on when the ad's close has come back.
    if (!s || s->Paused() || s->AwaitingAd()) return;
    const int st = int(s->state);
    if (st != lastState && s->state == SessionState::Wasted && SessionState(lastState) == SessionState::OnFoot)
        if (TPSConfig* who = s->currentTPSController.Get()) {
            fell.push_back(who);
            ++falls;
        }
    if (st != lastState) {
        lastState = st;
        waited = 0.0f;
        if (s->state != SessionState::OnFoot) ReleaseStick();
    }
    waited += GetEngine().GetTime().unscaledDeltaTime;
    switch (s->state) {
        case SessionState::Intro:
            // A look at the first shot, then on.
            if (waited > 0.5f) {
                Tap("Skip");
                waited = -5.0f;
            }
            break;
        case SessionState::Choosing:
            if (waited > 0.4f && s->ui.scr && s->ui.scr->IsActive()) {
                Tap("Choose");
                ++chooses;
                waited = -1.0f;
            }
            break;
        case SessionState::OnFoot: {
            TPSConfig* who = s->currentTPSController.Get();
            if (!who || !s->ui.tps) break;
            // Walking round to the door and climbing in: hands off.
            if (CarInteractor* in = s->currentCharacter.interactor; in && (in->isEnteringVehicle || in->isAttachedToCar)) {
                ReleaseStick();
                break;
            }
            if (s->CarInReach() && (plan != Plan::Lose || std::find(fell.begin(), fell.end(), who) != fell.end())) {
                ReleaseStick();
                if (s->ui.tps->enterCarButton && s->ui.tps->enterCarButton->ActiveSelf() && waited > 0.2f) {
                    Tap("EnterCar");
                    ++enters;
                    waited = 0.0f;
                }
                break;
            }
            const Vec3 p = who->Owner().GetTransform().Position();
            Vec3 goal;
            if (plan == Plan::Lose && s->data && std::find(fell.begin(), fell.end(), who) == fell.end()) {
                // A character's first attempt ends on foot: off the side of the start
                // platform, away from the cars.
                const StartPlatformData& start = s->data->start;
                const Quat yaw = Math::Euler(0.0f, start.yaw, 0.0f);
                goal = start.position + yaw * Vec3(start.size.x * 0.5f + 12.0f, 0.0f, 0.0f);
                goal.y = p.y;
            } else {
                Velk_CarController* car = s->NearestCar(p);
                if (!car) break;
                auto* it = car->Owner().GetComponent<CarInteractable>();
                // A step out from the driver's door, so that the straight walk there passes
                // beside the car rather than into its tail.
                const Vec3 door = it && it->interactTransformation ? it->interactTransformation->GetTransform().Position()
                                                                   : car->GetTransform().Position();
                goal = door - car->GetTransform().Right() * 1.2f;
            }
            Walk(goal);
            break;
        }
        case SessionState::Driving:
            // A car that has stood still for a while is stuck: the HUD's respawn button.
            if (Velk_CarController* car = s->currentCarController.Get(); car && plan == Plan::Win) {
                const Vec3 p = car->GetTransform().Position();
                if (Math::Distance(p, stuckAt) > 1.0f || waited < 0.1f) {
                    stuckAt = p;
                    stuckFor = 0.0f;
                } else if ((stuckFor += GetEngine().GetTime().unscaledDeltaTime) > 6.0f && s->ui.play && s->ui.play->backButton &&
                           s->ui.play->backButton->ActiveInHierarchy()) {
                    Tap("Respawn");
                    ++respawns;
                    stuckFor = 0.0f;
                }
            }
            if (plan == Plan::Lose && s->ui.velk && s->currentCarController) {
                // Straight off the side of the start platform: the gas held, steering by
                // the buttons towards a point far out to the car's right.
                Velk_CarController* car = s->currentCarController.Get();
                const Transform& t = car->GetTransform();
                if (waited <= GetEngine().GetTime().unscaledDeltaTime * 1.5f) offTrackGoal = t.Position() + t.Right() * 120.0f;
                Vec3 to = offTrackGoal - t.Position();
                to.y = 0.0f;
                const float side = Math::Dot(to, t.Right()), ahead = Math::Dot(to, t.Forward());
                const bool turn = side > 0.15f * std::abs(ahead) || ahead < 0.0f;
                s->ui.velk->PressGas(true);
                s->ui.velk->PressRight(turn && side >= 0.0f);
                s->ui.velk->PressLeft(turn && side < 0.0f);
            }
            break;
        default: break;
    }
}

}  // namespace vantor
