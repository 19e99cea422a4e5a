/*
 * Turns JSON car files into definitions and those into car objects, and loads the vehicle
 * settings. Text goes through ParseCarText, then through field checks that report the first
 * problem as a CarError; the public parse functions turn that into a false result and a message
 * starting with the file. A definition or the global settings are replaced only after the whole
 * file has passed. Registering a definition stores a copy in a template callback, and BuildVelkCar
 * runs when that template is used. RegisterVelkCarTemplatesFromContent runs the whole path for the
 * content folder.
 */
#include "content/builders/VelkCarTemplates.h"

#include "content/builders/CheckedJsonFields.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/BoundedFile.h"
#include "engine/core/JsonFileList.h"
#include "engine/core/ContentDir.h"
#include "engine/core/JsonText.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Layers.h"
#include "game/vehicle/CarBlobShadow.h"
#include "engine/time/Engine.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/ParticleSystem.h"
#include "game/vehicle/SparkSlidingParticle.h"
#include "game/vehicle/VelkCarData.h"
#include "game/vehicle/VelkGroundMaterials.h"
#include "game/vehicle/Velk_Settings.h"
#include "game/vehicle/Velk_CarController.h"
#include "game/vehicle/Velk_WheelCollider.h"

namespace vantor {

using nlohmann::json;

namespace {

// 262144 bytes. The same limit guards the file read, the text handed to the parser and the parser
// itself, so text that did not come from a file is bounded too.
constexpr size_t kMaxFileBytes = 256 * 1024;
// The layouts read here nest three deep at most, for example root, wheels, forwardFriction, so
// this bounds odd input without touching real files.
constexpr int kMaxDepth = 16;

using CarError = FieldProblem;

// The shared strict read (duplicate keys, places of syntax errors, sizes); "file: field: problem".
bool ParseCarText(const std::string& text, const std::string& file, json& root, std::string& error) {
    JsonTextOptions limits;
    limits.maxBytes = kMaxFileBytes;
    limits.maxDepth = kMaxDepth;
    JsonTextError bad;
    if (ParseJsonText(text, root, bad, limits)) return true;
    // A problem without a path is reported as "file: problem", so no empty field name appears
    // between the colons.
    error = file + ": " + (bad.path.empty() ? std::string() : bad.path + ": ") + bad.problem;
    return false;
}

// Clips are named; the sound bank makes the sound when a source is heard.
AudioClipRef VelkClip(const std::string& name) {
    // An empty name means no clip and gives null. Each call makes a new clip object, so two uses
    // of one name are equal in content but not the same pointer.
    return name.empty() ? nullptr : std::make_shared<VelkAudioClip>(VelkAudioClip{name, 1.0f});
}

using Reader = CheckedJsonFields;

// A curve is replaced as a whole, not merged: when the key is absent the fallback is returned
// untouched, and when it is present none of the fallback's numbers are used. Only stiffness has a
// usable default, 1.
WheelFrictionCurve ReadFriction(const json& parent, const std::string& path, const std::string& key,
                                const WheelFrictionCurve& fallback) {
    if (!parent.contains(key)) return fallback;
    // The outer reader only finds the nested object and its path; the inner one does the field
    // checks, so its messages name the full place.
    Reader r0(parent, path);
    Reader r(r0.Object(key), r0.Where(key));
    r.OnlyKeys({"extremumSlip", "extremumValue", "asymptoteSlip", "asymptoteValue", "stiffness"});
    WheelFrictionCurve c;
    c.extremumSlip = r.Number("extremumSlip", 0.01f, 5.0f, true, 0);
    c.extremumValue = r.Number("extremumValue", 0.01f, 10.0f, true, 0);
    c.asymptoteSlip = r.Number("asymptoteSlip", 0.01f, 10.0f, true, 0);
    c.asymptoteValue = r.Number("asymptoteValue", 0.0f, 10.0f, true, 0);
    c.stiffness = r.Number("stiffness", 0.0f, 10.0f, false, 1.0f);
    // The two slip ranges overlap, so each value can be valid alone and the pair still wrong.
    // Slips of 0.4 and 0.4 are refused, as the curve needs a stretch between its peak and its
    // tail.
    if (c.asymptoteSlip <= c.extremumSlip) r.Fail("asymptoteSlip", "must be larger than extremumSlip");
    return c;
}

// Controller fields that a car file may set, with the range that still makes a drivable car.
struct TuningField {
    const char* name;
    enum Kind { Float, Int, Bool } kind;
    // Both bounds are inclusive and are tested for Float and Int. For Bool only the JSON type is
    // tested, and the 0 and 1 in the table are not read.
    float lo, hi;
};
// This table decides which names a file may use, while ApplyTuning decides what they do. A new
// field needs an entry in both: without one here the file is refused, and without a branch there
// the value is accepted but has no effect.
const TuningField kTuning[] = {
    {"engineTorque", TuningField::Float, 1, 100000},
    {"brakeTorque", TuningField::Float, 0, 100000},
    {"maxspeed", TuningField::Float, 10, 600},
    {"totalGears", TuningField::Int, 1, 10},
    {"gearShiftingDelay", TuningField::Float, 0, 3},
    {"gearShiftingThreshold", TuningField::Float, 0.1f, 1},
    {"clutchInertia", TuningField::Float, 0, 1},
    {"maxEngineRPM", TuningField::Float, 1000, 20000},
    {"minEngineRPM", TuningField::Float, 100, 10000},
    {"engineInertia", TuningField::Float, 0.01f, 10},
    {"steerAngle", TuningField::Float, 1, 70},
    {"highspeedsteerAngle", TuningField::Float, 1, 70},
    {"highspeedsteerAngleAtspeed", TuningField::Float, 1, 600},
    {"antiRollFrontHorizontal", TuningField::Float, 0, 100000},
    {"antiRollRearHorizontal", TuningField::Float, 0, 100000},
    {"antiRollVertical", TuningField::Float, 0, 100000},
    {"downForce", TuningField::Float, 0, 100000},
    {"stability", TuningField::Float, 0, 10},
    {"stabilitySpeed", TuningField::Float, 0, 100000},
    {"ABSThreshold", TuningField::Float, 0, 5},
    {"TCSStrength", TuningField::Float, 0, 5},
    {"ESPThreshold", TuningField::Float, 0, 5},
    {"ESPStrength", TuningField::Float, 0, 5},
    {"steerHelperLinearVelStrength", TuningField::Float, 0, 1},
    {"steerHelperAngularVelStrength", TuningField::Float, 0, 1},
    {"tractionHelperStrength", TuningField::Float, 0, 1},
    {"NoSConsumption", TuningField::Float, 0, 1000},
    {"turboLevelMultiplier", TuningField::Float, 0, 10},
    {"currentTurboLevel", TuningField::Int, 0, 3},
    {"useNOS", TuningField::Bool, 0, 1},
    {"useTurbo", TuningField::Bool, 0, 1},
    {"ABS", TuningField::Bool, 0, 1},
    {"TCS", TuningField::Bool, 0, 1},
    {"ESP", TuningField::Bool, 0, 1},
    {"steeringHelper", TuningField::Bool, 0, 1},
    {"tractionHelper", TuningField::Bool, 0, 1},
    {"applyCounterSteering", TuningField::Bool, 0, 1},
    {"useRevLimiter", TuningField::Bool, 0, 1},
    {"useClutchMarginAtFirstGear", TuningField::Bool, 0, 1},
    {"autoReverse", TuningField::Bool, 0, 1},
    {"permanentGas", TuningField::Bool, 0, 1},
    {"useDamage", TuningField::Bool, 0, 1},
    {"meshDeformable", TuningField::Bool, 0, 1},
    {"damageMultiplier", TuningField::Float, 0, 10},
    {"damageRadius", TuningField::Float, 0.05f, 3},
    {"maximumDamage", TuningField::Float, 0, 2},
    {"minimumCollisionForce", TuningField::Float, 0, 100},
    {"randomizeVertices", TuningField::Float, 0, 10},
};

// Each value arrives as a double whatever its kind, and the branch picks the form its member
// needs. The cast to int loses nothing, because Int fields were checked to be whole numbers in
// ReadDefinition. A name without a branch is passed over silently.
void ApplyTuning(Velk_CarController& c, const std::string& field, double v) {
    float f = static_cast<float>(v);
    bool b = v != 0.0;
    int i = static_cast<int>(v);
    if (field == "engineTorque") c.engineTorque = f;
    else if (field == "brakeTorque") c.brakeTorque = f;
    else if (field == "maxspeed") c.maxspeed = f;
    else if (field == "totalGears") c.totalGears = i;
    else if (field == "gearShiftingDelay") c.gearShiftingDelay = f;
    else if (field == "gearShiftingThreshold") c.gearShiftingThreshold = f;
    else if (field == "clutchInertia") c.clutchInertia = f;
    else if (field == "maxEngineRPM") c.maxEngineRPM = f;
    else if (field == "minEngineRPM") c.minEngineRPM = f;
    else if (field == "engineInertia") c.engineInertia = f;
    else if (field == "steerAngle") c.steerAngle = f;
    else if (field == "highspeedsteerAngle") c.highspeedsteerAngle = f;
    else if (field == "highspeedsteerAngleAtspeed") c.highspeedsteerAngleAtspeed = f;
    else if (field == "antiRollFrontHorizontal") c.antiRollFrontHorizontal = f;
    else if (field == "antiRollRearHorizontal") c.antiRollRearHorizontal = f;
    else if (field == "antiRollVertical") c.antiRollVertical = f;
    else if (field == "downForce") c.downForce = f;
    else if (field == "stability") c.stability = f;
    else if (field == "stabilitySpeed") c.stabilitySpeed = f;
    else if (field == "ABSThreshold") c.ABSThreshold = f;
    else if (field == "TCSStrength") c.TCSStrength = f;
    else if (field == "ESPThreshold") c.ESPThreshold = f;
    else if (field == "ESPStrength") c.ESPStrength = f;
    else if (field == "steerHelperLinearVelStrength") c.steerHelperLinearVelStrength = f;
    else if (field == "steerHelperAngularVelStrength") c.steerHelperAngularVelStrength = f;
    else if (field == "tractionHelperStrength") c.tractionHelperStrength = f;
    else if (field == "NoSConsumption") c.NoSConsumption = f;
    else if (field == "turboLevelMultiplier") c.turboLevelMultiplier = f;
    else if (field == "currentTurboLevel") c.currentTurboLevel = i;
    else if (field == "useNOS") c.useNOS = b;
    else if (field == "useTurbo") c.useTurbo = b;
    else if (field == "ABS") c.ABS = b;
    else if (field == "TCS") c.TCS = b;
    else if (field == "ESP") c.ESP = b;
    else if (field == "steeringHelper") c.steeringHelper = b;
    else if (field == "tractionHelper") c.tractionHelper = b;
    else if (field == "applyCounterSteering") c.applyCounterSteering = b;
    else if (field == "useRevLimiter") c.useRevLimiter = b;
    else if (field == "useClutchMarginAtFirstGear") c.useClutchMarginAtFirstGear = b;
    else if (field == "autoReverse") c.autoReverse = b;
    else if (field == "permanentGas") c.permanentGas = b;
    else if (field == "useDamage") c.useDamage = b;
    else if (field == "meshDeformable") c.meshDeformable = b;
    else if (field == "damageMultiplier") c.damageMultiplier = f;
    else if (field == "damageRadius") c.damageRadius = f;
    else if (field == "maximumDamage") c.maximumDamage = f;
    else if (field == "minimumCollisionForce") c.minimumCollisionForce = f;
    else if (field == "randomizeVertices") c.randomizeVertices = f;
}

// Fills the definition in place and throws at the first problem, so it can be left half filled;
// the caller therefore passes a scratch object. The look section must be read before customize,
// which takes its main colour from the paint.
void ReadDefinition(const json& root, VelkCarDefinition& s) {
    // Checked before a reader is made, because a file may be valid JSON and still hold a list or a
    // bare number at the top.
    if (!root.is_object()) throw CarError{"the file must hold one JSON object"};
    Reader r(root, "");
    r.OnlyKeys({"id", "name", "price", "look", "body", "wheels", "sounds", "tuning", "customize", "interior"});
    s.id = r.String("id");
    if (!IsVelkCarId(s.id)) r.Fail("id", "must be \"car_\" followed by letters, digits, '_' or '-'");
    s.name = r.String("name");

    // Without a price section the definition's own defaults stand. Inside the section, an amount
    // that is left out becomes 0.
    if (r.Has("price")) {
        Reader p(r.Object("price"), "price");
        p.OnlyKeys({"cash", "diamond", "ads"});
        s.priceCash = p.Int("cash", 0, 100000000, 0);
        s.priceDiamond = p.Int("diamond", 0, 1000000, 0);
        s.priceAds = p.Int("ads", 0, 1000, 0);
    }

    {
        Reader l(r.Object("look"), "look");
        l.OnlyKeys({"silhouette", "paint", "accent", "bodySize", "cabinLength", "cabinHeight", "wheelRadius", "wheelWidth"});
        s.look.silhouette = l.String("silhouette");
        s.look.paint = l.Colour("paint", s.look.paint);
        // The colour read takes a fallback, so a missing paint would pass unnoticed without this
        // test. The accent may be left out and keeps its default.
        if (!l.Has("paint")) l.Fail("paint", "missing");
        s.look.accent = l.Colour("accent", s.look.accent);
        s.look.bodySize = l.Vector("bodySize", 20.0f, true, {});
        // One bad part is enough to refuse the size: 2, 0, 4 fails on its height. The blob shadow
        // is also sized from the width and length.
        if (s.look.bodySize.x <= 0 || s.look.bodySize.y <= 0 || s.look.bodySize.z <= 0)
            l.Fail("bodySize", "width, height and length must be positive");
        s.look.cabinLength = l.Number("cabinLength", 0.05f, 1.0f, false, s.look.cabinLength);
        s.look.cabinHeight = l.Number("cabinHeight", 0.0f, 1.0f, false, s.look.cabinHeight);
        s.look.wheelRadius = l.Number("wheelRadius", 0.1f, 2.0f, false, s.look.wheelRadius);
        s.look.wheelWidth = l.Number("wheelWidth", 0.05f, 1.5f, false, s.look.wheelWidth);
    }

    {
        Reader b(r.Object("body"), "body");
        b.OnlyKeys({"mass", "angularDrag", "colliderCenter", "colliderSize", "com"});
        s.mass = b.Number("mass", 50.0f, 20000.0f, true, 0);
        s.angularDrag = b.Number("angularDrag", 0.0f, 10.0f, false, s.angularDrag);
        s.colliderCenter = b.Vector("colliderCenter", 20.0f, true, {});
        s.colliderSize = b.Vector("colliderSize", 20.0f, true, {});
        // The box collider takes this size as it stands, so a flat or inverted box is stopped
        // here.
        if (s.colliderSize.x <= 0 || s.colliderSize.y <= 0 || s.colliderSize.z <= 0)
            b.Fail("colliderSize", "every size must be positive");
        s.com = b.Vector("com", 20.0f, true, {});
    }

    {
        const json& wj = r.Object("wheels");
        Reader w(wj, "wheels");
        w.OnlyKeys({"halfTrack", "frontAxle", "rearAxle", "mountHeight", "radius", "damper", "targetPosition",
                    "dampingRate", "forceAppPointDistance", "forwardFriction", "sidewaysFriction"});
        s.halfTrack = w.Number("halfTrack", 0.2f, 5.0f, true, 0);
        s.frontAxle = w.Number("frontAxle", -10.0f, 10.0f, true, 0);
        s.rearAxle = w.Number("rearAxle", -10.0f, 10.0f, true, 0);
        // Both axles are positions along z and may be negative, so only their order can be tested.
        // Front 1.3 with rear -1.3 passes; equal values do not.
        if (s.frontAxle <= s.rearAxle) w.Fail("frontAxle", "must lie ahead of rearAxle");
        s.mountHeight = w.Number("mountHeight", -5.0f, 5.0f, true, 0);
        s.wheelRadius = w.Number("radius", 0.1f, 2.0f, true, 0);
        s.wheelDamper = w.Number("damper", 0.0f, 1000000.0f, false, s.wheelDamper);
        s.wheelTargetPosition = w.Number("targetPosition", 0.0f, 1.0f, false, s.wheelTargetPosition);
        s.wheelDampingRate = w.Number("dampingRate", 0.0f, 100.0f, false, s.wheelDampingRate);
        s.forceAppPointDistance = w.Number("forceAppPointDistance", 0.0f, 2.0f, false, s.forceAppPointDistance);
        // The friction reads get the raw wheels object and its name, since ReadFriction makes its
        // own readers and builds the path for its messages from them.
        s.forwardFriction = ReadFriction(wj, "wheels", "forwardFriction", s.forwardFriction);
        s.sidewaysFriction = ReadFriction(wj, "wheels", "sidewaysFriction", s.sidewaysFriction);
    }

    if (r.Has("sounds")) {
        Reader so(r.Object("sounds"), "sounds");
        so.OnlyKeys({"engineStart", "engineOn", "engineOff", "engineIdle"});
        s.engineStartClip = so.String("engineStart", false, s.engineStartClip);
        s.engineOnClip = so.String("engineOn", false, s.engineOnClip);
        s.engineOffClip = so.String("engineOff", false, s.engineOffClip);
        s.engineIdleClip = so.String("engineIdle", false, s.engineIdleClip);
    }

    // Starts from an empty interior, so a car without the section has no points marked as given.
    s.interior = VelkCarDefinition::Interior{};
    if (r.Has("interior")) {
        const json& ij = r.Object("interior");
        Reader in(ij, "interior");
        in.OnlyKeys({"doorHinge", "doorLength", "entryPoint", "seatPoint", "steeringWheelPoint"});
        // The flag keeps a point that was left out apart from one placed at 0, 0, 0, which the
        // vector alone could not show.
        auto point = [&](const char* key, bool& has, Vec3& out) {
            if (!ij.contains(key)) return;
            has = true;
            out = in.Vector(key, 10.0f, true, out);
        };
        point("doorHinge", s.interior.hasDoorHinge, s.interior.doorHinge);
        point("entryPoint", s.interior.hasEntryPoint, s.interior.entryPoint);
        point("seatPoint", s.interior.hasSeatPoint, s.interior.seatPoint);
        point("steeringWheelPoint", s.interior.hasSteeringWheelPoint, s.interior.steeringWheelPoint);
        // The default of 0 lies below the accepted minimum of 0.2, so a length of 0 can only mean
        // that the file gave none.
        s.interior.doorLength = in.Number("doorLength", 0.2f, 3.0f, false, 0.0f);
    }

    s.customize = CarCustomizeProperty{};
    // A car without its own mainColor is painted as its look says. Setting this before the section
    // is read makes the paint the fallback there too.
    s.customize.mainColor = s.look.paint;
    if (r.Has("customize")) {
        const json& cj = r.Object("customize");
        Reader c(cj, "customize");
        c.OnlyKeys({"mainColor", "decorColor", "decalTextureId", "rimId", "tireId", "wheelId", "suspension"});
        s.customize.mainColor = c.Colour("mainColor", s.customize.mainColor);
        s.customize.decorColor = c.Colour("decorColor", s.customize.decorColor);
        s.customize.decalTextureId = c.String("decalTextureId", false, "");
        s.customize.rimId = c.String("rimId", false, s.customize.rimId);
        s.customize.tireId = c.String("tireId", false, s.customize.tireId);
        s.customize.wheelId = c.String("wheelId", false, s.customize.wheelId);
        s.customize.suspension = c.Number("suspension", 0.0f, 1.0f, false, 0.0f);
    }

    // The list holds just the fields that the file names. Those it leaves out keep the
    // controller's defaults when the car is built.
    s.tuning.clear();
    if (r.Has("tuning")) {
        const json& tj = r.Object("tuning");
        for (auto it = tj.begin(); it != tj.end(); ++it) {
            const TuningField* f = nullptr;
            for (const TuningField& k : kTuning)
                if (it.key() == k.name) f = &k;
            std::string where = "tuning." + it.key();
            // Unknown names are refused, not skipped, so that a misspelt field shows up as an
            // error and does not leave a default in force unseen.
            if (!f) throw CarError{where + ": unknown field"};
            const json& v = it.value();
            double d = 0.0;
            if (f->kind == TuningField::Bool) {
                if (!v.is_boolean()) throw CarError{where + ": must be true or false"};
                // Booleans are stored as 1 or 0, so one list of doubles can carry all three kinds;
                // ApplyTuning turns them back by testing for non-zero.
                d = v.get<bool>() ? 1.0 : 0.0;
            } else {
                // The JSON library keeps 5 and 5.0 as different kinds, so 5.0 is refused for an
                // Int field. This test comes before the general one to give the more exact
                // message.
                if (f->kind == TuningField::Int && !v.is_number_integer())
                    throw CarError{where + ": must be a whole number"};
                if (!v.is_number()) throw CarError{where + ": must be a number"};
                d = v.get<double>();
                // Both ends are allowed: totalGears accepts 1 and 10 but not 11. Written as a
                // negated test, it would also refuse a value that is not a number.
                if (!(d >= f->lo && d <= f->hi)) {
                    std::ostringstream m;
                    m << where << ": must lie in " << f->lo << " .. " << f->hi << " (is " << d << ")";
                    throw CarError{m.str()};
                }
            }
            s.tuning.push_back({it.key(), d});
        }
        // Each range alone is not enough: an engine whose red line sits at or below its idle
        // never pulls away.
        static const Velk_CarController defaults;
        // Starting from the controller's defaults lets a file that sets just one of the two speeds
        // be checked against the value the other will really have.
        double minRpm = defaults.minEngineRPM, maxRpm = defaults.maxEngineRPM;
        for (const auto& t : s.tuning) {
            if (t.field == "minEngineRPM") minRpm = t.value;
            if (t.field == "maxEngineRPM") maxRpm = t.value;
        }
        // With minEngineRPM 4000 the limit is 6000, so a maxEngineRPM of 5000 fails although each
        // value lies in its own range, while exactly 6000 passes.
        if (maxRpm < 1.5 * minRpm) {
            std::ostringstream m;
            m << "tuning.maxEngineRPM: must be at least 1.5 times minEngineRPM (is " << maxRpm << " with minEngineRPM " << minRpm
              << ")";
            throw CarError{m.str()};
        }
    }
}

}  // namespace

// The text is read into a local definition that is moved out only at the end, so on failure the
// caller's definition is unchanged. The file argument is used for messages and stored in the
// definition; nothing is opened here.
bool ParseVelkCarDefinition(const std::string& text, const std::string& file, VelkCarDefinition& out, std::string& error) {
    if (text.size() > kMaxFileBytes) {
        error = file + ": file is larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return false;
    }
    json root;
    if (!ParseCarText(text, file, root, error)) return false;
    VelkCarDefinition s;
    s.file = file;
    try {
        ReadDefinition(root, s);
    } catch (const CarError& e) {
        error = file + ": " + e.text;
        return false;
    } catch (const json::exception& e) {
        error = file + ": " + e.what();
        return false;
    }
    out = std::move(s);
    return true;
}

// Reads, parses, then checks the id against the file name. All three steps must pass before the
// caller's definition is replaced.
bool LoadVelkCarDefinition(const std::string& path, VelkCarDefinition& out, std::string& error) {
    std::string text;
    // The size limit is applied during the read, so an oversized file is refused before any of it
    // is parsed. Each kind of failure has its own message.
    switch (ReadBoundedFile(path, kMaxFileBytes, text)) {
    case BoundedFileRead::ok:
        break;
    case BoundedFileRead::unreadable:
        error = path + ": cannot be read";
        return false;
    case BoundedFileRead::tooLarge:
        error = path + ": file is larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return false;
    case BoundedFileRead::unopenable:
        error = path + ": cannot be opened";
        return false;
    }
    VelkCarDefinition def;
    if (!ParseVelkCarDefinition(text, path, def, error)) return false;
    // The id is how everything else finds the car (templates, the save, --car).
    const std::string expected = std::filesystem::path(path).stem().string();
    // For cars/car_2.json the id must be exactly "car_2". This also keeps two files in one folder
    // from claiming the same id, for example after a file was copied and not edited.
    if (def.id != expected) {
        error = path + ": id: must match the file name (\"" + expected + "\")";
        return false;
    }
    out = std::move(def);
    return true;
}

// The prefix takes 4 characters, so "car_" alone is too short and the accepted lengths are 5 to
// 64. Calling rfind with position 0 tests the start of the text only.
bool IsVelkCarId(const std::string& id) {
    if (id.size() <= 4 || id.size() > 64 || id.rfind("car_", 0) != 0) return false;
    // The cast matters: isalnum is undefined for negative values, which a plain char can hold for
    // bytes outside ASCII. Dots and slashes fail here, which LoadVelkCarById relies on when it
    // builds a path.
    for (char c : id)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    return true;
}

bool LoadVelkCarById(const std::string& id, VelkCarDefinition& out, std::string& error) {
    // An id names a file in the cars folder and nothing else: no separators, no "..".
    if (!IsVelkCarId(id)) {
        error = "no car \"" + id + "\" (a car id is \"car_\" followed by letters, digits, '_' or '-')";
        return false;
    }
    // "car_2" becomes car_2.json in the cars folder, and the loader then requires the same id
    // inside the file.
    return LoadVelkCarDefinition(VelkCarContentDir() + "/" + id + ".json", out, error);
}

// One bad file does not stop the others: its message is added and the file skipped. The errors
// list is only appended to, so messages the caller already had are kept.
std::vector<VelkCarDefinition> LoadVelkCarDefinitions(const std::string& dir, std::vector<std::string>& errors) {
    std::vector<VelkCarDefinition> defs;
    std::vector<std::string> files;
    if (!ListJsonFiles(dir, "car_", files)) errors.push_back(dir + ": cannot list the car folder");
    for (const std::string& f : files) {
        VelkCarDefinition s;
        std::string err;
        if (!LoadVelkCarDefinition(f, s, err)) {
            errors.push_back(err);
            continue;
        }
        defs.push_back(std::move(s));
    }
    // car_2 before car_10.
    std::sort(defs.begin(), defs.end(), [](const VelkCarDefinition& a, const VelkCarDefinition& b) {
        // Comparing lengths first puts numbers in order without parsing them, and ids of equal
        // length go by character. For worded ids it means that car_zebra, with 9 characters, comes
        // before car_muscle, with 10.
        if (a.id.size() != b.id.size()) return a.id.size() < b.id.size();
        return a.id < b.id;
    });
    return defs;
}

// BuildVelkCar looks for these two template names, so a renamed template must be changed there as
// well.
void RegisterVelkEffectTemplates(Engine& engine) {
    // A short burst of hot sparks where the body hits something.
    engine.GetTemplates().Register("ContactSpark", [](SceneObject& root) {
        auto* ps = root.AddComponent<ParticleSystem>();
        // A single burst: 0.12 s at 400 a second is about 48 sparks, well below the cap of 96.
        ps->loop = false;
        ps->duration = 0.12f;
        ps->emissionRate = 400.0f;
        ps->maxParticles = 96;
        ps->startSpeed = 5.0f;
        ps->startSpeedRandom = 5.0f;
        ps->coneAngle = 70.0f;
        ps->startLifetime = 0.25f;
        ps->startLifetimeRandom = 0.3f;
        ps->startSize = 0.09f;
        ps->endSize = 0.02f;
        ps->startColor = Color(1.0f, 0.92f, 0.5f, 1.0f);
        // Alpha ends at 0, so a spark fades out as it cools to red and does not vanish at full
        // brightness.
        ps->endColor = Color(1.0f, 0.35f, 0.05f, 0.0f);
        ps->gravity = Vec3(0.0f, -9.8f, 0.0f);
        ps->velocityStretch = 0.04f;
    });
    // The trail of a scrape: sparks laid along the path of the contact, falling away.
    engine.GetTemplates().Register("SlidingSpark", [](SceneObject& root) {
        auto* ps = root.AddComponent<ParticleSystem>();
        // Nothing is emitted by time. The SparkSlidingParticle added below is given this system
        // and a rate over distance.
        ps->emissionRate = 0.0f;
        ps->maxParticles = 400;
        ps->startSpeed = 1.5f;
        ps->startSpeedRandom = 2.0f;
        ps->coneAngle = 60.0f;
        ps->startLifetime = 0.2f;
        ps->startLifetimeRandom = 0.25f;
        ps->startSize = 0.07f;
        ps->endSize = 0.02f;
        ps->startColor = Color(1.0f, 0.85f, 0.4f, 1.0f);
        ps->endColor = Color(1.0f, 0.3f, 0.05f, 0.0f);
        ps->gravity = Vec3(0.0f, -9.8f, 0.0f);
        ps->velocityStretch = 0.05f;
        auto* trail = root.AddComponent<SparkSlidingParticle>();
        trail->ps = ps;
        trail->rateOverDistance = 30.0f;
    });
}

// Assembles the whole car on root from a checked definition; no value is tested again here. The
// parts depend on order: the controller is added before the wheels, and its wheel pointers are
// filled in after the loop has made them.
void BuildVelkCar(SceneObject& root, const VelkCarDefinition& s) {
    Engine& engine = root.GetEngine();
    root.name = s.id;
    // If either effect is missing both are registered, so a car can be built on an engine where no
    // one has set up the effects beforehand.
    if (!engine.GetTemplates().Has("ContactSpark") || !engine.GetTemplates().Has("SlidingSpark"))
        RegisterVelkEffectTemplates(engine);

    auto* body = root.AddComponent<RigidBody>();
    body->mass = s.mass;
    body->angularDrag = s.angularDrag;
    body->collisionDetection = CollisionDetection::Continuous;
    // The chase camera sits close behind: show the car's motion smoothly between steps.
    body->interpolate = true;

    // Copies identity, price and look onto the car object, so they can be read from it without the
    // definition.
    auto* data = root.AddComponent<VelkCarData>();
    data->id = s.id;
    data->name = s.name;
    data->priceCash = s.priceCash;
    data->priceDiamond = s.priceDiamond;
    data->priceAds = s.priceAds;
    data->silhouette = s.look.silhouette;
    data->paint = s.look.paint;
    data->accent = s.look.accent;
    data->bodySize = s.look.bodySize;
    data->cabinLength = s.look.cabinLength;
    data->cabinHeight = s.look.cabinHeight;
    data->wheelRadius = s.look.wheelRadius;
    data->wheelWidth = s.look.wheelWidth;

    // The shape sits on a child and not on root, which lets the body carry the "Vehicle" tag while
    // the core beside it carries another.
    SceneObject* bodyObj = engine.CreateObject("Body", &root.GetTransform());
    bodyObj->tag = "Vehicle";
    auto* box = bodyObj->AddComponent<BoxCollider>();
    box->center = s.colliderCenter;
    box->size = s.colliderSize;
    // The rotation triggers turn bodies by the tag "Player": a small core inside the body
    // box carries it, too small to change how the car weighs or collides.
    SceneObject* core = engine.CreateObject("Core", &root.GetTransform());
    core->tag = "Player";
    auto* coreShape = core->AddComponent<SphereCollider>();
    coreShape->center = s.colliderCenter;
    coreShape->radius = 0.1f;

    // The centre of mass is passed on as an object, not as a vector: an empty child placed at the
    // offset, relative to root.
    SceneObject* com = engine.CreateObject("COM", &root.GetTransform());
    com->GetTransform().SetLocalPosition(s.com);

    // The controller goes before the wheels so that its physics step (grounding, gearbox)
    // runs ahead of theirs.
    auto* car = root.AddComponent<Velk_CarController>();
    car->COM = com;
    // Clip names that are empty become null here, through VelkClip.
    car->engineStartClip = VelkClip(s.engineStartClip);
    car->engineClipOn = VelkClip(s.engineOnClip);
    car->engineClipOff = VelkClip(s.engineOffClip);
    car->engineClipIdle = VelkClip(s.engineIdleClip);
    // Content cars dent unless their file says otherwise.
    car->meshDeformable = true;
    // Applied after the dent default above, so a file that sets meshDeformable to false has the
    // last word.
    for (const auto& t : s.tuning) ApplyTuning(*car, t.field, t.value);
    int ground = Layers::FromName("Ground"), track = Layers::FromName("Track");
    // A missing layer has a negative number, and shifting by that is undefined, so it adds no bit.
    // Layers 8 and 9 would give 256 + 512 = 768; with neither layer the mask is 0.
    car->downForceLayerCheck = (ground >= 0 ? 1u << ground : 0u) | (track >= 0 ? 1u << track : 0u);

    // Neither holder is moved, so the corner positions below can be given in the car's own space.
    SceneObject* wheels = engine.CreateObject("Wheel Colliders", &root.GetTransform());
    SceneObject* models = engine.CreateObject("Wheel Models", &root.GetTransform());
    struct Corner {
        const char* name;
        float x, z;
    };
    // Left is -x and front is the larger z. With halfTrack 0.8 and frontAxle 1.3, FrontLeft stands
    // at x -0.8, z 1.3. The order of the rows is fixed by the assignments after the loop, which go
    // by index.
    const Corner corners[4] = {{"FrontLeft", -s.halfTrack, s.frontAxle},
                               {"FrontRight", s.halfTrack, s.frontAxle},
                               {"RearLeft", -s.halfTrack, s.rearAxle},
                               {"RearRight", s.halfTrack, s.rearAxle}};
    Velk_WheelCollider* wc[4];
    SceneObject* wm[4];
    for (int i = 0; i < 4; ++i) {
        SceneObject* w = engine.CreateObject(corners[i].name, &wheels->GetTransform());
        w->GetTransform().SetLocalPosition({corners[i].x, s.mountHeight, corners[i].z});
        auto* collider = w->AddComponent<WheelCollider>();
        collider->radius = s.wheelRadius;
        // Only the damper and the target position of the spring come from the file; the rest of it
        // keeps the collider's defaults.
        collider->suspensionSpring.damper = s.wheelDamper;
        collider->suspensionSpring.targetPosition = s.wheelTargetPosition;
        collider->wheelDampingRate = s.wheelDampingRate;
        collider->forceAppPointDistance = s.forceAppPointDistance;
        collider->forwardFriction = s.forwardFriction;
        collider->sidewaysFriction = s.sidewaysFriction;
        wc[i] = w->AddComponent<Velk_WheelCollider>();

        wm[i] = engine.CreateObject(std::string(corners[i].name) + " Wheel", &models->GetTransform());
        // The model hangs below its mount by the share of 0.15 that the target position leaves.
        // With mountHeight 0.5 and target 0.4 that is 0.15 * 0.6 = 0.09, so it sits at 0.41; a
        // target of 1 puts it at the mount itself.
        wm[i]->GetTransform().SetLocalPosition({corners[i].x, s.mountHeight - 0.15f * (1.0f - s.wheelTargetPosition),
                                                corners[i].z});
    }
    // Indices 0 to 3 follow the corners table: front left, front right, rear left, rear right.
    // Colliders and models must use the same order, or a model would be paired with another
    // corner's wheel.
    car->FrontLeftWheelCollider = wc[0];
    car->FrontRightWheelCollider = wc[1];
    car->RearLeftWheelCollider = wc[2];
    car->RearRightWheelCollider = wc[3];
    car->FrontLeftWheelTransform = wm[0];
    car->FrontRightWheelTransform = wm[1];
    car->RearLeftWheelTransform = wm[2];
    car->RearRightWheelTransform = wm[3];

    auto* blob = root.AddComponent<CarBlobShadow>();
    // The shadow is a little larger than the body: a car 1.8 wide and 4.2 long gets 2.3 by 4.8.
    blob->size = Vec2(s.look.bodySize.x + 0.5f, s.look.bodySize.z + 0.6f);
}

// Each callback captures its definition by value, so the list may be destroyed before a car is
// made. The template's name is the car's id.
void RegisterVelkCarTemplates(Engine& engine, const std::vector<VelkCarDefinition>& defs) {
    for (const VelkCarDefinition& s : defs)
        engine.GetTemplates().Register(s.id, [s](SceneObject& root) { BuildVelkCar(root, s); });
}

// Works on local copies and replaces the shared settings only at the end, so a file with an error
// in it leaves the current ones in force. A setting that the file omits returns to the type's
// default, not to its current value.
bool ParseVelkVehicleSettings(const std::string& text, const std::string& file, std::string& error) {
    json root;
    if (!ParseCarText(text, file, root, error)) return false;
    if (!root.is_object()) {
        error = file + ": (top level): not a JSON object";
        return false;
    }
    Velk_Settings settings;  // the type's defaults, then the file's values
    VelkGroundMaterials table;
    try {
        Reader r(root, "");
        r.OnlyKeys({"settings", "clips", "groundMaterials"});
        if (r.Has("settings")) {
            const json& sj = r.Object("settings");
            Reader st(sj, "settings");
            st.OnlyKeys({"maxAngularVelocity", "useAutomaticGear", "autoReset", "maxGearShiftingSoundVolume",
                         "maxCrashSoundVolume", "maxWindSoundVolume", "maxBrakeSoundVolume", "dontUseSkidmarks",
                         "dontUseAnyParticleEffects", "useSharedAudioSources", "contactSparkVFX", "slidingSparkVFX"});
            // An absent key leaves the default that is already in the target; a present one must
            // be a real boolean, so 0 and 1 are refused.
            auto flag = [&](const char* key, bool& out) {
                if (!sj.contains(key)) return;
                if (!sj.at(key).is_boolean()) st.Fail(key, "must be true or false");
                out = sj.at(key).get<bool>();
            };
            settings.maxAngularVelocity = st.Number("maxAngularVelocity", 0.1f, 1000.0f, false, settings.maxAngularVelocity);
            settings.maxGearShiftingSoundVolume = st.Number("maxGearShiftingSoundVolume", 0, 1, false, settings.maxGearShiftingSoundVolume);
            settings.maxCrashSoundVolume = st.Number("maxCrashSoundVolume", 0, 1, false, settings.maxCrashSoundVolume);
            settings.maxWindSoundVolume = st.Number("maxWindSoundVolume", 0, 1, false, settings.maxWindSoundVolume);
            settings.maxBrakeSoundVolume = st.Number("maxBrakeSoundVolume", 0, 1, false, settings.maxBrakeSoundVolume);
            flag("useAutomaticGear", settings.useAutomaticGear);
            flag("autoReset", settings.autoReset);
            flag("dontUseSkidmarks", settings.dontUseSkidmarks);
            flag("dontUseAnyParticleEffects", settings.dontUseAnyParticleEffects);
            flag("useSharedAudioSources", settings.useSharedAudioSources);
            settings.contactSparkVFX = st.String("contactSparkVFX", false, "");
            settings.slidingSparkVFX = st.String("slidingSparkVFX", false, "");
        }
        if (r.Has("clips")) {
            const json& cj = r.Object("clips");
            Reader cr(cj, "clips");
            cr.OnlyKeys({"gearShifting", "crash", "reversing", "wind", "brake", "NOS", "NOSTwo", "NOSStart", "turbo",
                         "blowout"});
            // An absent key keeps the clip that the settings object started with.
            auto one = [&](const char* key, AudioClipRef& out) {
                if (cj.contains(key)) out = VelkClip(cr.String(key));
            };
            // A given list replaces the default clips and is not added to them. An empty list is
            // allowed and leaves no clips, but an empty name inside a list is refused.
            auto list = [&](const char* key, std::vector<AudioClipRef>& out) {
                if (!cj.contains(key)) return;
                const json& l = cj.at(key);
                if (!l.is_array()) cr.Fail(key, "must be a list of clip names");
                out.clear();
                for (const json& n : l) {
                    if (!n.is_string() || n.get<std::string>().empty()) cr.Fail(key, "must be a list of clip names");
                    out.push_back(VelkClip(n.get<std::string>()));
                }
            };
            list("gearShifting", settings.gearShiftingClips);
            list("crash", settings.crashClips);
            list("blowout", settings.blowoutClip);
            one("reversing", settings.reversingClip);
            one("wind", settings.windClip);
            one("brake", settings.brakeClip);
            one("NOS", settings.NOSClip);
            one("NOSTwo", settings.NOSClipTwo);
            one("NOSStart", settings.NOSStartClip);
            one("turbo", settings.turboClip);
        }
        if (r.Has("groundMaterials")) {
            // Taken straight from root because this section is a list, while the reader's Object
            // call is for nested objects.
            const json& list = root.at("groundMaterials");
            if (!list.is_array() || list.empty()) r.Fail("groundMaterials", "must be a non-empty list");
            for (size_t i = 0; i < list.size(); ++i) {
                // Counted from 0, so a problem in the third entry is reported under
                // groundMaterials[2].
                std::string where = "groundMaterials[" + std::to_string(i) + "]";
                if (!list[i].is_object()) throw CarError{where + ": must be an object"};
                Reader g(list[i], where);
                g.OnlyKeys({"material", "forwardStiffness", "sidewaysStiffness", "slip", "damp", "particles", "sound"});
                std::string name = g.String("material");
                // The table being filled is itself the record of names seen so far, so it is the
                // second of two equal names that gets reported.
                for (auto& e : table.frictions)
                    if (e.groundMaterial && e.groundMaterial->name == name) g.Fail("material", "named twice");
                // The reference is used only within this turn of the loop, before the next Add can
                // change the table.
                auto& e = table.Add(VelkGroundMaterials::Material(name), g.Number("forwardStiffness", 0, 10, true, 0),
                                    g.Number("sidewaysStiffness", 0, 10, true, 0), g.Number("slip", 0, 10, true, 0),
                                    g.Number("damp", 0, 100, true, 0));
                if (list[i].contains("particles")) {
                    if (!list[i].at("particles").is_string()) g.Fail("particles", "must be a template name");
                    e.groundParticles = list[i].at("particles").get<std::string>();
                }
                if (list[i].contains("sound")) {
                    if (!list[i].at("sound").is_string()) g.Fail("sound", "must be a clip name");
                    std::string clip = list[i].at("sound").get<std::string>();
                    if (!clip.empty()) e.groundSound = VelkClip(clip);
                }
            }
        }
    } catch (const CarError& e) {
        error = file + ": " + e.text;
        return false;
    }
    // Skid marks are not part of the file. They are carried over from the live settings, and this
    // has to happen before the next line overwrites those.
    settings.skidmarks = Velk_Settings::Instance().skidmarks;
    Velk_Settings::Instance() = settings;
    // Without a groundMaterials section the table in use stays as it is, unlike the settings,
    // which are replaced each time.
    if (!table.frictions.empty()) VelkGroundMaterials::Instance() = table;
    return true;
}

// Opened in binary mode so the parser gets the file's bytes unchanged. The size limit is applied
// by the parse that follows.
bool LoadVelkVehicleSettings(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be opened";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return ParseVelkVehicleSettings(ss.str(), path, error);
}

// Resetting first makes the result independent of what was loaded before: a file without ground
// materials ends with the default table, and a failed load leaves defaults, not the earlier
// values.
bool ResetAndLoadVelkVehicleSettings(std::string& error) {
    Velk_Settings::ResetToDefaults();
    VelkGroundMaterials::ResetToDefaults();
    return LoadVelkVehicleSettings(VelkCarContentDir() + "/vehicle_settings.json", error);
}

// Car files and vehicle_settings.json are both looked up under this folder.
std::string VelkCarContentDir() { return ContentDir::Path("cars"); }

// Problems are collected and do not stop the work: cars still load when the settings fail, and the
// valid ones are registered even if others are bad. A false result therefore means that something
// went wrong, not that there are no cars.
bool RegisterVelkCarTemplatesFromContent(Engine& engine, std::string& error) {
    std::vector<std::string> errors;
    std::string settingsError;
    if (!LoadVelkVehicleSettings(VelkCarContentDir() + "/vehicle_settings.json", settingsError))
        errors.push_back(settingsError);
    auto defs = LoadVelkCarDefinitions(VelkCarContentDir(), errors);
    RegisterVelkCarTemplates(engine, defs);
    // An empty folder is reported only when nothing else was, since an earlier message already
    // explains the lack of cars.
    if (defs.empty() && errors.empty()) errors.push_back(VelkCarContentDir() + ": no car files");
    error.clear();
    // One message per line, with no line break before the first or after the last.
    for (auto& e : errors) error += (error.empty() ? "" : "\n") + e;
    return errors.empty();
}

}  // namespace vantor
