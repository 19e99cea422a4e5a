#pragma once
#include <memory>

namespace vantor {

// Shared liveness flag: outlives the object so that handles can tell it is gone.
struct LifeToken {
    bool alive = true;
};

// Base of scene objects and components: carries the liveness flag that weak handles read.
class Object {
public:
    Object() : life(std::make_shared<LifeToken>()) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { life->alive = false; }
    bool IsAlive() const { return life->alive; }
    const std::shared_ptr<LifeToken>& Life() const { return life; }

protected:
    void MarkDead() { life->alive = false; }

private:
    std::shared_ptr<LifeToken> life;
};

// Weak handle to a scene object or component. Reads as empty once the target has been
// destroyed, so a reference kept across frames never dangles.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Reset(target); }
    template <class U>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}

    void Reset(T* target = nullptr) {
        ptr = target;
        life = target ? static_cast<const Object*>(target)->Life() : nullptr;
    }
    T* Get() const { return (life && life->alive) ? ptr : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    bool operator==(const T* other) const { return Get() == other; }
    bool operator==(const Ref& other) const { return Get() == other.Get(); }

private:
    T* ptr = nullptr;
    std::shared_ptr<LifeToken> life;
};

}  // namespace vantor
