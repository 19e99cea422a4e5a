#pragma once
// The game's key-value store: strings, floats and ints under text keys, kept in one SQLite
// database in the data directory. Writes collect in an open transaction; Flush commits it
// durably (WAL, synchronous=FULL), so a crash loses only what was not flushed and never
// leaves a half-written value behind.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace vantor {

class KeyValueStore {
public:
    // Opens (creating if needed) the store file in dir; null with a reason in error when the
    // database cannot be opened.
    static std::unique_ptr<KeyValueStore> Open(const std::filesystem::path& dir, std::string* error = nullptr);
    static constexpr const char* fileName = "store.db";

    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // A value of another kind under the key reads as the default.
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    int GetInt(std::string_view key, int defaultValue = 0) const;
    void SetString(std::string_view key, std::string_view value);
    void SetFloat(std::string_view key, float value);
    void SetInt(std::string_view key, int value);
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();
    // Commits everything written since the last flush; true when it reached the disk.
    bool Flush();

    const std::filesystem::path& Path() const { return path; }

    // The process-wide store the game reads and writes (null until one is installed).
    static KeyValueStore* Current();
    // Installs store as the current one and returns the previous one (which the caller then owns).
    static std::unique_ptr<KeyValueStore> SetCurrent(std::unique_ptr<KeyValueStore> store);

private:
    KeyValueStore() = default;
    enum class Kind { None, Text, Real, Integer };
    struct Value {
        Kind kind = Kind::None;
        std::string text;
        double real = 0.0;
        long long integer = 0;
    };
    Value Read(std::string_view key) const;
    void Write(std::string_view key, const Value& value);
    bool Exec(const char* sql);
    void BeginIfNeeded();
    sqlite3_stmt* Prepare(const char* sql);

    sqlite3* db = nullptr;
    sqlite3_stmt* selectStmt = nullptr;
    sqlite3_stmt* upsertStmt = nullptr;
    sqlite3_stmt* deleteStmt = nullptr;
    bool inTransaction = false;
    std::filesystem::path path;
};

}  // namespace vantor
