#pragma once
// The characters' low-poly skinned bodies: shapes built around the bones of the bind pose,
// vertex-coloured (skin, hair, top, bottom, shoes) so a whole character is one draw.
#include <memory>

#include "content/builders/CharacterDefinition.h"
#include "engine/render/Mesh.h"

namespace vantor {

// Mesh in the model frame (soles on y = 0, facing +z), bone weights by human bone index.
std::shared_ptr<Mesh> BuildCharacterMesh(const CharacterDefinition& def, const SkeletonPose& bind);

}  // namespace vantor
