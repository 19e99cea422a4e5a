#pragma once
// The touch controls of the track scene: driving (pedals, steering, handbrake, speed, jump
// out), on foot (stick, run, enter car) and the character carousel. Keys and game pads feed
// the same inputs, so the controls work without touching the screen.
#include <functional>

#include "engine/tween/Tween.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "game/character/TPSInput.h"
#include "game/ui/BaseUIController.h"

namespace vantor {

class Velk_CarController;

// What the controls need of the character's car interactor: its exit speed, the two
// actions, how many cars are in reach and the callback for entering or leaving an
// enter-car volume.
struct CarInteractorLink {
    float exitCarSpeedThreshold = 75.0f;
    std::function<void()> ExitCar;
    std::function<void()> EnterCar;
    std::function<int()> CarsInReach;
    std::function<void(std::function<void(bool)>)> SetOnTriggerEnterCar;
    explicit operator bool() const { return ExitCar || EnterCar || CarsInReach || SetOnTriggerEnterCar; }
};

class VelkUIController : public BaseUIController {
public:
    SceneObject* exitCarButton = nullptr;
    Text* textSpeed = nullptr;
    CanvasGroup* canvasGroup = nullptr;
    Ref<Velk_CarController> carController;
    CarInteractorLink carInteractor;
    float steeringSensitivity = 1.0f;
    bool isGasPressed = false, isBrakePressed = false;
    float gasDirection = 0.0f;
    float gasInput = 0.0f;
    float rightDirection = 0.0f, leftDirection = 0.0f;
    float rightInput = 0.0f, leftInput = 0.0f;
    int currentCarSpeed = 0;
    float updateSpeedTime = 0.0f;
    bool isExitCarActive = true;
    // False while something else drives the car (the autopilot): the controls still read the
    // car for the speed and the exit button but leave its inputs alone.
    bool writesIntoCar = true;

    void SetVelkCarController(Velk_CarController* car, CarInteractorLink interactor);
    void ResetInput();
    void Show() override;
    void ActiveExitCar(bool flag);
    void PressGas(bool flag);
    void PressBrake(bool flag);
    void PressHandBrake(bool flag);
    void PressRight(bool flag);
    void PressLeft(bool flag);
    void ExitCar();
    void OnFrame() override;
    // One frame of the smoothing and the writes into the car.
    void Tick(float dt);
    // Whether the player asks for throttle by any means (the respawn waits for it).
    bool IsGasRequested() const;

private:
    void ReadKeysAndPad();
    bool keyGas = false, keyBrake = false, keyLeft = false, keyRight = false, keyHandbrake = false;
    bool padBrake = false, padHandbrake = false;
    float padGas = 0.0f, padSteer = 0.0f;
};

class TPSUIController : public BaseUIController {
public:
    SceneObject* enterCarButton = nullptr;
    Image* runButtonImage = nullptr;
    Joystick* joyStick = nullptr;
    CanvasGroup* canvasGroup = nullptr;
    Ref<Component> tpsController;  // the on-foot controller (any component)
    CarInteractorLink carInteractor;
    Ref<TPSInput> TPS_Input;

    void SetTPSController(Component* controller, TPSInput* input, CarInteractorLink interactor);
    void Show() override;
    void ActiveEnterCar(bool flag);
    void ResetInput();
    void EnterCar();
    void TriggerRun();
    void OnFrame() override;
};

class SCRUIController : public BaseUIController {
public:
    Image* buttonNext = nullptr;
    Image* buttonPrev = nullptr;
    // Optional strip of character cards that swipes and snaps to the nearest one.
    ScrollRect* carousel = nullptr;
    std::function<void(int)> OnSelectChange;
    std::function<void(int)> OnChoose;
    std::function<void()> OnBackHome;
    int currentIndex = 0;
    int totalCount = 0;
    Tween nextColorTween, prevColorTween;

    void SetIndex(int currentIndex, int totalCount);
    void Next();
    void Prev();
    void Choose();
    void BackHome();
    void OnCreate() override;
    void OnFrame() override;

private:
    void UpdateButtons(bool animate);
};

}  // namespace vantor
