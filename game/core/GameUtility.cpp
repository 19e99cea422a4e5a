#include "game/core/GameUtility.h"

#include "engine/scene/SceneObject.h"

namespace vantor {

void GameUtility::NormalizeWithLength(Vec3 v, float& length) { length = Math::Magnitude(v); }

}  // namespace vantor
