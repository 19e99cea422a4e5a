/*
 * Turns touch buttons, keys and game pads into car and walking input, and runs a carousel with
 * previous and next buttons. In the driving screen, press handlers mostly set ramp directions, and
 * Tick integrates these each frame and writes the result into the car. The walking screen picks
 * the strongest of its three move sources and hands it to the character's input. The carousel
 * keeps one current index in step with its scroll strip, its arrow buttons and its listeners.
 */
#include "game/ui/ControlsUIControllers.h"

#include "engine/input/Input.h"
#include "engine/time/Time.h"
#include "engine/ui/Canvas.h"
#include "game/services/AppEventTracker.h"
#include "game/vehicle/Velk_CarController.h"

namespace vantor {
namespace {
void FadeIn(CanvasGroup* g, float duration) {
    if (!g) return;
    g->alpha = 0.0f;
    // The callbacks hold a raw pointer, so the tween is linked to the group and must not outlive
    // it.
    Tweens::To([g] { return g->alpha; }, [g](float a) { g->alpha = a; }, 1.0f, duration).SetLink(*g);
}
}  // namespace

// ---- driving ------------------------------------------------------------------------------

void VelkUIController::SetVelkCarController(Velk_CarController* car, CarInteractorLink interactor) {
    carController.Reset(car);
    carInteractor = std::move(interactor);
}

void VelkUIController::ResetInput() {
    rightInput = leftInput = 0.0f;
    gasInput = 0.0f;
    gasDirection = 0.0f;
    // The same falling rate as a released steering button; with the inputs at zero, Tick's clamp
    // holds them there.
    rightDirection = leftDirection = -5.0f;
}

void VelkUIController::Show() {
    BaseUIController::Show();
    FadeIn(canvasGroup, 0.35f);
}

void VelkUIController::ActiveExitCar(bool flag) {
    if (exitCarButton) exitCarButton->SetActive(flag);
}

void VelkUIController::PressGas(bool flag) {
    isGasPressed = flag;
    // Rates per second: the pedal fills in 0.125 s and empties in 0.1 s.
    gasDirection = flag ? 8.0f : -10.0f;
}

void VelkUIController::PressBrake(bool flag) {
    isBrakePressed = flag;
    // The brake has no ramp and goes straight to the car. The flag above is kept even when the car
    // isn't written, since Tick and the pad code read it.
    if (Velk_CarController* car = writesIntoCar ? carController.Get() : nullptr) car->brakeInput = flag ? 1.0f : 0.0f;
}

void VelkUIController::PressHandBrake(bool flag) {
    if (Velk_CarController* car = writesIntoCar ? carController.Get() : nullptr) car->handbrakeInput = flag ? 1.0f : 0.0f;
}

void VelkUIController::PressRight(bool flag) {
    Velk_CarController* car = carController.Get();
    if (!car || !car->inputSteerEnabled) return;
    // At sensitivity 1, full lock takes 0.5 s and the return to centre 0.2 s.
    rightDirection = flag ? 2.0f : -5.0f;
}

void VelkUIController::PressLeft(bool flag) {
    Velk_CarController* car = carController.Get();
    if (!car || !car->inputSteerEnabled) return;
    leftDirection = flag ? 2.0f : -5.0f;
}

void VelkUIController::ExitCar() {
    Hide();
    if (carInteractor.ExitCar) carInteractor.ExitCar();
    AppEventTracker::LogEntryClick("jump_out");
}

bool VelkUIController::IsGasRequested() const { return isGasPressed || padGas > 0.0f; }

void VelkUIController::ReadKeysAndPad() {
    // Keys act as the on-screen buttons do: pressed and released with the same ramps.
    auto key = [](bool& state, bool now, auto press) {
        // Only a change of state reaches the handler. An idle key therefore doesn't release, frame
        // after frame, a button held on the screen.
        if (now != state) {
            state = now;
            press(now);
        }
    };
    key(keyGas, Input::GetKey(Key::W) || Input::GetKey(Key::Up), [this](bool f) { PressGas(f); });
    key(keyBrake, Input::GetKey(Key::S) || Input::GetKey(Key::Down), [this](bool f) { PressBrake(f); });
    key(keyLeft, Input::GetKey(Key::A) || Input::GetKey(Key::Left), [this](bool f) { PressLeft(f); });
    key(keyRight, Input::GetKey(Key::D) || Input::GetKey(Key::Right), [this](bool f) { PressRight(f); });
    key(keyHandbrake, Input::GetKey(Key::Space), [this](bool f) { PressHandBrake(f); });
    // Pads are analogue: triggers are the pedals, the left stick steers.
    padGas = Input::GetGamepadAxis(GamepadAxis::TriggerRight);
    padSteer = Input::GetGamepadAxis(GamepadAxis::LeftX);
    // The D-pad overrides the stick with full lock; right is read last and wins if both are down.
    if (Input::GetGamepadButton(GamepadButton::DPadLeft)) padSteer = -1.0f;
    if (Input::GetGamepadButton(GamepadButton::DPadRight)) padSteer = 1.0f;
    bool brake = Input::GetGamepadAxis(GamepadAxis::TriggerLeft) > 0.0f;
    if (brake != padBrake) {
        padBrake = brake;
        // Tick writes the trigger's value only while it is down, so letting go needs one write of
        // its own: 1 if the brake key is still held, otherwise 0.
        if (!brake) PressBrake(isBrakePressed && keyBrake);
    }
    bool hb = Input::GetGamepadButton(GamepadButton::X) || Input::GetGamepadButton(GamepadButton::RightShoulder);
    key(padHandbrake, hb, [this](bool f) { PressHandBrake(f); });
    // E (as on foot) or the pad's Y: the jump-out button, when it shows.
    if ((Input::GetGamepadButtonDown(GamepadButton::Y) || Input::GetKeyDown(Key::E)) && isExitCarActive && exitCarButton &&
        exitCarButton->ActiveSelf())
        ExitCar();
}

void VelkUIController::OnFrame() {
    ReadKeysAndPad();
    // Checked after the read, because the jump-out key can hide this screen during it.
    if (!IsActive()) return;
    Tick(Time::DeltaTime());
}

// Ramps first, then the car, then the speed display, so the car gets this frame's values. With dt
// = 0.05 and the gas pressed, gasInput goes 0.4, 0.8, 1.
void VelkUIController::Tick(float dt) {
    gasInput = std::clamp(gasInput + dt * gasDirection, 0.0f, 1.0f);
    rightInput = std::clamp(rightInput + dt * steeringSensitivity * rightDirection, 0.0f, 1.0f);
    leftInput = std::clamp(leftInput + dt * steeringSensitivity * leftDirection, 0.0f, 1.0f);
    Velk_CarController* car = carController.Get();
    if (car && writesIntoCar) {
        const bool padSteering = padSteer != 0.0f;
        // Any pad deflection replaces the ramped steering rather than adding to it. Left and right
        // held together cancel out once both ramps are full.
        if (car->inputSteerEnabled) car->handSteerInput = padSteering ? padSteer : rightInput - leftInput;
        car->gasInput = std::max(gasInput, padGas);
        if (padBrake) car->brakeInput = std::max(isBrakePressed ? 1.0f : 0.0f, Input::GetGamepadAxis(GamepadAxis::TriggerLeft));
        const bool steering = rightInput > 0.0f || leftInput > 0.0f || padSteering;
        if (steering) {
            // On a path, steering lowers the blend by 2 per second down to a floor that rises with
            // speed: at speed 100 it stops at 0.5. Off the path it is 0 at once.
            car->inputSteerBlend = car->isFollowingPath ? std::max(car->speed / 200.0f, car->inputSteerBlend - 2.0f * dt) : 0.0f;
        } else if (car->isFollowingPath) {
            // With no steering the blend climbs back, taking 3 s from 0 to 1.
            car->inputSteerBlend = std::min(1.0f, car->inputSteerBlend + dt / 3.0f);
            if (Input::GetKeyUp(Key::A) || Input::GetKeyUp(Key::D)) car->calculateLateralOffset = true;
        } else {
            car->inputSteerBlend = 0.0f;
        }
    }
    // The speed is sampled about ten times a second, and the text is rebuilt only when the whole
    // number changes.
    updateSpeedTime -= dt;
    if (updateSpeedTime < 0.0f) {
        updateSpeedTime = 0.1f;
        int s = car ? int(car->speed) : 0;
        if (s != currentCarSpeed) {
            currentCarSpeed = s;
            if (textSpeed) textSpeed->text = std::to_string(s);
        }
    }
    // Compares the sampled whole number, so with a threshold of 75 a speed of 75.9 keeps the
    // button hidden and 76 shows it. The flag starts true, so the first Tick at low speed hides
    // the button.
    bool exitShown = float(currentCarSpeed) > carInteractor.exitCarSpeedThreshold;
    if (exitShown != isExitCarActive) {
        isExitCarActive = exitShown;
        ActiveExitCar(exitShown);
    }
}

// ---- on foot ------------------------------------------------------------------------------

void TPSUIController::SetTPSController(Component* controller, TPSInput* input, CarInteractorLink interactor) {
    tpsController.Reset(controller);
    TPS_Input.Reset(input);
    carInteractor = std::move(interactor);
    if (carInteractor.SetOnTriggerEnterCar) {
        // The callback is held by the interactor and may outlive this screen, hence the checked
        // reference. The counter is copied so that the callback doesn't depend on the link stored
        // here.
        Ref<TPSUIController> self(this);
        auto count = carInteractor.CarsInReach;
        carInteractor.SetOnTriggerEnterCar([self, count](bool entered) {
            if (!self) return;
            int n = count ? count() : 0;
            // Only the first car in reach shows the button; it goes when none is left.
            if (entered && n == 1) self->ActiveEnterCar(true);
            if (!entered && n == 0) self->ActiveEnterCar(false);
        });
    }
}

void TPSUIController::Show() {
    BaseUIController::Show();
    FadeIn(canvasGroup, 0.35f);
}

void TPSUIController::ActiveEnterCar(bool flag) {
    if (enterCarButton) enterCarButton->SetActive(flag);
}

void TPSUIController::ResetInput() {
    if (joyStick) joyStick->Reset();
}

void TPSUIController::EnterCar() {
    if (carInteractor.EnterCar) carInteractor.EnterCar();
}

void TPSUIController::TriggerRun() {
    TPSInput* in = TPS_Input.Get();
    // Flips the flag and keeps its new value for the tint; without an input object the button
    // turns white.
    bool sprint = in ? (in->sprint = !in->sprint) : false;
    if (runButtonImage) runButtonImage->color = sprint ? Color(0.3f, 0.85f, 0.35f, 1.0f) : Color::White();
}

void TPSUIController::OnFrame() {
    TPSInput* in = TPS_Input.Get();
    if (!in) return;
    Vec2 move(joyStick ? joyStick->Horizontal() : 0.0f, joyStick ? joyStick->Vertical() : 0.0f);
    // Keys and the pad's stick walk too.
    Vec2 keys(Input::GetAxis("Horizontal"), Input::GetAxis("Vertical"));
    Vec2 pad(Input::GetGamepadAxis(GamepadAxis::LeftX), Input::GetGamepadAxis(GamepadAxis::LeftY));
    // The longest vector wins and the sources are never summed, so two devices can't add up to a
    // faster walk. On a tie the earlier source stays: joystick, then keys, then pad.
    if (glm::length(keys) > glm::length(move)) move = keys;
    if (glm::length(pad) > glm::length(move)) move = pad;
    in->move = move;
    // Shift toggles running like the run button; E gets in like the enter button.
    if (Input::GetGamepadButtonDown(GamepadButton::LeftShoulder) || Input::GetGamepadButtonDown(GamepadButton::X) ||
        Input::GetKeyDown(Key::Shift))
        TriggerRun();
    // The key works only while the button is showing, which ties it to a car being in reach.
    if ((Input::GetGamepadButtonDown(GamepadButton::Y) || Input::GetKeyDown(Key::E)) && enterCarButton &&
        enterCarButton->ActiveSelf())
        EnterCar();
}

// ---- carousel -----------------------------------------------------------------------------

void SCRUIController::OnCreate() {
    if (carousel) {
        Ref<SCRUIController> self(this);
        carousel->onSnapped = [self](int index) {
            // Next and Prev set the index before they scroll, so a snap that ends on that card is
            // ignored here and listeners aren't told twice.
            if (!self || index == self->currentIndex) return;
            // With no cards the upper bound would be -1, so it is raised to 0 to keep the clamp
            // range valid.
            self->currentIndex = std::clamp(index, 0, std::max(0, self->totalCount - 1));
            if (self->OnSelectChange) self->OnSelectChange(self->currentIndex);
            self->UpdateButtons(true);
        };
    }
}

// Sets the position without notifying OnSelectChange, and both the buttons and the strip jump
// without animation. The index is stored as given, so the caller must keep it in range.
void SCRUIController::SetIndex(int i, int n) {
    currentIndex = i;
    totalCount = n;
    UpdateButtons(false);
    if (carousel) carousel->ScrollToIndex(i, false);
}

void SCRUIController::Next() {
    // Stops at the last card instead of wrapping round; an empty carousel also returns here.
    if (currentIndex >= totalCount - 1) return;
    ++currentIndex;
    if (carousel) carousel->ScrollToIndex(currentIndex, true);
    if (OnSelectChange) OnSelectChange(currentIndex);
    UpdateButtons(true);
}

void SCRUIController::Prev() {
    if (currentIndex <= 0) return;
    --currentIndex;
    if (carousel) carousel->ScrollToIndex(currentIndex, true);
    if (OnSelectChange) OnSelectChange(currentIndex);
    UpdateButtons(true);
}

void SCRUIController::Choose() {
    if (OnChoose) OnChoose(currentIndex);
}

void SCRUIController::BackHome() {
    if (OnBackHome) OnBackHome();
}

void SCRUIController::OnFrame() {
    if (Input::GetGamepadButtonDown(GamepadButton::LeftShoulder)) Prev();
    if (Input::GetGamepadButtonDown(GamepadButton::RightShoulder)) Next();
}

void SCRUIController::UpdateButtons(bool animate) {
    // A fade still running would keep writing its colour over the new one, so both are stopped
    // first, even for an instant change.
    if (nextColorTween.IsActive()) nextColorTween.Kill();
    if (prevColorTween.IsActive()) prevColorTween.Kill();
    auto set = [&](Image* img, bool on, Tween& slot) {
        if (!img) return;
        // A button that can't move further is dimmed to 0.2 alpha. With five cards at index 0,
        // previous is dim and next is full white.
        Color to = on ? Color::White() : Color(1, 1, 1, 0.2f);
        if (!animate) {
            img->color = to;
            return;
        }
        slot = Tweens::To([img] { return img->color; }, [img](const Color& c) { img->color = c; }, to, 0.25f).SetLink(*img);
    };
    set(buttonPrev, currentIndex > 0, prevColorTween);
    set(buttonNext, currentIndex < totalCount - 1, nextColorTween);
}

}  // namespace vantor
