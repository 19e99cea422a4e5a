#pragma once
// Stand-in for a particle effect until the renderer's particles land: the emission switch
// and play state the car code drives, for the renderer to read.
#include "engine/scene/Component.h"

namespace vantor {

class VelkParticleEffect : public Component {
public:
    bool emission = true;
    bool IsPlaying() const { return playing; }
    void Play() { playing = true; }
    void Stop() { playing = false; }

private:
    bool playing = false;
};

}  // namespace vantor
