#pragma once
// A level as read from content/levels/NN.json: everything the level builder needs to lay
// the track object (pieces, platforms, volumes, sea or sky, sun, intro shots) and the
// driving line the autopilot follows.
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "engine/math/Math.h"
#include "game/session/LevelDevices.h"

namespace vantor {

enum class PieceKind {
    Road,        // open asphalt road with kerbs over a slab
    WalledRoad,  // asphalt with barriers and side walls dropped to a depth
    Tube,        // striped tube the car drives through
    Loop,        // vertical loop, generated from its parameters
    Spiral,      // corkscrew on a helix, generated from its parameters
    Metal,       // metal plate with lips
    Rainbow,     // metal plate coloured segment by segment
    Gutter,      // half-pipe
    DotTrack,    // dotted surface between two rails
};

// Name used in the files ("road", "walled_road", ...); false for an unknown name.
bool PieceKindFromName(const std::string& name, PieceKind& out);
const char* PieceKindName(PieceKind kind);

struct LevelPoint {
    Vec3 position{0.0f};
    Vec3 normal{0.0f, 1.0f, 0.0f};
    float size = 1.0f;
};

// A controller value: flag, number, colour, 2- or 4-vector, word, or colour list.
using ControlValue = std::variant<bool, float, Color, Vec2, Vec4, std::string, std::vector<Color>>;

struct LoopShape {
    Vec3 entry{0.0f};  // where the car enters at the bottom
    float yaw = 0.0f;  // heading at the entry, degrees
    float radius = 12.0f;
    float sideShift = 8.0f;  // sideways offset of the exit, so the loop passes itself
    float leadIn = 12.0f;    // straight run before and after the circle
    // Length over height: above 1 the bottom and top ease (radius * stretch^2) but the
    // sides, where the car is still fast, tighten to radius / stretch; a car entering at
    // about 100 km/h rides a plain circle (1) best.
    float stretch = 1.0f;
};

struct SpiralShape {
    Vec3 origin{0.0f};  // the helix axis starts here
    Vec3 euler{0.0f};   // node rotation; the helix runs along its forward axis
    float radius = 10.0f;
    float heightFallOff = 10.0f;
    float startAngle = -90.0f;  // -90 puts the first point at the bottom, normal up
    float deltaAngle = 20.0f;
    int pointCount = 19;
};

struct PieceData {
    std::string name;
    PieceKind kind = PieceKind::Road;
    std::vector<LevelPoint> points;  // empty for loop and spiral until built
    bool closed = false;
    float width = 10.0f;  // half width in metres
    int segments = 0;     // 0: one segment per ~8 m
    bool pillars = true;  // support pillars down to the sea
    LoopShape loop;
    SpiralShape spiral;
    // Driving-aid switches along the piece (the car follows the line with gravity to the
    // track while inside): loops, spirals and tubes turn them on by default.
    bool followPath = false;
    std::map<std::string, ControlValue> controller;

    float Number(const std::string& key, float fallback) const;
    Color ColorValue(const std::string& key, const Color& fallback) const;
    Vec2 Vector2(const std::string& key, const Vec2& fallback) const;
    bool Flag(const std::string& key, bool fallback) const;
    std::string Word(const std::string& key, const std::string& fallback) const;
    std::vector<Color> Colors(const std::string& key) const;
};

struct BoxVolume {
    Vec3 position{0.0f};
    float yaw = 0.0f;
    Vec3 size{1.0f};
};

// A camera hint: while the car is inside the box the chase camera changes how it follows.
//  "groundedNormal": the camera's loop mode becomes `active` (it then leans with the road under
//     the wheels) and, with `restoreOnExit`, goes back on leaving.
//  "pitch": the look pitch at speed rises by `addedValue` degrees while the car is inside.
//  "lookPitch": the same tilt, triggered by the camera rig itself passing through the box.
//  "placement": the camera sits at `distance`, `side`, `height` (collision `collisionEnabled`)
//     inside, and goes back to where it was on leaving.
//  "spiral": a sphere of `radius` round a path the car follows; the camera leans with the
//     path's up the nearer the car is to the middle (`blendingPower` shapes the blend).
enum class CameraVolumeKind { GroundedNormal, Pitch, LookPitch, Placement, Spiral };

struct CameraVolumeData {
    std::string kind = "groundedNormal";
    CameraVolumeKind type = CameraVolumeKind::GroundedNormal;
    BoxVolume box;  // a spiral uses box.position only
    bool active = true;
    bool restoreOnExit = true;
    float addedValue = 0.0f;
    float distance = 6.0f, side = 0.0f, height = 3.0f;
    bool collisionEnabled = false;
    float radius = 10.0f, blendingPower = 1.0f;
};

// A slow-down zone: a car crossing the box along its length is braked from its entry speed
// down to `maxSpeed` (km/h) by the far end.
struct SlowdownVolumeData {
    BoxVolume box;
    float maxSpeed = 60.0f;
};

struct SpawnData {
    Vec3 position{0.0f};
    float yaw = 0.0f;
    float characterSpacing = 2.0f;
    float carBackOffset = 4.0f;
    float carPlaceRadius = 12.0f;
    float carSpacingAngle = 12.0f;
};

struct StartPlatformData {
    Vec3 position{0.0f};  // top centre of the platform
    float yaw = 0.0f;
    Vec2 size{40.0f, 60.0f};  // width, length
    Color colorA = Color::White(), colorB = Color::White();
    Color arrowColorA = Color::White(), arrowColorB = Color::White();
    SpawnData spawn;
};

struct FinishPlatformData {
    Vec3 position{0.0f};  // top centre of the ring target
    float radius = 16.0f;
    Color colorA = Color::White(), colorB = Color::White();
    BoxVolume volume;  // the finish trigger, relative to the platform
};

struct EnvironmentData {
    bool sky = false;  // sky world with fall-out planes instead of the sea
    float seaLevel = 0.0f;
    Color seaColor{0.1f, 0.7f, 0.75f};
    Color skyTop{0.25f, 0.5f, 0.95f}, skyHorizon{0.75f, 0.88f, 1.0f};
    float fogDensity = 0.002f;
};

struct SunData {
    Vec3 euler{50.0f, -30.0f, 0.0f};
    Color color{1.0f, 0.96f, 0.88f};
    float intensity = 1.1f;
};

struct IntroShot {
    Vec3 position{0.0f};
    Vec3 lookAt{0.0f};
    float duration = 2.0f;
};

struct DrivingPoint {
    Vec3 position{0.0f};
    float speed = 80.0f;  // km/h to hold from this point on
};

struct LevelData {
    std::string file;  // where it was read from
    int number = 0;    // the track number: NN of the file NN.json (0 when not from a level folder)
    std::string name;
    float parTime = 60.0f;
    int resetCount = 3;
    int rewardDiamond = 0;
    EnvironmentData environment;
    SunData sun;
    StartPlatformData start;
    FinishPlatformData finish;
    std::vector<PieceData> pieces;
    std::vector<BoxVolume> checkpoints;
    std::vector<BoxVolume> falloutPlanes;
    std::vector<CameraVolumeData> cameraVolumes;
    std::vector<SlowdownVolumeData> slowdownVolumes;
    std::vector<IntroShot> introShots;
    std::vector<DrivingPoint> drivingLine;
    LevelDevices devices;  // boosters, rotators, launchers, moving decoration
};

}  // namespace vantor
