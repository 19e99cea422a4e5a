#pragma once

namespace vantor {

// Build order of the scenes.
struct SceneIndex {
    static constexpr int garageSceneIndex = 0;
    static constexpr int trackSceneIndex = 1;
    static constexpr int pluginSceneIndex = 2;
};

}  // namespace vantor
