#pragma once
// Makes the muscles of a ragdoll template for one skeleton, and reads templates from
// content JSON.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/ragdoll/Muscle.h"

namespace vantor {

// Creates one object per muscle under root, each at its bone's current world pose (build
// with the skeleton in its bind pose), with its collider (tag "Muscle"), body and joint.
// Collisions between the ragdoll's own parts are switched off. layer: the muscles' layer.
std::vector<Muscle> BuildMuscles(SceneObject& root, const RagdollTemplate& t, const Skeleton& skeleton, int layer);

// {"name": "humanoid", "totalMass": 60,
//  "muscles": [{"bone": "Hips", "group": "Hips", "shape": "box", "size": [0.3, 0.22, 0.18],
//               "center": [0, 0, 0], "mass": 0.25},
//              {"bone": "LeftUpperLeg", "group": "Leg", "shape": "capsule", "to": "LeftLowerLeg",
//               "radius": 0.07, "mass": 0.1, "axis": [1, 0, 0], "limits": [-100, 30, 20, 20]}, ...]}
// Unknown bones, a muscle before its parent muscle, or a bad shape are refused naming them.
bool ReadRagdollTemplate(const nlohmann::json& data, RagdollTemplate& out, std::string& error);

}  // namespace vantor
