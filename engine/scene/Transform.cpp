/*
 * Keeps each node's local position, rotation and scale and derives the world values on demand.
 * Setters write local values and call MarkDirty, which flags the subtree; the next world read goes
 * through UpdateWorld, which brings the ancestors up to date first and caches the result.
 * World-space setters convert through the parent and store local values too. SetParent keeps the
 * parent pointer and child lists in step, then tells the owning object so that its active state
 * follows.
 */
#include "engine/scene/Transform.h"

#include <algorithm>

#include "engine/scene/SceneObject.h"

namespace vantor {
namespace {
uint64_t g_stampCounter = 1;
}

uint64_t Transform::GlobalChangeStamp() { return g_stampCounter; }

// The stamp moves on even for a node already dirty, so two writes with no read between them still
// give different stamps.
void Transform::MarkDirty() {
    stamp = ++g_stampCounter;
    // A dirty node's subtree is dirty already: cleaning a node cleans its ancestors first.
    if (dirty) return;
    dirty = true;
    for (Transform* c : children) c->MarkDirty();
}

void Transform::UpdateWorld() const {
    if (!dirty) return;
    Mat4 local = Math::TRS(localPosition, localRotation, localScale);
    if (parent) {
        // This call refreshes the parent and, through it, the ancestors above; only after it is
        // parent->worldRotation current.
        const Mat4& pm = parent->LocalToWorld();
        worldMatrix = pm * local;
        worldRotation = Math::Normalize(parent->worldRotation * localRotation);
        worldPosition = Vec3(worldMatrix[3]);
    } else {
        worldMatrix = local;
        worldRotation = localRotation;
        worldPosition = localPosition;
    }
    dirty = false;
}

void Transform::SetLocalPosition(const Vec3& p) {
    localPosition = p;
    MarkDirty();
}
void Transform::SetLocalRotation(const Quat& q) {
    localRotation = Math::Normalize(q);
    MarkDirty();
}
void Transform::SetLocalScale(const Vec3& s) {
    localScale = s;
    MarkDirty();
}
void Transform::SetLocalPositionAndRotation(const Vec3& p, const Quat& q) {
    localPosition = p;
    localRotation = Math::Normalize(q);
    MarkDirty();
}

Vec3 Transform::Position() const {
    UpdateWorld();
    return worldPosition;
}
Quat Transform::Rotation() const {
    UpdateWorld();
    return worldRotation;
}
// Multiplies the scales axis by axis and ignores rotation, so it is only approximate when a
// rotated node sits under an unevenly scaled parent. A scale of (2, 1, 1) under (3, 1, 1) gives
// (6, 1, 1).
Vec3 Transform::LossyScale() const {
    Vec3 s = localScale;
    for (Transform* p = parent; p; p = p->parent) s *= p->localScale;
    return s;
}
const Mat4& Transform::LocalToWorld() const {
    UpdateWorld();
    return worldMatrix;
}
Mat4 Transform::WorldToLocal() const { return glm::inverse(LocalToWorld()); }

void Transform::SetPosition(const Vec3& p) {
    if (parent) localPosition = Vec3(parent->WorldToLocal() * Vec4(p, 1.0f));
    else localPosition = p;
    MarkDirty();
}
void Transform::SetRotation(const Quat& q) {
    // Solves parent rotation * local rotation = q for the local one.
    if (parent) localRotation = Math::Normalize(glm::inverse(parent->Rotation()) * q);
    else localRotation = Math::Normalize(q);
    MarkDirty();
}
void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
    if (parent) {
        localPosition = Vec3(parent->WorldToLocal() * Vec4(p, 1.0f));
        localRotation = Math::Normalize(glm::inverse(parent->Rotation()) * q);
    } else {
        localPosition = p;
        localRotation = Math::Normalize(q);
    }
    MarkDirty();
}

// Points take w = 1 so that translation applies; the vector versions below take w = 0, leaving
// only rotation and scale.
Vec3 Transform::TransformPoint(const Vec3& p) const { return Vec3(LocalToWorld() * Vec4(p, 1.0f)); }
Vec3 Transform::InverseTransformPoint(const Vec3& p) const { return Vec3(WorldToLocal() * Vec4(p, 1.0f)); }
Vec3 Transform::InverseTransformDirection(const Vec3& d) const { return glm::inverse(Rotation()) * d; }
Vec3 Transform::TransformVector(const Vec3& v) const { return Vec3(LocalToWorld() * Vec4(v, 0.0f)); }
Vec3 Transform::InverseTransformVector(const Vec3& v) const { return Vec3(WorldToLocal() * Vec4(v, 0.0f)); }

void Transform::Translate(const Vec3& delta, Space space) {
    if (space == Space::Self) SetPosition(Position() + TransformDirection(delta));
    else SetPosition(Position() + delta);
}
// Multiplying on the right turns about the object's own axes, on the left about the world's.
void Transform::Rotate(const Vec3& e, Space space) {
    Quat q = Math::Euler(e);
    if (space == Space::Self) SetLocalRotation(localRotation * q);
    else SetRotation(q * Rotation());
}
void Transform::Rotate(const Vec3& axis, float degrees, Space space) {
    if (space == Space::Self) SetLocalRotation(localRotation * Math::AngleAxis(degrees, axis));
    else SetRotation(Math::AngleAxis(degrees, axis) * Rotation());
}
void Transform::RotateAround(const Vec3& point, const Vec3& axis, float degrees) {
    Quat q = Math::AngleAxis(degrees, axis);
    Vec3 p = Position();
    // The offset from the pivot is turned and added back: with pivot (1, 0, 0) and position (3, 0,
    // 0), 180 degrees about y gives (-1, 0, 0).
    SetPositionAndRotation(point + q * (p - point), q * Rotation());
}
void Transform::LookAt(const Vec3& target, const Vec3& up) {
    Vec3 d = target - Position();
    // Within about 1e-6 units of the target there is no usable direction, so the rotation stays as
    // it is.
    if (Math::SqrMagnitude(d) < 1e-12f) return;
    SetRotation(Math::LookRotation(d, up));
}

void Transform::DetachFromParent() {
    if (!parent) return;
    auto& sib = parent->children;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    parent = nullptr;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent) return;
    // Refuse cycles: a transform cannot become a child of its own descendant.
    if (newParent && (newParent == this || newParent->IsChildOf(this))) return;
    // Read before detaching, while the old parent chain still defines them.
    Vec3 wp = Position();
    Quat wr = Rotation();
    Vec3 ws = LossyScale();
    DetachFromParent();
    parent = newParent;
    if (parent) parent->children.push_back(this);
    if (worldPositionStays) {
        if (parent) {
            localPosition = Vec3(parent->WorldToLocal() * Vec4(wp, 1.0f));
            localRotation = Math::Normalize(glm::inverse(parent->Rotation()) * wr);
            Vec3 ps = parent->LossyScale();
            // World scale divided by the parent's: 6 under a parent of 2 becomes 3. Where the
            // parent's axis is zero the world value is kept, which avoids dividing by zero.
            localScale = Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                              ps.z != 0 ? ws.z / ps.z : ws.z);
        } else {
            localPosition = wp;
            localRotation = wr;
            localScale = ws;
        }
    }
    dirty = false;  // force the full subtree to be marked
    MarkDirty();
    // Comes last because it can run OnEnable and OnDisable callbacks, which then see the finished
    // hierarchy.
    owner->OnParentChanged();
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= static_cast<int>(children.size())) return nullptr;
    return children[index];
}

// Follows child names separated by slashes; an empty path gives null. Only the first child
// matching each part is followed, so a second sibling of the same name is not tried when the rest
// of the path fails.
Transform* Transform::Find(std::string_view path) const {
    const Transform* node = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : node->children)
            if (c->owner->name == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        node = next;
        if (slash == std::string_view::npos) break;
        path = path.substr(slash + 1);
    }
    return node == this ? nullptr : const_cast<Transform*>(node);
}

// Searches depth first, so a match deep under the first child wins over a direct second child.
Transform* Transform::FindDeep(std::string_view name) const {
    for (Transform* c : children) {
        if (c->owner->name == name) return c;
        if (Transform* t = c->FindDeep(name)) return t;
    }
    return nullptr;
}

int Transform::GetSiblingIndex() const {
    if (!parent) return 0;
    auto& sib = parent->children;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}
void Transform::SetSiblingIndex(int index) {
    if (!parent) return;
    auto& sib = parent->children;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    // The index counts places with this node already removed: moving A to 1 in A, B, C gives B, A,
    // C.
    index = std::clamp(index, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + index, this);
}
void Transform::SetAsLastSibling() {
    // The size is one too many once this node is removed; the clamp brings it back to the end.
    if (parent) SetSiblingIndex(static_cast<int>(parent->children.size()));
}
Transform* Transform::Root() {
    Transform* t = this;
    while (t->parent) t = t->parent;
    return t;
}
// A node counts as a child of itself, and a null argument gives false.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent)
        if (t == other) return true;
    return false;
}

}  // namespace vantor
