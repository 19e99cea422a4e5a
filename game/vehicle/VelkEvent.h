#pragma once
// A parameterless event with a list of listeners (the car's OnEngineDead). Listeners are
// removed by the id Add returned; a listener may remove itself while the event runs.
#include <functional>
#include <utility>
#include <vector>

namespace vantor {

class VelkEvent {
public:
    int Add(std::function<void()> listener) {
        listeners.emplace_back(++lastId, std::move(listener));
        return lastId;
    }
    void Remove(int id) {
        for (auto& l : listeners)
            if (l.first == id) l.second = nullptr;
    }
    bool Empty() const {
        for (auto& l : listeners)
            if (l.second) return false;
        return true;
    }
    void Invoke() {
        auto copy = listeners;
        for (auto& l : copy)
            if (l.second) l.second();
        std::erase_if(listeners, [](auto& l) { return !l.second; });
    }

private:
    std::vector<std::pair<int, std::function<void()>>> listeners;
    int lastId = 0;
};

}  // namespace vantor
