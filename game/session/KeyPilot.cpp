#include "game/session/KeyPilot.h"

#include "engine/input/Input.h"
#include "game/session/LevelAutopilot.h"
#include "game/vehicle/Velk_CarController.h"

namespace vantor {
namespace {

// Which of the two keys of an axis to hold so that the eased axis moves towards target: the
// axis eases at a few units a second, so holding and letting go frame by frame keeps it near
// any value in between.
void Steer(float axis, float target, bool& plus, bool& minus) {
    constexpr float band = 0.03f;
    plus = minus = false;
    if (target > axis + band) plus = true;
    else if (target < axis - band && (target < 0.0f || axis <= 0.0f)) minus = true;
    // Above a positive target (or below a negative one) letting go eases back towards it.
}

void Set(Key key, bool want, bool& held) {
    if (want != held) Input::FeedKey(key, want);
    held = want;
}

}  // namespace

void KeyPilot::OnFrame() {
    LevelAutopilot* pilot = autopilot.Get();
    Velk_CarController* c = car.Get();
    if (!pilot || !c) return;
    const LevelAutopilot::Command& cmd = pilot->command;
    // On a track line the car steers itself; the keys then add what the line asks for, so
    // the blend of the player's steering and the line's comes out as the line's.
    const float steer = cmd.followingPath ? c->autoSteerInput : cmd.steer;
    const float pedal = cmd.gas > 0.0f ? cmd.gas : -cmd.brake;
    bool wantUp, wantDown, wantRight, wantLeft;
    Steer(Input::GetAxis("Vertical"), pedal, wantUp, wantDown);
    Steer(Input::GetAxis("Horizontal"), steer, wantRight, wantLeft);
    Set(Key::Up, wantUp, up);
    Set(Key::Down, wantDown, down);
    Set(Key::Right, wantRight, right);
    Set(Key::Left, wantLeft, left);
}

}  // namespace vantor
