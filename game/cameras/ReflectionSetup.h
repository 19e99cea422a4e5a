#pragma once
// Puts the level's environment image into its reflection probe, which the car paint and
// the sea mirror.
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"

namespace vantor {

class ReflectionProbe;

class ReflectionSetup : public Component {
public:
    Ref<ReflectionProbe> reflectionPrope;
    TexturePtr reflectionMap;
    void OnEnable() override;

private:
    bool applied = false;
};

}  // namespace vantor
