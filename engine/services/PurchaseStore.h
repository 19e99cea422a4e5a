#pragma once
// In-app purchases behind one interface. A phone build implements it on the platform's
// billing service; the desktop build uses TestStore, which asks for a confirmation and grants
// the product when the player confirms (nothing is charged). The result always arrives.
#include <functional>
#include <optional>
#include <utility>
#include <vector>
#include <string>

namespace vantor {

enum class PurchaseResult { Granted, Cancelled, Failed };

class PurchaseStore {
public:
    virtual ~PurchaseStore() = default;
    // done runs exactly once, on the main thread, never from inside this call.
    virtual void Purchase(const std::string& productId, std::function<void(PurchaseResult)> done) = 0;
    virtual void Update() {}
};

class TestStore : public PurchaseStore {
public:
    void Purchase(const std::string& productId, std::function<void(PurchaseResult)> done) override;
    void Update() override;
    // The confirmation the desktop shows while a purchase waits.
    std::optional<std::string> PendingProduct() const;
    void Confirm();
    void Cancel();

private:
    struct Request {
        std::string product;
        std::function<void(PurchaseResult)> done;
    };
    std::optional<Request> pending;
    std::vector<std::pair<std::function<void(PurchaseResult)>, PurchaseResult>> ready;
};

}  // namespace vantor
