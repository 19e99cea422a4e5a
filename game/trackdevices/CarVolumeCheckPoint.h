#pragma once
// A checkpoint on the track: the first time the driven car passes it, it flashes its ring and
// sign away and tells the session, which may make it the respawn point.
#include <functional>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/tween/Tween.h"

namespace vantor {

class SpringSimulation;

class Collider;
class MeshRenderer;
class Velk_CarController;

class CarVolumeCheckPoint : public Component {
public:
    // The surface a respawned car is seated on (the track under the checkpoint).
    Ref<Collider> raycastCollider;
    Ref<MeshRenderer> ringRenderer, signRenderer;
    // The sign's spring: the activation kicks the sign up and it springs back as it fades.
    Ref<SpringSimulation> signSpring;
    float signKick = 7.0f;  // m/s, up

    int order = 0;  // place in the level's checkpoint list (set at level load)
    std::function<void(CarVolumeCheckPoint*, Velk_CarController*)> OnActivated;
    Color ringColor = Color::White(), signColor = Color::White();
    bool isTriggered = false;

    void OnStart() override;
    void OnTriggerEnter(Collider& other) override;
    // The activation effect: the ring and the sign flash white and fade out.
    void OnTriggerred();
    // Ready to fire again, looking as it did when the level was built.
    void ResetState();

private:
    void Fade(MeshRenderer* r, const Color& from, Tween& tween);
    bool coloursTaken = false;
    Tween ringTween, signTween;
};

}  // namespace vantor
