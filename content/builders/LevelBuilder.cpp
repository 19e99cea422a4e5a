/*
 * Turns level data into a tree of scene objects under one root and sets the renderer's sky, fog
 * and ambient light to match. BuildLevel registers the layers, makes an inactive root, then adds
 * the pieces, platforms, trigger volumes, sea and devices, and activates the root last. The
 * helpers share a Ctx, through which they reach the engine and the level data and record splines,
 * sweeps and the car's start pose in the result. A piece first gets its spline, whose length sets
 * the segment count; its sweeps are then created, given to a look controller and built.
 */
#include "content/builders/LevelBuilder.h"

#include "game/trackdevices/CarVolumeCheckPoint.h"
#include "game/trackdevices/CarVolumeWin.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "content/builders/AsphaltGrain.h"
#include "content/builders/CrowdStands.h"
#include "content/builders/LevelDevicesBuilder.h"
#include "content/builders/TrackSampleMeshes.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Layers.h"
#include "engine/spline/MeshOps.h"
#include "engine/spline/SplineMesh.h"
#include "engine/time/Engine.h"
#include "game/session/FalloutPlane.h"
#include "game/session/LandingPlatform.h"
#include "game/session/LevelLoader.h"
#include "game/session/SpawnPosition.h"
#include "game/session/StartLanding.h"
#include "game/session/TrackCommonData.h"
#include "game/session/TrackLevel.h"
#include "game/trackdevices/CarVolumeCamera.h"
#include "game/trackdevices/CarVolumeCameraHints.h"
#include "game/trackdevices/CarVolumeDrivingAids.h"
#include "game/trackdevices/VelkCarFollowPath.h"
#include "game/core/SpringSimulation.h"
#include "game/trackmesh/MPCTrackControllers.h"
#include "game/trackmesh/MaterialPropertyControl.h"
#include "game/trackmesh/MeshGen.h"
#include "game/trackmesh/TrackAsphaltWallMeshModifier.h"
#include "game/trackmesh/TrackMetalRainbowMeshModifier.h"
#include "game/trackmesh/TrackSplineComputerSpiral.h"
#include "game/trackmesh/TrackTubeRingMeshModifier.h"
#include "content/builders/SeaDepth.h"
#include "game/water/GenerateOceanMesh.h"
#include "game/water/OceanCollison.h"
#include "game/water/OceanRendering.h"
#include "game/vehicle/VelkGroundMaterials.h"

namespace vantor {
namespace {

using namespace TrackSampleMeshes;

constexpr float kSegmentLength = 8.0f;

// A name that is not registered gives layer 0 instead of a negative index. BuildLevel calls
// EnsureTrackLayers before any object is made, so that the names used here can be found.
int LayerOf(const char* name) { return std::max(0, Layers::FromName(name)); }

// One shared material per program: pieces differ only through their override blocks.
MaterialPtr NewProgramMaterial(const std::string& program) {
    auto m = std::make_shared<Material>(ShaderKind::Lit, program);
    m->program = program;
    // Every uniform the track programs read gets a value here, so no draw inherits the
    // previous piece's values.
    m->SetColor("_Color", Color::White());
    // These are defaults only. What differs between pieces goes into property blocks on the
    // renderers, because the material itself is shared.
    m->SetColor("_ColorA", Color::White());
    m->SetColor("_ColorB", Color::White());
    m->SetColor("_SpecColor", Color::White());
    for (const char* st : {"_MainTex_ST", "_MaskTex_ST", "_BumpMap_ST"}) m->SetVector(st, Vec4(1, 1, 0, 0));
    m->SetFloat("_NormalStrenth", -1.0f);
    m->SetFloat("_NormalStrength", 1.0f);
    m->SetFloat("_Shininess", 0.12f);
    m->SetFloat("_AlbedoStrength", 0.125f);
    if (program == "track_asphalt") m->SetTexture("_GrainTex", AsphaltGrainTexture());
    if (program == "track_tube_shell") {
        m->SetColor("_GlassColor", Color::White());
        m->doubleSided = true;
        m->blend = BlendMode::Alpha;
    }
    if (program == "track_tube_ring" || program == "track_wall_cap") m->doubleSided = true;
    return m;
}

// One material per program, shared by every piece drawn with it.
MaterialPtr ProgramMaterial(const std::string& program) {
    // Lives as long as the program, so levels built later reuse the same materials. A change made
    // to a returned material shows on every renderer that uses it. The reference into the map
    // below is what stores a newly made material in the cache.
    static std::map<std::string, MaterialPtr> cache;
    auto& m = cache[program];
    if (!m) m = NewProgramMaterial(program);
    return m;
}

MaterialPtr LitColour(const Color& c, float gloss = 0.0f) {
    auto m = std::make_shared<Material>(ShaderKind::Lit, "colour");
    m->SetColor("_Color", c);
    m->SetFloat("_Glossiness", gloss);
    return m;
}

// The ground-material table's surface a track program stands for, so grip, damping, skid
// particles and sounds follow the surface under each wheel.
std::shared_ptr<PhysicsMaterial> SurfaceOf(const std::string& program) {
    // rfind with position 0 is a prefix test, so "track_asphalt_side" and "track_wall_cap" count
    // as asphalt too. Other programs, such as "track_gutter", "track_dot" and the platform ones,
    // get the metal surface.
    const bool asphalt = program.rfind("track_asphalt", 0) == 0 || program.rfind("track_wall", 0) == 0;
    return VelkGroundMaterials::Material(asphalt ? "Asphalt" : "Metal");
}

// A renderer showing a mesh that may change later (sweeps rebuild on edits).
MeshRenderer* AddRenderer(SceneObject& o, const MaterialPtr& material) {
    // The renderer gets an empty Mesh of its own at once, so the build callbacks can fill it in
    // place later.
    auto* r = o.AddComponent<MeshRenderer>();
    r->mesh = std::make_shared<Mesh>();
    r->materials = {material};
    return r;
}

// Refills the Mesh the renderer already holds rather than swapping the pointer. A null renderer is
// accepted because build callbacks pass what a Ref returns, and that may be gone by then.
void ShowMesh(MeshRenderer* r, const MeshData& data) {
    if (!r) return;
    if (!r->mesh) r->mesh = std::make_shared<Mesh>();
    r->mesh->SetData(data);
}

constexpr int kLodFactor = 4;
constexpr float kLodDistance = 80.0f;

// Handed by reference through the builders. It holds references to the engine, data and result, so
// it must not outlive the BuildLevel call that made it. The pillars are gathered in world
// coordinates.
struct Ctx {
    Engine& engine;
    const LevelData& data;
    BuiltLevel& out;
    MeshData pillars;
};

// A swept child of a piece: renderer, optional collider, and the sweep wired to both.
SplineMesh* AddSweep(Ctx& c, SceneObject& piece, const char* name, SplineComputer* spline, SamplePtr sample, int count,
                     const Vec3& scale, const Vec3& offset, const std::string& program, bool collide,
                     SplineUVMode uvMode = SplineUVMode::Uniform) {
    SceneObject* o = c.engine.CreateObject(name, &piece.GetTransform());
    o->SetLayer(LayerOf("Track"));
    MeshRenderer* r = AddRenderer(*o, ProgramMaterial(program));
    auto* m = o->AddComponent<SplineMesh>();
    m->spline = spline;
    SplineMeshChannel ch;
    ch.count = count;
    // Has to be derived before the sample is moved into the channel further down; the build
    // callback likewise uses the copy kept in fullSample.
    ch.coarseMesh = TrackSampleMeshes::Far(sample);
    // Near the camera a piece is drawn from every fourth or second row of its sweep, the
    // fewest that keep the picture within 4 cm of the collider (which keeps every row): a
    // straight run or a flat curve takes the fewest, a tight loop or a twist more or all.
    // A software renderer shades a block of pixels once for every triangle that touches
    // it, so slivers cost pixels, not just vertices.
    const SamplePtr fullSample = sample;
    ch.meshes = {std::move(sample)};
    ch.scale = scale;
    ch.offset = offset;
    ch.uvMode = uvMode;
    // Uniform UVs run in metres; the shaders expect about one unit per 4 m.
    if (uvMode == SplineUVMode::Uniform) ch.uvScale = Vec2(1.0f, 0.25f);
    // The channel is moved into the component here, so later changes have to go through
    // m->channels, as BuildWalledRoad does for its wall.
    m->channels.push_back(std::move(ch));
    // The callbacks hold Ref handles, not raw pointers: a sweep can be rebuilt on an edit after
    // its renderer or collider was destroyed, and then Get returns null and the step is skipped.
    Ref<MeshRenderer> rr(r);
    // Runs after a build of the sweep and picks what is drawn. It works from the full mesh in
    // g.mesh, so repeated builds do not thin an already thinned mesh.
    m->onBuilt = [rr, fullSample](SplineMesh& g) {
        constexpr float kDrawnGap = 0.04f;
        MeshData thin;
        bool thinned = false;
        // A walled road's skirt meets its barrier along its top edge: it may not sag there.
        const bool edgeMeets = fullSample == TrackSampleMeshes::Wall();
        // The order matters: two is tried before four and the first that passes is taken. A
        // candidate fails when there is no such sample, when its gap from the full mesh is over 4
        // cm, or when the coarse build fails. If both fail, the full mesh is drawn.
        for (int rows : {2, 4}) {
            const SamplePtr near = TrackSampleMeshes::Near(fullSample, rows);
            if (near && TrackSampleMeshes::RowGap(g.mesh, *fullSample, rows, edgeMeets) <= kDrawnGap &&
                g.BuildCoarse(1, thin, near)) {
                thinned = true;
                break;
            }
        }
        ShowMesh(rr.Get(), thinned ? thin : g.mesh);
        // Past the fog's start a quarter of the segments shows the same shape: long
        // pieces (a tube is tens of thousands of triangles) cost their full detail only
        // close to the camera.
        if (MeshRenderer* r = rr.Get()) {
            MeshData coarse;
            if (g.BuildCoarse(kLodFactor, coarse)) {
                if (!r->lodMesh) r->lodMesh = std::make_shared<Mesh>();
                r->lodMesh->SetData(coarse);
                r->lodDistance = kLodDistance;
            } else {
                // Drops the distant mesh of an earlier build, which would show the old shape after
                // an edit.
                r->lodMesh.reset();
            }
        }
    };
    // The collider is filled through colliderUpdate when the sweep is built, not here, and takes
    // its physics surface from the program name. Sweeps that are only looked at switch the update
    // off instead.
    if (collide) {
        auto* col = o->AddComponent<MeshCollider>();
        col->material = SurfaceOf(program);
        Ref<MeshCollider> cr(col);
        m->colliderUpdate = [cr](const MeshData& mesh) {
            if (MeshCollider* mc = cr.Get()) mc->SetMesh(mesh);
        };
    } else {
        m->updateCollider = false;
    }
    // Kept so that BuildLevel can add up vertices and triangles once the sweeps are built.
    c.out.sweeps.push_back(m);
    return m;
}

// Position and yaw are in world space whatever the parent is, so callers with platform-relative
// data add the platform's position first, as BuildFinish does. The box stands upright; a caller
// that needs it tilted sets the rotation afterwards. isTrigger is set while the level root is
// still inactive.
SceneObject* TriggerBox(Ctx& c, const char* name, Transform* parent, const Vec3& position, float yaw, const Vec3& size) {
    SceneObject* o = c.engine.CreateObject(name, parent);
    o->GetTransform().SetPosition(position);
    o->GetTransform().SetRotation(Math::Euler(0, yaw, 0));
    auto* box = o->AddComponent<BoxCollider>();
    box->size = size;
    box->isTrigger = true;
    return o;
}

// A count given in the data is used as it stands. Otherwise there is about one segment per 8 m:
// 100 m gives 12.5, rounded to 13, and a 3 m piece rounds to 0 and is raised to 1.
int SegmentsFor(const PieceData& p, float length) {
    if (p.segments > 0) return p.segments;
    // The loader bounds the points' length; the curve through them may run a little longer.
    return std::clamp(static_cast<int>(std::round(length / kSegmentLength)), 1, LevelLimits::maxSegmentsPerPiece);
}

Color C(const PieceData& p, const char* key, const Color& def) { return p.ColorValue(key, def); }

// Stands square columns under a piece, from just below the deck to 2 m under the sea. With n spans
// of at least 36 m there are up to n + 1 columns: 100 m gives n = 2 and columns at 0, 0.5 and 1
// along the spline. A piece shorter than 72 m gets one at each end.
void AddPillars(Ctx& c, SplineComputer* spline, float halfWidth) {
    if (c.data.environment.sky) return;
    const float sea = c.data.environment.seaLevel;
    const float length = spline->Length();
    const int n = std::max(1, static_cast<int>(length / 36.0f));
    MeshBuilder b;
    for (int i = 0; i <= n; ++i) {
        SplineSample s = spline->Evaluate(n > 0 ? static_cast<double>(i) / n : 0.0);
        // The spline's samples are in its own space. The columns are built in world space, which
        // is why they can be appended with an identity matrix below.
        Vec3 p = spline->GetTransform().TransformPoint(s.position);
        if (s.Up().y < 0.8f || p.y - sea < 3.0f) continue;  // loops, tubes' tops and low decks stand alone
        // The column top stays 0.8 m under the deck line. With the sea at 0 and the deck at 20,
        // the top is 19.2, the height 21.2 and the centre 8.6, which puts the foot at -2. The skip
        // above leaves out decks tilted by more than about 37 degrees.
        const float top = p.y - 0.8f;
        const float w = std::clamp(halfWidth * 0.18f, 1.2f, 3.0f);
        b.Box(Vec3(p.x, (top + sea - 2.0f) * 0.5f, p.z), Vec3(w, top - sea + 2.0f, w), Color::White());
    }
    MeshOps::Append(c.pillars, b.data, Mat4(1.0f), true);
}

// --- Pieces ---------------------------------------------------------------------------

void BuildRoad(Ctx& c, SceneObject& node, SplineComputer* spline, const PieceData& p, int segs) {
    // The width is used as a half width: the kerbs are centred 0.6 m inside +w and -w. A car can
    // touch the surface and both kerbs; the underside is drawn without a collider.
    const float w = p.width;
    auto* surf = AddSweep(c, node, "surf", spline, Surface(), segs, Vec3(w, 1, 1), Vec3(0), "track_asphalt", true);
    auto* left = AddSweep(c, node, "edge_left", spline, Kerb(), segs, Vec3(0.6f, 1, 1), Vec3(-w + 0.6f, 0, 0), "track_asphalt_side", true);
    auto* right = AddSweep(c, node, "edge_right", spline, Kerb(), segs, Vec3(0.6f, 1, 1), Vec3(w - 0.6f, 0, 0), "track_asphalt_side", true);
    auto* side = AddSweep(c, node, "side", spline, Underside(), segs, Vec3(w, 1, 1), Vec3(0), "track_asphalt_side", false);
    auto* ctl = node.AddComponent<MPCTrackAsphaltSurface>();
    ctl->surfRenderer = surf->GetComponent<MeshRenderer>();
    ctl->sideRenderer = side->GetComponent<MeshRenderer>();
    ctl->sideColorA = C(p, "sideColorA", Color(0.85f, 0.85f, 0.9f));
    ctl->sideColorB = C(p, "sideColorB", Color(0.7f, 0.72f, 0.8f));
    // The controller's own default is passed as the fallback, so a field missing from the data
    // leaves it unchanged.
    ctl->surfNormalTiling = p.Vector2("surfNormalTiling", ctl->surfNormalTiling);
    ctl->sideNormalTiling = p.Vector2("sideNormalTiling", ctl->sideNormalTiling);
    ctl->count = segs;
    // Tilings in the data are relative to a base of a quarter: the default 1 becomes 0.25 and an
    // authored 2 becomes 0.5.
    ctl->surfTiling = p.Number("surfTiling", 1.0f) * 0.25f;
    ctl->edgeTiling = p.Number("edgeTiling", 1.0f) * 0.25f;
    ctl->edge2Tiling = p.Number("edge2Tiling", 1.0f) * 0.25f;
    // Comes after the fields are set, so that the controller works with this piece's values and
    // not its defaults. The other builders keep the same order.
    ctl->OnValidate();
    auto* kerbs = node.AddComponent<MaterialPropertyControl>();
    // One control drives both kerbs, so their two stripe colours and their tiling cannot drift
    // apart.
    kerbs->renderers = {left->GetComponent<MeshRenderer>(), right->GetComponent<MeshRenderer>()};
    PropertyControlData a, b2, t;
    a.type = b2.type = PropertyType::Color;
    t.type = PropertyType::Vector;
    a.property = "_ColorA";
    b2.property = "_ColorB";
    t.property = "_MainTex_ST";
    a.valueColor = C(p, "kerbColorA", Color(0.93f, 0.15f, 0.15f));
    b2.valueColor = C(p, "kerbColorB", Color(0.97f, 0.97f, 0.97f));
    t.valueVector = Vec4(1, 2, 0, 0);
    kerbs->datas = {a, b2, t};
    kerbs->OnValidate();
    auto* asphalt = node.AddComponent<MaterialColorControl>();
    asphalt->renderers = {surf->GetComponent<MeshRenderer>()};
    asphalt->materialIndex = -1;  // the whole renderer, beside the surface controller's tilings
    asphalt->color = C(p, "asphaltColor", Color(0.36f, 0.37f, 0.41f));
    asphalt->OnValidate();
}

void BuildWalledRoad(Ctx& c, SceneObject& node, SplineComputer* spline, const PieceData& p, int segs) {
    // The sweeps below are created at scale 1, and the width goes in through the controller's
    // scale alone: a width of 10 gives 1, a width of 15 gives 1.5.
    const float scale = p.width / 10.0f;
    auto* surf = AddSweep(c, node, "surf", spline, Surface(), segs, Vec3(1), Vec3(0), "track_asphalt", true);
    AddSweep(c, node, "edge_left", spline, Barrier(), segs, Vec3(1), Vec3(0), "track_asphalt_side", true);
    AddSweep(c, node, "edge_right", spline, Barrier(), segs, Vec3(1), Vec3(0), "track_asphalt_side", true);
    auto* wall = AddSweep(c, node, "wall", spline, Wall(), segs, Vec3(1), Vec3(0), "track_wall", true);
    // Set after AddSweep and not passed to it: the call has already applied the quarter V scale it
    // keeps for Uniform, and that scale stays on the channel.
    wall->channels[0].uvMode = SplineUVMode::Clip;
    // Caps close the dropped walls at both ends.
    Ref<MeshRenderer> capRenderers[2];
    SceneObject* caps[2];
    const char* capNames[2] = {"fill_first", "fill_last"};
    for (int k = 0; k < 2; ++k) {
        // The caps are plain objects with an empty mesh and a collider, not sweeps. They are
        // handed to the wall modifier below, as their shape depends on where the wall ends.
        caps[k] = c.engine.CreateObject(capNames[k], &node.GetTransform());
        caps[k]->SetLayer(LayerOf("Track"));
        capRenderers[k] = AddRenderer(*caps[k], ProgramMaterial("track_wall_cap"));
        caps[k]->AddComponent<MeshCollider>()->material = SurfaceOf("track_wall_cap");
    }
    auto* mod = wall->Owner().AddComponent<TrackAsphaltWallMeshModifier>();
    // The height is a level the wall reaches down to, not a length. Over the sea it defaults to
    // 1.5 m below the surface, so no gap shows under the wall; in the sky it is a fixed -6.
    const float deckBottom = c.data.environment.sky ? -6.0f : c.data.environment.seaLevel - 1.5f;
    mod->height = p.Number("height", deckBottom);
    mod->modifyWallMeshVertex = p.Flag("modifyWallMeshVertex", true);
    // The wall shader's gradient runs over u 0..1: foot to deck.
    float deck = 0.0f;
    // The deck level is the mean height of the piece's points, or 20 when it has none. With a mean
    // of 20 and a foot at -1.5 the scale becomes 1 / 21.5, about 0.047. The lower bound of 1
    // prevents a division by zero or a negative scale when the deck lies near or under the foot.
    for (const LevelPoint& lp : p.points) deck += lp.position.y;
    deck = p.points.empty() ? 20.0f : deck / static_cast<float>(p.points.size());
    mod->normalHeightMapScale = 1.0f / std::max(1.0f, deck - mod->height);
    mod->fillFirstMeshFilter = caps[0];
    mod->fillLastMeshFilter = caps[1];
    // Registered before the sweep's first build, so that the first mesh already passes through the
    // modifier.
    wall->overriders = {mod};
    auto* ctl = node.AddComponent<MPCTrackAsphaltWall>();
    ctl->wallRenderer = wall->GetComponent<MeshRenderer>();
    ctl->fillFirstRenderer = capRenderers[0];
    ctl->fillLastRenderer = capRenderers[1];
    ctl->wallColorA = C(p, "wallColorA", Color(0.2f, 0.35f, 0.7f));
    ctl->wallColorB = C(p, "wallColorB", Color(0.55f, 0.75f, 1.0f));
    ctl->fillFirstColor = C(p, "fillFirstColor", ctl->wallColorB);
    ctl->fillLastColor = C(p, "fillLastColor", ctl->wallColorB);
    ctl->count = segs;
    ctl->scale = scale;
    ctl->surfTiling = p.Number("surfTiling", 1.0f) * 0.25f;
    ctl->edgeTiling = p.Number("edgeTiling", 1.0f) * 0.25f;
    ctl->wallTiling = p.Number("wallTiling", 1.0f);
    ctl->OnValidate();
    // Barrier stripes and asphalt colour.
    for (const char* n : {"edge_left", "edge_right"})
        if (Transform* t = node.GetTransform().Find(n)) {
            // Stripe colours belong to this piece, so they go into an override block; setting them
            // on the material would recolour the other pieces drawn with "track_asphalt_side".
            auto* r = t->Owner().GetComponent<MeshRenderer>();
            MaterialPropertyBlock b;
            b.SetColor("_ColorA", C(p, "barrierColorA", Color(0.95f, 0.2f, 0.2f)));
            b.SetColor("_ColorB", C(p, "barrierColorB", Color(0.97f, 0.97f, 0.97f)));
            b.SetVector("_MainTex_ST", Vec4(1, 1, 0, 0));
            r->SetPropertyBlock(b);
        }
    MaterialPropertyBlock b;
    b.SetVector("_MainTex_ST", Vec4(3, 6, 0, 0));
    surf->GetComponent<MeshRenderer>()->SetPropertyBlock(b);
    auto* asphalt = node.AddComponent<MaterialColorControl>();
    asphalt->renderers = {surf->GetComponent<MeshRenderer>()};
    asphalt->materialIndex = -1;
    asphalt->color = C(p, "asphaltColor", Color(0.36f, 0.37f, 0.41f));
    asphalt->OnValidate();
}

void BuildTube(Ctx& c, SceneObject& node, SplineComputer* spline, const PieceData& p, int segs) {
    // Here the width is the radius: the half-circle samples are scaled by it both across and up.
    // The two shell halves carry the colliders, while the rings are drawn only.
    const float r = p.width;
    // The tube's own controller: its look comes from the ring modifier and the glass below.
    node.AddComponent<MPCMetalTubeTrack>();
    auto* mod = node.AddComponent<TrackTubeRingMeshModifier>();
    auto* floor = AddSweep(c, node, "shell", spline, TubeShellLower(), segs, Vec3(r, r, 1), Vec3(0), "track_tube_shell", true);
    // The floor half hides what is behind it: drawn opaque, so inside a tube only the top
    // half is blended over the picture, not two full-screen layers. It gets a material of
    // its own: the shared one is the glass of every tube's top.
    static const MaterialPtr floorMaterial = [] {
        MaterialPtr m = NewProgramMaterial("track_tube_shell");
        m->blend = BlendMode::Opaque;
        return m;
    }();
    // Only this renderer's slot is replaced, so the material that AddSweep took from the cache
    // stays blended for the upper halves. The floor material is created once and serves every
    // tube.
    floor->Owner().GetComponent<MeshRenderer>()->materials[0] = floorMaterial;
    auto* rings = AddSweep(c, node, "rings", spline, TubeRing(), segs, Vec3(r, r, 1), Vec3(0), "track_tube_ring", false,
                           SplineUVMode::Segment);
    AddSweep(c, node, "top", spline, TubeShellUpper(), segs, Vec3(r, r, 1), Vec3(0), "track_tube_shell", true);
    rings->overriders = {mod};
    mod->colorA = C(p, "colorA", Color(1.0f, 0.85f, 0.1f));
    mod->colorB = C(p, "colorB", Color(0.1f, 0.2f, 0.3f));
    // The data holds plain numbers, so whole counts are cut and not rounded: 1.9 becomes 1. The
    // same goes for ringCount, which defaults to one ring per segment.
    mod->pad = static_cast<int>(p.Number("pad", 1));
    UVDirection d = UVDirection::A;
    const std::string sd = p.Word("startUvDirection", "A"), ed = p.Word("endUvDirection", "B");
    auto dir = [](const std::string& s) {
        // Any word other than AB, B or BA falls through to A, so a misspelt direction raises no
        // error here.
        return s == "AB" ? UVDirection::AB : s == "B" ? UVDirection::B : s == "BA" ? UVDirection::BA : UVDirection::A;
    };
    (void)d;
    mod->startUvDirection = dir(sd);
    mod->endUvDirection = dir(ed);
    mod->count = segs;
    mod->ringCount = static_cast<int>(p.Number("ringCount", static_cast<float>(segs)));
    mod->maskTiling = p.Number("maskTiling", 10.0f);
    mod->surfaceNormalTiling = p.Vector2("surfaceNormalTiling", Vec2(1, 1));
    mod->OnValidate();
    // The shells are glass tinted by the shell colour, its alpha the see-through of the top
    // half (the floor half is solid). The glass has its own value: the ring modifier writes
    // the stripe colours into both shells when it starts.
    Color shell = C(p, "shellColor", Color(0.75f, 0.9f, 1.0f, 0.35f));
    for (const char* n : {"shell", "top"}) {
        // Find is used without a null check because both children were created above under exactly
        // these names; renaming a sweep means changing this list as well.
        auto* sr = node.GetTransform().Find(n)->Owner().GetComponent<MeshRenderer>();
        MaterialPropertyBlock b;
        // The block is read before it is written back, so the stripe values already placed there
        // by the modifier are kept and only the glass colour is added.
        sr->GetPropertyBlock(b);
        // With the default colour the top half gets alpha 0.35, while the floor half gets the same
        // tint with alpha 1.
        b.SetColor("_GlassColor", std::string(n) == "shell" ? Color(shell.r, shell.g, shell.b, 1.0f) : shell);
        sr->SetPropertyBlock(b);
    }
}

// Serves four piece kinds. Metal and Rainbow fix the choice of look, while Loop and Spiral read it
// from the "rainbow" flag, which defaults to true. The sweep is the same plate in either case; the
// flag decides the program and which component controls it.
void BuildMetal(Ctx& c, SceneObject& node, SplineComputer* spline, const PieceData& p, int segs, bool rainbow) {
    const float w = p.width;
    const std::string program = rainbow ? "track_metal_rainbow" : "track_metal";
    auto* surf = AddSweep(c, node, "surface", spline, MetalPlate(), segs, Vec3(w, 1, 1), Vec3(0), program, true, SplineUVMode::Clip);
    auto* r = surf->GetComponent<MeshRenderer>();
    if (rainbow) {
        // The modifier sits on the sweep's own object, because it also takes part in building the
        // mesh as an overrider. The plain metal controller only needs the renderer and sits on the
        // piece node.
        auto* mod = surf->Owner().AddComponent<TrackMetalRainbowMeshModifier>();
        mod->surfaceRenderer = r;
        mod->colors = p.Colors("colors");
        // An empty or missing colour list gets six default colours, so the modifier does not start
        // with an empty palette.
        if (mod->colors.empty())
            mod->colors = {Color(0.95f, 0.2f, 0.25f), Color(1.0f, 0.6f, 0.1f), Color(1.0f, 0.9f, 0.15f),
                           Color(0.3f, 0.85f, 0.35f), Color(0.2f, 0.6f, 1.0f), Color(0.6f, 0.35f, 0.95f)};
        mod->startColorIndex = static_cast<int>(p.Number("startColorIndex", 0));
        mod->shininess = p.Number("shininess", mod->shininess);
        mod->albedoStrength = p.Number("albedoStrength", mod->albedoStrength);
        mod->normalStrength = p.Number("normalStrength", mod->normalStrength);
        mod->bumpTiling = p.Vector2("bumpTiling", mod->bumpTiling);
        mod->resolution = segs;
        surf->overriders = {mod};
        surf->clearColors = false;
        mod->OnValidate();
    } else {
        auto* ctl = node.AddComponent<MPCMetalTrack>();
        ctl->surfaceRenderer = r;
        ctl->colorA = C(p, "colorA", Color(0.8f, 0.85f, 0.9f));
        ctl->colorB = C(p, "colorB", Color(0.3f, 0.55f, 0.95f));
        ctl->count = segs;
        // The default follows the segment count, so a piece of 13 segments gets a mask tiling of
        // 13 and the pattern keeps about the same size on short and long pieces.
        ctl->maskTiling = p.Number("maskTiling", static_cast<float>(segs));
        ctl->normalTilingX = p.Number("normalTilingX", 1.0f);
        ctl->normalTilingY = p.Number("normalTilingY", 1.0f);
        ctl->shininess = p.Number("shininess", ctl->shininess);
        ctl->albedoStrength = p.Number("albedoStrength", ctl->albedoStrength);
        ctl->normalStrength = p.Number("normalStrength", ctl->normalStrength);
        ctl->OnValidate();
    }
}

void BuildGutter(Ctx& c, SceneObject& node, SplineComputer* spline, const PieceData& p, int segs) {
    const float w = p.width;
    // The depth of the channel follows its width: w = 10 scales the cross-section's height by 4.5.
    // A wider gutter is therefore deeper too.
    auto* surf = AddSweep(c, node, "surface", spline, Gutter(), segs, Vec3(w, w * 0.45f, 1), Vec3(0), "track_gutter", true,
                          SplineUVMode::Clip);
    auto* ctl = node.AddComponent<MPCGutterTrack>();
    ctl->surfaceRenderer = surf->GetComponent<MeshRenderer>();
    ctl->colorA = C(p, "colorA", Color(0.95f, 0.55f, 0.15f));
    ctl->colorB = C(p, "colorB", Color(0.98f, 0.95f, 0.9f));
    // Two mask repeats per segment by default, against one on the metal plate.
    ctl->maskTiling = p.Number("maskTiling", static_cast<float>(segs) * 2.0f);
    ctl->bumpTiling = p.Vector2("bumpTiling", Vec2(1.0f, static_cast<float>(segs)));
    ctl->shininess = p.Number("shininess", ctl->shininess);
    ctl->albedoStrength = p.Number("albedoStrength", ctl->albedoStrength);
    ctl->normalStrength = p.Number("normalStrength", ctl->normalStrength);
    ctl->OnValidate();
}

void BuildDotTrack(Ctx& c, SceneObject& node, SplineComputer* spline, const PieceData& p, int segs) {
    const float w = p.width;
    auto* surf = AddSweep(c, node, "surface", spline, Surface(), segs, Vec3(w, 1, 1), Vec3(0), "track_dot", true, SplineUVMode::Clip);
    auto* slab = AddSweep(c, node, "slab", spline, Underside(), segs, Vec3(w, 1, 1), Vec3(0), "track_dot", false, SplineUVMode::Clip);
    // The rails are centred on the edges of the deck, 0.6 m up, and have colliders, so they hold a
    // car on the track. The slab under the deck has none.
    auto* bar1 = AddSweep(c, node, "rail_left", spline, Rail(), segs, Vec3(0.35f, 0.35f, 1), Vec3(-w, 0.6f, 0), "track_dot", true);
    auto* bar2 = AddSweep(c, node, "rail_right", spline, Rail(), segs, Vec3(0.35f, 0.35f, 1), Vec3(w, 0.6f, 0), "track_dot", true);
    auto* ctl = node.AddComponent<MPCDotTrack>();
    ctl->surfaceRenderer = surf->GetComponent<MeshRenderer>();
    ctl->barRenderer1 = bar1->GetComponent<MeshRenderer>();
    ctl->barRenderer2 = bar2->GetComponent<MeshRenderer>();
    ctl->wallColorA = C(p, "wallColorA", Color(1.0f, 1.0f, 1.0f));
    ctl->wallColorB = C(p, "wallColorB", Color(0.9f, 0.3f, 0.5f));
    ctl->surfaceMaskTiling = p.Vector2("surfaceMaskTiling", Vec2(1, static_cast<float>(segs) * 3.0f));
    ctl->bumpTiling = p.Vector2("bumpTiling", Vec2(1, 1));
    ctl->barMaskTiling = p.Vector2("barMaskTiling", Vec2(1, static_cast<float>(segs)));
    ctl->count = segs;
    ctl->OnValidate();
    MaterialPropertyBlock b;
    // Both pattern colours are set to the same value, which makes the slab one plain colour
    // although it is drawn with the dot program.
    b.SetColor("_ColorA", ctl->wallColorB);
    b.SetColor("_ColorB", ctl->wallColorB);
    slab->GetComponent<MeshRenderer>()->SetPropertyBlock(b);
}

// Builds one piece in a fixed order: points, length, segment count, sweeps, first mesh build, then
// pillars and driving aids. The later steps read the finished spline, so the points have to be
// complete before the length is asked for.
void BuildPiece(Ctx& c, Transform* parent, const PieceData& p) {
    SceneObject* node = c.engine.CreateObject(p.name, parent);
    node->SetLayer(LayerOf("Track"));
    auto* spline = node->AddComponent<SplineComputer>();
    spline->closed = p.closed;
    spline->sampleSpacing = 1.0f;
    if (p.kind == PieceKind::Loop) {
        spline->SetPoints(std::vector<SplinePoint>());
        std::vector<SplinePoint> pts;
        // A loop is stored as a few shape numbers; LoopPoints expands them to points, which then
        // go the same way as points given in the data.
        for (const auto& lp : LoopPoints(p.loop)) pts.push_back({lp.position, lp.normal, lp.size});
        spline->SetPoints(pts);
    } else if (p.kind == PieceKind::Spiral) {
        // The helix generator writes the points, as it does when the piece is authored.
        SceneObject* axis = c.engine.CreateObject("helix", &node->GetTransform());
        // The helix is placed by a child object, whose position and rotation set where the spiral
        // starts and how its axis leans.
        axis->GetTransform().SetPosition(p.spiral.origin);
        axis->GetTransform().SetRotation(Math::Euler(p.spiral.euler));
        auto* gen = axis->AddComponent<TrackSplineComputerSpiral>();
        gen->splineComputer = spline;
        gen->radius = p.spiral.radius;
        gen->heightFallOff = p.spiral.heightFallOff;
        gen->startAngle = p.spiral.startAngle;
        gen->deltaAngle = p.spiral.deltaAngle;
        // The points have to exist before Apply, as the generator fills in the points of the
        // spline it is given.
        spline->SetPointCount(p.spiral.pointCount);
        gen->Apply();
    } else {
        std::vector<SplinePoint> pts;
        for (const auto& lp : p.points) pts.push_back({lp.position, lp.normal, lp.size});
        spline->SetPoints(pts);
    }
    // One spline is added per piece, so the list follows the order of the pieces in the data.
    c.out.splines.push_back(spline);
    const int segs = SegmentsFor(p, spline->Length());
    switch (p.kind) {
        case PieceKind::Road: BuildRoad(c, *node, spline, p, segs); break;
        case PieceKind::WalledRoad: BuildWalledRoad(c, *node, spline, p, segs); break;
        case PieceKind::Tube: BuildTube(c, *node, spline, p, segs); break;
        case PieceKind::Loop:
        case PieceKind::Spiral: BuildMetal(c, *node, spline, p, segs, p.Flag("rainbow", true)); break;
        case PieceKind::Metal: BuildMetal(c, *node, spline, p, segs, false); break;
        case PieceKind::Rainbow: BuildMetal(c, *node, spline, p, segs, true); break;
        case PieceKind::Gutter: BuildGutter(c, *node, spline, p, segs); break;
        case PieceKind::DotTrack: BuildDotTrack(c, *node, spline, p, segs); break;
    }
    // Sweeps no controller rebuilt still need their first build.
    for (SplineMesh* m : node->GetComponentsInChildren<SplineMesh>(true))
        if (m->BuildCount() == 0) m->Rebuild();
    // Walled roads are left out because their own walls already reach down to the sea.
    if (p.pillars && p.kind != PieceKind::WalledRoad) AddPillars(c, spline, p.width);

    if (p.followPath) {
        // The car takes the line at the entry and keeps gravity towards the track while
        // inside the piece's box.
        const auto samples = spline->WorldSamples();
        // The first sample is the entry, so the line can be picked up only at the start of the
        // piece. front() needs at least one sample, which means a spline with points.
        const SplineSample& s0 = samples.front();
        SceneObject* entry = TriggerBox(c, "PathEntry", &node->GetTransform(), s0.position + s0.Up() * 1.5f,
                                        Math::EulerAngles(s0.rotation).y, Vec3(p.width * 2.0f, 4.0f, 2.0f));
        // TriggerBox applied the yaw alone; the full rotation is set here so that the gate also
        // follows the slope and bank of the entry.
        entry->GetTransform().SetRotation(s0.rotation);
        auto* follow = entry->AddComponent<VelkCarFollowPath>();
        follow->splineComputer = spline;
        // Called now because the spline has its final points; a later change to the spline would
        // need the points built again.
        follow->BuildPoints();
        // The zone is an axis-aligned box round the whole centre line, widened by the width plus 2
        // m in each direction. With a width of 10 the padding is 12 on each side, so each edge of
        // the box grows by 24.
        Vec3 lo = samples[0].position, hi = samples[0].position;
        for (const auto& s : samples) {
            lo = glm::min(lo, s.position);
            hi = glm::max(hi, s.position);
        }
        const Vec3 pad(p.width + 2.0f);
        SceneObject* zone = TriggerBox(c, "AidZone", &node->GetTransform(), (lo + hi) * 0.5f, 0.0f, (hi - lo) + pad * 2.0f);
        zone->AddComponent<CarVolumeTriggerGravityBlend>()->active = true;
        zone->AddComponent<CarVolumeTriggerSteerHelper>()->active = false;
    }
}

// --- Platforms ----------------------------------------------------------------------

void BuildStart(Ctx& c, SceneObject& root, StartLanding*& landingOut) {
    const StartPlatformData& s = c.data.start;
    SceneObject* plat = c.engine.CreateObject("StartPlatform", &root.GetTransform());
    plat->SetLayer(LayerOf("Track"));
    plat->GetTransform().SetPosition(s.position);
    plat->GetTransform().SetRotation(Math::Euler(0, s.yaw, 0));
    MeshBuilder b;
    // The box is 2 m thick and centred 1 m down, so its top lies exactly at the platform's own
    // height. The collider below repeats the same centre and size; change them together.
    b.Box(Vec3(0, -1.0f, 0), Vec3(s.size.x, 2.0f, s.size.y), Color::White(), Math::Identity(), 0, 0.25f);
    auto* r = AddRenderer(*plat, ProgramMaterial("platform_metal"));
    ShowMesh(r, b.data);
    auto* col = plat->AddComponent<BoxCollider>();
    col->center = Vec3(0, -1.0f, 0);
    col->size = Vec3(s.size.x, 2.0f, s.size.y);
    col->material = SurfaceOf("platform_metal");
    auto* mpc = plat->AddComponent<MPCMetalPlatform>();
    mpc->renderer = r;
    mpc->colorA = s.colorA;
    mpc->colorB = s.colorB;
    // The box UVs already run one unit per 4 m: one tread tile each.
    mpc->maskTexTiling = Vec4(1, 1, 0, 0);
    mpc->OnValidate();

    SceneObject* arrows = c.engine.CreateObject("Arrows", &plat->GetTransform());
    MeshBuilder ab;
    const float aw = std::min(8.0f, s.size.x * 0.3f), al = s.size.y * 0.45f;
    // Lies 3 cm above the deck so the two surfaces do not flicker through each other. On a
    // platform 40 m long the plane is 18 m long and centred at 10, so it runs from 1 to 19 and
    // ends 1 m before the front edge.
    ab.Plane(Vec3(0, 0.03f, s.size.y * 0.5f - al * 0.5f - 1.0f), aw, al, Color::White(), 1.0f);
    auto* ar = AddRenderer(*arrows, ProgramMaterial("arrow"));
    ShowMesh(ar, ab.data);
    auto* arrowCtl = arrows->AddComponent<ArrowMaterialPropControl>();
    arrowCtl->renderer = ar;
    arrowCtl->colorA = s.arrowColorA;
    arrowCtl->colorB = s.arrowColorB;
    arrowCtl->tiling = 10.0f;
    arrowCtl->OnValidate();

    SceneObject* marker = c.engine.CreateObject("SpawnPosition", &plat->GetTransform());
    // The spawn point is given in world coordinates although the marker is a child of the
    // platform, so it is not turned by the platform's yaw.
    marker->GetTransform().SetPosition(s.spawn.position);
    marker->GetTransform().SetRotation(Math::Euler(0, s.spawn.yaw, 0));
    auto* sp = marker->AddComponent<SpawnPosition>();
    sp->characterSpacing = s.spawn.characterSpacing;
    sp->carBackOffset = s.spawn.carBackOffset;
    sp->carPlaceRadius = s.spawn.carPlaceRadius;
    sp->carSpacingAngle = s.spawn.carSpacingAngle;

    if (!c.data.environment.sky) {
        // Four columns down to the sea.
        MeshBuilder cols;
        const float sea = c.data.environment.seaLevel;
        const float h = s.position.y - 2.0f - sea + 2.0f;
        for (float x : {-0.3f, 0.3f})
            for (float z : {-0.3f, 0.3f}) {
                Vec3 at = plat->GetTransform().TransformPoint(Vec3(x * s.size.x, 0, z * s.size.y));
                cols.Box(Vec3(at.x, sea - 2.0f + h * 0.5f, at.z), Vec3(3.0f, h, 3.0f), Color::White());
            }
        MeshOps::Append(c.pillars, cols.data, Mat4(1.0f), true);
    }
    auto* landing = plat->AddComponent<StartLanding>();
    landing->spawnPositions = sp;
    landing->mainCollider = col;
    // The height of the deck, since the top of the platform box lies at the platform's origin.
    landing->groundHeight = s.position.y;
    landingOut = landing;

    std::vector<Vec3> chars, cars;
    std::vector<Quat> charRot, carRot;
    // Asks the spawn marker for one slot, so the start pose in the result follows the same placing
    // rule as the marker. The marker's spacing fields have to be set before this. The height is
    // replaced by that of the deck, and only x and z come from the slot.
    sp->GetPoint(chars, charRot, cars, carRot, 1);
    c.out.carStartPosition = Vec3(cars[0].x, s.position.y, cars[0].z);
    c.out.carStartRotation = carRot[0];
}

LandingPlatform* BuildFinish(Ctx& c, SceneObject& root) {
    const FinishPlatformData& f = c.data.finish;
    SceneObject* plat = c.engine.CreateObject("FinishPlatform", &root.GetTransform());
    plat->SetLayer(LayerOf("Track"));
    plat->GetTransform().SetPosition(f.position);
    auto* gen = plat->AddComponent<MeshGen>();
    gen->sampleBarMesh = Bar();
    // The eight radii are 2, 4 .. 16 times this factor, so the outermost equals the platform's
    // radius. A radius of 24 gives k = 1.5 and rings at 3, 6 .. 24.
    const float k = f.radius / 16.0f;
    float* radii[8] = {&gen->r1, &gen->r2, &gen->r3, &gen->r4, &gen->r5, &gen->r6, &gen->r7, &gen->r8};
    for (int i = 0; i < 8; ++i) *radii[i] = 2.0f * static_cast<float>(i + 1) * k;
    int* rings[8] = {&gen->s1, &gen->s2, &gen->s3, &gen->s4, &gen->s5, &gen->s6, &gen->s7, &gen->s8};
    // Outer rings get more segments, from 16 up to 58, because the same count would look angular
    // on a larger circle. The spokes below grow in the same way, from 6 to 18.
    for (int i = 0; i < 8; ++i) *rings[i] = 16 + 6 * i;
    int* spokes[7] = {&gen->b1, &gen->b2, &gen->b3, &gen->b4, &gen->b5, &gen->b6, &gen->b7};
    for (int i = 0; i < 7; ++i) *spokes[i] = 6 + 2 * i;
    gen->Generate();
    auto* r = plat->AddComponent<MeshRenderer>();
    // The renderer gets its own copy of the generated mesh, so generating again does not change
    // what is shown until a new Mesh is set.
    r->mesh = std::make_shared<Mesh>(*gen->mesh);
    r->materials = {ProgramMaterial("platform_target_ring"), ProgramMaterial("platform_target_ring"),
                    ProgramMaterial("platform_target_band"), ProgramMaterial("platform_target_band")};
    auto* col = plat->AddComponent<BoxCollider>();
    // 1 m thick and centred half a metre down, which puts the surface a car lands on at the
    // platform's own height.
    col->center = Vec3(0, -0.5f, 0);
    col->size = Vec3(f.radius * 2.0f, 1.0f, f.radius * 2.0f);
    col->material = SurfaceOf("platform_target_ring");
    auto* ctl = plat->AddComponent<MPCTargetPlatform>();
    ctl->renderer = r;
    ctl->colorA = f.colorA;
    ctl->colorB = f.colorB;
    ctl->useTiling = true;
    // One pattern repeat across the radius: 24 m gives about 0.042. The lower bound keeps a tiny
    // or zero radius from blowing the value up.
    ctl->tiling = 1.0f / std::max(1.0f, f.radius);
    ctl->OnValidate();

    // Body under the target.
    SceneObject* base = c.engine.CreateObject("Base", &plat->GetTransform());
    MeshData skirt = MeshGen::Ring(f.radius - 0.3f, 0.3f, 3.0f, 48);
    // The bull's-eye inside the first ring.
    MeshOps::Append(skirt, MeshGen::Band(0.0f, gen->r1, 24), Mat4(1.0f), true);
    auto* br = base->AddComponent<MeshRenderer>();
    br->mesh = std::make_shared<Mesh>(skirt);
    br->materials = {LitColour(Color(0.92f, 0.93f, 0.96f), 0.3f)};

    if (!c.data.environment.sky) {
        MeshBuilder col;
        const float sea = c.data.environment.seaLevel;
        const float h = f.position.y - 3.0f - sea + 2.0f;
        col.Box(Vec3(f.position.x, sea - 2.0f + h * 0.5f, f.position.z), Vec3(f.radius * 0.5f, h, f.radius * 0.5f), Color::White());
        MeshOps::Append(c.pillars, col.data, Mat4(1.0f), true);
    }
    SceneObject* volumes = c.engine.CreateObject("Volumes", &plat->GetTransform());
    // The volume's position is relative to the platform. The platform is not rotated, so adding
    // the two positions gives the world position TriggerBox expects.
    c.out.finishVolume = TriggerBox(c, "FinishVolume", &volumes->GetTransform(), f.position + f.volume.position, f.volume.yaw, f.volume.size);
    // The win counts for a flight that comes down on the platform.
    c.out.finishVolume->AddComponent<CarVolumeWin>()->predictCollider = col;
    BuildCrowdStands(c.engine, c.data, *plat);
    auto* landing = plat->AddComponent<LandingPlatform>();
    // Confetti fountains at the rim, in the platform's two colours.
    for (int k = 0; k < 4; ++k) {
        SceneObject* fx = c.engine.CreateObject("Confetti", &plat->GetTransform());
        // The four fountains stand at 45, 135, 225 and 315 degrees.
        const float a = (45.0f + 90.0f * static_cast<float>(k)) * Math::Deg2Rad;
        // The factor applies to the height too: with a radius of 24 it is 20.4, so a fountain
        // stands 20.4 m out and about 4.1 m up.
        fx->GetTransform().SetLocalPosition(Vec3(std::cos(a), 0.2f, std::sin(a)) * (f.radius * 0.85f));
        fx->GetTransform().SetLocalRotation(Math::Euler(-80, 0, 0));
        auto* ps = fx->AddComponent<ParticleSystem>();
        // Odd fountains take the platform's second colour, even ones a fixed yellow.
        ps->startColor = k % 2 ? f.colorB : Color(1.0f, 0.85f, 0.2f, 1.0f);
        // Same colour with alpha 0, so particles fade out without changing hue.
        ps->endColor = Color(ps->startColor.r, ps->startColor.g, ps->startColor.b, 0.0f);
        ps->startSpeed = 14.0f;
        ps->startSpeedRandom = 6.0f;
        ps->coneAngle = 20.0f;
        ps->gravity = Vec3(0, -9.8f, 0);
        ps->startLifetime = 2.0f;
        ps->emissionRate = 60.0f;
        ps->startSize = 0.35f;
        ps->endSize = 0.2f;
        // The landing component gets the systems here; nothing in this function starts them.
        landing->particleFXs.push_back(ps);
    }
    return landing;
}

}  // namespace

// Can be called again for each level: a name that is already registered keeps its slot. A new name
// takes its preferred slot, or the next free one above. If slot 8 is taken and 9 is free, Track
// gets 9 and Ground moves on to 10. A name that finds no free slot stays unregistered, and LayerOf
// then gives 0 for it.
void EnsureTrackLayers() {
    const std::pair<const char*, int> wanted[] = {{"Track", 8}, {"Ground", 9}, {"Water", 4}, {"Depth", 10}, {"Props", 11}, {"WaterFoam", 12}};
    for (auto [name, index] : wanted) {
        if (Layers::FromName(name) >= 0) continue;
        int slot = index;
        while (slot < Layers::Count && !Layers::Name(slot).empty()) ++slot;
        if (slot < Layers::Count) Layers::SetName(slot, name);
    }
}

// Gives the centre line of a loop in world space: a straight run-in, one turn of an upright
// ellipse, and a straight run-out moved sideways by sideShift. Because of that shift, the way out
// passes beside the way in and does not cross it.
std::vector<LevelPoint> LoopPoints(const LoopShape& loop) {
    const Quat yaw = Math::Euler(0, loop.yaw, 0);
    const Vec3 f = yaw * Vector3::forward, u = Vector3::up, rt = yaw * Vector3::right;
    // b is the half axis upwards and a the one along the driving direction, so a stretch above 1
    // makes the loop longer without making it higher.
    const float b = loop.radius, a = loop.radius * loop.stretch;
    // Points about every 2 m, on the straights too: the spline runs through its points with
    // tangents from their neighbours, so a sparse ring (or one long step from the straight
    // into it) bends sharper than the ellipse itself where the car is heaviest, at the entry.
    constexpr float kSpacing = 2.0f;
    // Ramanujan's approximation of an ellipse's perimeter, which has no simple exact formula. For
    // a circle with a = b = 10 it gives 20 pi, about 62.8.
    const float perimeter = Math::PI * (3.0f * (a + b) - std::sqrt((3.0f * a + b) * (a + 3.0f * b)));
    // Rounded up to a multiple of four, so that points fall exactly on the bottom, the top and
    // both sides. A perimeter of 62.8 gives 62.8 / 8 = 7.85, raised to 8, and so 32 steps.
    const int steps = std::max(16, 4 * static_cast<int>(std::ceil(perimeter / (4.0f * kSpacing))));
    const int straight = std::max(1, static_cast<int>(std::ceil(loop.leadIn / kSpacing)));
    std::vector<LevelPoint> pts;
    // Stops one step before the entry, because the first ellipse point below is the entry itself.
    // With a run-in of 8 m there are four points, at 8, 6, 4 and 2 m before it.
    for (int i = 0; i < straight; ++i)
        pts.push_back({loop.entry - f * (loop.leadIn * static_cast<float>(straight - i) / straight), u, 1.0f});
    for (int i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) / steps;
        const float th = t * 2.0f * Math::PI;
        // The sideways shift happens in the upper part, so entry and exit run straight.
        const float side = loop.sideShift * (t * t * (3.0f - 2.0f * t));
        // At th = 0 this is the entry, at pi it is 2b above it with half the sideways shift, and
        // at 2 pi it is back at entry height with the full shift. With a radius of 10 the top is
        // 20 m up.
        const Vec3 pos = loop.entry + f * (a * std::sin(th)) + u * (b * (1.0f - std::cos(th))) + rt * side;
        // Inward normal of the ellipse x = a sin, y = b (1 - cos).
        const Vec3 n = Math::Normalize(f * (-b * std::sin(th)) + u * (a * std::cos(th)));
        // The normal points to the inside of the loop: up at the entry and down at the top, so the
        // road surface faces the centre all the way round.
        pts.push_back({pos, n, 1.0f});
    }
    // Starts at 1, since the last ellipse point already stands at the exit. The full sideways
    // shift applies along the whole run-out.
    for (int i = 1; i <= straight; ++i)
        pts.push_back({loop.entry + f * (loop.leadIn * static_cast<float>(i) / straight) + rt * loop.sideShift, u, 1.0f});
    return pts;
}

// Returns the tree fully built and active. The result holds plain pointers to objects in the
// scene, so they are valid only as long as the level's root lives.
BuiltLevel BuildLevel(Engine& engine, const LevelData& data) {
    EnsureTrackLayers();
    BuiltLevel out;
    Ctx c{engine, data, out, {}};
    SceneObject* root = engine.CreateObject("Level " + data.name);
    // Built inactive, so every collider joins the physics world once, with its final shape
    // and trigger flag.
    root->SetActive(false);
    out.root = root;
    out.level = root->AddComponent<TrackLevel>();
    out.common = root->AddComponent<TrackCommonData>();
    out.common->resetCount = data.resetCount;
    out.common->rewardDiamond = data.rewardDiamond;
    out.common->frameIcon = data.file;

    SceneObject* sun = engine.CreateObject("Sun", &root->GetTransform());
    sun->GetTransform().SetRotation(Math::Euler(data.sun.euler));
    auto* light = sun->AddComponent<DirectionalLight>();
    light->color = data.sun.color;
    light->intensity = data.sun.intensity;
    out.level->directionLight = sun;

    // Pieces, like Pillars and Ocean further down, is a name that PointDebugPanelAt looks for
    // among the root's direct children. Renaming one, or moving it deeper, leaves its switch in
    // the debug panel empty.
    SceneObject* pieces = engine.CreateObject("Pieces", &root->GetTransform());
    for (const PieceData& p : data.pieces) BuildPiece(c, &pieces->GetTransform(), p);
    if (!c.pillars.positions.empty()) {
        SceneObject* pil = engine.CreateObject("Pillars", &root->GetTransform());
        auto* pr = pil->AddComponent<MeshRenderer>();
        pr->mesh = std::make_shared<Mesh>(c.pillars);
        pr->materials = {LitColour(Color(0.93f, 0.94f, 0.97f), 0.2f)};
        pr->isStatic = true;
    }

    StartLanding* landing = nullptr;
    // Also writes the car's start pose into the result, so that is available once this returns.
    BuildStart(c, *root, landing);
    out.level->startLanding = landing;
    out.level->landingPlatform = BuildFinish(c, *root);

    SceneObject* cps = engine.CreateObject("CheckPoints", &root->GetTransform());
    out.level->checkPoint = cps;
    for (size_t i = 0; i < data.checkpoints.size(); ++i) {
        const BoxVolume& b = data.checkpoints[i];
        SceneObject* cp = TriggerBox(c, ("CheckPoint " + std::to_string(i + 1)).c_str(), &cps->GetTransform(), b.position, b.yaw, b.size);
        // A banner arch the checkpoint's effect can fade.
        MeshBuilder arch;
        // The boxes are centred on the volume, so the posts span exactly the height of the trigger
        // and stand on its side faces.
        const float hw = b.size.x * 0.5f, h = b.size.y;
        arch.Box(Vec3(-hw, 0, 0), Vec3(0.6f, h, 0.6f), Color::White());
        arch.Box(Vec3(hw, 0, 0), Vec3(0.6f, h, 0.6f), Color::White());
        SceneObject* ring = engine.CreateObject("Ring", &cp->GetTransform());
        ring->AddComponent<MeshRenderer>()->mesh = std::make_shared<Mesh>(arch.data);
        // A fresh material for this arch alone, so fading one checkpoint leaves the others as they
        // are.
        ring->GetComponent<MeshRenderer>()->materials = {LitColour(Color(1.0f, 0.85f, 0.2f, 1), 0.4f)};
        MeshBuilder sign;
        // Centred on the upper edge of the trigger and 0.6 m wider than it, to cover the posts.
        // For a width of 20 the posts end at 10.3 on each side, and so does the sign.
        sign.Box(Vec3(0, h * 0.5f, 0), Vec3(b.size.x + 0.6f, 1.2f, 0.4f), Color::White());
        SceneObject* banner = engine.CreateObject("Sign", &cp->GetTransform());
        banner->AddComponent<MeshRenderer>()->mesh = std::make_shared<Mesh>(sign.data);
        banner->GetComponent<MeshRenderer>()->materials = {LitColour(Color(0.15f, 0.7f, 1.0f, 1), 0.4f)};
        auto* volume = cp->AddComponent<CarVolumeCheckPoint>();
        volume->ringRenderer = ring->GetComponent<MeshRenderer>();
        volume->signRenderer = banner->GetComponent<MeshRenderer>();
        auto* spring = cp->AddComponent<SpringSimulation>();
        // The spring moves the sign alone; that is why the sign is an object of its own and not
        // part of the arch mesh.
        spring->target = banner;
        spring->drag = 5.0f;
        spring->mul = 1.0f;  // kicks go the way they are given
        volume->signSpring = spring;
        // Kept in the order of the data, so index 0 is the object named "CheckPoint 1".
        out.checkpoints.push_back(cp);
    }

    if (!data.cameraVolumes.empty()) {
        SceneObject* group = engine.CreateObject("CameraVolumes", &root->GetTransform());
        for (const CameraVolumeData& v : data.cameraVolumes) {
            // Each case creates the trigger and adds the component that carries its values. A new
            // kind needs a case here, or a null pointer ends up in the result's list.
            SceneObject* o = nullptr;
            switch (v.type) {
                case CameraVolumeKind::GroundedNormal: {
                    o = TriggerBox(c, "CameraGroundedNormal", &group->GetTransform(), v.box.position, v.box.yaw, v.box.size);
                    auto* hint = o->AddComponent<CarVolumeApplyCameraGroundedNormal>();
                    hint->active = v.active;
                    hint->restoreOnExit = v.restoreOnExit;
                    break;
                }
                case CameraVolumeKind::Pitch:
                    o = TriggerBox(c, "CameraPitch", &group->GetTransform(), v.box.position, v.box.yaw, v.box.size);
                    o->AddComponent<CarVolumeCameraPitch>()->addedValue = v.addedValue;
                    break;
                case CameraVolumeKind::LookPitch:
                    o = TriggerBox(c, "CameraLookPitch", &group->GetTransform(), v.box.position, v.box.yaw, v.box.size);
                    o->AddComponent<VelkCameraVolumeTargetLookPitch>()->addedValue = v.addedValue;
                    break;
                case CameraVolumeKind::Placement: {
                    o = TriggerBox(c, "CameraPlacement", &group->GetTransform(), v.box.position, v.box.yaw, v.box.size);
                    auto* hint = o->AddComponent<CarVolumeChangeVelkCamera>();
                    hint->distance = v.distance;
                    hint->side = v.side;
                    hint->height = v.height;
                    hint->collisionEnabled = v.collisionEnabled;
                    break;
                }
                case CameraVolumeKind::Spiral: {
                    o = engine.CreateObject("CameraSpiral", &group->GetTransform());
                    o->GetTransform().SetPosition(v.box.position);
                    // The one kind that uses a sphere: its reach is the radius, and the yaw and
                    // size of the box in the data are not read.
                    auto* sphere = o->AddComponent<SphereCollider>();
                    sphere->radius = v.radius;
                    sphere->isTrigger = true;
                    o->AddComponent<CarVolumeVelkCameraSpiral>()->blendingPower = v.blendingPower;
                    break;
                }
            }
            out.cameraVolumes.push_back(o);
        }
    }

    if (!data.slowdownVolumes.empty()) {
        SceneObject* group = engine.CreateObject("SlowdownVolumes", &root->GetTransform());
        for (const SlowdownVolumeData& v : data.slowdownVolumes) {
            SceneObject* o = TriggerBox(c, "Slowdown", &group->GetTransform(), v.box.position, v.box.yaw, v.box.size);
            // The data gives km/h and the component gets m/s: 90 becomes 25.
            o->AddComponent<CarVolumeSlowdown>()->maxSpeed = v.maxSpeed / 3.6f;
            out.slowdownVolumes.push_back(o);
        }
    }

    if (!data.falloutPlanes.empty()) {
        SceneObject* group = engine.CreateObject("Fallout", &root->GetTransform());
        // Set only when the level has planes; without them no group object is made.
        out.level->falloutGroup = group;
        for (const BoxVolume& b : data.falloutPlanes)
            TriggerBox(c, "FalloutPlane", &group->GetTransform(), b.position, b.yaw, b.size)->AddComponent<FalloutPlane>();
    }

    if (!data.environment.sky) {
        SceneObject* ocean = engine.CreateObject("Ocean", &root->GetTransform());
        out.level->ocean = ocean;
        // Child 0: the surface that travels with the camera (its children: the volume
        // holder, then the surface mesh). Child 1: the trigger, which stays put.
        SceneObject* rendering = engine.CreateObject("OceanRendering", &ocean->GetTransform());
        // The sea is centred halfway between start and finish, so its 3000 m reach about equally
        // far past both. Only x and z are used; the height comes from the sea level.
        const Vec3 centre = (data.start.position + data.finish.position) * 0.5f;
        rendering->GetTransform().SetLocalPosition(Vec3(centre.x, data.environment.seaLevel, centre.z));
        engine.CreateObject("OceanVolume", &rendering->GetTransform());
        SceneObject* surface = engine.CreateObject("OceanSurface", &rendering->GetTransform());
        MeshData sea;
        GenerateOceanMesh::Standard(3000.0f).Generate(sea);
        auto* sr = surface->AddComponent<MeshRenderer>();
        sr->mesh = std::make_shared<Mesh>(sea);
        sr->materials = {MakeOceanMaterial(data.environment.seaColor, data.environment.skyHorizon)};
        // Drawn after the track: the camera is always inside its bounds, so by distance it
        // would come first and shade the whole screen under everything later drawn on it.
        sr->materials[0]->queue = 10;
        sr->castShadows = false;
        sr->receiveShadows = false;
        auto* ocr = rendering->AddComponent<OceanRendering>();
        ocr->lightDirectionTransform = sun;
        // 20 m deep and centred 10 m down, so its top face lies exactly at sea level and a car
        // sets it off when it reaches the surface.
        SceneObject* trigger = TriggerBox(c, "OceanTrigger", &ocean->GetTransform(),
                                          Vec3(centre.x, data.environment.seaLevel - 10.0f, centre.z), 0.0f, Vec3(3000, 20, 3000));
        trigger->SetLayer(LayerOf("Water"));
        trigger->AddComponent<OceanCollison>();
    } else {
        out.level->skyboxMaterial = "sky";
    }

    SceneObject* shots = engine.CreateObject("IntroShots", &root->GetTransform());
    for (const IntroShot& s : data.introShots) {
        SceneObject* o = engine.CreateObject("Shot", &shots->GetTransform());
        // A shot is just a placed object looking at its target. The position and the target have
        // to differ, as the difference between them is the viewing direction.
        o->GetTransform().SetPosition(s.position);
        o->GetTransform().SetRotation(Math::LookRotation(s.lookAt - s.position));
    }
    // These two add to the root after the track and the sea are in place, and before activation,
    // so what they create wakes together with the rest.
    BuildLevelDevices(engine, data, *root);
    AddSeaDepthAndReflection(engine, *root, data);
    // Triangles are counted on the full swept meshes, so the total is higher than what is drawn
    // when thinned or distant meshes are shown. Platforms, scenery and sea are not in it.
    for (SplineMesh* m : out.sweeps) {
        out.vertexCount += m->VertexCount();
        out.triangleCount += MeshOps::TriangleCount(m->mesh);
    }
    root->SetActive(true);
    return out;
}

// Changes the renderer only and does not touch the scene, so it needs no built level and can be
// called before or after BuildLevel.
void ApplyLevelLook(Renderer& renderer, const LevelData& data) {
    const EnvironmentData& e = data.environment;
    renderer.sky.zenith = e.skyTop;
    renderer.sky.horizon = e.skyHorizon;
    // Below the horizon a sea level shows its sea colour. A sky level has no sea, so it takes a
    // darker horizon colour, with blue reduced less than red and green.
    renderer.sky.ground = e.sky ? Color(e.skyHorizon.r * 0.8f, e.skyHorizon.g * 0.8f, e.skyHorizon.b * 0.9f) : e.seaColor;
    renderer.sky.cloudCover = e.sky ? 0.6f : 0.4f;
    renderer.fog.enabled = true;
    // The same colour as the horizon, so distant track fades into the sky without a visible edge.
    renderer.fog.color = e.skyHorizon;
    renderer.fog.start = 120.0f;
    // A denser fog ends nearer: a density of 0.002 gives 600 m. The floor of 1e-4 avoids a
    // division by zero, and a density of 0 ends up at the upper limit of 1500. The lower limit of
    // 400 keeps the end well past the start at 120.
    renderer.fog.end = std::clamp(1.2f / std::max(e.fogDensity, 1e-4f), 400.0f, 1500.0f);
    // Half the sky colour plus a fixed share of 0.35. For channels between 0 and 1 the result lies
    // between 0.35 and 0.85, so shaded sides do not turn black under a dark sky.
    renderer.ambientSky = Color(e.skyTop.r * 0.5f + 0.35f, e.skyTop.g * 0.5f + 0.35f, e.skyTop.b * 0.5f + 0.35f);
}

}  // namespace vantor
