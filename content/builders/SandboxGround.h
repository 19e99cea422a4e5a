#pragma once
// The sandbox test ground: a field with a straight road, a ramp, a banked half-circle, a
// loop and a wall, built as static meshes. The same mesh data can feed colliders.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/MeshData.h"
#include "engine/math/Math.h"

namespace vantor {

class Engine;
class SceneObject;

struct SandboxPiece {
    std::string name;
    std::shared_ptr<MeshData> mesh;  // world coordinates
    enum Surface { Grass, Asphalt, Painted, PaintedTwoSided } surface = Painted;
    bool drivable = true;  // false for decoration (trees) that cars pass through
    bool castShadows = true;
};

struct SandboxLayout {
    float roadHalfWidth = 6.0f;
    float rampStart = 70.0f, rampLength = 20.0f, rampHeight = 3.5f, rampHalfWidth = 4.0f;
    Vec3 curveCentre{45.0f, 0.0f, 200.0f};
    float curveRadius = 45.0f, curveBankDegrees = 22.0f;
    Vec3 loopBottom{90.0f, 0.0f, 100.0f};  // the return road runs along -z through it
    float loopRadius = 14.0f, loopHalfWidth = 3.0f, loopSideShift = 8.0f;
    Vec3 wallCentre{-25.0f, 1.5f, 60.0f};
    Vec3 wallSize{1.0f, 3.0f, 40.0f};
    Vec3 start{0.0f, 0.0f, 0.0f};  // car start, facing +z
};

// The pieces of the ground in world coordinates.
std::vector<SandboxPiece> BuildSandboxPieces(const SandboxLayout& layout = {});
// Creates the scene: one static renderer per piece (with a mesh collider on groundLayer for
// the drivable ones), the sun, fog and sky settings on the engine's Renderer (when there is
// one). Returns the ground's root object.
SceneObject* CreateSandboxGround(Engine& engine, int groundLayer, const SandboxLayout& layout = {});
}  // namespace vantor
