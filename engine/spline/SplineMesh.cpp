/*
 * Turns repeated sample meshes into one mesh that follows a spline, and derives thinner copies of
 * the result for distant viewing. Rebuild drives the work: Sweep writes the vertices, the
 * modifiers edit them, and the finished mesh goes to the collider and the build callback. Sweep
 * lays vertices out by channel, then segment, then sample order, and BuildCoarse relies on that
 * layout to find them again without touching the spline. A modifier may therefore move or recolour
 * vertices freely, but changing their number or order breaks the link between the two.
 */
#include "engine/spline/SplineMesh.h"

#include <algorithm>

#include "engine/scene/Transform.h"
#include "engine/spline/MeshOps.h"

namespace vantor {

// The order matters: modifiers run while the extra uv sets and colours still exist, so one may
// read them as input even if they are cleared afterwards. Bounds and collider come later because
// modifiers can move vertices. The build count rises before onBuilt, so a listener already sees
// the new number.
void SplineMesh::Rebuild() {
    Sweep();
    for (auto& o : overriders)
        if (SplineMeshModifier* m = o.Get()) m->ModifyMesh(*this);
    if (clearUV2) mesh.uv[1].clear();
    if (clearUV3) mesh.uv[2].clear();
    if (clearUV4) mesh.uv[3].clear();
    if (clearColors) mesh.colors.clear();
    RecalculateBounds();
    if (updateCollider && colliderUpdate) colliderUpdate(mesh);
    ++builds;
    if (onBuilt) onBuilt(*this);
}

void SplineMesh::RecalculateBounds() { bounds = MeshOps::CalculateBounds(mesh); }

void SplineMesh::Sweep() {
    // Starting from an empty mesh means that a missing spline, or one without samples, leaves no
    // geometry from the previous build.
    mesh = MeshData{};
    SplineComputer* sc = spline.Get();
    if (!sc || sc->SampleCount() == 0) return;

    // Curve samples are local to the spline's object; the mesh is local to ours.
    const Mat4 toMesh = GetTransform().WorldToLocal() * sc->GetTransform().LocalToWorld();
    // Normals need only the relative rotation of the two objects; toMesh also carries translation,
    // which must not reach a direction.
    const Quat rotToMesh = Math::Normalize(glm::inverse(GetTransform().Rotation()) * sc->GetTransform().Rotation());
    const float length = sc->Length();
    // The clip ends are accepted in either order: a range of 0.8 to 0.2 sweeps the same stretch as
    // 0.2 to 0.8, in the same direction.
    const double from = std::clamp(std::min(clipFrom, clipTo), 0.0, 1.0);
    const double to = std::clamp(std::max(clipFrom, clipTo), 0.0, 1.0);

    // Optional channels must run parallel to the positions, so whether they exist is settled
    // before the first vertex is written. Once one sample has colours or an extra uv set, vertices
    // from samples without it are padded with white or zero.
    bool anyColors = false, anyUv[4] = {false, false, false, false};
    for (const auto& ch : channels)
        for (const auto& m : ch.meshes)
            if (m) {
                anyColors |= !m->colors.empty();
                for (int c = 1; c < 4; ++c) anyUv[c] |= !m->uv[static_cast<size_t>(c)].empty();
            }

    for (const auto& ch : channels) {
        if (ch.count <= 0 || ch.meshes.empty()) continue;
        for (int s = 0; s < ch.count; ++s) {
            const MeshData* sample = ch.meshes[static_cast<size_t>(s) % ch.meshes.size()].get();
            if (!sample) continue;
            Bounds sb = MeshOps::CalculateBounds(*sample);
            // The sample's z extent is mapped to t from 0 to 1. With z from -0.5 to 0.5, a vertex
            // at 0.25 gets t = 0.75.
            const float zMin = sb.center.z - sb.extents.z;
            const float zLen = 2.0f * sb.extents.z;
            // The clip range is split evenly by curve length. With a clip of 0.25 to 0.75 and four
            // segments, segment 1 covers 0.375 to 0.5. Neighbouring segments compute their shared
            // border from the same expression, so their ends meet.
            const double segFrom = from + (to - from) * static_cast<double>(s) / ch.count;
            const double segTo = from + (to - from) * static_cast<double>(s + 1) / ch.count;
            const uint32_t base = static_cast<uint32_t>(mesh.positions.size());
            const size_t vc = sample->positions.size();
            for (size_t i = 0; i < vc; ++i) {
                const Vec3 p = sample->positions[i];
                // A sample that is flat in z has no extent to divide by; all its vertices land at
                // the segment's start.
                const float t = zLen > 1e-6f ? (p.z - zMin) / zLen : 0.0f;
                const double pct = segFrom + (segTo - segFrom) * t;
                SplineSample smp = sc->Evaluate(pct);
                // The sample's z is dropped here because it has already been spent on choosing the
                // place along the curve. The channel offset is added after scaling, and its z
                // still shifts the vertex along the tangent.
                const Vec3 local = Vec3(p.x * ch.scale.x, p.y * ch.scale.y, 0.0f) + ch.offset;
                // The point's size multiplies the whole offset from the curve, channel offset
                // included, so a profile placed beside the curve moves outwards as the size grows.
                const Vec3 onCurve = smp.position + (smp.Right() * local.x + smp.Up() * local.y + smp.Forward() * local.z) * smp.size;
                mesh.positions.push_back(Vec3(toMesh * Vec4(onCurve, 1.0f)));
                Vec3 n = i < sample->normals.size() ? sample->normals[i] : Vec3(0, 1, 0);
                // Non-uniform scale bends normals by the inverse scale.
                n = Vec3(n.x / std::max(1e-6f, std::abs(ch.scale.x)) * Math::Sign(ch.scale.x),
                         n.y / std::max(1e-6f, std::abs(ch.scale.y)) * Math::Sign(ch.scale.y), n.z);
                n = rotToMesh * (smp.rotation * n);
                float nl = glm::length(n);
                mesh.normals.push_back(nl > 1e-9f ? n / nl : Vec3(0, 1, 0));
                // A sample without uvs uses its x as u. The sample's own v is not used in any
                // case, since v is computed from the sweep below.
                Vec2 suv = i < sample->uv[0].size() ? sample->uv[0][i] : Vec2(p.x, t);
                float v = 0.0f;
                // For a clip of 0.25 to 0.75 on an 80 metre curve, a vertex at 0.375 gets v = 0.25
                // in Clip mode and 30 in Uniform mode. Uniform measures from the start of the
                // spline, not of the clip, so meshes covering adjoining ranges keep a continuous
                // v.
                switch (ch.uvMode) {
                    case SplineUVMode::Clip: v = static_cast<float>(to > from ? (pct - from) / (to - from) : 0.0); break;
                    case SplineUVMode::Uniform: v = static_cast<float>(pct) * length; break;
                    case SplineUVMode::Segment: v = t; break;
                }
                mesh.uv[0].push_back(Vec2(suv.x * ch.uvScale.x + ch.uvOffset.x, v * ch.uvScale.y + ch.uvOffset.y));
                for (size_t c = 1; c < 4; ++c)
                    if (anyUv[c]) mesh.uv[c].push_back(i < sample->uv[c].size() ? sample->uv[c][i] : Vec2(0.0f));
                if (anyColors) mesh.colors.push_back(i < sample->colors.size() ? sample->colors[i] : Color::White());
            }
            // Submeshes are merged by slot: slot 0 of every sample, whatever its channel, ends up
            // in slot 0 of the result. The list only grows, so a sample with fewer slots leaves
            // the others alone.
            if (mesh.submeshes.size() < sample->submeshes.size()) mesh.submeshes.resize(sample->submeshes.size());
            for (size_t sm = 0; sm < sample->submeshes.size(); ++sm) {
                auto& out = mesh.submeshes[sm];
                // Sample indices count from the sample's first vertex, so each copy is shifted by
                // the number of vertices written before it.
                for (uint32_t idx : sample->submeshes[sm])
                    if (idx < vc) out.push_back(base + idx);
            }
        }
    }
    // A piece with no sample colours still has a colour channel for modifiers to fill.
    if (!anyColors) mesh.colors.assign(mesh.positions.size(), Color::White());
}

namespace {
// For each vertex of `part`, the index of the vertex of `whole` at the same position with
// the same uv; empty when one has no twin.
std::vector<size_t> MatchVertices(const MeshData& part, const MeshData& whole) {
    // The search compares every pair, so its cost is the product of the two vertex counts; it is
    // meant for cross-sections, not whole swept meshes. The first match wins when several vertices
    // qualify. Uvs and normals take part only if both meshes have one per vertex.
    std::vector<size_t> map;
    const bool uv = part.uv[0].size() == part.positions.size() && whole.uv[0].size() == whole.positions.size();
    // Normals tell apart the twins on a hard edge (a kerb's top and its side); a thinner
    // round profile's normals lean only a little.
    const bool nrm = part.normals.size() == part.positions.size() && whole.normals.size() == whole.positions.size();
    map.reserve(part.positions.size());
    for (size_t i = 0; i < part.positions.size(); ++i) {
        size_t found = whole.positions.size();
        for (size_t j = 0; j < whole.positions.size() && found == whole.positions.size(); ++j)
            if (glm::length(part.positions[i] - whole.positions[j]) < 1e-5f &&
                (!uv || glm::length(part.uv[0][i] - whole.uv[0][j]) < 1e-5f) &&
                (!nrm || glm::dot(part.normals[i], whole.normals[j]) > 0.9f))
                found = j;
        if (found == whole.positions.size()) return {};
        map.push_back(found);
    }
    return map;
}
}  // namespace

// No vertex is computed anew: each output vertex is copied from the built mesh, which is how
// modifiers' edits survive. The result is assembled aside and moved into out at the very end, so
// the early returns leave out untouched.
bool SplineMesh::BuildCoarse(int factor, MeshData& out, const std::shared_ptr<const MeshData>& thinSample) const {
    if (factor < 1) return false;
    // Counts what Sweep would have written, with the same skipping of empty channels and null
    // samples. The two loops must stay in step, or valid meshes are rejected or misread.
    size_t expected = 0;
    for (const auto& ch : channels) {
        if (ch.count <= 0 || ch.meshes.empty()) continue;
        for (int s = 0; s < ch.count; ++s)
            if (const MeshData* m = ch.meshes[static_cast<size_t>(s) % ch.meshes.size()].get()) expected += m->positions.size();
    }
    if (expected == 0 || expected != mesh.positions.size()) return false;
    const size_t n = mesh.positions.size();
    const bool hasN = mesh.normals.size() == n, hasC = mesh.colors.size() == n, hasUv = mesh.uv[0].size() == n;

    MeshData result;
    result.submeshes.resize(mesh.submeshes.size());
    // Where each segment's vertices start in the built mesh.
    std::vector<size_t> starts;
    // The cursor runs on across channels because the built mesh holds them back to back; starts is
    // cleared for each channel and holds absolute positions.
    size_t cursor = 0;
    bool dropped = false;
    for (const auto& ch : channels) {
        if (ch.count <= 0 || ch.meshes.empty()) continue;
        starts.clear();
        std::vector<const MeshData*> samples;
        for (int s = 0; s < ch.count; ++s) {
            const MeshData* m = ch.meshes[static_cast<size_t>(s) % ch.meshes.size()].get();
            starts.push_back(cursor);
            samples.push_back(m);
            if (m) cursor += m->positions.size();
        }
        // The thinner profile: each of its vertices found in the sample.
        const MeshData* thin = nullptr;
        std::vector<size_t> thinMap;
        const auto& profile = thinSample ? thinSample : ch.coarseMesh;
        if (profile && ch.meshes.size() == 1 && ch.meshes[0]) {
            thin = profile.get();
            thinMap = MatchVertices(*thin, *ch.meshes[0]);
            // A profile with a vertex that has no twin in the sample is ignored, and the channel
            // keeps its full cross-section.
            if (thinMap.size() != thin->positions.size()) thin = nullptr;
            else dropped = true;
        }
        for (int a = 0; a < ch.count; a += factor) {
            const MeshData* sample = samples[static_cast<size_t>(a)];
            if (!sample) continue;
            const int b = std::min(a + factor - 1, ch.count - 1);
            dropped |= b > a;
            // Segments of a channel with several samples must share the vertex count for
            // a vertex to find its twin further on; otherwise the segment stays whole.
            int last = a;
            for (int s = a + 1; s <= b; ++s) {
                const MeshData* m = samples[static_cast<size_t>(s)];
                if (!m || m->positions.size() != sample->positions.size()) break;
                last = s;
            }
            // The extent is taken from the full sample even when the thin profile is used, so that
            // t means the same as it did in the sweep.
            Bounds sb = MeshOps::CalculateBounds(*sample);
            const float zMin = sb.center.z - sb.extents.z, zLen = 2.0f * sb.extents.z;
            const uint32_t base = static_cast<uint32_t>(result.positions.size());
            const MeshData* topo = thin ? thin : sample;
            const size_t vc = topo->positions.size();
            for (size_t i = 0; i < vc; ++i) {
                const float t = zLen > 1e-6f ? (topo->positions[i].z - zMin) / zLen : 0.0f;
                // Picks the segment a vertex is copied from. With a = 4 and last = 7, a vertex at
                // t = 0 comes from segment 4 and one at t = 1 from segment 7, whose far end is the
                // end of the stretch. That is what spans the skipped segments without a gap.
                const int from = a + static_cast<int>(std::lround(t * static_cast<float>(last - a)));
                const size_t src = starts[static_cast<size_t>(from)] + (thin ? thinMap[i] : i);
                result.positions.push_back(mesh.positions[src]);
                result.normals.push_back(hasN ? mesh.normals[src] : Vec3(0, 1, 0));
                result.colors.push_back(hasC ? mesh.colors[src] : Color::White());
                result.uv[0].push_back(hasUv ? mesh.uv[0][src] : Vec2(0.0f));
            }
            for (size_t sm = 0; sm < topo->submeshes.size() && sm < result.submeshes.size(); ++sm)
                for (uint32_t idx : topo->submeshes[sm])
                    if (idx < vc) result.submeshes[sm].push_back(base + idx);
        }
    }
    if (!dropped) return false;
    out = std::move(result);
    return true;
}

}  // namespace vantor
