#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "engine/store/DataDirectory.h"
#include "engine/store/KeyValueStore.h"

namespace vantor {
namespace {

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("vantor-store-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
        ASSERT_TRUE(DataDirectory::Ensure(dir));
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(StoreTest, ValuesOfEachKindRoundTripAndReadBackAfterReopen) {
    {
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
        store->SetString("kept", "2");
        // A second connection sees only what was committed.
        auto other = KeyValueStore::Open(dir);
        ASSERT_TRUE(other);
        EXPECT_EQ(other->GetString("kept"), "1");
    }
}

TEST_F(StoreTest, KeysAndValuesAreDataNotSql) {
    auto store = KeyValueStore::Open(dir);
    const std::string hostile = "x'); DROP TABLE kv; --";
    store->SetString(hostile, hostile);
    store->SetString(std::string("nul\0key", 7), std::string("a\0b", 3));
    ASSERT_TRUE(store->Flush());
    EXPECT_EQ(store->GetString(hostile), hostile);
    EXPECT_EQ(store->GetString(std::string("nul\0key", 7)), std::string("a\0b", 3));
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
    EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST_F(StoreTest, OpenFailsCleanlyWhereNoFileCanBeMade) {
    std::string why;
    EXPECT_FALSE(KeyValueStore::Open(dir / "missing" / "deeper", &why));
    EXPECT_FALSE(why.empty());
    { auto s = KeyValueStore::Open(dir); }
    EXPECT_FALSE(DataDirectory::Ensure(dir / KeyValueStore::fileName, &why));
    // Something else's file where the store should be is reported, not overwritten.
    auto other = dir / "other";
    ASSERT_TRUE(DataDirectory::Ensure(other));
    { std::FILE* f = std::fopen((other / KeyValueStore::fileName).c_str(), "w"); std::fputs("not a database, just text", f); std::fclose(f); }
    why.clear();
    EXPECT_FALSE(KeyValueStore::Open(other, &why));
    EXPECT_NE(why.find("not a database"), std::string::npos) << why;
}

TEST(DataDirectoryTest, FollowsTheDesktopConvention) {
    struct Case {
        const char* xdg;
        const char* home;
        std::optional<std::filesystem::path> given;
        std::filesystem::path expected;
    };
    const Case cases[] = {
        {"/x/data", "/home/p", std::nullopt, "/x/data/vantor"},
        {nullptr, "/home/p", std::nullopt, "/home/p/.local/share/vantor"},
        {"relative/data", "/home/p", std::nullopt, "/home/p/.local/share/vantor"},
        {"", "/home/p", std::nullopt, "/home/p/.local/share/vantor"},
        {"/x/data", "/home/p", std::filesystem::path("/given"), "/given"},
        {nullptr, nullptr, std::nullopt, ""},
    };
    std::string oldXdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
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
