/*
 * Runs a scene frame by frame, with objects, components and sequences held in lists that callbacks
 * may change while they are being walked. Frame takes scene loads first, then starts, fixed
 * physics steps, frame hooks, sequences and rendering, and flushes queued destruction near its
 * end. Teardown empties slots in place and parks the memory in graveyards; Compact later closes
 * the holes and moves componentGeneration, which tells RunHook that its cached slots are out of
 * date. Sequences are coroutines tied to an owning component and advance in two phases, one per
 * physics step and one per frame.
 */
#include "engine/time/Engine.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace vantor {
namespace {
// Live engines, newest last: destroying them out of order must never leave Current()
// pointing at a dead one.
std::vector<Engine*>& LiveEngines() {
    // Built on first use, so an engine created during static initialisation still finds the list
    // ready.
    static std::vector<Engine*> engines;
    return engines;
}
}

// Registering a name again replaces its factory.
void Templates::Register(const std::string& name, Factory factory) { factories[name] = std::move(factory); }
bool Templates::Has(std::string_view name) const { return factories.find(name) != factories.end(); }
std::vector<std::string> Templates::Names() const {
    std::vector<std::string> out;
    for (auto& [k, v] : factories) out.push_back(k);
    return out;
}

Engine::Engine(EngineConfig cfg) : config(cfg) {
    LiveEngines().push_back(this);
}

Engine::~Engine() {
    // Components may unregister from systems while being destroyed: objects go first.
    // By index: an OnDestroy may create objects, which are torn down in turn.
    for (size_t i = 0; i < objects.size(); ++i) {
        SceneObject* o = objects[i].get();
        // Only roots are picked, since DestroyTree takes their descendants along. Slots it has
        // emptied read as null here.
        if (o && o->IsAlive() && !o->transform.Parent()) DestroyTree(o);
    }
    // Coroutine frames go before the graveyards: destroying a frame runs the destructors of its
    // locals, which may still refer to components.
    for (auto& e : sequences)
        if (e) KillEntry(*e);
    sequences.clear();
    objects.clear();
    graveyard.clear();
    componentGraveyard.clear();
    components.clear();
    ++componentGeneration;
    // Systems outlive the objects and are then popped from the back, so the last in the list is
    // destroyed first.
    systemsByType.clear();
    while (!systems.empty()) systems.pop_back();
    auto& live = LiveEngines();
    // Removed by value, not popped: with engines A and B alive, destroying A first leaves B
    // current.
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

Engine* Engine::Current() {
    auto& live = LiveEngines();
    return live.empty() ? nullptr : live.back();
}

SceneObject* Engine::CreateObject(std::string name, Transform* parent) {
    auto obj = std::make_unique<SceneObject>(*this, std::move(name));
    SceneObject* raw = obj.get();
    // The index the object is about to occupy, which lets ReleaseObject find it without a search.
    // Compact renumbers it.
    raw->slot = objects.size();
    objects.push_back(std::move(obj));
    if (parent) {
        raw->transform.SetParent(parent, false);
    }
    return raw;
}

void Engine::RegisterComponent(Component* c) {
    c->slot = components.size();
    // Appending puts the component past the range a hook list was built for, and RunHook covers
    // that tail separately.
    components.push_back(c);
}

// Leaves a hole instead of erasing, so slot indices held by hook lists and running loops stay
// valid until Compact. The pointer comparison keeps a repeated call from emptying a slot that now
// belongs to another component.
void Engine::UnlistComponent(Component* c) {
    // The slot makes this constant time: tearing down a big scene must not be quadratic.
    if (c->slot < components.size() && components[c->slot] == c) components[c->slot] = nullptr;
}

void Engine::QueueStart(Component* c) {
    if (c->started || c->startQueued) return;
    c->startQueued = true;
    pendingStart.emplace_back(c);
}

void Engine::RunPendingStarts() {
    if (pendingStart.empty()) return;
    std::vector<Ref<Component>> batch;
    // OnStart may queue further starts. They go into the emptied queue and wait for the next call,
    // so this loop's batch never grows under it.
    batch.swap(pendingStart);
    for (auto& ref : batch) {
        Component* c = ref.Get();
        if (!c) continue;
        // Cleared even when the component turns out inactive, so that it can be queued again
        // later.
        c->startQueued = false;
        if (c->started || !c->IsActiveAndEnabled()) continue;
        // Set before the call, so a QueueStart made from inside OnStart is ignored.
        c->started = true;
        c->OnStart();
        // OnStart may have destroyed the component, in which case the reference is now empty.
        if (ref) c->UpdateTicking();
    }
}

void Engine::Destroy(SceneObject* object, float delay) {
    if (!object || object->destroyRequested || !object->IsAlive()) return;
    if (delay > 0.0f) {
        // The deadline is in scaled time: a delay of 2 asked for at time 10 falls due in the first
        // flush at 12 or later, and a time scale of 0 holds it back. destroyRequested stays unset
        // meanwhile, so an earlier plain Destroy still works and this entry then finds an empty
        // reference.
        delayedDestroy.emplace_back(time.time + delay, Ref<SceneObject>(object));
        return;
    }
    object->destroyRequested = true;
    // Nothing is torn down yet; the object's callbacks run in FlushDestroys.
    pendingDestroy.emplace_back(object);
}

void Engine::Destroy(Component* c) {
    if (!c || c->destroyRequested || !c->IsAlive()) return;
    c->destroyRequested = true;
    SceneObject::NoteStructureChange();
    c->UpdateTicking();
    pendingComponentDestroy.emplace_back(c);
}

// An object already queued by Destroy is accepted too; its queue entry is then empty when the
// flush reaches it.
void Engine::DestroyImmediate(SceneObject* object) {
    if (!object || !object->IsAlive()) return;
    object->destroyRequested = true;
    DestroyTree(object);
}

void Engine::DestroyImmediate(Component* c) {
    if (!c || !c->IsAlive()) return;
    c->destroyRequested = true;
    SceneObject::NoteStructureChange();
    ReleaseComponent(c);
}

// Stops the sequences, then calls OnDisable and OnDestroy, then takes the component off the lists.
// Either callback may destroy the component itself, so the reference is tested after each.
void Engine::ReleaseComponent(Component* c) {
    Ref<Component> alive(c);
    StopSequences(c);
    if (c->enabledCalled) {
        // Cleared first, so a destroy made from within OnDisable does not call it a second time.
        c->enabledCalled = false;
        c->OnDisable();
    }
    if (!alive) return;
    if (c->created) c->OnDestroy();
    if (!alive) return;
    c->ticking = false;
    UnlistComponent(c);
    SceneObject& o = c->Owner();
    auto it = std::find_if(o.components.begin(), o.components.end(), [c](auto& p) { return p.get() == c; });
    if (it != o.components.end()) {
        // References must read empty from here on, although the memory stays until the graveyard
        // is cleared.
        c->MarkDead();
        // Keep the memory until the frame ends: the component may still be on the call stack.
        componentGraveyard.push_back(std::move(*it));
        o.components.erase(it);
    }
    needsCompact = true;
}

// Works in passes: deactivate the subtree, call OnDestroy throughout, then release the memory.
// Callbacks can reshape the tree in between, so nodes are gathered afresh for each pass.
void Engine::DestroyTree(SceneObject* root) {
    Ref<SceneObject> self(root);
    // Disable the whole subtree first, as a deactivation would.
    if (root->activeInHierarchy) {
        std::vector<Ref<SceneObject>> nodes;
        std::function<void(SceneObject*)> collect = [&](SceneObject* o) {
            nodes.emplace_back(o);
            for (Transform* c : o->transform.Children()) collect(&c->Owner());
        };
        collect(root);
        for (auto& n : nodes)
            if (n && n->activeInHierarchy) {
                // Cleared before the callbacks run, so the object already reads as inactive from
                // inside them.
                n->activeInHierarchy = false;
                SceneObject::NoteStructureChange();
                n->DeactivateComponents();
            }
    }
    if (!self) return;
    std::vector<SceneObject*> nodes;
    std::function<void(SceneObject*)> collect = [&](SceneObject* o) {
        o->destroyRequested = true;
        nodes.push_back(o);
        for (Transform* c : o->transform.Children()) collect(&c->Owner());
    };
    collect(root);
    // Raw pointers become references before any OnDestroy runs, because one callback may destroy
    // another node of the list.
    std::vector<Ref<SceneObject>> refs(nodes.begin(), nodes.end());
    for (auto& n : refs) {
        if (!n) continue;
        // By index with the size read each time, since OnDestroy may add components to this
        // object.
        for (size_t i = 0; i < n->components.size(); ++i) {
            Component* c = n->components[i].get();
            c->destroyRequested = true;
            SceneObject::NoteStructureChange();
            c->ticking = false;
            StopSequences(c);
            if (c->created) c->OnDestroy();
            // The object died in the callback, so the loop condition must not reach through the
            // empty reference.
            if (!n) break;
        }
    }
    if (!self) return;
    root->transform.DetachFromParent();
    // Collect again: callbacks may have added or removed children.
    nodes.clear();
    collect(root);
    // Parents were collected before their children, so walking backwards releases children first:
    // root, child, grandchild go in the order grandchild, child, root.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) ReleaseObject(*it);
}

// Runs no callbacks; DestroyTree has made them by now. The object moves to the graveyard and its
// slot is left null for Compact.
void Engine::ReleaseObject(SceneObject* o) {
    for (auto& c : o->components) {
        c->ticking = false;
        c->MarkDead();
        UnlistComponent(c.get());
    }
    o->MarkDead();
    if (o->slot < objects.size() && objects[o->slot].get() == o) {
        graveyard.push_back(std::move(objects[o->slot]));
    }
    needsCompact = true;
}

void Engine::KeepAcrossLoads(SceneObject* object) {
    if (!object) return;
    // The flag goes on the root because ReplaceScene looks at roots only, so keeping one child
    // keeps its whole tree.
    object->transform.Root()->Owner().keepAcrossLoads = true;
}

SceneObject* Engine::Instantiate(std::string_view templateName, Transform* parent) {
    return BuildFromTemplate(templateName, parent, nullptr, nullptr);
}

SceneObject* Engine::Instantiate(std::string_view templateName, const Vec3& position, const Quat& rotation,
                                 Transform* parent) {
    return BuildFromTemplate(templateName, parent, &position, &rotation);
}

SceneObject* Engine::BuildFromTemplate(std::string_view templateName, Transform* parent, const Vec3* position,
                                       const Quat* rotation) {
    auto it = templates.factories.find(templateName);
    if (it == templates.factories.end()) {
        Log::Warn("no template named " + std::string(templateName));
        return nullptr;
    }
    SceneObject* root = CreateObject(std::string(templateName), parent);
    // The factory fills the object while it is inactive, and activation follows once, when it is
    // complete. The position is set before the factory runs, so the factory can read it.
    root->SetActive(false);
    if (position && rotation) root->transform.SetPositionAndRotation(*position, *rotation);
    Ref<SceneObject> alive(root);
    it->second(*root);
    // The factory may have destroyed its own object. Activation may do so as well, which is why
    // the result is read through the reference.
    if (!alive) return nullptr;
    root->SetActive(true);
    return alive.Get();
}

// A linear scan in creation order, so the first active match wins among objects of the same name.
SceneObject* Engine::Find(std::string_view name) const {
    for (auto& o : objects)
        if (o && o->IsAlive() && !o->destroyRequested && o->activeInHierarchy && o->name == name) return o.get();
    return nullptr;
}

std::vector<SceneObject*> Engine::RootObjects() const {
    std::vector<SceneObject*> out;
    for (auto& o : objects)
        if (o && o->IsAlive() && !o->transform.Parent()) out.push_back(o.get());
    return out;
}

size_t Engine::ObjectCount() const {
    size_t n = 0;
    for (auto& o : objects)
        if (o && o->IsAlive()) ++n;
    return n;
}

void Engine::RunFrames(int n) {
    // Uses the configured frame time, not the clock, so n frames advance equally on any machine. A
    // quit request lets the current frame finish.
    for (int i = 0; i < n && !quitRequested; ++i) Frame(config.fixedFrameTime);
}

// Calls one hook on ticking components that do not have plainBit set, from a cached list of slots
// that is rebuilt when stale or after a compaction.
template <typename Call>
void Engine::RunHook(HookList& list, unsigned char plainBit, Call&& call) {
    // The same calls in the same order as a pass over every component: a slot left out was
    // empty or plain when the list was made, and stays so (slots are only emptied until the
    // components are compacted, which moves the generation; a plain hook stays plain).
    if (list.stale || list.generation != componentGeneration) {
        list.slots.clear();
        for (size_t i = 0; i < components.size(); ++i)
            if (components[i] && !(components[i]->plainHooks & plainBit)) list.slots.push_back(i);
        list.built = components.size();
        list.generation = componentGeneration;
        list.stale = false;
    }
    auto visit = [&](size_t i) {
        // Read from the slot afresh, as an earlier call in this pass may have emptied it or
        // stopped its ticking.
        Component* c = components[i];
        if (!c || !c->ticking || (c->plainHooks & plainBit)) return;
        call(c);
        // The bit can become set during the call itself; the next pass then rebuilds the list
        // without this component.
        if (components[i] == c && (c->plainHooks & plainBit)) list.stale = true;
    };
    for (size_t k = 0; k < list.slots.size(); ++k) visit(list.slots[k]);
    // Components made since the list (also those made by these very calls, as a pass by
    // index meets them at its end).
    for (size_t i = list.built; i < components.size(); ++i) visit(i);
    // With a list built at 100 components and two more made during the calls, slots 100 and 101
    // are visited by the loop above, and the next pass lists them properly.
    if (components.size() != list.built) list.stale = true;
}

void Engine::Frame(float realDt) {
    if (realDt < 0.0f) realDt = 0.0f;
    ++time.frameCount;
    time.unscaledDeltaTime = realDt;
    time.unscaledTime += realDt;
    // The cap applies before the scale: with a maximum of 0.1 and a scale of 0.5, a 0.3 second
    // hitch adds 0.05 to game time but 0.3 to unscaledTime.
    float scaled = std::min(realDt, time.maximumDeltaTime) * time.timeScale;
    time.deltaTime = scaled;
    time.time += scaled;

    ProcessSceneLoads();
    for (size_t si = 0; si < systems.size(); ++si) systems[si]->OnInput(realDt);
    RunPendingStarts();

    accumulator += scaled;
    int steps = 0;
    const double step = time.fixedDeltaTime;
    // The small tolerance runs a step that rounding left just short. With a step of 0.02 and 0.05
    // accumulated, two steps run and 0.01 remains, giving a stepFraction of 0.5.
    while (accumulator >= step - 1e-7 && steps < config.maxPhysicsStepsPerFrame) {
        PhysicsStep();
        accumulator -= step;
        ++steps;
    }
    if (accumulator >= step) accumulator = 0.0;  // too far behind: drop the backlog
    // Clamped because the tolerance above can leave the accumulator slightly below zero.
    const float stepFraction = static_cast<float>(std::clamp(accumulator / step, 0.0, 1.0));
    for (size_t i = 0; i < systems.size(); ++i) systems[i]->OnBeforeFrame(stepFraction);

    // Catches components queued during the physics steps, so they start before their first
    // OnFrame.
    RunPendingStarts();
    RunHook(frameHooks, Component::kPlainFrame, [](Component* c) { c->OnFrame(); });
    ResumeSequences(false);
    for (size_t si = 0; si < systems.size(); ++si) systems[si]->OnTweens(scaled, realDt);
    for (size_t si = 0; si < systems.size(); ++si) systems[si]->OnAnimate(scaled);
    // Runs after sequences, tweens and animation, so these hooks see the frame's final motion
    // before rendering.
    RunHook(afterFrameHooks, Component::kPlainAfterFrame, [](Component* c) { c->OnAfterFrame(); });
    for (size_t si = 0; si < systems.size(); ++si) systems[si]->OnRender();
    // Comes after OnRender, so objects destroyed this frame are still present for it, and gone by
    // OnFrameEnd.
    FlushDestroys();
    for (size_t si = 0; si < systems.size(); ++si) systems[si]->OnFrameEnd();
}

void Engine::PhysicsStep() {
    time.inPhysicsStep = true;
    time.fixedTime += time.fixedDeltaTime;
    for (size_t i = 0; i < systems.size(); ++i) systems[i]->OnBeforePhysicsStep();
    RunHook(physicsStepHooks, Component::kPlainPhysicsStep, [](Component* c) { c->OnPhysicsStep(); });
    for (size_t si = 0; si < systems.size(); ++si) systems[si]->OnPhysicsStep(time.fixedDeltaTime);
    // Raised before sequences resume: a wait that recorded step 4 sees 5 and continues within this
    // same step.
    ++time.physicsStepCount;
    ResumeSequences(true);
    time.inPhysicsStep = false;
}

void Engine::FlushDestroys() {
    for (size_t i = 0; i < delayedDestroy.size();) {
        if (delayedDestroy[i].first <= time.time) {
            if (SceneObject* o = delayedDestroy[i].second.Get()) Destroy(o);
            delayedDestroy.erase(delayedDestroy.begin() + i);
        } else {
            ++i;
        }
    }
    // Callbacks may queue more destruction, so rounds repeat until both queues are empty. Each
    // queue is swapped out first, which keeps new entries from disturbing the loop.
    while (!pendingDestroy.empty() || !pendingComponentDestroy.empty()) {
        std::vector<Ref<Component>> comps;
        comps.swap(pendingComponentDestroy);
        for (auto& c : comps)
            if (c) ReleaseComponent(c.Get());
        std::vector<Ref<SceneObject>> objs;
        objs.swap(pendingDestroy);
        for (auto& o : objs)
            if (o) DestroyTree(o.Get());
    }
    // The hooks of this frame have returned, so no component being freed should still be on the
    // call stack.
    graveyard.clear();
    componentGraveyard.clear();
    if (needsCompact) Compact();
}

// Order is kept while indices shift: with slots A, empty, C, C moves from 2 to 1. Slot lists made
// earlier would then point at the wrong component, hence the new generation.
void Engine::Compact() {
    needsCompact = false;
    objects.erase(std::remove(objects.begin(), objects.end(), nullptr), objects.end());
    for (size_t i = 0; i < objects.size(); ++i) objects[i]->slot = i;
    components.erase(std::remove(components.begin(), components.end(), nullptr), components.end());
    for (size_t i = 0; i < components.size(); ++i) components[i]->slot = i;
    ++componentGeneration;
}

// ---- scenes ----

void Engine::RegisterScene(int index, SceneBuilder builder) { sceneBuilders[index] = std::move(builder); }

std::shared_ptr<SceneLoad> Engine::LoadSceneAsync(int index) {
    auto load = std::make_shared<SceneLoad>();
    load->sceneIndex = index;
    load->requestedFrame = time.frameCount;
    sceneLoads.push_back(load);
    return load;
}

// Replaces the scene inside this call, and leaves queued loads waiting.
void Engine::LoadSceneNow(int index) { ReplaceScene(index); }

// Finishes at most one load per frame, oldest first, so a load held back by its caller also holds
// those behind it.
void Engine::ProcessSceneLoads() {
    if (sceneLoads.empty()) return;
    auto load = sceneLoads.front();
    // A load requested in frame 10 is taken up in frame 11 at the earliest.
    if (load->requestedFrame >= time.frameCount) return;
    if (!load->allowSceneActivation) {
        load->progress = 0.9f;
        return;
    }
    // Removed before the scene is replaced, since the builder or a callback may queue another
    // load.
    sceneLoads.erase(sceneLoads.begin());
    ReplaceScene(load->sceneIndex);
    load->progress = 1.0f;
    load->isDone = true;
    if (load->completed) load->completed();
}

void Engine::ReplaceScene(int index) {
    // Gathered up front because teardown callbacks change the object list; a root destroyed along
    // the way is skipped through its reference.
    std::vector<Ref<SceneObject>> roots;
    for (auto& o : objects)
        if (o && o->IsAlive() && !o->transform.Parent() && !o->keepAcrossLoads) roots.emplace_back(o.get());
    for (auto& r : roots)
        if (r) DestroyTree(r.Get());
    // Set before the builder runs, so code it calls sees the new index. With an unregistered index
    // the old scene is still torn down and systems are still notified.
    activeScene = index;
    auto it = sceneBuilders.find(index);
    if (it != sceneBuilders.end()) it->second(*this);
    else Log::Warn("no scene registered with index " + std::to_string(index));
    for (size_t si = 0; si < systems.size(); ++si) systems[si]->OnSceneLoaded(index);
}

// ---- application notifications ----

void Engine::NotifyPause(bool paused) {
    // By index, because a handler may create components and make the list grow.
    for (size_t i = 0; i < components.size(); ++i) {
        Component* c = components[i];
        if (c && c->created && !c->destroyRequested && c->Owner().ActiveInHierarchy()) c->OnAppPause(paused);
    }
}

void Engine::NotifyQuit() {
    // An application quits once: later calls (a loop that ended, then the shutdown) are no-ops.
    if (quitNotified) return;
    // Set before the handlers run, so a handler that calls back in here returns at once.
    quitNotified = true;
    for (size_t i = 0; i < components.size(); ++i) {
        Component* c = components[i];
        if (c && c->created && !c->destroyRequested && c->Owner().ActiveInHierarchy()) c->OnAppQuit();
    }
}

// ---- sequences ----

SequenceId Engine::StartSequence(Component* owner, Sequence sequence) {
    if (!sequence.Valid() || !owner) return 0;
    if (!owner->Owner().ActiveInHierarchy() || owner->destroyRequested) {
        Log::Warn("sequence not started: " + owner->Name() + " is inactive");
        return 0;
    }
    auto entry = std::make_unique<SequenceEntry>();
    entry->id = nextSequenceId++;
    entry->owner.Reset(owner);
    // The entry now owns the coroutine frame and is responsible for destroying it.
    entry->root = sequence.Release();
    SequenceEntry* e = entry.get();
    // Copied now because the first resume may finish the sequence and free the entry. The sequence
    // runs to its first wait before this method returns.
    SequenceId id = e->id;
    sequences.push_back(std::move(entry));
    ResumeEntry(*e);
    return id;
}

void Engine::KillEntry(SequenceEntry& e) {
    if (!e.root) return;
    // A coroutine may only be destroyed while suspended. If it is on the call stack, as when it
    // stops itself, it is marked and ResumeEntry destroys it afterwards.
    if (e.running > 0) {
        e.stopRequested = true;
        return;
    }
    e.root.destroy();
    e.root = {};
}

void Engine::StopSequence(SequenceId id) {
    for (auto& e : sequences)
        if (e && e->id == id) KillEntry(*e);
}

// Matches through the owner reference, so it must run before the owner is marked dead.
void Engine::StopSequences(Component* owner) {
    for (auto& e : sequences)
        if (e && e->root && e->owner.Get() == owner) KillEntry(*e);
}

size_t Engine::RunningSequenceCount() const {
    size_t n = 0;
    for (auto& e : sequences)
        if (e && e->root && !e->stopRequested) ++n;
    return n;
}

void Engine::ResumeEntry(SequenceEntry& e) {
    // Follows the child links to the innermost unfinished sequence, where execution is suspended:
    // if A waits on B and B on C, C is resumed.
    Sequence::Handle h = e.root;
    while (h.promise().child && !h.promise().child.promise().done) h = h.promise().child;
    ++e.running;
    ++resumeDepth;
    h.resume();
    --resumeDepth;
    --e.running;
    // Only the outermost resume of this entry may destroy the frame, once it has finished or a
    // stop was asked for meanwhile.
    if (e.running == 0 && e.root && (e.stopRequested || e.root.promise().done)) {
        e.root.destroy();
        e.root = {};
    }
    // Outer calls may still hold this entry or an index into the list, so compaction waits until
    // the last of them unwinds.
    if (resumeDepth == 0) CompactSequences();
}

bool Engine::WaitSatisfied(const WaitState& w, bool physicsPhase) const {
    switch (w.kind) {
        case WaitKind::None: return true;
        // Polling does not wake a sequence that waits on its child.
        case WaitKind::Child: return false;
        case WaitKind::PhysicsStep: return physicsPhase && time.physicsStepCount > w.physicsSteps;
        default: break;
    }
    // The remaining kinds need the frame phase and a later frame than the one recorded, so even a
    // wait of zero seconds lasts until the next frame.
    if (physicsPhase || time.frameCount <= w.frame) return false;
    switch (w.kind) {
        case WaitKind::Frame: return true;
        // Scaled time, so it stands still at a time scale of 0, while RealSeconds keeps counting.
        // The tolerance absorbs rounding.
        case WaitKind::Seconds: return time.time >= w.until - 1e-9;
        case WaitKind::RealSeconds: return time.unscaledTime >= w.until - 1e-9;
        // An empty condition counts as met.
        case WaitKind::Until: return !w.condition || w.condition();
        default: return false;
    }
}

void Engine::ResumeSequences(bool physicsPhase) {
    // Held above zero for the whole walk, so that no resume inside it compacts the list being
    // indexed.
    ++resumeDepth;
    // Fixed at the start: sequences begun during this pass have already run to their first wait
    // and are left for a later one.
    size_t n = sequences.size();
    for (size_t i = 0; i < n; ++i) {
        SequenceEntry* e = sequences[i].get();
        if (!e || !e->root || e->stopRequested) continue;
        Component* owner = e->owner.Get();
        // An inactive owner ends its sequences instead of pausing them; activating it again does
        // not bring them back.
        if (!owner || owner->destroyRequested || !owner->Owner().ActiveInHierarchy()) {
            KillEntry(*e);
            continue;
        }
        Sequence::Handle h = e->root;
        while (h.promise().child && !h.promise().child.promise().done) h = h.promise().child;
        if (WaitSatisfied(h.promise().wait, physicsPhase)) ResumeEntry(*e);
    }
    --resumeDepth;
    if (resumeDepth == 0) CompactSequences();
}

void Engine::CompactSequences() {
    sequences.erase(std::remove_if(sequences.begin(), sequences.end(),
                                   [](const std::unique_ptr<SequenceEntry>& e) { return !e || !e->root; }),
                    sequences.end());
}

}  // namespace vantor
