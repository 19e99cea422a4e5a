/*
 * Makes still pictures of levels and cars for the front-end screens, one at a time, on a set built
 * far from the showroom, and keeps them in a disk cache. The request methods queue jobs, and
 * OnFrame takes them from the front: a cache hit is handed over at once, a miss goes through
 * Stage, a few frames of waiting, a camera hook that reads the pixels back, then Unstage, storing
 * and delivery. While a job is on stage the queue waits, since the set, camera, target, current
 * job and shot are single shared fields. A job that can't be rendered is dropped without calling
 * its callback.
 */
#include "content/builders/frontend/PictureStudio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "content/builders/LevelBuilder.h"
#include "engine/core/ContentDir.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/time/Engine.h"
#include "game/core/UserData.h"
#include "game/frontend/ArchiveAssetCollection.h"
#include "game/frontend/GarageController.h"
#include "game/session/TrackDataManager.h"

namespace vantor {
namespace {

// Far out of the showroom camera's reach (and the showroom out of the studio's).
const Vec3 kLevelSpot(30000.0f, 0.0f, 0.0f);
const Vec3 kCarSpot(0.0f, 0.0f, 30000.0f);
// Cache hits decoded per frame: reading a few small PNGs costs a millisecond or two.
constexpr int kHitsPerFrame = 4;

// Turns a car's customisation into text for its cache key, so a changed colour, part or ride
// height asks for a new picture. The bars keep neighbouring ids apart: "ab" then "c" doesn't read
// the same as "a" then "bc". Numbers are rounded to four decimals, so smaller changes keep the
// same key.
std::string RecordText(const CarCustomizeProperty* p) {
    if (!p) return "-";
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.4f %.4f %.4f|%.4f %.4f %.4f|%s|%s|%s|%s|%.4f", p->mainColor.r, p->mainColor.g, p->mainColor.b,
                  p->decorColor.r, p->decorColor.g, p->decorColor.b, p->decalTextureId.c_str(), p->rimId.c_str(), p->tireId.c_str(),
                  p->wheelId.c_str(), p->suspension);
    return buf;
}

}  // namespace

// Returns null when the byte count doesn't match width times height times four, so the row copies
// below can't run past the source.
TexturePtr PictureTexture(const CachedPicture& picture) {
    const int w = picture.width, h = picture.height;
    if (w <= 0 || h <= 0 || picture.rgba.size() != size_t(w) * size_t(h) * 4) return nullptr;
    auto t = std::make_shared<Texture>(w, h);
    // The texture's first row is the bottom one.
    const size_t row = size_t(w) * 4;
    // Cached rows run from the top down, so they are flipped here: with a height of 4, texture row
    // 0 is taken from picture row 3.
    for (int y = 0; y < h; ++y) std::memcpy(t->MutablePixels() + size_t(y) * row, picture.rgba.data() + size_t(h - 1 - y) * row, row);
    t->filter = TextureFilter::Linear;
    t->wrap = TextureWrap::Clamp;
    t->MarkChanged();
    return t;
}

// The key takes in what the level's file holds, so an edited level gets a fresh picture. A level
// with no file is told apart by its name instead.
std::string PictureStudio::TrackKey(const LevelData& data, const std::string& renderer) {
    return PictureCache::Key({version, renderer, PictureCache::ReadFile(data.file), data.file.empty() ? data.name : ""});
}

// Besides the car's own file and record, the key covers the whole catalogue file, so an edit there
// renews the pictures of all cars. An index out of range gives an empty key.
std::string PictureStudio::CarKey(int index, const std::string& renderer) {
    const ArchiveAssetCollection& catalogue = ArchiveAssetCollection::Instance();
    if (index < 0 || index >= int(catalogue.cars.size())) return {};
    const ArchiveCarTemplate& car = catalogue.cars[size_t(index)];
    return PictureCache::Key({version, renderer, PictureCache::ReadFile(ContentDir::Path("cars/" + car.id + ".json")),
                              PictureCache::ReadFile(ContentDir::Path("cars/catalogue.json")), RecordText(car.property.get())});
}

std::string PictureStudio::RendererName() const {
    Renderer* r = GetEngine().GetSystem<Renderer>();
    return r ? r->Backend().Name() : "none";
}

bool PictureStudio::CanRender() const {
    Renderer* r = GetEngine().GetSystem<Renderer>();
    return r && !r->IsNull() && cache;
}

// Returns without calling ready when there is no cache, no track list or no such level. The key is
// worked out now, not when the job's turn comes, so a level file edited in between is still filed
// under the old key.
void PictureStudio::RequestTrack(std::shared_ptr<const TrackDataManager> tracks, int levelIndex, Ready ready) {
    if (!cache || !tracks) return;
    const LevelData* d = tracks->ForLevelIndex(levelIndex);
    if (!d) return;
    Job j;
    j.index = levelIndex;
    // The job shares ownership of the list because Stage looks the level up again, possibly many
    // frames later.
    j.tracks = std::move(tracks);
    char name[32];
    // Number 7 gives "track_07"; with no positive number, index 4 gives "track_05".
    std::snprintf(name, sizeof name, "track_%02d", d->number > 0 ? d->number : levelIndex + 1);
    j.name = name;
    j.key = TrackKey(*d, RendererName());
    j.width = trackWidth;
    j.height = trackHeight;
    j.ready = std::move(ready);
    jobs.push_back(std::move(j));
}

void PictureStudio::RequestCar(int catalogueIndex, Ready ready) {
    const ArchiveAssetCollection& catalogue = ArchiveAssetCollection::Instance();
    if (!cache || catalogueIndex < 0 || catalogueIndex >= int(catalogue.cars.size())) return;
    Job j;
    j.car = true;
    j.index = catalogueIndex;
    j.name = "car_frame_" + catalogue.cars[size_t(catalogueIndex)].id;
    j.key = CarKey(catalogueIndex, RendererName());
    j.width = carWidth;
    j.height = carHeight;
    j.ready = std::move(ready);
    jobs.push_back(std::move(j));
}

void PictureStudio::Deliver(const Job& job, const CachedPicture& picture) {
    TexturePtr t = PictureTexture(picture);
    // A picture of the wrong size makes no texture, and the callback is then not called.
    if (t && job.ready) job.ready(t);
}

// A cached picture is delivered at once (true); otherwise the job goes on stage.
bool PictureStudio::Start(Job& job) {
    // The cache pointer needs no check here, because the request methods queue nothing without
    // one.
    if (std::optional<CachedPicture> p = cache->Find(job.name, job.key, job.width, job.height)) {
        ++reused;
        Deliver(job, *p);
        return true;
    }
    if (!CanRender()) return true;  // dropped: the placeholder stays
    // The job must sit in current before Stage runs: the read-back hook checks the image size
    // against current, and OnFrame stores and delivers from it.
    current = std::move(job);
    Stage(current);
    return false;
}

// Stage sets the count to 0, so the camera comes on at the second call after it. The capture is
// noticed on a later call, and until then the camera stays on and tries again. At a count of 7 the
// job is given up and nothing is stored or delivered.
void PictureStudio::OnFrame() {
    if (staged) {
        ++stagedFrames;
        // Two frames for what was built to settle (its own first updates), then one render.
        if (camera && stagedFrames == 2) camera->Owner().SetActive(true);
        if (captured || stagedFrames > 6) {
            const bool ok = captured;
            // The set is cleared before delivery, but current and shot are left intact by Unstage
            // and emptied only after the callback has run. A callback may queue further pictures,
            // as that touches only jobs.
            Unstage();
            if (ok) {
                ++rendered;
                if (!cache->Store(current.name, current.key, shot)) Log::Warn("vantor: could not keep the picture " + current.name);
                Deliver(current, shot);
            }
            current = Job{};
            shot = CachedPicture{};
        }
        return;
    }
    // Ends early on a miss, because Start has then set staged. Dropped jobs count towards the
    // limit as well as hits.
    for (int hits = 0; hits < kHitsPerFrame && !jobs.empty() && !staged; ++hits) {
        Job j = std::move(jobs.front());
        jobs.pop_front();
        Start(j);
    }
}

// Builds the set for one job and leaves its camera switched off until OnFrame turns it on.
// Everything made here hangs under set, so Unstage can remove it as one object. The two branches
// differ in set, framing and background, and share the target and read-back at the end.
void PictureStudio::Stage(const Job& job) {
    Engine& e = GetEngine();
    Renderer* renderer = e.GetSystem<Renderer>();
    staged = true;
    stagedFrames = 0;
    captured = false;
    target = std::make_shared<RenderTarget>(job.width, job.height, true);
    SceneObject* camObj = nullptr;
    if (!job.car) {
        const LevelData* d = job.tracks->ForLevelIndex(job.index);
        BuiltLevel b = BuildLevel(e, *d);
        set = b.root;
        // Out of the showroom's way; the colliders join the world again where it now stands.
        set->SetActive(false);
        set->GetTransform().SetPosition(set->GetTransform().Position() + kLevelSpot);
        set->SetActive(true);
        camObj = e.CreateObject("PictureCamera", &set->GetTransform());
        Vec3 from, at;
        if (!d->introShots.empty()) {
            from = d->introShots.front().position;
            at = d->introShots.front().lookAt;
        } else {
            // With no intro shot, the camera stands 14 behind and 6 above the start and looks at a
            // point 25 ahead of it, which tilts the view down by about 9 degrees.
            from = b.carStartPosition + b.carStartRotation * Vec3(0.0f, 6.0f, -14.0f);
            at = b.carStartPosition + b.carStartRotation * Vec3(0.0f, 0.0f, 25.0f);
        }
        camObj->GetTransform().SetPosition(from + kLevelSpot);
        // Both points are in the level's own coordinates, so the shift to kLevelSpot cancels out
        // of the direction and is needed only for the position.
        camObj->GetTransform().SetRotation(Math::LookRotation(at - from));
        // Switched off before the Camera is added, so it doesn't draw until the set has settled.
        camObj->SetActive(false);
        camera = camObj->AddComponent<Camera>();
        camera->fieldOfView = 60.0f;
        camera->nearClipPlane = 0.3f;
        camera->farClipPlane = 2500.0f;
        camera->clearFlags = CameraClear::Sky;
        // The level's own sun for this frame: the showroom lamp steps aside.
        for (DirectionalLight* l : e.FindObjectsOfType<DirectionalLight>())
            if (l->Enabled() && !l->GetTransform().IsChildOf(&set->GetTransform())) {
                l->SetEnabled(false);
                // Only lamps that were on are noted, so Unstage doesn't light one that was already
                // off.
                dimmed.emplace_back(l);
            }
        // Its sky and fog only while its camera draws.
        struct Look {
            SkySettings sky;
            FogSettings fog;
            Color ambientSky, ambientGround;
        };
        // Shared by both hooks: the first fills it just before drawing and the second puts the
        // values back, so the showroom's cameras keep their own look.
        auto saved = std::make_shared<Look>();
        const LevelData* data = d;
        camera->onPreCull = [renderer, saved, data] {
            if (!renderer) return;
            *saved = Look{renderer->sky, renderer->fog, renderer->ambientSky, renderer->ambientGround};
            ApplyLevelLook(*renderer, *data);
        };
        camera->onPostRender = [this, renderer, saved] {
            if (!renderer) return;
            renderer->sky = saved->sky;
            renderer->fog = saved->fog;
            renderer->ambientSky = saved->ambientSky;
            renderer->ambientGround = saved->ambientGround;
        };
    } else {
        set = e.CreateObject("CarPictureStand");
        set->GetTransform().SetPosition(kCarSpot);
        {  // A small turntable with a lit rim, like the showroom's.
            MeshBuilder disc, ring;
            const int seg = 48;
            for (int i = 0; i < seg; ++i) {
                const float a0 = float(i) / seg * 6.2831853f, a1 = float(i + 1) / seg * 6.2831853f;
                const Vec3 p0(std::cos(a0) * 3.3f, 0.06f, std::sin(a0) * 3.3f), p1(std::cos(a1) * 3.3f, 0.06f, std::sin(a1) * 3.3f);
                // The shade changes every 3 of the 48 segments, giving 16 wedges of 22.5 degrees.
                disc.Triangle(Vec3(0, 0.06f, 0), p1, p0, (i / 3) % 2 ? Color(0.30f, 0.31f, 0.36f, 1) : Color(0.26f, 0.27f, 0.32f, 1));
                const float r0 = 3.32f, r1 = 3.48f;
                // The ring starts just outside the disc's 3.3 radius and lies 0.005 higher, so the
                // two don't overlap.
                ring.Quad(Vec3(std::cos(a0) * r0, 0.065f, std::sin(a0) * r0), Vec3(std::cos(a0) * r1, 0.065f, std::sin(a0) * r1),
                          Vec3(std::cos(a1) * r1, 0.065f, std::sin(a1) * r1), Vec3(std::cos(a1) * r0, 0.065f, std::sin(a1) * r0),
                          Color::White());
            }
            auto floor = std::make_shared<Material>(ShaderKind::Lit, "PictureStandFloor");
            floor->SetColor("_Color", Color::White());
            floor->SetFloat("_Glossiness", 0.7f);
            SceneObject* f = e.CreateObject("Floor", &set->GetTransform());
            auto* fr = f->AddComponent<MeshRenderer>();
            fr->mesh = std::make_shared<Mesh>(std::move(disc.data));
            fr->materials = {floor};
            auto glow = std::make_shared<Material>(ShaderKind::Unlit, "PictureStandRing");
            glow->SetColor("_Color", Color(0.35f, 0.75f, 1.0f, 1));
            glow->castShadows = false;
            SceneObject* r = e.CreateObject("Ring", &set->GetTransform());
            auto* rr = r->AddComponent<MeshRenderer>();
            rr->mesh = std::make_shared<Mesh>(std::move(ring.data));
            rr->materials = {glow};
            rr->castShadows = false;
        }
        SceneObject* place = e.CreateObject("Place", &set->GetTransform());
        place->GetTransform().SetPosition(kCarSpot + Vec3(0.0f, 0.06f, 0.0f));
        place->GetTransform().SetRotation(Math::Euler(0.0f, 200.0f, 0.0f));
        carStand = set->AddComponent<GarageController>();
        carStand->carPlacePoint = &place->GetTransform();
        carStand->useSpring = false;
        carStand->LoadCarModel(job.index);
        // Framed from the front quarter, a little above, the whole car in view.
        Bounds bounds;
        bool have = false;
        if (carStand->currentCar)
            for (MeshRenderer* m : carStand->currentCar->GetComponentsInChildren<MeshRenderer>()) {
                // The first renderer sets the box and the others grow it, so no default box takes
                // part; one at the origin would stretch the bounds by 30000 units.
                if (!have) bounds = m->WorldBounds();
                else bounds.Encapsulate(m->WorldBounds());
                have = true;
            }
        if (!have) bounds = Bounds{kCarSpot + Vec3(0, 0.7f, 0), Vec3(2.0f, 0.7f, 1.0f)};
        camObj = e.CreateObject("PictureCamera", &set->GetTransform());
        camObj->SetActive(false);
        camera = camObj->AddComponent<Camera>();
        camera->fieldOfView = 30.0f;
        camera->nearClipPlane = 0.1f;
        camera->farClipPlane = 60.0f;
        camera->clearFlags = CameraClear::SolidColor;
        camera->backgroundColor = Color(0.09f, 0.11f, 0.17f, 1);
        const Quat q = Math::Euler(14.0f, -25.0f, 0.0f);
        const float radius = std::max(0.5f, Math::Magnitude(bounds.extents));
        // At radius / sin(half the view angle) a sphere around the car just touches the frame's
        // edge; 0.8 moves in closer, as a car fills less than its sphere. With a radius of 2 and a
        // half angle of 15 degrees, that is 2 / 0.259 * 0.8, or about 6.2. The distance grows with
        // the radius, so a much larger model would also need a farther far plane.
        const float dist = radius / std::sin(Math::Deg2Rad * camera->fieldOfView * 0.5f) * 0.8f;
        camObj->GetTransform().SetRotation(q);
        camObj->GetTransform().SetPosition(bounds.center - q * Vec3(0.0f, 0.0f, 1.0f) * dist);
    }
    camera->depth = -100;
    camera->targetTexture = target;
    // Read back as soon as the picture is drawn (before the next camera binds its own target).
    auto post = camera->onPostRender;
    // Wraps the earlier hook instead of replacing it, and runs it first, so the level's sky and
    // fog are put back even when the capture is already done or fails. A failed read or a wrong
    // size leaves captured false, and the next drawn frame tries again.
    camera->onPostRender = [this, renderer, post] {
        if (post) post();
        if (captured || !renderer) return;
        int w = 0, h = 0;
        std::vector<uint8_t> px;
        if (renderer->Backend().ReadPixels(target.get(), w, h, px) && w == current.width && h == current.height) {
            // Forces full opacity, whatever alpha the drawing left in the target.
            for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
            shot.width = w;
            shot.height = h;
            shot.rgba = std::move(px);
            captured = true;
        }
    };
}

// Undoes Stage whether or not a picture was taken. Lamps are held by Ref, so one destroyed in the
// meantime is skipped.
void PictureStudio::Unstage() {
    for (const Ref<DirectionalLight>& l : dimmed)
        if (DirectionalLight* d = l.Get()) d->SetEnabled(true);
    dimmed.clear();
    if (camera) {
        // The hooks hold this studio and the camera holds the target, so both are let go before
        // the set is destroyed and the target released.
        camera->onPreCull = nullptr;
        camera->onPostRender = nullptr;
        camera->targetTexture = nullptr;
    }
    camera = nullptr;
    if (carStand) carStand->LoadCarModel(-1);
    carStand = nullptr;
    if (set) {
        // Switched off first, so the set is out of play even if its destruction is carried out
        // later.
        set->SetActive(false);
        GetEngine().Destroy(set);
    }
    set = nullptr;
    target.reset();
    staged = false;
}

void PictureStudio::OnDestroy() {
    // Going with the scene: what is on stage goes with it too; only the lamps it put out
    // (should any outlive the scene) are lit again.
    for (const Ref<DirectionalLight>& l : dimmed)
        if (DirectionalLight* d = l.Get()) d->SetEnabled(true);
    dimmed.clear();
    // Jobs still waiting are dropped and their callbacks are not called.
    jobs.clear();
    staged = false;
    set = nullptr;
    carStand = nullptr;
    camera = nullptr;
}

}  // namespace vantor
