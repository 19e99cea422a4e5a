#pragma once
#include <string>
#include <vector>

#include "engine/scene/Component.h"

namespace vantor {

class Animator;
class SkinnedMeshRenderer;

// What a character model brings with it: its skinned meshes, its ragdoll template, its
// animation controller, the capsule's size and the node the on-foot camera looks at.
class TPSConfig : public Component {
public:
    int index = 0;  // slot in the level's character list (set by the session)
    std::vector<Ref<SkinnedMeshRenderer>> skinnedMeshRenderers;
    // Template name of the character's ragdoll (instantiated once per character).
    std::string ragdollPrefab;
    Ref<Animator> animator;
    float collisionHeight = 1.8f;
    float collisonRadius = 0.12f;
    Ref<SceneObject> cameraLookTarget;
};

}  // namespace vantor
