#pragma once
// Base of the scene components that exist once per process (loading overlay, ad manager,
// remote configuration, car builder, currency panel, depth renderer):
//
//   class AdManager : public SceneSingleton<AdManager> { ... };
//   AdManager::Instance()->...
//
// The first one created becomes the instance and, unless dontDestroyOnLoad is cleared, is
// kept across scene loads. Any later one (say, the copy authored into the next scene) logs
// "Duplicate Singleton: Destroy <name>" and destroys its object at once.
//
// The rule runs when the component is created, so dontDestroyOnLoad must be set before
// that: build the object inactive, add the component, set the field, then activate it
// (templates do this already). Derived classes put their creation code in
// OnSingletonCreate, which runs only for the surviving instance; OnCreate is taken.
//
// The object that Instance() creates when none exists is named after the type: the class's
// static `singletonName` if it declares one, otherwise its C++ name without namespaces.
#include <string>
#include <string_view>
#include <typeinfo>

#include "engine/core/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/time/Engine.h"

namespace vantor {

// "vantor::AdManager" -> "AdManager" from a mangled type name.
std::string SingletonTypeName(const char* mangledName);

template <class T>
class SceneSingleton : public Component {
public:
    bool dontDestroyOnLoad = true;

    // The live instance; finds one in the scene or creates one when there is none. Null
    // only without an engine.
    static T* Instance() {
        if (T* t = instance.Get()) return t;
        Engine* engine = Engine::Current();
        if (!engine) return nullptr;
        T* found = engine->template FindObjectOfType<T>();
        if (!found) {
            SceneObject* object = engine->CreateObject(TypeName());
            found = object->template AddComponent<T>();
        }
        if (!found->IsAlive()) return nullptr;
        instance = Ref<T>(found);
        if (found->dontDestroyOnLoad) engine->KeepAcrossLoads(&found->Owner());
        return found;
    }
    static bool IsInstanceExisting() { return static_cast<bool>(instance); }

    static std::string TypeName() {
        if constexpr (requires { T::singletonName; }) return std::string(T::singletonName);
        else return SingletonTypeName(typeid(T).name());
    }

    void OnCreate() final {
        T* self = static_cast<T*>(this);
        T* current = instance.Get();
        // One on its way out (its level is being replaced this frame) no longer counts.
        if (current && GoingAway(current->Owner())) {
            instance = Ref<T>();
            current = nullptr;
        }
        if (current && current != self) {
            Log::Info("Duplicate Singleton: Destroy " + Owner().name);
            GetEngine().DestroyImmediate(&Owner());
            return;
        }
        if (!current) {
            instance = Ref<T>(self);
            if (dontDestroyOnLoad) GetEngine().KeepAcrossLoads(&Owner());
        }
        OnSingletonCreate();
    }

protected:
    virtual void OnSingletonCreate() {}
    static bool GoingAway(const SceneObject& o) {
        for (const Transform* t = &o.GetTransform(); t; t = t->Parent())
            if (t->Owner().IsDestroyRequested()) return true;
        return false;
    }

private:
    static inline Ref<T> instance;
};

}  // namespace vantor
