#include "engine/PlayerPrefs.h"

#include <sqlite3.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <unordered_map>
#include <variant>

#include <fmt/format.h>

#include "engine/Debug.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Marks the file as ours in the SQLite header, so that a foreign database is never adopted.
constexpr uint32_t kApplicationId = 0x76717066;  // "vqpf"
constexpr char kSqliteMagic[] = "SQLite format 3";  // 16 bytes with its terminator

enum Kind { kInt = 0, kFloat = 1, kText = 2 };
using Value = std::variant<int, float, std::string>;

struct PrefsState {
    std::unordered_map<std::string, Value> values;
    // Keys changed since the last Save; a missing value means deleted.
    std::set<std::string> dirty;
    bool clearAll = false;
    sqlite3* db = nullptr;
    std::string path;
    std::string whyNotPersistent = "no settings file is open";
};

PrefsState& State() {
    static PrefsState state;
    return state;
}

std::string DbError(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

bool Exec(sqlite3* db, const char* sql, std::string* error) {
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
    *error = msg ? msg : DbError(db);
    sqlite3_free(msg);
    return false;
}

// Reads the header directly: opening a foreign file through SQLite could checkpoint its
// write-ahead log and so change its bytes.
std::optional<std::string> ForeignReason(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot be read";
    std::array<unsigned char, 100> header{};
    in.read(reinterpret_cast<char*>(header.data()), header.size());
    if (in.gcount() < static_cast<std::streamsize>(header.size()) ||
        std::memcmp(header.data(), kSqliteMagic, sizeof kSqliteMagic) != 0)
        return "is not an SQLite database";
    uint32_t id = uint32_t(header[68]) << 24 | uint32_t(header[69]) << 16 | uint32_t(header[70]) << 8 |
                  uint32_t(header[71]);
    if (id != kApplicationId) return "is an SQLite database of another program";
    return std::nullopt;
}

// How long a Save or an Open waits for another connection's lock before it gives up.
constexpr int kBusyTimeoutMs = 2000;

// Codes that say the file's bytes are not a usable settings store, as opposed to a lock or an
// input/output failure that may pass.
bool IsDamage(int code) {
    code &= 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB || code == SQLITE_FORMAT || code == SQLITE_ERROR;
}

// The first free name beside the file: "<file>.bad", then "<file>.bad.2", ...
fs::path AsidePath(const fs::path& file) {
    std::error_code ec;
    for (int n = 1;; ++n) {
        fs::path p = file.string() + ".bad" + (n == 1 ? "" : "." + std::to_string(n));
        bool taken = false;
        for (const char* side : {"", "-wal", "-shm", "-journal"})
            taken = taken || fs::symlink_status(p.string() + side, ec).type() != fs::file_type::not_found;
        if (!taken) return p;
    }
}

// Moves the file and the journal files that belong to it out of the way, keeping them.
bool MoveAside(const fs::path& file, fs::path& to, std::string* error) {
    to = AsidePath(file);
    std::error_code ec;
    fs::rename(file, to, ec);
    if (ec) {
        *error = ec.message();
        return false;
    }
    // A fresh store must not replay the log of the file it replaces.
    for (const char* side : {"-wal", "-shm", "-journal"}) {
        fs::path from = file.string() + side;
        if (fs::symlink_status(from, ec).type() != fs::file_type::not_found) fs::rename(from, to.string() + side, ec);
    }
    return true;
}

bool CreateSchema(sqlite3* db, std::string* error) {
    // Before switching to WAL, so that the marker and table always sit in the main file.
    return Exec(db,
                fmt::format("BEGIN; PRAGMA application_id = {};"
                            "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, "
                            "kind INTEGER NOT NULL, value); COMMIT;",
                            static_cast<int32_t>(kApplicationId))
                    .c_str(),
                error);
}

// On failure `code` is SQLite's extended result code.
bool LoadAll(sqlite3* db, std::unordered_map<std::string, Value>& out, std::string* error, int* code) {
    sqlite3_stmt* stmt = nullptr;
    if (int rc = sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &stmt, nullptr); rc != SQLITE_OK) {
        *code = sqlite3_extended_errcode(db);
        *error = (*code & 0xff) == SQLITE_ERROR ? "has no settings table (" + DbError(db) + ")"
                                                 : "cannot be read (" + DbError(db) + ")";
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        auto keyText = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        if (!keyText) continue;
        std::string key(keyText, sqlite3_column_bytes(stmt, 0));
        switch (sqlite3_column_int(stmt, 1)) {
            case kInt: out[key] = sqlite3_column_int(stmt, 2); break;
            case kFloat:
                // SQLite stores NaN as NULL.
                out[key] = sqlite3_column_type(stmt, 2) == SQLITE_NULL
                               ? std::nanf("")
                               : static_cast<float>(sqlite3_column_double(stmt, 2));
                break;
            case kText: {
                auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
                out[key] = std::string(text ? text : "", sqlite3_column_bytes(stmt, 2));
                break;
            }
            default:
                Debug::LogWarning(fmt::format("PlayerPrefs: key \"{}\" has unknown kind {}; ignored", key,
                                              sqlite3_column_int(stmt, 1)));
        }
    }
    if (rc != SQLITE_DONE) {
        *code = sqlite3_extended_errcode(db);
        *error = "cannot be read (" + DbError(db) + ")";
        sqlite3_finalize(stmt);
        out.clear();
        return false;
    }
    sqlite3_finalize(stmt);
    return true;
}

bool WriteChanges(PrefsState& s, std::string* error) {
    if (!Exec(s.db, "BEGIN IMMEDIATE", error)) return false;
    auto fail = [&](std::string why) {
        *error = std::move(why);
        std::string ignored;
        Exec(s.db, "ROLLBACK", &ignored);
        return false;
    };
    if (s.clearAll && !Exec(s.db, "DELETE FROM prefs", error)) return fail(*error);
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* del = nullptr;
    if (sqlite3_prepare_v2(s.db, "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)", -1,
                           &put, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(s.db, "DELETE FROM prefs WHERE key = ?1", -1, &del, nullptr) != SQLITE_OK) {
        std::string why = DbError(s.db);
        sqlite3_finalize(put);
        sqlite3_finalize(del);
        return fail(why);
    }
    bool ok = true;
    for (auto& key : s.dirty) {
        auto it = s.values.find(key);
        sqlite3_stmt* stmt = it == s.values.end() ? del : put;
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (it != s.values.end()) {
            const Value& v = it->second;
            sqlite3_bind_int(stmt, 2, static_cast<int>(v.index()));
            if (auto* i = std::get_if<int>(&v)) sqlite3_bind_int(stmt, 3, *i);
            else if (auto* f = std::get_if<float>(&v)) sqlite3_bind_double(stmt, 3, *f);
            else {
                auto& t = std::get<std::string>(v);
                sqlite3_bind_text(stmt, 3, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
            }
        }
        ok = sqlite3_step(stmt) == SQLITE_DONE;
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (!ok) break;
    }
    std::string why = ok ? "" : DbError(s.db);
    sqlite3_finalize(put);
    sqlite3_finalize(del);
    if (!ok) return fail(why);
    if (!Exec(s.db, "COMMIT", error)) return fail(*error);
    return true;
}

void Changed(const std::string& key, std::optional<Value> value) {
    auto& s = State();
    if (value) s.values[key] = std::move(*value);
    else s.values.erase(key);
    s.dirty.insert(key);
}

template <class T> T Get(const std::string& key, T defaultValue) {
    auto& s = State();
    auto it = s.values.find(key);
    if (it == s.values.end()) return defaultValue;
    auto* v = std::get_if<T>(&it->second);
    return v ? *v : defaultValue;
}

}  // namespace

namespace {

enum class OpenResult { Ok, Damaged, Unusable };

// Opens the file as the store; Damaged means its bytes are not a settings store of ours.
OpenResult OpenFile(PrefsState& s, const fs::path& path, std::string* why) {
    std::error_code ec;
    auto status = fs::symlink_status(path, ec);
    bool exists = status.type() != fs::file_type::not_found;
    if (exists && !fs::is_regular_file(status)) {
        *why = "is not a regular file";
        return OpenResult::Damaged;
    }
    // An empty file holds nothing to lose: SQLite takes it as a new database.
    bool fresh = !exists || fs::file_size(path, ec) == 0;
    if (!fresh) {
        if (auto reason = ForeignReason(path)) {
            *why = *reason;
            return *reason == "cannot be read" ? OpenResult::Unusable : OpenResult::Damaged;
        }
    }
    std::string error;
    if (sqlite3_open_v2(s.path.c_str(), &s.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        *why = "cannot be opened (" + DbError(s.db) + ")";
        return OpenResult::Unusable;
    }
    sqlite3_extended_result_codes(s.db, 1);
    sqlite3_busy_timeout(s.db, kBusyTimeoutMs);
    if (fresh && !CreateSchema(s.db, &error)) {
        *why = "cannot be created (" + error + ")";
        return OpenResult::Unusable;
    }
    // Read before switching the journal mode, which rewrites the header of a file we then refuse.
    int code = 0;
    if (!LoadAll(s.db, s.values, why, &code)) return IsDamage(code) ? OpenResult::Damaged : OpenResult::Unusable;
    // WAL keeps a committed Save intact through a crash; FULL makes it durable at power loss too,
    // which costs one sync per Save.
    if (!Exec(s.db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;", &error)) {
        *why = "cannot be opened (" + error + ")";
        return IsDamage(sqlite3_extended_errcode(s.db)) ? OpenResult::Damaged : OpenResult::Unusable;
    }
    return OpenResult::Ok;
}

void CloseFile(PrefsState& s) {
    if (s.db) sqlite3_close(s.db);
    s.db = nullptr;
    s.values.clear();
}

}  // namespace

bool PlayerPrefs::Open(const std::string& folder, std::string* whyNot) {
    Close();
    auto& s = State();
    fs::path path = fs::path(folder) / kFileName;
    s.path = path.string();
    auto refuse = [&](const std::string& why) {
        s.whyNotPersistent = fmt::format("{} {}", s.path, why);
        Debug::LogError(fmt::format("PlayerPrefs: {}; it is left untouched and settings are kept in memory only",
                                    s.whyNotPersistent));
        CloseFile(s);
        if (whyNot) *whyNot = s.whyNotPersistent;
        return false;
    };

    std::error_code ec;
    fs::create_directories(folder, ec);
    std::string why;
    OpenResult result = OpenFile(s, path, &why);
    if (result == OpenResult::Damaged) {
        // Kept rather than lost, and out of the way: left in place it would cost every later run
        // every setting (the consent asked again, a new device id).
        CloseFile(s);
        fs::path aside;
        std::string moveError;
        if (!MoveAside(path, aside, &moveError)) return refuse(why + "; it cannot be moved aside (" + moveError + ")");
        Debug::LogError(fmt::format("PlayerPrefs: {} {}; moved it to {} and started a fresh settings store", s.path,
                                    why, aside.string()));
        result = OpenFile(s, path, &why);
    }
    if (result != OpenResult::Ok) return refuse(why);
    s.whyNotPersistent.clear();
    return true;
}

void PlayerPrefs::Close() {
    auto& s = State();
    if (s.db) sqlite3_close(s.db);
    s = PrefsState{};
}

bool PlayerPrefs::IsPersistent() { return State().db != nullptr; }

int PlayerPrefs::GetInt(const std::string& key) { return Get<int>(key, 0); }
int PlayerPrefs::GetInt(const std::string& key, int defaultValue) { return Get<int>(key, defaultValue); }
float PlayerPrefs::GetFloat(const std::string& key) { return Get<float>(key, 0.0f); }
float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) { return Get<float>(key, defaultValue); }
std::string PlayerPrefs::GetString(const std::string& key) { return Get<std::string>(key, {}); }
std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    return Get<std::string>(key, defaultValue);
}

void PlayerPrefs::SetInt(const std::string& key, int value) { Changed(key, Value(value)); }
void PlayerPrefs::SetFloat(const std::string& key, float value) { Changed(key, Value(value)); }
void PlayerPrefs::SetString(const std::string& key, const std::string& value) { Changed(key, Value(value)); }

bool PlayerPrefs::HasKey(const std::string& key) { return State().values.contains(key); }

void PlayerPrefs::DeleteKey(const std::string& key) {
    if (HasKey(key)) Changed(key, std::nullopt);
}

void PlayerPrefs::DeleteAll() {
    auto& s = State();
    s.values.clear();
    s.dirty.clear();
    s.clearAll = true;
}

void PlayerPrefs::Save() {
    auto& s = State();
    if (!s.db) {
        Debug::LogError("PlayerPrefs: cannot persist settings: " + s.whyNotPersistent);
        return;
    }
    if (s.dirty.empty() && !s.clearAll) return;
    std::string error;
    if (!WriteChanges(s, &error)) {
        // The changes stay pending, so a later Save can still write them.
        Debug::LogError(fmt::format("PlayerPrefs: cannot save settings to {}: {}", s.path, error));
        return;
    }
    s.dirty.clear();
    s.clearAll = false;
}

}  // namespace engine
