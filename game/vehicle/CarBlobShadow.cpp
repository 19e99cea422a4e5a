#include "game/vehicle/CarBlobShadow.h"

#include <algorithm>

#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Layers.h"
#include "engine/scene/SceneObject.h"
#include "engine/time/Engine.h"

namespace vantor {
namespace {

// A unit rectangle with a solid core and a ring that fades to nothing: soft edges with no
// texture, and only a dozen triangles.
MeshPtr BlobMesh() {
    // One per car, not a shared static: meshes must go before the renderer's release list
    // does at exit.
    MeshPtr mesh = [] {
        MeshData d;
        d.submeshes.resize(1);
        const float inner = 0.32f, outer = 0.5f;
        const Vec2 corners[4] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (float r : {inner, outer})
            for (const Vec2& c : corners) {
                d.positions.push_back(Vec3(c.x * r, 0.0f, c.y * r));
                d.normals.push_back(Vector3::up);
                d.colors.push_back(Color(0, 0, 0, r == inner ? 1.0f : 0.0f));
                d.uv[0].push_back(Vec2(0.0f));
            }
        // Clockwise seen from above.
        auto quad = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t e) {
            d.submeshes[0].insert(d.submeshes[0].end(), {a, b, c, a, c, e});
        };
        quad(0, 1, 2, 3);
        for (uint32_t i = 0; i < 4; ++i) {
            uint32_t j = (i + 1) % 4;
            quad(4 + i, 4 + j, j, i);
        }
        return std::make_shared<Mesh>(std::move(d));
    }();
    return mesh;
}

}  // namespace

void CarBlobShadow::OnCreate() {
    material = std::make_shared<Material>(ShaderKind::Unlit, "BlobShadow");
    material->blend = BlendMode::Alpha;
    material->castShadows = false;
    material->receiveShadows = false;
    material->doubleSided = true;
    material->queue = -5;  // on the road with the skid marks, under anything else see-through
    SceneObject* p = GetEngine().CreateObject(Owner().name + " Shadow");
    auto* r = p->AddComponent<MeshRenderer>();
    r->mesh = BlobMesh();
    r->materials = {material};
    r->castShadows = false;
    r->receiveShadows = false;
    p->SetActive(false);
    patch = p;
}

void CarBlobShadow::OnAfterFrame() {
    SceneObject* p = patch.Get();
    // Nothing to place when nothing is drawn (headless runs have no renderer).
    if (!p || !GetEngine().GetSystem<Renderer>()) return;
    auto* physics = GetEngine().GetSystem<PhysicsWorld>();
    // With a shadow map the car casts a real shadow.
    const bool mapped = QualitySettings::shadows != ShadowQuality::Disable;
    const Transform& t = GetTransform();
    RaycastHit hit;
    uint32_t mask = groundMask ? groundMask : Layers::Mask({"Track", "Ground"});
    bool onGround = !mapped && physics &&
                    physics->Raycast(t.Position() + Vector3::up * 0.5f, Vector3::down, hit, maxHeight + 0.5f, mask,
                                     TriggerInteraction::Ignore);
    if (!onGround) {
        if (p->ActiveSelf()) p->SetActive(false);
        return;
    }
    const float height = std::max(0.0f, hit.distance - 0.5f);
    const float fade = 1.0f - std::clamp(height / maxHeight, 0.0f, 1.0f);
    // Lies on the hit surface, turned with the car's heading, a little above it so the
    // depth test keeps it in front of the road.
    Vec3 fwd = t.Forward() - hit.normal * Math::Dot(t.Forward(), hit.normal);
    if (Math::SqrMagnitude(fwd) < 1e-6f) fwd = Vector3::forward;
    Transform& pt = p->GetTransform();
    pt.SetPosition(hit.point + hit.normal * 0.04f);
    pt.SetRotation(Math::LookRotation(Math::Normalize(fwd), hit.normal));
    const float grow = 1.0f + 0.3f * (1.0f - fade);  // a higher car throws a wider, fainter patch
    pt.SetLocalScale(Vec3(size.x * grow, 1.0f, size.y * grow));
    material->SetColor("_Color", Color(1, 1, 1, strength * fade));
    if (!p->ActiveSelf()) p->SetActive(true);
}

void CarBlobShadow::OnDestroy() {
    if (SceneObject* p = patch.Get()) GetEngine().Destroy(p);
}

bool CarBlobShadow::Shown() const {
    SceneObject* p = patch.Get();
    return p && p->ActiveInHierarchy();
}

}  // namespace vantor
