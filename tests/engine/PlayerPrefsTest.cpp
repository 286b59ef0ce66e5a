/*
 * Exercises the static PlayerPrefs store against real SQLite files in a temporary folder, one
 * folder per test. Values are set, saved and read back after a close and reopen, so the checks see
 * what reached the disk rather than what memory still held. Later tests prepare the file behind
 * the store's back, through raw sqlite3 calls or plain byte writes, to imitate damage, foreign
 * databases, leftover logs and locks held by others. Log captures then show whether the store
 * reported the trouble, and the folder shows where the old file went.
 */
#include "engine/PlayerPrefs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <future>
#include <random>
#include <thread>

#include "engine/Debug.h"
#include "engine/Reflection.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Checked while compiling, so a PlayerPrefs that stops satisfying Described breaks the build
// before a test can run.
static_assert(Described<PlayerPrefs>);

class PlayerPrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and a random number keep test binaries running at the same time out of
        // each other's folders.
        folder_ = fs::temp_directory_path() /
                  ("prefs-test-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        // The store is static and outlives the fixture, so it has to be closed here, before its
        // folder goes and the next test opens another.
        PlayerPrefs::Close();
        fs::remove_all(folder_);
    }
    fs::path File() const { return folder_ / PlayerPrefs::kFileName; }
    // Closing does not save, so after this call reads reflect the last Save. The result is that of
    // Open.
    bool Reopen() {
        PlayerPrefs::Close();
        return PlayerPrefs::Open(folder_.string());
    }
    // Binary mode keeps the bytes exact for comparison. A file that cannot be opened reads as an
    // empty string.
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Replaces what the file held. The temporary stream closes at the end of the statement, so the
    // bytes are out before the caller goes on.
    static void Write(const fs::path& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary) << bytes;
    }

    fs::path folder_;
};

TEST_F(PlayerPrefsTest, EveryKindSurvivesSaveAndReopen) {
    ASSERT_TRUE(PlayerPrefs::Open(folder_.string()));
    // The s suffix keeps the text after the embedded NUL; a plain C string would end there and the
    // test would miss truncation. The rest covers UTF-8, quotes and a newline.
    const std::string text = "caf\xC3\xA9 \"quoted\"\n\0tail"s;
    PlayerPrefs::SetInt("AWSIP_INDEX", 1);
    PlayerPrefs::SetInt("negative", std::numeric_limits<int>::min());
    PlayerPrefs::SetFloat("volume", 0.1f);
    PlayerPrefs::SetFloat("huge", -std::numeric_limits<float>::max());
    PlayerPrefs::SetFloat("nan", std::nanf(""));
    PlayerPrefs::SetString("language", text);
    PlayerPrefs::SetString("empty", "");
    PlayerPrefs::Save();

    ASSERT_TRUE(Reopen());
    EXPECT_TRUE(PlayerPrefs::IsPersistent());
    EXPECT_EQ(PlayerPrefs::GetInt("AWSIP_INDEX"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("negative", 5), std::numeric_limits<int>::min());
    // Compared exactly, since a float must come back bit for bit: 0.1f has no exact binary form,
    // and storing it as rounded text could shift it.
    EXPECT_EQ(PlayerPrefs::GetFloat("volume"), 0.1f);
    EXPECT_EQ(PlayerPrefs::GetFloat("huge"), -std::numeric_limits<float>::max());
    // NaN equals nothing, itself included, hence isnan. SQLite stores a bound NaN as NULL, so a
    // store that took that for a missing value would return the 1.0 default here.
    EXPECT_TRUE(std::isnan(PlayerPrefs::GetFloat("nan", 1.0f)));
    EXPECT_EQ(PlayerPrefs::GetString("language"), text);
    EXPECT_TRUE(PlayerPrefs::HasKey("empty"));
    // The non-empty default tells a stored empty string from a missing key.
    EXPECT_EQ(PlayerPrefs::GetString("empty", "default"), "");

    // Missing keys give the defaults, explicit or implied.
    EXPECT_FALSE(PlayerPrefs::HasKey("missing"));
    EXPECT_EQ(PlayerPrefs::GetInt("missing"), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("missing", -3), -3);
    EXPECT_EQ(PlayerPrefs::GetFloat("missing"), 0.0f);
    EXPECT_EQ(PlayerPrefs::GetFloat("missing", 2.5f), 2.5f);
    EXPECT_EQ(PlayerPrefs::GetString("missing"), "");
    EXPECT_EQ(PlayerPrefs::GetString("missing", "none"), "none");
}

TEST_F(PlayerPrefsTest, ReadingAnotherKindGivesTheDefaultAndSettingReplacesTheKind) {
    ASSERT_TRUE(PlayerPrefs::Open(folder_.string()));
    PlayerPrefs::SetInt("i", 7);
    PlayerPrefs::SetFloat("f", 1.25f);
    PlayerPrefs::SetString("s", "12");
    PlayerPrefs::SetInt("changes", 3);
    PlayerPrefs::SetString("changes", "now text");
    PlayerPrefs::Save();
    ASSERT_TRUE(Reopen());

    // Each default differs from what a conversion would give: 7 would read as 7.0, 1.25 as 1 and
    // "12" as 12. Getting the default back shows that kinds are not converted.
    EXPECT_EQ(PlayerPrefs::GetFloat("i", -1.0f), -1.0f);
    EXPECT_EQ(PlayerPrefs::GetString("i", "d"), "d");
    EXPECT_EQ(PlayerPrefs::GetInt("f", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetString("f", "d"), "d");
    EXPECT_EQ(PlayerPrefs::GetInt("s", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetFloat("s", -1.0f), -1.0f);
    EXPECT_EQ(PlayerPrefs::GetInt("changes", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetString("changes"), "now text");
}

TEST_F(PlayerPrefsTest, OnlySavedChangesReachTheFile) {
    ASSERT_TRUE(PlayerPrefs::Open(folder_.string()));
    PlayerPrefs::SetInt("kept", 1);
    PlayerPrefs::SetInt("deleted", 2);
    PlayerPrefs::Save();
    // An overwrite, a new key and a deletion are all left pending, so the reopen below must undo
    // each: 99 goes back to 1, "unsaved" vanishes and "deleted" returns as 2.
    PlayerPrefs::SetInt("kept", 99);
    PlayerPrefs::SetInt("unsaved", 3);
    PlayerPrefs::DeleteKey("deleted");
    EXPECT_FALSE(PlayerPrefs::HasKey("deleted"));
    ASSERT_TRUE(Reopen());  // Close without Save drops the changes
    EXPECT_EQ(PlayerPrefs::GetInt("kept"), 1);
    EXPECT_FALSE(PlayerPrefs::HasKey("unsaved"));
    EXPECT_EQ(PlayerPrefs::GetInt("deleted"), 2);

    PlayerPrefs::DeleteKey("deleted");
    PlayerPrefs::Save();
    ASSERT_TRUE(Reopen());
    EXPECT_FALSE(PlayerPrefs::HasKey("deleted"));
    EXPECT_TRUE(PlayerPrefs::HasKey("kept"));

    // A key set again after DeleteAll is the only one left.
    PlayerPrefs::DeleteAll();
    // Set after DeleteAll but before the same Save, so saving has to clear the old rows first; the
    // other order would erase this key too.
    PlayerPrefs::SetString("after", "x");
    PlayerPrefs::Save();
    ASSERT_TRUE(Reopen());
    EXPECT_FALSE(PlayerPrefs::HasKey("kept"));
    EXPECT_EQ(PlayerPrefs::GetString("after"), "x");
}

TEST_F(PlayerPrefsTest, WhatWasSavedSurvivesAProcessThatDies) {
    // The fork comes before the parent opens the store, because an SQLite connection must not be
    // carried across a fork.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Debug::SetEcho(false);
        PlayerPrefs::Open(folder_.string());
        PlayerPrefs::SetInt("saved", 42);
        PlayerPrefs::Save();
        PlayerPrefs::SetInt("unsaved", 1);
        _exit(0);  // no Close, no destructors: as abrupt as a crash
    }
    int status = 0;
    // Waiting first means the child's file locks are gone when the parent opens. A failure inside
    // the child shows up below as a missing 42.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(PlayerPrefs::Open(folder_.string()));
    EXPECT_EQ(PlayerPrefs::GetInt("saved"), 42);
    EXPECT_FALSE(PlayerPrefs::HasKey("unsaved"));
}

// Runs the SQL on a database at p and returns the file's bytes. They are read after the close,
// when the connection has finished with the file.
std::string SqliteFile(const fs::path& p, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(p.c_str(), &db);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(PlayerPrefsTest, ACorruptOrForeignFileIsMovedAsideAndAFreshStoreStarts) {
    struct Case {
        const char* what;
        std::function<std::string(const fs::path&)> make;
    };
    // The first three makers return bytes without touching the path. The header case is 16 bytes,
    // NUL included, plus 4080 of filler, 4096 in all. The last two are valid databases, so they
    // must be turned down for their content: one has a prefs table but sets no application_id, the
    // other sets the id but lacks the table.
    const Case cases[] = {
        {"garbage", [](const fs::path&) { return "\x89garbage\0\x01\x02 not a database"s; }},
        {"text", [](const fs::path&) { return std::string(200, 'x'); }},
        {"SQLite header, garbage body",
         [](const fs::path&) { return "SQLite format 3\0"s + std::string(4080, '\x5a'); }},
        {"another program's database",
         [](const fs::path& p) { return SqliteFile(p, "CREATE TABLE prefs (key TEXT, kind INT, value); "
                                                     "INSERT INTO prefs VALUES ('a', 0, 1);"); }},
        {"our marker without the table",
         [](const fs::path& p) { return SqliteFile(p, "PRAGMA application_id = 1987211366; "
                                                     "CREATE TABLE other (x); INSERT INTO other VALUES (1);"); }},
    };
    Debug::SetEcho(false);
    const fs::path aside = folder_ / "prefs.sqlite.bad";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both leftovers of the previous case must go: SqliteFile would otherwise run its SQL on
        // the old store, and an occupied aside name would send the bad file to a numbered one.
        fs::remove(File());
        fs::remove(aside);
        std::string original = c.make(File());
        Write(File(), original);
        {
            LogCapture log;
            EXPECT_TRUE(PlayerPrefs::Open(folder_.string()));
            EXPECT_TRUE(PlayerPrefs::IsPersistent());
            // One line names the bad file and where it went.
            EXPECT_TRUE(log.Contains(LogLevel::Error, File().string() + " "));
            EXPECT_TRUE(log.Contains(LogLevel::Error, aside.string()));
            EXPECT_EQ(log.Count(LogLevel::Error), 1u);
            // The foreign database does hold a row "a" with value 1. Not finding it shows its rows
            // were not adopted, and the 5 set next cannot be mistaken for it.
            EXPECT_FALSE(PlayerPrefs::HasKey("a"));
            PlayerPrefs::SetInt("a", 5);
            PlayerPrefs::Save();
            EXPECT_EQ(log.Count(LogLevel::Error), 1u);
        }
        // The bad file is kept whole, and the next run finds what this one saved.
        EXPECT_EQ(Read(aside), original);
        ASSERT_TRUE(Reopen());
        EXPECT_EQ(PlayerPrefs::GetInt("a"), 5);
        PlayerPrefs::Close();
    }

    // A second bad file does not replace the first one set aside, and a folder in the way is
    // moved too.
    fs::remove(File());
    // SQLite's side files carry the main file's name, so they are cleared before a folder takes
    // that name. Removing one that does not exist is no error.
    fs::remove(folder_ / "prefs.sqlite-wal");
    fs::remove(folder_ / "prefs.sqlite-shm");
    fs::create_directories(File());
    Write(File() / "inside", "kept");
    {
        LogCapture log;
        EXPECT_TRUE(PlayerPrefs::Open(folder_.string()));
        EXPECT_TRUE(log.Contains(LogLevel::Error, (folder_ / "prefs.sqlite.bad.2").string()));
    }
    EXPECT_FALSE(Read(aside).empty());
    EXPECT_EQ(Read(folder_ / "prefs.sqlite.bad.2" / "inside"), "kept");
    EXPECT_TRUE(PlayerPrefs::IsPersistent());
    // Echo is a static setting, so it is switched back on for the tests that follow.
    Debug::SetEcho(true);
}

TEST_F(PlayerPrefsTest, ALeftoverLogOfABadFileGoesAsideWithIt) {
    // A write-ahead log beside a damaged file belongs to it: a fresh store must not replay it.
    ASSERT_TRUE(PlayerPrefs::Open(folder_.string()));
    PlayerPrefs::SetString("old", "value");
    PlayerPrefs::Save();
    PlayerPrefs::Close();
    // The log of a live database, left by a crash, beside a main file that is now garbage.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
    // With automatic checkpoints off, the inserted row stays in the log instead of being copied
    // into the main file.
    sqlite3_exec(db, "PRAGMA wal_autocheckpoint = 0; INSERT INTO prefs VALUES ('wal', 0, 1);", nullptr, nullptr,
                 nullptr);
    // Read while the connection is open, because closing the last one checkpoints the log and
    // deletes it. The copy is put back after the close.
    std::string wal = Read(folder_ / "prefs.sqlite-wal");
    sqlite3_close(db);
    // Without a real log to replay, the checks below would pass and prove nothing.
    ASSERT_FALSE(wal.empty());
    Write(File(), std::string(4096, 'x'));
    Write(folder_ / "prefs.sqlite-wal", wal);
    Debug::SetEcho(false);
    ASSERT_TRUE(PlayerPrefs::Open(folder_.string()));
    Debug::SetEcho(true);
    EXPECT_FALSE(PlayerPrefs::HasKey("wal"));
    EXPECT_FALSE(PlayerPrefs::HasKey("old"));
    EXPECT_EQ(Read(folder_ / "prefs.sqlite.bad-wal"), wal);
}

TEST_F(PlayerPrefsTest, ABrieflyLockedFileDoesNotFailSave) {
    ASSERT_TRUE(PlayerPrefs::Open(folder_.string()));
    PlayerPrefs::SetInt("before", 1);
    PlayerPrefs::Save();
    PlayerPrefs::SetInt("during", 2);

    // Another process's connection holds the write lock for a moment.
    std::promise<void> locked;
    // The promise is fulfilled after BEGIN IMMEDIATE, so Save starts while the lock is held and
    // has to wait out what remains of the 300 ms.
    std::thread holder([&] {
        sqlite3* db = nullptr;
        sqlite3_open(File().c_str(), &db);
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        locked.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    });
    locked.get_future().wait();
    LogCapture log;
    PlayerPrefs::Save();
    // Joined before the next ASSERT, which could return early and destroy a running thread, ending
    // the process.
    holder.join();
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    ASSERT_TRUE(Reopen());
    EXPECT_EQ(PlayerPrefs::GetInt("during"), 2);
}

TEST_F(PlayerPrefsTest, AFileLockedForLongIsLeftInPlace) {
    ASSERT_TRUE(PlayerPrefs::Open(folder_.string()));
    PlayerPrefs::SetInt("kept", 7);
    PlayerPrefs::Save();
    // The store lets go of the file first, so that the raw connection can take it exclusively.
    PlayerPrefs::Close();
    // A connection that keeps the file to itself: readers wait for it, then give up.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr);
    Debug::SetEcho(false);
    {
        LogCapture log;
        // A lock is not damage: Open fails and logs the path, but the file must stay where it is,
        // as the missing .bad file and the surviving 7 confirm below.
        EXPECT_FALSE(PlayerPrefs::Open(folder_.string()));
        EXPECT_TRUE(log.Contains(LogLevel::Error, File().string()));
    }
    Debug::SetEcho(true);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    EXPECT_FALSE(fs::exists(folder_ / "prefs.sqlite.bad"));
    ASSERT_TRUE(Reopen());
    EXPECT_EQ(PlayerPrefs::GetInt("kept"), 7);
}

TEST_F(PlayerPrefsTest, SaveWithoutAnOpenFileReportsItCannotPersist) {
    Debug::SetEcho(false);
    LogCapture log;
    // No Open comes first, so the value lives in memory: it can be read back, and Save logs an
    // error instead of storing it.
    PlayerPrefs::SetString("k", "v");
    EXPECT_EQ(PlayerPrefs::GetString("k"), "v");
    PlayerPrefs::Save();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "cannot persist"));
    Debug::SetEcho(true);
}

}  // namespace
}  // namespace engine
