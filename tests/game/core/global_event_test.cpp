/*
 * Checks the static win, lose and reset notifications of a level and the callback list they run
 * on. The fixture's handlers raise the win or fail flag and log their call, and those flags in
 * turn decide whether a later win or lose notification gets through. Flags and lists are static,
 * so they outlive a test and are cleared before and after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/CallbackList.h"
#include "game/core/TrackLevelGlobalEvent.h"

namespace vantor {
namespace {

// Stands in for the level session: its handlers set the flags as the real ones do.
class TrackEventTest : public ::testing::Test {
protected:
    // Clears before registering, so a handler left behind by another suite in the same process
    // cannot add calls of its own.
    void SetUp() override {
        Reset();
        winId = TrackLevelGlobalEvent::OnWin.Add([this] {
            TrackLevelGlobalEvent::win = true;
            calls.push_back("win");
        });
        loseId = TrackLevelGlobalEvent::OnLose.Add([this] {
            TrackLevelGlobalEvent::fail = true;
            calls.push_back("lose");
        });
    }
    // The registered handlers capture this fixture, so they must leave the static lists before it
    // is destroyed.
    void TearDown() override { Reset(); }
    static void Reset() {
        TrackLevelGlobalEvent::ClearFlags();
        TrackLevelGlobalEvent::OnWin.Clear();
        TrackLevelGlobalEvent::OnLose.Clear();
        TrackLevelGlobalEvent::OnReset.Clear();
    }
    // Zero is also what Add returns for a null callback, so it can stand for "not registered".
    CallbackList::Id winId = 0, loseId = 0;
    std::vector<std::string> calls;
};

// The first win runs its handler, which sets the win flag; that flag then holds back the lose and
// the second win, leaving one logged call.
TEST_F(TrackEventTest, FirstOutcomeOfAnAttemptWins) {
    TrackLevelGlobalEvent::NotifyEventWin();
    TrackLevelGlobalEvent::NotifyEventLose();  // rolled off the landing into the fall-out plane
    TrackLevelGlobalEvent::NotifyEventWin();
    EXPECT_EQ(calls, (std::vector<std::string>{"win"}));
    EXPECT_TRUE(TrackLevelGlobalEvent::win);
    EXPECT_FALSE(TrackLevelGlobalEvent::fail);
}

// The second lose is blocked by the fail flag of the first, and the third passes once the flags
// are cleared: three notifications, two calls.
TEST_F(TrackEventTest, ClearedFlagsOpenTheGateAgain) {
    TrackLevelGlobalEvent::NotifyEventLose();
    TrackLevelGlobalEvent::NotifyEventLose();
    TrackLevelGlobalEvent::ClearFlags();  // respawn
    TrackLevelGlobalEvent::NotifyEventLose();
    EXPECT_EQ(calls, (std::vector<std::string>{"lose", "lose"}));
}

TEST_F(TrackEventTest, ResetHasNoGate) {
    int resets = 0;
    TrackLevelGlobalEvent::OnReset.Add([&] { ++resets; });
    // Set by hand so that a win or lose would be held back here, while both resets still arrive.
    TrackLevelGlobalEvent::win = true;
    TrackLevelGlobalEvent::NotifyEventReset();
    TrackLevelGlobalEvent::NotifyEventReset();
    EXPECT_EQ(resets, 2);
}

// The flags are raised by handlers and not by the notifications, so with empty lists both stay
// false.
TEST_F(TrackEventTest, NoListenersMeansNothingHappens) {
    Reset();
    TrackLevelGlobalEvent::NotifyEventWin();
    TrackLevelGlobalEvent::NotifyEventLose();
    TrackLevelGlobalEvent::NotifyEventReset();
    EXPECT_FALSE(TrackLevelGlobalEvent::win);
    EXPECT_FALSE(TrackLevelGlobalEvent::fail);
    EXPECT_TRUE(calls.empty());
}

TEST_F(TrackEventTest, RemovedListenerIsNotCalled) {
    EXPECT_TRUE(TrackLevelGlobalEvent::OnWin.Remove(winId));
    EXPECT_FALSE(TrackLevelGlobalEvent::OnWin.Remove(winId));  // not registered: nothing
    EXPECT_FALSE(TrackLevelGlobalEvent::OnWin.Remove(12345));
    TrackLevelGlobalEvent::NotifyEventWin();
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(TrackLevelGlobalEvent::win);
}

// First pass: callback 1 removes 2 and adds 4, 2 is skipped, 3 runs and removes itself, and 4
// waits, giving 1, 3. Second pass: 1 and the waiting 4 run, giving 1, 4.
TEST(CallbackList, OrderAndChangesDuringACall) {
    CallbackList list;
    std::vector<int> order;
    // Declared ahead of the first callback, which captures it by reference; the real id is known
    // after the next Add.
    CallbackList::Id second = 0;
    list.Add([&] {
        order.push_back(1);
        list.Remove(second);                       // removed before its turn: skipped
        list.Add([&] { order.push_back(4); });     // added during the call: next time
    });
    second = list.Add([&] { order.push_back(2); });
    CallbackList::Id self = 0;
    self = list.Add([&] {
        order.push_back(3);
        list.Remove(self);  // removing itself while running is safe
    });
    EXPECT_EQ(list.Add(nullptr), 0u);
    list.Invoke();
    EXPECT_EQ(order, (std::vector<int>{1, 3}));
    order.clear();
    list.Invoke();
    EXPECT_EQ(order, (std::vector<int>{1, 4}));
}

}  // namespace
}  // namespace vantor
