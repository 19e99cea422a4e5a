/*
 * Derives a camera's matrices and pixel positions from its object's pose, and picks the main
 * camera.
 */
#include "engine/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/time/Engine.h"

namespace vantor {

Mat4 Camera::ViewMatrix() const {
    const Transform& t = GetTransform();
    // Scale is left at one, so a scaled object does not distort the view.
    return glm::inverse(Math::TRS(t.Position(), t.Rotation(), Vec3(1.0f)));
}

Mat4 Camera::ProjectionMatrix(float aspect) const {
    float n = std::max(1e-3f, nearClipPlane);
    // Near 0.3 with far 0.1 gives far 0.301, avoiding an empty depth range.
    float f = std::max(n + 1e-3f, farClipPlane);
    // Left-handed view space with clip depth -1..1 (GL), so +z goes into the screen.
    return glm::perspectiveLH_NO(fieldOfView * Math::Deg2Rad, std::max(1e-3f, aspect), n, f);
}

Vec3 Camera::WorldToScreenPoint(const Vec3& p, int width, int height) const {
    Vec4 view = ViewMatrix() * Vec4(p, 1.0f);
    Vec4 clip = ProjectionMatrix(float(width) / float(std::max(1, height))) * view;
    // Close to the lens plane the divide would blow up, so x and y become 0.
    if (std::abs(clip.w) < 1e-6f) return {0, 0, view.z};
    Vec3 ndc = Vec3(clip) / clip.w;
    return {(ndc.x * 0.5f + 0.5f) * width, (ndc.y * 0.5f + 0.5f) * height, view.z};
}

Camera* Camera::Main(Engine& engine) {
    // Stays null without a candidate; on equal depth the first found wins.
    Camera* best = nullptr;
    for (Camera* c : engine.FindObjectsOfType<Camera>())
        if (c->Enabled() && !c->targetTexture && (!best || c->depth > best->depth)) best = c;
    return best;
}

}  // namespace vantor
