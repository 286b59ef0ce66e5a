/*
 * Runs bundle downloads against a test server and checks what they leave in the cache.
 * LoadFromCacheOrDownload returns a download that is stepped by frames until isDone, when it holds
 * a bundle or an error. Entries are keyed by the name taken from the URL together with a content
 * hash or a version number. Counting the files under the cache root shows whether failures leave
 * anything behind. Other tests plant damaged, stale or obstructing files before a load, and the
 * last one covers HTTP error texts and percent decoding.
 */
#include <gtest/gtest.h>

#include <curl/curl.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/AssetBundle.h"
#include "engine/BundleCache.h"
#include "engine/BundleFixtures.h"
#include "engine/Http.h"
#include "engine/Resources.h"
#include "support/EngineFixture.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using testsupport::BundleServer;

class BundleCacheTest : public testsupport::EngineTest {
protected:
    // The server gets two bundles and a text that is none. goodHash covers the bundle file's
    // bytes, not the text inside it.
    BundleCacheTest() {
        std::string body(40000, 'g');
        // Unsigned arithmetic wraps at 32 bits, so the sequence and with it the body are the same
        // on each run.
        uint32_t seed = 7;
        for (auto& c : body) c = char((seed = seed * 1103515245u + 12345u) >> 16);  // stays large when deflated
        goodText = body;
        good = MakeBundle("good", body);
        other = MakeBundle("other", "another bundle");
        server.Put("good", good);
        server.Put("other", other);
        server.Put("junk", "plain text, not a bundle");
        goodHash = testsupport::HashOf(good);
    }
    // Returns the file's bytes, ready to be served or hashed. The source file stays in dir,
    // outside what FilesInCache counts.
    std::string MakeBundle(const std::string& name, const std::string& text) {
        std::string p = (dir.path() / ("src-" + name)).string();
        testsupport::WriteBundleFile(p, name, {{"a.txt", {"TextAsset", text}}});
        return testsupport::ReadFileText(p);
    }
    // Network time is real time: frames are stepped with a short pause, a bounded number of times.
    std::shared_ptr<BundleDownload> Run(std::shared_ptr<BundleDownload> d) {
        // 5000 steps with pauses of at least 1 ms end a hung download after some seconds; the
        // check below then fails instead of the test hanging. The second isDone saves a pause once
        // the work is done.
        for (int i = 0; i < 5000 && !d->isDone(); ++i) {
            Frame();
            if (!d->isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(d->isDone());
        return d;
    }
    // Counts regular files at every depth, temporary .part files included, which is how leftovers
    // show up. A root that does not exist yet sets ec and gives 0.
    size_t FilesInCache() {
        size_t n = 0;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(BundleCache::Root(), ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            n += it->is_regular_file();
        return n;
    }

    BundleServer server;
    std::string good, other, goodText;
    Hash128 goodHash;
};

TEST_F(BundleCacheTest, DownloadEntersTheCacheAndIsServedFromItAfterwards) {
    // The first argument of Url picks how the server answers: b sends the body normally, slow
    // spreads it out, stall stops half-way and trunc cuts it short.
    std::string url = server.Url("b", "good");
    EXPECT_FALSE(BundleCache::IsCached(url, goodHash));
    auto first = Run(BundleCache::LoadFromCacheOrDownload(url, goodHash));
    ASSERT_TRUE(first->error().empty()) << first->error();
    ASSERT_TRUE(first->assetBundle());
    EXPECT_FALSE(first->fromCache());
    EXPECT_FLOAT_EQ(first->progress(), 1.0f);
    EXPECT_EQ(first->assetBundle()->LoadAsset<TextAsset>("a")->text(), goodText);

    EXPECT_TRUE(BundleCache::IsCached(url, goodHash));
    EXPECT_TRUE(BundleCache::IsCached("http://elsewhere.example/mirror/good?x=1", goodHash))
        << "the entry is the bundle's name, not the host";
    EXPECT_FALSE(BundleCache::IsCached(url, 1)) << "the version key is separate";
    EXPECT_EQ(FilesInCache(), 1u) << "no temporary file is left";

    // An unchanged hit count shows that the second load asked the server for nothing.
    int hits = server.hits();
    auto second = Run(BundleCache::LoadFromCacheOrDownload(url, goodHash));
    ASSERT_TRUE(second->assetBundle()) << second->error();
    EXPECT_TRUE(second->fromCache());
    EXPECT_EQ(server.hits(), hits);

    // Both downloads are still held here, and clearing has to succeed all the same.
    EXPECT_TRUE(BundleCache::ClearCache());
    EXPECT_FALSE(BundleCache::IsCached(url, goodHash));
}

TEST_F(BundleCacheTest, VersionModeKeysByTheVersion) {
    std::string url = server.Url("b", "other");
    auto d = Run(BundleCache::LoadFromCacheOrDownload(url, 3));
    ASSERT_TRUE(d->assetBundle()) << d->error();
    EXPECT_TRUE(BundleCache::IsCached(url, 3));
    EXPECT_FALSE(BundleCache::IsCached(url, 4));
    // The body's own hash does not find an entry stored by version.
    EXPECT_FALSE(BundleCache::IsCached(url, testsupport::HashOf(other)));
}

TEST_F(BundleCacheTest, SlowServerDoesNotStallFramesAndReportsProgress) {
    int frameBefore = eng->frameCount;
    auto d = BundleCache::LoadFromCacheOrDownload(server.Url("slow", "good"), goodHash);
    bool sawPartial = false;
    float last = 0;
    for (int i = 0; i < 5000 && !d->isDone(); ++i) {
        Frame();
        float p = d->progress();
        // Progress must not go back, and some frame has to see it strictly between 0 and 1, so a
        // jump from 0 to 1 fails the test.
        EXPECT_GE(p, last);
        last = p;
        if (!d->isDone() && p > 0 && p < 1) sawPartial = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(d->isDone());
    ASSERT_TRUE(d->assetBundle()) << d->error();
    EXPECT_TRUE(sawPartial);
    EXPECT_GT(eng->frameCount - frameBefore, 5) << "frames went on while the body arrived";
}

TEST_F(BundleCacheTest, ADownloadWithoutDataForTheStallTimeFails) {
    EXPECT_EQ(BundleCache::stallTimeout, 30);
    auto d = BundleCache::LoadFromCacheOrDownload(server.Url("stall", "good"), goodHash);
    // Real time for the first half to arrive, the manual clock standing still.
    for (int i = 0; i < 5000 && d->progress() < 0.49f; ++i) {
        // A step of 0 keeps the wait for the network from counting as time without data.
        Frame(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Half the size rounds down, so progress can stop just under 0.5; 0.49 allows for that.
    ASSERT_GE(d->progress(), 0.49f);
    // 29 steps of 1 s stay below the limit of 30. The next step reaches it and has to end the
    // download in that same frame.
    for (int s = 0; s < 29; ++s) Frame(1.0);
    EXPECT_FALSE(d->isDone()) << "29 s without data keep waiting";
    Frame(1.0);
    ASSERT_TRUE(d->isDone());
    EXPECT_FALSE(d->assetBundle());
    std::string bytes = std::to_string(good.size() / 2) + " of " + std::to_string(good.size()) + " bytes";
    EXPECT_NE(d->error().find("stalled: no data for 30 s (" + bytes + ")"), std::string::npos) << d->error();
    EXPECT_EQ(FilesInCache(), 0u) << "the partial file is gone";
    EXPECT_FALSE(BundleCache::IsCached(server.Url("stall", "good"), goodHash));
}

TEST_F(BundleCacheTest, FailedDownloadsNeverEnterTheCache) {
    // An earlier good copy under another key must survive every failure below.
    ASSERT_TRUE(Run(BundleCache::LoadFromCacheOrDownload(server.Url("b", "other"), 7))->assetBundle());
    // The body of good arrives intact, so only the comparison with this hash of another text can
    // refuse it.
    Hash128 wrong = testsupport::HashOf("not the body");
    struct Case {
        const char* what;
        std::string url;
        BundleCacheKey key;
        const char* reason;
    };
    // The name absent was not put on the server, hence the 404. In version mode there is no hash,
    // so the plain text is refused for not being a bundle.
    const Case cases[] = {
        {"404", server.Url("b", "absent"), BundleCacheKey::Of(goodHash), "404"},
        {"truncated", server.Url("trunc", "good"), BundleCacheKey::Of(goodHash), ""},
        {"truncated, version mode", server.Url("trunc", "good"), BundleCacheKey::Of(2), ""},
        {"body with the wrong hash", server.Url("b", "good"), BundleCacheKey::Of(wrong), "Hash mismatch"},
        {"not a bundle", server.Url("b", "junk"), BundleCacheKey::Of(1), "not a bundle"},
        {"unsupported scheme", "ftp://127.0.0.1/good", BundleCacheKey::Of(1), "Unsupported URL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = Run(BundleCache::LoadFromCacheOrDownload(c.url, c.key));
        EXPECT_FALSE(d->assetBundle());
        EXPECT_FALSE(d->error().empty());
        EXPECT_NE(d->error().find(c.reason), std::string::npos) << d->error();
        EXPECT_FALSE(BundleCache::IsCached(c.url, c.key));
        // The one file is the copy stored under version 7; a second would be a partial download or
        // a bad entry.
        EXPECT_EQ(FilesInCache(), 1u);
    }
    EXPECT_TRUE(BundleCache::IsCached(server.Url("b", "other"), 7));
}

// The download is checked as it arrives: a body changed in flight, late in the file where only
// a hash of every byte sees it, fails; a version-mode body, which has no hash, is still read
// through its entries' CRCs; a body that matches its hash but is no bundle is not kept either.
TEST_F(BundleCacheTest, ABodyChangedInFlightOrNotABundleFailsAndLeavesNothing) {
    std::string late = good, middle = good;
    // A zip's end record takes the last 22 bytes when there is no archive comment, so 30 from the
    // end is 8 bytes before it.
    late[late.size() - 30] ^= 0x01;  // in the archive's directory, far past the first piece
    middle[middle.size() / 2] ^= 0x01;  // inside the entry's data
    server.Put("late", late);
    server.Put("middle", middle);
    const std::string junk = "plain text, not a bundle";
    struct Case {
        const char* what;
        std::string name;
        BundleCacheKey key;
        const char* reason;
    };
    // The last case pairs the plain text with its own hash: the hash passes, and the bundle check
    // has to refuse it.
    const Case cases[] = {
        {"a byte changed late, hash mode", "late", BundleCacheKey::Of(goodHash), "Hash mismatch"},
        {"a byte changed in an entry, hash mode", "middle", BundleCacheKey::Of(goodHash), "Hash mismatch"},
        {"a byte changed in an entry, version mode", "middle", BundleCacheKey::Of(5), "is not a bundle"},
        {"the right hash of no bundle", "junk", BundleCacheKey::Of(testsupport::HashOf(junk)), "is not a bundle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = Run(BundleCache::LoadFromCacheOrDownload(server.Url("b", c.name), c.key));
        EXPECT_FALSE(d->assetBundle());
        EXPECT_NE(d->error().find(c.reason), std::string::npos) << d->error();
        EXPECT_FALSE(BundleCache::IsCached(server.Url("b", c.name), c.key));
        EXPECT_EQ(FilesInCache(), 0u) << "neither the entry nor its temporary file is kept";
    }
    // The same bytes unchanged pass, so the check above is the change and not the route.
    auto ok = Run(BundleCache::LoadFromCacheOrDownload(server.Url("b", "good"), goodHash));
    EXPECT_TRUE(ok->assetBundle()) << ok->error();
}

// A write that fails part-way (here: the file size limit, as a full disk would) fails the
// download with a clear reason and keeps no partial file.
TEST_F(BundleCacheTest, AFailedWriteFailsTheDownloadAndKeepsNoPartialFile) {
    // Lowers the file size limit for one scope. By default SIGXFSZ ends the process, so it is
    // ignored before the limit is set and its handler comes back after the limit is lifted. While
    // it is ignored, a write over the limit fails with an error.
    struct FileSizeLimit {
        rlimit old{};
        sighandler_t oldHandler;
        explicit FileSizeLimit(rlim_t bytes) : oldHandler(::signal(SIGXFSZ, SIG_IGN)) {
            ::getrlimit(RLIMIT_FSIZE, &old);
            rlimit limit = old;
            // Only the soft limit goes down; raising it again up to the unchanged hard limit needs
            // no privilege.
            limit.rlim_cur = bytes;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ~FileSizeLimit() {
            ::setrlimit(RLIMIT_FSIZE, &old);
            ::signal(SIGXFSZ, oldHandler);
        }
    };
    std::shared_ptr<BundleDownload> d;
    {
        // Half the bundle's size lets the write begin and then fail. The limit holds for the whole
        // process, so the scope ends before the checks.
        FileSizeLimit limit(good.size() / 2);
        d = Run(BundleCache::LoadFromCacheOrDownload(server.Url("b", "good"), goodHash));
    }
    EXPECT_FALSE(d->assetBundle());
    EXPECT_NE(d->error().find("Cannot write the download of " + server.Url("b", "good")), std::string::npos)
        << d->error();
    EXPECT_FALSE(BundleCache::IsCached(server.Url("b", "good"), goodHash));
    EXPECT_EQ(FilesInCache(), 0u);
    // The same request succeeds once the limit is gone, so the failure left nothing that blocks a
    // retry.
    auto again = Run(BundleCache::LoadFromCacheOrDownload(server.Url("b", "good"), goodHash));
    EXPECT_TRUE(again->assetBundle()) << again->error();
}

TEST_F(BundleCacheTest, FileUrlsAreReadInPlace) {
    std::string path = (dir.path() / "StreamingAssets" / "good").string();
    fs::create_directories(fs::path(path).parent_path());
    // The unnamed stream closes at the end of the statement, so the bytes are in the file before
    // it is loaded.
    std::ofstream(path, std::ios::binary) << good;
    auto d = Run(BundleCache::LoadFromCacheOrDownload("file://" + path, goodHash));
    ASSERT_TRUE(d->assetBundle()) << d->error();
    // The bundle reports the original path and the cache stays empty: no copy was made.
    EXPECT_EQ(d->assetBundle()->GetFilePath(), path);
    EXPECT_EQ(FilesInCache(), 0u);

    auto missing = Run(BundleCache::LoadFromCacheOrDownload("file://" + path + "-missing", 1));
    EXPECT_NE(missing->error().find("open file"), std::string::npos) << missing->error();
    // A local file is also held to the hash given with the request.
    auto wrong = Run(BundleCache::LoadFromCacheOrDownload("file://" + path, testsupport::HashOf("x")));
    EXPECT_NE(wrong->error().find("Hash mismatch"), std::string::npos) << wrong->error();
}

TEST_F(BundleCacheTest, DamagedCacheEntryIsDroppedAndFetchedAgain) {
    std::string url = server.Url("b", "good");
    // EntryPath tells where the entry would be kept, so the first 100 bytes of the bundle can be
    // planted there as a cached copy.
    std::string entry = BundleCache::EntryPath("good", BundleCacheKey::Of(goodHash));
    fs::create_directories(fs::path(entry).parent_path());
    std::ofstream(entry, std::ios::binary) << good.substr(0, 100);
    // The first load reports the planted entry as damaged and removes it, but does not download in
    // its place. The second load fetches it afresh.
    auto d = Run(BundleCache::LoadFromCacheOrDownload(url, goodHash));
    EXPECT_FALSE(d->assetBundle());
    EXPECT_NE(d->error().find("damaged"), std::string::npos) << d->error();
    EXPECT_FALSE(BundleCache::IsCached(url, goodHash));
    auto again = Run(BundleCache::LoadFromCacheOrDownload(url, goodHash));
    EXPECT_TRUE(again->assetBundle()) << again->error();
}

TEST_F(BundleCacheTest, StaleDownloadFilesAreCleanedWhenTheCacheOpens) {
    // A killed run leaves its ".part" files; a live process's are its own business.
    const std::string entry = BundleCache::EntryPath("good", BundleCacheKey::Of(goodHash));
    // This path hides the fixture's member of the same name, which holds the bundle's bytes.
    const std::string other = BundleCache::EntryPath("other", BundleCacheKey::Of(3));
    fs::create_directories(fs::path(entry).parent_path());
    fs::create_directories(fs::path(other).parent_path());
    const std::string deadPid = "2147483646";  // above any pid the kernel hands out
    // A temporary file is named after its entry, followed by .part., the writer's pid and a
    // number.
    const std::string stale1 = entry + ".part." + deadPid + ".1", stale2 = other + ".part." + deadPid + ".7";
    // The parent process is running and is not the test itself, so its pid stands for another live
    // writer.
    const std::string live = other + ".part." + std::to_string(getppid()) + ".2";
    // This name contains .part. but no pid and number after it, so the sweep has to leave it
    // alone.
    const std::string notOurs = fs::path(other).parent_path() / "notes.part.txt";
    // A live pid on a file nobody has written for hours: the pid went to another process.
    const std::string idle = entry + ".part." + std::to_string(getppid()) + ".3";
    for (const auto& p : {stale1, stale2, live, notOurs, idle}) std::ofstream(p) << "half a bundle";
    // The time is set after the writing, which would otherwise bring it back to now.
    fs::last_write_time(idle, fs::file_time_type::clock::now() - std::chrono::hours(3));

    // This load opens the cache and sets off the sweep; the planted files have to exist before it.
    ASSERT_TRUE(Run(BundleCache::LoadFromCacheOrDownload(server.Url("b", "good"), goodHash))->assetBundle());
    EXPECT_FALSE(fs::exists(stale1));
    EXPECT_FALSE(fs::exists(stale2)) << "the whole cache is swept, not only the entry fetched";
    EXPECT_TRUE(fs::exists(live));
    EXPECT_FALSE(fs::exists(idle));
    EXPECT_TRUE(fs::exists(notOurs));
}

TEST_F(BundleCacheTest, AFolderOrFileInTheWayOfAnEntryIsCleared) {
    const std::string url = server.Url("b", "good");
    const std::string entry = BundleCache::EntryPath("good", BundleCacheKey::Of(goodHash));
    // A folder where the entry's file goes.
    fs::create_directories(fs::path(entry) / "junk");
    // The folder is not empty, so it has to go together with its contents before a file can take
    // its place.
    std::ofstream((fs::path(entry) / "junk" / "f").string()) << "x";
    auto d = Run(BundleCache::LoadFromCacheOrDownload(url, goodHash));
    ASSERT_TRUE(d->assetBundle()) << d->error();
    EXPECT_TRUE(fs::is_regular_file(entry));
    d->assetBundle()->Unload(true);

    // A file where the bundle's folder goes.
    const std::string entry3 = BundleCache::EntryPath("other", BundleCacheKey::Of(3));
    // An entry's file lies in a folder of its own bundle under the root. Only the root is made
    // here, which leaves the folder's name free for a plain file.
    fs::create_directories(fs::path(entry3).parent_path().parent_path());
    std::ofstream(fs::path(entry3).parent_path().string()) << "in the way";
    auto o = Run(BundleCache::LoadFromCacheOrDownload(server.Url("b", "other"), 3));
    ASSERT_TRUE(o->assetBundle()) << o->error();
    EXPECT_TRUE(BundleCache::IsCached(server.Url("b", "other"), 3));
}

TEST_F(BundleCacheTest, NamesComeFromTheUrlAndStayInsideTheCache) {
    // The name is the last path segment without query and fragment, percent-decoded.
    EXPECT_EQ(BundleCache::NameFromUrl("http://h/a/b/prefab?v=3#x"), "prefab");
    EXPECT_EQ(BundleCache::NameFromUrl("file:///app/StreamingAssets/ui%20main.hd"), "ui main.hd");
    // A name has to take up exactly one folder. Used as it stands, a/b would give a folder
    // root/a/b, whose parent is root/a and not the root.
    for (const char* name : {"..", ".", "../../etc", "a/b", ""}) {
        SCOPED_TRACE(name);
        fs::path p = BundleCache::EntryPath(name, BundleCacheKey::Of(1));
        EXPECT_EQ(p.parent_path().parent_path(), fs::path(BundleCache::Root()));
    }
}

// Found by fuzzing: the URL "_?" (name "_") and a URL ending in "/" (the empty name) shared one
// entry, so either could be served the other's bundle.
TEST_F(BundleCacheTest, DifferentNamesNeverShareAnEntry) {
    // Names are decoded once: %252E gives the name %2E, which must not share an entry with the
    // name "." itself. In the same way a%2520b gives a%20b, beside "a b".
    const std::pair<std::string, std::string> pairs[] = {
        {"_?", ""}, {"http://h/b/_", "http://h/b/"}, {"http://h/.", "http://h/%252E"},
        {"http://h/..", "http://h/%252E%252E"}, {"http://h/a%20b", "http://h/a%2520b"}};
    auto key = BundleCacheKey::Of(1);
    for (const auto& [a, b] : pairs) {
        SCOPED_TRACE(a + " / " + b);
        // The names have to differ first, or the comparison of their entries would prove nothing.
        ASSERT_NE(BundleCache::NameFromUrl(a), BundleCache::NameFromUrl(b));
        EXPECT_NE(BundleCache::EntryPath(BundleCache::NameFromUrl(a), key),
                  BundleCache::EntryPath(BundleCache::NameFromUrl(b), key));
    }
}

TEST(BundleHttp, ErrorTextsKeepTheirRoutingMarks) {
    // With no detail the text comes from the code; a detail that already holds the mark is passed
    // on unchanged.
    EXPECT_NE(Http::ErrorText(CURLE_COULDNT_RESOLVE_HOST, "").find("Could not resolve host"), std::string::npos);
    EXPECT_EQ(Http::ErrorText(CURLE_COULDNT_RESOLVE_HOST, "Could not resolve host: x.invalid"),
              "Could not resolve host: x.invalid");
    // This detail does not contain SSL, so the mark has to be added to it.
    EXPECT_NE(Http::ErrorText(CURLE_PEER_FAILED_VERIFICATION, "certificate has expired").find("SSL"), std::string::npos);
    EXPECT_NE(Http::ErrorText(CURLE_SSL_CONNECT_ERROR, "").find("SSL"), std::string::npos);
    EXPECT_EQ(Http::ErrorText(CURLE_OPERATION_TIMEDOUT, "Operation timed out after 5 ms"),
              "Operation timed out after 5 ms");
    // %2F becomes a slash. %zz has no hex digits and %4 ends too early, so both stay as they are.
    EXPECT_EQ(Http::PercentDecode("a%2Fb%zz%4"), "a/b%zz%4");
}

}  // namespace
}  // namespace engine
