#pragma once
// The autopilot's driving turned into key presses, as a player at the keyboard would make
// them: `--autopilot --record FILE` drives this way, so that the record holds nothing but
// keys and replays with the keyboard alone.
#include "engine/scene/Component.h"

namespace vantor {

class LevelAutopilot;
class Velk_CarController;

class KeyPilot : public Component {
public:
    Ref<LevelAutopilot> autopilot;
    Ref<Velk_CarController> car;
    void OnFrame() override;

private:
    bool up = false, down = false, left = false, right = false;
};

}  // namespace vantor
