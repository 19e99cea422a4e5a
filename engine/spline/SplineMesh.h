#pragma once
// Sweeps sample cross-section meshes along a spline. Each channel repeats its sample mesh
// `count` times over the clip range, one copy of the sample's vertices per segment and in
// the sample's order, stretching the sample's z extent over the segment's length. After
// writing the mesh the generator hands it to its modifiers in order, clears the extra
// channels it is told to, recomputes the bounds and refreshes its collider.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Bounds.h"
#include "engine/core/MeshData.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"
#include "engine/spline/SplineComputer.h"

namespace vantor {

class SplineMesh;

// Post-build hook: rewrites the generated mesh in place.
class SplineMeshModifier : public Component {
public:
    virtual void ModifyMesh(SplineMesh& generator) = 0;
};

enum class SplineUVMode {
    // v runs 0..1 over the clip range (times the channel's V tiling); u from the sample.
    Clip,
    // v in metres along the curve (times the V tiling); u from the sample.
    Uniform,
    // v runs 0..1 within every segment, so each copy shows the whole texture once.
    Segment,
};

struct SplineMeshChannel {
    int count = 1;
    // Segment s uses sample meshes[s mod size]; the first one sets the vertices per segment.
    std::vector<std::shared_ptr<const MeshData>> meshes;
    Vec3 scale{1.0f};   // applied to the sample before the sweep
    Vec3 offset{0.0f};  // in the curve's frame (x right, y up), after scaling
    SplineUVMode uvMode = SplineUVMode::Clip;
    // Large-scale UV tiling of the main channel: u multiplies the sample's u, v multiplies
    // the swept v.
    Vec2 uvScale{1.0f, 1.0f};
    Vec2 uvOffset{0.0f, 0.0f};
    // The far copy's cross-section (a channel with one sample only): a mesh whose every
    // vertex is one of the sample's (same position and uv), with fewer columns or rows.
    // Null: the far copy keeps the sample's whole profile.
    std::shared_ptr<const MeshData> coarseMesh;

    void SetLargeScaleVTiling(float v) { uvScale.y = v; }
    size_t VerticesPerSegment() const { return meshes.empty() || !meshes[0] ? 0 : meshes[0]->positions.size(); }
};

class SplineMesh : public Component {
public:
    // The curve to follow; may sit on another object (the sweep is written in this object's
    // local space).
    Ref<SplineComputer> spline;
    std::vector<SplineMeshChannel> channels;
    double clipFrom = 0.0, clipTo = 1.0;
    std::vector<Ref<SplineMeshModifier>> overriders;
    // Extra channels wiped after the modifiers ran (a piece whose modifier writes colours
    // keeps them by turning clearColors off).
    bool clearUV2 = true, clearUV3 = true, clearUV4 = true, clearColors = true;
    // Rebuild the collider after every build.
    bool updateCollider = true;
    // Set by whoever owns the collision shape (the physics mesh collider); called with the
    // finished mesh.
    std::function<void(const MeshData&)> colliderUpdate;
    // Called after every build with the finished mesh (renderers upload it).
    std::function<void(SplineMesh&)> onBuilt;

    MeshData mesh;
    Bounds bounds{};

    SplineMeshChannel& GetChannel(int index) { return channels.at(static_cast<size_t>(index)); }
    int ChannelCount() const { return static_cast<int>(channels.size()); }
    void SetClipRange(double from, double to) {
        clipFrom = from;
        clipTo = to;
    }
    // Writes the whole mesh again from the spline and the channels.
    void Rebuild();
    // Vertices in the generated mesh.
    size_t VertexCount() const { return mesh.positions.size(); }
    uint64_t BuildCount() const { return builds; }

    // Re-runs the tail of the build (bounds and collider) after outside edits.
    void RecalculateBounds();
    // A far-away copy of the built mesh (modifiers' edits included) with one segment for
    // every `factor`: each kept segment is stretched over the ones dropped after it. False,
    // with out untouched, when the mesh no longer has the sweep's layout (a modifier added
    // or removed vertices) or there is nothing to drop. Channels with a coarseMesh take its
    // thinner profile too; a factor of 1 keeps every segment and only thins the profile.
    // thin, when given, is the thinner profile every channel takes instead of its coarseMesh.
    bool BuildCoarse(int factor, MeshData& out, const std::shared_ptr<const MeshData>& thin = nullptr) const;

private:
    void Sweep();
    uint64_t builds = 0;
};

}  // namespace vantor
