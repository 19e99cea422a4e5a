#pragma once
// The engine instance: owns the scene objects, runs the frame loop, loads scenes and keeps
// the engine systems (physics, tweens, rendering, audio) that hook into the loop.
//
// Frame order:
//   input -> physics steps of fixedDeltaTime (each: system before-step, component physics-step
//   callbacks, system physics step = simulate + reports, then "after physics step" waits)
//   -> system before-frame -> per-frame callbacks
//   -> timed sequences -> tweens -> animation -> after-frame callbacks -> render -> deferred destroys.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/time/Sequence.h"
#include "engine/time/Time.h"

namespace vantor {

// A platform service hooked into the frame loop. Systems run in the order they were added.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void OnInput(float /*unscaledDt*/) {}
    // Before each physics step, ahead of the components' physics-step callbacks.
    virtual void OnBeforePhysicsStep() {}
    // Simulate one physics step of dt seconds and deliver its reports.
    virtual void OnPhysicsStep(float /*dt*/) {}
    // After the frame's physics steps, ahead of the per-frame callbacks. stepFraction (0..1)
    // is how far game time has run into the next physics step.
    virtual void OnBeforeFrame(float /*stepFraction*/) {}
    virtual void OnTweens(float /*dt*/, float /*unscaledDt*/) {}
    // After the tweens, ahead of the after-frame callbacks: animation poses the skeletons
    // here, so that IK, ragdolls and cameras see this frame's pose.
    virtual void OnAnimate(float /*dt*/) {}
    virtual void OnRender() {}
    // The frame is over (after deferred destroys).
    virtual void OnFrameEnd() {}
    // A scene finished loading (its builder has run).
    virtual void OnSceneLoaded(int /*index*/) {}
};

struct EngineConfig {
    // Frame time used by RunFrames (headless runs are deterministic with it).
    float fixedFrameTime = 1.0f / 60.0f;
    int maxPhysicsStepsPerFrame = 8;
};

// An asynchronous scene load; completes on a later frame.
class SceneLoad {
public:
    int sceneIndex = -1;
    bool isDone = false;
    float progress = 0.0f;
    // While false the load stops at 0.9 and the old scene stays.
    bool allowSceneActivation = true;
    std::function<void()> completed;

private:
    friend class Engine;
    int64_t requestedFrame = 0;
};

class Templates {
public:
    // Fills a fresh, inactive root object (so that components are created with their
    // fields set); Instantiate activates the root afterwards.
    using Factory = std::function<void(SceneObject& root)>;
    void Register(const std::string& name, Factory factory);
    bool Has(std::string_view name) const;
    std::vector<std::string> Names() const;

private:
    friend class Engine;
    std::map<std::string, Factory, std::less<>> factories;
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine the game code runs in (the most recently constructed live one).
    static Engine* Current();

    // Objects.
    SceneObject* CreateObject(std::string name, Transform* parent = nullptr);
    // Deferred to the end of the frame (or the first frame end after delay seconds).
    void Destroy(SceneObject* object, float delay = 0.0f);
    void Destroy(Component* component);
    void DestroyImmediate(SceneObject* object);
    void DestroyImmediate(Component* component);
    void KeepAcrossLoads(SceneObject* object);
    // Builds a template by name under parent; null when there is no such template.
    SceneObject* Instantiate(std::string_view templateName, Transform* parent = nullptr);
    SceneObject* Instantiate(std::string_view templateName, const Vec3& position, const Quat& rotation,
                             Transform* parent = nullptr);
    Templates& GetTemplates() { return templates; }

    // First active object with this name.
    SceneObject* Find(std::string_view name) const;
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (Component* c : components)
            if (c && !c->IsDestroyRequested() && (includeInactive || c->Owner().ActiveInHierarchy()))
                if (auto* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (Component* c : components)
            if (c && !c->IsDestroyRequested() && (includeInactive || c->Owner().ActiveInHierarchy()))
                if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
        return out;
    }
    // Live root objects (no parent), in creation order.
    std::vector<SceneObject*> RootObjects() const;
    size_t ObjectCount() const;

    // Frame loop.
    void Frame(float realDeltaTime);
    // Runs n frames of the fixed frame time.
    void RunFrames(int n);
    // Starts the components waiting for their first frame now, as the next frame would
    // begin: a scene can be made ready before the window it is drawn in exists.
    void StartPendingComponents() { RunPendingStarts(); }
    TimeState& GetTime() { return time; }
    const TimeState& GetTime() const { return time; }
    const EngineConfig& Config() const { return config; }

    // Scenes.
    using SceneBuilder = std::function<void(Engine&)>;
    void RegisterScene(int index, SceneBuilder builder);
    // Starts loading; the new scene replaces the old on a later frame.
    std::shared_ptr<SceneLoad> LoadSceneAsync(int index);
    // Replaces the scene now (start-up and tests).
    void LoadSceneNow(int index);
    int ActiveSceneIndex() const { return activeScene; }

    // Systems.
    template <class T, class... Args>
    T* AddSystem(Args&&... args) {
        auto s = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = s.get();
        systemsByType[std::type_index(typeid(T))] = raw;
        systems.push_back(std::move(s));
        return raw;
    }
    template <class T>
    T* GetSystem() const {
        auto it = systemsByType.find(std::type_index(typeid(T)));
        return it == systemsByType.end() ? nullptr : static_cast<T*>(it->second);
    }

    // Application notifications to every live component.
    void NotifyPause(bool paused);
    // Delivered once per engine; later calls do nothing.
    void NotifyQuit();
    void RequestQuit() { quitRequested = true; }
    bool QuitRequested() const { return quitRequested; }

    // Sequences (used by Component).
    SequenceId StartSequence(Component* owner, Sequence sequence);
    void StopSequence(SequenceId id);
    void StopSequences(Component* owner);
    size_t RunningSequenceCount() const;

private:
    friend class SceneObject;
    friend class Component;

    struct SequenceEntry {
        SequenceId id = 0;
        Ref<Component> owner;
        Sequence::Handle root;
        bool stopRequested = false;
        int running = 0;
    };

    void RegisterComponent(Component* c);
    void UnlistComponent(Component* c);
    void QueueStart(Component* c);
    void RunPendingStarts();
    void PhysicsStep();
    void ResumeSequences(bool physicsPhase);
    bool WaitSatisfied(const WaitState& w, bool physicsPhase) const;
    void ResumeEntry(SequenceEntry& e);
    void FlushDestroys();
    void DestroyTree(SceneObject* object);
    void ReleaseObject(SceneObject* object);
    void ReleaseComponent(Component* c);
    void Compact();
    void ProcessSceneLoads();
    void ReplaceScene(int index);
    void KillEntry(SequenceEntry& e);
    // The root is built inactive, posed (when asked), filled by the factory, then activated.
    SceneObject* BuildFromTemplate(std::string_view templateName, Transform* parent, const Vec3* position,
                                   const Quat* rotation);
    void CompactSequences();
    // The components whose class has a per-step hook of its own, for one hook (the base hook
    // notes on its first call that it is a no-op): the passes over every component each step
    // walk this short list instead of all of them.
    struct HookList {
        std::vector<size_t> slots;  // in the components' order
        size_t built = 0;           // components.size() when it was made; later ones come after
        std::uint64_t generation = 0;
        bool stale = true;
    };
    template <typename Call>
    void RunHook(HookList& list, unsigned char plainBit, Call&& call);

    EngineConfig config;
    TimeState time;
    double accumulator = 0.0;
    std::vector<std::unique_ptr<SceneObject>> objects;
    std::vector<Component*> components;
    std::uint64_t componentGeneration = 1;  // moves when the components' slots do
    HookList frameHooks, afterFrameHooks, physicsStepHooks;
    std::vector<Ref<Component>> pendingStart;
    std::vector<Ref<SceneObject>> pendingDestroy;
    std::vector<Ref<Component>> pendingComponentDestroy;
    std::vector<std::pair<double, Ref<SceneObject>>> delayedDestroy;
    bool needsCompact = false;

    std::vector<std::unique_ptr<SequenceEntry>> sequences;
    int resumeDepth = 0;
    std::vector<std::unique_ptr<SceneObject>> graveyard;
    std::vector<std::unique_ptr<Component>> componentGraveyard;
    SequenceId nextSequenceId = 1;

    Templates templates;
    std::map<int, SceneBuilder> sceneBuilders;
    std::vector<std::shared_ptr<SceneLoad>> sceneLoads;
    int activeScene = -1;

    std::vector<std::unique_ptr<EngineSystem>> systems;
    std::map<std::type_index, EngineSystem*> systemsByType;
    bool quitRequested = false;
    bool quitNotified = false;
};

}  // namespace vantor
