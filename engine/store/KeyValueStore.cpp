#include "engine/store/KeyValueStore.h"

#include <fcntl.h>
#include <cstdint>
#include <sqlite3.h>
#include <unistd.h>

#include "engine/core/Log.h"

namespace vantor {
namespace {
std::unique_ptr<KeyValueStore>& CurrentSlot() {
    static std::unique_ptr<KeyValueStore> slot;
    return slot;
}
KeyValueStore*& CurrentRaw() {
    static KeyValueStore* raw = nullptr;
    return raw;
}
}  // namespace

KeyValueStore* KeyValueStore::Current() { return CurrentRaw(); }

std::unique_ptr<KeyValueStore> KeyValueStore::SetCurrent(std::unique_ptr<KeyValueStore> store) {
    auto previous = std::move(CurrentSlot());
    CurrentSlot() = std::move(store);
    CurrentRaw() = CurrentSlot().get();
    return previous;
}

std::unique_ptr<KeyValueStore> KeyValueStore::Open(const std::filesystem::path& dir, std::string* error) {
    auto fail = [&](std::string why) -> std::unique_ptr<KeyValueStore> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    std::unique_ptr<KeyValueStore> store(new KeyValueStore());
    store->path = dir / fileName;
    // Create the file ourselves so that it is private to the user from the first byte; SQLite
    // gives its -wal and -shm files the same permissions.
    int fd = ::open(store->path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return fail("cannot create " + store->path.string());
    ::close(fd);

    if (sqlite3_open_v2(store->path.c_str(), &store->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        std::string why = store->db ? sqlite3_errmsg(store->db) : "out of memory";
        return fail("cannot open " + store->path.string() + ": " + why);
    }
    // Another process (a second window, a test) may hold the write lock for a moment.
    sqlite3_busy_timeout(store->db, 2000);
    if (!store->Exec("PRAGMA journal_mode=WAL") || !store->Exec("PRAGMA synchronous=FULL") ||
        !store->Exec("CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID")) {
        return fail("cannot use " + store->path.string() + ": " + sqlite3_errmsg(store->db));
    }
    store->selectStmt = store->Prepare("SELECT value FROM kv WHERE key = ?1");
    store->upsertStmt = store->Prepare(
        "INSERT INTO kv (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    store->deleteStmt = store->Prepare("DELETE FROM kv WHERE key = ?1");
    if (!store->selectStmt || !store->upsertStmt || !store->deleteStmt)
        return fail("cannot prepare statements on " + store->path.string());
    return store;
}

KeyValueStore::~KeyValueStore() {
    if (!db) return;
    Flush();
    sqlite3_finalize(selectStmt);
    sqlite3_finalize(upsertStmt);
    sqlite3_finalize(deleteStmt);
    sqlite3_close(db);
}

sqlite3_stmt* KeyValueStore::Prepare(const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        Log::Error(std::string("store: ") + sqlite3_errmsg(db));
        return nullptr;
    }
    return stmt;
}

bool KeyValueStore::Exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        Log::Error(std::string("store: ") + (message ? message : "failed") + " (" + sql + ")");
        sqlite3_free(message);
        return false;
    }
    return true;
}

void KeyValueStore::BeginIfNeeded() {
    if (inTransaction) return;
    inTransaction = Exec("BEGIN IMMEDIATE");
}

KeyValueStore::Value KeyValueStore::Read(std::string_view key) const {
    Value v;
    sqlite3_reset(selectStmt);
    sqlite3_bind_text(selectStmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(selectStmt) == SQLITE_ROW) {
        switch (sqlite3_column_type(selectStmt, 0)) {
            case SQLITE_TEXT: {
                v.kind = Kind::Text;
                auto* p = reinterpret_cast<const char*>(sqlite3_column_text(selectStmt, 0));
                v.text.assign(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(selectStmt, 0)));
                break;
            }
            case SQLITE_FLOAT:
                v.kind = Kind::Real;
                v.real = sqlite3_column_double(selectStmt, 0);
                break;
            case SQLITE_INTEGER:
                v.kind = Kind::Integer;
                v.integer = sqlite3_column_int64(selectStmt, 0);
                break;
            default:
                break;
        }
    }
    sqlite3_reset(selectStmt);
    sqlite3_clear_bindings(selectStmt);
    return v;
}

void KeyValueStore::Write(std::string_view key, const Value& v) {
    BeginIfNeeded();
    sqlite3_reset(upsertStmt);
    sqlite3_bind_text(upsertStmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    switch (v.kind) {
        case Kind::Text:
            sqlite3_bind_text64(upsertStmt, 2, v.text.data(), v.text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        case Kind::Real: sqlite3_bind_double(upsertStmt, 2, v.real); break;
        case Kind::Integer: sqlite3_bind_int64(upsertStmt, 2, v.integer); break;
        case Kind::None: sqlite3_bind_null(upsertStmt, 2); break;
    }
    if (sqlite3_step(upsertStmt) != SQLITE_DONE) Log::Error(std::string("store: ") + sqlite3_errmsg(db));
    sqlite3_reset(upsertStmt);
    sqlite3_clear_bindings(upsertStmt);
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view defaultValue) const {
    Value v = Read(key);
    return v.kind == Kind::Text ? v.text : std::string(defaultValue);
}

float KeyValueStore::GetFloat(std::string_view key, float defaultValue) const {
    Value v = Read(key);
    if (v.kind == Kind::Real) return static_cast<float>(v.real);
    if (v.kind == Kind::Integer) return static_cast<float>(v.integer);
    return defaultValue;
}

int KeyValueStore::GetInt(std::string_view key, int defaultValue) const {
    Value v = Read(key);
    if (v.kind == Kind::Integer && v.integer >= INT32_MIN && v.integer <= INT32_MAX) return static_cast<int>(v.integer);
    return defaultValue;
}

void KeyValueStore::SetString(std::string_view key, std::string_view value) {
    Value v;
    v.kind = Kind::Text;
    v.text = value;
    Write(key, v);
}

void KeyValueStore::SetFloat(std::string_view key, float value) {
    Value v;
    v.kind = Kind::Real;
    v.real = value;
    Write(key, v);
}

void KeyValueStore::SetInt(std::string_view key, int value) {
    Value v;
    v.kind = Kind::Integer;
    v.integer = value;
    Write(key, v);
}

bool KeyValueStore::HasKey(std::string_view key) const { return Read(key).kind != Kind::None; }

void KeyValueStore::DeleteKey(std::string_view key) {
    BeginIfNeeded();
    sqlite3_reset(deleteStmt);
    sqlite3_bind_text(deleteStmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(deleteStmt) != SQLITE_DONE) Log::Error(std::string("store: ") + sqlite3_errmsg(db));
    sqlite3_reset(deleteStmt);
    sqlite3_clear_bindings(deleteStmt);
}

void KeyValueStore::DeleteAll() {
    BeginIfNeeded();
    Exec("DELETE FROM kv");
}

bool KeyValueStore::Flush() {
    if (!inTransaction) return true;
    inTransaction = false;
    if (Exec("COMMIT")) return true;
    Exec("ROLLBACK");
    return false;
}

}  // namespace vantor
