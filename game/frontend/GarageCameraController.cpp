/*
 * Runs the garage's orbit camera and the car unlock fly-through. Finger drags and tweened moves
 * meet in one pitch and yaw pair, pitchRawRotation, which ApplyAngles writes to the rig; the
 * tweens add increments to it, so a drag and a move can overlap. The pivot's local position is
 * handled apart from the angles, and the framing component reads it after each frame to fit the
 * view to the screen's shape. The fly-through is a coroutine that swaps cameras behind white fades
 * and drives a bloom threshold while its own camera travels from point to point.
 */
#include "game/frontend/GarageCameraController.h"

#include <cmath>

#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/time/Engine.h"
#include "engine/time/Time.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UISystem.h"

namespace vantor {

// Takes off at most one turn, so the result is within -360..360 only for inputs within -720..720:
// 370 becomes 10, while 360 stays 360.
float GarageCameraController::WrapAngle(float a) {
    if (a < -360.0f) a += 360.0f;
    if (a > 360.0f) a -= 360.0f;
    return a;
}

void GarageCameraController::OnCreate() {
    // Local angles as (pitch, yaw): read back from the rig's rotation.
    const Vec3 e = Math::EulerAngles(GetTransform().LocalRotation());
    // Euler angles above 180 become negative, 350 turning into -10, so that pitch can be compared
    // with minPitch and maxPitch.
    auto signedAngle = [](float a) { return a > 180.0f ? a - 360.0f : a; };
    pitchRawRotation = Vec2(WrapAngle(signedAngle(e.x)), WrapAngle(signedAngle(e.y)));
    previousPitch = pitchRawRotation.x;
    if (UISystem* ui = GetEngine().GetSystem<UISystem>()) {
        screenWidthInv = 1.0f / float(std::max(1, ui->ScreenWidth()));
        screenHeightInv = 1.0f / float(std::max(1, ui->ScreenHeight()));
    }
}

void GarageCameraController::OnAfterFrame() { Step(Time::DeltaTime()); }

void GarageCameraController::Step(float dt) {
    // The drag speeds below are divided by dt, so a step without elapsed time has to stop here.
    if (dt <= 0.0f) return;
    if (UISystem* ui = GetEngine().GetSystem<UISystem>()) {
        screenWidthInv = 1.0f / float(std::max(1, ui->ScreenWidth()));
        screenHeightInv = 1.0f / float(std::max(1, ui->ScreenHeight()));
    }
    float& pitch = pitchRawRotation.x;
    float& yaw = pitchRawRotation.y;
    if (touchEnabled && Input::TouchCount() > 0) {
        // The first finger down drives the orbit; later fingers are ignored.
        Touch t = Input::GetTouch(0);
        if (t.phase == TouchPhase::Began) {
            trackedFinger = t.fingerId;
            // A touch that starts on the UI stays barred from orbiting even after it slides off,
            // because firstTouchValid comes back only when the touch ends or is cancelled.
            if (Input::IsPointerOverUI(t.fingerId)) {
                firstTouchValid = false;
                isDragging = false;
            } else {
                previousTouchPoint = touchBeginPosition = t.position;
                touchBeginPitch = pitch;
                isDragging = true;
            }
        } else if (t.phase == TouchPhase::Moved && firstTouchValid && isDragging) {
            const Vec2 d = t.position - previousTouchPoint;
            // A drag across the full width is worth 200 degrees. Yaw gets it as a speed that is
            // integrated further down: 50 pixels on a 1000 pixel screen at dt 0.02 ask for 500
            // degrees per second, which is 10 degrees in that step. Pitch is moved directly
            // instead.
            targetYawSpeed = d.x * screenWidthInv * 200.0f / dt;
            pitch -= d.y * screenHeightInv * 200.0f;
            currentYawSpeedChangeRatio = 30.0f;
            previousTouchPoint = t.position;
            // Past a limit the pitch is recomputed from the whole drag since touch-down, not from
            // the last step, so the resistance depends only on how far the finger has gone. The
            // excess is squeezed towards 15 degrees without reaching it: 15 over gives 7.5, 45
            // over gives 11.25.
            const float p = touchBeginPitch - (t.position.y - touchBeginPosition.y) * screenHeightInv * 200.0f;
            if (p < minPitch || p > maxPitch) {
                const float b = p < minPitch ? minPitch : maxPitch;
                const float over = std::abs(p - b);
                pitch = b + (1.0f - 1.0f / (over / 15.0f + 1.0f)) * 15.0f * Math::Sign(p - b);
            }
        } else if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
            targetYawSpeed = 0.0f;
            targetPitchSpeed = 0.0f;
            firstTouchValid = true;
            // Yaw speed closes on its target at rate 30 while dragging and at rate 3 after
            // release, so the rig sticks to the finger and then glides to a stop.
            currentYawSpeedChangeRatio = 3.0f;
            isDragging = false;
            trackedFinger = -1;
        }
    }
    if (isDragging) {
        // While the finger holds the pitch, its speed is only measured, to serve as the momentum
        // after release. Capping the blend at 1 keeps a long frame from overshooting.
        currentPitchSpeed = Math::LerpUnclamped(currentPitchSpeed, (pitch - previousPitch) / dt, std::min(1.0f, dt * 30.0f));
    } else if (pitch < minPitch || pitch > maxPitch) {
        const float b = pitch < minPitch ? minPitch : maxPitch;
        // Released outside the limits, the pitch springs back to the nearer one, starting from the
        // speed the drag left in currentPitchSpeed.
        pitch = Math::SmoothDamp(pitch, b, currentPitchSpeed, 0.1f, dt);
    } else {
        // Inside the limits the pitch coasts on, losing 8 percent of its speed at each step.
        currentPitchSpeed *= 0.92f;
        pitch += dt * currentPitchSpeed;
    }
    currentYawSpeed = Math::LerpUnclamped(currentYawSpeed, targetYawSpeed, std::min(1.0f, dt * currentYawSpeedChangeRatio));
    yaw += dt * currentYawSpeed;
    pitch = WrapAngle(pitch);
    yaw = WrapAngle(yaw);
    ApplyAngles();
    // Must come after all changes to pitch, since the next step measures the drag speed against
    // it. The tweens update it too, so their motion does not count as finger speed.
    previousPitch = pitch;
}

void GarageCameraController::ApplyAngles() {
    GetTransform().SetLocalRotation(Math::Euler(pitchRawRotation.x, pitchRawRotation.y, 0.0f));
}

// Changes only the numbers, not the orientation. With yaw at 350 and a target of 10 the difference
// is 20, so the current yaw is rewritten as -10 and the turn runs 20 degrees forward instead of
// 340 back.
Vec2 GarageCameraController::ReexpressNear(float pitch, float yaw) const {
    // The current angles written close to the targets, so a turn takes the short way.
    return Vec2(pitch - Math::DeltaAngle(pitchRawRotation.x, pitch), yaw - Math::DeltaAngle(pitchRawRotation.y, yaw));
}

// Moves the pivot and turns the rig with a single tween kept in cameraLocalPosTween, so killing
// that handle stops the turn as well. A running SetRotation tween is killed first, as both would
// add to the same angles. With no duration the pose is set at once and the handle returned is the
// one just killed.
Tween GarageCameraController::SetTransform(const Vec3& localPosition, float pitch, float yaw, float tweenDuration) {
    cameraLocalPosTween.Kill();
    const Vec3 start = cameraPivotTransform ? cameraPivotTransform->LocalPosition() : Vec3(0.0f);
    pitchRawRotation = ReexpressNear(pitch, yaw);
    const Vec2 delta = Vec2(pitch, yaw) - pitchRawRotation;
    pitchYawTween.Kill();
    if (tweenDuration <= 0.0f) {
        if (cameraPivotTransform) cameraPivotTransform->SetLocalPosition(localPosition);
        pitchRawRotation = Vec2(pitch, yaw);
        previousPitch = pitch;
        currentPitchSpeed = 0.0f;
        ApplyAngles();
        return cameraLocalPosTween;
    }
    auto previous = std::make_shared<float>(0.0f);
    cameraLocalPosTween = Tweens::Value(0.0f, 1.0f, tweenDuration, [this, start, localPosition, delta, previous](float t) {
                              if (cameraPivotTransform) cameraPivotTransform->SetLocalPosition(Math::LerpUnclamped(start, localPosition, t));
                              // Adds just the share of the turn gained since the last tick.
                              // Writing absolute angles would erase what Step adds in between, and
                              // would undo its 360 degree wraps.
                              pitchRawRotation += delta * (t - *previous);
                              previousPitch = pitchRawRotation.x;
                              *previous = t;
                              ApplyAngles();
                          }).SetLink(*this);
    return cameraLocalPosTween;
}

// Turns the rig and leaves the pivot where it is, adding increments as SetTransform does. With no
// duration the returned tween is an empty one.
Tween GarageCameraController::SetRotation(float pitch, float yaw, float tweenDuration) {
    pitchYawTween.Kill();
    if (tweenDuration <= 0.0f) {
        pitchRawRotation = Vec2(pitch, yaw);
        previousPitch = pitch;
        ApplyAngles();
        return Tween();
    }
    pitchRawRotation = ReexpressNear(pitch, yaw);
    const Vec2 delta = Vec2(pitch, yaw) - pitchRawRotation;
    auto previous = std::make_shared<float>(0.0f);
    pitchYawTween = Tweens::Value(0.0f, 1.0f, tweenDuration, [this, delta, previous](float t) {
                        pitchRawRotation += delta * (t - *previous);
                        previousPitch = pitchRawRotation.x;
                        *previous = t;
                        ApplyAngles();
                    }).SetLink(*this);
    return pitchYawTween;
}

Tween GarageCameraController::SetCameraLocalPosition(const Vec3& targetPosition, float tweenDuration) {
    cameraLocalPosTween.Kill();
    // Without a pivot there is nothing to move, and the handle just killed is returned.
    if (!cameraPivotTransform) return cameraLocalPosTween;
    if (tweenDuration <= 0.0f) {
        cameraPivotTransform->SetLocalPosition(targetPosition);
        return cameraLocalPosTween;
    }
    const Vec3 start = cameraPivotTransform->LocalPosition();
    cameraLocalPosTween = Tweens::Value(0.0f, 1.0f, tweenDuration, [this, start, targetPosition](float t) {
                              if (cameraPivotTransform) cameraPivotTransform->SetLocalPosition(Math::LerpUnclamped(start, targetPosition, t));
                          }).SetLink(*this);
    return cameraLocalPosTween;
}

void GarageCameraController::SetPosition(float x, float y, float z, float tweenDuration) {
    // Moves the rig itself rather than the pivot. An earlier move is stopped first, or it would go
    // on writing over the new position.
    Tweens::Kill(&GetTransform());
    if (tweenDuration <= 0.0f) {
        GetTransform().SetLocalPosition(Vec3(x, y, z));
        return;
    }
    Tweens::LocalMove(GetTransform(), Vec3(x, y, z), tweenDuration);
}

Vec3 GarageCameraController::GetCameraLocalPos() const {
    return cameraPivotTransform ? cameraPivotTransform->LocalPosition() : Vec3(0.0f);
}

void GarageCameraFraming::OnAfterFrame() {
    UISystem* ui = GetEngine().GetSystem<UISystem>();
    if (!ui || !camera) return;
    const float aspect = float(ui->ScreenWidth()) / float(std::max(1, ui->ScreenHeight()));
    // 0 at 16:9 landscape and wider, 1 at 9:16 portrait and taller.
    const float t = Math::Clamp01((16.0f / 9.0f - aspect) / (16.0f / 9.0f - 9.0f / 16.0f));
    // A square screen, aspect 1, gives t of about 0.64, so its field of view lies nearer the
    // portrait one.
    camera->fieldOfView = Math::Lerp(landscapeFieldOfView, portraitFieldOfView, t);
    const float shift = pivot ? pivot->LocalPosition().x : 0.0f;
    // Share of the way the pivot has gone towards liftPivotX, which has to be negative to count:
    // -1 out of -2 gives 0.5. The test also keeps a zero from being divided by.
    const float garageView = liftPivotX < 0.0f ? Math::Clamp01(shift / liftPivotX) : 0.0f;
    // The sideways counter-shift and the lift both scale with t, so wide landscape keeps the
    // pivot's offset unchanged and full portrait counters all of it.
    GetTransform().SetLocalPosition(Vec3(-shift * t, portraitLift * t * garageView, -Math::Lerp(landscapeBack, portraitBack, t)));
}

// --- the unlock fly-through ---

Tween CarUnlockCameraEffect::Fade(float to, float duration, float delay) {
    Image* img = unlockTransitionImage;
    if (!img) return Tween();
    return Tweens::To([img] { return img->color.a; }, [img](float a) { img->color.a = a; }, to, duration)
        .SetDelay(delay)
        .SetLink(*this);
}

void CarUnlockGlow::Initialize() {
    // ShowGlow calls this each time it adds the pass; the material is built once and then kept.
    if (material) return;
    material = std::make_shared<Material>(ShaderKind::Unlit, "fx_bloom");
    material->program = "fx_bloom";
    UpdateMaterialProperties();
}

void CarUnlockGlow::UpdateMaterialProperties() {
    if (!material) return;
    material->SetFloat("_Spread", blurSize);
    material->SetFloat("_BloomIntensity", intensity);
    material->SetVector("_ThresholdParams", Vec4(1.0f, -threshold, 0.0f, 0.0f));
}

void CarUnlockGlow::Blit(RenderTarget& source, RenderTarget* destination, Renderer& renderer) {
    BloomBlit(source, destination, renderer, 4, blurIterations);
}

// The threshold tweens in Run go through here, because the material holds a copy of the value that
// has to be pushed again after each change.
void CarUnlockCameraEffect::SetThreshold(float t) {
    threshold = t;
    if (glow) {
        glow->threshold = t;
        glow->UpdateMaterialProperties();
    }
    if (onThreshold) onThreshold(t);
}

void CarUnlockCameraEffect::ShowGlow(bool on) {
    if (!camera) return;
    // A nonzero glowPass means the pass is registered, so repeated calls do not stack a second
    // one. Switching off removes the pass but keeps the glow component for the next time.
    if (on && !glowPass) {
        if (!glow) glow = camera->Owner().AddComponent<CarUnlockGlow>();
        glow->Initialize();
        Ref<CarUnlockGlow> g(glow);
        glowPass = camera->AddImagePass([g](RenderTarget& source, RenderTarget* destination, Renderer& renderer) {
            // The pass may outlive the component, so it looks it up through the reference and
            // otherwise copies the picture through unchanged; without that copy nothing would
            // reach the destination.
            if (CarUnlockGlow* fx = g.Get()) fx->Blit(source, destination, renderer);
            else renderer.Blit(source, destination);
        });
    } else if (!on && glowPass) {
        camera->RemoveImagePass(glowPass);
        glowPass = 0;
    }
}

void CarUnlockCameraEffect::Play(std::function<void()> OnComplete) {
    // A call during a running fly-through is dropped together with its OnComplete.
    if (playing) return;
    StartSequence(Run(std::move(OnComplete)));
}

// The callback is taken by value because it has to survive in the coroutine's frame across the
// waits.
Sequence CarUnlockCameraEffect::Run(std::function<void()> onComplete) {
    playing = true;
    shots = flashes = 0;
    bool switched = false;
    if (unlockTransitionImage) {
        unlockTransitionImage->Owner().SetActive(true);
        unlockTransitionImage->color.a = 0.0f;
    }
    // Holds a reference to a local of the coroutine, which stays alive because Run waits below
    // until the cut has set it.
    auto cut = [this, &switched] {
        if (mainCamera) mainCamera->Owner().SetActive(false);
        if (camera) camera->Owner().SetActive(true);
        switched = true;
    };
    // In to white, then out again after a half-second hold; the cut happens at the turn.
    Fade(1.0f, 0.35f, 0.0f).OnComplete([this, cut] { Fade(0.0f, 0.35f, 0.5f).OnStart(cut); });
    co_await WaitUntil([&switched] { return switched; });

    ShowGlow(true);
    SetThreshold(0.35f);
    Tweens::Value(0.35f, 0.9f, 1.5f, [this](float v) { SetThreshold(v); }).SetLink(*this);
    for (size_t i = 0; i < cameraPoints.size(); ++i) {
        Transform* from = cameraPoints[i];
        if (!from) continue;
        // A shot ends at the point's first child, else at the main camera's pose, else where it
        // began. A last point without a child therefore hands over to the main camera without a
        // jump.
        Transform* to = from->ChildCount() > 0 ? from->GetChild(0) : (mainCamera ? &mainCamera->GetTransform() : from);
        Transform* cam = camera ? &camera->GetTransform() : nullptr;
        ++shots;
        Tweens::Value(0.0f, 1.0f, cameraMoveDuration, [from, to, cam](float t) {
            if (!cam) return;
            cam->SetPosition(Math::LerpUnclamped(from->Position(), to->Position(), t));
            cam->SetRotation(Math::Slerp(from->Rotation(), to->Rotation(), t));
        }).SetEase(Ease::InOutSine).SetLink(*this);
        if (i + 1 < cameraPoints.size()) {
            // The fade starts 0.25 seconds before the move ends and the next shot waits for its
            // turn. With a move of 2 seconds, white starts at 1.75, is full at 2.1 and the next
            // shot begins at about 2.35, so two moves never drive the camera together.
            co_await WaitSeconds(cameraMoveDuration - 0.25f);
            bool turned = false;
            ++flashes;
            Fade(1.0f, 0.35f, 0.0f).OnComplete([this, &turned] { Fade(0.0f, 0.35f, 0.25f).OnStart([&turned] { turned = true; }); });
            co_await WaitUntil([&turned] { return turned; });
        } else {
            SetThreshold(0.9f);
            Tweens::Value(0.9f, 4.0f, cameraMoveDuration, [this](float v) { SetThreshold(v); }).SetLink(*this);
            co_await WaitSeconds(cameraMoveDuration);
        }
    }
    ShowGlow(false);
    if (mainCamera) mainCamera->Owner().SetActive(true);
    if (camera) camera->Owner().SetActive(false);
    if (unlockTransitionImage) unlockTransitionImage->Owner().SetActive(false);
    // Cleared before the callback, so that the callback itself may call Play again.
    playing = false;
    if (onComplete) onComplete();
}

}  // namespace vantor
