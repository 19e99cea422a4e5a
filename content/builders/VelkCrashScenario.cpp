// `vantor drive crash`: a catalogue car, finished by the car builder, driven into a wall at
// 60 km/h (dents, crash sound, sparks, then a repair), and then along a wall (the scrape's
// spark trail).
#include <cmath>
#include <memory>
#include <set>

#include "content/builders/VelkCarTemplates.h"
#include "content/builders/VelkDriveScenario.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/time/Engine.h"
#include "game/frontend/ArchiveAssetCollection.h"
#include "game/vehicle/SparkSlidingParticle.h"
#include "game/vehicle/VelkGroundMaterials.h"
#include "game/vehicle/Velk_CarBuilder.h"
#include "game/vehicle/Velk_CarController.h"
#include "game/vehicle/Velk_Settings.h"

namespace vantor {

namespace {

constexpr int kFramesPerSecond = 60;

// Watches the car's collision reports and its effects, after the car's own work.
class CrashProbe : public Component {
public:
    // Null until SetupCrash fills it in; the callbacks do nothing before that.
    Velk_CarController* car = nullptr;
    int hardHits = 0;
    // The first hard hit copies lastSpeed, stored at the latest physics step, into impactSpeed.
    // The negative start value means no hit yet, so later hits leave the first reading alone.
    float lastSpeed = 0.0f, impactSpeed = -1.0f;
    std::vector<Vec3> contactsLocal;  // in the body mesh's frame
    std::vector<Vec3> normalsLocal;
    const Transform* meshFrame = nullptr;
    int sparkBursts = 0;
    bool sparkWasPlaying = false;
    // Keyed by object address, so a sound source seen again frame after frame is counted once.
    std::set<const SceneObject*> crashSounds;

    void OnCollisionBegin(const Collision& c) override {
        // Contacts softer than the controller's own minimumCollisionForce are ignored, so the
        // probe counts by the same threshold value the car holds.
        if (!car || c.contacts.empty() || Math::Magnitude(c.relativeVelocity) < car->minimumCollisionForce) return;
        ++hardHits;
        if (impactSpeed < 0.0f) impactSpeed = lastSpeed;
        for (const ContactPoint& p : c.contacts)
            if (meshFrame) {
                // Points and normals are stored in the mesh's frame at the moment of the hit.
                // Crash compares them with mesh vertices later, when the car has moved, so world
                // positions would no longer match.
                contactsLocal.push_back(meshFrame->InverseTransformPoint(p.point));
                normalsLocal.push_back(meshFrame->InverseTransformDirection(p.normal));
            }
    }
    void OnPhysicsStep() override {
        if (car) lastSpeed = car->speed;
    }
    void OnAfterFrame() override {
        if (!car) return;
        bool playing = !car->contactSparkeList.empty() && car->contactSparkeList[0] && car->contactSparkeList[0]->IsPlaying();
        // Counts the change from silent to playing, not the frames spent playing: an effect that
        // plays for 30 frames adds one, and one that stops and starts again adds two.
        if (playing && !sparkWasPlaying) ++sparkBursts;
        sparkWasPlaying = playing;
        if (Transform* holder = car->GetTransform().Find("All Audio Sources"))
            for (Transform* t : holder->Children())
                if (t->Owner().name == "Crash Sound AudioSource") crashSounds.insert(&t->Owner());
    }
};

struct CrashRig {
    Engine engine;
    PhysicsWorld* world = nullptr;
    SceneObject* car = nullptr;
    Velk_CarController* controller = nullptr;
    RigidBody* body = nullptr;
    CrashProbe* probe = nullptr;
};

// Builds world, wall and car in that order, then finishes the car and attaches the probe. On
// false, error holds the reason and the rig may be half filled, so callers must return without
// using its pointers.
bool SetupCrash(CrashRig& rig, const std::string& carId, const Vec3& start, const Quat& rotation, const Vec3& wallCentre,
                const Vec3& wallSize, std::string& error) {
    if (!SetUpVelkTestWorld(rig.engine, rig.world, error)) return false;
    SceneObject* wall = rig.engine.CreateObject("Wall");
    wall->GetTransform().SetPosition(wallCentre);
    wall->AddComponent<BoxCollider>()->size = wallSize;

    const ArchiveAssetCollection& catalogue = ArchiveAssetCollection::Instance();
    if (!catalogue.GetCars(carId)) {
        error = "no car \"" + carId + "\"";
        return false;
    }
    // The templates must be registered before Instantiate, which looks the car up by its id.
    catalogue.RegisterCarTemplates(rig.engine);
    rig.car = rig.engine.Instantiate(carId, start, rotation);
    rig.controller = rig.car ? rig.car->GetComponent<Velk_CarController>() : nullptr;
    rig.body = rig.car ? rig.car->GetComponent<RigidBody>() : nullptr;
    if (!rig.controller || !rig.body) {
        error = "car \"" + carId + "\" has no controller or body";
        return false;
    }
    Velk_CarBuilder::Instance()->Build(rig.controller);
    Velk_CarBuilder::EnableBuiltCar(rig.controller);
    rig.probe = rig.car->AddComponent<CrashProbe>();
    rig.probe->car = rig.controller;
    // Without a deformable mesh meshFrame stays null: hits are still counted, but no contact
    // points are kept.
    if (!rig.controller->deformableMeshFilters.empty() && rig.controller->deformableMeshFilters[0])
        rig.probe->meshFrame = &rig.controller->deformableMeshFilters[0]->GetTransform();
    rig.engine.RunFrames(90);  // engine start and the suspension settling
    return true;
}

// Drives the crash on a rig of its own and appends "impact", "dent" and "repair" to the report, in
// that order. The seconds limit the approach alone; coming to rest and healing have their own
// frame counts.
void Crash(const VelkDriveOptions& options, VelkDriveReport& report, float seconds) {
    auto rig = std::make_unique<CrashRig>();
    // The wall is 1 m thick and centred at z = 90, so its near face is at 89.5 m. It is 3 m high
    // around y = 1.5, so it stands on the ground at y = 0.
    if (!SetupCrash(*rig, options.car, {0.0f, 0.6f, 0.0f}, Math::Identity(), {0.0f, 1.5f, 90.0f}, {40.0f, 3.0f, 1.0f},
                    report.error))
        return;
    Velk_CarController& c = *rig->controller;
    // The dent measurement below reads element 0 of both lists, so an empty one must end the run
    // here.
    if (c.deformableMeshFilters.empty() || c.originalMeshData.empty()) {
        report.error = "the car has no deformable body";
        return;
    }
    const int frames = static_cast<int>(seconds * kFramesPerSecond);
    int i = 0;
    // Up to 60 km/h, then held there until the wall.
    for (; i < frames && rig->probe->hardHits == 0; ++i) {
        float err = 60.0f - c.speed;
        // Full gas below 57 km/h, then proportional around a base of 0.35: 59 km/h gives 0.45, 60
        // gives 0.35, and from 63.5 up the clamp holds it at zero.
        c.gasInput = c.speed < 57.0f ? 1.0f : Math::Clamp01(0.35f + err * 0.1f);
        c.brakeInput = 0.0f;
        rig->engine.RunFrames(1);
    }
    if (rig->probe->hardHits == 0) {
        report.error = "the car did not reach the wall";
        return;
    }
    for (int k = 0; k < 90; ++k, ++i) {  // 1.5 s to come to rest against it
        c.gasInput = 0.0f;
        c.brakeInput = 1.0f;
        rig->engine.RunFrames(1);
    }
    c.brakeInput = 0.0f;

    VelkDriveEvent impact;
    impact.event = "impact";
    impact.speed = rig->probe->impactSpeed;
    impact.hits = rig->probe->hardHits;
    impact.sounds = static_cast<int>(rig->probe->crashSounds.size());
    impact.sparks = rig->probe->sparkBursts;
    report.events.push_back(impact);

    // Which vertices moved, and were they the ones around the hit, pushed in?
    MeshRenderer* r = c.deformableMeshFilters[0].Get();
    const std::vector<Vec3>& orig = c.originalMeshData[0].meshVerts;
    // The same index means the same vertex in both lists. The loops stop at the shorter one, so a
    // difference in length cannot read past the end.
    const std::vector<Vec3>& now = r->mesh->Data().positions;
    VelkDriveEvent dent;
    dent.event = "dent";
    for (size_t v = 0; v < now.size() && v < orig.size(); ++v) {
        Vec3 d = now[v] - orig[v];
        // Moves under 1e-5 count as still, so rounding noise does not pass for damage.
        if (Math::Magnitude(d) < 1e-5f) {
            ++dent.still;
            continue;
        }
        ++dent.moved;
        // Each moved vertex is judged by the contact closest to its undamaged place. With no
        // contacts recorded, nearest stays infinite, so the vertex counts as outside but not as
        // outwards.
        float nearest = Math::Infinity, inward = 0.0f;
        for (size_t k = 0; k < rig->probe->contactsLocal.size(); ++k) {
            float dist = Math::Distance(orig[v], rig->probe->contactsLocal[k]);
            if (dist < nearest) {
                nearest = dist;
                // The sign tells the direction: along the contact normal is positive and counts as
                // pushed in, against it is negative. The tolerance below scales with
                // randomizeVertices: a value of 1 allows -0.005 before the vertex counts as
                // outwards.
                inward = Math::Dot(d, rig->probe->normalsLocal[k]);
            }
        }
        // The extra millimetre keeps vertices right on the edge of the radius from being counted
        // through rounding.
        if (nearest > c.damageRadius + 1e-3f) ++dent.outside;
        // The per-vertex wobble may turn the smallest moves at the rim of a dent sideways.
        if (inward < -2.5f * c.randomizeVertices / 500.0f) ++dent.outwards;
    }
    report.events.push_back(dent);

    c.repairNow = true;
    float t0 = static_cast<float>(rig->engine.GetTime().time);
    // Healing is spread over frames, so the engine must keep running until repairNow reads false
    // again. After 600 frames, 10 s, the wait ends and the flag still being set is reported as an
    // error.
    for (int k = 0; k < 10 * kFramesPerSecond && c.repairNow; ++k) rig->engine.RunFrames(1);
    VelkDriveEvent repair;
    repair.event = "repair";
    repair.time = static_cast<float>(rig->engine.GetTime().time) - t0;
    // The positions are read again through the mesh, and the largest leftover distance is kept, so
    // one badly healed vertex shows even if the rest are exact.
    for (size_t v = 0; v < now.size() && v < orig.size(); ++v)
        repair.error = std::max(repair.error, Math::Distance(r->mesh->Data().positions[v], orig[v]));
    if (c.repairNow) report.error = "the body did not heal";
    report.events.push_back(repair);
}

// Uses a fresh rig, so damage from the head-on crash cannot affect the trail. The wall is 2 m wide
// around x = 4, which puts its face at x = 3, and it runs from z = 0 to z = 300.
void Scrape(const VelkDriveOptions& options, VelkDriveReport& report) {
    auto rig = std::make_unique<CrashRig>();
    // A long wall on the car's right; the car leans on it while it drives along.
    if (!SetupCrash(*rig, options.car, {0.0f, 0.6f, 0.0f}, Math::Identity(), {4.0f, 1.5f, 150.0f}, {2.0f, 3.0f, 300.0f},
                    report.error))
        return;
    Velk_CarController& c = *rig->controller;
    // A fixed 480 frames; the seconds option does not change this part.
    for (int k = 0; k < 8 * kFramesPerSecond; ++k) {
        c.gasInput = c.speed < 70.0f ? 1.0f : 0.3f;
        // A light, constant steer to the right keeps the body pressed against the wall instead of
        // bouncing off once.
        c.handSteerInput = 0.25f;
        rig->engine.RunFrames(1);
    }
    VelkDriveEvent e;
    e.event = "scrape";
    if (SparkSlidingParticle* trail = c.slidingSparkVFX.Get()) {
        e.sparks = trail->emittedCount;
        e.distance = trail->emittedDistance;
        // A trail of zero length reports a rate of 0 instead of dividing by zero: 120 sparks over
        // 40 m give 3 per metre.
        e.rate = e.distance > 0.0f ? static_cast<float>(e.sparks) / e.distance : 0.0f;
    }
    report.events.push_back(e);
    // The event is already in the report by now, so a failed scrape still shows its zeros. A car
    // without a trail effect ends here too.
    if (e.sparks == 0) report.error = "the scrape drew no sparks";
}

}  // namespace

void RunVelkCrash(const VelkDriveOptions& options, VelkDriveReport& report) {
    Crash(options, report, options.seconds > 0.0f ? options.seconds : 20.0f);
    // An error in the first part skips the scrape, so the report keeps the first reason.
    if (report.error.empty()) Scrape(options, report);
}

}  // namespace vantor
