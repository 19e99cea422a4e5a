#pragma once
// Headless driving scenarios on a flat test ground: the `vantor drive` tool and the car's
// handling tests run the same code.
#include <string>
#include <vector>

namespace vantor {

struct VelkDriveEvent {
    std::string event;  // "shift", "top", "stop", "circle"
    int gear = 0;       // shift: the gear shifted into, 1-based; -1 = reverse
    float time = 0.0f;  // seconds since the scenario's inputs began
    float speed = 0.0f; // km/h (top: signed along the car's heading)
    float distance = 0.0f;
    float radius = 0.0f;
    float slip = 0.0f;    // circle: mean sideways slip of the four wheels
    float spread = 0.0f;  // circle: relative spread of the distance to the circle's centre
    // crash: "impact" (speed, hits, sounds, sparks), "dent" (moved, still, outside, outwards),
    // "repair" (time, error), "scrape" (sparks, distance, rate)
    int hits = 0, sounds = 0, sparks = 0;
    int moved = 0, still = 0, outside = 0, outwards = 0;
    float error = 0.0f;  // repair: largest distance of a vertex from its undamaged place (m)
    float rate = 0.0f;   // scrape: sparks per metre of trail
};

struct VelkDriveOptions {
    std::string scenario;
    std::string car = "car_1";
    float seconds = 0.0f;  // 0 = the scenario's own length
};

struct VelkDriveReport {
    std::vector<VelkDriveEvent> events;
    std::string error;  // empty when the scenario ran
    float seconds = 0.0f;
};

class Engine;

// The layer of that name; a free one is named so when the game has not named it.
int EnsureVelkLayer(const char* name);
// A flat ground on layer: 1000 m wide, from 500 m behind the start to 3300 m ahead.
void BuildVelkTestGround(Engine& engine, int layer);
class PhysicsWorld;
// What every drive scenario starts from: the default vehicle settings and ground materials
// with the content's vehicle settings read over them, a physics world with gravity and the
// test ground. False with the error when the settings file does not read.
bool SetUpVelkTestWorld(Engine& engine, PhysicsWorld*& world, std::string& error);

const std::vector<std::string>& VelkDriveScenarioNames();
bool IsVelkDriveScenario(const std::string& name);
VelkDriveReport RunVelkDrive(const VelkDriveOptions& options);
// The crash scenario (content/builders/VelkCrashScenario.cpp).
void RunVelkCrash(const VelkDriveOptions& options, VelkDriveReport& report);
std::string FormatVelkDriveEvent(const VelkDriveEvent& e, bool json);

}  // namespace vantor
