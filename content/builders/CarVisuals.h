#pragma once
// Procedural car looks: a low-poly body shaped from the car's numbers (body, cabin with
// windows, bonnet, bumpers, lights, a door line) in its paint colour, and wheels with rim
// and tyre. Everything is vertex-coloured so a whole body is one draw.
#include <string>

#include "engine/core/MeshData.h"
#include "content/builders/VelkCarTemplates.h"
#include "engine/render/Material.h"

namespace vantor {

class SceneObject;

struct CarVisualParams {
    std::string silhouette = "hatchback";  // hatchback, muscle, rally, pickup, supercar, buggy, van, coupe, hypercar
    Color paint{1, 0.3f, 0.25f, 1};
    Color accent{0.1f, 0.1f, 0.1f, 1};
    Vec3 bodySize{1.8f, 1.3f, 4.2f};  // width, height, length
    float cabinLength = 0.45f;        // share of the length
    float cabinHeight = 0.45f;        // share of the height
    float wheelRadius = 0.34f;
    float wheelWidth = 0.25f;
    // Wheel centres in the car's frame (front left, front right, rear left, rear right);
    // used to cut the body's wheel arches at the right places.
    float halfTrack = 0.8f, frontAxle = 1.3f, rearAxle = -1.3f;
};

// Body mesh in the car's frame: origin on the ground under the body's centre, +z forward.
MeshData BuildCarBodyMesh(const CarVisualParams& p);
// Wheel mesh centred on its axle, axle along x; spokes make the spin visible.
MeshData BuildWheelMesh(float radius, float width, const Color& rim, const Color& tyre);

// The shared vertex-colour material of car bodies and wheels (slightly glossy).
MaterialPtr CarPaintMaterial();

// Adds the body under root ("Body") and a wheel mesh to each of the four wheel objects
// (any may be null). Returns the body object.
SceneObject* AttachCarVisuals(SceneObject& root, const CarVisualParams& p, SceneObject* const wheels[4]);

// The look of a car as the visuals builder wants it, from the car's content entry.
CarVisualParams CarVisualParamsFromSpec(const VelkCarDefinition& spec);

}  // namespace vantor
