#pragma once
// A player made of code, for `vantor --autoplay` and the scenario tests: it plays the
// session through the player's own controls. It skips the intro, presses the carousel's
// choose button, pushes the on-foot stick towards the nearest car, presses the enter button
// and lets the car's autopilot drive, or, playing to lose, walks each character's first
// attempt off the side of the start platform and drives every later one off the track with
// the gas held and the wheel turned. A full-screen ad that comes up is met as a player
// meets it: the bot waits out its countdown and taps its close button.
#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vantor {

class Vantor;

class SessionBot : public Component {
public:
    enum class Plan { Win, Lose };
    Ref<Vantor> session;
    Plan plan = Plan::Win;
    // Steps taken (what the loss test follows).
    int chooses = 0, enters = 0, respawns = 0, adsClosed = 0, falls = 0;

    void OnFrame() override;

private:
    void Tap(const char* node);
    void TapAt(const Vec2& screen);
    // The on-foot stick pushed towards a point (relative to the on-foot camera's view).
    void Walk(const Vec3& goal);
    std::vector<const void*> fell;  // characters whose fall on foot has been played
    // True while a full-screen ad has the screen (the bot deals with it and does nothing else).
    bool MeetAd(float dt);
    float adWaited = 0.0f;
    void ReleaseStick();
    float waited = 0.0f;
    int lastState = -1;
    bool stickDown = false;
    Vec2 stickCentre{0.0f};
    Vec3 offTrackGoal{0.0f};
    Vec3 stuckAt{0.0f};
    float stuckFor = 0.0f;
    bool tapPending = false, releasedThisFrame = false;
    int stickFrames = 0;
    Vec2 tapAt{0.0f};
};

}  // namespace vantor
