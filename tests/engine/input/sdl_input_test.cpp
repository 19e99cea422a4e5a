// SDL's game-controller and mouse events as the window hands them over.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/input/InputRecord.h"
#include "engine/input/SdlInput.h"

using namespace vantor;

// No connect event is sent, so the first axis event has to make pad 4 known. The controller events
// wait until BeginFrame and are then read together.
TEST(SdlInput, ControllerEventsBecomePadInput) {
    // Passing true sets this apart from the plain Reset() further down, which keeps the pad
    // connected.
    Input::Reset(true);
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = 4;
    e.caxis.axis = SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    // The largest 16-bit value must read as exactly 1.
    e.caxis.value = 32767;
    EXPECT_TRUE(SdlInput::Handle(e, 1280, 720));
    e.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
    // The negative end reaches one further than the positive, and negating it and dividing by
    // 32767 would give slightly more than 1. The exact comparison below demands 1 here too.
    e.caxis.value = -32768;  // pushed up: SDL's y points down
    SdlInput::Handle(e, 1280, 720);
    e.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
    // 2000 / 32767 is about 0.06, which must read as exactly zero and not as a small drift.
    e.caxis.value = 2000;  // inside the dead zone
    SdlInput::Handle(e, 1280, 720);
    SDL_Event b{};
    b.type = SDL_CONTROLLERBUTTONDOWN;
    b.cbutton.which = 4;
    b.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    SdlInput::Handle(b, 1280, 720);
    Input::BeginFrame(1.0f / 60.0f);
    EXPECT_EQ(Input::GamepadCount(), 1);
    EXPECT_EQ(Input::GetGamepadAxis(GamepadAxis::TriggerRight), 1.0f);
    EXPECT_EQ(Input::GetGamepadAxis(GamepadAxis::LeftY), 1.0f);
    EXPECT_EQ(Input::GetGamepadAxis(GamepadAxis::LeftX), 0.0f);
    EXPECT_TRUE(Input::GetGamepadButtonDown(GamepadButton::A));
    // Down is an edge that lasts one frame, while the held state carries on without further
    // events.
    Input::BeginFrame(1.0f / 60.0f);
    EXPECT_TRUE(Input::GetGamepadButton(GamepadButton::A));
    EXPECT_FALSE(Input::GetGamepadButtonDown(GamepadButton::A));
    // Only the type changes: the event keeps its pad and button from the press.
    b.type = SDL_CONTROLLERBUTTONUP;
    SdlInput::Handle(b, 1280, 720);
    Input::BeginFrame(1.0f / 60.0f);
    EXPECT_TRUE(Input::GetGamepadButtonUp(GamepadButton::A));

    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.x = 100;
    // SDL counts y from the top and Input from the bottom, so 20 becomes 720 - 20 = 700.
    m.motion.y = 20;
    EXPECT_TRUE(SdlInput::Handle(m, 1280, 720));
    Input::BeginFrame(1.0f / 60.0f);  // like every event, it counts from the next frame
    Vec2 p;
    ASSERT_TRUE(Input::MousePosition(p));
    EXPECT_EQ(p, Vec2(100, 700));

    // Losing focus forgets what was held but keeps the pad: SDL does not announce it again.
    SdlInput::Handle(b, 1280, 720);
    b.type = SDL_CONTROLLERBUTTONDOWN;
    SdlInput::Handle(b, 1280, 720);
    Input::BeginFrame(1.0f / 60.0f);
    ASSERT_TRUE(Input::GetGamepadButton(GamepadButton::A));
    Input::Reset();
    Input::BeginFrame(1.0f / 60.0f);
    EXPECT_EQ(Input::GamepadCount(), 1);
    EXPECT_FALSE(Input::GetGamepadButton(GamepadButton::A));
    // The trigger was pushed fully in at the start and no event has moved it since, so this zero
    // comes from the reset.
    EXPECT_EQ(Input::GetGamepadAxis(GamepadAxis::TriggerRight), 0.0f);
    Input::Reset(true);
}

TEST(SdlInput, KeysMouseButtonAndFingersBecomeKeysAndTouches) {
    Input::Reset(true);
    SDL_Event k{};
    k.type = SDL_KEYDOWN;
    k.key.keysym.sym = SDLK_TAB;
    SdlInput::Handle(k, 1280, 720);
    k.key.keysym.sym = SDLK_w;
    k.key.repeat = 1;  // held keys repeat: not a new press
    // W had no first press, so finding it up afterwards shows that the repeat was dropped, not
    // merged into a held key.
    SdlInput::Handle(k, 1280, 720);
    SDL_Event b{};
    b.type = SDL_MOUSEBUTTONDOWN;
    b.button.button = SDL_BUTTON_LEFT;
    b.button.x = 100;
    b.button.y = 100;
    SdlInput::Handle(b, 1280, 720);
    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    // SDL's finger ids can be large and arbitrary, so they are mapped to small ones. Id 0 is taken
    // by the mouse.
    f.tfinger.fingerId = 987654321;
    f.tfinger.x = 0.5f;
    // SDL gives finger positions as fractions of the window: 0.5 * 1280 = 640, and (1 - 0.25) *
    // 720 = 540 once y is flipped.
    f.tfinger.y = 0.25f;
    SdlInput::Handle(f, 1280, 720);
    Input::BeginFrame(1.0f / 60.0f);
    EXPECT_TRUE(Input::GetKeyDown(Key::Tab));
    EXPECT_FALSE(Input::GetKey(Key::W));
    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0) << "the mouse is finger 0";
    EXPECT_EQ(Input::GetTouch(0).position, Vec2(100, 620));
    EXPECT_GE(Input::GetTouch(1).fingerId, 1) << "fingers get small ids";
    EXPECT_EQ(Input::GetTouch(1).position, Vec2(640, 540));
    f.type = SDL_FINGERUP;
    // The release carries the same SDL id and must find the small id given at the press. The mouse
    // is still held, so the finger stays at index 1.
    SdlInput::Handle(f, 1280, 720);
    Input::BeginFrame(1.0f / 60.0f);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Ended);
    Input::Reset(true);
}

TEST(SdlInput, PadAndMouseEventsRoundTripThroughRecords) {
    // The events are compared with ==, so fractions such as 0.7372 have to survive the trip
    // without rounding.
    const InputEvent events[] = {
        InputEvent::PadConnectEvent(3, true),
        InputEvent::PadButtonEvent(3, GamepadButton::DPadLeft, true),
        InputEvent::PadAxisEvent(3, GamepadAxis::TriggerRight, 0.7372f),
        InputEvent::PadAxisEvent(3, GamepadAxis::LeftX, -0.1f),
        InputEvent::MouseEvent(Vec2(12.5f, 700.25f), true),
        InputEvent::KeyEvent(Key::Tab, true),
    };
    for (const InputEvent& e : events) {
        InputEvent back;
        std::string why;
        ASSERT_TRUE(InputEventFromJson(InputEventToJson(e), back, why)) << why << " " << InputEventToJson(e).dump();
        EXPECT_EQ(back, e) << InputEventToJson(e).dump();
    }
    InputEvent e;
    std::string why;
    // An axis value of 7 is out of range, and the unknown button below must be named in the reason
    // so that a bad record can be traced.
    EXPECT_FALSE(InputEventFromJson(nlohmann::json{{"pad", 1}, {"axis", "LeftX"}, {"value", 7.0}}, e, why));
    EXPECT_FALSE(InputEventFromJson(nlohmann::json{{"pad", 1}, {"button", "Z"}, {"down", true}}, e, why));
    EXPECT_NE(why.find("Z"), std::string::npos);
}
