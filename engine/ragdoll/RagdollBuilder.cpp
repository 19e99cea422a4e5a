/*
 * Turns a list of muscle descriptions into physics bodies with colliders and joints, and parses
 * such a list from JSON. Both halves rest on one order: a muscle comes after some muscle of its
 * ancestor bones, because the builder looks for a parent among the muscles it has already made.
 * The reader enforces that order, with the hips first, and fills a local template that reaches the
 * caller when the whole document has passed. The builder does not check the order again; a muscle
 * for which it finds no ancestor simply gets no joint.
 */
#include "engine/ragdoll/RagdollBuilder.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/time/Engine.h"

namespace vantor {

// Works in one pass per muscle: object, collider, body, then a joint to an earlier muscle.
// Switching off collisions and calling Initiate wait until after the loop, since both need the
// complete set.
std::vector<Muscle> BuildMuscles(SceneObject& root, const RagdollTemplate& t, const Skeleton& skeleton, int layer) {
    std::vector<Muscle> muscles;
    Engine& engine = root.GetEngine();
    std::vector<Collider*> colliders;
    for (const MuscleTemplate& m : t.muscles) {
        Transform* bone = skeleton.Bone(m.bone);
        // A bone the skeleton lacks makes no muscle. Its descendants still connect, because the
        // parent search below climbs on to the next ancestor that did get one.
        if (!bone) continue;
        SceneObject* o = engine.CreateObject(std::string(HumanBones::Name(m.bone)), &root.GetTransform());
        o->tag = "Muscle";
        o->SetLayer(layer);
        o->GetTransform().SetPositionAndRotation(bone->Position(), bone->Rotation());
        // Offset to the far bone in this bone's own space. It stays zero when the template names
        // no far bone or the skeleton does not have it.
        Vec3 span(0.0f);
        if (m.toBone >= 0)
            if (Transform* to = skeleton.Bone(m.toBone)) span = bone->InverseTransformPoint(to->Position());
        Collider* col = nullptr;
        if (m.shape == MuscleShape::Capsule) {
            auto* c = o->AddComponent<CapsuleCollider>();
            float len = m.toBone >= 0 ? glm::length(span) : m.length;
            // A span of almost no length has no direction, so up stands in and the division by len
            // is avoided.
            Vec3 dir = m.toBone >= 0 && len > 1e-4f ? span / len : Vector3::up;
            Vec3 a = glm::abs(dir);
            // A capsule can lie along one of three axes, so the largest component decides: (0.1,
            // -0.9, 0.2) gives Y. On a tie between x and y, X loses.
            c->direction = a.x > a.y && a.x > a.z ? CapsuleCollider::X : (a.y >= a.z ? CapsuleCollider::Y : CapsuleCollider::Z);
            c->radius = m.radius;
            // The height stays a little above the two round ends together: radius 0.07 with length
            // 0.1 gives 0.15, while length 0.4 is kept as it is.
            c->height = std::max(len, 2.0f * m.radius + 0.01f);
            // Uses the true direction, not the snapped axis, so the middle of the capsule lies
            // halfway to the far bone even when the bone runs at a slant.
            c->center = dir * (len * 0.5f);
            col = c;
        } else if (m.shape == MuscleShape::Box) {
            auto* c = o->AddComponent<BoxCollider>();
            c->size = m.boxSize;
            c->center = m.toBone >= 0 ? span * 0.5f : m.center;
            // Stretched along y alone, and only upwards in size: a box 0.22 high with a span of
            // -0.4 in y becomes 0.4 high, while x and z keep the template's size.
            if (m.toBone >= 0) c->size.y = std::max(m.boxSize.y, std::fabs(span.y));
            col = c;
        } else {
            auto* c = o->AddComponent<SphereCollider>();
            c->radius = m.radius;
            c->center = m.center;
            col = c;
        }
        auto* rb = o->AddComponent<RigidBody>();
        // The floor keeps small parts from becoming very light: 60 times 0.001 would be 0.06 and
        // becomes 0.2. The bodies can therefore add up to more than totalMass.
        rb->mass = std::max(0.2f, t.totalMass * m.massFraction);
        rb->drag = 0.05f;
        rb->angularDrag = 0.5f;
        rb->maxAngularVelocity = 20.0f;
        rb->collisionDetection = CollisionDetection::Continuous;
        Muscle mu;
        mu.rigidbody = rb;
        mu.target = &bone->Owner();
        mu.boneType = m.bone;
        mu.group = m.group;
        // The nearest ancestor bone that has a muscle holds this one.
        for (int p = HumanBones::Parent(m.bone); p >= 0 && mu.parentIndex < 0; p = HumanBones::Parent(HumanBone(p)))
            for (size_t i = 0; i < muscles.size(); ++i)
                if (int(muscles[i].boneType) == p) mu.parentIndex = int(i);
        // Without a parent the body stays unjointed, as the hips do at the root of the chain.
        if (mu.parentIndex >= 0) {
            auto* j = o->AddComponent<JointComponent>();
            j->connectedBody = muscles[size_t(mu.parentIndex)].rigidbody.Get();
            // The object sits at its bone's position, so an anchor at its origin makes the part
            // turn about the bone itself.
            j->anchor = Vec3(0.0f);
            j->axis = m.axis;
            j->secondaryAxis = m.secondaryAxis;
            j->angularXMotion = j->angularYMotion = j->angularZMotion = JointMotion::Limited;
            j->lowAngularXLimit = m.lowX;
            j->highAngularXLimit = m.highX;
            j->angularYLimit = m.limitY;
            j->angularZLimit = m.limitZ;
            mu.joint = j;
        }
        muscles.push_back(mu);
        colliders.push_back(col);
    }
    // Visits each pair once, so 15 colliders make 105 calls. Neighbouring parts overlap at their
    // joints and would otherwise push each other apart.
    if (PhysicsWorld* w = engine.GetSystem<PhysicsWorld>())
        for (size_t a = 0; a < colliders.size(); ++a)
            for (size_t b = a + 1; b < colliders.size(); ++b) w->IgnoreCollision(colliders[a], colliders[b], true);
    for (Muscle& m : muscles) m.Initiate(muscles);
    return muscles;
}

// Stops at the first problem and puts its place in error. On failure out keeps its old content,
// since t is moved into it at the very end.
bool ReadRagdollTemplate(const nlohmann::json& data, RagdollTemplate& out, std::string& error) {
    using nlohmann::json;
    if (!data.is_object()) {
        error = "a ragdoll template must be an object";
        return false;
    }
    RagdollTemplate t;
    t.name = data.value("name", std::string("ragdoll"));
    if (data.contains("totalMass")) {
        // Written as a negated comparison so that NaN, for which > is false, is refused too.
        if (!data["totalMass"].is_number() || !(data["totalMass"].get<float>() > 0.0f)) {
            error = "totalMass: must be a positive number";
            return false;
        }
        t.totalMass = data["totalMass"].get<float>();
    }
    if (!data.contains("muscles") || !data["muscles"].is_array() || data["muscles"].empty()) {
        error = "muscles: needs at least one muscle";
        return false;
    }
    // Writes component by component, so a refused vector may be half filled; that does no harm
    // because the failure discards the whole template.
    auto vec3 = [&](const json& v, Vec3& o) {
        if (!v.is_array() || v.size() != 3) return false;
        for (int i = 0; i < 3; ++i) {
            if (!v[size_t(i)].is_number() || !std::isfinite(v[size_t(i)].get<float>())) return false;
            o[i] = v[size_t(i)].get<float>();
        }
        return true;
    };
    for (size_t i = 0; i < data["muscles"].size(); ++i) {
        const json& m = data["muscles"][i];
        const std::string where = "muscles[" + std::to_string(i) + "]";
        if (!m.is_object() || !m.contains("bone") || !m["bone"].is_string()) {
            error = where + ".bone: missing";
            return false;
        }
        MuscleTemplate mt;
        const std::string boneName = m["bone"].get<std::string>();
        auto bone = HumanBones::FromName(boneName);
        if (!bone) {
            error = where + ".bone: no bone \"" + boneName + "\" in the skeleton";
            return false;
        }
        mt.bone = *bone;
        // Later errors carry index and bone together, such as "muscles[2] (LeftUpperLeg).limits:
        // ...".
        const std::string named = where + " (" + boneName + ")";
        if (i == 0 && mt.bone != HumanBone::Hips) {
            error = named + ": the first muscle must be the hips";
            return false;
        }
        if (i > 0) {
            bool parentFound = false;
            // Climbs the whole chain, so any ancestor will do: a hand may follow the hips directly
            // when no arm muscle is listed.
            for (int p = HumanBones::Parent(mt.bone); p >= 0 && !parentFound; p = HumanBones::Parent(HumanBone(p)))
                for (auto& prev : t.muscles) parentFound |= int(prev.bone) == p;
            if (!parentFound) {
                error = named + ": comes before any muscle of its parent bones";
                return false;
            }
        }
        mt.group = m.value("group", std::string());
        std::string shape = m.value("shape", std::string("capsule"));
        if (shape == "capsule") mt.shape = MuscleShape::Capsule;
        else if (shape == "box") mt.shape = MuscleShape::Box;
        else if (shape == "sphere") mt.shape = MuscleShape::Sphere;
        else {
            error = named + ".shape: \"" + shape + "\" is not capsule, box or sphere";
            return false;
        }
        if (m.contains("to")) {
            auto to = m["to"].is_string() ? HumanBones::FromName(m["to"].get<std::string>()) : std::nullopt;
            if (!to) {
                error = named + ".to: no bone of that name in the skeleton";
                return false;
            }
            mt.toBone = int(*to);
        }
        // An absent key succeeds and leaves the default in v. A present one must be finite and at
        // least lo; v is written after the checks.
        auto num = [&](const char* key, float& v, float lo) {
            if (!m.contains(key)) return true;
            if (!m[key].is_number() || !(m[key].get<float>() >= lo) || !std::isfinite(m[key].get<float>())) {
                error = named + "." + key + ": must be a number of at least " + std::to_string(lo);
                return false;
            }
            v = m[key].get<float>();
            return true;
        };
        if (!num("radius", mt.radius, 0.005f) || !num("length", mt.length, 0.01f) || !num("mass", mt.massFraction, 0.001f))
            return false;
        if (m.contains("size") && !vec3(m["size"], mt.boxSize)) {
            error = named + ".size: must be [x, y, z]";
            return false;
        }
        if (m.contains("center") && !vec3(m["center"], mt.center)) {
            error = named + ".center: must be [x, y, z]";
            return false;
        }
        if (m.contains("axis") && !vec3(m["axis"], mt.axis)) {
            error = named + ".axis: must be [x, y, z]";
            return false;
        }
        if (m.contains("secondaryAxis") && !vec3(m["secondaryAxis"], mt.secondaryAxis)) {
            error = named + ".secondaryAxis: must be [x, y, z]";
            return false;
        }
        if (m.contains("limits")) {
            const json& l = m["limits"];
            if (!l.is_array() || l.size() != 4 || !l[0].is_number() || !l[1].is_number() || !l[2].is_number() ||
                !l[3].is_number()) {
                error = named + ".limits: must be [lowX, highX, y, z] in degrees";
                return false;
            }
            mt.lowX = l[0].get<float>();
            mt.highX = l[1].get<float>();
            mt.limitY = l[2].get<float>();
            mt.limitZ = l[3].get<float>();
        }
        t.muscles.push_back(mt);
    }
    out = std::move(t);
    return true;
}

}  // namespace vantor
