#pragma once
// One physical bone of an active ragdoll: a rigid body with a joint to its parent muscle,
// the animated bone it follows and the human bone it stands for. The muscle reads the
// animated pose of its target, drives its joint towards it (muscle weight: spring and
// damper), can be pinned to the target's position (pin weight), and writes its own pose
// back onto the bone (mapping weight).
#include <string>
#include <vector>

#include "engine/anim/Skeleton.h"
#include "engine/physics/JointComponent.h"
#include "engine/physics/RigidBody.h"

namespace vantor {

class Muscle {
public:
    Ref<RigidBody> rigidbody;
    Ref<JointComponent> joint;  // null for the root muscle (the hips)
    Ref<SceneObject> target;    // the animated bone
    HumanBone boneType = HumanBone::Hips;
    std::string group;  // bone group ("Hips", "Spine", "Head", "Arm", "Leg")
    int parentIndex = -1;  // muscle this one is jointed to
    // Per-muscle factors on the ragdoll's weights.
    float pinWeight = 1.0f, muscleWeight = 1.0f, mappingWeight = 1.0f;
    float rootScale = 1.0f;

    SceneObject* Object() const { return rigidbody ? &rigidbody->Owner() : nullptr; }
    Transform* TargetTransform() const { return target ? &target->GetTransform() : nullptr; }

    // Binds the muscle to its target in the pose both are in now (the rest pose): the offset
    // between bone and body, the joint's rest rotation, the target's default local pose.
    void Initiate(const std::vector<Muscle>& all);
    // The joint back to its rest settings and the drive off.
    void Reset();
    // Puts the body on the target's last read pose.
    void MoveToTarget();
    void ClearVelocities();
    // Reads the animated pose of the target (after animation, before mapping).
    void Read();
    // Keeps the joint's connected anchor on the animated bone position (translation in
    // the animation moves the anchor); rebuilds the joint only when it moved noticeably.
    void UpdateAnchor(const std::vector<Muscle>& all, bool supportTranslation);
    // The target back to its default local pose (before the animation writes it).
    void FixTargetTransform();
    // One physics step: drive the joint and pin the body. dt in seconds.
    void Update(const std::vector<Muscle>& all, float pin, float muscle, float spring, float damper, bool angularPinning,
                float dt);
    // Writes the body's pose onto the target bone, blended by weight.
    void Map(float weight);

    // The target pose read last (world).
    Vec3 TargetPosition() const { return targetPosition; }
    Quat TargetRotation() const { return targetRotation; }
    bool IsInitiated() const { return initiated; }

private:
    Vec3 BodyPositionFor(const Vec3& bonePos, const Quat& boneRot) const { return bonePos + boneRot * bodyOffset; }
    bool initiated = false;
    Vec3 defaultLocalPosition{0.0f};
    Quat defaultLocalRotation{1, 0, 0, 0};
    Vec3 bodyOffset{0.0f};             // body origin in the bone's frame
    Quat boneToBody{1, 0, 0, 0};       // body rotation in the bone's frame
    Quat restRelative{1, 0, 0, 0};     // body in parent body frame at rest
    Vec3 restAnchor{0.0f};             // joint anchor in the parent body frame at rest
    Vec3 targetPosition{0.0f};
    Quat targetRotation{1, 0, 0, 0};
};

// Shape of one muscle in a ragdoll template.
enum class MuscleShape { Capsule, Box, Sphere };

struct MuscleTemplate {
    HumanBone bone = HumanBone::Hips;
    std::string group;
    MuscleShape shape = MuscleShape::Capsule;
    // Capsules and boxes reach from the bone to this bone's bind position (none: length).
    int toBone = -1;
    float length = 0.2f;  // used without toBone (the head)
    float radius = 0.08f;
    Vec3 boxSize{0.3f, 0.2f, 0.2f};  // boxes: x and z; y from the span when toBone is set
    Vec3 center{0.0f};               // boxes and spheres without toBone
    float massFraction = 0.1f;
    // Joint: primary axis in the body frame and limits in degrees.
    Vec3 axis{1, 0, 0};
    Vec3 secondaryAxis{0, 1, 0};
    float lowX = -30.0f, highX = 30.0f, limitY = 20.0f, limitZ = 20.0f;
};

struct RagdollTemplate {
    std::string name;
    float totalMass = 60.0f;
    std::vector<MuscleTemplate> muscles;  // parents before children, hips first
};

}  // namespace vantor
