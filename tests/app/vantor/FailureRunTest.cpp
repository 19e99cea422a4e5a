// The game binary when things go wrong around it: a second game on the same data
// directory, a disk that stops taking the save, a car id that points outside the cars.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Result {
    int status = -1;
    std::string err;
};

class FailureRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("vantor-fail-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
    }
    void TearDown() override { fs::remove_all(dir); }

    // Starts the game; its stderr goes to a file. fileLimit > 0 caps the size of any file it
    // writes, as a nearly full disk does (writes past it fail with EFBIG).
    pid_t Spawn(std::vector<std::string> args, const fs::path& errFile, long fileLimit = 0) {
        args.insert(args.begin(), VANTOR_BINARY);
        pid_t pid = ::fork();
        if (pid == 0) {
            if (std::FILE* f = std::freopen(errFile.c_str(), "w", stderr); !f) ::_exit(126);
            std::freopen("/dev/null", "w", stdout);
            ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            if (fileLimit > 0) {
                ::signal(SIGXFSZ, SIG_IGN);
                rlimit r{static_cast<rlim_t>(fileLimit), static_cast<rlim_t>(fileLimit)};
                ::setrlimit(RLIMIT_FSIZE, &r);
            }
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return pid;
    }
    static int Wait(pid_t pid) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    Result Run(std::vector<std::string> args, long fileLimit = 0) {
        const fs::path err = fs::temp_directory_path() / ("vantor-fail-err-" + std::to_string(::getpid()) + ".txt");
        Result r;
        r.status = Wait(Spawn(std::move(args), err, fileLimit));
        r.err = Read(err);
        fs::remove(err);
        return r;
    }
    // Every file of the data directory with its size, contents and change time.
    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) {
            struct stat st {};
            ::stat(e.path().c_str(), &st);
            out[e.path().filename().string()] = Read(e.path()) + "|" + std::to_string(st.st_mtim.tv_sec) + "." +
                                                std::to_string(st.st_mtim.tv_nsec) + "|" + std::to_string(st.st_size);
        }
        return out;
    }
    long long Session() const {
        sqlite3* db = nullptr;
        long long session = -1;
        if (sqlite3_open_v2((dir / "store.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, "SELECT json_extract(value, '$.session') FROM kv WHERE key = 'user_data'", -1, &st, nullptr);
            if (st && sqlite3_step(st) == SQLITE_ROW) session = sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return session;
    }
    fs::path dir;
};

TEST_F(FailureRunTest, ASecondGameOnTheSameDataDirectoryTouchesNothingAndExitsOne) {
    ASSERT_EQ(Run({"--headless", "--frames", "2", "--data-dir", dir.string()}).status, 0);
    const fs::path err = dir.string() + "-first.txt";
    pid_t first = Spawn({"--headless", "--data-dir", dir.string()}, err);
    // The first game holds the directory once its store is open (and its -shm file exists).
    for (int i = 0; i < 200 && !fs::exists(dir / "store.db-shm"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // and has done its start-up writes: wait until the folder stays the same for a moment.
    auto before = Snapshot();
    for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        auto now = Snapshot();
        if (now == before) break;
        before = std::move(now);
    }
    // The first game may still write now and then (a timed save, a recorded event); freeze it
    // while the second one runs so that only the second could change the folder. A stopped
    // process keeps its lock.
    ::kill(first, SIGSTOP);
    before = Snapshot();
    Result second = Run({"--headless", "--frames", "2", "--data-dir", dir.string()});
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("vantor: the game is already running with the data directory " + dir.string()), std::string::npos)
        << second.err;
    EXPECT_EQ(Snapshot(), before);
    ::kill(first, SIGCONT);
    ::kill(first, SIGTERM);
    EXPECT_EQ(Wait(first), 0);
    fs::remove(err);
    // Two runs in all were counted, not three: the refused one neither loaded nor saved.
    EXPECT_EQ(Session(), 2);
}

TEST_F(FailureRunTest, AHeadlessRunWhoseLastSaveFailedExitsNonZeroAndSaysSoOnce) {
    ASSERT_EQ(Run({"--headless", "--frames", "2", "--data-dir", dir.string()}).status, 0);
    // 40 KB: the store opens, the first saves fit, then the log of saves outgrows the limit
    // and every later save fails the same way.
    Result r = Run({"--headless", "--frames", "40", "--test-save-every-frame", "--data-dir", dir.string()}, 40 * 1024);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("vantor: the last save did not reach " + (dir / "store.db").string()), std::string::npos) << r.err;
    size_t saveLines = 0;
    for (size_t at = r.err.find("cannot save"); at != std::string::npos; at = r.err.find("cannot save", at + 1)) ++saveLines;
    // Once in the log, once in the closing line.
    EXPECT_EQ(saveLines, 2u) << r.err;
    EXPECT_EQ(r.err.find("cannot rollback"), std::string::npos) << r.err;
    // The store is whole: the next run reads it and saves.
    Result next = Run({"--headless", "--frames", "2", "--data-dir", dir.string()});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(next.err.find("could not be read"), std::string::npos) << next.err;
}

TEST_F(FailureRunTest, ACarIdOutsideTheCarsFolderIsRefused) {
    Result r = Run({"--headless", "--level", "1", "--frames", "1", "--car", "../levels/01", "--data-dir", dir.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no car \"../levels/01\""), std::string::npos) << r.err;
}

}  // namespace
