#include "engine/input/SdlInput.h"

#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/input/Input.h"

namespace vantor {
namespace {

struct OpenPad {
    SDL_GameController* controller;
    SDL_JoystickID instance;
};

std::vector<OpenPad>& Pads() {
    static std::vector<OpenPad> pads;
    return pads;
}

bool initialised = false;

void Open(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (!c) return;
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    for (const OpenPad& p : Pads())
        if (p.instance == id) {
            SDL_GameControllerClose(c);
            return;
        }
    Pads().push_back({c, id});
    Input::FeedGamepadConnected(int(id), true);
    const char* name = SDL_GameControllerName(c);
    Log::Info(std::string("game controller connected: ") + (name ? name : "unnamed"));
}

void Close(SDL_JoystickID id) {
    auto& pads = Pads();
    for (auto it = pads.begin(); it != pads.end(); ++it)
        if (it->instance == id) {
            SDL_GameControllerClose(it->controller);
            pads.erase(it);
            Input::FeedGamepadConnected(int(id), false);
            return;
        }
}

bool ButtonFromSdl(Uint8 b, GamepadButton& out) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: out = GamepadButton::A; return true;
        case SDL_CONTROLLER_BUTTON_B: out = GamepadButton::B; return true;
        case SDL_CONTROLLER_BUTTON_X: out = GamepadButton::X; return true;
        case SDL_CONTROLLER_BUTTON_Y: out = GamepadButton::Y; return true;
        case SDL_CONTROLLER_BUTTON_BACK: out = GamepadButton::Back; return true;
        case SDL_CONTROLLER_BUTTON_START: out = GamepadButton::Start; return true;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: out = GamepadButton::LeftStick; return true;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: out = GamepadButton::RightStick; return true;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: out = GamepadButton::LeftShoulder; return true;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: out = GamepadButton::RightShoulder; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: out = GamepadButton::DPadUp; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: out = GamepadButton::DPadDown; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: out = GamepadButton::DPadLeft; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: out = GamepadButton::DPadRight; return true;
        default: return false;
    }
}

bool AxisFromSdl(Uint8 a, GamepadAxis& out) {
    switch (a) {
        case SDL_CONTROLLER_AXIS_LEFTX: out = GamepadAxis::LeftX; return true;
        case SDL_CONTROLLER_AXIS_LEFTY: out = GamepadAxis::LeftY; return true;
        case SDL_CONTROLLER_AXIS_RIGHTX: out = GamepadAxis::RightX; return true;
        case SDL_CONTROLLER_AXIS_RIGHTY: out = GamepadAxis::RightY; return true;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: out = GamepadAxis::TriggerLeft; return true;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: out = GamepadAxis::TriggerRight; return true;
        default: return false;
    }
}

}  // namespace

bool SdlInput::Init() {
    if (initialised) return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        Log::Warn(std::string("game controllers unavailable: ") + SDL_GetError());
        return false;
    }
    initialised = true;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) Open(i);
    return true;
}

void SdlInput::Shutdown() {
    if (!initialised) return;
    for (const OpenPad& p : Pads()) {
        SDL_GameControllerClose(p.controller);
        Input::FeedGamepadConnected(int(p.instance), false);
    }
    Pads().clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    initialised = false;
}

bool SdlInput::Handle(const SDL_Event& e, float screenHeight) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED: Open(e.cdevice.which); return true;
        case SDL_CONTROLLERDEVICEREMOVED: Close(SDL_JoystickID(e.cdevice.which)); return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            GamepadButton b;
            if (ButtonFromSdl(e.cbutton.button, b))
                Input::FeedGamepadButton(int(e.cbutton.which), b, e.type == SDL_CONTROLLERBUTTONDOWN);
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            GamepadAxis a;
            if (AxisFromSdl(e.caxis.axis, a)) {
                float v = float(e.caxis.value) / 32767.0f;
                // SDL's sticks point down for positive y; the game's point up.
                if (a == GamepadAxis::LeftY || a == GamepadAxis::RightY) v = -v;
                Input::FeedGamepadAxis(int(e.caxis.which), a, std::clamp(v, -1.0f, 1.0f));
            }
            return true;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
            Input::FeedMousePosition(Vec2(float(e.motion.x), screenHeight - float(e.motion.y)));
            return false;  // the window also turns a held button's motion into a touch
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_LEAVE) Input::FeedMousePosition(Vec2(0.0f), false);
            return false;
        default: return false;
    }
}

}  // namespace vantor
