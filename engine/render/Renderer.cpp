/*
 * Turns the scene's components into ordered draw calls for a backend. OnRender picks the light and
 * the reflection image, refreshes the static batches and the debug line mesh, renders the cameras
 * by depth, then adds the interface, the overlays and a requested screenshot. For each camera,
 * RenderCameraView collects draw items, culls them, renders the shadow map and submits opaque,
 * sky, transparent and line draws before the image passes. Draw items hold plain pointers to
 * meshes, materials and override blocks, so these must stay alive and in place until the view is
 * submitted.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/ReflectionProbe.h"
#include "engine/render/Screenshot.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace vantor {
namespace {

// Six clip planes read from a view-projection matrix, with the inside on the positive side of
// each. They follow from -w <= x, y, z <= w, so the matrix must use the GL depth range of -1..1,
// as the shadow projection below does.
struct Frustum {
    Vec4 planes[6];
    explicit Frustum(const Mat4& m) {
        // glm stores columns first, so a row is gathered from the four columns.
        auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
        Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
        planes[0] = r3 + r0;
        planes[1] = r3 - r0;
        planes[2] = r3 + r1;
        planes[3] = r3 - r1;
        planes[4] = r3 + r2;
        planes[5] = r3 - r2;
    }
    // Drops a box only when it lies wholly behind one plane; a box outside near a corner may still
    // pass, which costs a draw but loses nothing. The planes need no normalising, because only the
    // sign of the sum counts. For the plane x + 10 >= 0 and an extent of 3, a centre at x = -12
    // gives 1 (kept) and one at -14 gives -1 (culled).
    bool Visible(const Bounds& b) const {
        for (const Vec4& p : planes) {
            Vec3 n(p);
            float r = glm::dot(b.extents, glm::abs(n));
            if (glm::dot(n, b.center) + p.w + r < 0.0f) return false;
        }
        return true;
    }
};

// Distance to the nearest point of the box, 0 inside it. With the box at the origin, extents 2 and
// p = (5, 1, 0), the differences are (3, -1, -2), clamped to (3, 0, 0), so the result is 3.
float DistanceToBounds(const Vec3& p, const Bounds& b) {
    Vec3 d = glm::max(glm::abs(p - b.center) - b.extents, Vec3(0.0f));
    return glm::length(d);
}

// One submesh as its own mesh data, with only the vertices it uses.
MeshData ExtractSubmesh(const MeshData& src, size_t s) {
    MeshData out;
    out.submeshes.resize(1);
    if (s >= src.submeshes.size()) return out;
    // New index of each source vertex, -1 until it is first used. Shared vertices stay shared:
    // indices 5, 7, 5 become 0, 1, 0.
    std::vector<int64_t> remap(src.positions.size(), -1);
    // A stream whose length differs from the positions is replaced by defaults, so the streams of
    // the result have equal length and can be appended to other meshes.
    bool hasN = src.normals.size() == src.positions.size();
    bool hasC = src.colors.size() == src.positions.size();
    bool hasUv = src.uv[0].size() == src.positions.size();
    for (uint32_t idx : src.submeshes[s]) {
        if (idx >= src.positions.size()) continue;
        if (remap[idx] < 0) {
            remap[idx] = int64_t(out.positions.size());
            out.positions.push_back(src.positions[idx]);
            out.normals.push_back(hasN ? src.normals[idx] : Vector3::up);
            out.colors.push_back(hasC ? src.colors[idx] : Color::White());
            out.uv[0].push_back(hasUv ? src.uv[0][idx] : Vec2(0.0f));
        }
        out.submeshes[0].push_back(uint32_t(remap[idx]));
    }
    return out;
}

// The range test must come first: shifting by a negative amount or by 32 and more is undefined.
bool LayerVisible(uint32_t mask, int layer) { return layer >= 0 && layer < 32 && (mask >> layer) & 1u; }

}  // namespace

Renderer::Renderer(Engine& e, std::unique_ptr<RenderBackend> b) : engine(e), backend(std::move(b)) {
    // A missing backend becomes the null one, here and in SetBackend, so the drawing code calls it
    // without a check.
    if (!backend) backend = std::make_unique<NullRenderBackend>();
    lineMaterial.castShadows = false;
    lineMaterial.blend = BlendMode::Alpha;
    skidMaterial.blend = BlendMode::Alpha;
    skidMaterial.castShadows = false;
    skidMaterial.queue = -10;  // on the road, under everything else that is transparent
    particleMaterial.blend = BlendMode::Alpha;
    particleMaterial.castShadows = false;
    lineMesh.dynamic = true;
}

Renderer::~Renderer() = default;

bool Renderer::IsNull() const { return dynamic_cast<const NullRenderBackend*>(backend.get()) != nullptr; }

void Renderer::SetBackend(std::unique_ptr<RenderBackend> b) {
    backend = b ? std::move(b) : std::make_unique<NullRenderBackend>();
}

// At least one pixel each way, because the camera's aspect ratio divides by the height.
void Renderer::SetScreenSize(int w, int h) {
    screenWidth = std::max(1, w);
    screenHeight = std::max(1, h);
}

void Renderer::Submit(const DrawItem& item) {
    backend->Draw(item);
    ++stats.drawCalls;
    // Line meshes hold index pairs, not triangles, so they add only to the draw calls.
    if (item.mesh && item.material && item.material->shader != ShaderKind::Lines)
        stats.triangles += int(item.mesh->TriangleCount(item.submesh));
}

void Renderer::Blit(RenderTarget& source, RenderTarget* destination, const Material* material, RenderTarget* extra) {
    backend->Blit(source, destination, material, extra);
    ++stats.drawCalls;
    // A copy counts as one triangle that covers the whole destination.
    stats.triangles += 1;
}

// Returns the same target for an index until another size is asked for, which replaces it and may
// end the old one's life. Don't keep the reference across such a call. RenderCameraView uses
// indices 0 and 1 for the drawn view and its image passes, so a pass that needs a target of its
// own should take a higher index.
RenderTarget& Renderer::TemporaryTarget(int index, int width, int height) {
    if (temporaries.size() <= size_t(index)) temporaries.resize(size_t(index) + 1);
    auto& t = temporaries[size_t(index)];
    if (!t || t->Width() != width || t->Height() != height) t = std::make_shared<RenderTarget>(width, height, true);
    return *t;
}

// Only stores the path; the next OnRender does the work. A second request before then replaces the
// first.
void Renderer::RequestScreenshot(std::string path) { screenshotPath = std::move(path); }

bool Renderer::ReadScreen(int& w, int& h, std::vector<uint8_t>& rgba) { return backend->ReadPixels(nullptr, w, h, rgba); }

void Renderer::DrawLine(const Vec3& a, const Vec3& b, const Color& color, float duration) {
    // Unscaled time lets lines expire while the game is paused. A duration of 0 or less still
    // lasts for one OnRender, since expired lines are removed only after the cameras have drawn.
    lines.push_back({a, b, color, engine.GetTime().unscaledTime + std::max(0.0f, duration)});
}

// For callers without a renderer at hand; does nothing when no engine or renderer exists.
void Renderer::Line(const Vec3& a, const Vec3& b, const Color& color, float duration) {
    if (Engine* e = Engine::Current())
        if (auto* r = e->GetSystem<Renderer>()) r->DrawLine(a, b, color, duration);
}

// Merges the opaque parts of static renderers by material and ground cell, and rebuilds everything
// only when the signature differs from the last one. The signature covers which renderers take
// part and in what order, their mesh and lod versions and their layers. Positions are baked into
// the vertices and are not part of it, so a static renderer must not move once it is batched.
void Renderer::UpdateStaticBatches(const std::vector<MeshRenderer*>& renderers) {
    std::vector<std::pair<const MeshRenderer*, uint64_t>> signature;
    for (MeshRenderer* r : renderers)
        if (r->isStatic && r->mesh && !r->HasAnyOverrides() && r->IsActiveAndEnabled())
            signature.emplace_back(r, (r->mesh->Id() * 1000003u + r->mesh->Version()) * 31u +
                                          (r->lodMesh ? r->lodMesh->Id() * 7919u + r->lodMesh->Version() : 0u) +
                                          uint64_t(r->Owner().Layer()) * 0x9E3779B97F4A7C15ull);
    if (signature == staticSignature) return;
    staticSignature = std::move(signature);
    staticBatches.clear();
    staticLayers.clear();
    for (auto& [r, _] : staticSignature) staticLayers[r] = r->Owner().Layer();

    // What the members of a batch must have in common, since a batch is culled, lit and switched
    // to its far copy as a whole. The cell keeps the bounds small enough for culling to be useful.
    struct Key {
        uint64_t material;
        bool cast, receive;
        int layer;
        int cx, cz;
        int lod;  // 0: near only or always, 1: the far copy
        float lodDistance;
        auto operator<=>(const Key&) const = default;
    };
    std::map<Key, size_t> index;
    std::vector<MeshData> datas;
    for (auto& [rc, _] : staticSignature) {
        const MeshRenderer* r = rc;
        const Mat4& m = r->GetTransform().LocalToWorld();
        Vec3 c = r->WorldBounds().center;
        // floor, not a plain cast, keeps the cells around zero equal in size: with cells of 50, x
        // = -10 gives cell -1, where truncation would put it in cell 0.
        int cx = int(std::floor(c.x / staticBatchCellSize)), cz = int(std::floor(c.z / staticBatchCellSize));
        const bool lod = r->lodMesh && r->lodDistance > 0.0f;
        for (int level = 0; level < (lod ? 2 : 1); ++level) {
            const Mesh& mesh = level == 0 ? *r->mesh : *r->lodMesh;
            for (int s = 0; s < mesh.SubmeshCount(); ++s) {
                MaterialPtr mat = r->GetMaterial(s);
                // Blended surfaces are left out because they must be sorted from far to near one
                // by one; RenderCameraView draws them.
                if (!mat || mat->blend != BlendMode::Opaque) continue;
                Key k{mat->Id(), r->castShadows && mat->castShadows, r->receiveShadows && mat->receiveShadows,
                      r->Owner().Layer(), cx, cz, level, lod ? r->lodDistance : 0.0f};
                // The value is the batch's position in both staticBatches and datas, which grow
                // together. An existing key keeps its first position.
                auto [it, added] = index.emplace(k, staticBatches.size());
                if (added) {
                    StaticBatch b;
                    b.material = mat;
                    // The far copy never casts: the shadow covers only the near view.
                    b.castShadows = k.cast && level == 0;
                    b.receiveShadows = k.receive;
                    b.layer = k.layer;
                    // Both copies share one distance, so just one is in its band: with 40, the
                    // near copy is drawn at 39.9 and the far one from 40 on.
                    if (lod) (level == 0 ? b.maxDistance : b.minDistance) = r->lodDistance;
                    staticBatches.push_back(b);
                    datas.emplace_back();
                }
                // The world matrix goes into the vertices here, which is why a batch's draw item
                // keeps its identity model matrix.
                datas[it->second].Append(ExtractSubmesh(mesh.Data(), size_t(s)), m);
            }
        }
    }
    for (size_t i = 0; i < staticBatches.size(); ++i) {
        staticBatches[i].mesh = std::make_shared<Mesh>(std::move(datas[i]));
        staticBatches[i].bounds = staticBatches[i].mesh->GetBounds();
    }
}

void Renderer::OnRender() {
    stats = {};
    frameBlocks.clear();
    backend->Release(Mesh::TakeReleased(), Texture::TakeReleased(), RenderTarget::TakeReleased());
    backend->BeginFrame(screenWidth, screenHeight);

    double now = engine.GetTime().unscaledTime;
    std::vector<Camera*> cameras;
    for (Camera* c : engine.FindObjectsOfType<Camera>())
        if (c->IsActiveAndEnabled()) cameras.push_back(c);
    // Lower depth draws first, so later cameras land on top; cameras of equal depth keep the order
    // they were found in.
    std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    const DirectionalLight* light = nullptr;
    // Only the first active light is used, and it serves all cameras of the frame.
    for (DirectionalLight* l : engine.FindObjectsOfType<DirectionalLight>())
        if (l->IsActiveAndEnabled()) {
            light = l;
            break;
        }

    frameReflection = nullptr;
    // A probe without an image is passed over, so it doesn't hide a later one that has it.
    for (ReflectionProbe* p : engine.FindObjectsOfType<ReflectionProbe>())
        if (p->IsActiveAndEnabled() && p->texture) {
            frameReflection = p->texture;
            break;
        }

    UpdateStaticBatches(engine.FindObjectsOfType<MeshRenderer>());
    stats.staticBatches = int(staticBatches.size());

    // Particle meshes of systems that are gone are dropped.
    std::vector<ParticleSystem*> systems = engine.FindObjectsOfType<ParticleSystem>();
    // The keys are only compared, never dereferenced, because the system behind one may already be
    // destroyed.
    for (auto it = particleMeshes.begin(); it != particleMeshes.end();)
        if (std::find(systems.begin(), systems.end(), it->first) == systems.end())
            it = particleMeshes.erase(it);
        else
            ++it;

    // Debug lines of this frame as one line list.
    {
        MeshData& d = lineMesh.Edit();
        d.Clear();
        d.submeshes.resize(1);
        for (auto& l : lines) {
            // Each line has its own two vertices, so it can have its own colour: the first uses
            // indices 0 and 1, the second 2 and 3.
            uint32_t b = uint32_t(d.positions.size());
            d.positions.push_back(l.a);
            d.positions.push_back(l.b);
            d.colors.push_back(l.color);
            d.colors.push_back(l.color);
            d.submeshes[0].push_back(b);
            d.submeshes[0].push_back(b + 1);
        }
        lineMesh.MarkChanged();
    }

    for (Camera* c : cameras) RenderCamera(*c, light);
    stats.cameras = int(cameras.size());
    // Runs after the cameras, so that even a line due to end at this moment has been drawn once.
    std::erase_if(lines, [&](const Line_& l) { return l.until <= now; });
    if (uiSource) {
        const UIDrawList& ui = uiSource->BuildUI(screenWidth, screenHeight);
        if (!ui.commands.empty()) backend->DrawUI(ui, screenWidth, screenHeight);
        // The interface goes to the backend directly and not through Submit, so its draws and
        // triangles are added here.
        stats.uiDrawCalls = int(ui.commands.size());
        stats.uiVertices = int(ui.vertices.size());
        stats.drawCalls += stats.uiDrawCalls;
        stats.triangles += int(ui.indices.size() / 3);
    }
    // Over the interface: a full-screen ad covers the HUD, the debug panel sits on top.
    for (auto& [id, draw] : overlays)
        if (draw) draw();

    if (!screenshotPath.empty()) {
        std::string path;
        // Clears the request before the attempt, so a failed screenshot is reported once and not
        // tried again every frame.
        path.swap(screenshotPath);
        int w = 0, h = 0;
        std::vector<uint8_t> px;
        // Read before EndFrame, with the interface and overlays already in the picture. WritePng
        // runs only when the backend returned pixels; the null backend has none and ends in the
        // warning.
        screenshotWritten = backend->ReadPixels(nullptr, w, h, px) && WritePng(path, w, h, px);
        if (screenshotWritten)
            Log::Info("screenshot written to " + path);
        else
            Log::Warn("screenshot could not be written to " + path + " (renderer: " + backend->Name() + ")");
    }
    backend->EndFrame();
}

// Overlays draw in the order they were added, the newest on top, and the returned id is what
// RemoveOverlay takes. Don't add or remove overlays from inside an overlay's own draw function, as
// OnRender is walking the list then.
int Renderer::AddOverlay(std::function<void()> draw) {
    overlays.emplace_back(nextOverlay, std::move(draw));
    return nextOverlay++;
}

void Renderer::RemoveOverlay(int id) {
    std::erase_if(overlays, [id](const auto& o) { return o.first == id; });
}

// Draws the caller's items into the target as depth, without culling or sorting them. The pointers
// in the items need to last only for this call.
void Renderer::RenderDepth(RenderTarget& target, const Mat4& view, const Mat4& projection, const std::vector<DrawItem>& items,
                           float inflate) {
    ViewState vs;
    vs.view = view;
    vs.projection = projection;
    vs.viewProjection = projection * view;
    // The inverse view matrix is the camera's pose in the world, and its last column is the
    // position.
    vs.cameraPosition = Vec3(glm::inverse(view)[3]);
    vs.target = &target;
    vs.width = target.Width();
    vs.height = target.Height();
    vs.clear = CameraClear::SolidColor;
    vs.depthOnly = true;
    vs.depthInflate = inflate;
    backend->BeginView(vs);
    for (const DrawItem& d : items)
        if (d.mesh) Submit(d);
}

// A camera refused by shouldRender skips both hooks too. onPreCull runs before the view reads
// anything, so it may still move the camera or change layers, and onPostRender can then undo that.
void Renderer::RenderCamera(Camera& camera, const DirectionalLight* light) {
    if (camera.shouldRender && !camera.shouldRender()) return;
    if (camera.onPreCull) camera.onPreCull();
    RenderCameraView(camera, light);
    if (camera.onPostRender) camera.onPostRender();
}

void Renderer::RenderCameraView(Camera& camera, const DirectionalLight* light) {
    RenderTarget* finalTarget = camera.targetTexture.get();
    int width = finalTarget ? finalTarget->Width() : screenWidth;
    int height = finalTarget ? finalTarget->Height() : screenHeight;
    // A camera drawing to the screen may draw smaller and be scaled up at the end, as phone
    // games do when the pixels cost more than the device has.
    const float scale = std::clamp(QualitySettings::renderScale, 0.25f, 1.0f);
    // Cameras with their own texture keep its full size. A scale within 0.001 of 1 counts as full,
    // which saves the extra target and copy.
    const bool scaled = !finalTarget && scale < 0.999f;
    if (scaled) {
        // A 1920 x 1080 screen at 0.5 is drawn at 960 x 540; the lower limit of 1 keeps the target
        // valid on tiny screens.
        width = std::max(1, int(std::lround(width * scale)));
        height = std::max(1, int(std::lround(height * scale)));
    }
    const bool passes = !camera.ImagePasses().empty();
    // Image passes need a picture they can read and scaling needs one to enlarge, so either sends
    // the drawing to temporary 0 first.
    RenderTarget* target = (passes || scaled) ? &TemporaryTarget(0, width, height) : finalTarget;

    ViewState vs;
    vs.view = camera.ViewMatrix();
    vs.projection = camera.ProjectionMatrix(float(width) / float(height));
    vs.viewProjection = vs.projection * vs.view;
    vs.cameraPosition = camera.GetTransform().Position();
    vs.nearClip = camera.nearClipPlane;
    vs.farClip = camera.farClipPlane;
    // A depth capture sees only opaque shapes: no sun, no shadow, no sky, nothing blended.
    const bool depthOnly = camera.replacementShader == ReplacementShader::Depth;
    vs.depthOnly = depthOnly;
    vs.depthInflate = camera.replacementInflate;
    vs.reflection = frameReflection;
    vs.target = target;
    vs.width = width;
    vs.height = height;
    vs.clear = camera.clearFlags;
    vs.clearColor = camera.backgroundColor;
    vs.ambientSky = ambientSky;
    vs.ambientGround = ambientGround;
    vs.fog = fog;
    vs.sky = sky;
    const Frustum frustum(vs.viewProjection);
    const Vec3 camPos = vs.cameraPosition;
    const Vec3 camFwd = camera.GetTransform().Forward();

    // Past the end of the fog a thing is drawn in the fog's colour over a sky of that
    // colour at the horizon: not drawing it looks the same and costs nothing.
    const float fogLimit = fog.enabled && fog.end > fog.start ? fog.end : 0.0f;
    auto culled = [&](const Bounds& b, int layer) {
        // Must come first: it also proves that the layer is within 0..31 before it indexes the
        // distances.
        if (!LayerVisible(camera.cullingMask, layer)) return true;
        float limit = camera.layerCullDistances[size_t(layer)];
        // A layer distance of 0 or less means no limit. With the fog ending at 400, layer
        // distances of 0, 500 and 100 become 400, 400 and 100.
        if (fogLimit > 0.0f && (limit <= 0.0f || fogLimit < limit)) limit = fogLimit;
        if (limit > 0.0f && DistanceToBounds(camPos, b) > limit) return true;
        return !frustum.Visible(b);
    };

    std::vector<DrawItem> opaque, transparent, casters;
    auto add = [&](const DrawItem& d, bool visible, bool cast) {
        // Casters are taken before the visibility test, because something outside the view can
        // still throw its shadow into it.
        if (cast && !depthOnly) casters.push_back(d);
        if (!visible) return;
        if (depthOnly && d.material->blend != BlendMode::Opaque) return;
        if (d.material->blend == BlendMode::Opaque)
            opaque.push_back(d);
        else
            transparent.push_back(d);
    };

    const bool staticCast = QualitySettings::shadowStaticCasters;
    for (const StaticBatch& b : staticBatches) {
        // A capture sees a layer or two: what it cannot see costs it nothing.
        if (depthOnly && !LayerVisible(camera.cullingMask, b.layer)) continue;
        const float dist = DistanceToBounds(camPos, b.bounds);
        // A maxDistance of 0 or less means no far end. A near batch beyond its band is not
        // skipped: it goes on to add() as not visible and can still cast.
        const bool inBand = (b.maxDistance <= 0.0f || dist < b.maxDistance) && dist >= b.minDistance;
        if (b.minDistance > 0.0f && !inBand) continue;  // a far copy seen from near: the near one casts
        bool visible = inBand && !culled(b.bounds, b.layer);
        // A batch counts as one renderer, however many were merged into it.
        stats.visibleRenderers += visible;
        DrawItem d;
        d.mesh = b.mesh.get();
        d.material = b.material.get();
        d.receiveShadows = b.receiveShadows;
        d.sortDepth = dist;
        add(d, visible, staticCast && b.castShadows && LayerVisible(camera.cullingMask, b.layer));
    }

    for (MeshRenderer* r : engine.FindObjectsOfType<MeshRenderer>()) {
        if (!r->IsActiveAndEnabled() || !r->mesh || r->materials.empty()) continue;
        if (depthOnly && !LayerVisible(camera.cullingMask, r->Owner().Layer())) continue;
        bool batched = r->isStatic && !r->HasAnyOverrides();
        // A layer changed after UpdateStaticBatches, for instance by a camera's onPreCull, no
        // longer matches the batch, so the renderer is drawn on its own for this view.
        if (batched)
            if (auto it = staticLayers.find(r); it != staticLayers.end() && it->second != r->Owner().Layer()) batched = false;
        if (batched) {
            // Transparent submeshes of static renderers are not merged.
            bool anyTransparent = false;
            for (int s = 0; s < r->mesh->SubmeshCount(); ++s)
                if (auto m = r->GetMaterial(s); m && m->blend != BlendMode::Opaque) anyTransparent = true;
            if (!anyTransparent) continue;
        }
        auto* skinned = r->isStatic ? nullptr : dynamic_cast<SkinnedMeshRenderer*>(r);
        // The palette is refreshed before its matrices are read below. A skinned renderer without
        // bones is treated as a plain mesh.
        if (skinned && skinned->BoneCount() > 0) skinned->UpdatePalette();
        else skinned = nullptr;
        Bounds wb = skinned ? skinned->SkinnedWorldBounds() : r->WorldBounds();
        int layer = r->Owner().Layer();
        bool visible = !culled(wb, layer);
        if (visible)
            ++stats.visibleRenderers;
        else
            ++stats.culledRenderers;
        bool layerOk = LayerVisible(camera.cullingMask, layer);
        const Mat4& model = r->GetTransform().LocalToWorld();
        float depth = DistanceToBounds(camPos, wb);
        // The far mesh is drawn with the near mesh's submesh indices and materials, so its
        // submeshes must follow the same order.
        const bool far = !batched && r->lodMesh && r->lodDistance > 0.0f && depth >= r->lodDistance;
        for (int s = 0; s < r->mesh->SubmeshCount(); ++s) {
            MaterialPtr mat = r->GetMaterial(s);
            // The opaque submeshes of a batched renderer are already in its batch and would be
            // drawn twice.
            if (!mat || (batched && mat->blend == BlendMode::Opaque)) continue;
            DrawItem d;
            d.mesh = far ? r->lodMesh.get() : r->mesh.get();
            d.submesh = s;
            d.material = mat.get();
            d.model = model;
            d.receiveShadows = r->receiveShadows && mat->receiveShadows;
            d.sortDepth = depth;
            if (skinned) {
                d.model = Mat4(1.0f);
                d.bonePalette = skinned->Palette().data();
                d.boneCount = skinned->BoneCount();
            }
            if (r->HasAnyOverrides()) {
                // The draw item keeps the address of this block until it is submitted, so
                // frameBlocks must not move its elements as it grows.
                frameBlocks.push_back(r->EffectiveOverrides(s));
                d.overrides = &frameBlocks.back();
            }
            add(d, visible, layerOk && r->castShadows && mat->castShadows && (staticCast || !r->isStatic));
        }
    }

    for (SkidMarks* s : depthOnly ? std::vector<SkidMarks*>{} : engine.FindObjectsOfType<SkidMarks>()) {
        if (!s->IsActiveAndEnabled() || s->GetMesh().TriangleCount(0) == 0) continue;
        if (culled(s->GetMesh().GetBounds(), s->Owner().Layer())) continue;
        DrawItem d;
        d.mesh = &s->GetMesh();
        d.material = s->material ? s->material.get() : &skidMaterial;
        d.sortDepth = 1e9f;  // drawn first among transparent things: they lie on the road
        transparent.push_back(d);
    }

    const Vec3 camRight = camera.GetTransform().Right(), camUp = camera.GetTransform().Up();
    for (ParticleSystem* p : depthOnly ? std::vector<ParticleSystem*>{} : engine.FindObjectsOfType<ParticleSystem>()) {
        if (!p->IsActiveAndEnabled() || p->ParticleCount() == 0) continue;
        if (culled(p->WorldBounds(), p->Owner().Layer())) continue;
        auto& mesh = particleMeshes[p];
        if (!mesh) mesh = std::make_unique<Mesh>();
        // The mesh is built from this camera's right and up axes, so it is rebuilt for each view
        // and must be submitted before the next camera's turn.
        p->BuildMesh(camRight, camUp, *mesh);
        DrawItem d;
        d.mesh = mesh.get();
        d.material = p->material ? p->material.get() : &particleMaterial;
        d.sortDepth = glm::dot(p->WorldBounds().center - camPos, camFwd);
        transparent.push_back(d);
    }

    // Sun and its shadow map, fitted to the near part of this view.
    if (light && !depthOnly) {
        vs.hasLight = true;
        vs.lightDirection = Math::Normalize(light->GetTransform().Forward());
        vs.lightColor = Color(light->color.r * light->intensity, light->color.g * light->intensity,
                              light->color.b * light->intensity, 1);
        // The light's own values win; 0 or less falls back to QualitySettings.
        const float shadowDistance = light->shadowDistance > 0.0f ? light->shadowDistance : QualitySettings::shadowDistance;
        const int shadowResolution = light->shadowResolution > 0 ? light->shadowResolution : QualitySettings::shadowResolution;
        if (light->shadows && QualitySettings::shadows != ShadowQuality::Disable && shadowDistance > 0.0f) {
            const float r = shadowDistance * 0.5f;
            const int res = std::max(64, shadowResolution);
            // The map covers a square of 2r, centred 0.8r ahead so that little is spent behind the
            // camera. With 120 m, r is 60 and the centre lies 48 m ahead: a level view under an
            // overhead sun is covered from 12 m behind to 108 m ahead.
            Vec3 center = camPos + camFwd * r * 0.8f;
            Vec3 L = vs.lightDirection;
            // A nearly vertical sun is almost parallel to the up axis, which leaves the rotation
            // undefined, so another axis takes over.
            Vec3 up = std::abs(L.y) > 0.99f ? Vector3::forward : Vector3::up;
            // The extra 150 m towards the sun keep tall casters in front of the map's near plane.
            // With r = 60 the eye stands 210 m from the centre and the far plane is at 320, which
            // is 50 m beyond the covered radius.
            const float back = r + 150.0f;
            Mat4 lightView = glm::inverse(Math::TRS(center - L * back, Math::LookRotation(L, up), Vec3(1.0f)));
            Mat4 lightProj = glm::orthoLH_NO(-r, r, -r, r, 0.1f, back + r + 50.0f);
            // Snap to whole texels so shadow edges do not crawl as the camera moves.
            if (QualitySettings::shadowProjection == ShadowProjection::StableFit) {
                Vec4 o = lightProj * lightView * Vec4(0, 0, 0, 1);
                Vec2 texel = Vec2(o) * (res * 0.5f);
                // Moves the projection so that the world origin falls on a whole texel; the
                // remaining shift is less than a texel. At 1024 texels, an origin at 0.1 is texel
                // 51.2, which rounds to 51, and the shift is -0.2 * 2 / 1024, about -0.0004.
                Vec2 snap = (glm::round(texel) - texel) * (2.0f / res);
                lightProj[3][0] += snap.x;
                lightProj[3][1] += snap.y;
            }
            vs.lightViewProjection = lightProj * lightView;
            // Taken from the snapped matrix, so casters are tested against exactly what the map
            // covers.
            const Frustum lightFrustum(vs.lightViewProjection);
            std::vector<DrawItem> inLight;
            for (auto& c : casters) {
                // Skinned casters are kept: their mesh bounds say nothing about their pose.
                Bounds b = c.mesh->GetBounds().Transformed(c.model);
                if (c.bonePalette || lightFrustum.Visible(b)) inLight.push_back(c);
            }
            backend->RenderShadowMap(res, QualitySettings::shadows == ShadowQuality::All, vs.lightViewProjection, inLight);
            // The backend draws the casters itself, without Submit, so they are counted here.
            for (auto& c : inLight) {
                ++stats.drawCalls;
                ++stats.shadowDrawCalls;
                stats.triangles += int(c.mesh->TriangleCount(c.submesh));
            }
            vs.shadows = true;
            vs.shadowStrength = light->shadowStrength;
        }
    }

    // Comes after the shadow map, so the view state already carries its matrix, strength and flag.
    backend->BeginView(vs);
    // Near to far, so the depth test rejects hidden pixels before they are shaded; a
    // material's queue puts large backdrops (the ground) after everything else.
    std::sort(opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.material->queue != b.material->queue) return a.material->queue < b.material->queue;
        if (a.sortDepth != b.sortDepth) return a.sortDepth < b.sortDepth;
        return a.material->Id() < b.material->Id();
    });
    for (auto& d : opaque) Submit(d);
    // The sky goes behind what is already drawn, so covered pixels are never shaded.
    if (vs.clear == CameraClear::Sky && !depthOnly) {
        backend->DrawSky();
        ++stats.drawCalls;
        stats.triangles += 1;
    }
    // Far to near, as blending needs what lies behind to be there already. The stable sort keeps
    // items of equal depth, such as several skid marks, in a fixed order.
    std::stable_sort(transparent.begin(), transparent.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.material->queue != b.material->queue) return a.material->queue < b.material->queue;
        return a.sortDepth > b.sortDepth;
    });
    for (auto& d : transparent) Submit(d);
    // Debug lines come last but before the image passes, which therefore change them like the rest
    // of the picture.
    if (!depthOnly && (lineMesh.TriangleCount(0) > 0 || !lineMesh.Data().positions.empty())) {
        DrawItem d;
        d.mesh = &lineMesh;
        d.material = &lineMaterial;
        Submit(d);
    }

    if (passes) {
        RenderTarget* src = target;
        const auto& list = camera.ImagePasses();
        for (size_t i = 0; i < list.size(); ++i) {
            // When scaled, no pass writes to the screen: the last result stays in a temporary for
            // the enlarging copy below.
            bool last = i + 1 == list.size() && !scaled;
            // Passes swap between temporaries 0 and 1, so none reads the target it writes. Three
            // unscaled passes go 0 to 1, 1 to 0, then 0 to the final target; two scaled ones go 0
            // to 1, 1 to 0, and the copy takes 0 to the screen.
            RenderTarget* dst = last ? finalTarget : &TemporaryTarget(src == &TemporaryTarget(0, width, height) ? 1 : 0, width, height);
            list[i](*src, dst, *this);
            src = dst;
        }
        target = src;
    }
    if (scaled) Blit(*target, nullptr);
}

}  // namespace vantor
