#pragma once
#include "engine/spline/SplineMesh.h"

namespace vantor {

// Game-side hook on a track piece's sweep: rewrites the freshly built mesh in place.
class MeshGeneratorOverrider : public SplineMeshModifier {
public:
    void ModifyMesh(SplineMesh& meshGenerator) override = 0;
};

}  // namespace vantor
