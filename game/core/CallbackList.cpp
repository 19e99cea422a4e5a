/*
 * Keeps listeners in a vector in the order they were added and finds them by id with a linear
 * search. Ids count up from 1 and are not reused, which leaves 0 free to mean that nothing was
 * added.
 */
#include "game/core/CallbackList.h"

#include <algorithm>

namespace vantor {

CallbackList::Id CallbackList::Add(std::function<void()> callback) {
    if (!callback) return 0;
    Id id = nextId++;
    entries.push_back({id, std::move(callback)});
    return id;
}

bool CallbackList::Remove(Id id) {
    auto it = std::find_if(entries.begin(), entries.end(), [id](const Entry& e) { return e.id == id; });
    if (it == entries.end()) return false;
    entries.erase(it);
    return true;
}

bool CallbackList::Contains(Id id) const {
    return std::any_of(entries.begin(), entries.end(), [id](const Entry& e) { return e.id == id; });
}

void CallbackList::Invoke() {
    // The walk goes over copied ids, not iterators, because a listener may add or remove entries
    // and so move the vector's storage. Each id is looked up again just before its call.
    std::vector<Id> ids;
    ids.reserve(entries.size());
    for (const auto& e : entries) ids.push_back(e.id);
    for (Id id : ids) {
        auto it = std::find_if(entries.begin(), entries.end(), [id](const Entry& e) { return e.id == id; });
        if (it == entries.end()) continue;
        // A copy: the listener may remove itself (and so its own storage) while it runs.
        std::function<void()> callback = it->callback;
        callback();
    }
}

}  // namespace vantor
