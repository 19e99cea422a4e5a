/*
 * Keeps the state of one car in public fields and declares the steps that work on it. The physics
 * steps take no arguments and return nothing, so they hand results to each other through these
 * fields, and the order in which they run decides whether a step sees fresh or old values. Frame,
 * physics and collision callbacks are the entry points from the engine. Work that spans time, such
 * as an engine start or a gear change, runs as a sequence beside them and shares the same fields.
 */
#pragma once
// The drivable car: inputs, engine, clutch, gearbox, grounding, driving aids, nitrous,
// turbo and path following. Its four Velk_WheelCollider components turn this state into
// motor, brake and steering values every frame; the physics wheels do the integration.
#include <cstdint>
#include <vector>

#include "engine/curve/Curve.h"
#include "engine/math/Math.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"
#include "game/vehicle/FollowPoint.h"
#include "game/vehicle/VelkAudio.h"
#include "game/vehicle/VelkEvent.h"

namespace vantor {

// Names are enough here because these types appear through pointers, references and Ref handles.
// Code that touches their members has to include their own headers.
class Mesh;
class MeshRenderer;
class ParticleSystem;
class RigidBody;
class SparkSlidingParticle;
class Velk_Settings;
class Velk_WheelCollider;

class Velk_CarController : public Component {
public:
    // A point where the body scrapes along something; kept while contact reports renew it.
    struct SlideContactPoint {
        // Both spaces are kept because the car moves: the world position of a scraped spot shifts
        // between reports, while its car-local position stays comparable. GetClosedPoint matches
        // on the local one.
        Vec3 worldPosition{0.0f};
        Vec3 localPosition{0.0f};
        bool retain = false;
    };

    // The undamaged vertex positions of one deformable mesh.
    struct OriginalMeshVerts {
        std::vector<Vec3> meshVerts;
    };

    // A value given in the constructor's initialiser list replaces the default written beside a
    // field, so look in both places before changing a default.
    Velk_CarController();

    // --- Links and identity ---
    int index = 0;
    // A raw pointer, unlike the Ref links below, and null until assigned. The class declares no
    // destructor that would free it.
    Velk_Settings* VelkSettings = nullptr;
    Ref<RigidBody> rigid;
    Ref<SceneObject> FrontLeftWheelTransform, FrontRightWheelTransform, RearLeftWheelTransform,
        RearRightWheelTransform;
    Ref<Velk_WheelCollider> FrontLeftWheelCollider, FrontRightWheelCollider, RearLeftWheelCollider,
        RearRightWheelCollider;
    // Separate from the four named links, so it can hold extra wheels. Changing one of the named
    // links does not update this list.
    std::vector<Ref<Velk_WheelCollider>> allWheelColliders;
    Ref<SceneObject> COM;
    bool canControl = true;
    bool runEngineAtAwake = true;
    bool engineRunning = false;
    bool autoReverse = true;
    bool semiAutomaticGear = false;
    bool canGoReverseNow = false;
    bool applyEngineTorqueToExtraRearWheelColliders = true;
    bool useExhaustFlame = true;

    // --- Engine and gearbox ---
    std::vector<Curve> engineTorqueCurve;
    std::vector<float> targetSpeedForGear;
    std::vector<float> maxSpeedForGear;
    float engineTorque = 2000.0f;
    float brakeTorque = 2000.0f;
    float maxEngineRPM = 7000.0f;
    float minEngineRPM = 1000.0f;
    float engineInertia = 1.0f;
    bool useRevLimiter = true;
    bool useClutchMarginAtFirstGear = true;
    float maxspeed = 220.0f;
    int currentGear = 0;
    int totalGears = 6;
    float gearShiftingDelay = 0.35f;
    float gearShiftingThreshold = 0.85f;
    float clutchInertia = 0.25f;
    // Starts at 0 while maxspeed starts at 220, and nothing in the initialisers links the two. The
    // same holds for orgGearShiftingThreshold and orgSteerAngle beside their working values.
    float orgMaxSpeed = 0.0f;
    float orgGearShiftingThreshold = 0.0f;
    bool changingGear = false;
    bool NGear = false;
    int direction = 1;
    float launched = 0.0f;
    bool autoGenerateGearCurves = true;
    bool autoGenerateTargetSpeedsForChangingGear = true;
    float speed = 0.0f;
    float fuelInput = 0.0f;
    float engineRPM = 0.0f;
    float rawEngineRPM = 0.0f;
    bool cutGas = false;
    float idleInput = 0.0f;
    float clutchInput = 0.0f;
    float defaultEngineTorque = 0.0f;
    float driftEngineTorque = 0.0f;

    // --- Steering ---
    float steerAngle = 40.0f;
    float orgSteerAngle = 0.0f;
    float highspeedsteerAngle = 15.0f;
    float highspeedsteerAngleAtspeed = 100.0f;

    // --- Inputs ---
    float gasInput = 0.0f;
    float brakeInput = 0.0f;
    float handbrakeInput = 0.0f;
    // Starts at 1 where the other pedal values start at 0, so zeroing every input does not bring
    // back the initial state.
    float boostInput = 1.0f;
    bool inputSteerEnabled = true;
    bool permanentGas = false;
    float handSteerInput = 0.0f;
    float autoSteerInput = 0.0f;
    float inputSteerBlend = 0.0f;
    float _steerInput = 0.0f;

    // --- Grounding, stability and timing ---
    bool isGrounded = false;
    bool isFullGrounded = false;
    // A unit up vector, so direction maths has something usable before the first ground check; a
    // zero vector could not be normalised.
    Vec3 groundedNormal{0.0f, 1.0f, 0.0f};
    float gravityScale = 1.0f;
    Vec3 gravityTimeStep{0.0f};
    // One value shared by all cars. As a static member it needs a single definition in a source
    // file.
    static const Vec3 standardGravityTimeStep;
    float stability = 0.3f;
    float stabilitySpeed = 1500.0f;
    Vec3 directionUp{0.0f, 1.0f, 0.0f};
    bool isSpinning = false;
    float resetTime = 0.0f;
    // Both time steps are 0 until first set, so dividing by them earlier would divide by zero.
    float fixedDeltaTime = 0.0f;
    float deltaTime = 0.0f;
    float blowTime = 0.0f;
    VelkEvent OnEngineDead;

    // --- Driving aids and forces ---
    bool ABS = true, TCS = true, ESP = true;
    bool steeringHelper = true, tractionHelper = true, applyCounterSteering = true;
    float ABSThreshold = 0.35f;
    float TCSStrength = 1.0f;
    float ESPThreshold = 0.25f;
    float ESPStrength = 0.25f;
    float steerHelperLinearVelStrength = 0.1f;
    float steerHelperAngularVelStrength = 0.1f;
    float tractionHelperStrength = 0.1f;
    bool overSteering = false, underSteering = false, driftingNow = false;
    float driftAngle = 0.0f;
    float frontSlip = 0.0f, rearSlip = 0.0f;
    float oldRotation = 0.0f;
    float velocityAngle = 0.0f;
    float angle = 0.0f;
    float angularVelo = 0.0f;
    Ref<SceneObject> velocityDirection, steeringDirection;
    float antiRollFrontHorizontal = 5000.0f;
    float antiRollRearHorizontal = 5000.0f;
    float antiRollVertical = 0.0f;
    uint32_t downForceLayerCheck = 0;
    float downForce = 25.0f;
    // With no bit set, a layer mask matches no layer, so it needs a value before it can select
    // anything.
    uint32_t downForceCheckLayerBitmask = 0;
    float downForceMagnitude = 0.0f;
    int raycastFrameInterval = 3;
    int raycastFrameIndex = 0;

    bool useNOS = false;
    float NoS = 100.0f;
    float NoSConsumption = 15.0f;
    bool nosSet = false;
    bool useTurbo = false;
    float turboBoost = 0.0f;
    float turboLevelMultiplier = 1.0f;
    float turboSoundDistance = 0.0f;
    int currentTurboLevel = 1;

    std::vector<FollowPoint> points;
    float followPathSteeringSensitivity = 2.0f;
    // Index 0 is valid once points has an entry; with an empty path there is nothing to read, so
    // check the size first.
    int pointIndex = 0;
    float lateralOffset = 0.0f;
    bool isFollowingPath = false;
    bool gravityBlending = false;
    Vec3 currentPathPosition{0.0f};
    Quat currentPathRotation{1, 0, 0, 0};
    bool followingPathGroundCheck = false;
    bool calculateLateralOffset = false;

    // --- Damage and contacts ---
    bool useDamage = true;
    bool meshDeformable = false;
    // An entry does not name its mesh, so its place in the list is what ties it to one. Reordering
    // or removing entries in deformableMeshFilters alone would pair meshes with the wrong
    // vertices.
    std::vector<OriginalMeshVerts> originalMeshData;
    std::vector<Ref<MeshRenderer>> deformableMeshFilters;
    float randomizeVertices = 1.0f;
    float damageRadius = 0.5f;
    float minimumVertDistanceForDamagedMesh = 0.002f;
    bool repaired = true;
    // A request that Damage works off over several frames, so the body is not whole again the
    // moment this is set.
    bool repairNow = false;
    float maximumDamage = 0.5f;
    float minimumCollisionForce = 5.0f;
    float damageMultiplier = 1.0f;
    int maximumContactSparkle = 1;
    std::vector<Ref<ParticleSystem>> contactSparkeList;
    Ref<SceneObject> allContactParticles;
    Ref<SparkSlidingParticle> slidingSparkVFX;
    bool slidingSparkAvailable = false;
    std::vector<SlideContactPoint> slideCollisionPoints;
    SequenceId contactCo = 0;
    Vec3 localVector{0.0f};
    Quat rot{1, 0, 0, 0};
    MaterialPtr skidMat;

    // --- Sound ---
    Ref<VelkSoundSource> engineStartSound, engineSoundOn, engineSoundOff, engineSoundIdle,
        gearShiftingSound, crashSound, reversingSound, windSound, brakeSound, NOSSound, NOSSoundTwo,
        NOSSoundStart, turboSound, blowSound;
    AudioClipRef engineStartClip, engineClipOn, engineClipOff, engineClipIdle;
    float minEngineSoundPitch = 0.75f;
    float maxEngineSoundPitch = 1.75f;
    float minEngineSoundVolume = 0.05f;
    float maxEngineSoundVolume = 0.85f;

    // --- Pedals as the wheels see them ---
    float GasInput() const;
    void GasInput(float v) { gasInput = v; }
    float BrakeInput() const;
    void BrakeInput(float v) { brakeInput = v; }
    float BoostInput() const;
    void BoostInput(float v) { boostInput = v; }
    // Has no field or setter of its own; the answer is worked out on each call.
    bool automaticGear() const;

    // --- Operations ---
    void EnableEngineControl();
    void DisableEngineControl();
    void EngineDead();
    // Start-up has a timed part in StartEngineDelayed, so read engineRunning instead of assuming
    // the engine runs once this returns.
    void StartEngine();
    void KillEngine();
    void FindClosestPoint();
    // Hands its result back through the two reference arguments and leaves the car unchanged. The
    // index parameter hides the member of the same name, which needs this-> inside the body.
    void GetForwardTransform(int index, float distance, Vec3& position, Quat& rotation) const;
    void ApplyEngineSound(float input);

    // Damage and contact effects.
    void DamageInit();
    void LoadOriginalMeshData();
    // Heals the dents while repairNow is set (every frame).
    void Damage();
    // Changes mesh in place, with originalMesh as a read-only reference. The names cos and rot
    // hide the maths function and the member rot if the definition keeps them.
    void DeformMesh(Mesh& mesh, const std::vector<Vec3>& originalMesh, const Collision& collision, float cos,
                    const Transform& meshTransform, const Quat& rot);
    void CollisionParticles(const Vec3& contactPoint);
    // First scrape point whose car-local position is within maxDistance of localPosition; -1 if none.
    int GetClosedPoint(const Vec3& localPosition, float maxDistance) const;
    void OnCollisionBegin(const Collision& collision) override;
    void OnCollisionStay(const Collision& collision) override;

    // Steps of the physics-step work, public so that tests can pin each in isolation.
    void TorqueCurve();
    void Engine();
    void Clutch();
    void GearBox();
    void RevLimiter();
    void CheckGrounded();
    void ApplyDownForce();
    void AntiRollBars();
    void SteerHelper();
    void TractionHelper();
    void ESPCheck();
    void DriftVariables();
    void Turbo();
    void NOS();
    void FollowPath();
    void ResetCar();
    void Sounds();
    void LaunchTimer();
    // Starts a timed gear change (0.35 s by default); -1 means reverse.
    void ChangeGear(int gear);

    void OnCreate() override;
    void OnEnable() override;
    // Frames and physics steps need not alternate one to one, so a field written in one callback
    // may be read several times, or not at all, before the other runs.
    void OnFrame() override;
    void OnPhysicsStep() override;

private:
    Sequence StartEngineDelayed();
    // Other code runs while this waits, so fields read before a wait may have changed after it.
    // Reverse arrives as -1, which would become a huge unsigned number as a vector index, so it
    // needs handling before any per-gear table is read.
    Sequence ChangingGear(int gear);
    Sequence ContactParticle();
    void SoundsInitialize();
    void StartEngineSequence();
    float WheelTravel(Velk_WheelCollider* wheel) const;

    // Lets OnEnable tell the first enabling from later ones, since a component can be switched off
    // and on again.
    bool firstEnableDone = false;
};

}  // namespace vantor
