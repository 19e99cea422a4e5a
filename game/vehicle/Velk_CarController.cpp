/*
 * Simulates an arcade car: pedal and steering inputs become engine speed, clutch, gears, body
 * forces and sound, and the car can steer itself along a list of path points. OnCreate wires up
 * wheels, tables and audio, OnFrame settles the inputs and runs timers and sounds, and
 * OnPhysicsStep updates ground contact, drivetrain and driving aids in an order where later steps
 * read earlier results. Engine starts and gear shifts are timed sequences that reach the rest of
 * the code through engineRunning, fuelInput and changingGear.
 */
#include "game/vehicle/Velk_CarController.h"

#include <cmath>

#include "engine/math/Random.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/ParticleSystem.h"
#include "engine/time/Engine.h"
#include "engine/time/Time.h"
#include "game/core/ConstantParameters.h"
#include "game/vehicle/SparkSlidingParticle.h"
#include "game/vehicle/Velk_Settings.h"
#include "game/vehicle/Velk_WheelCollider.h"

namespace vantor {

namespace {
constexpr float kRadToDeg = 57.29578f;

// A missing wheel counts as standing still.
float WheelSpeed(const Ref<Velk_WheelCollider>& w) { return w ? w->wheelRPMToSpeed : 0.0f; }
}  // namespace

// With a 0.02 s step this equals an extra 9.8 m/s^2 downwards: arcade cars stick to the track.
const Vec3 Velk_CarController::standardGravityTimeStep{0.0f, -0.196f, 0.0f};

Velk_CarController::Velk_CarController() { gravityTimeStep = standardGravityTimeStep; }

// ---------------------------------------------------------------- pedals

float Velk_CarController::GasInput() const {
    // fuelInput is 0 after the engine was switched off and 1 once the start sequence has run its
    // first wait, so the pedal is dead in between.
    if (fuelInput <= 0.25f) return 0.0f;
    if (automaticGear() && !semiAutomaticGear) {
        if (changingGear || cutGas) return 0.0f;
        // In reverse the brake pedal drives.
        return direction != 1 ? Math::Clamp01(brakeInput) : Math::Clamp01(gasInput);
    }
    if (changingGear || cutGas) return 0.0f;
    return Math::Clamp01(gasInput);
}

// Mirrors GasInput: with the automatic box in reverse, the gas pedal brakes. Code that needs the
// pedal itself, such as GearBox, reads the raw brakeInput instead.
float Velk_CarController::BrakeInput() const {
    if (automaticGear() && !semiAutomaticGear) {
        if (cutGas) return 0.0f;
        return direction != 1 ? Math::Clamp01(gasInput) : Math::Clamp01(brakeInput);
    }
    return Math::Clamp01(brakeInput);
}

// Lets the boost input through with more than 3 in the tank and at least half gas. Otherwise it
// gives 1, the resting value OnFrame writes when control is off.
float Velk_CarController::BoostInput() const {
    if (useNOS && NoS > 3.0f && GasInput() >= 0.5f) return boostInput;
    return 1.0f;
}

bool Velk_CarController::automaticGear() const {
    // OnCreate fills VelkSettings; the shared instance serves calls that come before that.
    return VelkSettings ? VelkSettings->useAutomaticGear : Velk_Settings::Instance().useAutomaticGear;
}

// ---------------------------------------------------------------- operations

void Velk_CarController::EnableEngineControl() {
    // The sequence clears engineRunning at once and sets it after a second, so the driver has
    // control before the engine delivers anything.
    StartEngineSequence();
    canControl = true;
    handbrakeInput = 0.0f;
}

// This does not stop a start sequence that is still waiting, and that sequence would switch the
// engine on again. A caller that must keep the car off stops the sequences first, as
// Velk_CarBuilder::Build does.
void Velk_CarController::DisableEngineControl() {
    engineRunning = false;
    fuelInput = 0.0f;
    canControl = false;
    handbrakeInput = 1.0f;
    if (reversingSound) reversingSound->Stop();
}

void Velk_CarController::EngineDead() {
    DisableEngineControl();
    // Listeners run after the state was cleared, so they find the engine already off.
    if (!OnEngineDead.Empty()) OnEngineDead.Invoke();
}

void Velk_CarController::StartEngine() { StartEngineSequence(); }

// Unlike DisableEngineControl, this leaves canControl and the handbrake alone, so OnFrame keeps
// accepting the driver's inputs.
void Velk_CarController::KillEngine() {
    engineRunning = false;
    fuelInput = 0.0f;
}

void Velk_CarController::StartEngineSequence() { StartSequence(StartEngineDelayed()); }

// Fuel comes back after the first wait, when the start sound has had a second to play.
Sequence Velk_CarController::StartEngineDelayed() {
    engineRunning = false;
    engineStartSound = NewAudioSource(Owner(), "Engine Start AudioSource", 5.0f, 10.0f, 1.0f, engineStartClip,
                                      false, true, true);
    co_await WaitSeconds(1.0f);
    engineRunning = true;
    fuelInput = 1.0f;
    co_await WaitSeconds(1.0f);
}

void Velk_CarController::ChangeGear(int gear) {
    // The flag is set inside the start call so the same step sees the shift in progress.
    StartSequence(ChangingGear(gear));
}

// Gear -1 asks for reverse and is stored as gear 0 with direction -1, so currentGear can still
// index the per-gear tables. Every other value sets direction 1; GearBox passes 0 to leave
// reverse.
Sequence Velk_CarController::ChangingGear(int gear) {
    changingGear = true;
    Velk_Settings& settings = VelkSettings ? *VelkSettings : Velk_Settings::Instance();
    if (!settings.gearShiftingClips.empty()) {
        const auto& clips = settings.gearShiftingClips;
        AudioClipRef clip = clips[Random::Range(0, static_cast<int>(clips.size()))];
        gearShiftingSound = NewAudioSource(Owner(), "Gear Shifting AudioSource", 0.0f, 0.5f,
                                           settings.maxGearShiftingSoundVolume, clip, false, true, true);
        if (gearShiftingSound && !gearShiftingSound->IsPlaying()) gearShiftingSound->Play();
    }
    // While this waits, changingGear holds GasInput at 0 and keeps GearBox from starting another
    // shift. Gear and direction then change together.
    co_await WaitSeconds(gearShiftingDelay);
    currentGear = gear == -1 ? 0 : gear;
    direction = gear == -1 ? -1 : 1;
    changingGear = false;
}

// ---------------------------------------------------------------- life cycle

void Velk_CarController::OnCreate() {
    // Settings come first because the body set-up and SoundsInitialize below read them through
    // this pointer.
    VelkSettings = &Velk_Settings::Instance();
    gravityTimeStep = standardGravityTimeStep;

    rigid = GetComponent<RigidBody>();
    if (rigid) {
        rigid->maxAngularVelocity = VelkSettings->maxAngularVelocity;
        rigid->drag = ConstantParameters::defaultRigidDrag;
    }

    allWheelColliders.clear();
    for (Velk_WheelCollider* w : Owner().GetComponentsInChildren<Velk_WheelCollider>(true))
        allWheelColliders.emplace_back(w);
    if (FrontLeftWheelCollider) FrontLeftWheelCollider->wheelModel = FrontLeftWheelTransform;
    if (FrontRightWheelCollider) FrontRightWheelCollider->wheelModel = FrontRightWheelTransform;
    if (RearLeftWheelCollider) RearLeftWheelCollider->wheelModel = RearLeftWheelTransform;
    if (RearRightWheelCollider) RearRightWheelCollider->wheelModel = RearRightWheelTransform;

    // Engine overwrites steerAngle on each step by blending from this saved value, so the authored
    // angle must be kept before the first step.
    orgSteerAngle = steerAngle;

    auto& engine = Owner().GetEngine();
    SceneObject* particles = engine.CreateObject("All Contact Particles");
    particles->GetTransform().SetParent(&GetTransform(), false);
    particles->SetActive(false);
    allContactParticles = particles;

    // Fills the gear tables before the first physics step needs them.
    TorqueCurve();
    SoundsInitialize();

    if (runEngineAtAwake) StartEngineSequence();

    downForceCheckLayerBitmask = downForceLayerCheck;

    // SteerHelper turns these two markers to show steering and actual yaw, and derives its torque
    // from the angle between them.
    auto marker = [&](const char* name, const Vec3& localPosition) {
        SceneObject* m = engine.CreateObject(name);
        m->GetTransform().SetParent(&GetTransform(), false);
        m->GetTransform().SetLocalPosition(localPosition);
        m->GetTransform().SetLocalScale({0.1f, 0.1f, 3.0f});
        return Ref<SceneObject>(m);
    };
    if (!steeringDirection) steeringDirection = marker("Steering Direction", {1.0f, 2.0f, 0.0f});
    if (!velocityDirection) velocityDirection = marker("Velocity Direction", {-1.0f, 2.0f, 0.0f});
}

void Velk_CarController::OnEnable() {
    // The set-up inside this block happens on the first enable, while the gear reset at the end
    // happens on each one.
    if (!firstEnableDone) {
        firstEnableDone = true;
        Velk_Settings& settings = VelkSettings ? *VelkSettings : Velk_Settings::Instance();
        vantor::Engine& engine = GetEngine();
        if (!settings.contactSparkVFX.empty() && engine.GetTemplates().Has(settings.contactSparkVFX)) {
            for (int i = 0; i < maximumContactSparkle; ++i) {
                SceneObject* fx = engine.Instantiate(settings.contactSparkVFX, GetTransform().Position(), Math::Identity(),
                                                     allContactParticles ? &allContactParticles->GetTransform() : nullptr);
                if (!fx) continue;
                if (auto* ps = fx->GetComponent<ParticleSystem>()) {
                    ps->emissionEnabled = false;
                    contactSparkeList.emplace_back(ps);
                }
            }
        }
        if (!settings.slidingSparkVFX.empty() && engine.GetTemplates().Has(settings.slidingSparkVFX)) {
            if (SceneObject* fx = engine.Instantiate(settings.slidingSparkVFX, &GetTransform())) {
                slidingSparkVFX = fx->GetComponent<SparkSlidingParticle>();
                slidingSparkAvailable = static_cast<bool>(slidingSparkVFX);
            }
        }
        if (useDamage) DamageInit();
        // OnPhysicsStep copies one of these two values into engineTorque on every controlled step,
        // so a later change to engineTorque itself does not last. A torque of 500 becomes 650 in a
        // drift.
        defaultEngineTorque = engineTorque;
        driftEngineTorque = engineTorque * 1.3f;
        // COM is placed in the world, while the body takes its centre of mass in the car's own
        // frame.
        if (rigid && COM)
            rigid->SetCenterOfMass(GetTransform().InverseTransformPoint(COM->GetTransform().Position()));
        if (skidMat) skidMat->SetColor("_Color", Color::Black());
    }
    currentGear = 0;
    changingGear = false;
}

void Velk_CarController::OnFrame() {
    deltaTime = Time::DeltaTime();
    blowTime += deltaTime;
    // Cached once a frame; the air stabiliser, down force, anti-roll bars and traction helper use
    // this value in the physics step.
    directionUp = GetTransform().Up();

    // Rewritten on each frame without control, so inputs set from elsewhere do not stay. Permanent
    // gas sits in the else branch and therefore has no effect until control is given.
    if (!canControl) {
        gasInput = 0.0f;
        brakeInput = 0.0f;
        handbrakeInput = 1.0f;
        boostInput = 1.0f;
    } else if (permanentGas) {
        gasInput = 1.0f;
    }

    Sounds();
    ResetCar();
    if (useDamage) Damage();

    // A blend of 0 is pure hand steering and 1 pure path steering. Hand 1, path -1 and a blend of
    // 0.25 give 0.5.
    _steerInput = Math::Lerp(handSteerInput, autoSteerInput, inputSteerBlend);
    LaunchTimer();
}

void Velk_CarController::OnPhysicsStep() {
    fixedDeltaTime = Time::FixedDeltaTime();
    if (!rigid) return;

    // gravityTimeStep is already the velocity change of one step, so the step length must not be
    // multiplied in again. It also acts while control is off.
    rigid->SetVelocity(rigid->Velocity() + gravityTimeStep * gravityScale);
    if (!canControl) return;

    // Must come before the helpers, which test isGrounded and isFullGrounded.
    CheckGrounded();
    if (!isSpinning) ApplyDownForce();
    if (!isSpinning) rigid->drag = ConstantParameters::defaultRigidDrag;

    if (!isFullGrounded && !isSpinning) {
        // Air stabiliser: push the predicted up axis back towards world up.
        Vec3 w = rigid->AngularVelocity();
        // The angular speed times stability / stabilitySpeed is how far ahead the tilt is
        // predicted: 1 rad/s with 0.5 and 2 gives about 14 degrees. The torque comes from the
        // cross product of predicted and world up, so it vanishes when the car will be upright.
        // The guard below avoids dividing by a zero speed.
        float wl = Math::Magnitude(w);
        Vec3 predictedUp = directionUp;
        if (wl > 0.0f) predictedUp = Math::AngleAxis(wl * kRadToDeg * stability / stabilitySpeed, w / wl) * directionUp;
        rigid->AddTorque(Math::Cross(predictedUp, Vector3::up) * stabilitySpeed, ForceMode::Force);
    }

    // Both conditions hold the previous step's values, because Engine and DriftVariables run
    // further down.
    engineTorque = (driftingNow && speed < 35.0f) ? driftEngineTorque : defaultEngineTorque;

    TorqueCurve();
    Engine();

    if (canControl) {
        GearBox();
        Clutch();
    }

    if (!isSpinning) AntiRollBars();
    DriftVariables();
    // Uses the engineRPM of this step, so Engine and Clutch see a change of cutGas on the next
    // one.
    RevLimiter();

    if (useTurbo) Turbo();
    if (useNOS) NOS();

    if (steeringHelper && isGrounded) SteerHelper();
    if (tractionHelper && isGrounded) TractionHelper();
    if (ESP) ESPCheck();

    if (isFollowingPath) FollowPath();

    // Scrape points not renewed by a contact report since the last step are dropped; the
    // rest must be renewed again before the next one.
    if (!slideCollisionPoints.empty()) {
        std::erase_if(slideCollisionPoints, [](const SlideContactPoint& p) { return !p.retain; });
        for (auto& p : slideCollisionPoints) p.retain = false;
    }

    // Pedal drag acts on top of the wheel brakes, also in the air.
    if (brakeInput > 0.0f && !isSpinning) {
        // Full brake with a 0.02 s step gives 0.986, which takes away about half of the speed
        // within a second.
        float k = 1.0f - 0.7f * fixedDeltaTime * brakeInput;
        rigid->SetVelocity(rigid->Velocity() * k);
        rigid->SetAngularVelocity(rigid->AngularVelocity() * k);
    }
}

// ---------------------------------------------------------------- drivetrain

void Velk_CarController::TorqueCurve() {
    // One top speed per gear and one shift-up speed for each gear but the last: 5 gears give 5 and
    // 4 entries. The max calls keep a negative gear count from becoming a huge size.
    if (static_cast<int>(maxSpeedForGear.size()) != std::max(totalGears, 0))
        maxSpeedForGear.assign(std::max(totalGears, 0), 0.0f);
    if (static_cast<int>(targetSpeedForGear.size()) != std::max(totalGears - 1, 0))
        targetSpeedForGear.assign(std::max(totalGears - 1, 0), 0.0f);

    // The last gear ends 10 percent above maxspeed. With a maxspeed of 200 and 5 gears the limits
    // are 44, 88, 132, 176 and 220.
    for (int i = 0; i < totalGears; ++i)
        maxSpeedForGear[i] = Math::Lerp(0.0f, maxspeed * 1.1f, static_cast<float>(i + 1) / totalGears);

    if (autoGenerateTargetSpeedsForChangingGear) {
        // With a maxspeed of 200, 5 gears and a threshold of 0.8 the shift-up speeds are 32, 64,
        // 96 and 128, each below the limit of its gear.
        for (int i = 0; i < totalGears - 1; ++i)
            targetSpeedForGear[i] = Math::Lerp(0.0f, maxspeed * Math::Lerp(0.0f, 1.0f, gearShiftingThreshold),
                                               static_cast<float>(i + 1) / totalGears);
    }

    if (!autoGenerateGearCurves) return;
    // The org values remember what the curves were last built from. This function runs on each
    // controlled step, so the early return keeps it from rebuilding the curves and dropping to the
    // first gear every time.
    if (maxspeed == orgMaxSpeed && gearShiftingThreshold == orgGearShiftingThreshold) return;
    // The tables above were sized for the old count, so the curves wait for the next call, when
    // everything fits one gear.
    if (totalGears <= 0) {
        totalGears = 1;
        return;
    }

    const int n = totalGears;
    engineTorqueCurve.assign(n, Curve{});
    currentGear = 0;
    for (int i = 0; i < n; ++i) {
        Curve& c = engineTorqueCurve[i];
        // The first key carries its own (flat) tangents, so moving it keeps them flat.
        c.AddKey(Keyframe{0.0f, 1.0f, 0.0f, 0.0f});
        const float fi = static_cast<float>(i), fn = static_cast<float>(n);
        if (i == 0) {
            // The first gear starts at 2, peaks at 2.5 at a fifth of its top speed and falls to 0
            // at that speed; for a limit of 44 the peak is at 8.8.
            c.MoveKey(0, Keyframe{0.0f, 2.0f, 0.0f, 0.0f});
            c.AddKey(maxSpeedForGear[0] / 5.0f, 2.5f);
            c.AddKey(maxSpeedForGear[0], 0.0f);
        } else {
            // Higher gears start weaker and reach further. For the second of 5 gears and a
            // maxspeed of 200 the keys are 0.62 at 0, 0.9 at 30, 0.05 at 100 and -3 at 160, so the
            // curve drops below zero well past the gear's range.
            c.MoveKey(0, Keyframe{0.0f, Math::Lerp(1.0f, 0.05f, (fi + 1.0f) / fn), 0.0f, 0.0f});
            c.AddKey(Math::Lerp(0.0f, maxspeed * 0.75f, fi / fn), Math::Lerp(1.0f, 0.5f, fi / fn));
            c.AddKey(Math::Lerp(0.0f, maxspeed * 1.25f, (fi + 1.0f) / fn), 0.05f);
            c.AddKey(2.0f * Math::Lerp(0.0f, maxspeed, (fi + 1.0f) / fn), -3.0f);
        }
        orgMaxSpeed = maxspeed;
        orgGearShiftingThreshold = gearShiftingThreshold;
    }
}

void Velk_CarController::Engine() {
    // The factor 3.6 turns metres per second into kilometres per hour; the gear tables are
    // compared with this value.
    speed = rigid ? Math::Magnitude(rigid->Velocity()) * 3.6f : 0.0f;
    // Steering narrows with speed: from 40 degrees towards 10 at a speed of 100, a car doing 50
    // gets 25.
    steerAngle = Math::Lerp(orgSteerAngle, highspeedsteerAngle, speed / highspeedsteerAngleAtspeed);

    float gearMax = (currentGear >= 0 && currentGear < static_cast<int>(maxSpeedForGear.size()))
                        ? maxSpeedForGear[currentGear] : 0.0f;
    // The share of the gear's top speed that the rear wheels turn at. Multiplying by direction
    // makes backward rolling positive in reverse. Two wheels at 22 in a gear that ends at 44 give
    // 0.5.
    float s = gearMax > 0.0f
                  ? (WheelSpeed(RearLeftWheelCollider) + WheelSpeed(RearRightWheelCollider)) * direction * 0.5f / gearMax
                  : 0.0f;
    float w = Math::Lerp(0.0f, 1.0f, (1.0f - clutchInput) * s);
    // The clutch decides who sets the revs: at clutchInput 0 the wheels do, at 1 the gas pedal
    // does, and idleInput is added to either. With a maximum of 7000, wheels at 0.5, clutch 0 and
    // no idle the target is 3850.
    float target = maxEngineRPM * 1.1f * Math::Clamp01(w + (GasInput() * clutchInput + idleInput));

    float raw = Math::MoveTowards(rawEngineRPM, target, engineInertia * 100.0f);
    raw = Math::Clamp(raw, 0.0f, maxEngineRPM * 1.1f);
    // Without fuel the raw value drops to 0 at once, while engineRPM below still falls gradually.
    raw *= fuelInput;
    rawEngineRPM = raw;

    // The follow rate grows with the revs, from 0.1 to 1 per 0.02 s step, so the value lags at low
    // revs and keeps up near the maximum.
    engineRPM = Math::Lerp(engineRPM, raw,
                           Math::Lerp(fixedDeltaTime * 5.0f, fixedDeltaTime * 50.0f, raw / maxEngineRPM));

    // Without autoReverse the driver has to let go of the brake at low speed before reverse is
    // allowed. Braking while still rolling forward withdraws it, so holding the pedal down to a
    // stop does not run on into reverse.
    if (autoReverse) {
        canGoReverseNow = true;
    } else if (BrakeInput() < 0.1f && speed < 5.0f) {
        canGoReverseNow = true;
    } else if (BrakeInput() > 0.0f && rigid &&
               GetTransform().InverseTransformDirection(rigid->Velocity()).z > 1.0f) {
        canGoReverseNow = false;
    }
}

// The two limits are apart so the cut does not flicker: with a maximum of 7000 the gas is cut at
// 7350 and returns below 7000.
void Velk_CarController::RevLimiter() {
    if (useRevLimiter && engineRPM >= maxEngineRPM * 1.05f) cutGas = true;
    else if (engineRPM < maxEngineRPM) cutGas = false;
}

void Velk_CarController::Clutch() {
    // Falls from 1 at zero revs to 0 at minEngineRPM. Engine adds it to the throttle, which lifts
    // a running engine to its idle speed.
    idleInput = engineRunning ? Math::Lerp(1.0f, 0.0f, engineRPM / minEngineRPM) : 0.0f;

    float target;
    // Above the first gear the clutch opens just for the shift itself.
    if (currentGear != 0) {
        target = changingGear ? 1.0f : 0.0f;
    } else if (useClutchMarginAtFirstGear && launched < 0.25f) {
        target = 1.0f;
    } else {
        float first = targetSpeedForGear.empty() ? 0.0f : targetSpeedForGear[0];
        float share = first != 0.0f
                          ? (WheelSpeed(RearLeftWheelCollider) + WheelSpeed(RearRightWheelCollider)) * 0.5f / first
                          : 1.0f;
        // The closer the rear wheels are to the first shift-up speed, the further the clutch
        // closes. With a clutchInertia of 0.25 and the wheels half way there, m is 0.125; full gas
        // aims at that and no gas at a fully open clutch.
        float m = Math::Lerp(clutchInertia, 0.0f, share);
        target = Math::Lerp(1.0f, m, std::fabs(GasInput()));
    }
    clutchInput = Math::Lerp(clutchInput, target, fixedDeltaTime * 5.0f);

    // These cases jump straight to 1, so when they end the easing above begins from an open
    // clutch.
    if (cutGas || handbrakeInput >= 0.1f) clutchInput = 1.0f;
    if (NGear) clutchInput = 1.0f;
    clutchInput = Math::Clamp01(clutchInput);
}

// ChangeGear sets changingGear before it returns, so the tests that follow cannot start a second
// shift in the same step.
void Velk_CarController::GearBox() {
    const bool automatic = automaticGear();
    float localForward = rigid ? GetTransform().InverseTransformDirection(rigid->Velocity()).z : 0.0f;

    // Reads the pedal itself, not BrakeInput, because the same pedal goes on to drive once the car
    // is in reverse. Letting it go below 0.1 while nearly stopped is what leaves reverse again.
    if (brakeInput > 0.9f && localForward < 1.0f && canGoReverseNow && automatic && !semiAutomaticGear &&
        !changingGear && direction != -1)
        ChangeGear(-1);

    if (brakeInput < 0.1f && localForward > -1.0f && direction == -1 && !changingGear && automatic &&
        !semiAutomaticGear)
        ChangeGear(0);

    if (automatic) {
        // speed has no sign, so the wheel's turning direction tells forward driving from rolling
        // backwards, which must not shift up.
        bool frontTurnsForward = FrontLeftWheelCollider && FrontLeftWheelCollider->wheelCollider &&
                                 FrontLeftWheelCollider->wheelCollider->Rpm() > 0.0f;
        if (currentGear < totalGears - 1 && !changingGear && currentGear < static_cast<int>(targetSpeedForGear.size()) &&
            speed >= targetSpeedForGear[currentGear] && frontTurnsForward && (!semiAutomaticGear || direction != -1))
            ChangeGear(currentGear + 1);
        // Shifts down at 80 percent of the speed that shifts up: up at 32, down below 25.6. The
        // gap keeps the box from hopping between two gears.
        if (currentGear > 0 && !changingGear && currentGear - 1 < static_cast<int>(targetSpeedForGear.size()) &&
            speed < targetSpeedForGear[currentGear - 1] * 0.8f && direction != -1)
            ChangeGear(currentGear - 1);
    }

    if (direction == -1) {
        if (reversingSound) {
            if (!reversingSound->IsPlaying()) reversingSound->Play();
            // Volume and pitch both follow the speed; at 30 each is 0.5.
            reversingSound->volume = Math::Lerp(0.0f, 1.0f, speed / 60.0f);
            reversingSound->pitch = reversingSound->volume;
        }
    } else if (reversingSound) {
        if (reversingSound->IsPlaying()) reversingSound->Stop();
        reversingSound->volume = 0.0f;
        reversingSound->pitch = 0.0f;
    }
}

void Velk_CarController::CheckGrounded() {
    Vec3 normals{0.0f};
    int grounded = 0;
    for (auto& w : allWheelColliders) {
        if (!w) continue;
        if (w->CheckGrounded()) {
            normals += w->wheelHit.normal;
            ++grounded;
        }
    }
    // Full contact means exactly four touching wheels; with three or fewer the air stabiliser
    // stays active.
    isFullGrounded = grounded == 4;
    isGrounded = grounded > 0;
    // With no wheel on the ground the sum is zero and has no direction, so world up stands in.
    groundedNormal = grounded > 0 ? Math::Normalize(normals) : Vector3::up;
}

// Builds a charge between 0 and 1 for the first-gear clutch. Half gas fills it in two seconds, and
// it drains within one second off the gas.
void Velk_CarController::LaunchTimer() {
    float gas = GasInput();
    if (gas >= 0.1f) launched += gas * deltaTime;
    else launched -= deltaTime;
    launched = Math::Clamp01(launched);
}

void Velk_CarController::ResetCar() {
    if (!(speed < 10.0f && engineRunning)) return;
    if (!(VelkSettings ? VelkSettings->autoReset : Velk_Settings::Instance().autoReset)) return;
    Vec3 e = GetTransform().EulerAngles();
    // Euler angles run from 0 to 360, so a lean of -10 degrees reads 350. The range from 60 to 300
    // therefore means tipped by more than 60 degrees to either side.
    if (!(e.z > 60.0f && e.z < 300.0f)) return;
    resetTime += deltaTime;
    if (resetTime > 3.0f) {
        // Keeps the heading and drops pitch and roll; the lift of 3 gives the car room to come
        // down on its wheels.
        GetTransform().SetRotation(Math::Euler(0.0f, e.y, 0.0f));
        GetTransform().SetPosition(GetTransform().Position() + Vec3(0.0f, 3.0f, 0.0f));
        resetTime = 0.0f;
    }
}

// ---------------------------------------------------------------- driving aids and forces

void Velk_CarController::ApplyDownForce() {
    Vec3 d = -directionUp;
    // The ray is cast once in raycastFrameInterval steps and its result is reused in between, so
    // the force also keeps the gas value of the casting step. The max below keeps the modulo from
    // dividing by zero.
    if (raycastFrameIndex == 0) {
        PhysicsWorld* world = PhysicsWorld::Get();
        // Any track below will do: the first hit found ends the cast.
        bool onTrack =
            world && world->Raycast(GetTransform().Position(), d, 4.0f, downForceLayerCheck, TriggerInteraction::Ignore);
        downForceMagnitude = onTrack ? downForce * gasInput : 0.0f;
    }
    raycastFrameIndex = (raycastFrameIndex + 1) % std::max(raycastFrameInterval, 1);
    if (downForceMagnitude > 0.0f && rigid) rigid->AddForce(d * downForceMagnitude, ForceMode::Force);
}

// Gives the suspension travel from 0, fully pressed in, to 1, fully extended; a wheel in the air
// counts as 1. A contact 0.5 below the mount with a radius of 0.35 and a suspension distance of
// 0.3 gives 0.5.
float Velk_CarController::WheelTravel(Velk_WheelCollider* wheel) const {
    if (!wheel || !wheel->isGrounded || !wheel->wheelCollider) return 1.0f;
    WheelCollider& c = *wheel->wheelCollider;
    float y = wheel->GetTransform().InverseTransformPoint(wheel->wheelHit.point).y;
    return c.suspensionDistance > 0.0f ? (-y - c.radius) / c.suspensionDistance : 1.0f;
}

void Velk_CarController::AntiRollBars() {
    if (!rigid) return;
    Velk_WheelCollider* fl = FrontLeftWheelCollider.Get();
    Velk_WheelCollider* fr = FrontRightWheelCollider.Get();
    Velk_WheelCollider* rl = RearLeftWheelCollider.Get();
    Velk_WheelCollider* rr = RearRightWheelCollider.Get();
    float tFL = WheelTravel(fl), tFR = WheelTravel(fr), tRL = WheelTravel(rl), tRR = WheelTravel(rr);
    auto push = [&](Velk_WheelCollider* w, float amount) {
        if (w && w->isGrounded) rigid->AddForceAtPosition(directionUp * amount, w->GetTransform().Position());
    };
    // Travel of 0.8 on the left and 0.3 on the right at a stiffness of 5000 gives 2500: the
    // extended left side is pulled down and the compressed right side pushed up by the same
    // amount. A lifted wheel takes no force, yet its travel of 1 still loads its partner.
    float f = (tFL - tFR) * antiRollFrontHorizontal;
    push(fl, -f);
    push(fr, f);
    float r = (tRL - tRR) * antiRollRearHorizontal;
    push(rl, -r);
    push(rr, r);
    // The same pairing between front and rear on each side, which resists pitching.
    if (antiRollVertical > 0.0f) {
        float p = (tFL - tRL) * antiRollVertical;
        push(fl, -p);
        push(rl, p);
        float q = (tFR - tRR) * antiRollVertical;
        push(fr, -q);
        push(rr, q);
    }
}

void Velk_CarController::SteerHelper() {
    if (!rigid) return;
    // One wheel off the ground is enough to leave the steering alone.
    for (auto& w : allWheelColliders)
        if (!w || !w->isGrounded) return;

    Vec3 av = rigid->AngularVelocity();
    float localForward = GetTransform().InverseTransformDirection(rigid->Velocity()).z;
    // The yaw rate in degrees per second, faded out near standstill and turned round in reverse by
    // the clamped forward speed.
    velocityAngle = av.y * Math::Clamp(localForward, -1.0f, 1.0f) * kRadToDeg;

    if (velocityDirection && steeringDirection) {
        Transform& vel = velocityDirection->GetTransform();
        Transform& ste = steeringDirection->GetTransform();
        Quat toward = Math::Euler(0.0f, Math::Clamp(velocityAngle / 3.0f, -45.0f, 45.0f), 0.0f);
        vel.SetLocalRotation(Math::Lerp(vel.LocalRotation(), toward, fixedDeltaTime * 20.0f));
        float steer = (FrontLeftWheelCollider && FrontLeftWheelCollider->wheelCollider)
                          ? FrontLeftWheelCollider->wheelCollider->steerAngle : 0.0f;
        ste.SetLocalRotation(Math::Euler(0.0f, steer, 0.0f));

        // For turns about the vertical the quaternion's y grows with the angle, so this comparison
        // tells which marker is turned further to the right.
        float s = ste.LocalRotation().y > vel.LocalRotation().y ? 1.0f : -1.0f;
        float a = Math::Angle(ste.LocalRotation(), vel.LocalRotation());
        // Forward speed counts up to 10 and is divided by 1000, so a strength of 0.1 with 20
        // degrees between the markers adds at most 0.02 rad/s per step, regardless of mass.
        rigid->AddRelativeTorque(Vector3::up * (steerHelperAngularVelStrength * s * a *
                                                (Math::Clamp(localForward, -10.0f, 10.0f) / 1000.0f)),
                                 ForceMode::VelocityChange);
    }

    // Yaw follow: turn the velocity with the body; a jump of 10 degrees or more is a wrap
    // (or a teleport), not a turn.
    float y = GetTransform().EulerAngles().y;
    if (std::fabs(oldRotation - y) < 10.0f) {
        // Half of the heading change, scaled by the strength, goes into the velocity: a turn of 2
        // degrees at a strength of 0.1 swings it by 0.1 degrees.
        Quat turn = Math::AngleAxis((y - oldRotation) * steerHelperLinearVelStrength * 0.5f, Vector3::up);
        rigid->SetVelocity(turn * rigid->Velocity());
    }
    // Stored even when the turn was skipped, so one jump does not block the following steps.
    oldRotation = y;
}

void Velk_CarController::TractionHelper() {
    if (!rigid) return;
    Vec3 v = rigid->Velocity();
    // Takes out the part along the car's up, so that slopes and bumps do not count as sliding.
    v = Math::Normalize(v - directionUp * Math::Dot(v, directionUp));
    // Rounding could push the sine slightly past 1, where asin has no result, hence the clamp.
    float d = Math::Clamp(Math::Dot(Math::Cross(GetTransform().Forward(), v), directionUp), -1.0f, 1.0f);
    angle = -std::asin(d);
    angularVelo = rigid->AngularVelocity().y;
    for (Velk_WheelCollider* w : {FrontLeftWheelCollider.Get(), FrontRightWheelCollider.Get()}) {
        if (!w || !w->wheelCollider) continue;
        // Opposite signs mean the front wheels point to the side the car is sliding towards. Their
        // sideways grip is then reduced by the yaw rate: a strength of 0.1 at 2 rad/s leaves 0.8.
        if (angle * w->wheelCollider->steerAngle < 0.0f)
            w->tractionHelpedSidewaysStiffness = 1.0f - Math::Clamp01(tractionHelperStrength * std::fabs(angularVelo));
        else
            w->tractionHelpedSidewaysStiffness = 1.0f;
    }
}

void Velk_CarController::ESPCheck() {
    auto side = [](const Ref<Velk_WheelCollider>& w) { return w ? w->wheelHit.sidewaysSlip : 0.0f; };
    frontSlip = side(FrontLeftWheelCollider) + side(FrontRightWheelCollider);
    rearSlip = side(RearLeftWheelCollider) + side(RearRightWheelCollider);
    overSteering = std::fabs(frontSlip) >= ESPThreshold;
    underSteering = std::fabs(rearSlip) >= ESPThreshold;
}

void Velk_CarController::DriftVariables() {
    float slip = RearRightWheelCollider ? RearRightWheelCollider->wheelHit.sidewaysSlip : 0.0f;
    // Uses driftingNow from the previous step, as it is updated below, so the angle appears one
    // step after the slide is detected. A slip of 0.4 gives 0.3.
    driftAngle = (speed > 1.0f && driftingNow) ? slip * 0.75f : 0.0f;
    driftingNow = std::fabs(slip) > 0.25f;
}

void Velk_CarController::Turbo() {
    Velk_Settings& settings = VelkSettings ? *VelkSettings : Velk_Settings::Instance();
    // Covers a turbo that is switched on after SoundsInitialize has run.
    if (!turboSound) {
        turboSoundDistance = 0.4f;
        turboSound = NewAudioSource(Owner(), "Turbo Sound AudioSource", 0.4f, 10.0f, 0.0f, settings.turboClip, true,
                                    true, false);
        NewHighPassFilter(turboSound.Get(), 10000.0f, 10.0f);
    }
    const float step = fixedDeltaTime;
    float gas = GasInput();
    float rpmShare = maxEngineRPM > 0.0f ? engineRPM / maxEngineRPM : 0.0f;
    // The tenth power keeps the boost low until the pedal or the revs are near their maximum: a
    // gas of 0.8 contributes about 3.2, full gas 30.
    turboBoost = Math::Lerp(turboBoost,
                            Math::Clamp(std::pow(gas, 10.0f) * 30.0f + std::pow(rpmShare, 10.0f) * 30.0f, 0.0f, 30.0f),
                            step * 10.0f) * turboLevelMultiplier;

    // The sound volume trails the boost, so volume * 30 is roughly what the boost was shortly
    // before. A boost that is below this but still high has just begun to fall, which is the
    // moment for the blow-off.
    if (turboBoost >= 25.0f && turboBoost < turboSound->volume * 30.0f && blowSound && !blowSound->IsPlaying() &&
        blowTime > 5.0f && !settings.blowoutClip.empty()) {
        AudioClipRef clip;
        if (currentTurboLevel == 1) {
            clip = settings.blowoutClip[0];
        } else if (currentTurboLevel >= 2 && engineRPM > 4000.0f) {
            clip = currentGear <= 1 ? settings.blowoutClip[0]
                                    : settings.blowoutClip[Random::Range(0, static_cast<int>(settings.blowoutClip.size()))];
        }
        // At level 2 and above, no clip is chosen at or below 4000 revs; blowTime then keeps
        // running and the sound can still come later.
        if (clip) {
            blowSound->clip = clip;
            blowSound->Play();
            blowTime = 0.0f;
        }
    }

    turboSound->volume = Math::Lerp(turboSound->volume, turboBoost / 30.0f, step * 5.0f);
    turboSound->pitch = Math::Lerp(Math::Clamp(turboSound->pitch, 2.0f, 3.0f), turboBoost / 30.0f * 2.0f, step * 5.0f);
}

void Velk_CarController::NOS() {
    Velk_Settings& settings = VelkSettings ? *VelkSettings : Velk_Settings::Instance();
    SceneObject& go = Owner();
    // SoundsInitialize normally makes these sources; creating them here covers boost that is
    // switched on afterwards.
    if (!NOSSound) NOSSound = NewAudioSource(go, "NOS Sound AudioSource", 30, 50, 1, settings.NOSClip, true, false, false);
    if (!NOSSoundTwo)
        NOSSoundTwo = NewAudioSource(go, "NOS Sound AudioSource Two", 30, 50, 1, settings.NOSClipTwo, true, false, false);
    if (!NOSSoundStart)
        NOSSoundStart =
            NewAudioSource(go, "NOS Start Sound AudioSource", 5, 10, 0.7f, settings.NOSStartClip, false, false, false);
    if (!blowSound) blowSound = NewAudioSource(go, "NOS Blow", 1, 10, 0.75f, nullptr, false, false, false);

    const float step = fixedDeltaTime;
    if (boostInput > 1.5f && GasInput() >= 0.8f && NoS > 3.0f) {
        NoS -= NoSConsumption * step;
        if (!NOSSound->IsPlaying()) NOSSound->Play();
        if (!NOSSoundTwo->IsPlaying()) NOSSoundTwo->Play();
        // nosSet lets the start sound play once per use of the boost; releasing the input arms it
        // again further down.
        if (nosSet) {
            NOSSoundStart->Play();
            nosSet = false;
        }
    } else {
        // Refilling is fifty times slower than use: a consumption of 25 drains 25 per second and
        // restores 0.5.
        if (NoS < ConstantParameters::maxNosTank && boostInput < 1.1f) NoS += NoSConsumption / 50.0f * step;
        if (NOSSound->IsPlaying()) {
            NOSSound->Stop();
            // blowTime is shared with Turbo, so blow-offs from either one stay more than five
            // seconds apart.
            if (blowTime > 5.0f) {
                if (!settings.blowoutClip.empty()) blowSound->clip = settings.blowoutClip[0];
                blowSound->Play();
                blowTime = 0.0f;
            }
        }
    }
    if (boostInput <= 1.5f || NoS <= 5.0f) {
        if (NOSSoundTwo->IsPlaying()) NOSSoundTwo->Stop();
        nosSet = true;
    }
}

// ---------------------------------------------------------------- path following

void Velk_CarController::FindClosestPoint() {
    // Searches every tenth point first, then the points around the best of them: a coarse hit at
    // 40 scans 30 to 49. This relies on neighbouring points lying close together. An empty path
    // leaves the index at 0.
    pointIndex = 0;
    const int n = static_cast<int>(points.size());
    if (n == 0) return;
    Vec3 pos = rigid ? rigid->Position() : GetTransform().Position();
    int coarse = 0;
    float best = Math::Infinity;
    for (int i = 0; i < n; i += 10) {
        float d = Math::SqrMagnitude(points[i].position - pos);
        if (d < best) {
            best = d;
            coarse = i;
        }
    }
    best = Math::Infinity;
    for (int i = std::max(coarse - 10, 0); i < std::min(coarse + 10, n); ++i) {
        float d = Math::SqrMagnitude(points[i].position - pos);
        if (d < best) {
            best = d;
            pointIndex = i;
        }
    }
}

// Walks distance along the path from index. With points 5 apart, 12 units from index 3 pass two
// segments and end 2 beyond point 5, with the rotation 0.4 of the way to point 6. Past the last
// point it goes straight on along that point's forward.
void Velk_CarController::GetForwardTransform(int index, float distance, Vec3& position, Quat& rotation) const {
    const int n = static_cast<int>(points.size());
    if (n == 0) {
        position = Vec3(0.0f);
        rotation = Math::Identity();
        return;
    }
    int i = Math::Clamp(index, 0, n - 1);
    float remaining = distance;
    while (i < n - 1 && points[i].distanceForward < remaining) {
        remaining -= points[i].distanceForward;
        ++i;
    }
    const FollowPoint& p = points[i];
    position = p.position + p.forward * remaining;
    if (i < n - 1) {
        float t = p.distanceForward > 0.0f ? remaining / p.distanceForward : 0.0f;
        rotation = Math::Slerp(p.rotation, points[i + 1].rotation, t);
    } else {
        rotation = p.rotation;
    }
}

void Velk_CarController::FollowPath() {
    const int n = static_cast<int>(points.size());
    if (n == 0 || !rigid) return;

    // Landing looks up the nearest point again, since the car may have flown past many of them.
    // Taking off restores the standard gravity, because there is no road to lean on.
    if (followingPathGroundCheck != isGrounded) {
        followingPathGroundCheck = isGrounded;
        if (isGrounded) {
            FindClosestPoint();
            calculateLateralOffset = true;
        } else {
            gravityTimeStep = standardGravityTimeStep;
        }
    }
    if (!isGrounded) return;

    const Vec3 pos = rigid->Position();
    pointIndex = Math::Clamp(pointIndex, 0, n - 1);
    // Steps on to the first point whose plane the car has not crossed yet, so the point before it
    // is the last one passed. Crossing the final point ends the following and returns the steering
    // to the driver.
    while (Math::Dot(points[pointIndex].rotation * Vector3::forward, pos - points[pointIndex].position) > 0.0f) {
        if (pointIndex == n - 1) {
            isFollowingPath = false;
            inputSteerEnabled = true;
            gravityTimeStep = standardGravityTimeStep;
            return;
        }
        ++pointIndex;
    }
    const FollowPoint& c = points[pointIndex];
    const int prevIndex = std::max(0, pointIndex - 1);
    const FollowPoint& p = points[prevIndex];
    float m = Math::Magnitude(Math::Project(pos - p.position, p.forward));

    // The look-ahead grows from 9 at standstill to 20 at a speed of 45, with 14.5 half way. It is
    // measured from the previous point, so the distance m already covered since then is added.
    float L = m + Math::Lerp(9.0f, 20.0f, Math::InverseLerp(0.0f, 45.0f, speed));
    Vec3 targetPosition;
    Quat targetRotation;
    GetForwardTransform(prevIndex, L, targetPosition, targetRotation);

    float t = p.distanceForward > 0.0f ? m / p.distanceForward : 0.0f;
    currentPathPosition = Math::Lerp(p.position, c.position, t);
    currentPathRotation = Math::Slerp(p.rotation, c.rotation, t);

    // After a landing the car's sideways distance from the path is taken over as an offset, so the
    // steering does not snap to the centre line. It then shrinks to 0 over the following steps.
    if (calculateLateralOffset) {
        Vec3 local = Math::Inverse(currentPathRotation) *
                     (pos + GetTransform().Forward() * 2.0f - currentPathPosition);
        lateralOffset = Math::Clamp(local.x, -5.0f, 5.0f);
        calculateLateralOffset = false;
    } else {
        lateralOffset = Math::MoveTowards(lateralOffset, 0.0f, deltaTime);
    }

    if (gravityBlending) {
        // Gravity turns from world down to the road's own down as the speed rises to 30, which
        // holds the car on banked stretches. The factor 9.8 * 0.02 is one step's worth, as in the
        // standard vector.
        gravityTimeStep = Math::Lerp(standardGravityTimeStep, currentPathRotation * Vector3::down * 9.8f * 0.02f,
                                     Math::InverseLerp(0.0f, 30.0f, speed));
    } else {
        gravityTimeStep = standardGravityTimeStep;
    }

    Vec3 aim = GetTransform().InverseTransformPoint(targetPosition + targetRotation * Vector3::right * lateralOffset);
    // aim.x is how far the target lies to the side in the car's frame, and dividing by the
    // look-ahead turns it into a steering share. A sensitivity of 2, an offset of 3 and L of 14
    // give 0.4.
    autoSteerInput = Math::Clamp(followPathSteeringSensitivity * aim.x / (L + 1.0f), -1.0f, 1.0f);
}

// ---------------------------------------------------------------- sound

void Velk_CarController::SoundsInitialize() {
    // There is no fallback here, so OnCreate must have set VelkSettings before the call.
    Velk_Settings& s = *VelkSettings;
    SceneObject& go = Owner();
    auto car = [](VelkSoundSource* src, const char* group) {
        if (src) src->mixerGroup = group;
        return Ref<VelkSoundSource>(src);
    };
    engineSoundOn = car(NewAudioSource(go, "Engine Sound On AudioSource", 5, 50, 0, engineClipOn, true, true, false), "Car");
    engineSoundOff = car(NewAudioSource(go, "Engine Sound Off AudioSource", 5, 25, 0, engineClipOff, true, true, false), "Car");
    engineSoundIdle = car(NewAudioSource(go, "Engine Sound Idle AudioSource", 5, 25, 0, engineClipIdle, true, true, false), "Car");
    reversingSound = car(NewAudioSource(go, "Reverse Sound AudioSource", 1, 10, 0, s.reversingClip, true, false, false), "Car");
    windSound = car(NewAudioSource(go, "Wind Sound AudioSource", 1, 10, 0, s.windClip, true, true, false), "Environment");
    brakeSound = car(NewAudioSource(go, "Brake Sound AudioSource", 1, 10, 0, s.brakeClip, true, true, false), "Car");
    if (useNOS) {
        NOSSound = car(NewAudioSource(go, "NOS Sound AudioSource", 20, 50, 1, s.NOSClip, true, false, false), "Car");
        NOSSoundTwo = car(NewAudioSource(go, "NOS Sound AudioSourceTwo", 30, 50, 1, s.NOSClipTwo, true, false, false), "Car");
        NOSSoundStart = car(NewAudioSource(go, "NOS Start Sound AudioSource", 5, 10, 0.7f, s.NOSStartClip, false, false, false), "Car");
    }
    // Created without a clip; Turbo and NOS assign one before they play it.
    if (useNOS || useTurbo) blowSound = car(NewAudioSource(go, "NOS Blow", 1, 10, 1, nullptr, false, false, false), "Car");
    if (useTurbo) {
        turboSoundDistance = 0.4f;
        turboSound = car(NewAudioSource(go, "Turbo Sound AudioSource", turboSoundDistance, 10, 0, s.turboClip, true, true, false), "Car");
        NewHighPassFilter(turboSound.Get(), 10000.0f, 10.0f);
    }
}

void Velk_CarController::Sounds() {
    Velk_Settings& s = VelkSettings ? *VelkSettings : Velk_Settings::Instance();
    if (windSound) {
        windSound->volume = Math::Lerp(0.0f, s.maxWindSoundVolume, speed / 300.0f);
        windSound->pitch = Random::Range(0.9f, 1.0f);
    }
    if (brakeSound) {
        // The test for a positive brakeTorque also protects the division below.
        if (direction == 1 && FrontLeftWheelCollider && FrontRightWheelCollider &&
            FrontLeftWheelCollider->wheelCollider && FrontRightWheelCollider->wheelCollider && brakeTorque > 0.0f) {
            float torque = FrontLeftWheelCollider->wheelCollider->brakeTorque +
                           FrontRightWheelCollider->wheelCollider->brakeTorque;
            // Both factors must be present: half the braking torque at 25 wheel revolutions gives
            // a quarter of the maximum, and a standing wheel makes no brake noise.
            brakeSound->volume = Math::Lerp(0.0f, s.maxBrakeSoundVolume,
                                            Math::Clamp01(torque / (brakeTorque * 2.0f)) *
                                                Math::Lerp(0.0f, 1.0f, FrontLeftWheelCollider->wheelCollider->Rpm() / 50.0f));
        } else {
            brakeSound->volume = 0.0f;
        }
    }
}

void Velk_CarController::ApplyEngineSound(float /*input*/) {
    VelkSoundSource* loops[3] = {engineSoundOn.Get(), engineSoundOff.Get(), engineSoundIdle.Get()};
    const float rate = fixedDeltaTime * 50.0f;
    if (engineRunning) {
        for (VelkSoundSource* l : loops)
            if (l && !l->IsPlaying()) l->Play();
    } else {
        // A killed engine winds down before its loops stop.
        bool allDown = true;
        for (VelkSoundSource* l : loops) {
            if (!l) continue;
            l->pitch = Math::Lerp(l->pitch, 0.0f, rate);
            if (l->pitch > 0.1f) allDown = false;
        }
        // The loops stop together, once none of the three has a pitch above 0.1.
        if (allDown)
            for (VelkSoundSource* l : loops)
                if (l) l->Stop();
        return;
    }
    if (engineSoundOn)
        engineSoundOn->volume = Math::Clamp(gasInput, minEngineSoundVolume, maxEngineSoundVolume);
    if (engineSoundOff) {
        float idle = engineSoundIdle ? engineSoundIdle->volume : 0.0f;
        // This loop fills what gas and idle leave over: a gas of 0.3 and an idle volume of 0.2
        // give 0.5, within the limits. The idle volume is the one from the previous call, as it is
        // updated below.
        engineSoundOff->volume = Math::Clamp(1.0f - gasInput - idle, minEngineSoundVolume, maxEngineSoundVolume);
    }
    // The idle loop fades out by half of the maximum revs, 3500 for an engine that reaches 7000.
    if (engineSoundIdle)
        engineSoundIdle->volume = Math::Lerp(maxEngineSoundVolume, 0.0f, engineRPM / (maxEngineRPM * 0.5f));
    // The top pitch belongs to 7000 revs, whatever maxEngineRPM is.
    float pitch = Math::Lerp(minEngineSoundPitch, maxEngineSoundPitch, engineRPM / 7000.0f);
    for (VelkSoundSource* l : loops)
        if (l) l->pitch = Math::Lerp(l->pitch, pitch, rate);
}

}  // namespace vantor
