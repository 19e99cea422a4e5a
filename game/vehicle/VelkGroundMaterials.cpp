#include "game/vehicle/VelkGroundMaterials.h"

#include "engine/physics/PhysicsTypes.h"

namespace vantor {

namespace {
VelkGroundMaterials MakeDefaults() {
    VelkGroundMaterials t;
    // The default ground: plain grip, no particles, no sound.
    t.frictions.push_back(VelkGroundFriction{});
    return t;
}
VelkGroundMaterials& Storage() {
    static VelkGroundMaterials table = MakeDefaults();
    return table;
}
}  // namespace

VelkGroundMaterials& VelkGroundMaterials::Instance() { return Storage(); }

void VelkGroundMaterials::ResetToDefaults() { Storage() = MakeDefaults(); }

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

int VelkGroundMaterials::Find(int materialInstanceId) const {
    if (materialInstanceId == 0) return -1;
    for (size_t i = 0; i < frictions.size(); ++i)
        if (frictions[i].materialInstanceId == materialInstanceId) return static_cast<int>(i);
    return -1;
}

}  // namespace vantor
