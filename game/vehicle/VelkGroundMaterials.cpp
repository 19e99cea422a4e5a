/*
 * Holds one process-wide table of ground kinds, seeded with a default entry, extended through Add
 * and searched by the instance id of a physics material. Material hands out one shared instance
 * per name, so an entry added with it and a collider given the same one carry the same id, which
 * is what lets Find match them.
 */
#include "game/vehicle/VelkGroundMaterials.h"

#include <map>

#include "engine/physics/PhysicsTypes.h"

namespace vantor {

namespace {
VelkGroundMaterials MakeDefaults() {
    VelkGroundMaterials t;
    // The default ground: plain grip and the light wheel damping of free-rolling tyres, so
    // a car reaches its top speed on any surface the table does not name.
    VelkGroundFriction asphalt;
    asphalt.damp = 0.25f;
    t.frictions.push_back(asphalt);
    return t;
}
VelkGroundMaterials& Storage() {
    static VelkGroundMaterials table = MakeDefaults();
    return table;
}
}  // namespace

VelkGroundMaterials& VelkGroundMaterials::Instance() { return Storage(); }

// Assigns into the existing static, so a reference from Instance stays good while references to
// the old entries do not.
void VelkGroundMaterials::ResetToDefaults() { Storage() = MakeDefaults(); }

// The returned reference points into the vector, so use it before the next Add, which may move the
// entries.
VelkGroundFriction& VelkGroundMaterials::Add(std::shared_ptr<PhysicsMaterial> material, float forwardStiffness,
                                             float sidewaysStiffness, float slip, float damp) {
    VelkGroundFriction e;
    e.materialInstanceId = material ? material->InstanceId() : 0;
    e.groundMaterial = std::move(material);
    e.forwardStiffness = forwardStiffness;
    e.sidewaysStiffness = sidewaysStiffness;
    e.slip = slip;
    e.damp = damp;
    frictions.push_back(std::move(e));
    return frictions.back();
}

std::shared_ptr<PhysicsMaterial> VelkGroundMaterials::Material(const std::string& name) {
    static std::map<std::string, std::shared_ptr<PhysicsMaterial>> materials;
    auto& m = materials[name];
    if (!m) m = std::make_shared<PhysicsMaterial>(name);
    return m;
}

int VelkGroundMaterials::Find(int materialInstanceId) const {
    // Id 0 marks the default entry and entries added with a null material, so it must not match.
    if (materialInstanceId == 0) return -1;
    for (size_t i = 0; i < frictions.size(); ++i)
        if (frictions[i].materialInstanceId == materialInstanceId) return static_cast<int>(i);
    return -1;
}

}  // namespace vantor
