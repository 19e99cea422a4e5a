/*
 * Keeps typed values under text keys in an SQLite database and saves them in batches. The first
 * write after a flush opens a transaction, later writes and deletes join it, and Flush commits all
 * of them or none. A failure anywhere in a batch only sets a flag, which makes Flush roll back.
 * Reads use the same connection and so see writes not yet flushed. Open also handles a damaged
 * file by carrying the readable values over into a new one.
 */
#include "engine/store/KeyValueStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/Log.h"

namespace vantor {
namespace {
std::unique_ptr<KeyValueStore>& CurrentSlot() {
    static std::unique_ptr<KeyValueStore> slot;
    return slot;
}
// A plain copy of the pointer owned by CurrentSlot. SetCurrent updates both together, and they
// must not be changed separately.
KeyValueStore*& CurrentRaw() {
    static KeyValueStore* raw = nullptr;
    return raw;
}

// A value read back from a damaged store, to be written into the new one.
struct Salvaged {
    std::string key;
    int type = SQLITE_NULL;
    std::string bytes;
    double real = 0.0;
    long long integer = 0;
};

bool IsDamage(int code) {
    // Extended result codes keep the primary code in their low byte: 267 is 11 plus 256, and 11 is
    // SQLITE_CORRUPT.
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// The first free name of store.db.damaged, store.db.damaged-2, ...
std::filesystem::path DamagedName(const std::filesystem::path& file) {
    std::filesystem::path candidate = file.string() + KeyValueStore::damagedSuffix;
    // Earlier damaged copies are never overwritten; numbering of further ones starts at 2.
    for (int n = 2; std::filesystem::exists(candidate); ++n)
        candidate = file.string() + KeyValueStore::damagedSuffix + "-" + std::to_string(n);
    return candidate;
}
}  // namespace

KeyValueStore* KeyValueStore::Current() { return CurrentRaw(); }

std::unique_ptr<KeyValueStore> KeyValueStore::SetCurrent(std::unique_ptr<KeyValueStore> store) {
    // Moved out before the slot is reassigned, so the old store is not closed here. It flushes and
    // closes when the caller drops the returned pointer.
    auto previous = std::move(CurrentSlot());
    CurrentSlot() = std::move(store);
    CurrentRaw() = CurrentSlot().get();
    return previous;
}

// Makes sure the file exists, then opens and checks it. Only damage to the file leads on to the
// recovery path; other errors return null at once, so a sound file is not set aside because of a
// passing problem. If recovery succeeds, error stays untouched and damagedCopy tells where the old
// file went.
std::unique_ptr<KeyValueStore> KeyValueStore::Open(const std::filesystem::path& dir, std::string* error) {
    auto fail = [&](std::string why) -> std::unique_ptr<KeyValueStore> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    const std::filesystem::path file = dir / fileName;
    // Create the file ourselves so that it is private to the user from the first byte; SQLite
    // gives its -wal and -shm files the same permissions.
    auto create = [&]() -> std::string {
        // Without a truncating flag an existing database is left as it is; the mode applies only
        // to a file created by this call.
        int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return "cannot create " + file.string() + ": " + std::strerror(errno);
        ::close(fd);
        return {};
    };
    if (std::string why = create(); !why.empty()) return fail(why);

    // Opens and checks the database: "" when sound; otherwise why, with damaged set when the
    // file itself is broken (as opposed to, say, a directory that cannot be written).
    auto setup = [&](KeyValueStore& s, bool& damaged) -> std::string {
        damaged = false;
        // No create flag is needed since the file already exists. SQLite usually provides a handle
        // even when opening fails, which is why its message can be read and why the destructor
        // still has something to close. NOMUTEX means that two threads must not use this
        // connection at the same time.
        if (sqlite3_open_v2(file.c_str(), &s.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            return "cannot open " + file.string() + ": " + (s.db ? sqlite3_errmsg(s.db) : "out of memory");
        // Another process (a test, a tool) may hold the write lock for a moment.
        sqlite3_busy_timeout(s.db, 2000);
        // Opening reads nothing from the file yet, so a file that is no database shows itself
        // here. The value column has no declared type, so SQLite keeps each value in the type it
        // was bound with; the getters depend on that.
        for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL",
                                "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID"}) {
            char* message = nullptr;
            const int rc = sqlite3_exec(s.db, sql, nullptr, nullptr, &message);
            // Copied before the free, as the text belongs to SQLite. Freeing a null message does
            // nothing.
            std::string text = message ? message : sqlite3_errstr(rc);
            sqlite3_free(message);
            if (rc != SQLITE_OK) {
                damaged = IsDamage(rc);
                return "cannot use " + file.string() + ": " + text;
            }
        }
        // A torn page reads as "malformed" only when it is reached; look at every page now,
        // while the file can still be set aside whole.
        sqlite3_stmt* check = nullptr;
        std::string verdict = "ok";
        int rc = sqlite3_prepare_v2(s.db, "PRAGMA quick_check(1)", -1, &check, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(check);
        if (rc == SQLITE_ROW) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
            // A sound file gives the single row "ok"; other text describes the first problem
            // found. The text is copied because finalizing the statement destroys it.
            verdict = t ? t : "";
        } else if (IsDamage(rc)) {
            verdict = sqlite3_errmsg(s.db);
        }
        sqlite3_finalize(check);
        if (verdict != "ok") {
            damaged = true;
            return verdict;
        }
        // Prepared only now because compiling them needs the table to exist. If one fails, the
        // destructor releases those that succeeded.
        s.selectStmt = s.Prepare("SELECT value FROM kv WHERE key = ?1");
        s.upsertStmt =
            s.Prepare("INSERT INTO kv (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
        s.deleteStmt = s.Prepare("DELETE FROM kv WHERE key = ?1");
        // Copying inside SQL preserves the stored type. If the source key is missing, the select
        // yields no row and the target keeps its old value.
        s.copyStmt = s.Prepare(
            "INSERT INTO kv (key, value) SELECT ?2, value FROM kv WHERE key = ?1 "
            "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
        // IS treats two nulls as equal, so two missing keys count as the same. The types are
        // compared as well because SQLite considers the integer 1 equal to the real 1.0.
        s.sameStmt = s.Prepare(
            "SELECT (SELECT value FROM kv WHERE key = ?1) IS (SELECT value FROM kv WHERE key = ?2) "
            "AND (SELECT typeof(value) FROM kv WHERE key = ?1) IS (SELECT typeof(value) FROM kv WHERE key = ?2)");
        if (!s.selectStmt || !s.upsertStmt || !s.deleteStmt || !s.copyStmt || !s.sameStmt)
            return "cannot prepare statements on " + file.string();
        return {};
    };

    std::unique_ptr<KeyValueStore> store(new KeyValueStore());
    store->path = file;
    bool damaged = false;
    std::string why = setup(*store, damaged);
    if (why.empty()) return store;
    if (!damaged) return fail(why);

    // Damaged: keep what still reads, move the file aside for recovery, start anew.
    std::vector<Salvaged> rows;
    sqlite3_stmt* all = nullptr;
    // Reads through the connection that reported the damage; damaged is set only after a
    // successful open, so the handle is valid. The loop ends at the first step that gives no row,
    // be it the end of the table or an unreadable page, and keeps the rows before it.
    if (sqlite3_prepare_v2(store->db, "SELECT key, value FROM kv", -1, &all, nullptr) == SQLITE_OK) {
        while (sqlite3_step(all) == SQLITE_ROW) {
            Salvaged r;
            const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(all, 0));
            if (!k) continue;
            r.key = k;
            r.type = sqlite3_column_type(all, 1);
            if (r.type == SQLITE_TEXT || r.type == SQLITE_BLOB) {
                const void* b = r.type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(all, 1))
                                                      : sqlite3_column_blob(all, 1);
                // The length comes from SQLite rather than from a terminator, so zero bytes inside
                // a value survive. It is asked for after the pointer, since fetching text may
                // convert the value and change its size.
                r.bytes.assign(static_cast<const char*>(b ? b : ""), static_cast<size_t>(sqlite3_column_bytes(all, 1)));
            } else if (r.type == SQLITE_FLOAT) {
                r.real = sqlite3_column_double(all, 1);
            } else if (r.type == SQLITE_INTEGER) {
                r.integer = sqlite3_column_int64(all, 1);
            }
            rows.push_back(std::move(r));
        }
    }
    sqlite3_finalize(all);
    // The reset must come before the rename, so that no open connection still works on the file
    // under its old name.
    store.reset();  // closes the damaged database
    const std::filesystem::path aside = DamagedName(file);
    std::error_code ec;
    std::filesystem::rename(file, aside, ec);
    if (ec)
        return fail("the save store " + file.string() + " is damaged (" + why + ") and cannot be moved aside: " + ec.message());
    // The write-ahead log can hold commits that have not reached the main file, so it belongs with
    // the damaged copy. Left behind, it would sit beside the new database under the name SQLite
    // expects for that one's log.
    for (const char* side : {"-wal", "-shm"}) {
        std::error_code ignored;
        if (std::filesystem::exists(file.string() + side, ignored))
            std::filesystem::rename(file.string() + side, aside.string() + side, ignored);
    }
    // The rename freed the name, so the private empty file has to be made again before the second
    // setup.
    if (std::string e = create(); !e.empty()) return fail(e);
    store.reset(new KeyValueStore());
    store->path = file;
    store->damagedCopy = aside;
    // The damaged flag is not consulted this time: if a brand-new file fails too, there is no
    // further recovery.
    if (std::string e = setup(*store, damaged); !e.empty()) return fail(e);
    // The first Write opens a transaction and the rest join it, so the salvaged values are
    // committed together by the Flush below. Null values are skipped because Read reports them as
    // absent anyway.
    for (const Salvaged& r : rows) {
        Value v;
        switch (r.type) {
            case SQLITE_TEXT: v.kind = Kind::Text; v.text = r.bytes; break;
            case SQLITE_BLOB: v.kind = Kind::Blob; v.text = r.bytes; break;
            case SQLITE_FLOAT: v.kind = Kind::Real; v.real = r.real; break;
            case SQLITE_INTEGER: v.kind = Kind::Integer; v.integer = r.integer; break;
            default: continue;
        }
        store->Write(r.key, v);
    }
    store->Flush();
    Log::Error("the save store " + file.string() + " is damaged (" + why + "); it was moved to " + aside.string() +
               " for recovery, " + std::to_string(rows.size()) +
               " value(s) could still be read from it, and a new store was started");
    return store;
}

// Pending writes are committed first. The statements are finalized before the close because
// sqlite3_close refuses a connection that still has some. Finalizing a null statement does
// nothing, so a store whose setup stopped halfway is handled too.
KeyValueStore::~KeyValueStore() {
    if (!db) return;
    Flush();
    sqlite3_finalize(selectStmt);
    sqlite3_finalize(upsertStmt);
    sqlite3_finalize(deleteStmt);
    sqlite3_finalize(copyStmt);
    sqlite3_finalize(sameStmt);
    sqlite3_close(db);
}

// Remembers the latest message each time but logs only the first failure of each primary code. A
// full disk, code 13, sets bit 13, so later saves failing for the same reason do not fill the log.
void KeyValueStore::Fail(int code, const std::string& what) {
    lastError = what;
    const unsigned long long bit = 1ull << ((code & 0xff) % 64);
    if (reportedCodes & bit) return;
    reportedCodes |= bit;
    Log::Error("store " + path.string() + ": " + what);
}

// Returns null on failure after logging it; setup tests all the statements together.
sqlite3_stmt* KeyValueStore::Prepare(const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        Log::Error(std::string("store: ") + sqlite3_errmsg(db));
        return nullptr;
    }
    return stmt;
}

// The message is freed only on the failure path because SQLite leaves it null on success.
bool KeyValueStore::Exec(const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        Fail(rc, std::string(message ? message : sqlite3_errstr(rc)) + " (" + sql + ")");
        sqlite3_free(message);
        return false;
    }
    return true;
}

// BEGIN IMMEDIATE takes the write lock at once, waiting up to the two second busy timeout, so a
// competing writer is met here and not in the middle of a batch. After a failure the next write
// tries again, but batchFailed stays set, so Flush still discards that batch instead of saving
// only its later part.
void KeyValueStore::BeginIfNeeded() {
    if (inTransaction) return;
    inTransaction = Exec("BEGIN IMMEDIATE");
    // Writes outside a transaction would each commit alone: half a save. Refuse the batch.
    if (!inTransaction) batchFailed = true;
}

// Gives Kind::None for a missing key, a stored null or a failed read; only the last is reported
// through Fail. The key is bound with its length because a string_view need not end in a zero.
KeyValueStore::Value KeyValueStore::Read(std::string_view key) const {
    Value v;
    sqlite3_reset(selectStmt);
    sqlite3_bind_text(selectStmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(selectStmt);
    if (rc == SQLITE_ROW) {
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
            case SQLITE_BLOB: {
                v.kind = Kind::Blob;
                const void* p = sqlite3_column_blob(selectStmt, 0);
                v.text.assign(static_cast<const char*>(p ? p : ""), static_cast<size_t>(sqlite3_column_bytes(selectStmt, 0)));
                break;
            }
            default:
                break;
        }
    } else if (rc != SQLITE_DONE) {
        // Reading is const for callers, but the error record still has to be updated.
        const_cast<KeyValueStore*>(this)->Fail(rc, std::string("cannot read: ") + sqlite3_errmsg(db));
    }
    // An unfinished select would keep its read transaction open, so the statement is reset as soon
    // as the value has been copied.
    sqlite3_reset(selectStmt);
    sqlite3_clear_bindings(selectStmt);
    return v;
}

// Has no return value: a refused or failed write shows up as a false result from the next Flush.
// An existing value is replaced together with its type.
void KeyValueStore::Write(std::string_view key, const Value& v) {
    BeginIfNeeded();
    if (!inTransaction) return;
    sqlite3_reset(upsertStmt);
    sqlite3_bind_text(upsertStmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    // The bound kind decides the stored type. Text and blobs share the text field and differ only
    // in the bind call.
    switch (v.kind) {
        case Kind::Text:
            sqlite3_bind_text64(upsertStmt, 2, v.text.data(), v.text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        case Kind::Real: sqlite3_bind_double(upsertStmt, 2, v.real); break;
        case Kind::Integer: sqlite3_bind_int64(upsertStmt, 2, v.integer); break;
        case Kind::Blob: sqlite3_bind_blob64(upsertStmt, 2, v.text.data(), v.text.size(), SQLITE_TRANSIENT); break;
        case Kind::None: sqlite3_bind_null(upsertStmt, 2); break;
    }
    if (const int rc = sqlite3_step(upsertStmt); rc != SQLITE_DONE) {
        Fail(rc, std::string("cannot save: ") + sqlite3_errmsg(db));
        // The transaction is left for Flush to end, which then undoes the earlier writes of the
        // batch as well.
        batchFailed = true;
    }
    sqlite3_reset(upsertStmt);
    sqlite3_clear_bindings(upsertStmt);
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view defaultValue) const {
    Value v = Read(key);
    // No conversion takes place: a key holding a number gives the default, not the number's
    // digits.
    return v.kind == Kind::Text ? v.text : std::string(defaultValue);
}

float KeyValueStore::GetFloat(std::string_view key, float defaultValue) const {
    Value v = Read(key);
    if (v.kind == Kind::Real) return static_cast<float>(v.real);
    // Integers are accepted as floats, but GetInt does not accept reals: a stored 3.0 gives its
    // default.
    if (v.kind == Kind::Integer) return static_cast<float>(v.integer);
    return defaultValue;
}

int KeyValueStore::GetInt(std::string_view key, int defaultValue) const {
    Value v = Read(key);
    // A stored integer has 64 bits; one that does not fit an int gives the default instead of a
    // truncated number.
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
    // Every float is exactly representable as a double, so a finite value comes back from GetFloat
    // unchanged.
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

KeyValueStore::ValueKind KeyValueStore::KindOf(std::string_view key) const { return Read(key).kind; }

// Deleting a key that does not exist succeeds without effect. Like a write, it takes part in the
// batch and is undone if the batch fails.
void KeyValueStore::DeleteKey(std::string_view key) {
    BeginIfNeeded();
    if (!inTransaction) return;
    sqlite3_reset(deleteStmt);
    sqlite3_bind_text(deleteStmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (const int rc = sqlite3_step(deleteStmt); rc != SQLITE_DONE) {
        Fail(rc, std::string("cannot delete: ") + sqlite3_errmsg(db));
        batchFailed = true;
    }
    sqlite3_reset(deleteStmt);
    sqlite3_clear_bindings(deleteStmt);
}

void KeyValueStore::DeleteAll() {
    BeginIfNeeded();
    // Runs inside the batch, so clearing everything and writing new values can be saved as one
    // step; if that fails, the old contents remain.
    if (inTransaction && !Exec("DELETE FROM kv")) batchFailed = true;
}

void KeyValueStore::CopyValue(std::string_view from, std::string_view to) {
    BeginIfNeeded();
    if (!inTransaction) return;
    sqlite3_reset(copyStmt);
    sqlite3_bind_text(copyStmt, 1, from.data(), static_cast<int>(from.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(copyStmt, 2, to.data(), static_cast<int>(to.size()), SQLITE_TRANSIENT);
    if (const int rc = sqlite3_step(copyStmt); rc != SQLITE_DONE) {
        Fail(rc, std::string("cannot save: ") + sqlite3_errmsg(db));
        batchFailed = true;
    }
    sqlite3_reset(copyStmt);
    sqlite3_clear_bindings(copyStmt);
}

bool KeyValueStore::SameValue(std::string_view a, std::string_view b) const {
    sqlite3_reset(sameStmt);
    sqlite3_bind_text(sameStmt, 1, a.data(), static_cast<int>(a.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(sameStmt, 2, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    // An error while comparing gives false, the same answer as for different values.
    const bool same = sqlite3_step(sameStmt) == SQLITE_ROW && sqlite3_column_int(sameStmt, 0) == 1;
    sqlite3_reset(sameStmt);
    sqlite3_clear_bindings(sameStmt);
    return same;
}

void KeyValueStore::LimitPagesForTest(int pages) {
    // Caps the size of the database so that writes needing more pages fail as they would on a full
    // disk.
    const std::string sql = "PRAGMA max_page_count = " + std::to_string(pages);
    Exec(sql.c_str());
}

// Ends the batch and tells whether it was saved. A batch already marked as failed is not committed
// at all.
bool KeyValueStore::Flush() {
    // Nothing written since the last flush: nothing to report either way.
    if (!inTransaction && !batchFailed) return true;
    bool ok = !batchFailed;
    if (inTransaction && ok) {
        char* message = nullptr;
        const int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, &message);
        if (rc != SQLITE_OK) {
            ok = false;
            Fail(rc, std::string("cannot save: ") + (message ? message : sqlite3_errstr(rc)));
        }
        sqlite3_free(message);
    }
    // A failed commit may have rolled the transaction back already (a full disk does): roll
    // back only one that is still open.
    if (!ok && !sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    // The state is cleared after a failure too, so the next write starts a fresh batch. The
    // discarded values are not kept for another attempt; the caller has to write them again.
    inTransaction = false;
    batchFailed = false;
    lastFlushFailed = !ok;
    if (!ok) {
        // Counts failures in a row, so that the first successful save can log once how many were
        // lost before it.
        ++failedFlushes;
    } else if (failedFlushes > 0) {
        Log::Info("store " + path.string() + ": saved again after " + std::to_string(failedFlushes) + " failed save(s)");
        failedFlushes = 0;
    }
    return ok;
}

}  // namespace vantor
