/*
 * Appends simple shapes to one MeshData, keeping positions, normals, colours and the first uv
 * channel equally long so that one index addresses them together. Each shape takes the current
 * vertex count as its base and writes indices relative to it, so calls can follow one another in
 * any order. Box goes through Hexahedron, which goes through Quad; the cylinder writes its side
 * itself and uses Triangle for the caps. Vertices are not shared between faces or cells.
 */
#include "engine/render/MeshBuilder.h"

namespace vantor {

void MeshBuilder::Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Color& color, int submesh, const Vec2& uvScale) {
    Vec3 n = Math::Normalize(glm::cross(b - a, c - a));
    // If a, b and c lie on one line or two of them coincide, the first cross product is zero; the
    // other half of the quad, a-c-d, then supplies the normal.
    if (Math::SqrMagnitude(n) == 0.0f) n = Math::Normalize(glm::cross(c - a, d - a));
    uint32_t base = uint32_t(data.positions.size());
    data.positions.insert(data.positions.end(), {a, b, c, d});
    for (int i = 0; i < 4; ++i) {
        data.normals.push_back(n);
        data.colors.push_back(color);
    }
    // The a-b edge runs along v and the a-d edge along u; Box relies on this corner order when it
    // rewrites the uvs.
    data.uv[0].insert(data.uv[0].end(), {Vec2(0, 0), Vec2(0, uvScale.y), uvScale, Vec2(uvScale.x, 0)});
    // An out-of-range submesh falls back to the nearest existing one: with two submeshes, 5
    // becomes 1 and -1 becomes 0.
    auto& s = data.submeshes[size_t(std::clamp(submesh, 0, int(data.submeshes.size()) - 1))];
    s.insert(s.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void MeshBuilder::Triangle(const Vec3& a, const Vec3& b, const Vec3& c, const Color& color, int submesh) {
    Vec3 n = Math::Normalize(glm::cross(b - a, c - a));
    uint32_t base = uint32_t(data.positions.size());
    data.positions.insert(data.positions.end(), {a, b, c});
    for (int i = 0; i < 3; ++i) {
        data.normals.push_back(n);
        data.colors.push_back(color);
    }
    data.uv[0].insert(data.uv[0].end(), {Vec2(0, 0), Vec2(0, 1), Vec2(1, 1)});
    auto& s = data.submeshes[size_t(std::clamp(submesh, 0, int(data.submeshes.size()) - 1))];
    s.insert(s.end(), {base, base + 1, base + 2});
}

// Six separate quads give 24 vertices and 36 indices, so each face keeps its own flat normal and
// the edges stay hard.
void MeshBuilder::Hexahedron(const Vec3 c[8], const Color& color, int submesh) {
    // Bottom 0..3 and top 4..7, each ring: (-x,-z) (+x,-z) (+x,+z) (-x,+z).
    Quad(c[4], c[7], c[6], c[5], color, submesh);  // top, seen from above
    Quad(c[0], c[1], c[2], c[3], color, submesh);  // bottom, seen from below
    Quad(c[0], c[4], c[5], c[1], color, submesh);  // back (z-)
    Quad(c[2], c[6], c[7], c[3], color, submesh);  // front (z+)
    Quad(c[3], c[7], c[4], c[0], color, submesh);  // left (x-)
    Quad(c[1], c[5], c[6], c[2], color, submesh);  // right (x+)
}

void MeshBuilder::Box(const Vec3& center, const Vec3& size, const Color& color, const Quat& rot, int submesh, float uvPerMetre) {
    Vec3 h = size * 0.5f;
    Vec3 c[8] = {{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {-h.x, -h.y, h.z},
                 {-h.x, h.y, -h.z},  {h.x, h.y, -h.z},  {h.x, h.y, h.z},  {-h.x, h.y, h.z}};
    // The corners are laid out around the origin and rotated there before the shift, so the box
    // turns about its own centre.
    for (auto& p : c) p = center + rot * p;
    // Marks where this box's vertices begin, so the uv pass below leaves earlier shapes alone.
    size_t first = data.positions.size();
    Hexahedron(c, color, submesh);
    if (uvPerMetre > 0.0f) {
        // World-scaled UVs on each face so tiled textures keep their size on long boxes.
        for (size_t i = first; i < data.positions.size(); i += 4) {
            Vec3 e1 = data.positions[i + 1] - data.positions[i];
            Vec3 e2 = data.positions[i + 3] - data.positions[i];
            // Edge lengths are measured after the rotation, which does not change them. With
            // uvPerMetre 0.5, a face 2 long from a to b and 4 long from a to d gets uvs up to (2,
            // 1).
            float v = Math::Magnitude(e1) * uvPerMetre, u = Math::Magnitude(e2) * uvPerMetre;
            data.uv[0][i] = Vec2(0, 0);
            data.uv[0][i + 1] = Vec2(0, v);
            data.uv[0][i + 2] = Vec2(u, v);
            data.uv[0][i + 3] = Vec2(u, 0);
        }
    }
}

void MeshBuilder::CylinderX(const Vec3& center, float radius, float width, int segments, const Color& side, const Color& cap, int submesh) {
    segments = std::max(3, segments);
    float hx = width * 0.5f;
    for (int i = 0; i < segments; ++i) {
        float a0 = 2.0f * Math::PI * i / segments, a1 = 2.0f * Math::PI * (i + 1) / segments;
        Vec3 p0(0, std::cos(a0) * radius, std::sin(a0) * radius), p1(0, std::cos(a1) * radius, std::sin(a1) * radius);
        Vec3 l0 = center + p0 + Vec3(-hx, 0, 0), l1 = center + p1 + Vec3(-hx, 0, 0);
        Vec3 r0 = center + p0 + Vec3(hx, 0, 0), r1 = center + p1 + Vec3(hx, 0, 0);
        // Smooth side normals: the tread reads round even with few segments.
        uint32_t base = uint32_t(data.positions.size());
        data.positions.insert(data.positions.end(), {l0, r0, r1, l1});
        // p0 and p1 carry neither the centre nor the x offset, so normalizing them gives the
        // outward radial direction.
        Vec3 n0 = Math::Normalize(p0), n1 = Math::Normalize(p1);
        data.normals.insert(data.normals.end(), {n0, n0, n1, n1});
        for (int k = 0; k < 4; ++k) data.colors.push_back(side);
        // The last segment has vertices of its own and ends at u = 1 instead of wrapping to 0:
        // with 4 segments it runs from 0.75 to 1.
        float u0 = float(i) / segments, u1 = float(i + 1) / segments;
        data.uv[0].insert(data.uv[0].end(), {Vec2(u0, 0), Vec2(u0, 1), Vec2(u1, 1), Vec2(u1, 0)});
        auto& s = data.submeshes[size_t(std::clamp(submesh, 0, int(data.submeshes.size()) - 1))];
        // Order chosen so the face looks outwards (clockwise seen from outside).
        s.insert(s.end(), {base, base + 3, base + 2, base, base + 2, base + 1});
        Triangle(center + Vec3(hx, 0, 0), r0, r1, cap, submesh);
        // The rim points are swapped compared with the other cap, so this normal comes out along
        // -x and that one along +x.
        Triangle(center + Vec3(-hx, 0, 0), l1, l0, cap, submesh);
    }
}

void MeshBuilder::Plane(const Vec3& c, float sx, float sz, const Color& color, float uvScale, int submesh, int divisions) {
    divisions = std::max(1, divisions);
    const float cx = sx / divisions, cz = sz / divisions;
    const Vec3 origin = c - Vec3(sx * 0.5f, 0, sz * 0.5f);
    for (int i = 0; i < divisions; ++i)
        for (int j = 0; j < divisions; ++j) {
            Vec3 a = origin + Vec3(cx * i, 0, cz * j);
            uint32_t base = uint32_t(data.positions.size());
            // Going z+ first and then x+ makes the cell wind the same way as Quad, facing up. Two
            // divisions give 4 cells and 16 vertices.
            Vec3 p[4] = {a, a + Vec3(0, 0, cz), a + Vec3(cx, 0, cz), a + Vec3(cx, 0, 0)};
            for (const Vec3& q : p) {
                data.positions.push_back(q);
                data.normals.push_back(Vector3::up);
                data.colors.push_back(color);
                data.uv[0].push_back(Vec2(q.x, q.z) * uvScale);  // world-anchored: neighbouring planes tile on
            }
            auto& s = data.submeshes[size_t(std::clamp(submesh, 0, int(data.submeshes.size()) - 1))];
            s.insert(s.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
}

}  // namespace vantor
