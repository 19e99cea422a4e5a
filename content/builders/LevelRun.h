#pragma once
// One drive of a level: the level built from its data, a car on the start platform, and
// (optionally) the autopilot on the driving line. Used by `vantor --level N`, the scenario
// tests and the benchmark.
#include <memory>
#include <string>

#include "content/builders/LevelBuilder.h"

namespace vantor {

class Engine;
class SceneObject;
class Velk_CarController;
class LevelAutopilot;
class LandingPlatform;
class VelkCamera;
class WinCameraShot;

enum class LevelRunState { Driving, Finished, FellOut, Sank, TimedOut };
const char* LevelRunStateName(LevelRunState s);

class LevelRun {
public:
    // The engine needs its PhysicsWorld (and Renderer, if any) already added.
    LevelRun(Engine& engine, const LevelData& data, const std::string& carId, bool autopilot, std::string& error);
    ~LevelRun();

    bool Ok() const { return car != nullptr; }
    // Call after every frame; decides the outcome once.
    LevelRunState Update();
    // Puts the car back on the start platform, at rest, with no path following, and starts
    // the clock again; stops a finish celebration and gives the view back to the chase camera.
    void Restart();
    // The chase camera on the car, registered for the track's camera volumes (its lens
    // carries the audio listener). Made once; later calls return the same camera.
    VelkCamera* AddChaseCamera();
    // The finish: confetti on the finish platform and the win shot, a camera at the
    // platform's camera spot following the car (the chase camera is switched off meanwhile).
    // Does nothing before the finish volume has recorded a contact.
    void PlayFinishCelebration();
    // The finish platform (its contact fields are filled when the car enters the volume).
    LandingPlatform* Finish() const;
    LevelRunState State() const { return state; }
    // Seconds of game time since the car was placed.
    double Elapsed() const;
    // Game time at which the car entered the finish volume.
    double FinishTime() const { return finishTime; }
    float Progress() const;

    const LevelData& data;
    BuiltLevel built;
    SceneObject* car = nullptr;
    Velk_CarController* controller = nullptr;
    LevelAutopilot* autopilot = nullptr;
    VelkCamera* chase = nullptr;
    SceneObject* skidmarks = nullptr;     // draws the wheels' skid marks on the track
    SceneObject* winCamera = nullptr;     // while the win shot runs
    WinCameraShot* winShot = nullptr;

private:
    Engine& engine;
    Vec3 startPosition{0.0f};
    Quat startRotation{1, 0, 0, 0};
    double startTime = 0.0;
    double finishTime = -1.0;
    LevelRunState state = LevelRunState::Driving;
    std::shared_ptr<bool> finishFlag, loseFlag, sunkFlag;
    uint64_t loseListener = 0;
};

}  // namespace vantor
