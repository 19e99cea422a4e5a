#include "game/cameras/CameraCullingDistances.h"

#include <algorithm>
#include <bit>

#include "engine/render/Camera.h"

namespace vantor {

std::array<float, Layers::Count> CameraCullingDistances::Distances(const std::vector<LayerCullingDistanceData>& datas) {
    std::array<float, Layers::Count> d{};
    for (const LayerCullingDistanceData& e : datas) {
        // A mask of several layers names its highest; an empty one (or one with the top bit)
        // the last layer.
        int index = e.layer == 0 ? 31 : 31 - std::countl_zero(e.layer);
        index = std::clamp(index, 0, Layers::Count - 1);
        d[size_t(index)] = e.distance;
    }
    return d;
}

void CameraCullingDistances::OnEnable() {
    if (applied) return;
    applied = true;
    if (Camera* cam = GetComponent<Camera>()) cam->layerCullDistances = Distances(datas);
}

}  // namespace vantor
