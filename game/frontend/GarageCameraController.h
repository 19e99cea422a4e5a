#pragma once
// The camera rig of the home scene and the garage: an orbit whose angles (pitch, yaw) a
// finger or the mouse drags, with inertia and a soft pitch limit, and a child pivot that the
// screens move to their framing positions. And the short fly-through played when a car is
// unlocked: a second camera flies past the car between white flashes while the glow ramps.
#include <functional>
#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/time/Sequence.h"
#include "engine/tween/Tween.h"
#include "game/cameras/CameraFXController.h"

namespace vantor {

class Camera;
class Image;

class GarageCameraController : public Component {
public:
    Transform* cameraPivotTransform = nullptr;
    Transform* cameraTransform = nullptr;
    float minPitch = 20.0f, maxPitch = 70.0f;
    bool touchEnabled = true;

    void OnCreate() override;
    void OnAfterFrame() override;

    // Pivot and angles together; returns the tween (killed when at once).
    Tween SetTransform(const Vec3& localPosition, float pitch, float yaw, float tweenDuration);
    Tween SetRotation(float pitch, float yaw, float tweenDuration);
    Tween SetCameraLocalPosition(const Vec3& targetPosition, float tweenDuration);
    void SetPosition(float x, float y, float z, float tweenDuration);
    Vec3 GetCameraLocalPos() const;
    Vec2 GetCameraPitchYawRotation() const { return pitchRawRotation; }
    // One frame of the orbit with an explicit time step (the frame hook uses the frame time).
    void Step(float dt);
    bool IsDragging() const { return isDragging; }
    float CurrentYawSpeed() const { return currentYawSpeed; }

    static float WrapAngle(float a);

private:
    void ApplyAngles();
    Vec2 ReexpressNear(float pitch, float yaw) const;
    bool firstTouchValid = true;
    Vec2 previousTouchPoint{0.0f};
    Vec2 pitchRawRotation{0.0f};
    float screenWidthInv = 1.0f / 1280.0f, screenHeightInv = 1.0f / 720.0f;
    float currentYawSpeed = 0.0f, targetYawSpeed = 0.0f;
    float previousPitch = 0.0f, currentPitchSpeed = 0.0f, targetPitchSpeed = 0.0f;
    float currentYawSpeedChangeRatio = 0.0f, currentPitchSpeedChangeRatio = 0.0f;
    bool isDragging = false;
    Vec2 touchBeginPosition{0.0f};
    float touchBeginPitch = 0.0f;
    int trackedFinger = -1;
    Tween pitchYawTween, cameraLocalPosTween;
};

// Frames the showroom for the screen's shape: a tall phone screen sees less across, so the
// camera widens its view, steps back and drops the sideways framing shift of the pivot.
class GarageCameraFraming : public Component {
public:
    Camera* camera = nullptr;
    Transform* pivot = nullptr;
    float landscapeFieldOfView = 40.0f, portraitFieldOfView = 60.0f;
    float landscapeBack = 4.2f, portraitBack = 8.0f;  // metres behind the pivot
    // A tall screen shows the garage's stats above the car: in the garage view (the pivot
    // to the left of the turntable, as far as liftPivotX) the camera rises so the car sits
    // lower, in the free middle of the screen. The home and customize views keep their height.
    float portraitLift = 1.1f;
    float liftPivotX = -0.3f;
    void OnAfterFrame() override;
};

// The fly-through's glow: the bright parts of the effect camera's picture blurred and added
// back over it. Its threshold falls to let the new car shine, then climbs until nothing
// passes.
class CarUnlockGlow : public CameraFXBase {
public:
    float threshold = 0.9f;
    float intensity = 1.4f;
    float blurSize = 1.0f;
    int blurIterations = 3;
    void Initialize();
    void UpdateMaterialProperties();
    void Blit(RenderTarget& source, RenderTarget* destination, Renderer& renderer) override;
};

class CarUnlockCameraEffect : public Component {
public:
    Camera* mainCamera = nullptr;
    Camera* camera = nullptr;  // the effect camera
    Image* unlockTransitionImage = nullptr;
    float cameraMoveDuration = 3.0f;
    // Shot starts; each may have one child as the shot's end pose (else the main camera).
    std::vector<Transform*> cameraPoints;
    // The glow's brightness threshold, ramped during the shots (lower: more glow).
    float threshold = 0.9f;
    std::function<void(float)> onThreshold;
    // On the effect camera; its image pass is there only while the effect plays (made with
    // the camera when not set).
    CarUnlockGlow* glow = nullptr;
    bool GlowShown() const { return glowPass != 0; }

    void Play(std::function<void()> OnComplete);
    bool IsPlaying() const { return playing; }
    int ShotsPlayed() const { return shots; }
    int FlashesPlayed() const { return flashes; }

private:
    Sequence Run(std::function<void()> onComplete);
    Tween Fade(float to, float duration, float delay);
    void SetThreshold(float t);
    void ShowGlow(bool on);
    int glowPass = 0;
    bool playing = false;
    int shots = 0, flashes = 0;
};

}  // namespace vantor
