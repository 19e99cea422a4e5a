/*
 * Builds a level's stunt devices and moving scenery as scene objects under one group: painted box
 * meshes for the look, trigger boxes for the devices, and gameplay components filled from the
 * level data. Control enters at BuildLevelDevices, which runs one builder per data record; the
 * builders share small helpers that add a child, a renderer or a trigger, and a few cached
 * materials. Positions and yaws from the data are set in world space, while the parts inside a
 * device are placed relative to it. Launchers look up colliders of track pieces under the level
 * root, so the pieces must be laid first.
 */
#include "content/builders/LevelDevicesBuilder.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/curve/Curve.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Layers.h"
#include "engine/time/Engine.h"
#include "game/audio/SoundBank.h"
#include "game/trackdevices/AmbientMovers.h"
#include "game/trackdevices/CarBoosterPlantform.h"
#include "game/trackdevices/RotateTrigger.h"
#include "game/trackdevices/SpinningLauncher.h"
#include "game/trackmesh/MaterialPropertyControl.h"
#include "game/trackmesh/ParticleDistanceEmiiter.h"

namespace vantor {
namespace {

// Vertex colours carry the look; one lit material per gloss.
MaterialPtr Painted(float gloss) {
    // Both materials are made on first use and then shared, so the first gloss asked for in a
    // group sets it for that whole group. A gloss of 0.5 picks the shiny one; 0.2 and exactly 0.3
    // pick the matte one.
    static MaterialPtr matte, shiny;
    MaterialPtr& m = gloss > 0.3f ? shiny : matte;
    if (!m) {
        m = std::make_shared<Material>(ShaderKind::Lit, "colour");
        m->SetColor("_Color", Color::White());
        m->SetFloat("_Glossiness", gloss);
    }
    return m;
}

// One material serves every booster pad, so its colours stay white here. A pad's own colours go on
// its ArrowMaterialPropControl; writing them to this material would change the other pads too.
MaterialPtr ArrowMaterial() {
    static MaterialPtr m;
    if (!m) {
        m = std::make_shared<Material>(ShaderKind::Lit, "arrow");
        m->program = "arrow";
        m->SetColor("_Color", Color::White());
        m->SetColor("_ColorA", Color::White());
        m->SetColor("_ColorB", Color::White());
        m->SetVector("_MainTex_ST", Vec4(1, 1, 0, 0));
    }
    return m;
}

// Makes a new Mesh on each call but takes the shared painted material, so colours must already be
// in the mesh's vertices.
MeshRenderer* Show(SceneObject& o, const MeshData& mesh, float gloss = 0.2f, bool shadows = true) {
    auto* r = o.AddComponent<MeshRenderer>();
    r->mesh = std::make_shared<Mesh>(mesh);
    r->materials = {Painted(gloss)};
    r->castShadows = shadows;
    return r;
}

SceneObject* Child(Engine& e, const char* name, SceneObject& parent, const Vec3& localPos = Vec3(0.0f),
                   const Quat& localRot = Math::Identity()) {
    SceneObject* o = e.CreateObject(name, &parent.GetTransform());
    o->GetTransform().SetLocalPosition(localPos);
    o->GetTransform().SetLocalRotation(localRot);
    return o;
}

// Centre and size are in the object's local space, so the box turns with a yawed or pitched
// device.
BoxCollider* TriggerOn(SceneObject& o, const Vec3& center, const Vec3& size) {
    auto* box = o.AddComponent<BoxCollider>();
    box->center = center;
    box->size = size;
    box->isTrigger = true;
    return box;
}

// At t = 0 the result is a, at t = 1 it is b, and t is not clamped. Alpha is forced to 1 whatever
// the inputs hold.
Color Mix(const Color& a, const Color& b, float t) {
    return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.0f);
}

// A hoop the car drives through: two striped posts and a bar, sized to the trigger.
void Arch(MeshBuilder& b, float width, float height, const Color& a, const Color& c, int stripes) {
    const float post = 0.7f;
    for (float side : {-1.0f, 1.0f}) {
        // Segments stack from the ground up: height 6 in 5 stripes gives 1.2 each, centred at 0.6,
        // 1.8 and so on to 5.4, so the post ends at 6, where the bar begins. The posts stand
        // outside the width, which leaves the opening as wide as the trigger.
        for (int i = 0; i < stripes; ++i) {
            const float h = height / static_cast<float>(stripes);
            b.Box(Vec3(side * (width * 0.5f + post * 0.5f), h * (static_cast<float>(i) + 0.5f), 0), Vec3(post, h, post),
                  i % 2 ? c : a);
        }
    }
    // Setting the lowest bit makes the count odd, so the alternating colours begin and end alike.
    // For width 12, max(3, 6) is 6 and becomes 7 blocks of (12 + 1.4) / 7, about 1.91 each,
    // reaching across both posts.
    const int bars = std::max(3, static_cast<int>(width / 2.0f)) | 1;
    const float bw = (width + post * 2.0f) / static_cast<float>(bars);
    for (int i = 0; i < bars; ++i)
        b.Box(Vec3(-width * 0.5f - post + bw * (static_cast<float>(i) + 0.5f), height + 0.5f, 0), Vec3(bw, 1.0f, post * 1.2f),
              i % 2 ? c : a);
}

void BuildBooster(Engine& e, SceneObject& parent, const BoosterData& d) {
    SceneObject* o = e.CreateObject("Booster", &parent.GetTransform());
    o->GetTransform().SetPosition(d.position);
    o->GetTransform().SetRotation(Math::Euler(d.pitch, d.yaw, 0));
    // Chevrons running down the pad in the booster's colour, framed by light rails.
    SceneObject* pad = Child(e, "Pad", *o);
    MeshBuilder pb;
    pb.Plane(Vec3(0, 0.07f, 0), d.size.x, d.size.y, Color::White(), 1.0f);
    auto* pr = pad->AddComponent<MeshRenderer>();
    pr->mesh = std::make_shared<Mesh>(pb.data);
    // Set up by hand because Show would put the painted material on the pad instead of the arrow
    // one.
    pr->materials = {ArrowMaterial()};
    pr->castShadows = false;
    auto* arrows = pad->AddComponent<ArrowMaterialPropControl>();
    arrows->renderer = pr;
    arrows->colorA = d.color;
    arrows->colorB = Mix(d.color, Color(0.12f, 0.1f, 0.2f), 0.55f);
    // One column of chevrons across the pad, about three down its length.
    arrows->tiling = 1.0f / (std::max(d.size.x, 1.0f) * 0.012f);
    // Called only after the renderer, both colours and the tiling are set, since the component was
    // added before it had any of them.
    arrows->OnValidate();
    MeshBuilder frame;
    const Color rim = Mix(d.color, Color::White(), 0.6f);
    frame.Box(Vec3(-d.size.x * 0.5f, 0.1f, 0), Vec3(0.35f, 0.2f, d.size.y), rim);
    frame.Box(Vec3(d.size.x * 0.5f, 0.1f, 0), Vec3(0.35f, 0.2f, d.size.y), rim);
    Show(*Child(e, "Frame", *o), frame.data, 0.5f, false);
    // The box is 3 high and centred at 1.5, so it stands on the pad's own plane and tilts with its
    // pitch.
    TriggerOn(*o, Vec3(0, 1.5f, 0), Vec3(d.size.x, 3.0f, d.size.y));
    auto* booster = o->AddComponent<CarBoosterPlantform>();
    booster->velocityMul = d.velocityMul;
    booster->forceCount = d.forceCount;
    auto* audio = o->AddComponent<AudioSource>();
    audio->clip = SoundBank::Instance().Get("nos_start");
    audio->minDistance = 8.0f;
    audio->maxDistance = 200.0f;
    booster->audioSource = audio;
}

void BuildRotator(Engine& e, SceneObject& parent, const RotatorData& d) {
    SceneObject* o = e.CreateObject(d.roll ? "RollRotator" : "YawRotator", &parent.GetTransform());
    o->GetTransform().SetPosition(d.position);
    o->GetTransform().SetRotation(Math::Euler(0, d.yaw, 0));
    MeshBuilder arch;
    Arch(arch, d.size.x, d.size.y, d.colorA, d.colorB, 5);
    // The turn it gives, drawn on the bar: a ring for a roll, a flat disc for a yaw.
    const int n = 12;
    // Twelve blocks a twelfth of a turn apart; an even count keeps the two colours alternating
    // where the ring closes. The roll ring's lowest block is centred 1.6 above the posts, clear of
    // the bar, whose top is at 1.0.
    for (int i = 0; i < n; ++i) {
        const float a = static_cast<float>(i) / n * 2.0f * Math::PI;
        const Vec3 p = d.roll ? Vec3(std::cos(a) * 1.6f, d.size.y + 3.2f + std::sin(a) * 1.6f, 0)
                              : Vec3(std::cos(a) * 1.8f, d.size.y + 1.6f, std::sin(a) * 1.8f);
        arch.Box(p, Vec3(0.55f), i % 2 ? d.colorA : d.colorB);
    }
    Show(*Child(e, "Hoop", *o), arch.data, 0.5f);
    TriggerOn(*o, Vec3(0, d.size.y * 0.5f, 0), d.size);
    SceneObject* target = e.CreateObject("TargetDirection", &o->GetTransform());
    // This is a world rotation although the target hangs under the hoop, so targetYaw is not added
    // to the hoop's yaw. Without a target yaw, the target faces the way the hoop does.
    target->GetTransform().SetRotation(Math::Euler(0, d.targetYawSet ? d.targetYaw : d.yaw, 0));
    // The roll flag picks the component type; the settings below are common to both and go through
    // the base pointer.
    RotateTrigger* r = d.roll ? static_cast<RotateTrigger*>(o->AddComponent<RotateTriggerRoll>())
                              : static_cast<RotateTrigger*>(o->AddComponent<RotateTriggerYaw>());
    r->rotateCurve = DeviceCurve(d.curve);
    r->targetDirectionTransform = target;
    r->bonusForceMagnitude = d.bonusForceMagnitude;
    r->forceMode = static_cast<ForceMode>(d.forceMode);
    r->totalAngleRotate = d.totalAngleRotate;
}

// Finds the mesh collider of a named track piece by trying its child nodes in the order surf,
// surface, shell. A node without a collider is passed over, and the result is null when the Pieces
// group, the piece or such a collider is absent.
Collider* PieceSurface(SceneObject& root, const std::string& piece) {
    Transform* pieces = root.GetTransform().Find("Pieces");
    Transform* node = pieces ? pieces->Find(piece) : nullptr;
    if (!node) return nullptr;
    for (const char* surface : {"surf", "surface", "shell"})
        if (Transform* t = node->Find(surface))
            if (auto* c = t->Owner().GetComponent<MeshCollider>()) return c;
    return nullptr;
}

void BuildLauncher(Engine& e, SceneObject& root, SceneObject& parent, const LauncherData& d) {
    SceneObject* o = e.CreateObject("SpinningLauncher", &parent.GetTransform());
    o->GetTransform().SetPosition(d.position);
    o->GetTransform().SetRotation(Math::Euler(0, d.yaw, 0));
    MeshBuilder arch;
    Arch(arch, d.size.x, d.size.y, d.colorA, d.colorB, 7);
    Show(*Child(e, "Arch", *o), arch.data, 0.5f);
    SceneObject* trigger = Child(e, "Trigger", *o);
    TriggerOn(*trigger, Vec3(0, d.size.y * 0.5f, 0), d.size);

    // The landing area is a sibling of the launcher under the device group, placed by its own
    // world position, pitch and yaw.
    SceneObject* drop = e.CreateObject("DropPlane", &parent.GetTransform());
    drop->GetTransform().SetPosition(d.dropPlane.position);
    drop->GetTransform().SetRotation(Math::Euler(d.dropPlane.pitch, d.dropPlane.yaw, 0));
    auto* plane = drop->AddComponent<SpinningDropPlane>();
    plane->width = d.dropPlane.width;
    plane->height = d.dropPlane.height;
    if (!d.dropPlane.againstPiece.empty()) plane->againstCollider = PieceSurface(root, d.dropPlane.againstPiece);
    // The landing area's corners marked on the deck, so a player sees where the flight goes.
    MeshBuilder marks;
    // Each corner gets two strips of length l forming an L. For a 20 by 30 area, hw is 10, hh is
    // 15 and l is 6, so the strip along z is centred at 12 and covers 9 to 15. The cap at hh lets
    // the strips of a short area meet in the middle without overlapping.
    const float hw = d.dropPlane.width * 0.5f, hh = d.dropPlane.height * 0.5f, l = std::min(6.0f, hh);
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f}) {
            marks.Box(Vec3(sx * (hw - 0.3f), 0.08f, sz * (hh - l * 0.5f)), Vec3(0.6f, 0.12f, l), d.colorB);
            marks.Box(Vec3(sx * (hw - l * 0.5f), 0.08f, sz * (hh - 0.3f)), Vec3(l, 0.12f, 0.6f), d.colorB);
        }
    Show(*Child(e, "Marks", *drop), marks.data, 0.3f, false);

    auto* c = o->AddComponent<SpinningController>();
    c->dropPlane = plane;
    c->spinType = static_cast<SpinType>(d.spinType);
    c->spinDirection = static_cast<SpinDirection>(d.spinDirection);
    c->rotateTurnCount = d.rotateTurnCount;
    c->spinTimeBias = d.spinTimeBias;
    c->yawSpinBonusPitch = d.yawSpinBonusPitch;
    c->rotateCurve = DeviceCurve(d.curve);
    c->maxPredictTime = d.maxPredictTime;
    c->gravityScale = d.gravityScale;
    c->applySpringOnGrounded = d.applySpringOnGrounded;
    // The trigger sits on a child object, so it needs this link to reach the controller on the
    // launcher itself.
    trigger->AddComponent<SpinningTrigger>()->spinningController = c;
    // The flight leaves a short-lived line of sparks in the launcher's colours behind the car.
    SceneObject* trail = Child(e, "FlightTrail", *o);
    auto* sparks = trail->AddComponent<ParticleSystem>();
    sparks->maxParticles = 160;
    sparks->startLifetime = 0.7f;
    sparks->startLifetimeRandom = 0.3f;
    sparks->startSpeed = 0.6f;
    sparks->startSpeedRandom = 0.8f;
    sparks->coneAngle = 180.0f;
    sparks->startSize = 0.55f;
    sparks->endSize = 0.1f;
    sparks->startColor = d.colorB;
    sparks->endColor = Color(d.colorA.r, d.colorA.g, d.colorA.b, 0.0f);
    // The system's own emission and autoplay stay off because the distance emitter below drives
    // it. At 4 sparks per metre, the limit of 160 covers 40 metres of path.
    sparks->emissionEnabled = false;
    sparks->playOnEnable = false;
    auto* emitter = trail->AddComponent<ParticleDistanceEmiiter>();
    emitter->ps = sparks;
    // Whole sparks per step only (a step covers well under a metre): a few per metre.
    emitter->rateOverDistance = 4.0f;
    c->flightTrail = emitter;
}

void BuildWindTurbine(Engine& e, SceneObject& parent, const DecorationData& d) {
    SceneObject* o = e.CreateObject("WindTurbine", &parent.GetTransform());
    o->GetTransform().SetPosition(d.position);
    o->GetTransform().SetRotation(Math::Euler(0, d.yaw, 0));
    const float s = d.size, h = d.height;
    MeshBuilder tower;
    // A tapering tower in a few drums, a stripe of the accent colour near the top.
    const int drums = 6;
    // Width shrinks from 1.6 s at the bottom drum to about 0.93 s at the sixth. The extra 0.02 of
    // height makes neighbouring drums overlap, which hides the seams.
    for (int i = 0; i < drums; ++i) {
        const float t = static_cast<float>(i) / drums;
        const float w = s * (1.6f - 0.8f * t);
        tower.Box(Vec3(0, h * (t + 0.5f / drums), 0), Vec3(w, h / drums + 0.02f, w), i == drums - 2 ? d.colorB : d.colorA);
    }
    tower.Box(Vec3(0, h + 0.6f * s, 0.3f * s), Vec3(1.6f * s, 1.4f * s, 4.0f * s), d.colorA);
    tower.Box(Vec3(0, h + 0.6f * s, -1.8f * s), Vec3(0.9f * s, 0.9f * s, 0.6f * s), d.colorB);
    Show(*o, tower.data, 0.3f);
    // The rotor on its own body, turned about the turbine's forward axis.
    SceneObject* blades = Child(e, "Blades", *o, Vec3(0, h + 0.6f * s, -2.2f * s));
    MeshBuilder bb;
    // Each blade runs from 0.5 s to 10.5 s from the hub, and its coloured tip starts at 8.7 s. The
    // hub is at h + 0.6 s, so the blades reach down to h - 9.9 s: 20.1 for h = 30 and s = 1.
    for (int k = 0; k < 3; ++k) {
        const Quat q = Math::AngleAxis(120.0f * static_cast<float>(k), Vector3::forward);
        bb.Box(q * Vec3(0, 5.5f * s, 0), Vec3(1.1f * s, 10.0f * s, 0.25f * s), d.colorA, q);
        bb.Box(q * Vec3(0, 9.6f * s, -0.05f), Vec3(1.0f * s, 1.8f * s, 0.3f * s), d.colorB, q);
    }
    Show(*blades, bb.data, 0.3f);
    auto* body = blades->AddComponent<RigidBody>();
    // Kinematic, so forces do not move the rotor; the WindTurbine on the tower is given this body
    // to turn.
    body->SetKinematic(true);
    body->useGravity = false;
    auto* turbine = o->AddComponent<WindTurbine>();
    turbine->speed = d.speed;
    turbine->bladeRigidbody = body;
}

void BuildSign(Engine& e, SceneObject& parent, const DecorationData& d, bool fan) {
    SceneObject* o = e.CreateObject(fan ? "Fan" : "SpinningSign", &parent.GetTransform());
    o->GetTransform().SetPosition(d.position);
    o->GetTransform().SetRotation(Math::Euler(0, d.yaw, 0));
    const float s = d.size, h = d.height;
    MeshBuilder pole;
    pole.Box(Vec3(0, h * 0.5f, 0), Vec3(0.9f * s, h, 0.9f * s), d.colorA);
    Show(*o, pole.data, 0.3f);
    // The sign's board is 6 s tall around its centre, so the 3.5 s lift leaves 0.5 s between pole
    // and board. A fan's hub sits at the pole's top, pushed forward so the paddles pass in front
    // of it.
    SceneObject* head = Child(e, "Head", *o, Vec3(0, h + (fan ? 0.0f : 3.5f * s), fan ? -0.8f * s : 0.0f));
    MeshBuilder hb;
    if (fan) {
        // Four paddles of a propeller facing down the track.
        hb.Box(Vec3(0), Vec3(1.4f * s, 1.4f * s, 1.0f * s), d.colorB);
        for (int k = 0; k < 4; ++k) {
            const Quat q = Math::AngleAxis(90.0f * static_cast<float>(k), Vector3::forward);
            hb.Box(q * Vec3(0, 3.2f * s, 0), Vec3(1.6f * s, 5.0f * s, 0.2f * s), k % 2 ? d.colorA : d.colorB, q);
        }
        auto* spin = head->AddComponent<TransformRotate>();
        spin->speed = Vec3(0, 0, d.speed);
        spin->space = Space::Self;
        spin->onlyWhenDrawn = true;
    } else {
        // A striped board with a diamond on each face, turning to greet every side.
        const int stripes = 5;
        for (int i = 0; i < stripes; ++i)
            hb.Box(Vec3(0, (static_cast<float>(i) - 2.0f) * 1.2f * s, 0), Vec3(8.0f * s, 1.2f * s, 0.5f * s),
                   i % 2 ? d.colorA : d.colorB);
        const Quat diamond = Math::AngleAxis(45.0f, Vector3::forward);
        // At 0.9 s deep against the board's 0.5 s, the diamond stands out 0.2 s on both faces.
        hb.Box(Vec3(0, 0, 0), Vec3(2.6f * s, 2.6f * s, 0.9f * s), Color(1.0f, 0.9f, 0.25f), diamond);
        head->AddComponent<Rotate>()->onlyWhenDrawn = true;
    }
    Show(*head, hb.data, 0.5f);
}

}  // namespace

// A named shape wins over keys: keys count only when the shape is empty and there are at least
// two. Anything else, including an unknown name or a single key, gives the ease-in-out curve.
Curve DeviceCurve(const CurveData& d) {
    if (d.shape == "linear") return Curve::Linear(0, 0, 1, 1);
    // With cubic Hermite interpolation, end slopes of 0 and 2 give exactly t squared, so halfway
    // through time the progress is 0.25. The ease_out slopes mirror this and give 0.75.
    if (d.shape == "ease_in") return Curve({Keyframe{0, 0, 0, 0}, Keyframe{1, 1, 2, 2}});
    if (d.shape == "ease_out") return Curve({Keyframe{0, 0, 2, 2}, Keyframe{1, 1, 0, 0}});
    if (d.shape.empty() && d.keys.size() >= 2) {
        Curve c;
        for (const Vec2& k : d.keys) c.AddKey(k.x, k.y);
        return c;
    }
    return Curve::EaseInOut(0, 0, 1, 1);
}

void BuildLevelDevices(Engine& engine, const LevelData& data, SceneObject& root) {
    const LevelDevices& d = data.devices;
    // A level without devices gets no Devices group at all.
    if (d.Empty()) return;
    SceneObject* group = engine.CreateObject("Devices", &root.GetTransform());
    for (const BoosterData& b : d.boosters) BuildBooster(engine, *group, b);
    for (const RotatorData& r : d.rotators) BuildRotator(engine, *group, r);
    // Launchers also take the root, because PieceSurface searches it for the piece a landing area
    // lies against.
    for (const LauncherData& l : d.launchers) BuildLauncher(engine, root, *group, l);
    // A kind other than wind_turbine or fan becomes a spinning sign. The layer step relies on each
    // decoration adding exactly one object directly under the group, so the last child is the one
    // just built; a second sibling would leave the first off the layer. Without a Props layer the
    // objects keep the layer they have.
    for (const DecorationData& s : d.decorations) {
        if (s.kind == "wind_turbine") BuildWindTurbine(engine, *group, s);
        else BuildSign(engine, *group, s, s.kind == "fan");
        // Scenery only (no colliders): the chase camera stops drawing it far away.
        if (const int props = Layers::FromName("Props"); props >= 0)
            group->GetTransform().Children().back()->Owner().SetLayerRecursively(props);
    }
}

}  // namespace vantor
