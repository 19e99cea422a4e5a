/*
 * Applies the authored look of track pieces by two routes. Colours, textures and texture tilings
 * go into material property blocks on the renderers, while counts, UV scales, offsets and clip
 * ranges go into the first channel or the settings of a SplineMesh and take effect through
 * Rebuild. The OnValidate methods update the sweeps first and then call UpdateMaterialProperty;
 * the Clear methods remove property blocks and leave the sweeps as they are.
 */
#include "game/trackmesh/MPCTrackControllers.h"

#include "engine/scene/Transform.h"
#include "game/trackmesh/PropertyBlockWrite.h"

namespace vantor {

using namespace PropertyBlockWrite;

namespace {
// The sweep is looked up on the renderer's own object; a null renderer gives null, which Channel0
// accepts in turn.
SplineMesh* SweepOf(MeshRenderer* r) { return r ? r->GetComponent<SplineMesh>() : nullptr; }
SplineMesh* SweepOfChild(const Transform& t, int index) {
    Transform* c = t.GetChild(index);
    return c ? c->Owner().GetComponent<SplineMesh>() : nullptr;
}
SplineMesh* SweepOfChild(const Transform& t, const char* name) {
    Transform* c = t.Find(name);
    return c ? c->Owner().GetComponent<SplineMesh>() : nullptr;
}
// The pointer leads into the channels vector, so use it before anything adds or removes channels.
// Null covers both a missing sweep and one without channels.
SplineMeshChannel* Channel0(SplineMesh* m) { return m && !m->channels.empty() ? &m->channels[0] : nullptr; }
}  // namespace

// --- Dot track -----------------------------------------------------------------------

void MPCDotTrack::OnValidate() {
    // A bar or surface whose sweep is missing or has no channel is skipped without a rebuild.
    for (MeshRenderer* r : {surfaceRenderer.Get(), barRenderer1.Get(), barRenderer2.Get()})
        if (SplineMesh* m = SweepOf(r); SplineMeshChannel* ch = Channel0(m)) {
            ch->count = count;
            m->Rebuild();
        }
    UpdateMaterialProperty();
}

void MPCDotTrack::UpdateMaterialProperty() {
    Write(surfaceRenderer.Get(), -1, [&](MaterialPropertyBlock& b) {
        b.SetColor("_ColorA", wallColorA);
        b.SetColor("_ColorB", wallColorB);
        b.SetVector("_MainTex_ST", Tiling(surfaceMaskTiling));
        b.SetVector("_BumpMap_ST", Tiling(bumpTiling));
    });
    for (MeshRenderer* r : {barRenderer1.Get(), barRenderer2.Get()})
        Write(r, -1, [&](MaterialPropertyBlock& b) {
            b.SetColor("_ColorA", wallColorA);
            b.SetColor("_ColorB", wallColorB);
            b.SetVector("_MainTex_ST", Tiling(barMaskTiling));
        });
}

void MPCDotTrack::Clear() {
    // The namespace has to be spelled out: inside the class the plain name Clear finds this
    // member, which takes no argument, and hides the function of the same name. The other Clear
    // methods do the same.
    for (MeshRenderer* r : {surfaceRenderer.Get(), barRenderer1.Get(), barRenderer2.Get()}) PropertyBlockWrite::Clear(r);
}

// --- Gutter --------------------------------------------------------------------------

Vec4 MPCGutterTrack::MaskTiling() const {
    // A zero bump tiling would make the mask tiling infinite; the mask then keeps its own
    // count over the piece.
    const float by = bumpTiling.y != 0.0f ? bumpTiling.y : 1.0f;
    // The sweep's V scale already carries bumpTiling.y, so the mask divides it out. A maskTiling
    // of 6 with a bump tiling of 3 gives 2, and 2 times 3 is again 6 over the piece.
    return Tiling(1.0f, maskTiling / by);
}

void MPCGutterTrack::UpdateMaterialProperty() {
    MeshRenderer* r = surfaceRenderer.Get();
    if (!r) return;
    Write(r, -1, [&](MaterialPropertyBlock& b) {
        // A null texture is left out of the write; the remaining values are still set.
        if (maskTexture) b.SetTexture("_MaskTex", maskTexture);
        b.SetFloat("_NormalStrenth", normalStrength);
        b.SetFloat("_Shininess", shininess);
        b.SetFloat("_AlbedoStrength", albedoStrength);
        b.SetColor("_ColorA", colorA);
        b.SetColor("_ColorB", colorB);
        // V stays at 1 here because bumpTiling.y goes into the sweep's uvScale below; writing it
        // in both places would apply it twice.
        b.SetVector("_MainTex_ST", Tiling(bumpTiling.x, 1.0f));
        b.SetVector("_MaskTex_ST", MaskTiling());
    });
    if (SplineMesh* m = SweepOf(r); SplineMeshChannel* ch = Channel0(m)) {
        const Vec2 want(1.0f, bumpTiling.y);
        // Rebuilding is needed only when the V scale has changed, so editing a colour or the
        // shininess leaves the mesh alone. The exact comparison works because the stored value is
        // a copy of the same expression.
        if (ch->uvScale != want) {
            ch->uvScale = want;
            m->Rebuild();
        }
    }
}

void MPCGutterTrack::Clear() { PropertyBlockWrite::Clear(surfaceRenderer.Get()); }

// --- Metal track ---------------------------------------------------------------------

void MPCMetalTrack::OnValidate() {
    if (SplineMesh* m = SweepOf(surfaceRenderer.Get()); SplineMeshChannel* ch = Channel0(m)) {
        ch->count = count;
        // The mask's tiling is put into the mesh UVs, which is why UpdateMaterialProperty writes
        // no tiling for _MaskTex. Changing maskTiling therefore needs this method; a material
        // update alone does not show it.
        ch->uvScale = Vec2(1.0f, maskTiling);
        m->Rebuild();
    }
    UpdateMaterialProperty();
}

void MPCMetalTrack::UpdateMaterialProperty() {
    MeshRenderer* r = surfaceRenderer.Get();
    if (!r) return;
    Write(r, -1, [&](MaterialPropertyBlock& b) {
        if (maskTexture) b.SetTexture("_MaskTex", maskTexture);
        b.SetFloat("_NormalStrenth", normalStrength);
        b.SetFloat("_Shininess", shininess);
        b.SetFloat("_AlbedoStrength", albedoStrength);
        b.SetColor("_ColorA", colorA);
        b.SetColor("_ColorB", colorB);
        // This tiling comes on top of the V scale stored in the sweep, so changing maskTiling also
        // changes how often this texture repeats.
        b.SetVector("_MainTex_ST", Tiling(normalTilingX, normalTilingY));
    });
}

void MPCMetalTrack::Clear() { PropertyBlockWrite::Clear(surfaceRenderer.Get()); }

// --- Metal platform ------------------------------------------------------------------

void MPCMetalPlatform::UpdateMaterialProperty() {
    Write(renderer.Get(), -1, [&](MaterialPropertyBlock& b) {
        b.SetColor("_ColorA", colorA);
        b.SetColor("_ColorB", colorB);
        b.SetColor("_SpecColor", specularColor);
        // The three textures are optional one by one, while both tilings below are written whether
        // or not a texture is set.
        if (maskTexture) b.SetTexture("_MaskTex", maskTexture);
        if (albedoTexture) b.SetTexture("_MainTex", albedoTexture);
        if (normalMap) b.SetTexture("_BumpMap", normalMap);
        b.SetVector("_MaskTex_ST", maskTexTiling);
        b.SetVector("_MainTex_ST", albedoTexTiling);
        b.SetFloat("_NormalStrength", normalStrength);
        b.SetFloat("_AlbedoStrength", albedoStrength);
        b.SetFloat("_Shininess", shininess);
    });
}

void MPCMetalPlatform::Clear() { PropertyBlockWrite::Clear(renderer.Get()); }

// --- Target platform -----------------------------------------------------------------

void MPCTargetPlatform::UpdateMaterialProperty() {
    MeshRenderer* r = renderer.Get();
    if (!r) return;
    // Expects the renderer's materials in a fixed order: colorA goes to slots 0 and 2, colorB to
    // slots 1 and 3. The first two slots take it as _Color, the last two as _ColorB.
    for (int slot = 0; slot < 4; ++slot) {
        // Each slot starts from an empty block so a tiling switched off disappears.
        MaterialPropertyBlock b;
        switch (slot) {
            case 0: b.SetColor("_Color", colorA); break;
            case 1: b.SetColor("_Color", colorB); break;
            case 2: b.SetColor("_ColorB", colorA); break;
            case 3: b.SetColor("_ColorB", colorB); break;
        }
        // Only slots 2 and 3 are tiled, with the same factor in both directions.
        if (slot >= 2 && useTiling) b.SetVector("_MainTex_ST", Tiling(tiling, tiling));
        r->SetPropertyBlock(b, slot);
    }
}

void MPCTargetPlatform::Clear() { PropertyBlockWrite::Clear(renderer.Get()); }

// --- Asphalt fence -------------------------------------------------------------------

void MPCTrackAsphaltFence::OnValidate() {
    // The clip range is set before Rebuild so that one rebuild takes in both it and the count. A
    // sweep without a channel is rebuilt too, since its clip range may have changed.
    auto set = [&](SplineMesh* m, int n) {
        if (!m) return;
        if (SplineMeshChannel* ch = Channel0(m)) ch->count = n;
        m->SetClipRange(clipFrom, clipTo);
        m->Rebuild();
    };
    set(rightFenceSpline.Get(), count);
    set(leftFenceSpline.Get(), count);
    set(rightColliderSpline.Get(), colliderCount);
    set(leftColliderSpline.Get(), colliderCount);
    set(rightBarSpline.Get(), barCount);
    set(leftBarSpline.Get(), barCount);
    UpdateMaterialProperty();
}

void MPCTrackAsphaltFence::UpdateMaterialProperty() {
    // Only the two fence sweeps have a mask to tile; the collider and bar sweeps get no property
    // block.
    for (SplineMesh* m : {rightFenceSpline.Get(), leftFenceSpline.Get()})
        if (m) Write(m->GetComponent<MeshRenderer>(), -1, [&](MaterialPropertyBlock& b) { b.SetVector("_MainTex_ST", Tiling(maskTiling)); });
}

void MPCTrackAsphaltFence::Clear() {
    for (SplineMesh* m : {rightFenceSpline.Get(), leftFenceSpline.Get()})
        if (m) PropertyBlockWrite::Clear(m->GetComponent<MeshRenderer>());
}

// --- Asphalt surface -----------------------------------------------------------------

void MPCTrackAsphaltSurface::OnValidate() {
    // Indexed by child position: child 0 takes the surface tiling, children 1 and 2 the edge
    // tiling and child 3 the second edge tiling. Reordering the children in the scene would give
    // them the wrong values.
    const float tilings[4] = {surfTiling, edgeTiling, edgeTiling, edge2Tiling};
    for (int c = 0; c < 4; ++c)
        if (SplineMesh* m = SweepOfChild(GetTransform(), c)) {
            if (SplineMeshChannel* ch = Channel0(m)) {
                ch->count = count;
                ch->SetLargeScaleVTiling(tilings[c]);
            }
            // Runs even for a sweep without a channel, unlike in the dot and metal tracks.
            m->Rebuild();
        }
    UpdateMaterialProperty();
}

void MPCTrackAsphaltSurface::UpdateMaterialProperty() {
    Write(sideRenderer.Get(), -1, [&](MaterialPropertyBlock& b) {
        b.SetColor("_ColorA", sideColorA);
        b.SetColor("_ColorB", sideColorB);
        b.SetVector("_MainTex_ST", Tiling(sideNormalTiling));
    });
    Write(surfRenderer.Get(), -1, [&](MaterialPropertyBlock& b) { b.SetVector("_MainTex_ST", Tiling(surfNormalTiling)); });
}

void MPCTrackAsphaltSurface::Clear() { PropertyBlockWrite::Clear(sideRenderer.Get()); }

// --- Asphalt wall --------------------------------------------------------------------

void MPCTrackAsphaltWall::OnValidate() {
    // The sweeps are reshaped only outside play; the colours below are written in both cases.
    if (!isPlaying) {
        const Transform& t = GetTransform();
        // Found by name, so a renamed or missing child comes back as null and is passed over in
        // the steps below.
        SplineMesh* surf = SweepOfChild(t, "surf");
        SplineMesh* left = SweepOfChild(t, "edge_left");
        SplineMesh* right = SweepOfChild(t, "edge_right");
        SplineMesh* wall = SweepOfChild(t, "wall");
        // The surface and the wall share one width factor: a scale of 1.5 gives an X scale of 15,
        // with Y and Z left at 1.
        if (SplineMeshChannel* ch = Channel0(surf)) ch->scale = Vec3(scale * 10.0f, 1, 1), ch->SetLargeScaleVTiling(surfTiling);
        if (SplineMeshChannel* ch = Channel0(wall)) ch->scale = Vec3(scale * 10.0f, 1, 1), ch->SetLargeScaleVTiling(wallTiling);
        // The edges move outward with the width, mirrored about the centre. At scale 1 they sit at
        // -8.98 and 8.98, at scale 1.5 at -13.98 and 13.98; changing 1.02 on one side only would
        // break the symmetry.
        if (SplineMeshChannel* ch = Channel0(left)) ch->offset = Vec3(1.02f - 10.0f * scale, 0, 0), ch->SetLargeScaleVTiling(edgeTiling);
        if (SplineMeshChannel* ch = Channel0(right)) ch->offset = Vec3(10.0f * scale - 1.02f, 0, 0), ch->SetLargeScaleVTiling(edgeTiling);
        // Comes after the scales, offsets and tilings so that a single rebuild for a sweep picks
        // up all of them together with the count.
        for (SplineMesh* m : {surf, left, right, wall})
            if (m) {
                if (SplineMeshChannel* ch = Channel0(m)) ch->count = count;
                m->Rebuild();
            }
    }
    UpdateMaterialProperty();
}

void MPCTrackAsphaltWall::UpdateMaterialProperty() {
    Write(wallRenderer.Get(), -1, [&](MaterialPropertyBlock& b) {
        b.SetColor("_ColorA", wallColorA);
        b.SetColor("_ColorB", wallColorB);
    });
    // The two fill pieces have separate colours and take them through _ColorB alone; _ColorA is
    // not written for them.
    Write(fillFirstRenderer.Get(), -1, [&](MaterialPropertyBlock& b) { b.SetColor("_ColorB", fillFirstColor); });
    Write(fillLastRenderer.Get(), -1, [&](MaterialPropertyBlock& b) { b.SetColor("_ColorB", fillLastColor); });
}

void MPCTrackAsphaltWall::Clear() { PropertyBlockWrite::Clear(wallRenderer.Get()); }

}  // namespace vantor
