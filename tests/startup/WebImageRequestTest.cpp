// Web image requests: memory, disk and network in that order, the disk rule for small images,
// and the cache file's name and record.
#include <filesystem>
#include <unordered_map>

#include "StartupFixture.h"
#include "engine/Png.h"
#include "engine/Time.h"
#include "startup/CacheUtil.h"
#include "support/WebServer.h"

namespace startuptest {
namespace {

namespace fs = std::filesystem;
using startup::CacheUtil;
using startup::WebImageRequest;

// The shade goes into the red byte of each four-byte pixel, and Shade() reads it back from the
// first one, so a test can tell which copy of an image it was given. Some tests call this again to
// get the expected file content, which relies on equal images being encoded to equal bytes.
std::string PngOf(int w, int h, uint8_t shade) {
    engine::Image image(w, h);
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        image.rgba[i] = shade;
        image.rgba[i + 3] = 255;
    }
    auto bytes = engine::Png::Encode(image);
    return std::string(bytes.begin(), bytes.end());
}

// A file that cannot be opened reads as an empty text, so a comparison with real content fails
// without an exception.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class WebImageRequestTest : public StartupTest {
protected:
    // Reports are counted and not just flagged, so a request that reports twice is noticed.
    struct Outcome {
        int successes = 0, failures = 0;
        std::shared_ptr<engine::Texture2D> texture;
        std::string error;
        bool synchronous = false;  // reported inside Request itself
    };
    Outcome& Start(const std::string& url) {
        // Each outcome is allocated on its own because the callbacks and the returned reference
        // keep its address, which has to stay valid when the vector grows.
        auto& o = outcomes_.emplace_back(std::make_unique<Outcome>());
        Outcome* p = o.get();
        // True just while Request runs: a callback that sees it set was called from inside, one
        // that comes in a later frame sees false.
        inside_ = true;
        WebImageRequest::Request(
            url,
            [this, p](WebImageRequest* r) {
                ++p->successes;
                p->texture = r->texture;
                p->synchronous = inside_;
            },
            [this, p](WebImageRequest* r) {
                ++p->failures;
                p->error = r->error;
                p->synchronous = inside_;
            });
        inside_ = false;
        return *p;
    }
    // Ends on the first report of either kind. Pump leaves the clock alone, so a timeout measured
    // on it cannot end the wait.
    bool Wait(const Outcome& o) {
        return Pump([&] { return o.successes + o.failures > 0; });
    }
    Outcome& Fetch(const std::string& url) {
        Outcome& o = Start(url);
        EXPECT_TRUE(Wait(o)) << url;
        return o;
    }
    // A missing texture gives 0, a shade none of the tests expect, so it cannot pass for an image.
    static uint8_t Shade(const Outcome& o) { return o.texture ? o.texture->GetImage().rgba[0] : 0; }

    testsupport::WebServer server;
    std::vector<std::unique_ptr<Outcome>> outcomes_;
    bool inside_ = false;
};

TEST_F(WebImageRequestTest, TheHashOfAUrlNamesItsFile) {
    // Values of the two-lane text hash over UTF-16 code units, worked out independently.
    struct Case {
        std::string url;
        int32_t hash;
    } cases[] = {
        {"", 371857150},
        {"a", 372029373},
        {"http://127.0.0.1/a.png", -311476758},
        {"h\xc3\xa9llo", 1546290286},                // one unit above 0x7F
        {"http://x/\xf0\x9f\x98\x80", 869341786},     // a surrogate pair
        {"http://img.test/ahhc4rx0", INT32_MIN},
    };
    for (auto& c : cases) EXPECT_EQ(WebImageRequest::UrlHash(c.url), c.hash) << c.url;
    std::string root = CacheUtil::CACHE_ROOT();
    // The file name is the hash without its sign, so two URLs whose hashes differ just in sign
    // share a file, as do two with equal hashes. That is why a record of the URL is kept beside
    // the image.
    EXPECT_EQ(WebImageRequest::CacheFilePath("http://127.0.0.1/a.png"), root + "311476758.png");
    EXPECT_EQ(WebImageRequest::CacheFilePath("a"), root + "372029373.png");
    EXPECT_EQ(WebImageRequest::CacheFilePath("http://img.test/ahhc4rx0"), root + "-2147483648.png")
        << "the absolute value of the lowest hash stays negative";
}

TEST_F(WebImageRequestTest, MemoryThenDiskThenNetwork) {
    // Both sides are at least 30, so this image also goes to disk.
    std::string png = PngOf(40, 30, 200);
    server.Text("/big.png", png, "image/png");
    std::string url = server.Url("/big.png");
    std::string file = WebImageRequest::CacheFilePath(url);

    Outcome& first = Fetch(url);
    EXPECT_EQ(first.successes, 1);
    EXPECT_EQ(Shade(first), 200);
    EXPECT_EQ(server.Hits("/big.png"), 1);
    EXPECT_EQ(ReadFile(file), png) << "the bytes as they came";
    EXPECT_EQ(ReadFile(WebImageRequest::RecordPath(file)), url);
    EXPECT_EQ(WebImageRequest::textures.at(url), first.texture);

    // Start is used without a wait: the answer has to be there when Request returns.
    Outcome& second = Start(url);
    EXPECT_TRUE(second.synchronous) << "a memory hit reports in its first step, without a transfer";
    EXPECT_EQ(second.texture, first.texture);
    EXPECT_EQ(server.Hits("/big.png"), 1);

    WebImageRequest::textures.clear();  // a later run: only the disk is left
    Outcome& third = Fetch(url);
    EXPECT_EQ(third.successes, 1);
    EXPECT_EQ(Shade(third), 200);
    // A new texture decoded from the file, with the same content but not the same object.
    EXPECT_NE(third.texture, first.texture);
    EXPECT_EQ(server.Hits("/big.png"), 1) << "read from the disk";
    EXPECT_EQ(WebImageRequest::textures.at(url), third.texture) << "kept in memory again";
}

TEST_F(WebImageRequestTest, OnlyImagesOfThirtyByThirtyOrMoreGoToDisk) {
    // Each side has to reach 30 and the area does not matter: 29x200 has 5800 pixels and stays off
    // the disk, 30x30 has 900 and is written.
    struct Case {
        int w, h;
        bool disk;
    } cases[] = {{16, 16, false}, {29, 200, false}, {200, 29, false}, {30, 30, true}, {64, 31, true}};
    for (auto& c : cases) {
        std::string path = "/img" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png";
        server.Text(path, PngOf(c.w, c.h, 9), "image/png");
        std::string url = server.Url(path);
        Outcome& o = Fetch(url);
        EXPECT_EQ(o.successes, 1) << path;
        ASSERT_TRUE(o.texture) << path;
        EXPECT_EQ(o.texture->GetWidth(), c.w);
        EXPECT_TRUE(WebImageRequest::textures.count(url)) << "every image stays in memory: " << path;
        EXPECT_EQ(fs::exists(WebImageRequest::CacheFilePath(url)), c.disk) << path;
    }
}

TEST_F(WebImageRequestTest, AnUnreadableCacheFileIsDroppedAndFetchedAgain) {
    server.Text("/a.png", PngOf(32, 32, 77), "image/png");
    std::string url = server.Url("/a.png");
    std::string file = WebImageRequest::CacheFilePath(url);
    // Three ways for a file to be bad: content of another kind, no bytes at all, and a real PNG
    // cut off after 40 bytes.
    struct Case {
        std::string name, bytes;
    } cases[] = {{"not an image", "GIF89a... not a png"}, {"empty", ""}, {"truncated png", PngOf(32, 32, 1).substr(0, 40)}};
    for (auto& c : cases) {
        WebImageRequest::textures.clear();
        // Nothing may have been cached yet, and opening a file for writing does not create its
        // folder.
        fs::create_directories(CacheUtil::CACHE_ROOT());
        std::ofstream(file, std::ios::binary) << c.bytes;
        // Without a record the file is accepted as this URL's own, so it is the decoding that has
        // to reject it.
        fs::remove(WebImageRequest::RecordPath(file));
        // The server's count runs on through the rounds, so each round compares with its own
        // start.
        int before = server.Hits("/a.png");
        Outcome& o = Fetch(url);
        EXPECT_EQ(o.successes, 1) << c.name << ": " << o.error;
        EXPECT_EQ(Shade(o), 77) << c.name;
        EXPECT_EQ(server.Hits("/a.png"), before + 1) << c.name;
        EXPECT_EQ(ReadFile(file), PngOf(32, 32, 77)) << "the good copy replaced it: " << c.name;
        EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, file)) << c.name;
    }
}

TEST_F(WebImageRequestTest, AFileRecordedForAnotherUrlIsAMiss) {
    server.Text("/mine.png", PngOf(32, 32, 50), "image/png");
    std::string url = server.Url("/mine.png");
    std::string file = WebImageRequest::CacheFilePath(url);
    fs::create_directories(CacheUtil::CACHE_ROOT());
    // Shade 99 marks the planted file and 50 the server's image, so the result tells which one was
    // used.
    std::ofstream(file, std::ios::binary) << PngOf(32, 32, 99);
    std::ofstream(WebImageRequest::RecordPath(file), std::ios::binary) << "http://elsewhere/other.png";
    Outcome& o = Fetch(url);
    EXPECT_EQ(Shade(o), 50) << "not the other url's image";
    EXPECT_EQ(server.Hits("/mine.png"), 1);
    EXPECT_EQ(ReadFile(WebImageRequest::RecordPath(file)), url);

    // A file from before records existed is used as it is.
    WebImageRequest::textures.clear();
    std::ofstream(file, std::ios::binary) << PngOf(32, 32, 123);
    fs::remove(WebImageRequest::RecordPath(file));
    Outcome& legacy = Fetch(url);
    EXPECT_EQ(Shade(legacy), 123);
    // The count has not moved since the first fetch, so the image without a record came from the
    // disk.
    EXPECT_EQ(server.Hits("/mine.png"), 1);
}

TEST_F(WebImageRequestTest, TwoUrlsWithOneHashKeepTheirOwnImages) {
    // Find two paths on this server whose URLs share a hash (a birthday search).
    std::unordered_map<int32_t, std::string> seen;
    std::string a, b;
    // For an evenly spread 32-bit hash a match is likely after some 77,000 tries, so two million
    // leave ample room. The server's address is part of the hashed text, so the pair is searched
    // for at run time.
    for (int i = 0; i < 2000000 && a.empty(); ++i) {
        std::string path = "/c" + std::to_string(i) + ".png";
        // emplace leaves an existing entry alone, so on a clash the iterator points to the earlier
        // path.
        auto [it, fresh] = seen.emplace(WebImageRequest::UrlHash(server.Url(path)), path);
        if (!fresh) a = it->second, b = path;
    }
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(WebImageRequest::CacheFilePath(server.Url(a)), WebImageRequest::CacheFilePath(server.Url(b)));
    server.Text(a, PngOf(32, 32, 10), "image/png");
    server.Text(b, PngOf(32, 32, 20), "image/png");
    EXPECT_EQ(Shade(Fetch(server.Url(a))), 10);
    // The second fetch finds the first URL's record, counts as a miss and overwrites both file and
    // record. Once memory is cleared, the first URL misses in its turn and is fetched a second
    // time.
    EXPECT_EQ(Shade(Fetch(server.Url(b))), 20);
    WebImageRequest::textures.clear();
    EXPECT_EQ(Shade(Fetch(server.Url(a))), 10);
    EXPECT_EQ(server.Hits(a), 2) << "b's file was a miss for a";
}

TEST_F(WebImageRequestTest, FailuresAndTheirTexts) {
    server.Status("/missing.png", 404);
    // Sent with success and an image type, so it is the content that makes this one fail.
    server.Text("/text.png", "this is not an image", "image/png");
    Outcome& missing = Fetch(server.Url("/missing.png"));
    Outcome& text = Fetch(server.Url("/text.png"));
    EXPECT_EQ(missing.failures, 1);
    EXPECT_EQ(missing.error, "404 Not Found");
    EXPECT_EQ(text.failures, 1);
    EXPECT_EQ(text.error, "No Image Found");
    EXPECT_FALSE(fs::exists(WebImageRequest::CacheFilePath(server.Url("/text.png"))));
    // Neither failure is remembered in memory, so a later request for the same URL can still
    // succeed.
    EXPECT_TRUE(WebImageRequest::textures.empty());
}

TEST_F(WebImageRequestTest, TimeOutsKeepTheirLengthAndEndInTimeout) {
    server.Held("/slow.png", PngOf(8, 8, 1));
    Outcome& o = Start(server.Url("/slow.png"));
    eng->Pause(false);  // a resume: one retry
    while (o.failures == 0 && clock->Now() < 40) {
        // The clock moves on once the server holds the current attempt: one request before 15 s,
        // two from then on. Otherwise time could run out before the transfer had begun.
        ASSERT_TRUE(Pump([&] { return server.Waiting() >= (clock->Now() < 15 ? 1 : 2); }));
        Frame(0.25);
    }
    EXPECT_EQ(o.error, "Timeout");
    // The second try gets the same 15 s, with no added time. Steps of 0.25 are exact in binary, so
    // 120 of them make exactly 30.
    EXPECT_DOUBLE_EQ(clock->Now(), 30.0) << "15 s and 15 s again";
    EXPECT_EQ(server.Hits("/slow.png"), 2);
}

TEST_F(WebImageRequestTest, TheObjectLeavesTheSurvivorListAndGoesLater) {
    server.Text("/a.png", PngOf(4, 4, 1), "image/png");
    Outcome& o = Start(server.Url("/a.png"));
    ASSERT_EQ(startup::DontDestroyObject::objects.size(), 1u);
    // Looked up while the request is running; the handle then shows when the object is gone.
    engine::Handle<engine::GameObject> object(Named("WebImageRequest:" + server.Url("/a.png")));
    ASSERT_TRUE(object);
    ASSERT_TRUE(Wait(o));
    EXPECT_TRUE(startup::DontDestroyObject::objects.empty());
    // Waiting used frames of zero length, so the 2 s start at the report: 19 steps of 0.1 reach
    // 1.9 s and the object is still there, and two more pass the limit.
    Frames(19, 0.1);  // game time moves at most a third of a second a frame
    EXPECT_TRUE(object);
    Frames(2, 0.1);
    EXPECT_FALSE(object);
}

TEST_F(WebImageRequestTest, TheObjectGoesOnRealTimeWhileTheGameTimeStandsStill) {
    // Game time now stands still while frames still bring real time, so a delay counted in game
    // time would not end.
    engine::Time::SetTimeScale(0);
    server.Text("/a.png", PngOf(4, 4, 1), "image/png");
    Outcome& o = Start(server.Url("/a.png"));
    engine::Handle<engine::GameObject> object(Named("WebImageRequest:" + server.Url("/a.png")));
    ASSERT_TRUE(Wait(o));
    Frames(19, 0.1);
    ASSERT_TRUE(object);
    Frames(2, 0.1);
    EXPECT_FALSE(object) << "2 s of real time";
}

TEST_F(WebImageRequestTest, DestroyAllEndsARequestInFlightWithoutACallback) {
    server.Held("/slow.png", PngOf(8, 8, 1));
    Outcome& o = Start(server.Url("/slow.png"));
    // Makes sure the transfer has reached the server, so that it is one in flight that gets
    // cancelled.
    ASSERT_TRUE(Pump([&] { return server.Waiting() == 1; }));
    startup::DontDestroyObject::DestroyAll();
    Frame();
    EXPECT_EQ(engine::WebRequest::InFlight(), 0u);
    // The held answer is let go and 20 s pass, more than the 15 s timeout, so both a late reply
    // and a timeout get their chance to report, and neither may.
    server.Release();
    Frame(20);
    Frames(3);
    EXPECT_EQ(o.successes + o.failures, 0);
}

}  // namespace
}  // namespace startuptest
