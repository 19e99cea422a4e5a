#include "engine/physics/WheelCollider.h"

#include <algorithm>

#include "engine/physics/BulletInternal.h"
#include "engine/physics/SphereSweep.h"
#include "engine/time/Engine.h"

namespace vantor {

namespace {
// Below this ground speed slips are measured against it, so they stay finite at rest.
constexpr float kSlipSpeedFloor = 1.0f;
// Spin substeps per physics step: the tyre-road coupling is stiff.
constexpr int kSpinSubsteps = 4;
// Share of a slide the static grip removes per step: below 1 so coupled wheels never overshoot.
constexpr float kRelax = 0.8f;
// Rolling resistance of a tyre as a share of its load (road tyres: about 0.01 to 0.015).
constexpr float kRollingResistance = 0.015f;

float CurveSlope(const WheelFrictionCurve& c, float slip) {
    float s = std::fabs(slip);
    if (c.extremumSlip <= 0.0f || s >= c.extremumSlip) return 0.0f;
    return c.extremumValue * 2.0f / c.extremumSlip * (1.0f - s / c.extremumSlip);
}

float CurvePeak(const WheelFrictionCurve& c) { return std::max(c.extremumValue, c.asymptoteValue); }

struct WheelSweepCb : btCollisionWorld::ClosestConvexResultCallback, SweepAcceptor {
    WheelSweepCb(const btVector3& a, const btVector3& b) : ClosestConvexResultCallback(a, b) {}
    const btCollisionObject* self = nullptr;
    const WorldImpl* world = nullptr;
    int layer = 0;
    btVector3 up;
    int childIndex = 0;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == self) return false;
        PhysObj* p = ObjInfo(o);
        if (!p || p->empty || p->trigger || p->proxy) return false;
        return (p->layerBits & world->api->LayerCollisionMask(layer)) != 0;
    }
    static int ChildOf(const btCollisionObject* o, int triangleIndex) {
        PhysObj* p = ObjInfo(o);
        return p && p->kind == PhysObj::BodyObject ? triangleIndex : 0;
    }
    bool Accepts(const btCollisionObject* o, int triangleIndex, const btVector3& n) const override {
        // Walls beside the tyre are not road.
        if (n.dot(up) < 0.2f) return false;
        Collider* c = WorldImpl::ColliderOf(o, ChildOf(o, triangleIndex));
        return c && world->LayersCollide(layer, c->Impl()->layer);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        const int tri = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
        if (!Accepts(r.m_hitCollisionObject, tri, n)) return m_closestHitFraction;
        childIndex = r.m_localShapeInfo ? ChildOf(r.m_hitCollisionObject, tri) : 0;
        btScalar f = ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
        m_hitNormalWorld = n.normalized();
        return f;
    }
};
}  // namespace

WheelCollider::WheelCollider() : impl(std::make_unique<WheelImpl>()) { impl->owner = this; }
WheelCollider::~WheelCollider() {
    if (impl && impl->world) impl->world->RemoveWheel(impl.get());
}

void WheelCollider::OnEnable() {
    impl->travel = std::max(0.0f, suspensionDistance);
    if (WorldImpl* w = WorldOf(GetEngine())) w->AddWheel(impl.get());
}
void WheelCollider::OnDisable() {
    if (impl->world) impl->world->RemoveWheel(impl.get());
    impl->grounded = false;
}
void WheelCollider::OnDestroy() {
    if (impl->world) impl->world->RemoveWheel(impl.get());
}

float WheelCollider::Rpm() const { return impl->omega * 60.0f / (2.0f * Math::PI); }
float WheelCollider::AngularVelocity() const { return impl->omega; }
bool WheelCollider::IsGrounded() const { return impl->grounded; }
bool WheelCollider::GetGroundHit(WheelHit& hit) const {
    if (!impl->grounded) {
        hit = WheelHit{};
        return false;
    }
    hit = impl->hit;
    return true;
}
float WheelCollider::SprungMass() const { return impl->sprungMass; }
float WheelCollider::Compression() const { return std::max(0.0f, suspensionDistance - impl->travel); }
RigidBody* WheelCollider::AttachedRigidbody() const {
    const uint64_t stamp = SceneObject::StructureStamp();
    if (bodyStamp != stamp) {
        body = Owner().GetComponentInParent<RigidBody>();
        bodyStamp = stamp;
    }
    return body;
}

void WheelCollider::GetWorldPose(Vec3& position, Quat& rotation) const {
    RigidBody* rb = AttachedRigidbody();
    Quat bodyRot = rb ? rb->GetTransform().Rotation() : GetTransform().Rotation();
    Vec3 up = bodyRot * Vector3::up;
    position = GetTransform().TransformPoint(center) - up * impl->travel;
    rotation = bodyRot * Math::AngleAxis(steerAngle, Vector3::up) *
               Math::AngleAxis(impl->spinAngle * Math::Rad2Deg, Vector3::right);
}

// ----------------------------------------------------------------------------------------

namespace {
// Static load share of each wheel: the least-norm split of the body's mass over the mounts
// that puts their combined centre at the centre of mass (in the body's ground plane).
void SplitMass(RigidBodyImpl* b, const std::vector<WheelImpl*>& ws) {
    const int n = static_cast<int>(ws.size());
    float M = std::max(1e-4f, b->owner->mass);
    btTransform inv = b->body->getWorldTransform().inverse();
    std::vector<Vec2> p(n);
    for (int i = 0; i < n; ++i) {
        WheelCollider& w = *ws[i]->owner;
        Vec3 l = FromBt(inv * ToBt(w.GetTransform().TransformPoint(w.center)));
        p[i] = Vec2(l.x, l.z);
    }
    // A A^T with rows (1, x, z).
    glm::dmat3 AAt(0.0);
    for (int i = 0; i < n; ++i) {
        double r[3] = {1.0, p[i].x, p[i].y};
        for (int a = 0; a < 3; ++a)
            for (int c = 0; c < 3; ++c) AAt[c][a] += r[a] * r[c];
    }
    std::vector<float> m(n, M / n);
    double det = glm::determinant(AAt);
    if (n >= 3 && std::fabs(det) > 1e-9) {
        glm::dvec3 y = glm::inverse(AAt) * glm::dvec3(M, 0.0, 0.0);
        float sum = 0.0f;
        for (int i = 0; i < n; ++i) {
            m[i] = std::max(0.0f, static_cast<float>(y[0] + y[1] * p[i].x + y[2] * p[i].y));
            sum += m[i];
        }
        if (sum > 0.0f)
            for (float& v : m) v *= M / sum;
        else
            std::fill(m.begin(), m.end(), M / n);
    }
    for (int i = 0; i < n; ++i) ws[i]->sprungMass = m[i];
}
}  // namespace

void WorldImpl::StepWheels(float dt) {
    if (wheels.empty()) return;
    std::vector<std::pair<RigidBodyImpl*, std::vector<WheelImpl*>>> groups;
    for (WheelImpl* w : wheels) {
        if (!w->owner->IsActiveAndEnabled()) continue;
        RigidBody* rb = w->owner->AttachedRigidbody();
        RigidBodyImpl* bi = rb && rb->Impl()->world == this && rb->Impl()->inWorld ? rb->Impl() : nullptr;
        auto it = std::find_if(groups.begin(), groups.end(), [&](auto& g) { return g.first == bi; });
        if (it == groups.end()) groups.push_back({bi, {w}});
        else it->second.push_back(w);
    }
    thread_local SweepNeighbourhood near;
    for (auto& [bi, ws] : groups) {
        if (bi) SplitMass(bi, ws);
        near.valid = false;
        if (bi && !bi->owner->IsKinematic() && ws.size() > 1) {
            // What the body's wheels could meet this step, looked up once for all of them.
            const btTransform& bodyT = bi->body->getWorldTransform();
            const Vec3 up = FromBt(bodyT.getBasis() * btVector3(0, 1, 0));
            btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
            float reach = 0.0f;
            for (WheelImpl* w : ws) {
                const WheelCollider& wc = *w->owner;
                const float r = std::max(0.01f, wc.radius), d = std::max(0.0f, wc.suspensionDistance);
                const Vec3 mount = wc.GetTransform().TransformPoint(wc.center);
                for (const Vec3& p : {mount + up * r, mount - up * d}) {
                    lo.setMin(ToBt(p));
                    hi.setMax(ToBt(p));
                }
                reach = std::max(reach, r);
            }
            const btVector3 pad(reach + 0.01f, reach + 0.01f, reach + 0.01f);
            near.Gather(*world, lo - pad, hi + pad);
        }
        for (WheelImpl* w : ws) {
            if (!bi) w->sprungMass = 0.0f;
            WheelCollider& wc = *w->owner;
            // Wheels of a body are driven through StepWheel with the body at hand.
            if (!bi || bi->owner->IsKinematic()) {
                float r = std::max(0.01f, wc.radius);
                float I = std::max(0.05f, 0.5f * wc.mass * r * r);
                w->omega = (w->omega + dt / I * wc.motorTorque) / (1.0f + dt / I * std::max(0.0f, wc.wheelDampingRate));
                float db = dt * std::max(0.0f, wc.brakeTorque) / I;
                w->omega = std::fabs(w->omega) <= db ? 0.0f : w->omega - Math::Sign(w->omega) * db;
                w->grounded = false;
                w->travel = std::max(0.0f, wc.suspensionDistance);
                w->spinAngle = std::fmod(w->spinAngle + w->omega * dt, 2.0f * Math::PI);
                continue;
            }
            StepWheel(*w, dt, &near);
        }
    }
}

void WorldImpl::StepWheel(WheelImpl& w, float dt, const SweepNeighbourhood* near) {
    WheelCollider& wc = *w.owner;
    RigidBodyImpl* bi = wc.AttachedRigidbody()->Impl();
    btRigidBody* body = bi->body.get();
    const float r = std::max(0.01f, wc.radius);
    const float d = std::max(0.0f, wc.suspensionDistance);
    const float I = std::max(0.05f, 0.5f * wc.mass * r * r);
    const float motor = wc.motorTorque;
    const float brake = std::max(0.0f, wc.brakeTorque);
    const float damping = std::max(0.0f, wc.wheelDampingRate);

    const bool released = brake < w.lastBrake - 1e-3f;
    const bool steered = std::fabs(wc.steerAngle - w.lastSteer) > 1e-2f;
    w.lastBrake = brake;
    w.lastSteer = wc.steerAngle;
    if (!body->isActive()) {
        // A resting car stays asleep until it is driven, released, steered or hit.
        if (motor != 0.0f || released || steered) body->activate(true);
        else {
            w.omega = 0.0f;
            return;
        }
    }

    const btTransform& bodyT = body->getWorldTransform();
    const btVector3 com = bodyT.getOrigin();
    const Vec3 up = FromBt(bodyT.getBasis() * btVector3(0, 1, 0));
    const Vec3 bodyFwd = FromBt(bodyT.getBasis() * btVector3(0, 0, 1));
    const Vec3 mount = wc.GetTransform().TransformPoint(wc.center);

    // Sweep the tyre from one radius above full compression down to full extension.
    btSphereShape sphere(r);
    const float total = d + r;
    btVector3 from = ToBt(mount + up * r), to = ToBt(mount - up * d);
    WheelSweepCb cb(from, to);
    cb.self = body;
    cb.world = this;
    cb.layer = wc.Owner().Layer();
    cb.up = ToBt(up);
    SweepSphereExact(*world, sphere, from, to, cb, cb, &w.sweepMemory, btScalar(0.001), near);

    auto airSpin = [&] {
        w.omega = (w.omega + dt / I * motor) / (1.0f + dt / I * damping);
        float db = dt * brake / I;
        w.omega = std::fabs(w.omega) <= db ? 0.0f : w.omega - Math::Sign(w.omega) * db;
        w.grounded = false;
        w.travel = d;
        w.hit = WheelHit{};
    };
    if (!cb.hasHit()) {
        airSpin();
        w.spinAngle = std::fmod(w.spinAngle + w.omega * dt, 2.0f * Math::PI);
        return;
    }

    const float along = cb.m_closestHitFraction * total - r;  // centre travel below the mount
    w.travel = Math::Clamp(along, 0.0f, d);
    const float x = d - w.travel;  // compression
    const Vec3 centre = mount - up * w.travel;
    const Vec3 P = FromBt(cb.m_hitPointWorld);
    const Vec3 n = Math::Normalize(FromBt(cb.m_hitNormalWorld));
    Collider* groundCol = ColliderOf(cb.m_hitCollisionObject, cb.childIndex);
    btRigidBody* ground = const_cast<btRigidBody*>(btRigidBody::upcast(cb.m_hitCollisionObject));
    Vec3 groundVel(0.0f);
    if (ground) groundVel = FromBt(ground->getVelocityInLocalPoint(ToBt(P) - ground->getCenterOfMassPosition()));
    const Vec3 vrel = FromBt(body->getVelocityInLocalPoint(ToBt(P) - com)) - groundVel;

    // Suspension.
    const Vec3 g = FromBt(world->getGravity());
    const float gLen = glm::length(g);
    const float gUp = std::max(0.0f, -Math::Dot(g, up));
    const float xdot = -Math::Dot(vrel, n) / std::max(Math::Dot(n, up), 0.3f);
    const SuspensionSpring& sp = wc.suspensionSpring;
    float Fs = w.sprungMass * gUp + sp.spring * (x - Math::Clamp01(sp.targetPosition) * d) + sp.damper * xdot;
    if (along < 0.0f) Fs += sp.spring * (-along) * 2.0f;  // bump stop past full compression
    Fs = std::max(0.0f, Fs);
    const float load = Fs;

    // Tyre frame on the road.
    Vec3 heading = Math::AngleAxis(wc.steerAngle, up) * bodyFwd;
    Vec3 fwd = Math::Normalize(heading - n * Math::Dot(heading, n));
    if (fwd == Vector3::zero) fwd = bodyFwd;
    Vec3 side = Math::Normalize(glm::cross(n, fwd));
    const float vLong = Math::Dot(vrel, fwd);
    const float vLat = Math::Dot(vrel, side);
    const float den = std::max(std::fabs(vLong), kSlipSpeedFloor);
    const float sLat = vLat / den;

    const WheelFrictionCurve& fc = wc.forwardFriction;
    const WheelFrictionCurve& sc = wc.sidewaysFriction;
    const float fStiff = std::max(0.0f, fc.stiffness), sStiff = std::max(0.0f, sc.stiffness);
    const float FxMax = CurvePeak(fc) * fStiff * load;
    const float FyMax = CurvePeak(sc) * sStiff * load;
    const float ex = std::max(1e-3f, fc.extremumSlip), ey = std::max(1e-3f, sc.extremumSlip);
    // Combined slip: both directions share one grip budget, so a locked or spinning wheel
    // loses its side grip (handbrake drifts) and the sum stays inside the friction circle.
    auto tyre = [&](float s, float& fx, float& fy) {
        float sx = s / ex, sy = sLat / ey;
        float sig = std::sqrt(sx * sx + sy * sy);
        if (sig < 1e-6f) {
            fx = fy = 0.0f;
            return;
        }
        fx = fc.Evaluate(sig * ex) * fStiff * load * (sx / sig);
        fy = -sc.Evaluate(sig * ey) * sStiff * load * (sy / sig);
    };

    // Spin, integrated implicitly against the road force in a few substeps.
    const float h = dt / kSpinSubsteps;
    float fxSum = 0.0f;
    for (int k = 0; k < kSpinSubsteps; ++k) {
        float s = (w.omega * r - vLong) / den;
        float fx, fy;
        tyre(s, fx, fy);
        float kw = CurveSlope(fc, s) * fStiff * load * r / den;  // dFx / d omega
        float a = h / I;
        float omega0 = w.omega;
        float omega1 = (omega0 + a * (motor - r * fx + r * kw * omega0)) / (1.0f + a * (r * kw + damping));
        float db = a * brake;
        omega1 = std::fabs(omega1) <= db ? 0.0f : omega1 - Math::Sign(omega1) * db;
        w.omega = omega1;
        fxSum += Math::Clamp(fx + kw * (omega1 - omega0), -FxMax, FxMax);
    }
    float Fx = fxSum / kSpinSubsteps;
    const float sFinal = (w.omega * r - vLong) / den;
    float fxUnused, Fy;
    tyre(sFinal, fxUnused, Fy);

    // This wheel's share of the body as felt at the contact (its lever turns the body too),
    // so that stopping forces stop the slide without overshooting into a shake.
    const float share = w.sprungMass > 0.0f ? w.sprungMass / std::max(1e-4f, bi->owner->mass)
                                            : (gLen > 0.1f ? load / gLen / std::max(1e-4f, bi->owner->mass) : 0.0f);
    const float mLat = share / std::max(1e-6f, body->computeImpulseDenominator(ToBt(P), ToBt(side)));
    const float mLong = share / std::max(1e-6f, body->computeImpulseDenominator(ToBt(P), ToBt(fwd)));
    const float mWeight = share * bi->owner->mass;  // what gravity pulls on through this wheel
    const float stopLat = kRelax * mLat * std::fabs(vLat) / dt;
    Fy = Math::Clamp(Fy, -stopLat, stopLat);

    // Near standstill the tyre holds like static friction (gravity along the road included),
    // which keeps a parked or braked car from creeping down slopes or jittering.
    const float speed = std::sqrt(vLong * vLong + vLat * vLat);
    const float gLat = Math::Dot(g, side), gLong = Math::Dot(g, fwd);
    float wLat = 1.0f - Math::InverseLerp(0.5f, 1.5f, speed);
    if (wLat > 0.0f) {
        float FyStatic = Math::Clamp(-(kRelax * mLat * vLat / dt + mWeight * gLat), -FyMax, FyMax);
        Fy = Math::LerpUnclamped(Fy, FyStatic, wLat);
    }
    // The strut pushes along the body's up: on a body that leans a little that push has a
    // share along the road, which a held wheel takes as well.
    const float strutLong = Fs * Math::Dot(up, fwd);
    if (brake > std::fabs(motor) && std::fabs(vLong) < 0.75f) {
        float wLong = 1.0f - Math::InverseLerp(0.25f, 0.75f, std::fabs(vLong));
        float cap = std::min(FxMax, (brake - std::fabs(motor)) / r);
        float FxStatic = Math::Clamp(-(kRelax * mLong * vLong / dt + mWeight * gLong + strutLong), -cap, cap);
        Fx = Math::LerpUnclamped(Fx, FxStatic, wLong);
        if (wLong >= 1.0f) w.omega = 0.0f;
    } else if (std::fabs(motor) < 1.0f && std::fabs(vLong) < 0.75f) {
        // A wheel that is neither driven nor braked still rolls against its tyre's rolling
        // resistance, which holds a car at rest where nothing pulls harder: without it a
        // car sitting a little nose-down on its springs crept forward on flat ground.
        float wLong = 1.0f - Math::InverseLerp(0.25f, 0.75f, std::fabs(vLong));
        float cap = std::min(FxMax, kRollingResistance * load);
        float FxStatic = Math::Clamp(-(kRelax * mLong * vLong / dt + mWeight * gLong + strutLong), -cap, cap);
        Fx = Math::LerpUnclamped(Fx, FxStatic, wLong);
    }
    if (FxMax > 0.0f && FyMax > 0.0f) {
        float e = (Fx / FxMax) * (Fx / FxMax) + (Fy / FyMax) * (Fy / FyMax);
        if (e > 1.0f) {
            float k = 1.0f / std::sqrt(e);
            Fx *= k;
            Fy *= k;
        }
    } else {
        Fx = Fy = 0.0f;
    }

    const Vec3 tyreForce = fwd * Fx + side * Fy;
    const Vec3 appPoint = P + up * wc.forceAppPointDistance;
    body->applyForce(ToBt(up * Fs), ToBt(centre) - com);
    body->applyForce(ToBt(tyreForce), ToBt(appPoint) - com);
    if (ground && !ground->isStaticOrKinematicObject()) {
        ground->applyForce(ToBt(-(up * Fs + tyreForce)), ToBt(P) - ground->getCenterOfMassPosition());
        ground->activate();
    }

    w.spinAngle = std::fmod(w.spinAngle + w.omega * dt, 2.0f * Math::PI);
    w.grounded = true;
    w.hit.point = P;
    w.hit.normal = n;
    w.hit.forwardDir = fwd;
    w.hit.sidewaysDir = side;
    w.hit.force = load;
    w.hit.forwardSlip = sFinal;
    w.hit.sidewaysSlip = sLat;
    if (w.hit.collider.Get() != groundCol) w.hit.collider = groundCol;
}

}  // namespace vantor
