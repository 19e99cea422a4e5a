// Runs the game binary the way a player (or CI) does and reads its store with SQL.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// SetUp only picks a path and does not create it, so the first run of a test starts without any
// data directory and must make its own. Both the game runs and Query work on this one path.
class VantorRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and a random number keep tests that run side by side out of each other's
        // data.
        dir = std::filesystem::temp_directory_path() /
              ("vantor-run-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // The vector is taken by value because execv wants writable char pointers, which point
    // straight into these strings. The caller has to pass the returned id to Wait, or the child
    // stays unreaped.
    pid_t Spawn(std::vector<std::string> args) {
        args.insert(args.begin(), VANTOR_BINARY);
        pid_t pid = ::fork();
        if (pid == 0) {
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return pid;
    }
    // A child ended by a signal gives 128 plus the signal number, so an unhandled SIGTERM (15)
    // reads as 143 and cannot pass for a clean 0.
    int Wait(pid_t pid) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    int Run(std::vector<std::string> args) { return Wait(Spawn(std::move(args))); }

    struct Row {
        bool found = false;
        long long session = 0, dayActive = 0, carCount = 0;
        std::string carIds;
    };
    // Read-only mode never creates store.db, so asking before the game has written leaves the
    // directory as it was. No file, no kv table and no user_data row all come back as found ==
    // false.
    Row Query() {
        Row row;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2((dir / "store.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            // SQLite usually hands out a handle even when opening fails, and it must still be
            // closed.
            sqlite3_close(db);
            return row;
        }
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT json_extract(value, '$.session'), json_extract(value, '$.dayActive'), "
                           "json_array_length(value, '$.carData.carIds'), json_extract(value, '$.carData.carIds') "
                           "FROM kv WHERE key = 'user_data'",
                           -1, &st, nullptr);
        // st stays null if the statement could not be prepared, for example when there is no kv
        // table yet.
        if (st && sqlite3_step(st) == SQLITE_ROW) {
            row.found = true;
            row.session = sqlite3_column_int64(st, 0);
            row.dayActive = sqlite3_column_int64(st, 1);
            row.carCount = sqlite3_column_int64(st, 2);
            row.carIds = reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return row;
    }
    std::filesystem::path dir;
};

TEST_F(VantorRunTest, TwoHeadlessRunsCountTwoSessions) {
    ASSERT_EQ(Run({"--headless", "--frames", "5", "--data-dir", dir.string()}), 0);
    Row first = Query();
    ASSERT_TRUE(first.found);
    EXPECT_EQ(first.session, 1);
    EXPECT_EQ(first.dayActive, 1);
    EXPECT_EQ(first.carCount, 4);
    EXPECT_EQ(first.carIds, R"(["car_1","car_2","car_3","car_4"])");
    ASSERT_EQ(Run({"--headless", "--frames", "5", "--data-dir", dir.string()}), 0);
    Row second = Query();
    EXPECT_EQ(second.session, 2);
    EXPECT_EQ(second.dayActive, 1);
    EXPECT_EQ(second.carCount, 4);
}

TEST_F(VantorRunTest, InterruptAndTerminateEndTheRunLikeAQuit) {
    for (int sig : {SIGINT, SIGTERM}) {
        // Without a fresh start the SIGTERM round would find the save of the SIGINT round: the row
        // would already be there and the session would be 2.
        std::filesystem::remove_all(dir);
        pid_t pid = Spawn({"--headless", "--data-dir", dir.string()});
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        EXPECT_FALSE(Query().found) << "nothing is written before the run ends";
        ::kill(pid, sig);
        EXPECT_EQ(Wait(pid), 0) << sig;
        Row row = Query();
        EXPECT_TRUE(row.found) << sig;
        EXPECT_EQ(row.session, 1) << sig;
    }
}

TEST_F(VantorRunTest, AnUnusableDataDirectoryIsAClearError) {
    std::filesystem::create_directories(dir);
    // A regular file stands where a directory is expected, which gives status 1. The option with
    // no value after it gives 2, the status for a bad command line.
    auto file = dir / "not-a-dir";
    { std::FILE* f = std::fopen(file.c_str(), "w"); std::fclose(f); }
    EXPECT_EQ(Run({"--headless", "--frames", "1", "--data-dir", file.string()}), 1);
    EXPECT_EQ(Run({"--headless", "--data-dir"}), 2);
}

}  // namespace
