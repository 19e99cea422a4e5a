// SDL's game-controller and mouse events as the window hands them over.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/input/SdlInput.h"

using namespace vantor;

TEST(SdlInput, ControllerEventsBecomePadInput) {
    Input::Reset(true);
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = 4;
    e.caxis.axis = SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    e.caxis.value = 32767;
    EXPECT_TRUE(SdlInput::Handle(e, 720));
    e.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
    e.caxis.value = -32768;  // pushed up: SDL's y points down
    SdlInput::Handle(e, 720);
    e.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
    e.caxis.value = 2000;  // inside the dead zone
    SdlInput::Handle(e, 720);
    SDL_Event b{};
    b.type = SDL_CONTROLLERBUTTONDOWN;
    b.cbutton.which = 4;
    b.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    SdlInput::Handle(b, 720);
    Input::BeginFrame(1.0f / 60.0f);
    EXPECT_EQ(Input::GamepadCount(), 1);
    EXPECT_EQ(Input::GetGamepadAxis(GamepadAxis::TriggerRight), 1.0f);
    EXPECT_EQ(Input::GetGamepadAxis(GamepadAxis::LeftY), 1.0f);
    EXPECT_EQ(Input::GetGamepadAxis(GamepadAxis::LeftX), 0.0f);
    EXPECT_TRUE(Input::GetGamepadButtonDown(GamepadButton::A));
    Input::BeginFrame(1.0f / 60.0f);
    EXPECT_TRUE(Input::GetGamepadButton(GamepadButton::A));
    EXPECT_FALSE(Input::GetGamepadButtonDown(GamepadButton::A));
    b.type = SDL_CONTROLLERBUTTONUP;
    SdlInput::Handle(b, 720);
    Input::BeginFrame(1.0f / 60.0f);
    EXPECT_TRUE(Input::GetGamepadButtonUp(GamepadButton::A));

    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.x = 100;
    m.motion.y = 20;
    EXPECT_FALSE(SdlInput::Handle(m, 720)) << "the window also sees mouse motion";
    Vec2 p;
    ASSERT_TRUE(Input::MousePosition(p));
    EXPECT_EQ(p, Vec2(100, 700));

    // Losing focus forgets what was held but keeps the pad: SDL does not announce it again.
    SdlInput::Handle(b, 720);
    b.type = SDL_CONTROLLERBUTTONDOWN;
    SdlInput::Handle(b, 720);
    Input::BeginFrame(1.0f / 60.0f);
    ASSERT_TRUE(Input::GetGamepadButton(GamepadButton::A));
    Input::Reset();
    Input::BeginFrame(1.0f / 60.0f);
    EXPECT_EQ(Input::GamepadCount(), 1);
    EXPECT_FALSE(Input::GetGamepadButton(GamepadButton::A));
    EXPECT_EQ(Input::GetGamepadAxis(GamepadAxis::TriggerRight), 0.0f);
    Input::Reset(true);
}
