#pragma once
// Car templates from content/cars/*.json: each file describes one car (identity, look for
// the renderer, body, wheels and tuning) and becomes a named template of the engine.
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "engine/physics/WheelCollider.h"
#include "game/core/UserData.h"

namespace vantor {

class Engine;
class SceneObject;

struct VelkCarLook {
    std::string silhouette;        // hatchback, muscle, rally, pickup, supercar, buggy, van, coupe, ...
    Color paint{1, 1, 1, 1};
    Color accent{0.1f, 0.1f, 0.1f, 1};
    Vec3 bodySize{1.8f, 1.3f, 4.2f};  // width, height, length of the body shape (metres)
    float cabinLength = 0.45f;     // share of the body length taken by the cabin
    float cabinHeight = 0.45f;     // share of the body height taken by the cabin
    float wheelRadius = 0.34f;     // visual wheel
    float wheelWidth = 0.25f;
};

struct VelkCarTuningValue {
    std::string field;
    double value = 0.0;
};

struct VelkCarDefinition {
    std::string file;  // where it came from, for messages
    std::string id;
    std::string name;
    int priceCash = 0, priceDiamond = 0, priceAds = 0;
    VelkCarLook look;

    float mass = 1200.0f;
    float angularDrag = 0.05f;
    Vec3 colliderCenter{0.0f, 0.55f, 0.0f};
    Vec3 colliderSize{1.8f, 0.8f, 4.2f};
    Vec3 com{0.0f, 0.3f, 0.0f};

    // Wheel mounts: x = ±halfTrack, y = mountHeight, z = frontAxle / rearAxle (car frame).
    float halfTrack = 0.8f;
    float frontAxle = 1.35f;
    float rearAxle = -1.3f;
    float mountHeight = 0.45f;
    float wheelRadius = 0.34f;
    float wheelDamper = 6000.0f;
    float wheelTargetPosition = 0.5f;
    float wheelDampingRate = 0.25f;
    float forceAppPointDistance = 0.1f;
    WheelFrictionCurve forwardFriction{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    WheelFrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};

    // Engine sound clips by name (the sound bank's names).
    std::string engineStartClip = "engine_start";
    std::string engineOnClip = "engine_on";
    std::string engineOffClip = "engine_off";
    std::string engineIdleClip = "engine_idle";

    // Controller fields by name (checked against the known set when read).
    std::vector<VelkCarTuningValue> tuning;

    // Where the character gets in and sits (car frame). Absent ones are worked out from the
    // body's shape; a car file's "interior" block sets them by hand.
    struct Interior {
        bool hasDoorHinge = false, hasEntryPoint = false, hasSeatPoint = false, hasSteeringWheelPoint = false;
        Vec3 doorHinge{0.0f}, entryPoint{0.0f}, seatPoint{0.0f}, steeringWheelPoint{0.0f};
        float doorLength = 0.0f;  // 0 = from the shape
    } interior;

    // The car's default customization record ("customize"; the paint defaults to the
    // look's paint). Its ids are checked against the catalogue when the catalogue loads.
    CarCustomizeProperty customize;
};

// Reads and checks one car file; its id must be its file name. On failure returns false
// with "file: field: problem".
bool LoadVelkCarDefinition(const std::string& path, VelkCarDefinition& out, std::string& error);
// "car_" and then letters, digits, '_' or '-': a name in the cars folder, never a path.
bool IsVelkCarId(const std::string& id);
// The car of that id from the cars folder (an id that is not one fails without reading).
bool LoadVelkCarById(const std::string& id, VelkCarDefinition& out, std::string& error);
// Every content/cars/car_*.json in dir, sorted by id; errors collected per file.
std::vector<VelkCarDefinition> LoadVelkCarDefinitions(const std::string& dir, std::vector<std::string>& errors);
// Parses a car file's text (tests); file names the source in messages.
bool ParseVelkCarDefinition(const std::string& text, const std::string& file, VelkCarDefinition& out, std::string& error);

// Fills root with the car: rigid body and controller on the root, the body collider tagged
// "Vehicle", the "COM" marker, four wheel objects with wheel colliders and the visual wheels.
void BuildVelkCar(SceneObject& root, const VelkCarDefinition& def);
// The spark effects the cars' settings name ("ContactSpark", "SlidingSpark").
void RegisterVelkEffectTemplates(Engine& engine);
// Registers one template per car under its id.
void RegisterVelkCarTemplates(Engine& engine, const std::vector<VelkCarDefinition>& defs);
// The cars of the content folder; false (with every problem listed) when any file is bad.
bool RegisterVelkCarTemplatesFromContent(Engine& engine, std::string& error);
// Folder of the car files.
std::string VelkCarContentDir();

// Reads content/cars/vehicle_settings.json into the shared Velk_Settings and the ground-
// material table (entries keyed by VelkGroundMaterials::Material(name)). On failure both
// keep their defaults and error says "file: field: problem".
bool LoadVelkVehicleSettings(const std::string& path, std::string& error);
bool ParseVelkVehicleSettings(const std::string& text, const std::string& file, std::string& error);
// What every scene does before it makes a car: the shared settings and ground materials
// back to their defaults, then the content folder's vehicle_settings.json read over them.
bool ResetAndLoadVelkVehicleSettings(std::string& error);

}  // namespace vantor
