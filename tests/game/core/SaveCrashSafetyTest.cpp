// Kills a process that saves continuously at random moments and checks what it leaves.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "engine/store/KeyValueStore.h"
#include "engine/time/Engine.h"
#include "game/core/SerializeEventHandler.h"
#include "game/core/UserData.h"

namespace vantor {
namespace {

// The child: the game's save path (handler, document, store) in a tight loop, with a
// change before every save and a growing document so that writes cross page boundaries.
[[noreturn]] void SaveForever(const std::filesystem::path& dir) {
    KeyValueStore::SetCurrent(KeyValueStore::Open(dir));
    UserData::Unload();
    Engine engine;
    engine.CreateObject("Save")->AddComponent<SerializeEventHandler>();
    for (int i = 0;; ++i) {
        UserData::current->cash += 1;
        if (i % 16 == 0) {
            auto p = std::make_shared<CarCustomizeProperty>();
            p->carId = "car_" + std::to_string(i);
            UserData::current->carData.carCustomizeKeepers.push_back(p);
        }
        engine.NotifyPause(true);
    }
}

std::string IntegrityCheck(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return result;
}

TEST(SaveCrashSafetyTest, KilledAtRandomMomentsTheStoreOpensAndTheSaveParses) {
    auto dir = std::filesystem::temp_directory_path() /
               ("vantor-kill-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    std::mt19937 rng(std::random_device{}());
    std::uniform_int_distribution<int> delayUs(0, 15000);
    int previousCash = 0;
    int kills = 0, withDocument = 0;
    for (int round = 0; round < 200; ++round) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) SaveForever(dir);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        kills += WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;

        auto store = KeyValueStore::Open(dir);
        ASSERT_TRUE(store) << "round " << round;
        std::string text = store->GetString("user_data");
        if (!text.empty()) {
            ++withDocument;
            std::string why;
            auto doc = UserData::FromJsonText(text, &why);
            ASSERT_TRUE(doc) << "round " << round << ": " << why;
            // Only unsaved progress is lost: what was saved never goes back.
            EXPECT_GE(doc->cash, previousCash) << "round " << round;
            previousCash = doc->cash;
        }
        EXPECT_FALSE(store->HasKey(UserData::unreadableStoreKey));
        store.reset();
        ASSERT_EQ(IntegrityCheck(dir / KeyValueStore::fileName), "ok") << "round " << round;
    }
    EXPECT_EQ(kills, 200);
    // Most kills land in the middle of the save loop, not before the first save.
    EXPECT_GT(withDocument, 150);
    EXPECT_GT(previousCash, 0);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vantor
