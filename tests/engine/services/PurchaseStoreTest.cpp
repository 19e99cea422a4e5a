/*
 * Walks the test store through a refused, a confirmed and a cancelled purchase, calling Update()
 * after each step because that is where the results are handed out.
 */
#include <gtest/gtest.h>

#include "engine/services/PurchaseStore.h"

namespace vantor {
namespace {

TEST(TestStore, GrantsOnConfirmOnlyAndAlwaysAnswersLater) {
    TestStore store;
    std::vector<PurchaseResult> results;
    auto record = [&](PurchaseResult r) { results.push_back(r); };
    store.Purchase("cash_pack_1", record);
    EXPECT_EQ(store.PendingProduct(), "cash_pack_1");
    store.Purchase("cash_pack_2", record);  // one confirmation at a time
    EXPECT_TRUE(results.empty());           // never from inside the call
    store.Update();
    // Only the refused second purchase is answered; the first still waits for Confirm().
    EXPECT_EQ(results, std::vector<PurchaseResult>{PurchaseResult::Failed});
    store.Confirm();
    EXPECT_FALSE(store.PendingProduct());
    store.Update();
    EXPECT_EQ(results.back(), PurchaseResult::Granted);
    store.Purchase("diamond_pack_1", record);
    store.Cancel();
    store.Update();
    EXPECT_EQ(results.back(), PurchaseResult::Cancelled);
    store.Confirm();  // nothing waits: nothing happens
    store.Update();
    // Three purchases gave three answers, and the stray Confirm() added none.
    EXPECT_EQ(results.size(), 3u);
}

}  // namespace
}  // namespace vantor
