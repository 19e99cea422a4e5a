/*
 * Holds one purchase until Confirm or Cancel settles it, then queues its callback with the result;
 * callbacks run only in Update, never inside the other calls.
 */
#include "engine/services/PurchaseStore.h"

#include <vector>

namespace vantor {

void TestStore::Purchase(const std::string& productId, std::function<void(PurchaseResult)> done) {
    // One confirmation at a time: a second purchase while one waits fails at once.
    if (pending || productId.empty()) {
        ready.emplace_back(std::move(done), PurchaseResult::Failed);
        return;
    }
    pending = Request{productId, std::move(done)};
}

std::optional<std::string> TestStore::PendingProduct() const {
    if (!pending) return std::nullopt;
    return pending->product;
}

void TestStore::Confirm() {
    if (!pending) return;
    ready.emplace_back(std::move(pending->done), PurchaseResult::Granted);
    pending.reset();
}

void TestStore::Cancel() {
    if (!pending) return;
    ready.emplace_back(std::move(pending->done), PurchaseResult::Cancelled);
    pending.reset();
}

void TestStore::Update() {
    // Emptying the queue first lets a callback start another purchase safely; any result queued
    // meanwhile waits for the next Update.
    auto now = std::move(ready);
    ready.clear();
    for (auto& [done, result] : now)
        if (done) done(result);
}

}  // namespace vantor
