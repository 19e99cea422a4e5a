/*
 * Exercises the key-value store, the data directory and its lock on real files, with a fresh
 * temporary directory for each fixture test. A store sees its own writes at once, but they reach
 * the file only with Flush(), so tests open the directory again to see what was saved. Damage and
 * a full disk are brought about on purpose while the log is captured, to check that each is
 * reported once. The directory lookup test works on environment variables instead and sets them
 * again at its end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "engine/core/Log.h"
#include "engine/store/DataDirectory.h"
#include "engine/store/KeyValueStore.h"

namespace vantor {
namespace {

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and a random number keep test runs going on at the same time out of each
        // other's files.
        dir = std::filesystem::temp_directory_path() /
              ("vantor-store-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
        // A fatal failure in SetUp() keeps the test body from running without its directory.
        ASSERT_TRUE(DataDirectory::Ensure(dir));
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(StoreTest, ValuesOfEachKindRoundTripAndReadBackAfterReopen) {
    {
        // This scope closes the first store before the second opens, so the later reads can only
        // come from the file.
        auto store = KeyValueStore::Open(dir);
        ASSERT_TRUE(store);
        store->SetString("user_data", "{\"name\":\"Me\"}");
        store->SetFloat("music", 0.25f);
        store->SetInt("count", -7);
        EXPECT_EQ(store->GetString("user_data"), "{\"name\":\"Me\"}");
        EXPECT_TRUE(store->Flush());
    }
    auto store = KeyValueStore::Open(dir);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetString("user_data"), "{\"name\":\"Me\"}");
    EXPECT_FLOAT_EQ(store->GetFloat("music", 1.0f), 0.25f);
    EXPECT_EQ(store->GetInt("count"), -7);
}

TEST_F(StoreTest, MissingKeysAndOtherKindsReadAsTheDefault) {
    auto store = KeyValueStore::Open(dir);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetString("nothing", "fallback"), "fallback");
    EXPECT_FLOAT_EQ(store->GetFloat("nothing", 1.0f), 1.0f);
    store->SetString("text", "3");
    // Text is not converted, even when it looks like a number: "3" reads as the caller's default,
    // 1 here and 9 for the int below.
    EXPECT_FLOAT_EQ(store->GetFloat("text", 1.0f), 1.0f);
    EXPECT_EQ(store->GetInt("text", 9), 9);
    store->SetFloat("real", 2.5f);
    EXPECT_EQ(store->GetString("real", "x"), "x");
    // An int reads as a float too: volumes written by hand as 1 still count.
    store->SetInt("whole", 1);
    EXPECT_FLOAT_EQ(store->GetFloat("whole", 0.0f), 1.0f);
}

TEST_F(StoreTest, HasKeyAndDeleteKey) {
    auto store = KeyValueStore::Open(dir);
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->HasKey("a"));
    store->SetString("a", "");
    // An empty string is still a stored value; presence does not depend on content.
    EXPECT_TRUE(store->HasKey("a"));
    store->DeleteKey("a");
    EXPECT_FALSE(store->HasKey("a"));
    store->SetInt("b", 1);
    store->DeleteAll();
    EXPECT_FALSE(store->HasKey("b"));
}

TEST_F(StoreTest, OtherConnectionsSeeOnlyFlushedWrites) {
    {
        auto store = KeyValueStore::Open(dir);
        store->SetString("kept", "1");
        ASSERT_TRUE(store->Flush());
        // Left unflushed while the second store opens, so pending writes must neither block that
        // open nor show through it.
        store->SetString("kept", "2");
        // A second connection sees only what was committed.
        auto other = KeyValueStore::Open(dir);
        ASSERT_TRUE(other);
        EXPECT_EQ(other->GetString("kept"), "1");
    }
}

TEST_F(StoreTest, KeysAndValuesAreDataNotSql) {
    auto store = KeyValueStore::Open(dir);
    // Pasted into a statement, the quote would end the string and the rest would run as SQL. It
    // comes back unchanged only if it is handled as data.
    const std::string hostile = "x'); DROP TABLE kv; --";
    store->SetString(hostile, hostile);
    // The explicit lengths matter: built from a plain literal, both strings would stop at the zero
    // byte.
    store->SetString(std::string("nul\0key", 7), std::string("a\0b", 3));
    ASSERT_TRUE(store->Flush());
    EXPECT_EQ(store->GetString(hostile), hostile);
    EXPECT_EQ(store->GetString(std::string("nul\0key", 7)), std::string("a\0b", 3));
    // A key cut off at the zero byte would have been stored under this name.
    EXPECT_FALSE(store->HasKey("nul"));
}

TEST_F(StoreTest, FilesArePrivateToTheUser) {
    auto nested = dir / "a" / "b";
    ASSERT_TRUE(DataDirectory::Ensure(nested));
    auto store = KeyValueStore::Open(nested);
    ASSERT_TRUE(store);
    struct stat st {};
    ASSERT_EQ(::stat(nested.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(store->Path().c_str(), &st), 0);
    // Only the group and other bits have to be clear; the owner's bits are not checked, unlike the
    // exact 0700 for the directory.
    EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST_F(StoreTest, OpenFailsCleanlyWhereNoFileCanBeMade) {
    std::string why;
    // Open() does not create missing directories; DataDirectory::Ensure() has to come first.
    EXPECT_FALSE(KeyValueStore::Open(dir / "missing" / "deeper", &why));
    // The system's reason comes with the name.
    EXPECT_NE(why.find("store.db: No such file or directory"), std::string::npos) << why;
    { auto s = KeyValueStore::Open(dir); }
    // The line above left a store file at this path, and a regular file cannot serve as a
    // directory.
    EXPECT_FALSE(DataDirectory::Ensure(dir / KeyValueStore::fileName, &why));
    // Something else's file where the store should be is set aside, not overwritten.
    auto other = dir / "other";
    ASSERT_TRUE(DataDirectory::Ensure(other));
    { std::FILE* f = std::fopen((other / KeyValueStore::fileName).c_str(), "w"); std::fputs("not a database, just text", f); std::fclose(f); }
    why.clear();
    // Captures from here on, so the count below covers this one open and not the failures provoked
    // above.
    LogCapture log;
    auto store = KeyValueStore::Open(other, &why);
    ASSERT_TRUE(store) << why;
    EXPECT_EQ(store->DamagedCopy(), other / "store.db.damaged");
    std::ifstream kept(other / "store.db.damaged");
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "not a database, just text");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("is damaged (cannot use " + (other / "store.db").string() + ": file is not a database)"), std::string::npos) << log.Lines()[0];
}

// One torn page: said once, clearly, with where the file is; the file is kept whole for
// recovery, what still reads is carried over, and the new store saves.
TEST_F(StoreTest, ADamagedStoreIsSaidOnceKeptAndReplaced) {
    {
        auto store = KeyValueStore::Open(dir);
        ASSERT_TRUE(store);
        // 200 values of 300 bytes make 60000 bytes, more than 14 pages of 4096, so the file surely
        // reaches past the part overwritten below.
        for (int i = 0; i < 200; ++i) store->SetString("key" + std::to_string(i), std::string(300, 'a' + i % 26));
        store->SetFloat("music", 0.5f);
        ASSERT_TRUE(store->Flush());
    }
    const auto file = dir / KeyValueStore::fileName;
    ASSERT_GT(std::filesystem::file_size(file), 8u * 4096u);
    std::string before;
    {
        std::ifstream in(file, std::ios::binary);
        before.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Page 3 of the table, overwritten as a torn write would leave it.
        std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
        // The junk covers bytes 12304 to 16303 and the next page begins at 16384, so the damage
        // stays within one page and spares its first 16 bytes.
        f.seekp(3 * 4096 + 16);
        const std::string junk(4000, '\xA5');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    LogCapture log;
    std::string why;
    auto store = KeyValueStore::Open(dir, &why);
    ASSERT_TRUE(store) << why;
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find(file.string() + " is damaged"), std::string::npos) << log.Lines()[0];
    EXPECT_NE(log.Lines()[0].find("moved to " + file.string() + ".damaged for recovery"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir / "store.db.damaged"));
    // Overwriting in place did not change the length, so an equal size shows that the file was
    // moved aside whole.
    EXPECT_EQ(std::filesystem::file_size(dir / "store.db.damaged"), before.size());
    // Reading and saving on the new store work without a word.
    store->GetString("key0");
    store->SetString("user_data", "{}");
    EXPECT_TRUE(store->Flush());
    EXPECT_EQ(log.Lines().size(), 1u);
    // The next run finds a sound store.
    store.reset();
    // A new capture, so that silence here means the replacement is not reported as damaged in its
    // turn.
    LogCapture next;
    ASSERT_TRUE(KeyValueStore::Open(dir));
    EXPECT_TRUE(next.Lines().empty());
}

// A full disk: the save fails, is said once however often it is tried, nothing half-written
// stays, and the next save point writes it again.
TEST_F(StoreTest, AFailedFlushIsReportedOnceAndTheNextFlushRetries) {
    auto store = KeyValueStore::Open(dir);
    ASSERT_TRUE(store);
    store->SetString("user_data", "first");
    ASSERT_TRUE(store->Flush());
    // Stands in for a full disk: a 64 KB value needs more than one page, so the flushes below
    // cannot succeed.
    store->LimitPagesForTest(1);
    LogCapture log;
    // Many attempts, to show that neither the log nor the store's state builds up with repeated
    // failures.
    for (int i = 0; i < 300; ++i) {
        store->SetFloat("music", 0.5f);
        store->SetString("user_data", std::string(64 * 1024, 'x'));
        EXPECT_FALSE(store->Flush()) << i;
        EXPECT_TRUE(store->LastFlushFailed());
    }
    ASSERT_EQ(log.Lines().size(), 1u) << log.Lines()[1];
    EXPECT_NE(log.Lines()[0].find("full"), std::string::npos) << log.Lines()[0];
    // SQLite may already have rolled back by itself when space ran out, and a second rollback
    // would then bring up this message.
    for (const auto& l : log.Lines()) EXPECT_EQ(l.find("cannot rollback"), std::string::npos) << l;
    // After a failed flush the store reads as it was last saved: the pending text is gone, and so
    // is "music", which was never saved.
    EXPECT_EQ(store->GetString("user_data"), "first");
    EXPECT_FALSE(store->HasKey("music"));
    // Room again: the same save goes through and says so.
    store->LimitPagesForTest(100000);
    // The failed flush dropped the pending value, so the caller has to set it again before
    // flushing.
    store->SetString("user_data", std::string(64 * 1024, 'x'));
    EXPECT_TRUE(store->Flush());
    EXPECT_FALSE(store->LastFlushFailed());
    EXPECT_EQ(store->GetString("user_data").size(), 64u * 1024u);
    // The count matches the 300 rounds of the loop and is told only once a save succeeds.
    EXPECT_TRUE(log.Contains("saved again after 300 failed save(s)"));
}

TEST_F(StoreTest, OneGamePerDataDirectory) {
    std::string why;
    bool busy = false;
    // The lock lasts as long as the returned object, so first has to stay alive while the second
    // attempt is made.
    auto first = DataDirectoryLock::Acquire(dir, &why, &busy);
    ASSERT_TRUE(first) << why;
    EXPECT_FALSE(busy);
    // Another process asking: the lock is per open file, so a second open in this one stands in.
    auto second = DataDirectoryLock::Acquire(dir, &why, &busy);
    EXPECT_FALSE(second);
    // busy sets a lock held elsewhere apart from other reasons to fail.
    EXPECT_TRUE(busy);
    EXPECT_EQ(why, "the game is already running with the data directory " + dir.string());
    // Letting go of the object frees the directory, and the next attempt succeeds.
    first.reset();
    EXPECT_TRUE(DataDirectoryLock::Acquire(dir, &why, &busy)) << why;
}

TEST(DataDirectoryTest, FollowsTheDesktopConvention) {
    // A null xdg or home means the variable is unset for that case; given stands for a path handed
    // in by the caller.
    struct Case {
        const char* xdg;
        const char* home;
        std::optional<std::filesystem::path> given;
        std::filesystem::path expected;
    };
    // A relative XDG_DATA_HOME is passed over in favour of the path under HOME. A given path wins
    // over both variables and is used as it stands, without "vantor" added.
    const Case cases[] = {
        {"/x/data", "/home/p", std::nullopt, "/x/data/vantor"},
        {nullptr, "/home/p", std::nullopt, "/home/p/.local/share/vantor"},
        {"relative/data", "/home/p", std::nullopt, "/home/p/.local/share/vantor"},
        {"", "/home/p", std::nullopt, "/home/p/.local/share/vantor"},
        {"/x/data", "/home/p", std::filesystem::path("/given"), "/given"},
        {nullptr, nullptr, std::nullopt, ""},
    };
    // Copied into strings because the setenv calls below may invalidate the pointers that getenv
    // returned.
    std::string oldXdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    // Kept apart from the text, since an unset variable and an empty one would both be saved as an
    // empty string.
    bool hadXdg = std::getenv("XDG_DATA_HOME") != nullptr;
    std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    for (const auto& c : cases) {
        if (c.xdg) ::setenv("XDG_DATA_HOME", c.xdg, 1); else ::unsetenv("XDG_DATA_HOME");
        if (c.home) ::setenv("HOME", c.home, 1); else ::unsetenv("HOME");
        EXPECT_EQ(DataDirectory::Resolve(c.given), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
    if (hadXdg) ::setenv("XDG_DATA_HOME", oldXdg.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", oldHome.c_str(), 1);
}

}  // namespace
}  // namespace vantor
