#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"

namespace vantor {

class SceneObject;

enum class Space { World, Self };

// Local pose (position, rotation, scale) relative to the parent, with the world pose derived
// and cached until something above changes.
class Transform {
public:
    explicit Transform(SceneObject* owner) : owner(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& Owner() const { return *owner; }

    // Local pose.
    Vec3 LocalPosition() const { return localPosition; }
    Quat LocalRotation() const { return localRotation; }
    Vec3 LocalScale() const { return localScale; }
    Vec3 LocalEulerAngles() const { return Math::EulerAngles(localRotation); }
    void SetLocalPosition(const Vec3& p);
    void SetLocalRotation(const Quat& q);
    void SetLocalScale(const Vec3& s);
    void SetLocalEulerAngles(const Vec3& e) { SetLocalRotation(Math::Euler(e)); }
    void SetLocalPositionAndRotation(const Vec3& p, const Quat& q);

    // World pose.
    Vec3 Position() const;
    Quat Rotation() const;
    Vec3 EulerAngles() const { return Math::EulerAngles(Rotation()); }
    Vec3 LossyScale() const;
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& q);
    void SetEulerAngles(const Vec3& e) { SetRotation(Math::Euler(e)); }
    void SetPositionAndRotation(const Vec3& p, const Quat& q);

    Vec3 Forward() const { return Rotation() * Vector3::forward; }
    Vec3 Right() const { return Rotation() * Vector3::right; }
    Vec3 Up() const { return Rotation() * Vector3::up; }
    // Turns the object so its z axis points along v (its up as close to world up as possible).
    void SetForward(const Vec3& v) { SetRotation(Math::LookRotation(v, Vector3::up)); }
    // Turns the object by the shortest arc that brings its y axis onto v.
    void SetUp(const Vec3& v) { SetRotation(Math::FromToRotation(Up(), v) * Rotation()); }
    void SetRight(const Vec3& v) { SetRotation(Math::FromToRotation(Right(), v) * Rotation()); }

    const Mat4& LocalToWorld() const;
    Mat4 WorldToLocal() const;
    Vec3 TransformPoint(const Vec3& p) const;
    Vec3 InverseTransformPoint(const Vec3& p) const;
    // Rotation only.
    Vec3 TransformDirection(const Vec3& d) const { return Rotation() * d; }
    Vec3 InverseTransformDirection(const Vec3& d) const;
    // Rotation and scale, no translation.
    Vec3 TransformVector(const Vec3& v) const;
    Vec3 InverseTransformVector(const Vec3& v) const;

    void Translate(const Vec3& delta, Space space = Space::Self);
    void Rotate(const Vec3& eulerDegrees, Space space = Space::Self);
    void Rotate(const Vec3& axis, float degrees, Space space = Space::Self);
    void RotateAround(const Vec3& point, const Vec3& axis, float degrees);
    void LookAt(const Vec3& target, const Vec3& up = Vector3::up);

    // Hierarchy.
    Transform* Parent() const { return parent; }
    // Re-parents; with worldPositionStays the world pose is kept, otherwise the local pose.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    int ChildCount() const { return static_cast<int>(children.size()); }
    // Child at index, or null when out of range.
    Transform* GetChild(int index) const;
    // Direct child by name; a path "a/b" walks down by names.
    Transform* Find(std::string_view path) const;
    // Any descendant by name, depth first.
    Transform* FindDeep(std::string_view name) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    Transform* Root();
    bool IsChildOf(const Transform* other) const;
    const std::vector<Transform*>& Children() const { return children; }

    // Changes whenever the world pose may have changed; lets systems (physics) notice that
    // game code moved an object.
    uint64_t ChangeStamp() const { return stamp; }
    // Latest stamp handed out to any transform: unchanged means nothing moved anywhere.
    static uint64_t GlobalChangeStamp();

private:
    friend class SceneObject;
    friend class Engine;
    void MarkDirty();
    void UpdateWorld() const;
    void DetachFromParent();

    SceneObject* owner;
    Transform* parent = nullptr;
    std::vector<Transform*> children;
    Vec3 localPosition{0.0f};
    Quat localRotation{1, 0, 0, 0};
    Vec3 localScale{1.0f};

    mutable bool dirty = true;
    mutable Vec3 worldPosition{0.0f};
    mutable Quat worldRotation{1, 0, 0, 0};
    mutable Mat4 worldMatrix{1.0f};
    uint64_t stamp = 1;
};

}  // namespace vantor
