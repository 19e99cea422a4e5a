/*
 * Translates SDL events into Input feed calls. Init starts SDL's controller subsystem and opens
 * the pads present; from then on Handle takes one event at a time, maps its key, button or axis
 * through the switch helpers, converts positions to bottom-left pixels and feeds the result. The
 * pad list and the finger table are static state that lasts between events. Pads enter the list
 * through Open and leave it through Close or Shutdown, and Input is told of each arrival and
 * departure.
 */
#include "engine/input/SdlInput.h"

#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/input/Input.h"

namespace vantor {
namespace {

// An opened pad: the handle that must be closed once, and the instance id by which later SDL
// events name the pad. The device index used for opening is not kept, because it can shift as
// devices come and go.
struct OpenPad {
    SDL_GameController* controller;
    SDL_JoystickID instance;
};

std::vector<OpenPad>& Pads() {
    static std::vector<OpenPad> pads;
    return pads;
}

// Makes a repeated Init or Shutdown harmless: Init sets it only after the subsystem has started,
// and Shutdown clears it last.
bool initialised = false;

// Takes a device index, not an instance id. Joysticks without a controller mapping and pads that
// fail to open are skipped silently.
void Open(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (!c) return;
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    // The same pad can arrive twice, from Init's loop and again from SDL's device-added event. SDL
    // counts opens per device, so closing here gives back only the extra one and leaves the listed
    // handle usable.
    for (const OpenPad& p : Pads())
        if (p.instance == id) {
            SDL_GameControllerClose(c);
            return;
        }
    Pads().push_back({c, id});
    Input::FeedGamepadConnected(int(id), true);
    // SDL may have no name for the pad, and building a std::string from null would be undefined.
    const char* name = SDL_GameControllerName(c);
    Log::Info(std::string("game controller connected: ") + (name ? name : "unnamed"));
}

// Takes an instance id, unlike Open. An id that is not in the list does nothing, so Input hears of
// a departure only for a pad it was told about.
void Close(SDL_JoystickID id) {
    auto& pads = Pads();
    for (auto it = pads.begin(); it != pads.end(); ++it)
        if (it->instance == id) {
            SDL_GameControllerClose(it->controller);
            // The erase invalidates the iterator, so the function must return without going round
            // the loop again.
            pads.erase(it);
            Input::FeedGamepadConnected(int(id), false);
            return;
        }
}

// Matches keycodes, which follow the keyboard layout, rather than physical key positions. For an
// unmapped key it returns false and leaves out unset, so callers must test the result first.
bool KeyFromSdl(SDL_Keycode k, Key& out) {
    switch (k) {
        case SDLK_LEFT: out = Key::Left; return true;
        case SDLK_RIGHT: out = Key::Right; return true;
        case SDLK_UP: out = Key::Up; return true;
        case SDLK_DOWN: out = Key::Down; return true;
        case SDLK_w: out = Key::W; return true;
        case SDLK_a: out = Key::A; return true;
        case SDLK_s: out = Key::S; return true;
        case SDLK_d: out = Key::D; return true;
        case SDLK_SPACE: out = Key::Space; return true;
        case SDLK_r: out = Key::R; return true;
        case SDLK_ESCAPE: out = Key::Escape; return true;
        case SDLK_F11: out = Key::F11; return true;
        case SDLK_RETURN: out = Key::Return; return true;
        case SDLK_KP_ENTER: out = Key::Return; return true;
        case SDLK_TAB: out = Key::Tab; return true;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: out = Key::Shift; return true;
        case SDLK_PAGEUP: out = Key::PageUp; return true;
        case SDLK_PAGEDOWN: out = Key::PageDown; return true;
        case SDLK_e: out = Key::E; return true;
        case SDLK_F1: out = Key::F1; return true;
        default: return false;
    }
}

// SDL finger ids are large and reused; the game's are small, 0 being the mouse.
std::vector<std::pair<SDL_FingerID, int>>& FingerIds() {
    static std::vector<std::pair<SDL_FingerID, int>> ids;
    return ids;
}
// Only ever counts up, so a finger that lifts and touches again gets a new id: first 1, then 2,
// even if SDL reuses its own.
int nextFinger = 1;

// As with KeyFromSdl, out is written only when the result is true; buttons not listed are dropped
// by Handle.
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
    // Covers pads plugged in before the start; later ones come through Handle.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) Open(i);
    return true;
}

void SdlInput::Shutdown() {
    if (!initialised) return;
    // Closes the handles directly rather than through Close, which would erase from the list
    // during this loop. It must happen before the subsystem quits, since the handles belong to it.
    for (const OpenPad& p : Pads()) {
        SDL_GameControllerClose(p.controller);
        Input::FeedGamepadConnected(int(p.instance), false);
    }
    Pads().clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    initialised = false;
}

bool SdlInput::Handle(const SDL_Event& e, float screenWidth, float screenHeight) {
    // Flips y from SDL's top-left origin: on a screen 720 high, y = 100 becomes 620.
    auto pos = [&](float x, float y) { return Vec2(x, screenHeight - y); };
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat is consumed but not fed, so a held key gives a single press.
            if (e.key.repeat) return true;
            Key k;
            if (KeyFromSdl(e.key.keysym.sym, k)) Input::FeedKey(k, e.type == SDL_KEYDOWN);
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
            // SDL also makes mouse events out of touches. Those carry SDL_TOUCH_MOUSEID and are
            // skipped, or one finger would be fed both as itself and as finger 0.
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                Input::FeedTouch(0, TouchPhase::Began, pos(float(e.button.x), float(e.button.y)));
            return true;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
            // Finger 0 moves only while the left button is held; the free pointer below follows
            // every real mouse motion.
            if (e.motion.state & SDL_BUTTON_LMASK) Input::FeedTouch(0, TouchPhase::Moved, pos(float(e.motion.x), float(e.motion.y)));
            Input::FeedMousePosition(pos(float(e.motion.x), float(e.motion.y)));
            return true;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                Input::FeedTouch(0, TouchPhase::Ended, pos(float(e.button.x), float(e.button.y)));
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            auto& ids = FingerIds();
            int id = -1;
            for (auto& [f, i] : ids)
                if (f == e.tfinger.fingerId) id = i;
            // First sight of this SDL finger, whichever of the three events brings it, so a motion
            // without a known start still gets an id.
            if (id < 0) {
                id = nextFinger++;
                ids.emplace_back(e.tfinger.fingerId, id);
            }
            // SDL gives touches as fractions of the window: (0.25, 0.25) on 1280 by 720 becomes
            // (320, 540).
            Vec2 p(e.tfinger.x * screenWidth, screenHeight - e.tfinger.y * screenHeight);
            TouchPhase ph = e.type == SDL_FINGERDOWN ? TouchPhase::Began : e.type == SDL_FINGERUP ? TouchPhase::Ended : TouchPhase::Moved;
            Input::FeedTouch(id, ph, p);
            // Forgotten only after the end has been fed under the old id; the next touch then
            // starts with a fresh one.
            if (ph == TouchPhase::Ended) std::erase_if(ids, [&](auto& x) { return x.first == e.tfinger.fingerId; });
            return true;
        }
        // Here which is a device index, while in the removal event below it is an instance id.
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
                // The raw range is -32768 to 32767, so the lowest value comes to slightly under -1
                // and needs the clamp below. Triggers run from 0 up and stay in 0..1.
                float v = float(e.caxis.value) / 32767.0f;
                // SDL's sticks point down for positive y; the game's point up.
                if (a == GamepadAxis::LeftY || a == GamepadAxis::RightY) v = -v;
                Input::FeedGamepadAxis(int(e.caxis.which), a, std::clamp(v, -1.0f, 1.0f));
            }
            return true;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_LEAVE) Input::FeedMousePosition(Vec2(0.0f), false);
            return false;  // focus and minimising are the window's
        default: return false;
    }
}

}  // namespace vantor
