/*
 * Links a component to its owning object and the engine: the accessors go through the owner, and
 * SetEnabled, together with SceneObject's activation code, pairs OnEnable with OnDisable through
 * enabledCalled.
 */
#include "engine/scene/Component.h"

#include "engine/time/Engine.h"

namespace vantor {

Component::~Component() = default;

Transform& Component::GetTransform() const { return owner->GetTransform(); }
Engine& Component::GetEngine() const { return owner->GetEngine(); }
const std::string& Component::Name() const { return owner->name; }

// On an inactive object only the flag changes; SceneObject::ActivateComponents reads it later and
// calls OnEnable then.
void Component::SetEnabled(bool value) {
    if (enabled == value) return;
    enabled = value;
    if (owner && owner->ActiveInHierarchy() && created && !destroyRequested) {
        if (value && !enabledCalled) {
            enabledCalled = true;
            // OnEnable may destroy this component, so members are touched again only while the
            // reference holds.
            Ref<Component> alive(this);
            OnEnable();
            if (!alive) return;
            owner->GetEngine().QueueStart(this);
        } else if (!value && enabledCalled) {
            enabledCalled = false;
            OnDisable();
        }
    }
    UpdateTicking();
}

bool Component::IsActiveAndEnabled() const {
    return owner && enabled && owner->ActiveInHierarchy() && !destroyRequested && IsAlive();
}

// The result is cached, so this must run again after any of these inputs changes.
void Component::UpdateTicking() {
    ticking = started && enabled && enabledCalled && owner->ActiveInHierarchy() && !destroyRequested &&
              IsAlive();
}

SequenceId Component::StartSequence(Sequence sequence) {
    return GetEngine().StartSequence(this, std::move(sequence));
}
void Component::StopSequence(SequenceId id) { GetEngine().StopSequence(id); }
void Component::StopAllSequences() { GetEngine().StopSequences(this); }

}  // namespace vantor
