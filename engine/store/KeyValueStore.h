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
    // database cannot be opened. A damaged file is moved aside (see damagedSuffix), said once
    // in the log, and a new store is started with whatever values could still be read from it.
    static std::unique_ptr<KeyValueStore> Open(const std::filesystem::path& dir, std::string* error = nullptr);
    static constexpr const char* fileName = "store.db";
    // store.db.damaged, store.db.damaged-2, ...: kept for recovery, never opened again.
    static constexpr const char* damagedSuffix = ".damaged";

    enum class ValueKind { None, Text, Real, Integer, Blob };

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
    ValueKind KindOf(std::string_view key) const;
    // Copies the value under from, of whatever kind, to to (exactly, blobs too).
    void CopyValue(std::string_view from, std::string_view to);
    // Both keys hold the same value (same kind and bytes).
    bool SameValue(std::string_view a, std::string_view b) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();
    // Commits everything written since the last flush; true when it reached the disk. After a
    // failure nothing of that batch is kept: the caller writes it again at its next save.
    bool Flush();
    // The last flush failed (and why, in the store's words).
    bool LastFlushFailed() const { return lastFlushFailed; }
    const std::string& LastError() const { return lastError; }
    // Where a damaged store was moved when this one was opened; empty when it was sound.
    const std::filesystem::path& DamagedCopy() const { return damagedCopy; }

    // Tests only: the store refuses to grow past this many pages, as a full disk would.
    void LimitPagesForTest(int pages);

    const std::filesystem::path& Path() const { return path; }

    // The process-wide store the game reads and writes (null until one is installed).
    static KeyValueStore* Current();
    // Installs store as the current one and returns the previous one (which the caller then owns).
    static std::unique_ptr<KeyValueStore> SetCurrent(std::unique_ptr<KeyValueStore> store);

private:
    KeyValueStore() = default;
    using Kind = ValueKind;
    struct Value {
        Kind kind = Kind::None;
        std::string text;
        double real = 0.0;
        long long integer = 0;
    };
    Value Read(std::string_view key) const;
    void Write(std::string_view key, const Value& value);
    bool Exec(const char* sql);
    // Logs a failure once per kind of failure (the store's primary result code) in a run.
    void Fail(int code, const std::string& what);
    void BeginIfNeeded();
    sqlite3_stmt* Prepare(const char* sql);

    sqlite3* db = nullptr;
    sqlite3_stmt* selectStmt = nullptr;
    sqlite3_stmt* upsertStmt = nullptr;
    sqlite3_stmt* deleteStmt = nullptr;
    bool inTransaction = false;
    bool batchFailed = false;  // something since the last flush did not reach the database
    bool lastFlushFailed = false;
    int failedFlushes = 0;
    std::string lastError;
    unsigned long long reportedCodes = 0;  // bit per primary result code already logged
    std::filesystem::path path;
    std::filesystem::path damagedCopy;
    sqlite3_stmt* copyStmt = nullptr;
    sqlite3_stmt* sameStmt = nullptr;
};

}  // namespace vantor
