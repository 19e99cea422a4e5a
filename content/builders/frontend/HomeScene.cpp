/*
 * Assembles the home scene in code: a round showroom with a turntable and camera rig, the menu,
 * garage, customize and map screens over it, and a HomeSceneController that is given pointers to
 * them. BuildHomeScene is the entry point and sets the order, while the helpers above it each make
 * one piece and return the controller or transform the next step needs. Screens are built hidden,
 * with their buttons already bound to their controllers. Slow work is put off: pictures are
 * requested when their card first runs a frame, map cards are made through a callback, and the
 * music clip is fetched after the first frame.
 */
#include "content/builders/frontend/HomeScene.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "content/builders/frontend/PictureStudio.h"
#include "content/builders/ui/ShopScreens.h"
#include "content/builders/ui/TrackScreens.h"
#include "content/builders/ui/UIKit.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/ContentDir.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/time/Engine.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UISystem.h"
#include "game/audio/OneShotUIAudioHandler.h"
#include "game/audio/AudioMaster.h"
#include "game/audio/SoundBank.h"
#include "game/core/UserData.h"
#include "game/frontend/ArchiveAssetCollection.h"
#include "game/frontend/CustomizeUIControllers.h"
#include "game/frontend/GarageCameraController.h"
#include "game/frontend/GarageController.h"
#include "game/frontend/GarageUIController.h"
#include "game/frontend/HomeSceneController.h"
#include "game/frontend/LoadingUIController.h"
#include "game/frontend/MapUIController.h"
#include "game/services/AdsUtility.h"
#include "game/services/ShopAndPopups.h"
#include "game/session/TrackDataManager.h"
#include "game/trackdevices/AmbientMovers.h"
#include "game/ui/BannerClearance.h"
#include "game/ui/SettingsUIController.h"
#include "game/vehicle/Velk_CarBuilder.h"

namespace vantor {
namespace {

// Anchor points as fractions of the parent with y pointing up, so TL is (0, 1). An offset from a
// top anchor therefore needs a negative y to move down into the screen, as in the Back button's
// (70, -150).
const Vec2 C(0.5f, 0.5f), TL(0, 1), TR(1, 1), BL(0, 0), BR(1, 0), TC(0.5f, 1), BC(0.5f, 0), ML(0, 0.5f), MR(1, 0.5f);

CanvasGroup* Group(SceneObject* o) { return o->AddComponent<CanvasGroup>(); }

// Places a rect by the screen's shape: side panels in landscape move to the bottom in portrait.
class OrientationLayout : public Component {
public:
    // Orient sets this after the component has been added, so Apply tolerates null for a call that
    // comes earlier.
    RectTransform* rect = nullptr;
    Vec2 landAnchor{0.5f}, landPos{0.0f}, landSize{100.0f};
    Vec2 portAnchor{0.5f}, portPos{0.0f}, portSize{100.0f};
    // Polling each frame picks up a rotated or resized window without an event. It also means that
    // a position, size or pivot written to this rect by other code lasts only until the next frame
    // in which this component runs.
    void OnFrame() override { Apply(); }
    void OnEnable() override { Apply(); }
    void Apply() {
        UISystem* ui = GetEngine().GetSystem<UISystem>();
        if (!rect || !ui) return;
        // The test is strict, so a square screen counts as landscape: 1080 by 1920 is portrait,
        // 1000 by 1000 is not.
        const bool portrait = ui->ScreenHeight() > ui->ScreenWidth();
        rect->SetAnchor(portrait ? portAnchor : landAnchor);
        // The pivot follows the anchor, so the position is a margin from the matching edge or
        // corner of the parent. The stats panel, anchored middle left at x 40, keeps its left edge
        // 40 units in, whatever its width. This replaces the pivot the node was created with.
        rect->pivot = portrait ? portAnchor : landAnchor;
        rect->anchoredPosition = portrait ? portPos : landPos;
        rect->sizeDelta = portrait ? portSize : landSize;
    }
};

// The first three values are anchor, position and size for landscape, the last three the same for
// portrait. They are applied at once, so they override the placement given to the node before; to
// move an oriented panel, edit the values here and not those in its Node or Panel call.
void Orient(SceneObject* o, Vec2 la, Vec2 lp, Vec2 ls, Vec2 pa, Vec2 pp, Vec2 ps) {
    auto* l = o->AddComponent<OrientationLayout>();
    l->rect = UIKit::R(o);
    l->landAnchor = la;
    l->landPos = lp;
    l->landSize = ls;
    l->portAnchor = pa;
    l->portPos = pp;
    l->portSize = ps;
    l->Apply();
}

// The animated-screen parts every front-end screen has: the fade-out, a slide and fade of
// its content, and a blocker.
template <class T>
T* AnimatedScreen(UIKit& k, const std::string& name, int order, SceneObject*& root, SceneObject*& safe, Vec2 slide = Vec2(0, -60)) {
    root = k.Canvas(name, order, &safe);
    root->SetActive(false);
    auto* c = root->AddComponent<T>();
    auto* fade = root->AddComponent<UIAnimationCanvasGroup>();
    // The fade-out drives the group on the root while the fade-in further down drives the group on
    // the inner node. With separate groups the two animations never write the same alpha, even if
    // a hide starts while the show is still running.
    fade->canvasGroup = Group(root);
    fade->startValue = 1.0f;
    fade->endValue = 0.0f;
    fade->duration = 0.22f;
    c->fadeOutAnimation = fade;
    auto* s = root->AddComponent<UIAnimationAnchoredPos>();
    s->rectTransform = UIKit::R(safe);
    s->offset = slide;
    s->duration = 0.35f;
    auto* appear = root->AddComponent<UIAnimationCanvasGroup>();
    appear->canvasGroup = Group(safe);
    appear->duration = 0.3f;
    c->showAnimations = {s, appear};
    // The block times cover the animations: 0.35 s matches the slide, the longer of the two show
    // animations, and 0.25 s outlasts the 0.22 s fade-out. If an animation is made longer, raise
    // its block time too, or presses will get through while the screen is still moving.
    c->showBlockDuration = 0.35f;
    c->hideBlockDuration = 0.25f;
    c->blocker = k.Blocker(root);
    return c;
}

Text* Shadowed(Text* t) {
    t->shadow = true;
    t->shadowColor = Color(0, 0, 0, 0.4f);
    t->shadowOffset = Vec2(0, -3);
    return t;
}

// A price or a count with its icon before it.
Text* IconValue(UIKit& k, SceneObject* parent, const std::string& name, const std::string& icon, const std::string& value, float size,
                Vec2 anchor, Vec2 pos, float width) {
    // Everything scales from the text size. With size 30 and width 140 the row is 39 high, the
    // icon is 31.5 square and centred at x 16.5, and the text starts at x 36 with the remaining
    // 104 units.
    SceneObject* row = k.Node(parent, name, anchor, pos, Vec2(width, size * 1.3f));
    k.Picture(row, "Icon", icon, Color::White(), ML, Vec2(size * 0.55f, 0), Vec2(size * 1.05f));
    Text* t = k.Label(row, "Value", value, size, Color::White(), ML, Vec2(size * 1.2f, 0), Vec2(width - size * 1.2f, size * 1.2f),
                      TextAnchor::MiddleLeft);
    // With the pivot on the left edge, the label's x is where the text begins, so 36 + 104 ends
    // exactly at the row's width of 140. A centred pivot would push half of the label out to the
    // left of that point.
    RectTransform::Of(t->Owner())->pivot = Vec2(0, 0.5f);
    return Shadowed(t);
}

// A picture asked of the studio the first time its screen is on (the home menu's first
// frame does not wait for the garage's and the map's pictures); until it comes the
// placeholder stays.
class LazyPicture : public Component {
public:
    // A checked handle, not a plain pointer: the picture can arrive after the card is gone, and
    // Get then gives null.
    Ref<Image> image;
    Ref<SceneObject> placeholder;  // hidden when the picture comes
    std::function<void(PictureStudio&, PictureStudio::Ready)> request;
    PictureStudio* studio = nullptr;
    bool asked = false;
    void OnFrame() override {
        if (asked) return;
        // Set before the checks below, so the request is made at most once. A card without a
        // studio or a request gives up here for good and keeps its placeholder.
        asked = true;
        if (!studio || !request) return;
        // The handles are copied into the callback instead of capturing this, so a late picture
        // does not depend on the component still being there.
        Ref<Image> target = image;
        Ref<SceneObject> stand = placeholder;
        request(*studio, [target, stand](TexturePtr picture) {
            Image* img = target.Get();
            // A null picture is a failed request; returning before the placeholder is hidden
            // leaves the card with its stand-by icon.
            if (!img || !picture) return;
            if (SceneObject* p = stand.Get()) p->SetActive(false);
            // The picture shows through a rounded card of the image's size: the sprite gives
            // the shape, the picture the colour.
            img->sprite = UIAtlas::Instance().Find("rounded");
            img->type = ImageType::Sliced;
            img->borderScale = 0.3f;
            // Undoes what the garage frames set for their faint car icon, a kept aspect ratio and
            // an alpha of 0.35. The picture has to fill the card's rect at full strength.
            img->preserveAspect = false;
            img->color = Color::White();
            auto* mask = img->Owner().GetComponent<AlphaMaskUIComponent>();
            if (!mask) mask = img->Owner().AddComponent<AlphaMaskUIComponent>();
            mask->SetTexture(std::move(picture));
        });
    }
};

// --- the showroom ---

MeshRenderer* AddMesh(Engine& e, const std::string& name, MeshBuilder& b, MaterialPtr m, Transform* parent = nullptr) {
    SceneObject* o = e.CreateObject(name, parent);
    auto* r = o->AddComponent<MeshRenderer>();
    // The geometry is moved out of the builder, so a builder can be handed over just once; each
    // mesh needs a new one.
    r->mesh = std::make_shared<Mesh>(std::move(b.data));
    r->materials = {std::move(m)};
    return r;
}

MaterialPtr Lit(const std::string& name, Color c, float gloss = 0.3f, Color emission = Color(0, 0, 0, 1)) {
    auto m = std::make_shared<Material>(ShaderKind::Lit, name);
    m->SetColor("_Color", c);
    m->SetFloat("_Glossiness", gloss);
    m->SetColor("_Emission", emission);
    return m;
}

// A soft round shadow: dark in the middle, clear at the rim.
TexturePtr BlobTexture() {
    auto t = std::make_shared<Texture>(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Maps pixel centres to the range -1 to 1 on both axes: column 0 gives -0.984 and
            // column 63 gives 0.984, so the blob is symmetric about the middle of the texture.
            const float dx = (x + 0.5f) / 32.0f - 1.0f, dy = (y + 0.5f) / 32.0f - 1.0f;
            const float d = std::sqrt(dx * dx + dy * dy);
            // Distances beyond 1, as in the corners where d is about 1.39, would give a negative
            // value; the clamp makes them fully clear.
            const float a = std::clamp(1.0f - d, 0.0f, 1.0f);
            // A smoothstep curve, flat at both ends, so neither the centre nor the rim shows a
            // hard edge. Halfway out a is 0.5 and the alpha is 0.25 * 2 = 0.5; three quarters out
            // a is 0.25 and the alpha falls to about 0.16.
            t->SetPixel(x, y, Color(0, 0, 0, a * a * (3 - 2 * a)));
        }
    t->wrap = TextureWrap::Clamp;
    t->MarkChanged();
    return t;
}

// Takes half extents: Vec2(0.42f) gives a quad 0.84 units across. The quad fakes a contact shadow,
// so it neither casts nor receives real ones. The transform is returned because the garage
// controller is given it to hold.
Transform* ShadowQuad(Engine& e, const std::string& name, Vec2 half, float alpha, const TexturePtr& tex) {
    MeshBuilder b;
    b.Plane(Vec3(0), half.x * 2.0f, half.y * 2.0f, Color::White());
    auto m = std::make_shared<Material>(ShaderKind::Unlit, name);
    m->SetColor("_Color", Color(0, 0, 0, alpha));
    m->SetTexture("_MainTex", tex);
    m->blend = BlendMode::Alpha;
    m->castShadows = false;
    m->receiveShadows = false;
    m->queue = 10;
    MeshRenderer* r = AddMesh(e, name, b, m);
    r->castShadows = false;
    return &r->GetTransform();
}

// All pieces are centred on the origin, and their sizes depend on each other: the disc's radius is
// 3.3, the glowing ring surrounds it, and the wall stands at 16 and is 9 high. The floor and roof
// must reach at least as far as the wall, or gaps show along its edges.
void BuildShowroom(Engine& e) {
    if (Renderer* r = e.GetSystem<Renderer>()) {
        r->fog.enabled = false;
        r->ambientSky = Color(0.52f, 0.56f, 0.68f, 1);
        r->ambientGround = Color(0.22f, 0.22f, 0.26f, 1);
    }
    {  // Floor: polished dark tiles with a lighter ring round the turntable.
        MeshBuilder b;
        // Fifteen by fifteen tiles at a pitch of 3. Each is 2.96 wide, which leaves a seam of 0.04
        // between neighbours. The outermost tiles end at 21 + 1.48 = 22.48, well past the wall at
        // 16, so the floor's edge stays out of sight.
        for (int i = -7; i <= 7; ++i)
            for (int j = -7; j <= 7; ++j) {
                // Comparing with 0 matters because i and j go negative: in C++ an odd negative sum
                // such as -13 leaves -1, so a test against 1 would colour the two sides of the
                // floor differently.
                const bool light = (i + j) % 2 == 0;
                b.Plane(Vec3(i * 3.0f, 0.0f, j * 3.0f), 2.96f, 2.96f, light ? Color(0.17f, 0.18f, 0.22f, 1) : Color(0.13f, 0.14f, 0.17f, 1));
            }
        AddMesh(e, "Floor", b, Lit("ShowroomFloor", Color::White(), 0.85f))->isStatic = true;
    }
    {  // Turntable: a low disc with a glowing rim.
        MeshBuilder b;
        const int seg = 64;
        // The car's place in BuildHomeScene sits at y 0.06 to match H. If the disc's height
        // changes, that position has to change with it, or the car floats or sinks.
        const float R = 3.3f, H = 0.06f;
        for (int i = 0; i < seg; ++i) {
            // Both angles come from the index and not from a running sum, so neighbouring segments
            // share the same edge and the last one ends at a full turn without a build-up of
            // rounding error.
            const float a0 = float(i) / seg * 6.2831853f, a1 = float(i + 1) / seg * 6.2831853f;
            const Vec3 p0(std::cos(a0) * R, H, std::sin(a0) * R), p1(std::cos(a1) * R, H, std::sin(a1) * R);
            // Four segments make one wedge, so 64 segments give 16 wedges in alternating shades.
            // The pattern makes the disc's surface readable as the view turns.
            const Color top = (i / 4) % 2 ? Color(0.30f, 0.31f, 0.36f, 1) : Color(0.27f, 0.28f, 0.33f, 1);
            b.Triangle(Vec3(0, H, 0), p1, p0, top);
            b.Quad(Vec3(p0.x, 0, p0.z), p0, p1, Vec3(p1.x, 0, p1.z), Color(0.1f, 0.1f, 0.12f, 1));
        }
        AddMesh(e, "Turntable", b, Lit("Turntable", Color::White(), 0.7f))->isStatic = true;
        MeshBuilder ring;
        for (int i = 0; i < seg; ++i) {
            const float a0 = float(i) / seg * 6.2831853f, a1 = float(i + 1) / seg * 6.2831853f;
            // The ring runs from 3.32 to 3.46, just outside the disc. It lies 0.015 above the
            // floor so the two surfaces do not flicker through each other, and still well under
            // the disc's top at 0.06.
            const float r0 = R + 0.02f, r1 = R + 0.16f, y = 0.015f;
            ring.Quad(Vec3(std::cos(a0) * r0, y, std::sin(a0) * r0), Vec3(std::cos(a0) * r1, y, std::sin(a0) * r1),
                      Vec3(std::cos(a1) * r1, y, std::sin(a1) * r1), Vec3(std::cos(a1) * r0, y, std::sin(a1) * r0), Color::White());
        }
        auto glow = std::make_shared<Material>(ShaderKind::Unlit, "TurntableGlow");
        glow->SetColor("_Color", Color(0.35f, 0.75f, 1.0f, 1));
        glow->castShadows = false;
        AddMesh(e, "TurntableRing", ring, glow)->castShadows = false;
    }
    {  // Backdrop: a curved wall, darker at the top, with light strips.
        MeshBuilder b;
        const int seg = 72;
        const float R = 16.0f, H = 9.0f;
        for (int i = 0; i < seg; ++i) {
            const float a0 = float(i) / seg * 6.2831853f, a1 = float(i + 1) / seg * 6.2831853f;
            const Vec3 d0(std::cos(a0), 0, std::sin(a0)), d1(std::cos(a1), 0, std::sin(a1));
            for (int k = 0; k < 3; ++k) {
                // Three flat bands of 3 units each. The shade uses the lower edge of its band, so
                // t is 0, 1/3 and 2/3 and never 1: red goes from 0.2 through about 0.167 to about
                // 0.133.
                const float y0 = H * k / 3.0f, y1 = H * (k + 1) / 3.0f;
                const float t = float(k) / 3.0f;
                const Color c(0.2f - 0.1f * t, 0.23f - 0.11f * t, 0.3f - 0.12f * t, 1);
                // Faces inwards.
                b.Quad(d1 * R + Vec3(0, y0, 0), d1 * R + Vec3(0, y1, 0), d0 * R + Vec3(0, y1, 0), d0 * R + Vec3(0, y0, 0), c);
            }
        }
        MeshBuilder roof;
        // A square of 32 by 32 covers the whole circle of the wall, with its corners outside.
        roof.Plane(Vec3(0, H, 0), 2 * R, 2 * R, Color(0.06f, 0.07f, 0.1f, 1));
        auto wall = Lit("Backdrop", Color::White(), 0.1f);
        // The roof shares this material and is built by the same Plane call as the floor, which is
        // seen from above. Drawing both sides is what makes the roof visible from below.
        wall->doubleSided = true;
        AddMesh(e, "Backdrop", b, wall)->isStatic = true;
        MeshRenderer* rr = AddMesh(e, "Roof", roof, wall);
        rr->isStatic = true;
        // The light comes from above, so a roof that cast shadows would darken the whole showroom.
        rr->castShadows = false;
        MeshBuilder strips;
        for (int i = 0; i < 18; ++i) {
            const float a = float(i) / 18 * 6.2831853f;
            const Vec3 d(std::cos(a), 0, std::sin(a));
            // The tangent of the wall at this angle: for d = (1, 0, 0) it is (0, 0, 1). Stepping
            // 0.12 to either side of c along it makes a strip 0.24 wide that lies flat against the
            // wall.
            const Vec3 side(-d.z, 0, d.x);
            // Standing 0.05 inside the wall keeps the strips from fighting with it for depth.
            // There are 18 of them, one every 20 degrees, which puts each on a corner of the
            // 72-sided wall.
            const Vec3 c = d * (R - 0.05f);
            strips.Quad(c - side * 0.12f + Vec3(0, 0.4f, 0), c - side * 0.12f + Vec3(0, 6.5f, 0), c + side * 0.12f + Vec3(0, 6.5f, 0),
                        c + side * 0.12f + Vec3(0, 0.4f, 0), Color::White());
        }
        auto lamp = std::make_shared<Material>(ShaderKind::Unlit, "LightStrips");
        lamp->SetColor("_Color", Color(0.85f, 0.92f, 1.0f, 1));
        lamp->doubleSided = true;
        lamp->castShadows = false;
        AddMesh(e, "LightStrips", strips, lamp)->castShadows = false;
        MeshBuilder skirt;  // a glowing line where the wall meets the floor
        for (int i = 0; i < seg; ++i) {
            const float a0 = float(i) / seg * 6.2831853f, a1 = float(i + 1) / seg * 6.2831853f;
            const Vec3 d0(std::cos(a0), 0, std::sin(a0)), d1(std::cos(a1), 0, std::sin(a1));
            // Uses the same 72 steps as the wall, so each piece runs parallel to the wall piece
            // behind it, about 0.04 in front. With another segment count the line would cut into
            // the wall in places.
            skirt.Quad(d1 * (R - 0.04f) + Vec3(0, 0.05f, 0), d1 * (R - 0.04f) + Vec3(0, 0.2f, 0), d0 * (R - 0.04f) + Vec3(0, 0.2f, 0),
                       d0 * (R - 0.04f) + Vec3(0, 0.05f, 0), Color::White());
        }
        auto skirtM = std::make_shared<Material>(ShaderKind::Unlit, "Skirt");
        skirtM->SetColor("_Color", Color(0.3f, 0.6f, 1.0f, 1));
        skirtM->doubleSided = true;
        AddMesh(e, "Skirt", skirt, skirtM)->castShadows = false;
    }
    SceneObject* sun = e.CreateObject("ShowroomLight");
    sun->GetTransform().SetRotation(Math::Euler(62.0f, -25.0f, 0.0f));
    auto* light = sun->AddComponent<DirectionalLight>();
    light->color = Color(1.0f, 0.97f, 0.92f, 1);
    light->intensity = 1.05f;
    light->shadowStrength = 0.55f;
    // The range is kept near the size of the room. A larger one would spread the same 1024 map
    // over more ground and make the car's shadow coarser.
    light->shadowDistance = 16.0f;
    light->shadowResolution = 1024;
}

// --- screens ---

struct Screens {
    // Plain pointers to components on the screens' root objects. BuildScreens fills in all but the
    // map, which BuildHomeScene adds after BuildMap.
    HomeMenuUIController* menu = nullptr;
    GarageUIController* garage = nullptr;
    MapUIController* map = nullptr;
    CustomizeUIController* customize = nullptr;
    CustomizeColorUIController* color = nullptr;
    CustomizeDecalUIController* decal = nullptr;
    CustomizeRimUIController* rim = nullptr;
};

// Used by the screens that can be left. The button is flagged as the cancel button, so call this
// once per screen; the home menu, which has nowhere to go back to, does not use it.
Button* Back(UIKit& k, SceneObject* safe, std::function<void()> f) {
    Button* b = k.RoundButton(safe, "Back", "arrow_left", Palette::red, TL, Vec2(70, -150), 92);
    b->onClick = std::move(f);
    b->isCancel = true;
    return b;
}

Text* Title(UIKit& k, SceneObject* safe, const std::string& text) {
    return Shadowed(k.Label(safe, "Title", text, 54, Color::White(), TC, Vec2(0, -150), Vec2(640, 80)));
}

// The button handlers keep the controller as a plain pointer. That holds because the buttons live
// under the same root object as the controller, so they go away together.
HomeMenuUIController* BuildHomeMenu(UIKit& k) {
    SceneObject *root = nullptr, *safe = nullptr;
    auto* c = AnimatedScreen<HomeMenuUIController>(k, "HomeMenuUI", 10, root, safe, Vec2(0, -40));
    // The game's name over the showroom.
    SceneObject* logo = k.Node(safe, "Logo", TL, Vec2(40, -120), Vec2(520, 150), Vec2(0, 1));
    Orient(logo, TL, Vec2(40, -120), Vec2(520, 150), TC, Vec2(0, -130), Vec2(520, 150));
    Text* name = k.Label(logo, "Name", "VANTOR", 112, Color::White(), C, Vec2(0, 18), Vec2(520, 120));
    name->shadow = true;
    name->shadowOffset = Vec2(0, -6);
    name->shadowColor = Color(0.0f, 0.05f, 0.2f, 0.5f);
    k.Label(logo, "Sub", "STUNT  DRIVING", 34, Palette::yellow, C, Vec2(0, -52), Vec2(520, 44))->outline = true;

    // Play, big, with the map's progress.
    SceneObject* playNode = k.Node(safe, "PlayArea", BR, Vec2(-190, 260), Vec2(330, 170));
    // In landscape the node's right edge is 190 from the right of the screen and its bottom edge
    // 250 up; in portrait it moves to the bottom centre, 330 up. Both leave room for the button
    // row along the bottom.
    Orient(playNode, BR, Vec2(-190, 250), Vec2(330, 170), BC, Vec2(0, 330), Vec2(330, 170));
    Button* play = k.IconButton(playNode, "Play", "play", "PLAY", Palette::green, C, Vec2(0, 18), Vec2(320, 120));
    play->onClick = [c] { c->Play(); };
    k.LightSweep(play);
    SceneObject* pill = k.Node(playNode, "MapCount", BC, Vec2(0, -6), Vec2(220, 50));
    // Decorations like this one are taken out of hit testing, so they do not swallow a press meant
    // for a button.
    k.AddImage(pill, "rounded", Color(0, 0, 0, 0.45f), true, 0.4f)->raycastTarget = false;
    k.Picture(pill, "Flag", "flag", Palette::yellow, ML, Vec2(34, 0), Vec2(34));
    c->textUnlockMap = k.Label(pill, "Text", "1/30", 30, Color::White(), C, Vec2(18, 0), Vec2(150, 44));
    SceneObject* hand = k.Node(playNode, "Hand", C, Vec2(110, -40), Vec2(80));
    k.Picture(hand, "Icon", "arrow_up", Color::White(), C, Vec2(0), Vec2(70));
    c->handObject = hand;

    // The bottom row, laid out by the menu itself.
    // It stands clear of the ad banner at the bottom centre while one is wanted.
    SceneObject* clear = k.Fill(safe, "BannerClear");
    clear->AddComponent<BannerClearance>();
    SceneObject* row = k.Node(clear, "BottomRow", BL, Vec2(0, 0), Vec2(1280, 130), Vec2(0, 0));
    UIKit::R(row)->SetAnchors(Vec2(0, 0), Vec2(1, 0));
    // The row is stretched between the left and right of its parent, so the size's x is an
    // addition to that span and not a width. Zero gives exactly the parent's width; the 1280
    // passed to Node would make the row that much too wide.
    UIKit::R(row)->sizeDelta = Vec2(0, 130);
    c->buttonRowParent = UIKit::R(row);
    auto bottom = [&](const std::string& n, const std::string& icon, const std::string& label, Color col) {
        // The buttons are all created at the same spot. Their final places come from the
        // controller, through the row and the button rects it is given below, so a new button here
        // also needs a rect there.
        Button* b = k.IconButton(row, n, icon, label, col, Vec2(0, 0.5f), Vec2(0, 0), Vec2(165, 96));
        return b;
    };
    Button* reward = bottom("FreeCash", "video", "+1000", Palette::orange);
    reward->onClick = [c] { c->GetFreeRewards(); };
    Button* shop = bottom("Shop", "diamond", "SHOP", Color(0.93f, 0.30f, 0.62f, 1));
    // Looks the shop up when pressed, because the shop's screens are built after this menu.
    shop->onClick = [] { ShopUIController::ShowActive(); };
    Button* custom = bottom("Customize", "star", "PAINT", Palette::purple);
    custom->onClick = [c] { c->EnterCustomize(); };
    Button* garage = bottom("Garage", "car", "4/14", Palette::blue);
    garage->onClick = [c] { c->EnterGarage(); };
    // Depends on IconButton naming its text child "Label". Nothing in the chain is checked for
    // null, so that name must change here and in the garage and confirm buttons as well if it ever
    // changes.
    c->textUnlockCar = garage->Owner().GetTransform().Find("Label")->Owner().GetComponent<Text>();
    c->rewardButtonRectTransform = UIKit::R(&reward->Owner());
    c->shopButtonRectTransform = UIKit::R(&shop->Owner());
    // The customize button sits in the third slot of the row.
    c->vippackButtonRectTransform = UIKit::R(&custom->Owner());
    c->garageButtonRecetTransform = UIKit::R(&garage->Owner());
    // Settings: the gear in the top-left corner, clear of the logo and the balances.
    Button* settings = k.RoundButton(safe, "Settings", "gear", Palette::blue, TL, Vec2(62, -50), 76);
    settings->onClick = [c] {
        // Tested at press time: this builder does not set the handler, so until somebody else
        // does, the gear does nothing.
        if (c->OnSettings) c->OnSettings();
    };
    root->SetActive(true);
    // Runs after the row and button rects have been assigned, and with the root switched on; the
    // menu is then hidden again until it is shown through its controller.
    c->InitializeAnimations();
    root->SetActive(false);
    return c;
}

// Makes the screen and one frame per car but does not arrange the strip: BuildHomeScene calls
// SetupStrip later, once the unlock effect is attached. Until then the frames lie on top of each
// other at the same position.
GarageUIController* BuildGarageScreen(UIKit& k, GarageController* garageLogic, PictureStudio* studio) {
    SceneObject *root = nullptr, *safe = nullptr;
    auto* c = AnimatedScreen<GarageUIController>(k, "GarageUI", 12, root, safe, Vec2(0, -30));
    Back(k, safe, [c] { c->Hide(); });
    c->textCarName = Shadowed(k.Label(safe, "CarName", "CAR", 58, Color::White(), TC, Vec2(0, -150), Vec2(700, 80)));

    // Stats.
    SceneObject* stats = k.Panel(safe, "Stats", ML, Vec2(40, 60), Vec2(330, 250), Color(0.05f, 0.08f, 0.2f, 0.72f));
    UIKit::R(stats)->pivot = Vec2(0, 0.5f);
    Orient(stats, ML, Vec2(40, 60), Vec2(330, 250), TL, Vec2(30, -230), Vec2(330, 250));
    const char* names[4] = {"TOP SPEED", "POWER", "BRAKES", "DRIFT"};
    // Addresses of the controller's fields, so that one loop can fill in four bars and four
    // values. The name, bar, text and colour arrays are matched by index and must keep the same
    // order.
    Image** bars[4] = {&c->filledImageTopSpeed, &c->filledImagePower, &c->filledImageBrakes, &c->filledImageDrift};
    Text** texts[4] = {&c->textTopSpeed, &c->textPower, &c->textBrakes, &c->textDrift};
    const Color barColors[4] = {Palette::yellow, Palette::orange, Palette::red, Palette::blue};
    for (int i = 0; i < 4; ++i) {
        // Rows at 90, 32, -26 and -84 around the panel's centre. The last bar's lower edge is at
        // -84 - 10 - 7 = -101, inside the panel, which ends at -125; a fifth row would not fit
        // without more height.
        const float y = 90 - i * 58;
        k.Label(stats, std::string(names[i]), names[i], 22, Color(1, 1, 1, 0.8f), C, Vec2(-40, y + 14), Vec2(220, 28), TextAnchor::MiddleLeft);
        *texts[i] = k.Label(stats, std::string(names[i]) + "Value", "0", 24, Color::White(), C, Vec2(120, y + 14), Vec2(60, 28),
                            TextAnchor::MiddleRight);
        SceneObject* track = k.Node(stats, std::string(names[i]) + "Bar", C, Vec2(0, y - 10), Vec2(290, 14));
        k.AddImage(track, "rounded", Color(1, 1, 1, 0.15f), true, 0.2f)->raycastTarget = false;
        SceneObject* fill = k.Node(track, "Fill", ML, Vec2(0), Vec2(290, 14), Vec2(0, 0.5f));
        Image* f = k.AddImage(fill, "rounded", barColors[i], true, 0.2f);
        f->raycastTarget = false;
        f->fillAmount = 0.5f;
        *bars[i] = f;
    }

    // The strip of car frames along the bottom and the buttons over it stand clear of the ad
    // banner while one is wanted.
    SceneObject* clear = k.Fill(safe, "BannerClear");
    clear->AddComponent<BannerClearance>();
    SceneObject* view = k.Node(clear, "Strip", BC, Vec2(0, 10), Vec2(1280, 190), Vec2(0.5f, 0));
    UIKit::R(view)->SetAnchors(Vec2(0, 0), Vec2(1, 0));
    UIKit::R(view)->sizeDelta = Vec2(0, 190);
    k.AddImage(view, "gradient_v", Color(0, 0, 0, 0.35f));
    // Clips the frames to the strip, since the content node is far wider than the view it scrolls
    // in.
    view->AddComponent<RectMask>();
    SceneObject* content = k.Node(view, "Content", ML, Vec2(0), Vec2(4400, 190), Vec2(0, 0.5f));
    auto* scroll = view->AddComponent<ScrollRect>();
    scroll->content = UIKit::R(content);
    scroll->horizontal = true;
    c->scrollContent = UIKit::R(content);
    c->scrollViewport = UIKit::R(view);
    c->gradientWidth = 240.0f;
    c->frameSpacing = 250.0f;
    const ArchiveAssetCollection& catalogue = ArchiveAssetCollection::Instance();
    // Frames are made in catalogue order and pushed at the end of the loop, so a frame's position
    // in carUIFrames equals its car's index in the catalogue. The picture request uses the same
    // index.
    for (size_t i = 0; i < catalogue.cars.size(); ++i) {
        const ArchiveCarTemplate& car = catalogue.cars[i];
        SceneObject* f = k.Node(content, "Frame_" + car.id, ML, Vec2(130, 0), Vec2(220, 140));
        auto* frame = f->AddComponent<CarUIFrame>();
        frame->rectTransform = UIKit::R(f);
        frame->canvasGroup = Group(f);
        SceneObject* face = k.Fill(f, "Face");
        Image* bg = k.AddImage(face, "rounded", Color(0.16f, 0.2f, 0.34f, 0.95f), true, 0.4f);
        SceneObject* pic = k.Fill(f, "Picture", 6.0f);
        Image* img = k.AddImage(pic, "", Color(1, 1, 1, 1));
        auto* lazy = pic->AddComponent<LazyPicture>();
        lazy->image = Ref<Image>(img);
        lazy->studio = studio;
        const int index = int(i);
        // Captures the index by value because the request runs in a later frame, long after this
        // loop has ended.
        lazy->request = [index](PictureStudio& st, PictureStudio::Ready ready) { st.RequestCar(index, std::move(ready)); };
        img->sprite = UIAtlas::Instance().Find("car");
        img->color = Color(1, 1, 1, 0.35f);  // the car icon, faint, until the picture is made
        img->preserveAspect = true;
        // Lets a press on the picture through to the face behind it, which is the button's target
        // graphic.
        img->raycastTarget = false;
        frame->image = img;
        Text* label = k.Label(f, "Name", car.name, 20, Color::White(), BC, Vec2(0, 16), Vec2(200, 26));
        label->outline = true;
        SceneObject* lock = k.Node(f, "Lock", C, Vec2(0, 8), Vec2(64));
        k.AddImage(lock, "circle", Color(0, 0, 0, 0.55f))->raycastTarget = false;
        k.Picture(lock, "Icon", "lock", Color::White(), C, Vec2(0), Vec2(40));
        frame->lockObject = lock;
        SceneObject* sel = k.Node(f, "Selected", TR, Vec2(-20, -20), Vec2(40));
        k.AddImage(sel, "circle", Palette::green)->raycastTarget = false;
        k.Picture(sel, "Icon", "check", Color::White(), C, Vec2(0), Vec2(26));
        sel->SetActive(false);
        frame->selectObject = sel;
        auto* b = f->AddComponent<Button>();
        b->targetGraphic = bg;
        frame->button = b;
        c->carUIFrames.push_back(frame);
    }

    // The actions above the strip: unlock, select, customize, and leave.
    SceneObject* actions = k.Node(clear, "Actions", BC, Vec2(0, 250), Vec2(1000, 110));
    // When wide, a little right of the middle: clear of the stats on the left.
    Orient(actions, BC, Vec2(20, 250), Vec2(1000, 110), BC, Vec2(0, 250), Vec2(700, 110));
    // The six items of this row share two slots. Cash, ads, select and the badge sit at x -150,
    // diamonds and customize at x 150. At 270 wide the left slot spans -285 to -15 and the right
    // one 15 to 285, so two visible items in one slot would cover each other.
    c->buttonUnlockCash = k.IconButton(actions, "UnlockCash", "coin", "3,000", Palette::green, C, Vec2(-150, 0), Vec2(270, 96));
    // The argument picks the way of paying: 0 is cash, 1 diamonds and 2 ads. It does not follow
    // the order in which the buttons are created, so check it when adding or moving one.
    c->buttonUnlockCash->onClick = [c] { c->Unlock(0); };
    c->textUnlockCash = c->buttonUnlockCash->Owner().GetTransform().Find("Label")->Owner().GetComponent<Text>();
    c->buttonUnlockAds = k.IconButton(actions, "UnlockAds", "video", "0/3", Palette::orange, C, Vec2(-150, 0), Vec2(270, 96));
    c->buttonUnlockAds->onClick = [c] { c->Unlock(2); };
    c->textUnlockAds = c->buttonUnlockAds->Owner().GetTransform().Find("Label")->Owner().GetComponent<Text>();
    c->buttonUnlockDiamond = k.IconButton(actions, "UnlockDiamond", "diamond", "60", Palette::purple, C, Vec2(150, 0), Vec2(270, 96));
    c->buttonUnlockDiamond->onClick = [c] { c->Unlock(1); };
    c->textUnlockDiamond = c->buttonUnlockDiamond->Owner().GetTransform().Find("Label")->Owner().GetComponent<Text>();
    c->buttonSelected = k.IconButton(actions, "Select", "check", "SELECT", Palette::blue, C, Vec2(-150, 0), Vec2(270, 96));
    c->buttonSelected->onClick = [c] { c->SelectCar(); };
    SceneObject* badge = k.Node(actions, "SelectedBadge", C, Vec2(-150, 0), Vec2(270, 80));
    k.AddImage(badge, "rounded", Color(0.1f, 0.5f, 0.2f, 0.75f), true, 0.4f)->raycastTarget = false;
    k.Picture(badge, "Icon", "check", Color::White(), ML, Vec2(40, 0), Vec2(40));
    k.Label(badge, "Text", "ON THE TRACKS", 26, Color::White(), C, Vec2(22, 0), Vec2(200, 40));
    c->selectedObject = badge;
    c->buttonCustomize = k.IconButton(actions, "Customize", "star", "CUSTOMIZE", Palette::purple, C, Vec2(150, 0), Vec2(270, 96));
    c->buttonCustomize->onClick = [c] { c->EnterCustomize(); };
    // The customize button takes the diamond button's place only on owned cars.
    c->buttonCustomize->Owner().SetActive(true);
    // Ready and Play have the same place and size in both orientations, so they are alternatives
    // and not a pair. Keep their layouts equal when changing one.
    Button* ready = k.IconButton(clear, "Ready", "check", "READY", Palette::green, BR, Vec2(-130, 390), Vec2(220, 96));
    ready->onClick = [c] { c->Ready(); };
    Button* playBtn = k.IconButton(clear, "Play", "play", "PLAY", Palette::green, BR, Vec2(-130, 390), Vec2(220, 96));
    playBtn->onClick = [c] { c->Play(); };
    // Beside the actions when wide, over them when tall; both rise with the banner's clearance.
    Orient(&ready->Owner(), BR, Vec2(-110, 330), Vec2(220, 96), BR, Vec2(-130, 380), Vec2(220, 96));
    Orient(&playBtn->Owner(), BR, Vec2(-110, 330), Vec2(220, 96), BR, Vec2(-130, 380), Vec2(220, 96));
    c->readyButtonRectTransform = UIKit::R(&ready->Owner());
    c->playButtonRectTransform = UIKit::R(&playBtn->Owner());
    // Hangs from the safe area and not from the banner node, as it is at the top of the screen. In
    // portrait it drops by 100, below the car's name, because the narrow screen has no room beside
    // it.
    Button* free = k.IconButton(safe, "FreeDiamonds", "video", "+40", Palette::orange, TR, Vec2(-110, -150), Vec2(180, 80));
    free->onClick = [c] { c->GetFreeRewards(); };
    Orient(&free->Owner(), TR, Vec2(-110, -150), Vec2(180, 80), TR, Vec2(-110, -250), Vec2(180, 80));
    (void)garageLogic;
    // Gives the components one activation now that their fields are wired, and leaves the screen
    // hidden.
    root->SetActive(true);
    root->SetActive(false);
    return c;
}

// The step between the garage and the three editors: each button asks the controller to open one
// of them. The buttons are 104 high at a pitch of 125, so the column spans 177 above and below its
// centre and just fits in the 380 of its node.
CustomizeUIController* BuildCustomizeHub(UIKit& k) {
    SceneObject *root = nullptr, *safe = nullptr;
    auto* c = AnimatedScreen<CustomizeUIController>(k, "CustomizeUI", 14, root, safe, Vec2(60, 0));
    Back(k, safe, [c] { c->Hide(); });
    Title(k, safe, "CUSTOMIZE");
    SceneObject* col = k.Node(safe, "Options", MR, Vec2(-40, -20), Vec2(330, 380));
    Orient(col, MR, Vec2(-40, -20), Vec2(330, 380), BC, Vec2(0, 110), Vec2(330, 380));
    k.IconButton(col, "Paint", "star", "PAINT", Palette::red, C, Vec2(0, 125), Vec2(320, 104))->onClick = [c] { c->OpenCustomizeColor(); };
    k.IconButton(col, "Decals", "flag", "DECALS", Palette::purple, C, Vec2(0, 0), Vec2(320, 104))->onClick = [c] { c->OpenCustomizeDecal(); };
    k.IconButton(col, "Wheels", "retry", "WHEELS", Palette::blue, C, Vec2(0, -125), Vec2(320, 104))->onClick = [c] { c->OpenCustomizeRim(); };
    root->SetActive(true);
    c->InitializeAnimations();
    root->SetActive(false);
    return c;
}

// The editing screens' panel: on the right in landscape, at the bottom in portrait.
SceneObject* EditPanel(UIKit& k, SceneObject* safe, float height) {
    SceneObject* p = k.Panel(safe, "Panel", MR, Vec2(-250, -30), Vec2(440, height), Color(0.05f, 0.08f, 0.2f, 0.82f));
    // The height is the same in both orientations and only the width changes, from 440 to 680. The
    // panel's contents hang from its top centre or bottom centre, so one layout serves both.
    Orient(p, MR, Vec2(-30, -30), Vec2(440, height), BC, Vec2(0, 20), Vec2(680, height));
    return p;
}

// Returns the button's label so that the caller can write the real price into it; the 100 here is
// just the starting text.
Text* ConfirmButton(UIKit& k, SceneObject* panel, std::function<void()> f) {
    Button* b = k.IconButton(panel, "Apply", "coin", "APPLY  100", Palette::green, BC, Vec2(0, 60), Vec2(300, 90));
    b->onClick = std::move(f);
    return b->Owner().GetTransform().Find("Label")->Owner().GetComponent<Text>();
}

// Builds a saturation and value square with a hue bar under it and joins them in a ColorPicker
// placed on the parent itself, so use it once per panel. The position is that of the square; the
// bar is 130 lower, centre to centre, which leaves 130 - 95 - 17 = 18 units between them.
ColorPicker* BuildPicker(UIKit& k, SceneObject* parent, Vec2 pos) {
    SceneObject* square = k.Node(parent, "SV", TC, pos, Vec2(300, 190));
    auto* g = square->AddComponent<GradientGraphic>();
    g->cellsX = 16;
    g->cellsY = 12;
    auto* sv = square->AddComponent<SVChannelPicker>();
    sv->image = g;
    SceneObject* knob = k.Node(square, "Pointer", C, Vec2(0), Vec2(34));
    k.AddImage(knob, "ring", Color::White())->raycastTarget = false;
    sv->pointerRectTransform = UIKit::R(knob);
    SceneObject* hue = k.Node(parent, "Hue", TC, pos - Vec2(0, 130), Vec2(300, 34));
    auto* hg = hue->AddComponent<GradientGraphic>();
    hg->cellsX = 36;
    // Turns the place along the bar into a hue at full saturation and value: u 0.5 gives 180
    // degrees, and both ends are red. The 36 cells set above make a colour step of 10 degrees
    // each, fine enough for the blend between them to look smooth.
    hg->colorAt = [](float u, float) { return ColorPicker::ConvertHsvToRgb(double(u) * 360.0, 1, 1, 1); };
    auto* h = hue->AddComponent<HChannelSlider>();
    SceneObject* hk = k.Node(hue, "Pointer", C, Vec2(0), Vec2(18, 50));
    // The pointer ignores hits, so a drag that starts on it still reaches the bar underneath; the
    // square's ring does the same.
    k.AddImage(hk, "rounded", Color::White(), true, 0.2f)->raycastTarget = false;
    h->pointerRectTransform = UIKit::R(hk);
    auto* picker = parent->AddComponent<ColorPicker>();
    picker->svChannel = sv;
    picker->hChannel = h;
    // Comes last because both channels must be assigned before the picker sets itself up.
    picker->EnsureInitialized();
    return picker;
}

// Works with panel types that have nameLabel, label, prevButton and nextButton fields and Prev and
// Next methods. The row's pivot is its top centre, so the position is its upper edge: rows of
// height 96 placed at -18, -118 and -218 stack with 4 units between them.
template <class Panel>
Panel* OptionRow(UIKit& k, SceneObject* parent, const std::string& name, const std::string& title, Vec2 pos) {
    SceneObject* row = k.Node(parent, name, TC, pos, Vec2(400, 96), Vec2(0.5f, 1.0f));
    auto* p = row->AddComponent<Panel>();
    k.Label(row, "Title", title, 22, Color(1, 1, 1, 0.7f), TC, Vec2(0, -10), Vec2(380, 26));
    p->nameLabel = k.Label(row, "Name", "", 30, Color::White(), C, Vec2(0, -10), Vec2(250, 40));
    p->label = k.Label(row, "Count", "", 20, Color(1, 1, 1, 0.6f), BC, Vec2(0, 8), Vec2(200, 24));
    p->prevButton = k.RoundButton(row, "Prev", "arrow_left", Palette::blue, ML, Vec2(36, -8), 64);
    p->nextButton = k.RoundButton(row, "Next", "arrow_right", Palette::blue, MR, Vec2(-36, -8), 64);
    p->prevButton->onClick = [p] { p->Prev(); };
    p->nextButton->onClick = [p] { p->Next(); };
    return p;
}

// The common frame of the three editors: back button, title and an empty panel, handed out through
// the reference for the caller to fill. The garage is set here so that it is in place before the
// caller runs Setup.
template <class T>
T* EditScreen(UIKit& k, const std::string& name, const std::string& title, float height, SceneObject*& panel, GarageController* garage) {
    SceneObject *root = nullptr, *safe = nullptr;
    auto* c = AnimatedScreen<T>(k, name, 16, root, safe, Vec2(80, 0));
    c->garage = garage;
    Back(k, safe, [c] { c->Hide(); });
    Title(k, safe, title);
    panel = EditPanel(k, safe, height);
    return c;
}

// The canvas orders rise as the player goes deeper: menu 10, garage 12, customize hub 14, editors
// 16, and the map at 20. Each editor block follows one sequence that should be kept: create the
// widgets, switch the screen on, run Setup, write the price, switch it off.
Screens BuildScreens(UIKit& k, GarageController* garage, PictureStudio* studio) {
    Screens s;
    s.menu = BuildHomeMenu(k);
    s.garage = BuildGarageScreen(k, garage, studio);
    s.customize = BuildCustomizeHub(k);
    {
        SceneObject* panel = nullptr;
        auto* c = EditScreen<CustomizeColorUIController>(k, "CustomizeColorUI", "PAINT", 430, panel, garage);
        c->colorPicker = BuildPicker(k, panel, Vec2(0, -120));
        c->costText = ConfirmButton(k, panel, [c] { c->Paint(); });
        c->Owner().SetActive(true);
        // Needs the picker and the price label assigned above, and runs while the screen is
        // active.
        c->Setup();
        // The label takes its number from cashPerPaint, so the price shown follows the constant;
        // the decal and wheel screens do the same.
        c->costText->text = "APPLY  " + std::to_string(CustomizeScreenBase::cashPerPaint);
        c->Owner().SetActive(false);
        s.color = c;
    }
    {
        SceneObject* panel = nullptr;
        auto* c = EditScreen<CustomizeDecalUIController>(k, "CustomizeDecalUI", "DECALS", 540, panel, garage);
        c->selectDecalPanel = OptionRow<SelectOptionPanel>(k, panel, "DecalPanel", "DECAL", Vec2(0, -18));
        // The option row above ends at 18 + 96 = 114 below the panel's top, and the square, 190
        // high and centred at 225, begins at 130. The two would overlap if the picker were raised
        // by more than 16.
        c->colorPicker = BuildPicker(k, panel, Vec2(0, -225));
        c->costText = ConfirmButton(k, panel, [c] { c->Paint(); });
        c->Owner().SetActive(true);
        c->Setup();
        c->costText->text = "APPLY  " + std::to_string(CustomizeScreenBase::cashPerPaint);
        c->Owner().SetActive(false);
        s.decal = c;
    }
    {
        SceneObject* panel = nullptr;
        // The 570 units are planned from the top: three rows down to 314, the ride height title at
        // 340, the slider's area down to 412, and the apply button from 465. An extra row needs a
        // taller panel and new offsets below it.
        auto* c = EditScreen<CustomizeRimUIController>(k, "CustomizeRimUI", "WHEELS", 570, panel, garage);
        c->selectWheelPanel = OptionRow<WheelSelectOptionPanel>(k, panel, "WheelPanel", "WHEEL SET", Vec2(0, -18));
        c->selectRimPanel = OptionRow<SelectOptionPanel>(k, panel, "RimPanel", "RIM", Vec2(0, -118));
        c->selectTirePanel = OptionRow<SelectOptionPanel>(k, panel, "TirePanel", "TIRE", Vec2(0, -218));
        // Ride height.
        k.Label(panel, "HeightTitle", "RIDE HEIGHT", 22, Color(1, 1, 1, 0.7f), TC, Vec2(-60, -340), Vec2(260, 26), TextAnchor::MiddleLeft);
        c->textSuspension = k.Label(panel, "HeightValue", "0 mm", 24, Color::White(), TC, Vec2(140, -340), Vec2(100, 26),
                                    TextAnchor::MiddleRight);
        SceneObject* sl = k.Node(panel, "Height", TC, Vec2(0, -382), Vec2(340, 60));
        // Invisible, but still hit by presses. It makes the whole 340 by 60 area respond and not
        // just the 16 high track, which is taken out of hit testing.
        k.AddImage(sl, "", Color(0, 0, 0, 0));
        SceneObject* track = k.Node(sl, "Track", C, Vec2(0), Vec2(340, 16));
        k.AddImage(track, "rounded", Color(1, 1, 1, 0.2f), true, 0.2f)->raycastTarget = false;
        SceneObject* knob = k.Node(sl, "Knob", C, Vec2(0), Vec2(50));
        // Unlike the pickers' pointers, this knob keeps its hit testing, since it carries the
        // slider's pointer component.
        k.AddImage(knob, "circle", Color::White());
        k.Picture(knob, "Dot", "circle", Palette::blue, C, Vec2(0), Vec2(20));
        auto* slider = sl->AddComponent<SimpleSlider>();
        slider->sliderRectTransform = UIKit::R(sl);
        slider->pointerRectTransform = UIKit::R(knob);
        slider->pointer = knob->AddComponent<SimpleSliderPointer>();
        c->distanceSlider = slider;
        c->costText = ConfirmButton(k, panel, [c] { c->Apply(); });
        c->Owner().SetActive(true);
        c->Setup();
        c->costText->text = "APPLY  " + std::to_string(CustomizeScreenBase::cashPerPaint);
        c->Owner().SetActive(false);
        s.rim = c;
    }
    return s;
}

MapUIController* BuildMap(UIKit& k) {
    SceneObject *root = nullptr, *safe = nullptr;
    auto* c = AnimatedScreen<MapUIController>(k, "MapUI", 20, root, safe, Vec2(0, 0));
    // The negative margin stretches the dim layer 4000 units past the root on each side, so no
    // bare edge shows on an unusual screen shape.
    SceneObject* dim = k.Fill(root, "Dim", -4000.0f);
    k.AddImage(dim, "", Color(0.03f, 0.06f, 0.16f, 0.78f));
    // The layer is created after the safe area and would be drawn over it; as first sibling it
    // lies behind the cards.
    dim->GetTransform().SetAsFirstSibling();
    c->canvasRectTransform = UIKit::R(root);
    Back(k, safe, [c] { c->HideButtonClicked(); });
    Title(k, safe, "CHOOSE A TRACK");
    SceneObject* view = k.Node(safe, "Strip", C, Vec2(0, -20), Vec2(0, 420));
    // Stretched across the full width at half height. The x of 0 in the size above then means no
    // extra width, and the strip stays 420 high.
    UIKit::R(view)->SetAnchors(Vec2(0, 0.5f), Vec2(1, 0.5f));
    k.AddImage(view, "", Color(0, 0, 0, 0));
    view->AddComponent<RectMask>();
    SceneObject* content = k.Node(view, "Content", ML, Vec2(0), Vec2(6000, 420), Vec2(0, 0.5f));
    auto* scroll = view->AddComponent<ScrollRect>();
    scroll->content = UIKit::R(content);
    c->scrollContent = UIKit::R(content);
    root->SetActive(true);
    root->SetActive(false);
    return c;
}

// One card per track of the level list, made when the map first opens.
void PopulateMap(Engine& e, MapUIController* c, const std::shared_ptr<const TrackDataManager>& list, PictureStudio* studio) {
    // The list must not be null. The populate callback in BuildHomeScene sees to that by falling
    // back to the default level folder.
    const TrackDataManager& tracks = *list;
    // Makes its own kit because this runs when the map opens, after the one in BuildHomeScene has
    // gone out of scope.
    UIKit k(e);
    SceneObject* content = &c->scrollContent->Owner();
    std::vector<std::string> names;
    std::vector<int> diamonds;
    for (int n = 1; n <= tracks.Count(); ++n) {
        const LevelData* d = tracks.Track(n);
        // A track without a record still adds an empty name and a reward of 0. The name, the
        // reward and the card of track n all land at index n - 1, and skipping one would shift
        // those after it.
        names.push_back(d ? d->name : "");
        diamonds.push_back(d ? d->rewardDiamond : 0);
        SceneObject* card = k.Node(content, "Track_" + std::to_string(n), ML, Vec2(240, 0), Vec2(400, 380));
        auto* t = card->AddComponent<TrackViewUIController>();
        t->rectTransform = UIKit::R(card);
        t->canvasGroup = Group(card);
        SceneObject* face = k.Fill(card, "Face");
        Image* bg = k.AddImage(face, "rounded", Color(0.14f, 0.2f, 0.38f, 1), true, 0.5f);
        SceneObject* pic = k.Node(card, "Picture", TC, Vec2(0, -14), Vec2(372, 209), Vec2(0.5f, 1));
        Image* img = k.AddImage(pic, "rounded", Color(0.22f, 0.36f, 0.62f, 1), true, 0.3f);
        // Until the picture is made: the card's flag on a plain field.
        Image* flag = k.Picture(pic, "Placeholder", "flag", Color(1, 1, 1, 0.3f), C, Vec2(0), Vec2(84));
        flag->raycastTarget = false;
        auto* lazy = pic->AddComponent<LazyPicture>();
        lazy->placeholder = Ref<SceneObject>(&flag->Owner());
        lazy->image = Ref<Image>(img);
        lazy->studio = studio;
        // Track numbers start at 1 but the studio counts from 0, so card 1 asks for picture 0. The
        // shared pointer is captured to keep the level list alive until the request is made.
        lazy->request = [list, n](PictureStudio& st, PictureStudio::Ready ready) { st.RequestTrack(list, n - 1, std::move(ready)); };
        img->raycastTarget = false;
        t->image = img;
        t->textTitle = Shadowed(k.Label(card, "Title", "TRACK", 36, Color::White(), BC, Vec2(0, 122), Vec2(360, 44)));
        t->textName = k.Label(card, "Name", "", 24, Palette::yellow, BC, Vec2(0, 90), Vec2(360, 30));
        SceneObject* reward = k.Node(card, "Reward", BC, Vec2(0, 40), Vec2(360, 50));
        t->textCash = IconValue(k, reward, "Cash", "coin", "0", 30, C, Vec2(-70, 0), 140);
        t->textDiamond = IconValue(k, reward, "Diamond", "diamond", "0", 30, C, Vec2(70, 0), 140);
        t->rewardObject = reward;
        SceneObject* lock = k.Node(card, "Lock", TC, Vec2(0, -118), Vec2(110));
        k.AddImage(lock, "circle", Color(0, 0, 0, 0.55f))->raycastTarget = false;
        k.Picture(lock, "Icon", "lock", Color::White(), C, Vec2(0), Vec2(64));
        t->lockObject = lock;
        lock->SetActive(false);
        // Takes the same spot as the reward row, 40 above the card's bottom, so the two are not
        // meant to be visible together. It starts hidden, as does the lock.
        Button* ad = k.IconButton(card, "Unlock", "video", "UNLOCK", Palette::orange, BC, Vec2(0, 40), Vec2(220, 60));
        t->adsObject = &ad->Owner();
        t->adsButton = ad;
        ad->Owner().SetActive(false);
        // The card as a whole is a button too, separate from the unlock button on it; its presses
        // and colour changes use the face.
        auto* b = card->AddComponent<Button>();
        b->targetGraphic = bg;
        b->disabledColor = Color(0.7f, 0.7f, 0.75f, 1.0f);  // a locked card stays solid, only darker
        t->button = b;
        c->trackViews.push_back(t);
    }
    // Called after the loop because the cards must all be in trackViews first; it also places
    // them, as they were created at one position.
    c->SetupCards(names, diamonds);
}

// The home music: synthesised while the start-up screen is dark (or at once after it), and
// started as soon as no loading screen covers the home scene.
class HomeMusic : public Component {
public:
    // Set by BuildHomeScene right after the component is added; while it is null nothing happens.
    AudioSource* source = nullptr;
    int trackIndex = 0;
    void OnFrame() override {
        if (!source) return;
        // Without an overlay instance the scene counts as uncovered, so the music is not held
        // back.
        LoadingUIController* l = LoadingUIController::IsInstanceExisting() ? LoadingUIController::Instance() : nullptr;
        const bool covered = l && l->IsRunning();
        if (!source->clip) {
            // Never in the scene's first frame, the one that shows the menu.
            if (++frames < 2) return;
            // Under a loading screen the clip waits for a full second of it: with frames of 0.25 s
            // the fourth one passes. Without a cover the first test fails and the clip is made at
            // once. Unscaled time keeps the wait the same when the game's time is slowed or
            // stopped.
            if (covered && (darkFor += GetEngine().GetTime().unscaledDeltaTime) < 1.0f) return;
            // If no clip comes back, the source stays empty and the next frame tries again.
            source->clip = SoundBank::Instance().MusicTrack(trackIndex);
        }
        // The flag allows a single start. A later loading screen neither stops nor restarts the
        // music, and music stopped elsewhere is not switched on again from here.
        if (!started && !covered && source->clip) {
            source->Play();
            started = true;
        }
    }

private:
    float darkFor = 0.0f;
    int frames = 0;
    bool started = false;
};

}  // namespace

// The order matters. The UI system comes first because the oriented layouts read the screen's size
// from it, the user data before the music track is looked up, and the screens before the
// controller that refers to them. The controller's object is switched on last.
HomeScene BuildHomeScene(Engine& e, const HomeSceneOptions& options) {
    HomeScene out;
    UISystem::Ensure(e);
    UserData::Load(false);
    BuildLoadingOverlay(e);
    // Called for its effect, not its result: it brings the car builder into being when there is
    // none yet.
    if (!Velk_CarBuilder::IsInstanceExisting()) Velk_CarBuilder::Instance();
    BuildShowroom(e);

    // The turntable point, the car's spring anchor and its shadows.
    SceneObject* place = e.CreateObject("CarPlace");
    // The y of 0.06 is the top of the turntable built in BuildShowroom.
    place->GetTransform().SetPosition(Vec3(0.0f, 0.06f, 0.0f));
    place->GetTransform().SetRotation(Math::Euler(0.0f, 200.0f, 0.0f));
    SceneObject* spring = e.CreateObject("ChassisSpring");
    auto* osc = spring->AddComponent<Oscilation>();
    osc->SetEnabled(false);
    // One texture serves the car's shadow and the four wheel shadows; each quad has its own
    // material for its strength.
    const TexturePtr blob = BlobTexture();
    SceneObject* gobj = e.CreateObject("Garage");
    auto* garage = gobj->AddComponent<GarageController>();
    garage->carPlacePoint = &place->GetTransform();
    garage->chassisOscilation = osc;
    garage->carShadowTransform = ShadowQuad(e, "CarShadow", Vec2(1.0f), 0.75f, blob);
    garage->shadowExtend = Vec3(1.0f);
    for (int i = 0; i < 4; ++i) garage->wheelShadowTransforms[size_t(i)] = ShadowQuad(e, "WheelShadow", Vec2(0.42f), 0.6f, blob);

    // The camera rig: orbit (angles) -> pivot (framing) -> bob -> camera.
    SceneObject* rig = e.CreateObject("GarageCamera");
    rig->GetTransform().SetPosition(Vec3(0.0f, 0.65f, 0.0f));
    // Kept off while the camera controller and the framing get their references, so that they do
    // not run half wired; it goes on again once both are complete.
    rig->SetActive(false);
    auto* cam = rig->AddComponent<GarageCameraController>();
    SceneObject* pivot = e.CreateObject("Pivot", &rig->GetTransform());
    SceneObject* bob = e.CreateObject("Bob", &pivot->GetTransform());
    SceneObject* camObj = e.CreateObject("Camera", &bob->GetTransform());
    // The framing positions are for a car of about two metres; ours are twice that.
    camObj->GetTransform().SetLocalPosition(Vec3(0.0f, 0.0f, -4.2f));
    auto* camera = camObj->AddComponent<Camera>();
    camera->fieldOfView = 40.0f;
    camera->nearClipPlane = 0.1f;
    camera->farClipPlane = 80.0f;
    camera->clearFlags = CameraClear::SolidColor;
    camera->backgroundColor = Color(0.05f, 0.06f, 0.09f, 1);
    auto* framing = camObj->AddComponent<GarageCameraFraming>();
    framing->camera = camera;
    framing->pivot = &pivot->GetTransform();
    cam->cameraPivotTransform = &pivot->GetTransform();
    cam->cameraTransform = &camObj->GetTransform();
    rig->SetActive(true);
    garage->garageCamera = cam;
    out.camera = camera;
    out.cameraRig = cam;

    // The unlock fly-through: an effect camera and three sweeping shots round the car.
    SceneObject* fx = e.CreateObject("UnlockEffect");
    auto* effect = fx->AddComponent<CarUnlockCameraEffect>();
    SceneObject* fxCam = e.CreateObject("UnlockCamera");
    auto* fxc = fxCam->AddComponent<Camera>();
    fxc->fieldOfView = 45.0f;
    fxc->nearClipPlane = 0.1f;
    fxc->farClipPlane = 80.0f;
    fxc->clearFlags = CameraClear::SolidColor;
    fxc->backgroundColor = camera->backgroundColor;
    fxc->depth = 1;
    // Off from the start, otherwise the scene would have two live cameras before an unlock takes
    // place.
    fxCam->SetActive(false);
    effect->mainCamera = camera;
    effect->camera = fxc;
    const Vec3 look(0.0f, 0.55f, 0.0f);
    // Each row is a shot's start and end. The first one, for example, sweeps low from (-4.2, 0.35,
    // 2.6) to (-1.2, 0.45, 4.6), beside the car.
    const Vec3 shots[3][2] = {{Vec3(-4.2f, 0.35f, 2.6f), Vec3(-1.2f, 0.45f, 4.6f)},
                              {Vec3(3.8f, 1.6f, -2.8f), Vec3(4.4f, 0.7f, 1.4f)},
                              {Vec3(0.6f, 2.8f, -4.8f), Vec3(-2.6f, 1.2f, -3.6f)}};
    for (int i = 0; i < 3; ++i) {
        SceneObject* a = e.CreateObject("CameraPoint" + std::to_string(i), &fx->GetTransform());
        a->GetTransform().SetPosition(shots[i][0]);
        // Both ends of a shot are turned to the same point, 0.55 above the turntable's centre, so
        // the car stays in view during the sweep.
        a->GetTransform().SetRotation(Math::LookRotation(look - shots[i][0]));
        SceneObject* b = e.CreateObject("End", &a->GetTransform());
        // A world position, so being a child of the start point does not shift it. The start must
        // be placed first, though, since moving it afterwards would carry the end along.
        b->GetTransform().SetPosition(shots[i][1]);
        b->GetTransform().SetRotation(Math::LookRotation(look - shots[i][1]));
        // The list receives the start points alone; the end of a shot is found as the child of its
        // start, so that parenting must stay.
        effect->cameraPoints.push_back(&a->GetTransform());
    }

    UIKit k(e);
    {  // The white flash of the fly-through.
        SceneObject* canvas = k.Canvas("UnlockFlash", 80);
        SceneObject* img = k.Fill(canvas, "Flash", -4000.0f);
        effect->unlockTransitionImage = k.AddImage(img, "", Color(1, 1, 1, 0));
        img->SetActive(false);
        k.Label(canvas, "Unlocked", "", 1, Color::White(), C, Vec2(0), Vec2(10));
    }
    // Stays null when no picture folder is given. The cards accept that and keep their icons.
    PictureStudio* studio = nullptr;
    if (!options.picturesDir.empty()) {
        studio = e.CreateObject("PictureStudio")->AddComponent<PictureStudio>();
        // The cache is tied to the given folder and shared by pointer, so the studio has it before
        // the screens below can ask for pictures.
        studio->cache = std::make_shared<PictureCache>(options.picturesDir);
    }
    out.pictures = studio;
    Screens s = BuildScreens(k, garage, studio);
    s.garage->carUnlockCameraEffect = effect;
    // SetupStrip needs the frames that BuildGarageScreen made, and runs with the screen switched
    // on for the moment.
    s.garage->Owner().SetActive(true);
    s.garage->SetupStrip();
    s.garage->Owner().SetActive(false);
    s.map = BuildMap(k);
    {
        // Copied because the populate callback outlives this call, while options is a reference
        // that may not.
        auto provider = options.tracks;
        Engine* engine = &e;
        MapUIController* map = s.map;
        s.map->populate = [provider, engine, map, studio] {
            // The provider is optional and may also return null; in both cases the levels are read
            // from the default folder, when the map is populated and not during the build.
            std::shared_ptr<const TrackDataManager> tracks = provider ? provider() : nullptr;
            if (!tracks) tracks = std::make_shared<TrackDataManager>(TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder()));
            PopulateMap(*engine, map, tracks, studio);
        };
    }
    SettingsUIController* settings = BuildSettingsScreen(e);

    // The currency panel over every home screen, the shop and the cash reward popup.
    ShopScreens shop = BuildShopScreens(e);
    // The click of every button and the whoosh of the popups.
    EnsureInterfaceSounds(e);

    // The music, started by the controller or when the start-up screen fades.
    AudioSource* music = nullptr;
    // Without music the source stays null and is passed to the controller like that.
    if (options.music) {
        SceneObject* m = e.CreateObject("HomeMusic");
        music = m->AddComponent<AudioSource>();
        auto* lazy = m->AddComponent<HomeMusic>();
        lazy->source = music;
        // The saved track choice, or the first track when there is no user data.
        lazy->trackIndex = UserData::current ? UserData::current->tempData.musicTrackIndex : 0;
        music->loop = true;
        music->minDistance = music->maxDistance = 0.0f;
        AudioUtility::SetAudioGroup(music, AudioGroup::Music);
    }

    SceneObject* host = e.CreateObject("HomeScene");
    // Inactive while the fields below are filled in, so the controller cannot start with some of
    // them unset.
    host->SetActive(false);
    auto* hc = host->AddComponent<HomeSceneController>();
    hc->musicAudioSource = music;
    // This is the bob node and not the camera. Movement the controller adds there sits on top of
    // the framing, which works on the pivot and the camera, and neither overwrites the other.
    hc->cameraTransform = &bob->GetTransform();
    hc->homeMenuUIController = s.menu;
    hc->shopUIController = shop.shop;
    hc->rewardCashPopup = shop.cashPopup;
    hc->mapUIController = s.map;
    hc->garageUIController = s.garage;
    hc->settingsUIController = settings;
    hc->customizeUIController = s.customize;
    hc->customizeColorUIController = s.color;
    hc->customizeDecalUIController = s.decal;
    hc->customizeRimUIController = s.rim;
    hc->garageController = garage;
    hc->cameraController = cam;
    // The garage view: the car side-on and large between the stats and the buttons, above
    // the strip of frames.
    hc->garageCameraLocalPos = Vec3(-0.3f, -0.9f, -4.9f);
    hc->garageCameraRotation = Vec2(13.0f, -80.0f);
    hc->loadTrackScene = options.loadTrackScene;
    hc->playStartLoading = options.playStartLoading;
    // The controller comes alive here, so anything it needs has to be assigned above this line.
    host->SetActive(true);

    // The result is a set of plain pointers for the caller's convenience; it owns none of these
    // objects.
    out.controller = hc;
    out.menu = s.menu;
    out.garage = garage;
    out.garageUI = s.garage;
    out.map = s.map;
    out.customize = s.customize;
    out.color = s.color;
    out.decal = s.decal;
    out.rim = s.rim;
    out.unlockEffect = effect;
    out.shop = shop.shop;
    out.cashPopup = shop.cashPopup;
    out.currencyPanel = shop.panel;
    return out;
}

}  // namespace vantor
