/*
 * Stands up an engine with the input and interface systems at a chosen screen size and turns
 * synthetic touches and keys into frames. The pointer and key helpers run a frame after each event
 * they feed, so a test can check the outcome as soon as the call returns. Input is global, so it
 * is reset before the engine is built and again before it goes.
 */
#pragma once
// A headless engine with the interface system on a 1280×720 screen and synthetic pointers.
#include <memory>

#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/time/Engine.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UISystem.h"

namespace vantor::test {

struct UITestScene {
    std::unique_ptr<Engine> engine;
    UISystem* ui = nullptr;
    explicit UITestScene(int w = 1280, int h = 720) {
        Input::Reset(true);
        engine = std::make_unique<Engine>();
        engine->AddSystem<InputSystem>();
        ui = &UISystem::Ensure(*engine);
        ui->SetScreenSize(w, h);
    }
    ~UITestScene() {
        Input::Reset(true);
        engine.reset();
    }
    void Frame(int n = 1) { engine->RunFrames(n); }
    static Vec2 Center(RectTransform* r) { return r->ScreenBounds().Center(); }
    static Vec2 Center(Component* c) { return RectTransform::Of(c->Owner())->ScreenBounds().Center(); }
    void Down(Vec2 p, int finger = 1) {
        Input::FeedTouch(finger, TouchPhase::Began, p);
        Frame();
    }
    void Move(Vec2 p, int finger = 1) {
        Input::FeedTouch(finger, TouchPhase::Moved, p);
        Frame();
    }
    void Up(Vec2 p, int finger = 1) {
        Input::FeedTouch(finger, TouchPhase::Ended, p);
        Frame();
    }
    void Tap(Vec2 p, int finger = 1) {
        Down(p, finger);
        Up(p, finger);
    }
    // Press and release get a frame each, so one call costs two frames.
    void Key(vantor::Key k) {
        Input::FeedKey(k, true);
        Frame();
        Input::FeedKey(k, false);
        Frame();
    }
};

}  // namespace vantor::test
