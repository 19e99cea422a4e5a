/*
 * Sets up two scenes from the character files: a ring stage where the characters dance in an arc,
 * and a raised platform over a field where one of them walks under keyboard or scripted control.
 * Both builders load definitions and assets first and create scene objects only once that has
 * worked. Shared helpers make materials, static objects and the sun. In the walking scene the
 * keyboard component feeds the character's input each frame, and a reported death starts a count
 * that can end in a respawn.
 */
#include "content/builders/CharacterStage.h"

#include <cstdio>

#include "content/builders/CharacterClips.h"
#include "content/builders/LevelBuilder.h"
#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/CharacterCapsule.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "game/cameras/TPSCamera.h"
#include "game/core/CameraHandleManager.h"
#include "game/character/RagdollController.h"
#include "game/character/TPSController.h"
#include "game/character/TPSInput.h"

namespace vantor {
namespace {

MaterialPtr Flat(const char* name, float gloss = 0.0f) {
    auto m = std::make_shared<Material>(ShaderKind::Lit, name);
    if (gloss > 0.0f) m->SetFloat("_Glossiness", gloss);
    return m;
}

// Concentric coloured rings on top of a slim cylinder: the show platform.
MeshData RingPlatform(float radius, float thickness, const std::vector<Color>& rings) {
    MeshBuilder b;
    const int segs = 40;
    auto P = [&](float r, int i, float y) {
        float a = Math::PI * 2.0f * float(i) / float(segs);
        return Vec3(std::cos(a) * r, y, std::sin(a) * r);
    };
    const int n = int(rings.size());
    // The radius is cut into bands of equal width: 8 with seven colours gives about 1.14 each. The
    // innermost band starts at radius 0, where a quad would collapse, so it is a fan of triangles.
    for (int k = 0; k < n; ++k) {
        float r0 = radius * float(k) / float(n), r1 = radius * float(k + 1) / float(n);
        for (int i = 0; i < segs; ++i) {
            if (k == 0) b.Triangle(Vec3(0, 0, 0), P(r1, i + 1, 0), P(r1, i, 0), rings[size_t(k)]);
            else b.Quad(P(r0, i, 0), P(r0, i + 1, 0), P(r1, i + 1, 0), P(r1, i, 0), rings[size_t(k)]);
        }
    }
    for (int i = 0; i < segs; ++i)
        b.Quad(P(radius, i, 0), P(radius, i + 1, 0), P(radius, i + 1, -thickness), P(radius, i, -thickness),
               Color(0.78f, 0.8f, 0.85f, 1));
    // Faces must look outwards and up whatever order the helper took them in.
    MeshData& d = b.data;
    for (auto& s : d.submeshes)
        for (size_t i = 0; i + 2 < s.size(); i += 3) {
            Vec3 a = d.positions[s[i]], bb = d.positions[s[i + 1]], c = d.positions[s[i + 2]];
            Vec3 n = glm::cross(bb - a, c - a);
            Vec3 centre = (a + bb + c) / 3.0f;
            // A triangle whose normal is mainly vertical belongs to the top and should face up;
            // the others belong to the side wall and should face away from the axis.
            Vec3 out = std::fabs(n.y) > 0.5f * glm::length(n) ? Vector3::up : Vec3(centre.x, 0, centre.z);
            if (glm::dot(n, out) < 0.0f) std::swap(s[i + 1], s[i + 2]);
        }
    // Has to follow the swaps, because a normal's direction depends on the order of the corners.
    d.RecalculateNormals();
    return d;
}

// Creates a static object whose mesh is copied for drawing and used again for the optional
// collider. Callers pass false for collider when the object needs none or gets a simpler box of
// its own.
SceneObject* Static(Engine& engine, const std::string& name, MeshData mesh, MaterialPtr mat, int layer, const Vec3& pos,
                    bool collider, bool shadows = true) {
    SceneObject* o = engine.CreateObject(name);
    o->SetLayer(layer);
    o->GetTransform().SetPosition(pos);
    auto* r = o->AddComponent<MeshRenderer>();
    r->mesh = std::make_shared<Mesh>(mesh);
    r->materials = {std::move(mat)};
    r->isStatic = true;
    r->castShadows = shadows;
    if (collider) o->AddComponent<MeshCollider>()->SetMesh(mesh);
    return o;
}

void Sun(Engine& engine, float shadowDistance) {
    SceneObject* sun = engine.CreateObject("Sun");
    sun->GetTransform().SetRotation(Math::Euler(42.0f, -30.0f, 0.0f));
    auto* light = sun->AddComponent<DirectionalLight>();
    light->intensity = 1.05f;
    light->shadowStrength = 0.6f;
    light->shadowDistance = shadowDistance;
    light->shadowResolution = 1024;
    // Fog is set only if a renderer is present, so the scene can also be built in an engine
    // without one.
    if (auto* r = engine.GetSystem<Renderer>()) {
        r->fog.enabled = true;
        r->fog.start = 60.0f;
        r->fog.end = 400.0f;
    }
}

bool LoadAll(std::vector<CharacterDefinition>& defs, CharacterAssets& assets, std::string& error) {
    std::vector<std::string> errors;
    defs = LoadCharacterDefinitions(CharacterContentDir(), errors);
    // The folder loader skips bad files and goes on, but here a single bad file stops the whole
    // scene, and the first error is the one reported.
    if (!errors.empty()) {
        error = errors.front();
        return false;
    }
    if (defs.empty()) {
        error = CharacterContentDir() + ": no character files";
        return false;
    }
    return LoadCharacterAssets(defs, assets, error);
}

}  // namespace

bool BuildCharacterShow(Engine& engine, CharacterShow& out, std::string& error) {
    if (!LoadAll(out.definitions, out.assets, error)) return false;
    EnsureTrackLayers();
    const int ground = std::max(0, Layers::FromName("Ground"));
    MeshBuilder sea;
    // The water lies at -1.2, level with the lower edge of the stage, whose thickness is 1.2.
    sea.Plane(Vec3(0, -1.2f, 0), 600, 600, Color(0.1f, 0.72f, 0.8f, 1), 1.0f, 0, 12);
    Static(engine, "Sea", sea.data, Flat("Sea", 0.6f), ground, Vec3(0.0f), false, false);
    const std::vector<Color> rings = {Color(1.0f, 0.85f, 0.25f, 1), Color(1.0f, 0.45f, 0.3f, 1), Color(1, 1, 1, 1),
                                      Color(0.35f, 0.75f, 1.0f, 1), Color(1, 1, 1, 1),           Color(0.55f, 0.4f, 0.95f, 1),
                                      Color(0.3f, 0.85f, 0.5f, 1)};
    Static(engine, "Stage", RingPlatform(8.0f, 1.2f, rings), Flat("Stage", 0.2f), ground, Vec3(0.0f), true);
    Sun(engine, 30.0f);

    const int n = int(out.definitions.size());
    for (int i = 0; i < n; ++i) {
        const CharacterDefinition& d = out.definitions[size_t(i)];
        SceneObject* c = BuildCharacterModel(engine, d, out.assets);
        // An arc facing the audience, a little staggered so nobody hides anybody.
        float f = n > 1 ? float(i) / float(n - 1) : 0.5f;
        // The arc spans 116 degrees, so five characters stand 29 degrees apart. A lone one gets f
        // = 0.5 and stands in the middle, which also avoids a division by zero.
        float angle = Math::Lerp(-58.0f, 58.0f, f);
        // The arc has a radius of 4.2 behind the stage's centre. Odd places move back by 0.6 and
        // even ones forward by 0.4, which sets neighbours a further metre apart in depth.
        Vec3 pos = Math::Euler(0, angle, 0) * Vec3(0, 0, -4.2f) + Vec3(0, 0, (i % 2) ? -0.6f : 0.4f);
        // Adding this direction to the position gives (0.6x, 0, 6), so each looks at a point in
        // front of the stage and turns only partly towards the middle.
        c->GetTransform().SetPositionAndRotation(pos, Math::LookRotation(Vec3(-pos.x * 0.4f, 0, 6.0f - pos.z), Vector3::up));
        if (Animator* a = c->GetComponentInChildren<Animator>()) {
            // The growing start offset keeps characters with the same dance out of step.
            a->Play(d.dance, 0, 0.13f * float(i));
            a->Advance(0.0f);
        }
        out.characters.push_back(c);
    }
    SceneObject* cam = engine.CreateObject("ShowCamera");
    cam->GetTransform().SetPosition(Vec3(0, 1.85f, 2.9f));
    cam->GetTransform().LookAt(Vec3(0, 0.95f, -3.4f));
    out.camera = cam->AddComponent<Camera>();
    out.camera->fieldOfView = 52.0f;
    out.camera->nearClipPlane = 0.1f;
    return true;
}

// Puts the character back at its start after a death or on demand. The ragdoll is switched off
// before the root moves, and the controller's speed is cleared before it is enabled, so the old
// motion does not carry on. Missing parts are skipped, but without a root nothing happens.
void OnFootKeyboard::Respawn() {
    OnFootCharacter& c = character;
    if (!c.root) return;
    if (c.ragdoll) c.ragdoll->SetActive(false);
    c.root->GetTransform().SetPositionAndRotation(startPosition, Math::Euler(0, startYaw, 0));
    if (c.capsule) {
        c.capsule->detectCollisions = true;
        // A standing start: the capsule forgets the speed it had before the fall.
        c.capsule->Move(Vec3(0.0f));
    }
    if (c.controller) {
        c.controller->SetSpeed(0.0f);
        c.controller->SetEnabled(true);
    }
    if (c.animator) {
        c.animator->SetBool("Fall", false);
        c.animator->SetFloat("FallBlend", 0.0f);
        c.animator->Play("Move");
    }
    // A negative value means alive and stops the count in OnFrame.
    deadFor = -1.0f;
}

// The quit and respawn keys work in both modes. In scripted mode, movement comes from the scripted
// fields and a dead character stays down until Respawn is called; with the keyboard it returns by
// itself once deadFor reaches respawnAfter.
void OnFootKeyboard::OnFrame() {
    if (Input::GetKeyDown(Key::Escape)) GetEngine().RequestQuit();
    if (Input::GetKeyDown(Key::R)) Respawn();
    TPSInput* in = character.input;
    if (in) {
        if (scripted) {
            in->move = scriptedMove;
            in->sprint = scriptedSprint;
        } else {
            float x = (Input::GetKey(Key::D) || Input::GetKey(Key::Right) ? 1.0f : 0.0f) -
                      (Input::GetKey(Key::A) || Input::GetKey(Key::Left) ? 1.0f : 0.0f);
            float y = (Input::GetKey(Key::W) || Input::GetKey(Key::Up) ? 1.0f : 0.0f) -
                      (Input::GetKey(Key::S) || Input::GetKey(Key::Down) ? 1.0f : 0.0f);
            in->move = Vec2(x, y);
            in->sprint = Input::GetKey(Key::Shift);
        }
    }
    if (deadFor >= 0.0f) {
        deadFor += GetEngine().GetTime().deltaTime;
        if (!scripted && deadFor >= respawnAfter) Respawn();
    }
}

bool BuildOnFootGround(Engine& engine, OnFootGround& out, std::string& error, const std::string& characterId) {
    if (!LoadAll(out.definitions, out.assets, error)) return false;
    // There is a first entry, as LoadAll fails on an empty list. The pointer leads into
    // out.definitions, which must not change size while def is in use.
    const CharacterDefinition* def = &out.definitions.front();
    if (!characterId.empty()) {
        def = nullptr;
        for (auto& d : out.definitions)
            if (d.id == characterId) def = &d;
        if (!def) {
            error = "no character \"" + characterId + "\"";
            return false;
        }
    }
    EnsureTrackLayers();
    const int track = Layers::FromName("Track"), ground = Layers::FromName("Ground");
    out.world = engine.GetSystem<PhysicsWorld>();
    if (!out.world) out.world = engine.AddSystem<PhysicsWorld>();
    out.world->SetGravity({0.0f, -9.81f, 0.0f});

    // The field below, the raised platform with its pillars, and a few crates to walk round.
    MeshBuilder field;
    field.Plane(Vec3(0, 0, 0), 300, 300, Color(0.45f, 0.78f, 0.35f, 1), 1.0f, 0, 10);
    SceneObject* f = Static(engine, "Field", field.data, Flat("Grass"), ground, Vec3(0.0f), false, false);
    // The collider is a box one metre thick instead of the flat plane; its centre at -0.5 puts the
    // top face at y = 0, level with the grass.
    auto* fc = f->AddComponent<BoxCollider>();
    fc->center = Vec3(0, -0.5f, 0);
    fc->size = Vec3(300, 1, 300);
    const float top = out.platformTop, half = out.platformHalf;
    MeshBuilder plat;
    for (int x = 0; x < 7; ++x)
        for (int z = 0; z < 7; ++z) {
            bool light = (x + z) % 2 == 0;
            // Tile centres are one tile apart: a half size of 7 gives tiles 2 wide with centres
            // from -6 to 6. The box is 0.4 thick and centred at -0.2, so the walking surface is at
            // local height 0.
            plat.Box(Vec3(-half + (x + 0.5f) * (2 * half / 7), -0.2f, -half + (z + 0.5f) * (2 * half / 7)),
                     Vec3(2 * half / 7, 0.4f, 2 * half / 7), light ? Color(0.85f, 0.87f, 0.9f, 1) : Color(0.62f, 0.66f, 0.72f, 1));
        }
    // Red and white edge so the drop reads from far.
    for (int i = 0; i < 14; ++i) {
        Color c = i % 2 ? Color(1, 1, 1, 1) : Color(0.95f, 0.2f, 0.2f, 1);
        float t = -half + (i + 0.5f) * (2 * half / 14);
        plat.Box(Vec3(t, 0.03f, half - 0.15f), Vec3(2 * half / 14, 0.06f, 0.3f), c);
        plat.Box(Vec3(t, 0.03f, -half + 0.15f), Vec3(2 * half / 14, 0.06f, 0.3f), c);
        plat.Box(Vec3(half - 0.15f, 0.03f, t), Vec3(0.3f, 0.06f, 2 * half / 14), c);
        plat.Box(Vec3(-half + 0.15f, 0.03f, t), Vec3(0.3f, 0.06f, 2 * half / 14), c);
    }
    // Yellow chevrons pointing at the four edges: this way to the drop.
    for (int dir = 0; dir < 4; ++dir) {
        const Quat turn = Math::Euler(0.0f, 90.0f * float(dir), 0.0f);
        for (int k = 0; k < 2; ++k) {
            const float tip = half - 1.4f + 1.1f * float(k);
            for (int side = -1; side <= 1; side += 2) {
                // Each arm runs back from the tip at 45 degrees.
                const float len = 1.3f, a = 45.0f * Math::Deg2Rad;
                // The arm's centre is half its length back from the tip: 0.46 to the side and 0.46
                // back for a length of 1.3. Turning by 45 degrees against the side points its long
                // axis at the tip.
                Vec3 c = turn * Vec3(side * std::sin(a) * len * 0.5f, 0.02f, tip - std::cos(a) * len * 0.5f);
                Quat r = turn * Math::Euler(0.0f, side * -45.0f, 0.0f);
                plat.Box(c, Vec3(0.32f, 0.05f, len), Color(1.0f, 0.8f, 0.05f, 1), r);
            }
        }
    }
    SceneObject* p = Static(engine, "Platform", plat.data, Flat("Platform", 0.3f), track, Vec3(0, top, 0), false);
    // One flat box covers the whole platform, so the edge strips and chevrons are drawn but cannot
    // trip the character.
    auto* pc = p->AddComponent<BoxCollider>();
    pc->center = Vec3(0, -0.2f, 0);
    pc->size = Vec3(2 * half, 0.4f, 2 * half);
    MeshBuilder pillars;
    // Pillars reach from the field at 0 up to top - 0.4, the underside of the platform, and stand
    // 1.5 in from its edges.
    for (int sx = -1; sx <= 1; sx += 2)
        for (int sz = -1; sz <= 1; sz += 2) pillars.Box(Vec3(sx * (half - 1.5f), top * 0.5f - 0.2f, sz * (half - 1.5f)), Vec3(0.8f, top - 0.4f, 0.8f), Color(0.95f, 0.95f, 0.97f, 1));
    Static(engine, "Pillars", pillars.data, Flat("Pillar"), track, Vec3(0.0f), true);
    const Color crateColors[] = {Color(1.0f, 0.75f, 0.2f, 1), Color(0.3f, 0.7f, 1.0f, 1), Color(0.9f, 0.35f, 0.6f, 1)};
    const Vec3 cratePos[] = {Vec3(-3.5f, 0, -2.5f), Vec3(3.0f, 0, -3.5f), Vec3(2.5f, 0, 3.0f)};
    for (int i = 0; i < 3; ++i) {
        MeshBuilder crate;
        crate.Box(Vec3(0, 0.5f, 0), Vec3(1, 1, 1), crateColors[i]);
        Static(engine, "Crate", crate.data, Flat("Crate", 0.2f), track, cratePos[i] + Vec3(0, top, 0), true);
    }
    Sun(engine, 35.0f);

    out.camera = TPSCamera::CreateRig(engine);
    CameraHandleManager::tpsCamera = out.camera;
    out.character = BuildCharacterModel(engine, *def, out.assets);
    RegisterCharacterTemplates(engine, {*def}, out.assets);
    const Vec3 start(0, top, 0);
    out.character->GetTransform().SetPosition(start);
    SceneObject* keys = engine.CreateObject("OnFootKeyboard");
    out.keyboard = keys->AddComponent<OnFootKeyboard>();
    OnFootKeyboard* kb = out.keyboard;
    // The death callback can run long after this function returns, so it holds a reference it can
    // test instead of the bare pointer; if the component is gone, nothing happens.
    Ref<OnFootKeyboard> kbRef(kb);
    out.parts = AssembleOnFoot(engine, *out.character, out.camera, [kbRef]() {
        if (OnFootKeyboard* k = kbRef.Get()) {
            ++k->deaths;
            Log::Info("the character hit the ground and died");
            k->MarkDead();
        }
    });
    // The parts exist only once assembly has returned, so the keyboard gets them here.
    kb->character = out.parts;
    kb->startPosition = start;
    out.camera->ResetState(3.4f, 0.4f, 0.5f);
    out.camera->Blend(Vector3::forward, 0.0f);
    return true;
}

}  // namespace vantor
