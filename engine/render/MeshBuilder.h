#pragma once
#include "engine/core/MeshData.h"

namespace vantor {

// Builds simple shapes into a MeshData (clockwise front faces, flat normals per face).
class MeshBuilder {
public:
    MeshData data;
    explicit MeshBuilder(int submeshCount = 1) { data.submeshes.resize(size_t(std::max(1, submeshCount))); }

    // Quad a-b-c-d clockwise seen from the front.
    void Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Color& color, int submesh = 0,
              const Vec2& uvScale = Vec2(1.0f));
    void Triangle(const Vec3& a, const Vec3& b, const Vec3& c, const Color& color, int submesh = 0);
    // Box of size around center, turned by rotation.
    void Box(const Vec3& center, const Vec3& size, const Color& color, const Quat& rotation = Math::Identity(), int submesh = 0,
             float uvPerMetre = 0.0f);
    // Eight corners in the order: bottom (y-) z- x-, z- x+, z+ x+, z+ x-; then top the same.
    // Lets bodies taper (a cabin narrower at the top).
    void Hexahedron(const Vec3 corners[8], const Color& color, int submesh = 0);
    // Cylinder along the local x axis (a wheel), centred, with caps.
    void CylinderX(const Vec3& center, float radius, float width, int segments, const Color& side, const Color& cap, int submesh = 0);
    // Flat grid at center's height of size x by z metres in divisions x divisions cells, uv
    // in metres times uvScale. Cells keep per-vertex effects (fog) smooth on big surfaces.
    void Plane(const Vec3& center, float sizeX, float sizeZ, const Color& color, float uvScale = 1.0f, int submesh = 0,
               int divisions = 1);
};

}  // namespace vantor
