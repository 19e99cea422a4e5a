#pragma once
#include <cstdint>
#include <string>

#include "engine/core/Object.h"
#include "engine/time/Sequence.h"

namespace vantor {

class Engine;
class SceneObject;
class Transform;
class Collider;
struct Collision;

// Behaviour attached to a scene object. Lifecycle, in order:
//   OnCreate (once, when first active) -> OnEnable -> OnStart (once, before its first frame)
//   -> OnPhysicsStep / OnFrame / OnAfterFrame -> OnDisable -> OnDestroy.
class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    SceneObject& Owner() const { return *owner; }
    Transform& GetTransform() const;
    Engine& GetEngine() const;
    const std::string& Name() const;

    bool Enabled() const { return enabled; }
    void SetEnabled(bool value);
    // Enabled, on an object active in the hierarchy, and not being destroyed.
    bool IsActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;

    // Runs the sequence at once up to its first wait; it then belongs to this component and
    // ends when the component is destroyed or its object deactivated.
    SequenceId StartSequence(Sequence sequence);
    void StopSequence(SequenceId id);
    void StopAllSequences();

    // Lifecycle hooks.
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    // The three per-step hooks note here when a class leaves them as they are: the engine's
    // passes over every component then skip those (most components have one or none). An
    // override must not call these base versions, or its class would be skipped as plain.
    virtual void OnPhysicsStep() { plainHooks |= kPlainPhysicsStep; }
    virtual void OnFrame() { plainHooks |= kPlainFrame; }
    virtual void OnAfterFrame() { plainHooks |= kPlainAfterFrame; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Physics reports (delivered to the collider's object and to its rigid body's object).
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerStay(Collider& /*other*/) {}
    virtual void OnTriggerLeave(Collider& /*other*/) {}
    virtual void OnCollisionBegin(const Collision& /*collision*/) {}
    virtual void OnCollisionStay(const Collision& /*collision*/) {}
    virtual void OnCollisionEnd(const Collision& /*collision*/) {}

    // Application notifications.
    virtual void OnAppPause(bool /*paused*/) {}
    virtual void OnAppQuit() {}

    bool HasStarted() const { return started; }
    bool IsDestroyRequested() const { return destroyRequested; }

private:
    friend class SceneObject;
    friend class Engine;
    void UpdateTicking();

    SceneObject* owner = nullptr;
    bool enabled = true;
    bool created = false;
    bool started = false;
    bool startQueued = false;
    bool enabledCalled = false;  // OnEnable delivered and not yet matched by OnDisable
    bool destroyRequested = false;
    bool ticking = false;  // cached: started, enabled, active in hierarchy, not destroyed
    enum : unsigned char { kPlainPhysicsStep = 1, kPlainFrame = 2, kPlainAfterFrame = 4 };
    unsigned char plainHooks = 0;  // the per-step hooks found to be this class's no-ops
    size_t slot = SIZE_MAX;  // index in the engine's component list
};

}  // namespace vantor

// Components are always used with their objects.
#include "engine/scene/SceneObject.h"
