#pragma once
// One wheel of a car, next to the physics wheel collider: every frame it turns the car's
// state into motor, brake and steering values (with traction control, anti-lock and
// stability braking); every physics step it measures road speed, applies the friction of the
// ground under it, lays skid marks and drives the skid sound.
#include <memory>
#include <vector>

#include "engine/physics/WheelCollider.h"
#include "engine/scene/Component.h"
#include "game/vehicle/VelkAudio.h"
#include "game/vehicle/VelkGroundMaterials.h"

namespace vantor {

class RigidBody;
class Velk_CarController;
class Velk_Settings;
class VelkSkidmarks;
class VelkParticleEffect;

class Velk_WheelCollider : public Component {
public:
    static constexpr int wheelTag_FrontLeft = -1;
    static constexpr int wheelTag_FrontRight = -2;
    static constexpr int wheelTag_RearLeft = 1;
    static constexpr int wheelTag_RearRight = 2;

    Velk_Settings* VelkSettings = nullptr;
    vantor::VelkGroundMaterials* VelkGroundMaterials = nullptr;
    Ref<WheelCollider> wheelCollider;
    Ref<Velk_CarController> carController;
    Ref<RigidBody> rigid;
    std::vector<Ref<Velk_WheelCollider>> allWheelColliders;
    Ref<SceneObject> wheelModel;

    float wheelRPMToSpeed = 0.0f;
    std::shared_ptr<VelkSkidmarks> skidmarks;
    bool hasSkidmarks = false;
    int lastSkidmark = -1;
    float startSlipValue = 0.25f;
    float wheelSlipAmountForward = 0.0f;
    float wheelSlipAmountSideways = 0.0f;
    float totalSlip = 0.0f;
    float orgForwardStiffness = 1.0f;
    float orgSidewaysStiffness = 1.0f;
    float defaultOrgForwardStiffnes = 0.0f;
    WheelFrictionCurve forwardFrictionCurve, sidewaysFrictionCurve;
    WheelFrictionCurve startForwardFrictionCurve, startSidewaysFrictionCurve;
    float startForceAppPointDistance = 0.0f;
    float tractionHelpedSidewaysStiffness = 1.0f;
    Ref<VelkSoundSource> audioSource;
    AudioClipRef audioClip;
    std::vector<Ref<VelkParticleEffect>> allWheelParticles;
    float waitTime = 0.0f;
    bool ap = false;
    int wheelTag = 0;
    WheelHit wheelHit;
    bool isGrounded = false;
    float deltaTime = 0.0f;
    std::vector<VelkGroundFriction> physicsFrictions;
    // The ground-material entry the wheel stood on at the last physics step; -1 when it
    // touched nothing or a surface the table does not name.
    int groundIndex = -1;
    // That entry's surface name ("" for none).
    std::string GroundName() const;
    bool initialized = false;
    float steerAngle = 0.0f;

    bool CheckGrounded();
    void WheelAlign();

    void OnCreate() override;
    void OnEnable() override;
    void OnFrame() override;
    void OnPhysicsStep() override;

    // Frame steps, public so tests can pin them one by one.
    void ApplyMotorTorque(float torque);
    void ApplySteering();
    void ApplyBrakes();
    void ApplyBrakeTorque(float brake);
    // Physics-step steps.
    void SkidMarks();
    void GroundFriction();
    void SkidSound();

private:
    void SetProperBehaviourSettings();
    void WriteFriction(float forwardStiffness, float sidewaysStiffness);
    bool othersCollected = false;
};

}  // namespace vantor
