/*
 * Poses bones after animation by blending them towards target nodes. UpdateIK in each constraint
 * resolves its references, returns if a needed one is empty, and multiplies its own weight by the
 * caller's. The two-bone version also measures the limb in its current pose and passes everything
 * to Solve, which bends the middle joint, swings the root, turns the limb towards the hint and
 * sets the tip's rotation last.
 */
#include "game/character/IKConstraints.h"

#include <cmath>

namespace vantor {

void TransformConstraint::UpdateIK(float w) {
    SceneObject* bone = constrainedObject.Get();
    SceneObject* t = target.Get();
    if (!bone || !t) return;
    Transform& b = bone->GetTransform();
    const float f = weight * w;
    if (applyPosition) b.SetPosition(Math::Lerp(b.Position(), t->GetTransform().Position(), f));
    if (applyRotation) b.SetRotation(Math::SlerpUnclamped(b.Rotation(), t->GetTransform().Rotation(), f));
}

void TwoBoneIKConstraint::UpdateIK(float w) {
    if (!(weight > 0.0f)) return;
    SceneObject *r = root.Get(), *m = mid.Get(), *t = tip.Get(), *g = target.Get();
    if (!r || !m || !t || !g) return;
    Transform &a = r->GetTransform(), &b = m->GetTransform(), &c = t->GetTransform();
    const float l0 = glm::length(b.Position() - a.Position());
    const float l1 = glm::length(c.Position() - b.Position());
    SceneObject* h = hint.Get();
    const float f = weight * w;
    Solve(a, b, c, g->GetTransform(), h ? &h->GetTransform() : nullptr, f, f, weight * hintWeight, l0, l1);
}

Quat TwoBoneIKConstraint::FromTo(const Vec3& from, const Vec3& to) {
    float d = glm::dot(Math::Normalize(from), Math::Normalize(to));
    // The exact limits are taken out first, as acos is undefined beyond them and parallel vectors
    // have no cross product to turn about.
    if (d >= 1.0f) return Quat(1, 0, 0, 0);
    if (d <= -1.0f) {
        Vec3 axis = glm::cross(from, Vector3::right);
        if (glm::dot(axis, axis) == 0.0f) axis = glm::cross(from, Vector3::up);
        return Math::AngleAxis(180.0f, axis);
    }
    return Math::AngleAxis(std::acos(d) * Math::Rad2Deg, Math::Normalize(glm::cross(from, to)));
}

namespace {
float TriangleAngle(float x, float l0, float l1) {
    // Law of cosines for the angle at the middle joint: with both bones 1 long and x = 1 it gives
    // 60 degrees. The clamp turns a target out of reach into a straight limb.
    float den = l0 * l1;
    if (den <= 0.0f) return 0.0f;
    return std::acos(Math::Clamp((l0 * l0 + l1 * l1 - x * x) / den * 0.5f, -1.0f, 1.0f));
}
float Sqr(const Vec3& v) { return glm::dot(v, v); }
}  // namespace

void TwoBoneIKConstraint::Solve(Transform& root, Transform& mid, Transform& tip, const Transform& target,
                                const Transform* hint, float posWeight, float rotWeight, float hintWeight, float l0, float l1) {
    const Vec3 aPos = root.Position();
    const Vec3 bPos = mid.Position();
    const Vec3 cPos = tip.Position();
    const Vec3 tPos = Math::Lerp(cPos, target.Position(), posWeight);
    // Taken before the parents turn, because their rotations carry the tip along; it is written
    // back at the end.
    Quat tipRot = Math::Lerp(tip.Rotation(), target.Rotation(), rotWeight);
    tipRot = Math::Normalize(tipRot);
    const Vec3 ab = bPos - aPos, bc = cPos - bPos, ac = cPos - aPos, at = tPos - aPos;
    const float oldAngle = TriangleAngle(glm::length(ac), l0, l1);
    const float newAngle = TriangleAngle(glm::length(at), l0, l1);
    Vec3 axis = glm::cross(ab, bc);
    // A nearly straight limb has no bend plane of its own, so the hint, then the target, then the
    // up vector supplies one.
    if (Sqr(axis) < k_SqrEpsilon) {
        axis = hint ? glm::cross(hint->Position() - aPos, bc) : Vec3(0.0f);
        if (Sqr(axis) < k_SqrEpsilon) axis = glm::cross(at, bc);
        if (Sqr(axis) < k_SqrEpsilon) axis = Vector3::up;
    }
    axis = glm::normalize(axis);
    // Quaternions take half the angle: going from 120 to 60 degrees bends the joint by 60, so half
    // is 30.
    const float half = (oldAngle - newAngle) * 0.5f;
    const Quat bend(std::cos(half), axis.x * std::sin(half), axis.y * std::sin(half), axis.z * std::sin(half));
    mid.SetRotation(bend * mid.Rotation());
    const Vec3 cNew = tip.Position();
    root.SetRotation(FromTo(cNew - aPos, at) * root.Rotation());
    if (hint && Sqr(cNew - aPos) > 0.0f) {
        const Vec3 b2 = mid.Position(), c2 = tip.Position();
        const Vec3 n = (c2 - aPos) / glm::length(cNew - aPos);
        const Vec3 abProj = (b2 - aPos) - n * glm::dot(b2 - aPos, n);
        const Vec3 ahProj = (hint->Position() - aPos) - n * glm::dot(hint->Position() - aPos, n);
        const float maxReach = l0 + l1;
        // The elbow must stand about 3% of the reach off the root-tip line, or its direction
        // around that line is too unsteady to steer.
        if (Sqr(abProj) > maxReach * maxReach * 0.001f && Sqr(ahProj) > 0.0f) {
            Quat r = FromTo(abProj, ahProj);
            r.x *= hintWeight;
            r.y *= hintWeight;
            r.z *= hintWeight;
            root.SetRotation(Math::Normalize(r * root.Rotation()));
        }
    }
    tip.SetRotation(tipRot);
}

}  // namespace vantor
