#pragma once
// The base of every screen and panel: show and hide with one-shot callbacks, and a timed
// input blocker.
#include <functional>

#include "engine/core/Object.h"
#include "engine/scene/SceneObject.h"

namespace vantor {

class BaseUIController : public Component {
public:
    Ref<SceneObject> blocker;  // full-screen node that swallows input while active
    float showBlockDuration = 1.0f;
    float hideBlockDuration = 1.0f;
    std::function<void()> OnShow;
    std::function<void()> OnHide;

    virtual void Show();
    virtual void Hide();
    virtual void SetActive(bool flag);
    bool IsActive() const;
    void Block(float duration);
};

// Calls a one-shot callback and clears it; a callback that assigns a new one keeps it.
void InvokeOnce(std::function<void()>& callback);

}  // namespace vantor
