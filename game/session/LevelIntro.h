#pragma once
// The level's intro fly-through: the camera flies the authored shots of the track, then,
// behind a short fade, zooms in on the first waiting character. The player may skip the
// shots. Children of the intro object: 0 is an anchor (no shot), 1..n-2 the shots (each with
// one child marking where the shot ends), n-1 the zoom point.
#include <functional>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/time/Sequence.h"
#include "engine/tween/Tween.h"

namespace vantor {

class TrackIntroUIController;
class TrackTransitionUIController;

class LevelIntroCameraPoint : public Component {
public:
    Ease easePosition = Ease::InOutCubic, easeRotation = Ease::InOutCubic;
    float translateDuration = 4.0f, rotateDuration = 4.0f;
    float endDelayTime = 0.5f;
    bool isCompleted = false;

    // From this point's pose to its first child's; completes with the longer tween.
    void PlayAnimation(Transform& camera);
};

class LevelIntroCameraZoomPoint : public Component {
public:
    Ease easePosition = Ease::InOutCubic, easeRotation = Ease::InOutCubic;
    float translateDuration = 4.0f, rotateDuration = 4.0f;
    bool isCompleted = false;

    void PlayAnimation(Transform& camera, const Vec3& targetPosition, const Quat& targetRotation);
};

class LevelIntro : public Component {
public:
    Ref<SceneObject> target;  // the camera to move
    Ref<TrackIntroUIController> introUI;
    Ref<TrackTransitionUIController> transitionUI;
    Vec3 finalPosition{0.0f};
    Quat finalRotation{1, 0, 0, 0};
    std::function<void()> OnComplete;

    void Play(const Vec3& position, const Quat& rotation, std::function<void()> onComplete);
    void Skip();
    // The zoom point 5 units above the anchor, looking back along its forward axis.
    void FixZoomPosition(const Transform& anchor);
    bool IsPlaying() const { return playing; }
    bool IsZooming() const { return zooming; }

    // Tweens started on the camera (stopped by Skip).
    static inline const char* cameraTweenTarget = "LevelIntroCamera";

private:
    Sequence Shots();
    Sequence Zoom();
    SequenceId shots = 0, zoom = 0;
    Ref<LevelIntroCameraPoint> waitingPoint;
    Ref<LevelIntroCameraZoomPoint> waitingZoom;
    bool playing = false, zooming = false;
};

}  // namespace vantor
