#pragma once
// Ground-material table: how each kind of surface changes the grip, damping, particles and
// skid sound of a wheel. The first entry is the default ground.
#include <memory>
#include <string>
#include <vector>

#include "game/vehicle/VelkAudio.h"

namespace vantor {

class PhysicsMaterial;

struct VelkGroundFriction {
    std::shared_ptr<PhysicsMaterial> groundMaterial;
    float forwardStiffness = 1.0f;
    float sidewaysStiffness = 1.0f;
    float slip = 0.25f;
    float damp = 1.0f;
    std::string groundParticles;  // template name of the particle effect; empty = none
    AudioClipRef groundSound;
    int materialInstanceId = 0;   // identity of groundMaterial (0 = matches nothing)
};

class VelkGroundMaterials {
public:
    static VelkGroundMaterials& Instance();
    static void ResetToDefaults();

    std::vector<VelkGroundFriction> frictions;

    // Adds an entry for material and keeps its identity for matching.
    VelkGroundFriction& Add(std::shared_ptr<PhysicsMaterial> material, float forwardStiffness,
                            float sidewaysStiffness, float slip, float damp);
    // Index of the entry whose material identity is id, or -1.
    int Find(int materialInstanceId) const;

    // The shared physics material of a named surface kind, created on first use: the track
    // builders give their colliders these instances so the table recognises them.
    static std::shared_ptr<PhysicsMaterial> Material(const std::string& name);
};

}  // namespace vantor
