#pragma once
// Procedural car looks: a low-poly body shaped from the car's numbers (body, cabin with
// windows, bonnet, bumpers, lights, door seams, seat and steering wheel, and the parts that
// set each silhouette apart), the wheel-set rims and tires, and the generated decal and
// sidewall images of the catalogue.
//
// The body has three submeshes: 0 is the paint (vertex colours are shade factors that the
// car paint program multiplies with "_MainColor", with the decal image on top), 1 is the
// trim (lights, bumpers, interior) in its own colours, 2 the tinted window glass.
#include <string>

#include "content/builders/VelkCarTemplates.h"
#include "engine/core/MeshData.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

namespace vantor {

class SceneObject;

struct CarVisualParams {
    // hatchback, muscle, rally, pickup, supercar, buggy, van, coupe, hypercar, roadster, suv
    std::string silhouette = "hatchback";
    Color paint{1, 0.3f, 0.25f, 1};
    Color accent{0.1f, 0.1f, 0.1f, 1};
    Vec3 bodySize{1.8f, 1.3f, 4.2f};  // width, height, length
    float cabinLength = 0.45f;        // share of the length
    float cabinHeight = 0.45f;        // share of the height
    float wheelRadius = 0.34f;
    float wheelWidth = 0.25f;
    // Wheel centres in the car's frame; the arches are cut at these places.
    float halfTrack = 0.8f, frontAxle = 1.3f, rearAxle = -1.3f;
};

// Body mesh in the car's frame: origin on the ground under the body's centre, +z forward.
MeshData BuildCarBodyMesh(const CarVisualParams& p);

// Where the character gets in and sits, from the body's shape (car frame, origin as above).
struct CarInteriorPoints {
    Vec3 doorHinge, entryPoint, seatPoint, steeringWheelPoint;
    float doorLength = 1.0f, steeringWheelRadius = 0.18f;
    Vec3 leftHandTarget, rightHandTarget, leftFootTarget, rightFootTarget;
    // The inside of the cabin's roof (its underside) over the driver, and the half width of
    // the roof there: a seated head stays below and within it.
    // Open cars (roadsters) have no roof over the driver.
    float roofInside = 1.0f, roofHalfWidth = 0.6f;
    bool hasRoof = true;
};
CarInteriorPoints ComputeCarInterior(const CarVisualParams& p);

// The two materials of a body: paint (the "car_paint" program) and trim (lit, vertex colours).
MaterialPtr CarPaintMaterial();
MaterialPtr CarTrimMaterial();
// Window glass: lit, blended over what is behind it (vertex colour alpha is the tint).
MaterialPtr CarGlassMaterial();
// Rims and tires: lit, vertex colour times "_Color" times "_MainTex".
MaterialPtr CarWheelMaterial();

// Adds the body mesh under the car's "Body" object (created when missing), lifted by
// groundOffset. Returns the renderer's object.
SceneObject* AttachCarBody(SceneObject& root, const CarVisualParams& p, float groundOffset);

// The look of a car as the visuals builder wants it, from the car's content entry.
CarVisualParams CarVisualParamsFromSpec(const VelkCarDefinition& spec);

// --- Wheel sets, rims, tires, decals ---

struct WheelSetDesign {
    std::string style = "spokes";  // spokes, split, disc, star, turbine, mesh, deep, offroad
    int spokes = 5;
    float radius = 0.34f, width = 0.25f;
    float rimShare = 0.64f;  // rim radius / tire radius
};
MeshData BuildRimMesh(const WheelSetDesign& d);
MeshData BuildTireMesh(const WheelSetDesign& d);
// Fills root as a wheel-set object: WheelVisual, "Rim" first child, "Tire" second child.
void BuildWheelSetObject(SceneObject& root, const WheelSetDesign& d);

// Sidewall and tread image of a tire: rubber colour with the given pattern
// (plain, whitewall, redline, letters, stripe, block).
TexturePtr MakeTireTexture(const std::string& pattern, const Color& rubber, const Color& mark);
// Decal image: alpha is the shape, colour the decal's own shading (tinted by "_DecalColor").
// Laid out in three bands: left side, right side, top (see BuildCarBodyMesh).
TexturePtr MakeDecalTexture(const std::string& pattern, int number = 7);
const std::vector<std::string>& DecalPatterns();
const std::vector<std::string>& TirePatterns();
const std::vector<std::string>& WheelStyles();

}  // namespace vantor
