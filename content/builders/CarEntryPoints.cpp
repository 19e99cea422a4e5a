#include "content/builders/CarEntryPoints.h"

#include <memory>

#include "engine/audio/AudioSource.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/time/Engine.h"
#include "game/audio/SoundBank.h"
#include "game/character/CarInteractable.h"
#include "game/vehicle/CarKeepers.h"

namespace vantor {

namespace {

// The door shows the body's own paint: it copies the body renderer's overrides, which the
// customization rewrites whenever the paint or decal changes.
class DoorPaint : public Component {
public:
    Ref<MeshRenderer> body, door;
    void OnFrame() override {
        MeshRenderer* b = body.Get();
        MeshRenderer* d = door.Get();
        if (!b || !d) return;
        // Only a picture shows the paint: a run without a renderer (headless) skips the copy,
        // and the first frame drawn after one is added copies it.
        if (!Owner().GetEngine().GetSystem<Renderer>()) return;
        d->SetPropertyBlock(b->EffectiveOverrides(0), 0);
    }
};

SceneObject* Point(Engine& engine, Transform& parent, const char* name, const Vec3& local, const Quat& rotation = Math::Identity()) {
    SceneObject* o = engine.CreateObject(name, &parent);
    o->GetTransform().SetLocalPositionAndRotation(local, rotation);
    return o;
}

}  // namespace

CarInteractable* AttachCarEntryPoints(SceneObject& root, CarVisualKeeper& visuals) {
    Engine& engine = root.GetEngine();
    Transform& rt = root.GetTransform();
    const float ground = visuals.entryPoint.y;  // the interior points sit on the body's ground line
    const float length = visuals.doorLength;
    const Vec3 hinge = visuals.doorHinge;

    SceneObject* pivot = visuals.door.Get();
    if (!pivot) {
        pivot = engine.CreateObject("Door Hinge", &rt);
        pivot->GetTransform().SetLocalPosition(hinge);
        visuals.door = pivot;
    }
    MeshRenderer* bodyRenderer = visuals.mainRenderers.empty() ? nullptr : visuals.mainRenderers.front().Get();
    // The panel: from the hinge back along the side, sill to belt, a little proud of the body
    // so it reads as the door; its inner face dark like the trim.
    SceneObject* door = engine.CreateObject("Door", &pivot->GetTransform());
    door->GetTransform().SetSiblingIndex(0);
    {
        const float top = 0.02f, bottom = -(hinge.y - ground) + visuals.wheelRadius * 0.55f + 0.12f;
        const float h = top - bottom;
        MeshBuilder b(2);
        b.Box(Vec3(-0.02f, bottom + h * 0.5f, -length * 0.5f), Vec3(0.04f, h, length), Color::White(), Math::Identity(), 0);
        b.Box(Vec3(0.005f, bottom + h * 0.5f, -length * 0.5f), Vec3(0.012f, h * 0.96f, length * 0.97f), Color(0.12f, 0.12f, 0.13f, 1), Math::Identity(), 1);
        // Handle near the rear edge.
        b.Box(Vec3(-0.05f, top - 0.12f, -length * 0.85f), Vec3(0.03f, 0.04f, 0.16f), Color(0.8f, 0.82f, 0.85f, 1), Math::Identity(), 1);
        for (auto& uv : b.data.uv[0]) uv = Vec2(0.002f, 0.002f);
        auto* r = door->AddComponent<MeshRenderer>();
        r->mesh = std::make_shared<Mesh>(b.data);
        if (bodyRenderer) r->materials = bodyRenderer->materials;
        auto* paint = door->AddComponent<DoorPaint>();
        paint->body = bodyRenderer;
        paint->door = r;
    }

    // The interaction node is the root's fifth child.
    SceneObject* node = engine.CreateObject("Interaction", &rt);
    node->GetTransform().SetSiblingIndex(4);
    auto* interactable = node->AddComponent<CarInteractable>();
    Transform& nt = node->GetTransform();
    interactable->doorPivot = pivot;
    // Behind the door's rear edge, facing the car: the left hand finds the handle ahead.
    interactable->interactTransformation =
        Point(engine, nt, "Door Point", Vec3(hinge.x - 0.5f, ground, hinge.z - length - 0.05f), Math::LookRotation(Vector3::right));

    auto* ik = node->AddComponent<CarIKPoints>();
    const Vec3 seat = visuals.seatPoint;
    ik->hip_Target = Point(engine, nt, "Hip Target", seat);
    ik->armLeft_Target = Point(engine, nt, "Arm Left Target", visuals.leftHandTarget, Math::FromToRotation(Vector3::left, Vector3::forward));
    ik->armRight_Target = Point(engine, nt, "Arm Right Target", visuals.rightHandTarget, Math::FromToRotation(Vector3::right, Vector3::forward));
    ik->armLeft_Hint = Point(engine, nt, "Arm Left Hint", seat + Vec3(-0.35f, 0.15f, 0.25f));
    ik->armRight_Hint = Point(engine, nt, "Arm Right Hint", seat + Vec3(0.35f, 0.15f, 0.25f));
    ik->spine_CloseDoor_Target = Point(engine, nt, "Spine Close Door Target", seat + Vec3(0, 0.3f, 0), Math::Euler(8, -30, 0));
    ik->armLeft_CloseDoor_Hint = Point(engine, nt, "Arm Left Close Door Hint", seat + Vec3(-0.45f, 0.05f, 0.1f));
    // On the inside of the door: the hand goes with it as it swings shut.
    ik->armLeft_CloseDoor_Target = Point(engine, door->GetTransform(), "Arm Left Close Door Target", Vec3(0.06f, -0.08f, -length * 0.55f));
    interactable->carIkPoints = ik;

    auto sound = [&](const char* name) {
        auto* s = node->AddComponent<AudioSource>();
        s->clip = SoundBank::Instance().Get(name);
        s->minDistance = 2.0f;
        s->maxDistance = 40.0f;
        return s;
    };
    interactable->sfxOpenDoor = sound("door_open");
    interactable->sfxCloseDoor = sound("door_close");
    return interactable;
}

}  // namespace vantor
