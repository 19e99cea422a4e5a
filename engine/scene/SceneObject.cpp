/*
 * Holds an object's components and drives their lifecycle as the object becomes active or
 * inactive. A change of activeSelf or of parent leads to RefreshActiveInHierarchy, which updates
 * the cached state, runs the component callbacks and then recurses into the children. Those
 * callbacks can destroy objects or change the hierarchy, so Ref handles are checked before the
 * code carries on.
 */
#include "engine/scene/SceneObject.h"

#include "engine/time/Engine.h"

namespace vantor {

namespace {
uint64_t g_structureStamp = 1;
}

uint64_t SceneObject::StructureStamp() { return g_structureStamp; }
void SceneObject::NoteStructureChange() { ++g_structureStamp; }

SceneObject::SceneObject(Engine& e, std::string n) : name(std::move(n)), engine(&e), transform(this) {}

SceneObject::~SceneObject() = default;

void SceneObject::SetLayerRecursively(int value) {
    layer = value;
    for (Transform* c : transform.Children()) c->Owner().SetLayerRecursively(value);
}

// Only the root's flag counts; one set on a descendant has no effect here.
bool SceneObject::KeptAcrossLoads() const {
    const Transform* t = &transform;
    while (t->Parent()) t = t->Parent();
    return t->Owner().keepAcrossLoads;
}

void SceneObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->owner = this;
    NoteStructureChange();
    components.push_back(std::move(c));
    engine->RegisterComponent(raw);
    // On an inactive object OnCreate waits until ActivateComponents finds created still false.
    if (!activeInHierarchy) return;
    Ref<Component> alive(raw);
    raw->created = true;
    raw->OnCreate();
    if (!alive || alive->destroyRequested || !activeInHierarchy) return;
    // OnCreate may have switched the component off and on again, which already delivers OnEnable
    // because created is set; enabledCalled prevents a second call.
    if (raw->enabled && !raw->enabledCalled) {
        raw->enabledCalled = true;
        raw->OnEnable();
        if (!alive) return;
        engine->QueueStart(raw);
    }
    raw->UpdateTicking();
}

void SceneObject::SetActive(bool value) {
    if (activeSelf == value) return;
    activeSelf = value;
    RefreshActiveInHierarchy();
}

void SceneObject::OnParentChanged() {
    NoteStructureChange();
    RefreshActiveInHierarchy();
}

void SceneObject::RefreshActiveInHierarchy() {
    Transform* p = transform.Parent();
    // An object switched on under an inactive parent still counts as inactive. The parent's cached
    // value is used, so a parent must be refreshed before its children.
    bool now = activeSelf && (!p || p->Owner().activeInHierarchy);
    if (now == activeInHierarchy) return;
    activeInHierarchy = now;
    NoteStructureChange();
    Ref<SceneObject> self(this);
    if (now) ActivateComponents();
    else DeactivateComponents();
    if (!self) return;
    // Children may be re-parented or destroyed by the callbacks: walk a copy, checking each.
    std::vector<Ref<SceneObject>> kids;
    for (Transform* c : transform.Children()) kids.emplace_back(&c->Owner());
    for (auto& k : kids)
        if (k && k->transform.Parent() == &transform) k->RefreshActiveInHierarchy();
}

void SceneObject::ActivateComponents() {
    Ref<SceneObject> self(this);
    // Indexing against the current size keeps the loop valid when a callback adds components and
    // the vector reallocates.
    for (size_t i = 0; i < components.size(); ++i) {
        Component* c = components[i].get();
        if (c->destroyRequested) continue;
        Ref<Component> alive(c);
        if (!c->created) {
            c->created = true;
            c->OnCreate();
            if (!self || !alive) return;
        }
        if (!activeInHierarchy) return;
        if (c->enabled && !c->enabledCalled) {
            c->enabledCalled = true;
            c->OnEnable();
            if (!self || !alive) return;
            engine->QueueStart(c);
        }
        c->UpdateTicking();
    }
}

void SceneObject::DeactivateComponents() {
    Ref<SceneObject> self(this);
    for (size_t i = 0; i < components.size(); ++i) {
        Component* c = components[i].get();
        Ref<Component> alive(c);
        // Sequences stop even for a component that is disabled and so gets no OnDisable.
        engine->StopSequences(c);
        if (c->enabledCalled) {
            c->enabledCalled = false;
            c->OnDisable();
            if (!self) return;
        }
        if (alive) c->UpdateTicking();
    }
}

}  // namespace vantor
