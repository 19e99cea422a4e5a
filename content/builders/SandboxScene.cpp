#include "content/builders/SandboxScene.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "content/builders/SandboxStandInCar.h"
#include "engine/time/Engine.h"
#include "game/cameras/VelkCamera.h"

namespace vantor {
namespace {

bool ValidId(const std::string& id) {
    // Ids name files: letters, digits, '_' and '-' only, so no path can be smuggled in.
    if (id.empty() || id.size() > 64) return false;
    for (char c : id)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

bool ReadColor(const nlohmann::json& j, const char* key, Color& out) {
    if (!j.contains(key)) return true;
    if (!j[key].is_string()) return false;
    return Color::FromHex(j[key].get<std::string>().c_str(), out);
}

bool ReadFloat(const nlohmann::json& j, const char* key, float lo, float hi, float& out) {
    if (!j.contains(key)) return true;
    if (!j[key].is_number()) return false;
    float v = j[key].get<float>();
    if (!(v >= lo && v <= hi)) return false;
    out = v;
    return true;
}

}  // namespace

bool LoadCarVisualParams(const std::string& carId, CarVisualParams& out, std::string& error) {
    if (!ValidId(carId)) {
        error = "car id \"" + carId + "\" is not a valid id";
        return false;
    }
    const std::string path = std::string(VANTOR_CONTENT_DIR) + "/cars/" + carId + ".json";
    std::ifstream in(path);
    if (!in) {
        error = "no car \"" + carId + "\" (" + path + " not found)";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (text.str().size() > (1u << 20)) {
        error = path + ": file too large";
        return false;
    }
    nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = path + ": not a JSON object";
        return false;
    }
    CarVisualParams p = out;
    if (j.contains("look") && j["look"].is_object()) {
        const auto& l = j["look"];
        if (l.contains("silhouette") && l["silhouette"].is_string()) p.silhouette = l["silhouette"].get<std::string>();
        bool ok = ReadColor(l, "paint", p.paint) && ReadColor(l, "accent", p.accent) &&
                  ReadFloat(l, "cabinLength", 0.1f, 0.9f, p.cabinLength) && ReadFloat(l, "cabinHeight", 0.1f, 0.9f, p.cabinHeight) &&
                  ReadFloat(l, "wheelRadius", 0.1f, 2.0f, p.wheelRadius) && ReadFloat(l, "wheelWidth", 0.05f, 1.5f, p.wheelWidth);
        if (l.contains("bodySize")) {
            const auto& b = l["bodySize"];
            ok = ok && b.is_array() && b.size() == 3 && b[0].is_number() && b[1].is_number() && b[2].is_number();
            if (ok) p.bodySize = Vec3(b[0].get<float>(), b[1].get<float>(), b[2].get<float>());
        }
        if (!ok) {
            error = path + ": look: a value is missing its type or out of range";
            return false;
        }
    }
    if (j.contains("wheels") && j["wheels"].is_object()) {
        const auto& w = j["wheels"];
        if (!(ReadFloat(w, "halfTrack", 0.2f, 3.0f, p.halfTrack) && ReadFloat(w, "frontAxle", -5.0f, 5.0f, p.frontAxle) &&
              ReadFloat(w, "rearAxle", -5.0f, 5.0f, p.rearAxle))) {
            error = path + ": wheels: a value is out of range";
            return false;
        }
    }
    out = p;
    return true;
}

SandboxScene BuildSandboxScene(Engine& engine, const CarVisualParams& look, const SandboxLayout& layout) {
    SandboxScene s;
    s.ground = CreateSandboxGround(engine, layout);

    s.car = engine.CreateObject("Car");
    s.car->SetActive(false);
    SceneObject* wheels[4];
    const char* names[4] = {"FrontLeftWheel", "FrontRightWheel", "RearLeftWheel", "RearRightWheel"};
    for (int i = 0; i < 4; ++i) wheels[i] = engine.CreateObject(names[i], &s.car->GetTransform());
    AttachCarVisuals(*s.car, look, wheels);
    s.standIn = s.car->AddComponent<SandboxStandInCar>();
    s.standIn->layout = layout;
    s.standIn->look = look;
    for (int i = 0; i < 4; ++i) s.standIn->wheels[i] = wheels[i];
    s.car->SetActive(true);
    s.standIn->ResetToStart();

    s.camera = VelkCamera::CreateRig(engine);
    s.camera->SetTarget(s.standIn);
    s.camera->Blend(Vector3::forward);
    return s;
}

}  // namespace vantor
