/*
 * Runs one named driving scenario without a display and returns its measurements as a list of
 * events. RunVelkDrive checks the name, and Setup builds a world, places one car and lets it
 * settle; a scenario function then writes the car's inputs and steps the engine a frame at a time.
 * During those steps a probe on the car records shifts and top speed into the rig's event list,
 * where the scenario adds its own results. The list is filtered into the report, and
 * FormatVelkDriveEvent turns each event into JSON or a sentence. The world and ground helpers are
 * also used by the crash scenario, which is handed its whole run.
 */
#include "content/builders/VelkDriveScenario.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "content/builders/VelkCarTemplates.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Layers.h"
#include "engine/time/Engine.h"
#include "game/vehicle/VelkGroundMaterials.h"
#include "game/vehicle/Velk_CarController.h"
#include "game/vehicle/Velk_Settings.h"
#include "game/vehicle/Velk_WheelCollider.h"

namespace vantor {

namespace {

// Watches the car after its own physics step (it is added last): gear changes with the
// speed that started them, and the samples the scenarios measure.
class DriveProbe : public Component {
public:
    Velk_CarController* car = nullptr;
    double t0 = -1.0;  // scenario start (fixed time); < 0 = not started
    std::vector<VelkDriveEvent>* events = nullptr;
    bool wasChanging = false;
    // Set when a shift is reported and cleared when the next one starts. It lets a new shift be
    // noticed even if changingGear never reads false between two steps.
    bool finishedSinceStart = false;
    // The gear index is zero-based, so 0 with direction 1 is first gear, forwards.
    int lastGear = 0;
    int lastDirection = 1;
    // Time and speed at the start of the shift in progress, held until the new gear shows and the
    // event can be written.
    float pendingTime = 0.0f, pendingSpeed = 0.0f;
    float topSpeed = 0.0f;

    float Now() const { return static_cast<float>(GetEngine().GetTime().fixedTime - t0); }

    void OnPhysicsStep() override {
        // Steps before t0 is set are skipped, so the settling time leaves no events and no top
        // speed.
        if (!car || t0 < 0.0) return;
        // A finished shift is reported first: the gearbox may start the next one in this
        // very step, and that start must not be mistaken for the old one.
        if (car->currentGear != lastGear || car->direction != lastDirection) {
            VelkDriveEvent e;
            e.event = "shift";
            // Index 1 is reported as gear 2; reverse is -1 whatever the index says.
            e.gear = car->direction == -1 ? -1 : car->currentGear + 1;
            e.time = pendingTime;
            e.speed = pendingSpeed;
            if (events) events->push_back(e);
            lastGear = car->currentGear;
            lastDirection = car->direction;
            finishedSinceStart = true;
        }
        // Two cases start a shift: changingGear has just turned true, or it is still true but the
        // previous shift was finished. In back-to-back shifts the block above reports the first
        // with its own start values, and this one then overwrites them for the second.
        if (car->changingGear && (!wasChanging || finishedSinceStart)) {
            pendingTime = Now();
            pendingSpeed = car->speed;
            finishedSinceStart = false;
        }
        wasChanging = car->changingGear;
        topSpeed = std::max(topSpeed, car->speed);
    }
};

// The probe keeps a pointer to events, so a rig must stay where it is once Setup has run.
struct Rig {
    Engine engine;
    PhysicsWorld* world = nullptr;
    SceneObject* car = nullptr;
    Velk_CarController* controller = nullptr;
    RigidBody* body = nullptr;
    DriveProbe* probe = nullptr;
    std::vector<VelkDriveEvent> events;

    float FixedNow() const { return static_cast<float>(engine.GetTime().fixedTime); }
    // Velocity along the car's own forward axis in m/s, negative when it rolls backwards, which a
    // plain speed would not tell.
    float LocalForward() const {
        return car->GetTransform().InverseTransformDirection(body->Velocity()).z;
    }
};

// Prepares the rig up to the moment the inputs begin. On false the rig's pointers may be null and
// error says why.
bool Setup(Rig& rig, const std::string& carId, std::string& error) {
    if (!SetUpVelkTestWorld(rig.engine, rig.world, error)) return false;

    std::vector<std::string> errors;
    auto defs = LoadVelkCarDefinitions(VelkCarContentDir(), errors);
    const VelkCarDefinition* def = nullptr;
    // The loop does not stop at a match, so the last definition with this id wins.
    for (const auto& s : defs)
        if (s.id == carId) def = &s;
    if (!def) {
        error = "no car \"" + carId + "\"";
        // Load errors are added because a definition that failed to read may be why the id is
        // missing. If the car is found, they are not reported.
        for (auto& e : errors) error += "\n" + e;
        return false;
    }
    RegisterVelkCarTemplates(rig.engine, {*def});
    rig.car = rig.engine.Instantiate(carId, Vec3(0.0f, 0.6f, 0.0f), Math::Identity());
    rig.controller = rig.car ? rig.car->GetComponent<Velk_CarController>() : nullptr;
    rig.body = rig.car ? rig.car->GetComponent<RigidBody>() : nullptr;
    if (!rig.controller || !rig.body) {
        error = "car \"" + carId + "\" has no controller or body";
        return false;
    }
    rig.probe = rig.car->AddComponent<DriveProbe>();
    rig.probe->car = rig.controller;
    rig.probe->events = &rig.events;
    // Let the engine start (1 s) and the suspension settle before the inputs begin.
    rig.engine.RunFrames(90);
    // Setting t0 starts the probe's recording, so time zero is the first moment after settling.
    rig.probe->t0 = rig.engine.GetTime().fixedTime;
    return true;
}

constexpr int kFramesPerSecond = 60;

// Full gas for the whole run with the steering untouched. It adds "top", then "hundred" if that
// speed was reached, then "straight".
void Launch(Rig& rig, float seconds) {
    auto& c = *rig.controller;
    int frames = static_cast<int>(seconds * kFramesPerSecond);
    const Vec3 start = rig.body->Position();
    const Vec3 heading = rig.car->GetTransform().Forward();
    float hundred = -1.0f;
    for (int i = 0; i < frames; ++i) {
        c.gasInput = 1.0f;
        rig.engine.RunFrames(1);
        // Checked once per frame, so the time is exact to about 1/60 s. The negative start value
        // keeps the first crossing and also marks a car that never got there.
        if (hundred < 0.0f && c.speed >= 100.0f) hundred = rig.probe->Now();
    }
    rig.events.push_back({"top", 0, rig.probe->Now(), rig.probe->topSpeed});
    if (hundred >= 0.0f) {
        VelkDriveEvent e;
        e.event = "hundred";
        e.time = hundred;
        rig.events.push_back(e);
    }
    // How far the car wandered off the line it started on, hands off the wheel.
    Vec3 d = rig.body->Position() - start;
    d.y = 0.0f;
    VelkDriveEvent e;
    e.event = "straight";
    // Removing the part along the heading leaves the sideways part. With heading (0, 0, 1) and d =
    // (3, 0, 400) the car is 3 m off the line after 400 m.
    e.distance = Math::Magnitude(d - heading * Math::Dot(d, heading));
    // For "straight" the speed field carries metres along the line, not km/h; the formatter relies
    // on this.
    e.speed = Math::Dot(d, heading);
    rig.events.push_back(e);
}

// Speeds up to 100 km/h, then brakes to rest. Both phases share the counter i and one frame
// budget: if 12 of 40 seconds go into speeding up, 28 are left for stopping.
bool Brake(Rig& rig, float seconds, std::string& error) {
    auto& c = *rig.controller;
    int frames = static_cast<int>(seconds * kFramesPerSecond);
    int i = 0;
    for (; i < frames && c.speed < 100.0f; ++i) {
        c.gasInput = 1.0f;
        rig.engine.RunFrames(1);
    }
    if (c.speed < 100.0f) {
        error = "did not reach 100 km/h";
        return false;
    }
    Vec3 start = rig.body->Position();
    float t0 = rig.probe->Now();
    // The car may be slightly above 100 km/h when braking starts, so the real figure is kept for
    // the event.
    float from = c.speed;
    for (; i < frames; ++i) {
        c.gasInput = 0.0f;
        c.brakeInput = 1.0f;
        rig.engine.RunFrames(1);
        // The controller's speed includes the fixed extra gravity of the step (0.7 km/h at
        // rest), so rest is judged on the ground-plane velocity.
        Vec3 v = rig.body->Velocity();
        // 0.15 m/s is 0.54 km/h, less than the 0.7 km/h the controller shows at rest, so a test on
        // its speed could miss the stop.
        if (std::hypot(v.x, v.z) < 0.15f) {
            Vec3 d = rig.body->Position() - start;
            d.y = 0.0f;
            VelkDriveEvent e;
            e.event = "stop";
            e.distance = Math::Magnitude(d);
            e.time = rig.probe->Now() - t0;
            e.speed = from;
            rig.events.push_back(e);
            c.brakeInput = 0.0f;
            return true;
        }
    }
    error = "did not stop";
    return false;
}

// Reaches 60 km/h, applies full steer, and fits a circle to the positions on the ground plane. It
// returns false with an error if there are too few samples or the path does not curve.
bool Circle(Rig& rig, float seconds, std::string& error) {
    auto& c = *rig.controller;
    const float target = 60.0f;
    int frames = static_cast<int>(seconds * kFramesPerSecond);
    float integral = 0.3f;
    auto hold = [&] {
        float error = target - c.speed;
        // The integral slowly learns the gas that cornering needs, by 0.002 per km/h of error each
        // frame. The clamp stops it from growing beyond what the pedal can give, which would cause
        // a long overshoot.
        integral = Math::Clamp(integral + error * 0.002f, 0.0f, 1.0f);
        // From an integral of 0.3 and 2 km/h too slow, the integral becomes 0.304 and the gas
        // 0.504. The brake joins in above 68 km/h.
        c.gasInput = Math::Clamp01(integral + error * 0.1f);
        c.brakeInput = c.speed > target + 8.0f ? 0.3f : 0.0f;
    };
    int i = 0;
    for (; i < frames && c.speed < target; ++i) {
        c.gasInput = 1.0f;
        rig.engine.RunFrames(1);
    }
    // Full steer; settle for a third of the time, then measure.
    int settle = i + (frames - i) / 3;
    std::vector<Vec2> samples;
    double slipSum = 0.0, speedSum = 0.0;
    int slipCount = 0;
    for (; i < frames; ++i) {
        c.handSteerInput = 1.0f;
        hold();
        rig.engine.RunFrames(1);
        // Frames before settle still hold a changing radius and would spoil the fit. With 1440
        // frames and 60 km/h reached at frame 300, settle is 680 and 760 samples remain.
        if (i >= settle) {
            Vec3 p = rig.body->Position();
            samples.emplace_back(p.x, p.z);
            float s = 0.0f;
            for (auto& w : c.allWheelColliders)
                if (w) s += std::fabs(w->wheelHit.sidewaysSlip);
            // This is the mean over the wheel list. Null entries add no slip but still count in
            // the divisor, and an empty list divides by 1.
            slipSum += s / std::max<size_t>(c.allWheelColliders.size(), 1);
            speedSum += c.speed;
            ++slipCount;
        }
    }
    // At least half a second of samples is required. This also guarantees that slipCount and n are
    // not zero in the divisions below.
    if (samples.size() < 30) {
        error = "too short to measure a circle";
        return false;
    }
    // Algebraic circle fit: x^2 + y^2 + D x + E y + F = 0 by least squares.
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0, sxz = 0, syz = 0, sz = 0;
    const double n = static_cast<double>(samples.size());
    for (const Vec2& p : samples) {
        // Here z is the squared distance from the origin, the x^2 + y^2 of the equation, not the
        // world's z axis; that one is stored in y.
        double x = p.x, y = p.y, z = x * x + y * y;
        sx += x; sy += y; sxx += x * x; syy += y * y; sxy += x * y; sxz += x * z; syz += y * z; sz += z;
    }
    // Normal equations [sxx sxy sx; sxy syy sy; sx sy n] [D E F] = -[sxz syz sz].
    double A[3][4] = {{sxx, sxy, sx, -sxz}, {sxy, syy, sy, -syz}, {sx, sy, n, -sz}};
    // Gauss-Jordan elimination on the 3x4 system. Taking the largest remaining pivot in each
    // column limits rounding errors, as the sums differ greatly in size.
    for (int col = 0; col < 3; ++col) {
        int piv = col;
        for (int r = col + 1; r < 3; ++r)
            if (std::fabs(A[r][col]) > std::fabs(A[piv][col])) piv = r;
        std::swap(A[col], A[piv]);
        // A pivot near zero means the points do not determine a circle, as when the car stands
        // still or runs dead straight.
        if (std::fabs(A[col][col]) < 1e-12) {
            error = "the car did not turn";
            return false;
        }
        // Clearing the column above and below the pivot leaves a diagonal matrix, so each unknown
        // is then a single division.
        for (int r = 0; r < 3; ++r) {
            if (r == col) continue;
            double f = A[r][col] / A[col][col];
            for (int k = col; k < 4; ++k) A[r][k] -= f * A[col][k];
        }
    }
    double D = A[0][3] / A[0][0], E = A[1][3] / A[1][1], F = A[2][3] / A[2][2];
    // Completing the square gives centre (-D/2, -E/2) and squared radius cx^2 + cy^2 - F. For D =
    // -6, E = 0, F = -16 that is centre (3, 0) and 9 + 16 = 25, a radius of 5.
    double cx = -D / 2, cy = -E / 2;
    double r2 = cx * cx + cy * cy - F;
    // Written as a negation so that NaN is rejected too, since comparing it with zero is false.
    if (!(r2 > 0.0)) {
        error = "the car did not turn";
        return false;
    }
    // The fit supplies the centre; the reported radius is the mean distance of the samples from
    // it.
    double mean = 0.0;
    for (const Vec2& p : samples) mean += std::hypot(p.x - cx, p.y - cy);
    mean /= n;
    double var = 0.0;
    for (const Vec2& p : samples) {
        double d = std::hypot(p.x - cx, p.y - cy) - mean;
        var += d * d;
    }
    VelkDriveEvent e;
    e.event = "circle";
    e.radius = static_cast<float>(mean);
    // The standard deviation divided by the mean, so circles of different size compare: 0.5 m on a
    // 20 m circle is 0.025.
    e.spread = static_cast<float>(std::sqrt(var / n) / mean);
    e.slip = static_cast<float>(slipSum / slipCount);
    e.speed = static_cast<float>(speedSum / slipCount);
    e.time = rig.probe->Now();
    rig.events.push_back(e);
    return true;
}

// Holding the brake from rest makes the car back up. The fastest backward speed is the lowest
// signed value, so -5 m/s is reported as -18 km/h; a car that never moves back reports 0.
void Reverse(Rig& rig, float seconds) {
    auto& c = *rig.controller;
    int frames = static_cast<int>(seconds * kFramesPerSecond);
    float lowest = 0.0f;
    for (int i = 0; i < frames; ++i) {
        c.brakeInput = 1.0f;
        rig.engine.RunFrames(1);
        lowest = std::min(lowest, rig.LocalForward() * 3.6f);
    }
    rig.events.push_back({"top", 0, rig.probe->Now(), lowest});
}

float DefaultSeconds(const std::string& s) {
    if (s == "launch") return 45.0f;
    if (s == "brake") return 40.0f;
    if (s == "circle") return 24.0f;
    return 6.0f;
}

}  // namespace

// Calling it again with the same name returns the same layer, because the first call has named the
// slot. If no slot from 8 up is free, it falls back to layer 0.
int EnsureVelkLayer(const char* name) {
    int l = Layers::FromName(name);
    if (l >= 0) return l;
    // The game names its layers at start-up; a headless run takes the first free slots.
    for (int i = 8; i < Layers::Count; ++i)
        if (Layers::Name(i).empty()) {
            Layers::SetName(i, name);
            return i;
        }
    return 0;
}

bool SetUpVelkTestWorld(Engine& engine, PhysicsWorld*& world, std::string& error) {
    // The settings come first, so a file that does not read returns before anything is added to
    // the engine.
    if (!ResetAndLoadVelkVehicleSettings(error)) return false;
    int groundLayer = EnsureVelkLayer("Ground");
    EnsureVelkLayer("Track");
    world = engine.AddSystem<PhysicsWorld>();
    world->SetGravity({0.0f, -9.8f, 0.0f});
    BuildVelkTestGround(engine, groundLayer);
    return true;
}

void BuildVelkTestGround(Engine& engine, int layer) {
    // Tiles rather than one huge box: the wheels' sphere sweeps lose contact now and then
    // against a single box thousands of metres wide (seen from 1 km out), not against tiles.
    SceneObject* ground = engine.CreateObject("Test Ground");
    ground->SetLayer(layer);
    const float tile = 200.0f;
    for (int x = -2; x <= 2; ++x)
        for (int z = -2; z <= 16; ++z) {
            SceneObject* t = engine.CreateObject("Tile", &ground->GetTransform());
            t->SetLayer(layer);
            // A 2 m thick box centred at y = -1 has its top at y = 0. Centres from -400 to 400 in
            // x and from -400 to 3200 in z, plus half a tile, give the edges at -500, 500 and
            // 3300.
            t->GetTransform().SetPosition({x * tile, -1.0f, z * tile});
            auto* box = t->AddComponent<BoxCollider>();
            box->size = {tile, 2.0f, tile};
            box->material = VelkGroundMaterials::Material("Asphalt");
        }
}

const std::vector<std::string>& VelkDriveScenarioNames() {
    // RunVelkDrive accepts exactly these names and treats what is left after its tests as reverse,
    // so a new name here needs its own branch there.
    static const std::vector<std::string> names = {"launch", "brake", "circle", "reverse", "crash"};
    return names;
}

bool IsVelkDriveScenario(const std::string& name) {
    for (auto& n : VelkDriveScenarioNames())
        if (n == name) return true;
    return false;
}

// Failures are returned in report.error. Events gathered before a failure in the drive itself are
// still copied to the report.
VelkDriveReport RunVelkDrive(const VelkDriveOptions& options) {
    VelkDriveReport report;
    if (!IsVelkDriveScenario(options.scenario)) {
        report.error = "unknown scenario \"" + options.scenario + "\"";
        return report;
    }
    float seconds = options.seconds > 0.0f ? options.seconds : DefaultSeconds(options.scenario);
    report.seconds = seconds;
    if (options.scenario == "crash") {
        RunVelkCrash(options, report);
        return report;
    }
    auto rig = std::make_unique<Rig>();
    if (!Setup(*rig, options.car, report.error)) return report;
    const std::string& s = options.scenario;
    // The results of Brake and Circle are not used here, as both write the reason for a failure
    // straight into report.error.
    if (s == "launch") Launch(*rig, seconds);
    else if (s == "brake") Brake(*rig, seconds, report.error);
    else if (s == "circle") Circle(*rig, seconds, report.error);
    else Reverse(*rig, seconds);
    // Gear changes are the point of launch and reverse; elsewhere they are noise.
    for (auto& e : rig->events)
        if (e.event != "shift" || s == "launch" || s == "reverse") report.events.push_back(e);
    return report;
}

std::string FormatVelkDriveEvent(const VelkDriveEvent& e, bool json) {
    // Rounds to two decimals as a double, so that 0.1f is written as 0.1 and not with the digits
    // of its float error.
    auto r2 = [](float v) { return std::round(static_cast<double>(v) * 100.0) / 100.0; };
    if (json) {
        // The ordered type keeps the keys in the order they are set here; the plain json type
        // would sort them by name.
        nlohmann::ordered_json j;
        j["event"] = e.event;
        if (e.event == "shift") {
            j["gear"] = e.gear;
            j["time"] = r2(e.time);
            j["speed"] = r2(e.speed);
        } else if (e.event == "top") {
            j["speed"] = r2(e.speed);
            j["time"] = r2(e.time);
        } else if (e.event == "stop") {
            j["distance"] = r2(e.distance);
            j["time"] = r2(e.time);
            j["speed"] = r2(e.speed);
        } else if (e.event == "hundred") {
            j["time"] = r2(e.time);
        } else if (e.event == "straight") {
            j["sideways"] = r2(e.distance);
            j["along"] = r2(e.speed);
        } else if (e.event == "impact") {
            j["speed"] = r2(e.speed);
            j["hits"] = e.hits;
            j["sounds"] = e.sounds;
            j["sparks"] = e.sparks;
        } else if (e.event == "dent") {
            j["moved"] = e.moved;
            j["still"] = e.still;
            j["outside"] = e.outside;
            j["outwards"] = e.outwards;
        } else if (e.event == "repair") {
            j["time"] = r2(e.time);
            // Left unrounded: a leftover of 0.0004 m would turn into 0 with two decimals and hide
            // an incomplete repair.
            j["error"] = e.error;
        } else if (e.event == "scrape") {
            j["sparks"] = e.sparks;
            j["distance"] = r2(e.distance);
            j["rate"] = r2(e.rate);
        } else if (e.event == "circle") {
            j["radius"] = r2(e.radius);
            j["slip"] = r2(e.slip);
            j["speed"] = r2(e.speed);
            // A small ratio needs four decimals: 0.0253 would otherwise become 0.03.
            j["spread"] = std::round(static_cast<double>(e.spread) * 10000.0) / 10000.0;
        }
        return j.dump();
    }
    // snprintf cuts off longer text and still terminates it, so a long line cannot overrun the
    // buffer.
    char buf[160];
    if (e.event == "shift") {
        if (e.gear == -1)
            std::snprintf(buf, sizeof buf, "shift into reverse at %.2f s, %.1f km/h", e.time, e.speed);
        else
            std::snprintf(buf, sizeof buf, "shift into gear %d at %.2f s, %.1f km/h", e.gear, e.time, e.speed);
    } else if (e.event == "top") {
        std::snprintf(buf, sizeof buf, "top speed %.1f km/h", e.speed);
    } else if (e.event == "stop") {
        std::snprintf(buf, sizeof buf, "stopped from %.1f km/h in %.1f m and %.2f s", e.speed, e.distance, e.time);
    } else if (e.event == "hundred") {
        std::snprintf(buf, sizeof buf, "0-100 km/h in %.2f s", e.time);
    } else if (e.event == "straight") {
        std::snprintf(buf, sizeof buf, "%.2f m off the line after %.0f m", e.distance, e.speed);
    } else if (e.event == "impact") {
        std::snprintf(buf, sizeof buf, "hit the wall at %.1f km/h: %d hard hit(s), %d crash sound(s), %d spark burst(s)",
                      e.speed, e.hits, e.sounds, e.sparks);
    } else if (e.event == "dent") {
        std::snprintf(buf, sizeof buf,
                      "dent: %d vertices moved (%d outside the dent radius, %d outwards), %d did not move", e.moved,
                      e.outside, e.outwards, e.still);
    } else if (e.event == "repair") {
        std::snprintf(buf, sizeof buf, "repaired in %.2f s, largest distance from the undamaged body %.6f m", e.time,
                      e.error);
    } else if (e.event == "scrape") {
        std::snprintf(buf, sizeof buf, "scrape: %d sparks along %.2f m of trail (%.1f per metre)", e.sparks, e.distance,
                      e.rate);
    } else if (e.event == "circle") {
        std::snprintf(buf, sizeof buf, "circle of radius %.1f m at %.1f km/h, sideways slip %.2f, radius spread %.1f %%",
                      e.radius, e.speed, e.slip, e.spread * 100.0f);
    } else {
        // An event without a sentence of its own prints its bare name, so it is not lost.
        std::snprintf(buf, sizeof buf, "%s", e.event.c_str());
    }
    return buf;
}

}  // namespace vantor
