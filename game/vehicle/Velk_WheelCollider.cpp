/*
 * Links one physics wheel to its car controller. OnCreate finds both, records the authored
 * friction and builds the skid sound and the ground effects. The frame callback writes torque,
 * steering and brakes from the controller's values, while the physics callback turns slip into
 * marks, friction and sound. The two share wheelHit, which CheckGrounded refills, as well as
 * wheelRPMToSpeed and the effect timer. Within a physics step SkidMarks has to run first, because
 * GroundFriction and SkidSound read the slip values it stores.
 */
#include "game/vehicle/Velk_WheelCollider.h"

#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Renderer.h"
#include "engine/time/Engine.h"
#include "engine/time/Time.h"
#include "game/vehicle/VelkParticles.h"
#include "game/vehicle/VelkSkidmarks.h"
#include "game/vehicle/Velk_CarController.h"
#include "game/vehicle/Velk_Settings.h"

namespace vantor {

void Velk_WheelCollider::OnCreate() {
    if (initialized) return;
    VelkSettings = &Velk_Settings::Instance();
    VelkGroundMaterials = &vantor::VelkGroundMaterials::Instance();
    // A copy, so later changes to the shared table do not reach this wheel.
    physicsFrictions = VelkGroundMaterials->frictions;
    // With waitTime still at zero, the first frame that takes time off it switches off the effects
    // created below.
    ap = true;

    carController = Owner().GetComponentInParent<Velk_CarController>(true);
    if (carController) rigid = carController->GetComponent<RigidBody>();
    wheelCollider = GetComponent<WheelCollider>();

    if (!VelkSettings->dontUseSkidmarks) skidmarks = VelkSettings->skidmarks;
    hasSkidmarks = skidmarks != nullptr;

    if (wheelCollider) {
        // A car of mass 1500 gets wheels of mass 100.
        if (rigid) wheelCollider->mass = rigid->mass / 15.0f;
        forwardFrictionCurve = wheelCollider->forwardFriction;
        sidewaysFrictionCurve = wheelCollider->sidewaysFriction;
        orgForwardStiffness = forwardFrictionCurve.stiffness;
        orgSidewaysStiffness = sidewaysFrictionCurve.stiffness;
        defaultOrgForwardStiffnes = orgForwardStiffness;
        startForceAppPointDistance = wheelCollider->forceAppPointDistance;
        // These copies must be made before SetProperBehaviourSettings runs, since it restores the
        // working curves from them.
        startForwardFrictionCurve = forwardFrictionCurve;
        startSidewaysFrictionCurve = sidewaysFrictionCurve;
        SetProperBehaviourSettings();
        wheelCollider->forwardFriction = forwardFrictionCurve;
        wheelCollider->sidewaysFriction = sidewaysFrictionCurve;

        // The car's feel rests on a stiff, short suspension; the damper stays as authored.
        wheelCollider->suspensionSpring.spring = 100000.0f;
        wheelCollider->suspensionDistance = 0.15f;
    }

    SceneObject* car = carController ? &carController->Owner() : nullptr;
    // In shared mode the wheels of a car use one sound source, and SkidSound decides which wheel
    // drives it. Otherwise the wheel gets its own source, moved to the wheel so the skid is heard
    // from there.
    if (VelkSettings->useSharedAudioSources && car) {
        if (Transform* t = car->GetTransform().Find("All Audio Sources/Skid Sound AudioSource"))
            audioSource = t->Owner().GetComponent<VelkSoundSource>();
        if (!audioSource)
            audioSource = NewAudioSource(*car, "Skid Sound AudioSource", 5, 50, 0, audioClip, true, true, false);
    } else {
        audioSource = NewAudioSource(car ? *car : Owner(), "Skid Sound AudioSource", 5, 50, 0, audioClip, true, true, false);
        if (audioSource) {
            audioSource->GetTransform().SetParent(&GetTransform(), true);
            audioSource->GetTransform().SetPosition(GetTransform().Position());
        }
    }
    if (audioSource) audioSource->mixerGroup = "Car";

    if (!VelkSettings->dontUseAnyParticleEffects) {
        auto& engine = Owner().GetEngine();
        // Creates an effect for each friction entry in table order, even for an entry without a
        // particle name. GroundFriction uses the same index for both lists, so a skipped entry
        // would shift the effects after it.
        for (size_t i = 0; i < physicsFrictions.size(); ++i) {
            const std::string& name = physicsFrictions[i].groundParticles;
            SceneObject* obj = nullptr;
            if (!name.empty() && engine.GetTemplates().Has(name)) obj = engine.Instantiate(name);
            if (!obj) obj = engine.CreateObject(name.empty() ? "Ground Particles" : name);
            obj->GetTransform().SetParent(&GetTransform(), false);
            obj->GetTransform().SetLocalPositionAndRotation(Vector3::zero, Math::Identity());
            VelkParticleEffect* effect = obj->GetComponent<VelkParticleEffect>();
            if (!effect) effect = obj->AddComponent<VelkParticleEffect>();
            effect->emission = false;
            allWheelParticles.emplace_back(effect);
        }
    }

    // The tag comes from the controller slot that points to this wheel. With tag 0 a wheel does
    // not steer, ignores the handbrake and gets the rear share of the foot brake.
    wheelTag = 0;
    if (carController) {
        if (carController->FrontLeftWheelCollider == this) wheelTag = wheelTag_FrontLeft;
        else if (carController->FrontRightWheelCollider == this) wheelTag = wheelTag_FrontRight;
        else if (carController->RearLeftWheelCollider == this) wheelTag = wheelTag_RearLeft;
        else if (carController->RearRightWheelCollider == this) wheelTag = wheelTag_RearRight;
    }
    initialized = true;
}

// Collects the car's other wheels once, for the comparison in SkidSound. Without a controller the
// flag stays clear, so a later enable tries again.
void Velk_WheelCollider::OnEnable() {
    if (othersCollected || !carController) return;
    othersCollected = true;
    allWheelColliders.clear();
    for (auto& w : carController->allWheelColliders)
        if (w && w.Get() != this) allWheelColliders.push_back(w);
}

void Velk_WheelCollider::SetProperBehaviourSettings() {
    forwardFrictionCurve = startForwardFrictionCurve;
    sidewaysFrictionCurve = startSidewaysFrictionCurve;
    if (!wheelCollider) return;
    wheelCollider->forceAppPointDistance = startForceAppPointDistance;
    wheelCollider->forwardFriction = forwardFrictionCurve;
    wheelCollider->sidewaysFriction = sidewaysFrictionCurve;
}

bool Velk_WheelCollider::CheckGrounded() {
    // Cleared first, so no slip or collider from the last ground contact remains when the wheel is
    // in the air.
    wheelHit = WheelHit{};
    isGrounded = wheelCollider && wheelCollider->GetGroundHit(wheelHit);
    return isGrounded;
}

void Velk_WheelCollider::WheelAlign() {
    // The wheel's model only shows where the tyre is; with nothing drawn (a headless run) it
    // stays put.
    if (!wheelModel || !wheelCollider || !GetEngine().GetSystem<Renderer>()) return;
    Vec3 p;
    Quat q;
    wheelCollider->GetWorldPose(p, q);
    wheelModel->GetTransform().SetPositionAndRotation(p, q);
}

// ---------------------------------------------------------------- every frame

void Velk_WheelCollider::OnFrame() {
    deltaTime = Time::DeltaTime();
    WheelAlign();
    if (!carController || !wheelCollider) return;
    ApplyMotorTorque(carController->engineTorque * 0.5f);
    ApplySteering();
    ApplyBrakes();

    // GroundFriction sets this timer to 2 seconds whenever the wheel slips enough. The effects
    // stay active that long after the last slip, so particles already in the air can fade, and ap
    // makes the switch-off happen once.
    waitTime -= deltaTime;
    if (waitTime < 0.0f && ap) {
        for (auto& p : allWheelParticles)
            if (p) p->Owner().SetActive(false);
        ap = false;
    }
}

void Velk_WheelCollider::ApplyMotorTorque(float torque) {
    Velk_CarController& car = *carController;
    // Traction control stays out below 100 rpm, so a wheel that is just starting to turn keeps its
    // torque.
    if (car.TCS && std::fabs(wheelCollider->Rpm()) >= 100.0f) {
        float f = wheelHit.forwardSlip;
        // A torque of 200 with a slip of 0.5 and a strength of 1 loses 100. In the other branch
        // positive torque changes only when the slip is negative: a slip of -0.5 also takes off
        // 100.
        if (f > 0.25f) torque -= Math::Clamp(torque * f * car.TCSStrength, 0.0f, car.engineTorque);
        else torque += Math::Clamp(torque * f * car.TCSStrength, -car.engineTorque, 0.0f);
    }
    if (car.speed > car.maxspeed || !car.engineRunning) torque = 0.0f;

    float curve = 1.0f;
    // A gear without a curve keeps the factor 1.
    if (car.currentGear >= 0 && car.currentGear < static_cast<int>(car.engineTorqueCurve.size()))
        curve = car.engineTorqueCurve[car.currentGear].Evaluate(wheelRPMToSpeed * car.direction);
    // The factors multiply, so a fully pressed clutch or a zero gas input gives no torque,
    // whatever the others are.
    wheelCollider->motorTorque =
        torque * (1.0f - car.clutchInput) * car.BoostInput() * car.GasInput() * curve * car.direction;
    car.ApplyEngineSound(wheelCollider->motorTorque);
}

void Velk_WheelCollider::ApplySteering() {
    if (wheelTag != wheelTag_FrontLeft && wheelTag != wheelTag_FrontRight) return;
    Velk_CarController& car = *carController;
    // The drift angle is added to the input before scaling, except in gear 0. With a steerAngle of
    // 40, an input of 0.5 and a drift of 0.2 give 28; 0.9 and 0.3 would give 48 and are held at
    // 40.
    float a = (car.applyCounterSteering && car.currentGear != 0) ? car.steerAngle * (car._steerInput + car.driftAngle)
                                                                 : car.steerAngle * car._steerInput;
    a = Math::Clamp(a, -car.steerAngle, car.steerAngle);
    steerAngle = a;
    wheelCollider->steerAngle = a;
}

// The pedal or handbrake value is written first and stability control after it. A later write
// replaces the earlier one on that wheel and does not add to it, so the order decides which value
// stands.
void Velk_WheelCollider::ApplyBrakes() {
    Velk_CarController& car = *carController;
    const bool front = wheelTag < 0;
    if (car.handbrakeInput > 0.1f) {
        // The front keeps whatever it was last given: the handbrake pulls on the rear only.
        if (wheelTag == wheelTag_RearLeft || wheelTag == wheelTag_RearRight)
            ApplyBrakeTorque(car.brakeTorque * 1.5f * car.handbrakeInput);
    } else {
        float b = Math::Clamp(car.BrakeInput(), 0.0f, 1.0f);
        // With a brakeTorque of 2000 and the pedal at half, a front wheel gets 1000 and a rear
        // wheel 500.
        ApplyBrakeTorque(front ? car.brakeTorque * b : car.brakeTorque * b * 0.5f);
    }

    if (car.ESP) {
        const float k = car.brakeTorque * car.ESPStrength;
        // The sign of the slip picks the side: with k at 1000 and a frontSlip of 0.2, the rear
        // right wheel is given 200 and the rear left 0.
        if (car.underSteering) {
            if (wheelTag == wheelTag_RearLeft) ApplyBrakeTorque(k * std::max(-car.frontSlip, 0.0f));
            if (wheelTag == wheelTag_RearRight) ApplyBrakeTorque(k * std::max(car.frontSlip, 0.0f));
        }
        if (car.overSteering) {
            if (wheelTag == wheelTag_FrontLeft) ApplyBrakeTorque(k * std::max(-car.rearSlip, 0.0f));
            if (wheelTag == wheelTag_FrontRight) ApplyBrakeTorque(k * std::max(car.rearSlip, 0.0f));
        }
    }
}

void Velk_WheelCollider::ApplyBrakeTorque(float brake) {
    Velk_CarController& car = *carController;
    if (car.ABS && car.handbrakeInput <= 0.1f) {
        // The brake is a torque, so the clamp turns any value of 1 or more into 1 and the slip
        // alone decides: 0.4 against a threshold of 0.35 releases the wheel. The brake returns
        // once the slip has dropped. A pulled handbrake skips this, so it can lock the wheels.
        if (std::fabs(wheelHit.forwardSlip) * Math::Clamp01(brake) >= car.ABSThreshold) brake = 0.0f;
    }
    wheelCollider->brakeTorque = brake;
}

// ---------------------------------------------------------------- every physics step

void Velk_WheelCollider::OnPhysicsStep() {
    if (!carController || !wheelCollider) return;
    // At 290 rpm, a radius of 0.4 and a scale of 1 this gives 40. ApplyMotorTorque looks up the
    // gear's torque curve with it.
    wheelRPMToSpeed = wheelCollider->Rpm() * wheelCollider->radius / 2.9f *
                      carController->GetTransform().LossyScale().y;
    // Full forward grip through the launch band keeps the start from bogging down in wheelspin.
    orgForwardStiffness = (carController->speed > 16.0f && carController->speed < 34.0f) ? 1.0f
                                                                                          : defaultOrgForwardStiffnes;
    SkidMarks();
    GroundFriction();
    SkidSound();
}

void Velk_WheelCollider::SkidMarks() {
    wheelSlipAmountSideways = std::fabs(wheelHit.sidewaysSlip);
    wheelSlipAmountForward = std::fabs(wheelHit.forwardSlip);
    // Forward slip counts half: 0.4 sideways and 0.2 forward give 0.5. The sums are stored before
    // the return below because friction and sound need them even without skid marks.
    totalSlip = wheelSlipAmountSideways + wheelSlipAmountForward * 0.5f;
    if (!skidmarks) return;
    Vec3 v = rigid ? rigid->Velocity() : Vec3(0.0f);
    // With the default startSlipValue of 0.25, a mark needs more than 0.375 sideways or 0.75
    // forward slip, and a car that is moving.
    if ((wheelSlipAmountSideways > startSlipValue * 1.5f || wheelSlipAmountForward > startSlipValue * 3.0f) &&
        Math::Magnitude(v) > 1.0f) {
        // The mark is placed one physics step ahead along the car's motion. The returned index
        // goes into the next call, and -1 after a step without skidding keeps a new skid apart
        // from the old one.
        lastSkidmark = skidmarks->AddSkidMark(wheelHit.point + v * Time::FixedDeltaTime(), wheelHit.normal,
                                              Math::Clamp01(totalSlip - startSlipValue), 0.275f, lastSkidmark);
    } else {
        lastSkidmark = -1;
    }
}

void Velk_WheelCollider::WriteFriction(float forwardStiffness, float sidewaysStiffness) {
    forwardFrictionCurve.stiffness = forwardStiffness;
    sidewaysFrictionCurve.stiffness = sidewaysStiffness;
    wheelCollider->forwardFriction = forwardFrictionCurve;
    wheelCollider->sidewaysFriction = sidewaysFrictionCurve;
}

// Looks for the first table entry with the material under the wheel. Without a match the wheel
// uses its own stiffness, but takes damping and skid sound from entry 0 if there is one.
void Velk_WheelCollider::GroundFriction() {
    const bool particles = !VelkSettings || !VelkSettings->dontUseAnyParticleEffects;
    int match = -1;
    if (wheelHit.collider) {
        if (PhysicsMaterialPtr m = wheelHit.collider->SharedMaterial()) {
            for (size_t i = 0; i < physicsFrictions.size(); ++i)
                if (physicsFrictions[i].materialInstanceId == m->InstanceId()) {
                    match = static_cast<int>(i);
                    break;
                }
        }
    }
    groundIndex = match;
    if (match >= 0) {
        const VelkGroundFriction& e = physicsFrictions[match];
        WriteFriction(e.forwardStiffness, e.sidewaysStiffness * tractionHelpedSidewaysStiffness);
        wheelCollider->wheelDampingRate = e.damp;
        audioClip = e.groundSound;
        // The effect list is empty if effects were switched off when the wheel was created, so the
        // index is checked against it too.
        if (particles && match < static_cast<int>(allWheelParticles.size()) && allWheelParticles[match]) {
            VelkParticleEffect& p = *allWheelParticles[match];
            if (wheelSlipAmountSideways > e.slip || wheelSlipAmountForward > e.slip) {
                p.emission = true;
                p.Owner().SetActive(true);
                waitTime = 2.0f;
                ap = true;
            } else {
                p.emission = false;
            }
        }
    } else {
        WriteFriction(orgForwardStiffness, orgSidewaysStiffness * tractionHelpedSidewaysStiffness);
        if (!physicsFrictions.empty()) {
            wheelCollider->wheelDampingRate = physicsFrictions[0].damp;
            audioClip = physicsFrictions[0].groundSound;
        }
    }
    // Also reaches the effects of ground the wheel has left, which the branch above does not
    // touch.
    if (particles && wheelSlipAmountSideways <= startSlipValue && wheelSlipAmountForward <= startSlipValue)
        for (auto& p : allWheelParticles)
            if (p) p->emission = false;
}

std::string Velk_WheelCollider::GroundName() const {
    if (groundIndex < 0 || groundIndex >= static_cast<int>(physicsFrictions.size())) return "";
    const auto& m = physicsFrictions[static_cast<size_t>(groundIndex)].groundMaterial;
    return m ? m->name : "";
}

void Velk_WheelCollider::SkidSound() {
    if (!audioSource) return;
    if (VelkSettings && VelkSettings->useSharedAudioSources) {
        // On a shared source a wheel with less slip than another leaves the sound alone, or the
        // wheels would pull the volume in different directions. Equal slips both pass.
        for (auto& w : allWheelColliders)
            if (w && w->totalSlip > totalSlip) return;
    }
    VelkSoundSource& s = *audioSource;
    // Uses the length of the last frame, stored by OnFrame, although this runs in the physics
    // step.
    const float fade = deltaTime * 5.0f;
    if (totalSlip > startSlipValue) {
        if (s.clip != audioClip) s.clip = audioClip;
        if (!s.IsPlaying()) s.Play();
        if (rigid && Math::Magnitude(rigid->Velocity()) > 1.0f) {
            // The target volume is the slip above the threshold: 0.75 with a start of 0.25 aims at
            // 0.5. The pitch drops as the volume rises, to 1.1 at half volume.
            s.volume = Math::Lerp(s.volume, Math::Lerp(0.0f, 1.0f, totalSlip - startSlipValue), fade);
            s.pitch = Math::Lerp(1.3f, 0.9f, s.volume);
        } else {
            s.volume = Math::Lerp(s.volume, 0.0f, fade);
        }
    } else {
        s.volume = Math::Lerp(s.volume, 0.0f, fade);
        // The fade only creeps towards zero, so the source is stopped once it is nearly silent.
        if (s.volume <= 0.05f && s.IsPlaying()) s.Stop();
    }
}

}  // namespace vantor
