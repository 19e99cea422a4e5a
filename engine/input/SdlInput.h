#pragma once
// Game controllers and the free mouse pointer from SDL events, turned into Input's feed.
// The window hands every event it does not use itself to Handle.
union SDL_Event;

namespace vantor {

class SdlInput {
public:
    // Starts SDL's game-controller subsystem and opens the pads already plugged in. False
    // when the subsystem is unavailable (the game plays on without pads).
    static bool Init();
    static void Shutdown();
    // True when the event was an input event consumed here. screenHeight turns SDL's
    // top-left pixel positions into the bottom-left ones Input uses.
    static bool Handle(const SDL_Event& event, float screenHeight);
};

}  // namespace vantor
