#include "content/builders/LevelRun.h"

#include "content/builders/SandboxScene.h"
#include "content/builders/VelkCarTemplates.h"
#include "engine/audio/AudioListener.h"
#include "game/frontend/ArchiveAssetCollection.h"
#include "game/vehicle/Velk_CarBuilder.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/time/Engine.h"
#include "game/cameras/VelkCamera.h"
#include "game/core/CameraHandleManager.h"
#include "game/core/TrackLevelGlobalEvent.h"
#include "game/session/LandingPlatform.h"
#include "game/session/LevelAutopilot.h"
#include "game/session/TrackLevel.h"
#include "game/session/WinCameraShot.h"
#include "game/vehicle/VelkGroundMaterials.h"
#include "game/vehicle/VelkSkidmarks.h"
#include "game/vehicle/Velk_CarController.h"
#include "game/water/OceanRendering.h"
#include "game/cameras/CameraFXController.h"
#include "game/trackdevices/CarBoosterPlantform.h"
#include "game/vehicle/Velk_Settings.h"

namespace vantor {
namespace {
// Marks the finish the moment a car body enters the finish volume, and records on the
// finish platform what the win shot frames: the body, where it entered and how it flew.
class FinishWatch : public Component {
public:
    std::shared_ptr<bool> flag;
    Ref<LandingPlatform> platform;
    void OnTriggerEnter(Collider& other) override {
        if (!flag || *flag || !other.Owner().CompareTag("Vehicle")) return;
        *flag = true;
        LandingPlatform* p = platform.Get();
        RigidBody* body = other.AttachedRigidbody();
        if (!p || !body) return;
        p->carVolumeWin = this;
        p->contactRigidbody = body;
        p->contactPosition = body->Position();
        p->contactVelocity = body->Velocity();
    }
};
}  // namespace

const char* LevelRunStateName(LevelRunState s) {
    switch (s) {
        case LevelRunState::Driving: return "driving";
        case LevelRunState::Finished: return "finished";
        case LevelRunState::FellOut: return "fell out";
        case LevelRunState::Sank: return "sank";
        case LevelRunState::TimedOut: return "ran past twice the par time";
    }
    return "?";
}

LevelRun::LevelRun(Engine& engine_, const LevelData& data_, const std::string& carId, bool withAutopilot, std::string& error)
    : data(data_), engine(engine_) {
    TrackLevelGlobalEvent::ClearFlags();
    // The shared vehicle settings and ground materials, before any car is made: the wheels
    // copy the ground table when they start, the sounds come from the settings' clips.
    if (!ResetAndLoadVelkVehicleSettings(error)) return;
    if (VelkSkidmarks* marks = Velk_Settings::Instance().skidmarks.get()) marks->Clear();
    built = BuildLevel(engine, data);
    std::string name = carId.empty() ? "car_1" : carId;
    // The car comes from the catalogue, finished by the car builder with its record's look.
    const ArchiveAssetCollection& catalogue = ArchiveAssetCollection::Instance();
    if (!catalogue.GetCars(name)) {
        error = "no car \"" + name + "\" in the catalogue";
        return;
    }
    catalogue.RegisterCarTemplates(engine);
    startPosition = built.carStartPosition + Vec3(0, 0.6f, 0);
    startRotation = built.carStartRotation;
    car = engine.Instantiate(name, startPosition, startRotation);
    if (!car) {
        error = "cannot build the car " + name;
        return;
    }
    if (auto* c = car->GetComponent<Velk_CarController>()) {
        Velk_CarBuilder::Instance()->Build(c);
        // Nobody walks to the car here: it is let go at once.
        Velk_CarBuilder::EnableBuiltCar(c);
    }
    controller = car->GetComponent<Velk_CarController>();
    finishFlag = std::make_shared<bool>(false);
    loseFlag = std::make_shared<bool>(false);
    if (built.finishVolume) {
        auto* watch = built.finishVolume->AddComponent<FinishWatch>();
        watch->flag = finishFlag;
        watch->platform = Finish();
    }
    skidmarks = engine.CreateObject("Skidmarks");
    skidmarks->AddComponent<SkidMarks>()->maxSegments = 2048;
    skidmarks->AddComponent<SkidmarkView>();
    std::weak_ptr<bool> lose = loseFlag;
    loseListener = TrackLevelGlobalEvent::OnLose.Add([lose] {
        if (auto l = lose.lock()) *l = true;
    });
    sunkFlag = std::make_shared<bool>(false);
    if (controller) {
        std::weak_ptr<bool> sunk = sunkFlag;
        controller->OnEngineDead.Add([sunk] {
            if (auto s = sunk.lock()) *s = true;
        });
    }
    if (withAutopilot && controller) {
        autopilot = car->AddComponent<LevelAutopilot>();
        autopilot->car = controller;
        autopilot->line = data.drivingLine;
    }
    startTime = engine.GetTime().time;
}

LevelRun::~LevelRun() { TrackLevelGlobalEvent::OnLose.Remove(loseListener); }

double LevelRun::Elapsed() const { return engine.GetTime().time - startTime; }

float LevelRun::Progress() const { return autopilot ? autopilot->Progress() : 0.0f; }

LandingPlatform* LevelRun::Finish() const { return built.level ? built.level->landingPlatform.Get() : nullptr; }

VelkCamera* LevelRun::AddChaseCamera() {
    if (chase || !controller) return chase;
    chase = VelkCamera::CreateRig(engine);
    chase->SetTarget(controller);
    CameraHandleManager::velkCamera = chase;
    chase->Blend(car->GetTransform().Forward());
    // The sea follows this camera and its underwater view takes the sea's values.
    if (built.level && chase->cameraTransform) ConnectOceanToCamera(*built.level, *chase->cameraTransform.Get());
    // Booster pads flash this camera.
    CarBoosterPlantform::TriggerBoosted = [] {
        if (CameraFXController* fx = CameraFXController::Current()) fx->TriggerBoosted();
    };
    return chase;
}

void LevelRun::PlayFinishCelebration() {
    LandingPlatform* platform = Finish();
    if (!platform || !platform->contactRigidbody) return;
    platform->PlayVFX();
    // The car rolls out on the platform with the handbrake on.
    if (autopilot) autopilot->SetEnabled(false);
    if (controller) {
        controller->gasInput = 0.0f;
        controller->handbrakeInput = 1.0f;
    }
    if (!winCamera) {
        winCamera = engine.CreateObject("WinCamera");
        auto* cam = winCamera->AddComponent<Camera>();
        cam->farClipPlane = 1500.0f;
        winCamera->AddComponent<AudioListener>();
    }
    winCamera->SetActive(true);
    winShot = WinCameraShot::Play(*winCamera, *platform);
    if (chase) chase->Owner().SetActive(false);
}

void LevelRun::Restart() {
    if (!car) return;
    if (RigidBody* body = car->GetComponent<RigidBody>()) {
        body->SetVelocity(Vec3(0.0f));
        body->SetAngularVelocity(Vec3(0.0f));
    }
    car->GetTransform().SetPositionAndRotation(startPosition, startRotation);
    if (chase && chase->cameraTransform)
        if (auto* fx = chase->cameraTransform->GetComponent<CameraFXController>()) fx->SetWastedEnabled(false);
    // The sea lets go of the car, and an engine the sea killed runs again.
    TrackLevelGlobalEvent::NotifyEventReset();
    if (controller && !controller->engineRunning) controller->EnableEngineControl();
    if (Velk_CarController* c = controller) {
        // A respawn ends any path walk: otherwise the old line keeps steering (and pulling
        // gravity towards its track) until the car passes the line's end.
        c->isFollowingPath = false;
        c->inputSteerEnabled = true;
        c->gravityTimeStep = c->standardGravityTimeStep;
        c->autoSteerInput = 0.0f;
        c->gasInput = c->brakeInput = c->handbrakeInput = 0.0f;
        c->speed = 0.0f;
        // A launcher that still holds the car lets go when it sees the car out of its spin.
        c->isSpinning = false;
    }
    if (LandingPlatform* platform = Finish()) platform->StopVFX();
    if (autopilot) {
        autopilot->SetEnabled(true);
        autopilot->Reset();
    }
    if (winCamera) winCamera->SetActive(false);
    if (chase) chase->Owner().SetActive(true);
    *finishFlag = false;
    *loseFlag = false;
    *sunkFlag = false;
    finishTime = -1.0;
    state = LevelRunState::Driving;
    startTime = engine.GetTime().time;
}

LevelRunState LevelRun::Update() {
    if (state != LevelRunState::Driving || !car) return state;
    RigidBody* body = car->GetComponent<RigidBody>();
    const Vec3 p = body ? body->Position() : car->GetTransform().Position();
    if (*finishFlag) {
        state = LevelRunState::Finished;
        finishTime = Elapsed();
    } else if (*loseFlag) {
        state = LevelRunState::FellOut;
    } else if (!data.environment.sky && (*sunkFlag || p.y < data.environment.seaLevel - 8.0f)) {
        // The sea kills the engine once the car sinks past its depth (the sea's handler
        // floats it until then); deep under is lost anyway.
        state = LevelRunState::Sank;
    } else if (data.environment.sky && p.y < data.start.position.y - 200.0f) {
        state = LevelRunState::FellOut;
    } else if (Elapsed() > 2.0 * data.parTime) {
        state = LevelRunState::TimedOut;
    }
    // A lost run plays out in the wasted look until the next attempt.
    if (state == LevelRunState::FellOut || state == LevelRunState::Sank)
        if (SceneObject* lens = chase ? chase->cameraTransform.Get() : nullptr)
            if (auto* fx = lens->GetComponent<CameraFXController>()) fx->SetWastedEnabled(true);
    return state;
}

}  // namespace vantor
