/*
 * Records analytics events in a SQLite table and posts them in batches over HTTP; rows stay until
 * the server has accepted them or the cap pushes them out. LogEvent and SetUserProperty turn their
 * input into JSON and pass it to Insert, which writes a row or parks it in unwritten when the
 * database is busy. Pump drives the rest from the main thread: it runs queued callbacks, retries
 * parked rows, lets finished uploads complete and starts the next one. Open must succeed first,
 * since events are ignored without a database.
 */
#include "engine/services/AnalyticsClient.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "engine/core/Log.h"
#include "engine/services/Http.h"
#include "engine/store/Clock.h"

namespace vantor {
namespace {

// Owns a prepared statement for one scope. If preparing fails, s stays null; sqlite3_step then
// returns an error code and sqlite3_finalize does nothing, so callers see a failed step.
struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Stmt() { sqlite3_finalize(s); }
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so v need not live until the step.
    void Text(int i, const std::string& v) { sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT); }
    std::string Col(int i) const {
        const unsigned char* t = sqlite3_column_text(s, i);
        return t ? reinterpret_cast<const char*>(t) : "";
    }
};

nlohmann::ordered_json RowJson(long long id, const std::string& kind, const std::string& name, const std::string& params,
                               const std::string& time) {
    nlohmann::ordered_json j;
    // With exceptions turned off, params that don't parse come back as discarded; they become {}
    // below and the row is still sent.
    nlohmann::ordered_json p = nlohmann::ordered_json::parse(params, nullptr, false);
    j["id"] = id;
    j["kind"] = kind;
    j["name"] = name;
    j["params"] = p.is_discarded() ? nlohmann::ordered_json::object() : p;
    j["time"] = time;
    return j;
}

}  // namespace

AnalyticsClient::AnalyticsClient(AnalyticsSettings s) : settings(std::move(s)) {
    // A LIMIT of 0 would select no rows and a negative one all of them; a cap of 0 would make
    // Insert trim the row it just wrote.
    settings.batchSize = std::max(1, settings.batchSize);
    settings.maxStoredEvents = std::max(1, settings.maxStoredEvents);
}

AnalyticsClient::~AnalyticsClient() {
    // The worker goes first: its destructor joins the thread and drops the completions, which hold
    // this and use db.
    worker.reset();
    if (db) sqlite3_close(db);
}

bool AnalyticsClient::Open(const std::filesystem::path& file, std::string* error) {
    if (db) return true;
    if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        if (error) *error = db ? sqlite3_errmsg(db) : "cannot open the database";
        if (db) sqlite3_close(db);
        db = nullptr;
        return false;
    }
    // Never wait on the save's writer inside a frame: a busy database keeps the row in
    // memory until the next frame. A kill loses nothing committed; WAL with NORMAL sync is
    // enough for that (a power cut may take the last rows, which analytics can spare).
    sqlite3_busy_timeout(db, 0);
    const char* setup =
        "PRAGMA journal_mode=WAL;"
        "PRAGMA synchronous=NORMAL;"
        "CREATE TABLE IF NOT EXISTS analytics_events("
        " id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, name TEXT NOT NULL,"
        " params TEXT NOT NULL, time TEXT NOT NULL);";
    char* msg = nullptr;
    if (sqlite3_exec(db, setup, nullptr, nullptr, &msg) != SQLITE_OK) {
        if (error) *error = msg ? msg : "cannot create the analytics table";
        sqlite3_free(msg);
        sqlite3_close(db);
        db = nullptr;
        return false;
    }
    return true;
}

void AnalyticsClient::CheckAndFixDependenciesAsync(std::function<void(AnalyticsDependencyStatus)> done) {
    const bool ok = db != nullptr;
    immediate.push_back([done, ok] {
        if (done) done(ok ? AnalyticsDependencyStatus::Available : AnalyticsDependencyStatus::UnavailableOther);
    });
}

// Cuts to at most limit bytes, backing up from a continuation byte to the start of its character.
// With limit 4, "abcé" is five bytes and text[4] is the second byte of é, so n drops to 3 and
// "abc" is left.
std::string AnalyticsClient::Clip(const std::string& text, size_t limit) const {
    if (text.size() <= limit) return text;
    size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;  // whole UTF-8 characters
    return text.substr(0, n);
}

void AnalyticsClient::LogEvent(const std::string& name, const std::vector<AnalyticsParam>& params) {
    if (!settings.enabled || !db || name.empty()) return;
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    for (const auto& param : params) {
        const std::string key = Clip(param.name, settings.maxNameBytes);
        if (key.empty()) continue;
        if (auto* s = std::get_if<std::string>(&param.value)) p[key] = Clip(*s, settings.maxTextBytes);
        else if (auto* i = std::get_if<long long>(&param.value)) p[key] = *i;
        else if (auto* d = std::get_if<double>(&param.value)) p[key] = std::isfinite(*d) ? *d : 0.0;
    }
    // The replace handler swaps invalid UTF-8 for U+FFFD; the default handler would throw out of
    // LogEvent.
    Insert("event", Clip(name, settings.maxNameBytes), p.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void AnalyticsClient::SetUserProperty(const std::string& name, const std::string& value) {
    if (!settings.enabled || !db || name.empty()) return;
    nlohmann::json p = {{"value", Clip(value, settings.maxTextBytes)}};
    Insert("user_property", Clip(name, settings.maxNameBytes), p.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

bool AnalyticsClient::Insert(const std::string& kind, const std::string& name, const std::string& params) {
    Row row{kind, name, params, Clock::Format(Clock::UtcNow())};
    if (!unwritten.empty()) {  // keep the order: older rows first
        unwritten.push_back(std::move(row));
        return false;
    }
    Stmt st(db, "INSERT INTO analytics_events(kind, name, params, time) VALUES(?,?,?,?)");
    st.Text(1, row.kind);
    st.Text(2, row.name);
    st.Text(3, row.params);
    st.Text(4, row.time);
    const int rc = sqlite3_step(st.s);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        unwritten.push_back(std::move(row));
        return false;
    }
    if (rc != SQLITE_DONE) {
        Log::Warn(std::string("Analytics: an event could not be recorded: ") + sqlite3_errmsg(db));
        return false;
    }
    // Bounded: drop the oldest rows past the cap.
    Stmt trim(db,
              "DELETE FROM analytics_events WHERE id <= "
              "(SELECT id FROM analytics_events ORDER BY id DESC LIMIT 1 OFFSET ?)");
    // The subquery skips the newest maxStoredEvents rows and yields the next id. With a cap of
    // 5000 and ids 1 to 5001 it gives 1, so row 1 goes; with 5000 rows or fewer it gives NULL, the
    // comparison matches nothing and no row is deleted.
    sqlite3_bind_int(trim.s, 1, settings.maxStoredEvents);
    sqlite3_step(trim.s);
    return true;
}

int AnalyticsClient::StoredCount() const {
    if (!db) return 0;
    Stmt st(db, "SELECT COUNT(*) FROM analytics_events");
    return sqlite3_step(st.s) == SQLITE_ROW ? sqlite3_column_int(st.s, 0) : 0;
}

std::vector<std::string> AnalyticsClient::DumpJsonLines() const {
    std::vector<std::string> out;
    if (!db) return out;
    Stmt st(db, "SELECT id, kind, name, params, time FROM analytics_events ORDER BY id");
    while (sqlite3_step(st.s) == SQLITE_ROW)
        out.push_back(RowJson(sqlite3_column_int64(st.s, 0), st.Col(1), st.Col(2), st.Col(3), st.Col(4)).dump());
    return out;
}

void AnalyticsClient::Pump(double now) {
    std::vector<std::function<void()>> ready;
    // Swapped out first, so a callback that queues another one doesn't change the vector being
    // walked; the new one runs on the next Pump.
    ready.swap(immediate);
    for (auto& f : ready) f();
    if (db && !unwritten.empty()) {
        std::vector<Row> rows;
        rows.swap(unwritten);
        for (size_t i = 0; i < rows.size(); ++i) {
            // Insert puts a row back when the database is busy again. The rows after it are then
            // appended behind it untried, which keeps the order.
            if (!unwritten.empty()) {
                unwritten.insert(unwritten.end(), rows.begin() + static_cast<long>(i), rows.end());
                break;
            }
            Insert(rows[i].kind, rows[i].name, rows[i].params);
        }
    }
    // Set before the worker's completions run, as a failed upload counts its wait from clock.
    clock = now;
    if (worker) worker->Pump();
    // A completion just pumped may have cleared inFlight, so a backlog can send its next batch in
    // the same call.
    if (settings.enabled && !settings.endpoint.empty() && db && !inFlight && now >= nextAttempt) StartUpload();
}

void AnalyticsClient::StartUpload() {
    std::vector<long long> ids;
    nlohmann::ordered_json events = nlohmann::ordered_json::array();
    {
        Stmt st(db, "SELECT id, kind, name, params, time FROM analytics_events ORDER BY id LIMIT ?");
        sqlite3_bind_int(st.s, 1, settings.batchSize);
        while (sqlite3_step(st.s) == SQLITE_ROW) {
            const long long id = sqlite3_column_int64(st.s, 0);
            ids.push_back(id);
            events.push_back(RowJson(id, st.Col(1), st.Col(2), st.Col(3), st.Col(4)));
        }
    }
    if (ids.empty()) return;
    if (!worker) worker = std::make_unique<BackgroundWorker>();
    inFlight = true;
    HttpRequest request;
    request.url = settings.endpoint;
    request.method = "POST";
    nlohmann::ordered_json body;
    body["events"] = events;
    request.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    request.headers.push_back("Content-Type: application/json");
    request.connectTimeoutMs = settings.connectTimeoutMs;
    request.totalTimeoutMs = settings.totalTimeoutMs;
    request.maxBodyBytes = 16 * 1024;  // the answer is not read; a small cap is enough
    request.abort = &worker->AbortFlag();
    // The outer lambda runs on the worker thread and works on its own copies. Members and db are
    // used in the returned lambda, which runs in Pump, so they need no lock.
    worker->Run([this, request, ids]() -> std::function<void()> {
        HttpResponse r = HttpPerform(request);
        return [this, r, ids] {
            inFlight = false;
            if (r.Ok()) {
                failures = 0;
                nextAttempt = 0.0;
                Stmt del(db, "DELETE FROM analytics_events WHERE id = ?");
                sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
                // Only the ids that were sent are deleted, so rows logged while the request was
                // out stay for the next batch.
                for (long long id : ids) {
                    sqlite3_bind_int64(del.s, 1, id);
                    sqlite3_step(del.s);
                    sqlite3_reset(del.s);
                }
                if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
                    // The rows stay and go again; the server tells repeats by their ids.
                    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                }
                return;
            }
            failures += 1;
            // With the default settings the waits are 2, 4, 8 and so on up to 256 s at the eighth
            // failure, then 300 s from the ninth on. The capped exponent keeps the power small
            // however long the outage.
            const double wait = std::min(settings.retryMaxSeconds, settings.retryBaseSeconds * std::pow(2.0, std::min(failures - 1, 20)));
            nextAttempt = clock + wait;
            // One line for the first failure in a row; the retries go to the debug log.
            const std::string line = "Analytics: upload failed (" +
                                     (r.transferred ? "status " + std::to_string(r.status) : r.error) + "), next try in " +
                                     std::to_string(static_cast<int>(std::ceil(wait))) + " s";
            if (failures == 1) Log::Info(line);
            else Log::Debug(line);
        };
    });
}

}  // namespace vantor
