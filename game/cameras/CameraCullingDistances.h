#pragma once
// How far each layer is drawn by the camera it sits on: small things (props, devices,
// banners) stop being drawn long before the track, which the fog ends.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Layers.h"

namespace vantor {

struct LayerCullingDistanceData {
    uint32_t layer = 0;  // a layer mask: the entry sets the distance of its highest layer
    float distance = 0.0f;
};

class CameraCullingDistances : public Component {
public:
    std::vector<LayerCullingDistanceData> datas;

    // The camera's 32 distances from the entries (0: the far plane).
    static std::array<float, Layers::Count> Distances(const std::vector<LayerCullingDistanceData>& datas);
    void OnEnable() override;

private:
    bool applied = false;
};

}  // namespace vantor
