#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace vantor {

// An ordered list of parameterless listeners. Adding returns an id that removes exactly that
// listener later (std::function cannot be compared, so the id is the listener's identity).
class CallbackList {
public:
    using Id = uint64_t;

    // Returns 0 (and adds nothing) for an empty callback.
    Id Add(std::function<void()> callback);
    // Removing an id that is not registered does nothing; returns whether one was removed.
    bool Remove(Id id);
    // Calls the listeners in the order they were added. A listener removed by an earlier one
    // during the call is skipped; one added during the call waits for the next.
    void Invoke();
    void Clear() { entries.clear(); }
    size_t Count() const { return entries.size(); }
    bool Contains(Id id) const;

private:
    struct Entry {
        Id id;
        std::function<void()> callback;
    };
    std::vector<Entry> entries;
    Id nextId = 1;
};

}  // namespace vantor
