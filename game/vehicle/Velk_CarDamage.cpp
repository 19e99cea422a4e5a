// The car's reaction to impacts: dents in the body around a hard hit and their healing,
// sparks at the impact and along scraping contacts, and the crash sound.
#include <cmath>

#include "engine/math/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/time/Engine.h"
#include "engine/time/Time.h"
#include "game/vehicle/SparkSlidingParticle.h"
#include "game/vehicle/Velk_CarController.h"
#include "game/vehicle/Velk_Settings.h"

namespace vantor {

// Keeps a mesh list that was filled beforehand. An empty list is filled from the car's child
// renderers, leaving out the four wheel transforms and whatever hangs under them, since those
// parts turn and must not be dented. The rest shape is taken last, once the list is final.
void Velk_CarController::DamageInit() {
    if (!meshDeformable) return;
    if (deformableMeshFilters.empty()) {
        const Transform* wheels[4] = {
            FrontLeftWheelTransform ? &FrontLeftWheelTransform->GetTransform() : nullptr,
            FrontRightWheelTransform ? &FrontRightWheelTransform->GetTransform() : nullptr,
            RearLeftWheelTransform ? &RearLeftWheelTransform->GetTransform() : nullptr,
            RearRightWheelTransform ? &RearRightWheelTransform->GetTransform() : nullptr};
        for (MeshRenderer* r : Owner().GetComponentsInChildren<MeshRenderer>(true)) {
            bool underWheel = false;
            for (const Transform* w : wheels)
                underWheel = underWheel || (w && (&r->GetTransform() == w || r->GetTransform().IsChildOf(w)));
            if (!underWheel && r->mesh) deformableMeshFilters.emplace_back(r);
        }
    }
    LoadOriginalMeshData();
}

// Takes the present vertex positions as the shape that healing returns to, so calling this on a
// dented car makes the dents permanent. Both lists run in parallel: entry m here belongs to entry
// m of deformableMeshFilters.
void Velk_CarController::LoadOriginalMeshData() {
    originalMeshData.clear();
    for (auto& ref : deformableMeshFilters) {
        MeshRenderer* r = ref.Get();
        if (r && r->mesh) {
            // Dents belong to this car: a mesh shared with other cars (or other parts) gets
            // its own copy first.
            r->mesh = std::make_shared<Mesh>(r->mesh->Data());
            originalMeshData.push_back({r->mesh->Data().positions});
        } else {
            // An empty entry holds the place of a missing renderer or mesh, so the indices after
            // it still match.
            originalMeshData.push_back({});
        }
    }
}

// Moves the vertices near each contact along localVector, which OnCollisionBegin must have set for
// this hit. The push fades linearly with distance: with a radius of 0.5, a vertex 0.25 away and a
// cos of 0.8, the factor is 0.5 * 0.8 = 0.4.
void Velk_CarController::DeformMesh(Mesh& mesh, const std::vector<Vec3>& originalMesh, const Collision& collision,
                                    float cos, const Transform& meshTransform, const Quat& rotation) {
    std::vector<Vec3>& verts = mesh.Edit().positions;
    const float r = damageRadius;
    const float r2 = r * r;
    for (const ContactPoint& contact : collision.contacts) {
        // The contact is brought into the mesh's own space, so damageRadius is measured in mesh
        // units and a scaled mesh is dented over a different world distance.
        const Vec3 q = meshTransform.InverseTransformPoint(contact.point);
        for (size_t i = 0; i < verts.size(); ++i) {
            Vec3& p = verts[i];
            const Vec3 dp = q - p;
            const float d2 = Math::Dot(dp, dp);
            if (d2 > r2) continue;
            Vec3 u = localVector * ((r - std::sqrt(d2)) / r * cos);
            // A fixed wobble per vertex, so a dent crumples instead of moving as one sheet.
            Vec3 wobble(std::sin(p.y * 1000.0f), std::sin(p.z * 1000.0f), std::sin(p.x * 100.0f));
            // The wobble is normalised, so it adds the same length wherever the vertex lies within
            // the radius: randomizeVertices of 1 gives 0.002. A vertex at the origin has three
            // zero sines, and the test keeps that zero vector from being normalised.
            if (Math::SqrMagnitude(wobble) > 0.0f) u += Math::Normalize(wobble) * (randomizeVertices / 500.0f);
            p += rotation * u;
            // The cap is measured from the rest shape, not from the last hit, so repeated hits
            // cannot push a vertex further than maximumDamage from where it began. A maximum of
            // zero or less turns the cap off.
            if (maximumDamage > 0.0f && i < originalMesh.size()) {
                const Vec3& o = originalMesh[i];
                Vec3 off = p - o;
                if (Math::SqrMagnitude(off) > maximumDamage * maximumDamage)
                    p = o + Math::Normalize(off) * maximumDamage;
            }
        }
    }
    mesh.Edit().RecalculateNormals();
    mesh.MarkChanged();
}

// Does one healing step per call while repairNow is set. It assumes the work is finished, and a
// mesh with a vertex still too far off takes that back, so the next call goes on.
void Velk_CarController::Damage() {
    if (!repairNow || repaired) return;
    repaired = true;
    if (meshDeformable) {
        // The share of the remaining way covered in this step: a frame of 1/60 s gives 0.1, so a
        // vertex 10 cm off moves 1 cm first, then 0.9 cm. Healing therefore slows towards the end
        // and needs the distance limit below to finish.
        const float k = Time::DeltaTime() * 6.0f;
        const float limit2 = minimumVertDistanceForDamagedMesh * minimumVertDistanceForDamagedMesh;
        for (size_t m = 0; m < deformableMeshFilters.size() && m < originalMeshData.size(); ++m) {
            MeshRenderer* r = deformableMeshFilters[m].Get();
            if (!r || !r->mesh) continue;
            std::vector<Vec3>& verts = r->mesh->Edit().positions;
            const std::vector<Vec3>& orig = originalMeshData[m].meshVerts;
            bool far = false;
            for (size_t i = 0; i < verts.size() && i < orig.size(); ++i) {
                verts[i] += (orig[i] - verts[i]) * k;
                // Measured after the move and against a squared limit, which saves a square root
                // per vertex.
                if (Math::SqrMagnitude(orig[i] - verts[i]) >= limit2) far = true;
            }
            if (far) repaired = false;
        }
        if (repaired) {
            // The last fraction of a millimetre goes at once: a healed body is the body it was.
            for (size_t m = 0; m < deformableMeshFilters.size() && m < originalMeshData.size(); ++m)
                if (MeshRenderer* r = deformableMeshFilters[m].Get(); r && r->mesh)
                    r->mesh->Edit().positions = originalMeshData[m].meshVerts;
        }
        for (auto& ref : deformableMeshFilters)
            if (MeshRenderer* r = ref.Get(); r && r->mesh) {
                // Normals follow the vertices at each healing step, otherwise the lighting would
                // still show the old dent.
                r->mesh->Edit().RecalculateNormals();
                r->mesh->MarkChanged();
            }
    }
    if (repaired) repairNow = false;
}

// Returns the first stored point closer than maxDistance in the order they were added, not the
// nearest one: with points 4 cm and 1 cm away and a limit of 5 cm, the earlier entry wins. The
// result is -1 when none is close enough.
int Velk_CarController::GetClosedPoint(const Vec3& localPosition, float maxDistance) const {
    for (size_t i = 0; i < slideCollisionPoints.size(); ++i)
        if (Math::Distance(slideCollisionPoints[i].localPosition, localPosition) < maxDistance) return static_cast<int>(i);
    return -1;
}

Sequence Velk_CarController::ContactParticle() {
    co_await WaitSeconds(1.5f);
    if (SceneObject* holder = allContactParticles.Get()) holder->SetActive(false);
}

void Velk_CarController::CollisionParticles(const Vec3& contactPoint) {
    if (SceneObject* holder = allContactParticles.Get()) holder->SetActive(true);
    // The timer of an earlier hit is stopped first; left running, it would switch the holder off
    // in the middle of the new sparks. The holder thus stays on until 1.5 seconds after the latest
    // hit.
    if (contactCo) StopSequence(contactCo);
    contactCo = StartSequence(ContactParticle());
    for (auto& ref : contactSparkeList) {
        ParticleSystem* fx = ref.Get();
        if (!fx) continue;
        // Ends at the first effect still playing and leaves the ones after it as they are.
        if (fx->IsPlaying()) break;
        fx->GetTransform().SetPosition(contactPoint);
        fx->emissionEnabled = true;
        fx->Play();
    }
}

// A contact slower than minimumCollisionForce is dropped here before it can cause sound, sparks,
// dents or slide points. The dents have a second, stricter test further down.
void Velk_CarController::OnCollisionBegin(const Collision& collision) {
    if (collision.contacts.empty()) return;
    if (Math::Magnitude(collision.relativeVelocity) < minimumCollisionForce) return;
    const ContactPoint& first = collision.contacts.front();
    Velk_Settings& settings = VelkSettings ? *VelkSettings : Velk_Settings::Instance();

    const Transform* parent = GetTransform().Parent();
    // A hit taken by a collider on the car's direct parent makes no crash sound, but still gives
    // sparks and dents.
    const bool ownParent = parent && first.thisCollider && &first.thisCollider->GetTransform() == parent;
    if (!settings.crashClips.empty() && !ownParent) {
        const auto& clips = settings.crashClips;
        crashSound = NewAudioSource(Owner(), "Crash Sound AudioSource", 5.0f, 20.0f, settings.maxCrashSoundVolume,
                                    clips[size_t(Random::Range(0, static_cast<int>(clips.size())))], false, true, true);
        if (crashSound) {
            crashSound->mixerGroup = "Car";
            if (!crashSound->IsPlaying()) crashSound->Play();
        }
    }

    CollisionParticles(first.point);

    if (useDamage) {
        // Hits from straight below or above (landings) count for little.
        Vec3 v = collision.relativeVelocity * (1.0f - std::fabs(Math::Dot(GetTransform().Up(), first.normal)));
        float vl = Math::Magnitude(v);
        // The cosine between impact and surface normal, so a glancing hit dents less. A zero
        // vector has no direction and is kept out of the division.
        float c = vl > 0.0f ? std::fabs(Math::Dot(first.normal, v / vl)) : 0.0f;
        if (vl * c >= minimumCollisionForce) {
            // Damage returns at once while this is true, so a new dent has to clear it before
            // healing can run.
            repaired = false;
            // Set before the mesh loop because DeformMesh reads it: a speed of 10 with a
            // multiplier of 1 gives a push of 0.2 before falloff.
            localVector = GetTransform().InverseTransformDirection(v) * damageMultiplier / 50.0f;
            if (meshDeformable) {
                // The rest shape must exist before the first vertex moves, and the loop below
                // indexes both lists with the same number.
                if (originalMeshData.size() != deformableMeshFilters.size()) LoadOriginalMeshData();
                for (size_t m = 0; m < deformableMeshFilters.size(); ++m) {
                    MeshRenderer* r = deformableMeshFilters[m].Get();
                    if (!r || !r->mesh) continue;
                    // A mesh that had no stored shape takes its present one as the rest shape.
                    if (originalMeshData[m].meshVerts.empty()) originalMeshData[m].meshVerts = r->mesh->Data().positions;
                    DeformMesh(*r->mesh, originalMeshData[m].meshVerts, collision, c, r->GetTransform(), rot);
                }
            }
        }
    }

    if (slidingSparkAvailable) {
        const Vec3 bodyVelocity = rigid ? rigid->Velocity() : Vec3(0.0f);
        for (const ContactPoint& contact : collision.contacts) {
            // The position in the car's space lets OnCollisionStay recognise the same scrape after
            // the car has moved on.
            slideCollisionPoints.push_back({contact.point, GetTransform().InverseTransformPoint(contact.point), true});
            if (SparkSlidingParticle* trail = slidingSparkVFX.Get()) {
                // A new contact has no earlier position, so the trail starts one physics step back
                // along the car's motion: 0.4 m at 20 m/s and a step of 0.02 s.
                trail->SetPosition(contact.point - bodyVelocity * Time::FixedDeltaTime());
                trail->EmitDistance(contact.point);
            }
        }
    }
}

void Velk_CarController::OnCollisionStay(const Collision& collision) {
    if (!slidingSparkAvailable) return;
    SparkSlidingParticle* trail = slidingSparkVFX.Get();
    for (const ContactPoint& contact : collision.contacts) {
        const Vec3 p = contact.point;
        const Vec3 l = GetTransform().InverseTransformPoint(p);
        // Points within 5 cm of each other on the body count as the same scrape.
        int i = GetClosedPoint(l, 0.05f);
        if (i < 0) {
            // A new point is only stored; its trail begins at the next step, when there are two
            // positions to join.
            slideCollisionPoints.push_back({p, l, true});
            continue;
        }
        SlideContactPoint& entry = slideCollisionPoints[size_t(i)];
        if (trail) {
            trail->SetPosition(entry.worldPosition);
            trail->EmitDistance(p);
        }
        // Overwritten after the trail has been drawn, so the next segment starts where this one
        // ended.
        entry = {p, l, true};
    }
}

}  // namespace vantor
