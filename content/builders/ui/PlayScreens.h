#pragma once
// The interface of `vantor --level N --sandbox` (and plain `vantor`) until the level session
// drives it: HUD, driving controls (touch, keys, pad), pause with the volume sliders, the
// "wasted" banner after a fall and the level-complete screen at the finish.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/builders/LevelRun.h"
#include "content/builders/ui/TrackScreens.h"
#include "engine/scene/SceneObject.h"

namespace vantor {

class PlayScreens {
public:
    // restart puts the car back on the start platform.
    // characterNames: the carousel's cards (none: the carousel is not used).
    PlayScreens(Engine& engine, LevelRun& run, int levelNumber, std::function<void()> restart,
                const std::vector<std::string>& characterNames = {});
    // After every frame, with the run's state.
    void Update(LevelRunState state);
    // The car is back on the start: controls and HUD again.
    void OnRestarted();
    // Whether the finish is waiting for the player (no automatic restart).
    bool HoldsFinish() const { return finishShown; }
    TrackScreens screens;

private:
    void Pause();
    void Continue();
    Engine& engine;
    LevelRun& run;
    int level;
    std::function<void()> restart;
    LevelRunState last = LevelRunState::Driving;
    int respawns = 3;
    bool finishShown = false;
    Ref<Component> pauseKeys;
};

}  // namespace vantor
