#pragma once
// Internal to engine/physics: the Bullet side of the physics components. Nothing outside
// engine/physics includes this file (it is the only place Bullet headers are seen).
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "engine/core/Object.h"
#include "engine/physics/CharacterCapsule.h"
#include "engine/physics/Collider.h"
#include "engine/physics/JointComponent.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SweepMemory.h"
#include "engine/physics/WheelCollider.h"

namespace vantor {

inline btVector3 ToBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 FromBt(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform ToBt(const Vec3& p, const Quat& q) { return btTransform(ToBt(q), ToBt(p)); }

struct WorldImpl;
struct RigidBodyImpl;

// What a Bullet collision object stands for; its user pointer points at one of these.
struct PhysObj {
    enum Kind { ColliderObject = 1, BodyObject = 2 };
    Kind kind;
    explicit PhysObj(Kind k) : kind(k) {}
    uint32_t layerBits = 0;    // layers of the colliders in the object
    uint32_t collideMask = 0;  // layers those layers collide with
    bool trigger = false;
    bool staticCollider = false;
    bool proxy = false;          // a character capsule's kinematic stand-in
    bool kinematicBody = false;  // kinematic rigid body (or proxy)
    bool empty = false;          // a body without colliders: takes part in nothing
    RigidBodyImpl* ownerBody = nullptr;  // triggers carried by a body
    // A static object's broadphase box, as last worked out: for which proxy and which
    // revision of its transform and shape (Bullet counts those changes).
    const btBroadphaseProxy* boxProxy = nullptr;
    int boxRevision = -1;
};

struct ColliderImpl : PhysObj {
    enum class Mode { None, Static, Trigger, Child, Proxy };
    explicit ColliderImpl(Collider* c) : PhysObj(ColliderObject), owner(c) {}
    Collider* owner;
    WorldImpl* world = nullptr;
    size_t slot = 0;
    Mode mode = Mode::None;

    std::unique_ptr<btCollisionShape> shape;
    std::vector<btScalar> meshVerts;
    std::vector<int> meshIndices;
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    uint64_t shapeKey = 0;
    bool builtHull = false;  // a triangle mesh built as its convex hull (it sits on a body)
    Vec3 builtScale{1.0f};
    Vec3 shapeOffset{0.0f};  // centre of the shape in the collider's (unscaled) frame
    float volume = 0.0f;

    RigidBodyImpl* body = nullptr;  // Child mode: the body whose compound holds us
    int childIndex = -1;
    btTransform localInBody;  // collider frame relative to the body object's frame
    std::unique_ptr<btCollisionObject> object;  // Static / Trigger / Proxy (a btRigidBody)
    bool inWorld = false;

    uint64_t stamp = 0;
    Transform* parent = nullptr;
    int layer = 0;
    bool builtTrigger = false;
    CharacterCapsule* capsule = nullptr;  // set for a capsule's own collider
    bool proxyResponse = true;

    int Layer() const { return layer; }
    // World transform of the shape (collider pose + shape offset).
    btTransform ShapeWorldTransform() const;
    btTransform ColliderWorldTransform() const;
};

struct RigidBodyImpl : PhysObj {
    explicit RigidBodyImpl(RigidBody* b) : PhysObj(BodyObject), owner(b) {}
    RigidBody* owner;
    WorldImpl* world = nullptr;
    size_t slot = 0;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btSphereShape> placeholder;
    std::vector<ColliderImpl*> children;
    bool dirty = true;  // compound and mass properties need rebuilding
    bool inWorld = false;
    int generation = 0;

    bool customCom = false;
    Vec3 comLocal{0.0f};   // in the object's local frame
    Vec3 comOffset{0.0f};  // world-unit offset from the object origin in the object's rotation frame
    Vec3 inertia{1.0f};

    uint64_t stamp = 0;
    Vec3 prevVelocity{0.0f}, prevAngular{0.0f};
    bool movePosPending = false, moveRotPending = false;
    Vec3 movePos{0.0f};
    Quat moveRot{1, 0, 0, 0};
    bool sleepRequested = false;
    // Interpolation: the simulated poses before and after the last step, and whether the
    // transform now shows a pose between them.
    Vec3 fromPos{0.0f}, toPos{0.0f};
    Quat fromRot{1, 0, 0, 0}, toRot{1, 0, 0, 0};
    bool havePoses = false;
    bool showing = false;
    // The track under a fast body, for the sweep that keeps it from passing through.
    SweepMemory ccdMemory;
    // Velocities set before the body joined a world, handed over when it does.
    Vec3 pendingVelocity{0.0f}, pendingAngular{0.0f};

    // Values applied to Bullet, to notice field changes.
    float appliedMass = -1.0f;
    bool appliedKinematic = false;
    uint32_t appliedConstraints = 0xFFFFFFFFu;
    int appliedCcd = -1;
    bool appliedGravity = true;
    float appliedSleep = -1.0f;

    btTransform ComWorldFromObject() const;
    void ObjectPoseFromCom(const btTransform& t, Vec3& pos, Quat& rot) const;
};

struct WheelImpl {
    WheelCollider* owner;
    WorldImpl* world = nullptr;
    size_t slot = 0;
    float omega = 0.0f;      // spin rad/s
    float spinAngle = 0.0f;  // radians
    float travel = 0.0f;     // distance of the wheel centre below the mount (0..suspensionDistance)
    bool grounded = false;
    WheelHit hit;
    float sprungMass = 0.0f;
    float lastBrake = 0.0f, lastSteer = 0.0f;
    SweepMemory sweepMemory;  // the road under the tyre, from one step to the next
};

struct JointImpl {
    JointComponent* owner;
    WorldImpl* world = nullptr;
    size_t slot = 0;
    std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
    RigidBodyImpl* a = nullptr;  // connected side (null = world)
    RigidBodyImpl* b = nullptr;  // this side
    int genA = -1, genB = -1;
    Ref<RigidBody> connected;
    bool broken = false;
    bool dirty = true;
};

struct CapsuleImpl {
    CapsuleCollider* collider = nullptr;
    std::unique_ptr<btCapsuleShape> sweepShape;
    float builtRadius = -1.0f, builtHeight = -1.0f;
    Ref<Collider> ground;
};

// The dynamics world with the game's damping rule and pair filtering.
class VantorDynamicsWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    WorldImpl* owner = nullptr;

protected:
    void predictUnconstraintMotion(btScalar timeStep) override;
    void performDiscreteCollisionDetection() override;
    // Bullet clamps fast motion only for convex bodies; ours are all compounds.
    void integrateTransforms(btScalar timeStep) override;

public:
    // Bullet works out every object's box every step, the track's and the scenery's too;
    // a static object's only when it has moved or changed shape. Left alone, Bullet's
    // broadphase moves those to its tree of fixed objects, which the moving ones and the
    // wheels' sweeps then walk far less often.
    void updateAabbs() override;
};

struct PairFilter : btOverlapFilterCallback {
    WorldImpl* world = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

struct ColliderPairKey {
    const Collider* a;
    const Collider* b;
    bool operator<(const ColliderPairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
};

struct TriggerContact {
    Ref<Collider> trigger, other;
    uint64_t lastStep = 0;
    bool announced = false;  // its enter has gone out: a leave is owed
};

struct CollisionContact {
    Ref<Collider> a, b;
    uint64_t lastStep = 0;
    bool announced = false;
};

struct WorldImpl {
    PhysicsWorld* api = nullptr;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    // Spheres against boxes (a car's core in a trigger, say) in closed form rather than by the
    // general convex test, which spent its longest searches on a sphere deep inside a box.
    btSphereBoxCollisionAlgorithm::CreateFunc sphereBox, boxSphere;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<VantorDynamicsWorld> world;
    PairFilter filter;

    std::vector<ColliderImpl*> colliders;
    std::vector<RigidBodyImpl*> bodies;
    std::vector<WheelImpl*> wheels;
    std::vector<JointImpl*> joints;
    bool structureDirty = true;
    bool jointsDirty = true;
    uint64_t syncedStamp = 0;
    bool syncing = false;

    std::set<ColliderPairKey> ignoredPairs;
    std::map<ColliderPairKey, TriggerContact> triggerContacts;
    std::map<ColliderPairKey, CollisionContact> collisionContacts;
    uint64_t stepIndex = 0;
    float lastDt = 0.02f;

    // Registration.
    void AddCollider(ColliderImpl* c);
    void RemoveCollider(ColliderImpl* c);
    void AddBody(RigidBodyImpl* b);
    void RemoveBody(RigidBodyImpl* b);
    void AddWheel(WheelImpl* w);
    void RemoveWheel(WheelImpl* w);
    void AddJoint(JointImpl* j);
    void RemoveJoint(JointImpl* j);

    // Structure and poses.
    // full: also notice changed shape fields and trigger flags (every step; queries skip it).
    void Sync(bool full = false);
    // After the game moved one body: that body only, when nothing else needs the full pass
    // at once (the step's own sync takes the rest).
    void SyncBody(RigidBodyImpl* b);
    // A kinematic body with no colliders and no joints meets nothing and holds nothing: its
    // pose in the simulation is left as it was (the object's own transform answers for it)
    // until that changes. A game turning one every step (a wind turbine's rotor) cost a
    // full pose update and broadphase move each step for no effect.
    bool PoseUnused(const RigidBodyImpl* b) const;
    // The body's simulated pose brought up to its object's now, unused or not.
    void RefreshPose(RigidBodyImpl* b);
    void ResolveStructure();
    void DetachCollider(ColliderImpl* c);
    void AttachCollider(ColliderImpl* c);
    void BuildShape(ColliderImpl* c, bool hull = false);
    static bool WantsHull(const ColliderImpl* c, bool onBody);
    void RebuildBody(RigidBodyImpl* b);
    void ApplyBodySettings(RigidBodyImpl* b);
    void RefilterObject(btCollisionObject* o);
    void RefreshPhysObj(ColliderImpl* c);
    void RefreshBodyPhysObj(RigidBodyImpl* b);
    void WriteBack();
    // Records the simulated poses of interpolated bodies after a step.
    void RecordPoses();
    // Writes a pose to a body's transform without it reading as a teleport.
    void ShowPose(RigidBodyImpl* b, const Vec3& pos, const Quat& rot);
    // The body's and its colliders' transforms as they are now count as synced.
    void MarkSynced(RigidBodyImpl* b);
    void BuildJoints();
    void BuildJoint(JointImpl* j);
    void DestroyJoint(JointImpl* j);

    // Pair rules.
    bool LayersCollide(int a, int b) const;
    bool PairInteracts(const Collider* a, const Collider* b) const;
    static Collider* ColliderOf(const btCollisionObject* o, int childIndex);

    // Wheels.
    void StepWheels(float dt);
    void StepWheel(WheelImpl& w, float dt, const struct SweepNeighbourhood* near);

    // Reports.
    void GatherAndReport();
    void LeaveAllFor(Collider* c);
};

PhysObj* ObjInfo(const btCollisionObject* o);
WorldImpl* WorldOf(Engine& engine);

}  // namespace vantor
