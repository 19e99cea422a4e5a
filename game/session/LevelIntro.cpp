/*
 * Flies the camera through the intro shots and then to the final pose, as two sequences that
 * follow each other. Play() starts Shots(), which plays one camera point at a time; its end or a
 * Skip() starts Zoom(), which fades, moves the camera and calls OnComplete. The camera points
 * start tweens and raise isCompleted when these end, and the sequences poll that flag. The playing
 * and zooming flags keep a second skip from starting a second zoom.
 */
#include "game/session/LevelIntro.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "game/ui/TrackUIControllers.h"

namespace vantor {

namespace {
// Moves and turns the camera; done() runs when the longer of the two tweens ends (the turn
// when they are equal).
void FlyCamera(Transform& camera, const Vec3& from, const Quat& fromRot, const Vec3& to, const Quat& toRot, float moveTime,
               Ease moveEase, float turnTime, Ease turnEase, std::function<void()> done) {
    // The tweens are given only their end, so the camera must stand at the start pose before they
    // are made.
    camera.SetPositionAndRotation(from, fromRot);
    Tween move = Tweens::Move(camera, to, moveTime).SetEase(moveEase).SetTarget(LevelIntro::cameraTweenTarget);
    Tween turn = Tweens::Rotate(camera, toRot, turnTime).SetEase(turnEase).SetTarget(LevelIntro::cameraTweenTarget);
    (moveTime > turnTime ? move : turn).OnComplete(std::move(done));
}
}  // namespace

void LevelIntroCameraPoint::PlayAnimation(Transform& camera) {
    isCompleted = false;
    Transform* end = GetTransform().GetChild(0);
    if (!end) {
        // With no end pose there is nothing to fly, and the flag is raised at once; otherwise
        // Shots() would wait for it without end.
        isCompleted = true;
        return;
    }
    // The tween may outlive this component, so its callback goes through a Ref and checks it
    // instead of holding this.
    Ref<LevelIntroCameraPoint> self(this);
    FlyCamera(camera, GetTransform().Position(), GetTransform().Rotation(), end->Position(), end->Rotation(),
              translateDuration, easePosition, rotateDuration, easeRotation, [self] {
                  if (auto* s = self.Get()) s->isCompleted = true;
              });
}

void LevelIntroCameraZoomPoint::PlayAnimation(Transform& camera, const Vec3& targetPosition, const Quat& targetRotation) {
    isCompleted = false;
    Ref<LevelIntroCameraZoomPoint> self(this);
    FlyCamera(camera, GetTransform().Position(), GetTransform().Rotation(), targetPosition, targetRotation,
              translateDuration, easePosition, rotateDuration, easeRotation, [self] {
                  if (auto* s = self.Get()) s->isCompleted = true;
              });
}

// Zoom() takes its start pose from the last child when it begins, so a call after that has no
// effect on the running zoom.
void LevelIntro::FixZoomPosition(const Transform& anchor) {
    const size_t n = GetTransform().ChildCount();
    if (n == 0) return;
    Transform* zoomPoint = GetTransform().GetChild(int(n - 1));
    zoomPoint->SetPositionAndRotation(anchor.Position() + Vec3(0, 5, 0),
                                      Math::AngleAxis(180.0f, Vector3::up) * anchor.Rotation());
}

// May be called during a running intro: the old sequences and camera tweens are stopped first, so
// that they do not pull the camera about. The earlier run's onComplete is replaced and not called.
void LevelIntro::Play(const Vec3& position, const Quat& rotation, std::function<void()> onComplete) {
    finalPosition = position;
    finalRotation = rotation;
    OnComplete = std::move(onComplete);
    StopAllSequences();
    Tweens::Kill(cameraTweenTarget);
    playing = true;
    zooming = false;
    shots = StartSequence(Shots());
}

Sequence LevelIntro::Shots() {
    if (TrackIntroUIController* ui = introUI.Get()) {
        ui->Show();
        Ref<LevelIntro> self(this);
        ui->OnSkip = [self] {
            if (auto* s = self.Get()) s->Skip();
        };
    }
    SceneObject* cam = target.Get();
    const int n = int(GetTransform().ChildCount());
    // With 5 children the shots are 1, 2 and 3. Without a camera the loop is skipped and the zoom
    // follows at once.
    for (int i = 1; cam && i < n - 1; ++i) {
        Transform* t = GetTransform().GetChild(i);
        auto* point = t ? t->Owner().GetComponent<LevelIntroCameraPoint>() : nullptr;
        if (!point) continue;
        point->PlayAnimation(cam->GetTransform());
        // (Lambdas awaited here capture only this: the sequence ends with the component.)
        waitingPoint = point;
        // A point destroyed in mid-flight also ends the wait, since its flag would never be
        // raised.
        co_await WaitUntil([this] { return !waitingPoint.Get() || waitingPoint.Get()->isCompleted; });
        co_await WaitSeconds(point->endDelayTime);
    }
    shots = 0;
    zoom = StartSequence(Zoom());
}

void LevelIntro::Skip() {
    if (!playing || zooming) return;
    if (shots) StopSequence(shots);
    shots = 0;
    // A shot's tweens run on their own after its sequence stops, so they are killed too, or they
    // would move the camera against the zoom.
    Tweens::Kill(cameraTweenTarget);
    zoom = StartSequence(Zoom());
}

Sequence LevelIntro::Zoom() {
    zooming = true;
    if (TrackIntroUIController* ui = introUI.Get()) ui->SetActive(false);
    TrackTransitionUIController* fade = transitionUI.Get();
    if (fade) {
        fade->SetDurations(0.3f, 0.3f, 0.1f);
        fade->PlayFade();
        // The camera jumps to a new place below, so the fade-in must be over first to hide the
        // cut.
        co_await WaitUntil([this] { return !transitionUI.Get() || transitionUI.Get()->fadeInCompleted; });
    }
    const int n = int(GetTransform().ChildCount());
    Transform* last = n > 0 ? GetTransform().GetChild(n - 1) : nullptr;
    auto* zoomPoint = last ? last->Owner().GetComponent<LevelIntroCameraZoomPoint>() : nullptr;
    SceneObject* cam = target.Get();
    if (zoomPoint && cam) {
        // The zoom starts before the wait for the fade-out, so both run together and the intro
        // ends with the later one.
        zoomPoint->PlayAnimation(cam->GetTransform(), finalPosition, finalRotation);
    } else if (cam) {
        cam->GetTransform().SetPositionAndRotation(finalPosition, finalRotation);
    }
    if (fade) {
        co_await WaitUntil([this] { return !transitionUI.Get() || transitionUI.Get()->fadeOutCompleted; });
    }
    if (zoomPoint) {
        waitingZoom = zoomPoint;
        co_await WaitUntil([this] { return !waitingZoom.Get() || waitingZoom.Get()->isCompleted; });
    }
    // The state is cleared before the callback, which may start another intro. It is called
    // through a copy because Play() would replace OnComplete while it runs.
    playing = zooming = false;
    zoom = 0;
    if (OnComplete) {
        auto done = OnComplete;
        done();
    }
}

}  // namespace vantor
