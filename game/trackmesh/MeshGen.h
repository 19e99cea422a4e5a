#pragma once
#include <memory>

#include "engine/core/MeshData.h"
#include "engine/scene/Component.h"

namespace vantor {

// Builds the ring-target finish platform: concentric rings joined by spokes, with the
// bands between them, as four submeshes (two ring groups, two band groups) so the
// platform's four material slots colour them alternately.
class MeshGen : public Component {
public:
    std::shared_ptr<const MeshData> sampleBarMesh;
    float height = 0.5f;
    float width = 0.25f;
    float bar = 0.3f;
    float r1 = 2, r2 = 4, r3 = 6, r4 = 8, r5 = 10, r6 = 12, r7 = 14, r8 = 16;
    int s1 = 24, s2 = 24, s3 = 24, s4 = 24, s5 = 24, s6 = 24, s7 = 24, s8 = 24;
    int b1 = 24, b2 = 24, b3 = 24, b4 = 24, b5 = 24, b6 = 24, b7 = 24;

    // The generated platform mesh (what the node's renderer and collider show).
    std::shared_ptr<MeshData> mesh;

    // Authoring edit: rebuilds `mesh`.
    void Generate();

    static MeshData Ring(float r, float w, float h, int n);
    static MeshData Band(float r, float w, int n);
    static MeshData Spokes(const MeshData* bar, float radius, float length, float w, float h, int n);
    MeshData DoubleRing(float a, float c, int k1, int k2, int kb) const;
};

}  // namespace vantor
