#pragma once
// SDL's input events turned into Input's feed: keys, the mouse (as finger 0 while its left
// button is held, and as a free pointer), touches (as small finger ids from 1) and game
// controllers. The window hands every event to Handle first.
union SDL_Event;

namespace vantor {

class SdlInput {
public:
    // Starts SDL's game-controller subsystem and opens the pads already plugged in. False
    // when the subsystem is unavailable (the game plays on without pads).
    static bool Init();
    static void Shutdown();
    // True when the event was an input event consumed here. The screen's size turns SDL's
    // top-left positions into the bottom-left pixels Input uses.
    static bool Handle(const SDL_Event& event, float screenWidth, float screenHeight);
};

}  // namespace vantor
