/*
 * Exercises opening an asset bundle from disk, looking up its assets and scenes, unloading it and
 * refusing broken files, along with the manifest and 128-bit hash types that go with bundles. The
 * fixture writes a bundle of six entries on demand; the lookup, unload, async and scene tests open
 * it and ask for content by path or bare name. The failure tests write archives of their own,
 * through the shared bundle writer or with libzip directly when the index has to disagree with the
 * contents. The manifest and hash tests work purely in memory.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>

#include "engine/AssetBundle.h"
#include "engine/AssetBundleManifest.h"
#include "engine/AudioClip.h"
#include "engine/BundleFixtures.h"
#include "engine/GameObject.h"
#include "engine/Hash128.h"
#include "engine/Resources.h"
#include "engine/SceneManager.h"
#include "engine/Texture2D.h"
#include "support/EngineFixture.h"

namespace engine {
namespace {

using testsupport::BundleEntry;

// Builds a whole PCM WAV file in memory, so the audio loader gets real content of known length:
// 4000 frames at 8000 per second make the 0.5 s that the read test expects.
std::string Wav() {
    std::vector<uint8_t> out;
    // Copies exactly four characters and drops the terminator, so a tag must be four long; this is
    // why "fmt " ends in a space.
    auto put = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    auto put32 = [&](uint32_t v) {
        // RIFF numbers are little-endian: 8000 is 0x1F40 and goes out as 40 1F 00 00.
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    const uint32_t frames = 4000;  // 0.5 s at 8 kHz, mono 8-bit
    put("RIFF");
    // The RIFF size counts what follows this field: 4 for WAVE, 24 for the fmt chunk, 8 for the
    // data header and then the samples, 4036 in all.
    put32(36 + frames);
    put("WAVE");
    put("fmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(8000);
    // Bytes per second, which equals the sample rate only because a frame is one channel of one
    // byte.
    put32(8000);
    put16(1);
    put16(8);
    put("data");
    put32(frames);
    // Unsigned 8-bit samples have their zero level at 128, so this fill is silence.
    out.resize(out.size() + frames, 128);
    return std::string(out.begin(), out.end());
}

// The sides differ so that a swap of width and height would show: the read test expects a height
// of 3.
std::string Png() {
    Texture2D t(2, 3);
    auto bytes = t.EncodeToPNG();
    return std::string(bytes.begin(), bytes.end());
}

class BundleFileTest : public testsupport::EngineTest {
protected:
    // Maps a name into the fixture's directory. The tests for damaged files count on dir.Write
    // using the same place: they write by name there and open by this path.
    std::string Path(const std::string& name) { return (dir.path() / name).string(); }
    // Writes five assets and one scene and returns the path. The entries are picked for the lookup
    // rules: Hero has mixed case, and two assets share the bare name icon but differ in type.
    std::string MakeFull() {
        std::string p = Path("full");
        testsupport::WriteBundleFile(
            p, "full",
            {{"Assets/Data/Hero.csv", {"TextAsset", "id,hp\n1,10\n"}},
             {"Assets/UI/main.prefab", {"GameObject", R"({"name": "main", "children": [{"name": "Child"}]})"}},
             {"Assets/Sound/click.wav", {"AudioClip", Wav()}},
             {"Assets/Tex/icon.png", {"Texture2D", Png()}},
             {"Assets/Tex/icon.txt", {"TextAsset", "same name, other type"}},
             {"Scenes/Level_Test.scene", {"Scene", R"({"objects": [{"name": "FromBundle"}]})"}}});
        return p;
    }
};

TEST_F(BundleFileTest, ReadsEachAssetTypeByPathOrName) {
    std::string error;
    auto b = AssetBundle::LoadFromFile(MakeFull(), &error);
    ASSERT_TRUE(b) << error;
    EXPECT_EQ(b->GetName(), "full");

    auto text = b->LoadAsset<TextAsset>("Assets/Data/Hero.csv");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "id,hp\n1,10\n");
    EXPECT_EQ(b->LoadAsset<TextAsset>("assets/data/hero.CSV"), text) << "paths ignore letter case; loads are shared";
    EXPECT_EQ(b->LoadAsset<TextAsset>("hero"), text) << "an asset name finds it too";

    GameObject* tmpl = b->LoadAsset<GameObject>("main");
    ASSERT_TRUE(tmpl);
    EXPECT_TRUE(tmpl->IsTemplate());
    // Compares pointers: path and bare name must lead to one template, not to two built from the
    // same JSON.
    EXPECT_EQ(b->LoadAsset<GameObject>("Assets/UI/main.prefab"), tmpl);

    auto clip = b->LoadAsset<AudioClip>("click");
    ASSERT_TRUE(clip);
    EXPECT_FLOAT_EQ(clip->GetLength(), 0.5f);
    auto tex = b->LoadAsset<Texture2D>("icon");
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->GetHeight(), 3);
    // Two assets named "icon": the type decides which one a name means.
    ASSERT_TRUE(b->LoadAsset<TextAsset>("icon"));
    EXPECT_EQ(b->LoadAsset<TextAsset>("icon")->text(), "same name, other type");

    EXPECT_FALSE(b->LoadAsset<GameObject>("hero")) << "a text asset is not a template";
    EXPECT_FALSE(b->LoadAsset("nothing"));
    EXPECT_TRUE(b->Contains("ASSETS/UI/MAIN.PREFAB"));
    EXPECT_FALSE(b->Contains("Assets/UI/other.prefab"));
    // Hero.csv and icon.txt make the two. The untyped counts below are the six entries less the
    // scene, which is listed by GetAllScenePaths instead.
    EXPECT_EQ(b->LoadAllAssets(AssetType::TextAsset).size(), 2u);
    EXPECT_EQ(b->LoadAllAssets().size(), 5u) << "scenes are not assets to take";
    EXPECT_EQ(b->GetAllAssetNames().size(), 5u);
    EXPECT_EQ(b->GetAllScenePaths(), std::vector<std::string>{"Scenes/Level_Test.scene"});
}

// Runs both modes of Unload on a freshly opened bundle. With false the template already handed out
// survives, with true it is destroyed; in both modes the bundle itself stops answering lookups.
TEST_F(BundleFileTest, UnloadKeepsOrDestroysTheTakenTemplates) {
    for (bool all : {false, true}) {
        SCOPED_TRACE(all);
        auto b = AssetBundle::LoadFromFile(MakeFull());
        ASSERT_TRUE(b);
        // Held through a Handle and not a raw pointer, because the object may be gone when it is
        // checked; the handle then converts to false.
        Handle<GameObject> tmpl(b->LoadAsset<GameObject>("main"));
        auto text = b->LoadAsset<TextAsset>("hero");
        b->Unload(all);
        // The handle is tested only after a frame has passed, so the template need not vanish
        // inside Unload itself.
        Frame();
        EXPECT_TRUE(b->IsUnloaded());
        EXPECT_FALSE(b->Contains("hero"));
        EXPECT_FALSE(b->LoadAsset("hero"));
        EXPECT_EQ(bool(tmpl), !all);
        EXPECT_EQ(text->text(), "id,hp\n1,10\n") << "assets already taken stay readable";
    }
}

TEST_F(BundleFileTest, AsyncLoadsFinishOnALaterFrame) {
    auto b = AssetBundle::LoadFromFile(MakeFull());
    ASSERT_TRUE(b);
    auto one = b->LoadAssetAsync("hero", AssetType::TextAsset);
    auto all = b->LoadAllAssetsAsync(AssetType::TextAsset);
    auto missing = b->LoadAssetAsync("nope");
    // Checked before a frame runs: a request must not complete inside the call that made it.
    EXPECT_FALSE(one->isDone());
    Frame();
    ASSERT_TRUE(one->isDone() && all->isDone() && missing->isDone());
    EXPECT_FLOAT_EQ(one->progress(), 1.0f);
    ASSERT_TRUE(one->asset());
    EXPECT_EQ(one->asset()->text->text(), "id,hp\n1,10\n");
    EXPECT_EQ(all->allAssets().size(), 2u);
    // A name with no asset still finishes its request, and the empty result is how the caller
    // learns of it.
    EXPECT_FALSE(missing->asset());
}

// Opening a bundle makes its scenes known by file name without folder or extension, so
// Scenes/Level_Test.scene answers to Level_Test. Unloading withdraws that name, even in the mode
// that keeps templates.
TEST_F(BundleFileTest, ScenesOfAnOpenBundleCanBeLoadedByName) {
    auto b = AssetBundle::LoadFromFile(MakeFull());
    ASSERT_TRUE(b);
    EXPECT_TRUE(SceneManager::SceneExists("Level_Test"));
    // The object is looked up with no frame in between, so the scene must be fully loaded when
    // this returns.
    SceneManager::LoadSceneNow("Level_Test");
    EXPECT_TRUE(GameObject::Find("FromBundle"));
    b->Unload(false);
    EXPECT_FALSE(SceneManager::SceneExists("Level_Test"));
}

TEST_F(BundleFileTest, BadFilesFailTheirLoadWithAReason) {
    // Supplies the bytes that are cut in half below. A zip keeps its central directory at the end,
    // so the first half alone is no archive.
    std::string good = testsupport::ReadFileText(MakeFull());
    testsupport::WriteBundleFile(Path("noindex"), "x", {{"a.txt", {"TextAsset", "a"}}}, false);
    // Built by hand, because WriteBundleFile derives the index from the entries and so cannot list
    // a path it does not store.
    std::string unlisted = Path("unlisted");
    {
        int code = 0;
        zip_t* z = zip_open(unlisted.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        // libzip reads this buffer when the archive is closed, so the string has to outlive
        // zip_close.
        std::string index = R"({"assets": [{"path": "gone.txt", "type": "TextAsset"}]})";
        zip_file_add(z, "__bundle_index.json", zip_source_buffer(z, index.data(), index.size(), 0), 0);
        zip_close(z);
    }
    dir.Write("truncated", good.substr(0, good.size() / 2));
    dir.Write("text", "this is not a zip archive at all");
    dir.Write("empty", "");
    struct Case {
        const char* file;
        const char* reason;
    };
    // No file is written under "missing", so that row tests a path with nothing behind it.
    const Case cases[] = {
        {"missing", "open file"},     {"truncated", "Not a valid bundle"}, {"text", "Not a valid bundle"},
        {"empty", "Not a valid bundle"}, {"noindex", "no bundle index"},     {"unlisted", "listed but missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string error;
        EXPECT_FALSE(AssetBundle::LoadFromFile(Path(c.file), &error));
        // Matches only a piece of the message, so the rest of its wording can change freely.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_FALSE(AssetBundle::VerifyFile(Path(c.file), &error));
    }
}

TEST_F(BundleFileTest, TheIndexIsReadWhateverElseItHoldsAndRefusedWhenItsShapeIsWrong) {
    // Entries a.txt and A.TXT beside the given index.
    auto bundleWith = [&](const std::string& index) {
        std::string p = Path("shaped");
        int code = 0;
        zip_t* z = zip_open(p.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        // libzip treats a.txt and A.TXT as different names and stores both, which gives the
        // case-blind lookup a real chance to pick the wrong body.
        const std::pair<const char*, std::string> entries[] = {
            {"__bundle_index.json", index}, {"a.txt", "lower"}, {"A.TXT", "upper"}};
        // Bound by reference because libzip keeps pointers to these bodies until zip_close; a copy
        // per iteration would be gone by then.
        for (auto& [name, body] : entries)
            zip_file_add(z, name, zip_source_buffer(z, body.data(), body.size(), 0), 0);
        zip_close(z);
        return p;
    };
    struct Case {
        const char* what;
        std::string index;
        const char* reason;  // empty: it opens
    };
    // In the first row "meta" holds an "assets" and a "name" of its own, so a parser that matched
    // keys at any depth would take the wrong ones. In the last row both paths exist in the
    // archive, yet they are one path once case is ignored.
    const Case cases[] = {
        {"keys and values it does not know",
         R"({"format": 1, "meta": {"list": [1, {"assets": []}], "name": "inner"}, "name": "outer",)"
         R"( "assets": [{"extra": {"path": 5}, "type": "TextAsset", "path": "a.txt", "more": [[{}]]}]})",
         ""},
        {"a name that is not text", R"({"name": 7, "assets": []})", ""},
        {"not JSON", R"({"assets": [)", "malformed bundle index"},
        {"a list at the top", R"([{"assets": []}])", "malformed bundle index"},
        {"no asset list", R"({"name": "x"})", "malformed bundle index"},
        {"an asset list that is an object", R"({"assets": {"path": "a.txt"}})", "malformed bundle index"},
        {"an asset that is not an object", R"({"assets": ["a.txt"]})", "malformed asset entry"},
        {"a path that is a number", R"({"assets": [{"path": 1, "type": "TextAsset"}]})", "malformed asset entry"},
        {"a path that is an object", R"({"assets": [{"path": {}, "type": "TextAsset"}]})", "malformed asset entry"},
        {"no type", R"({"assets": [{"path": "a.txt"}]})", "malformed asset entry"},
        {"an unknown type", R"({"assets": [{"path": "a.txt", "type": "Mesh"}]})", "unknown type"},
        {"a path the archive lacks", R"({"assets": [{"path": "b.txt", "type": "TextAsset"}]})", "listed but missing"},
        {"one path twice in two cases",
         R"({"assets": [{"path": "a.txt", "type": "TextAsset"}, {"path": "A.TXT", "type": "TextAsset"}]})",
         "listed twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto b = AssetBundle::LoadFromFile(bundleWith(c.index), &error);
        if (*c.reason) {
            EXPECT_FALSE(b);
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(b) << error;
        // A name of the wrong type is dropped and leaves the bundle unnamed; it does not stop the
        // bundle from opening.
        EXPECT_EQ(b->GetName(), std::string(c.what) == "a name that is not text" ? "" : "outer");
        // Of the rows that open, only the first lists an asset. Asking for A.txt must give the
        // body of the listed a.txt, not that of the unlisted A.TXT beside it.
        if (b->Contains("a")) {
            EXPECT_EQ(b->LoadAsset<TextAsset>("A.txt")->text(), "lower");
        }
    }
}

// Damages the packed data of one entry and leaves the zip directory alone. Opening therefore
// succeeds, the fault appears when that asset is loaded, and VerifyFile finds it without a load.
TEST_F(BundleFileTest, DamagedEntryFailsOnlyThatAsset) {
    std::string big(20000, 'x');
    uint32_t seed = 12345;
    // The fixed seed gives the same text on each run, and unsigned overflow simply wraps. The
    // shift uses the upper bits, as the low bits of such a generator repeat quickly. Random
    // letters need about 4.7 bits each, so the entry stays near 12 KB when packed.
    for (auto& c : big) c = char('a' + ((seed = seed * 1103515245u + 12345u) >> 16) % 26);  // barely compressible
    std::string p = Path("damaged");
    testsupport::WriteBundleFile(p, "d", {{"big.txt", {"TextAsset", big}}, {"small.txt", {"TextAsset", "ok"}}});
    std::string bytes = testsupport::ReadFileText(p);
    // The big entry fills most of the file: its middle is the file's middle.
    size_t at = bytes.size() / 2;
    // XOR with a non-zero value changes each of the 64 bytes whatever it held, which writing a
    // constant would not guarantee.
    for (size_t i = 0; i < 64; ++i) bytes[at + i] = char(bytes[at + i] ^ 0x5a);
    dir.Write("damaged", bytes);

    std::string error;
    auto b = AssetBundle::LoadFromFile(p, &error);
    ASSERT_TRUE(b) << "the directory is intact: " << error;
    EXPECT_FALSE(b->LoadAsset("big"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "cannot load big.txt"));
    ASSERT_TRUE(b->LoadAsset<TextAsset>("small"));
    EXPECT_FALSE(AssetBundle::VerifyFile(p, &error));
    EXPECT_NE(error.find("damaged"), std::string::npos) << error;
}

// The index here is sound and each payload is wrong for its type, so the bundle opens and the
// failures come at load time. The manifest entry is valid JSON whose one bundle lacks a hash.
TEST_F(BundleFileTest, BadAssetContentIsLoggedAndGivesNone) {
    std::string p = Path("bad");
    testsupport::WriteBundleFile(p, "bad",
                                 {{"t.prefab", {"GameObject", "{not json"}},
                                  {"c.wav", {"AudioClip", "RIFF...."}},
                                  {"i.png", {"Texture2D", "PNG?"}},
                                  {"assetbundlemanifest", {"AssetBundleManifest", R"({"bundles": [{"name": "a"}]})"}}});
    auto b = AssetBundle::LoadFromFile(p);
    ASSERT_TRUE(b);
    for (const char* name : {"t", "c", "i", "assetbundlemanifest"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(b->LoadAsset(name));
    }
    // One error for each of the four names; a failure logged twice would break this too.
    EXPECT_EQ(log.Count(LogLevel::Error), 4u);
}

TEST(BundleManifest, KeepsOrderVariantsAndHashes) {
    auto h1 = Hash128::Of("a", 1), h2 = Hash128::Of("b", 1);
    AssetBundleManifest m;
    m.Add("a.hd", h1, "hd");
    m.Add("b", h2);
    std::string error;
    auto back = AssetBundleManifest::FromJson(m.ToJson(), &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->GetAllAssetBundles(), (std::vector<std::string>{"a.hd", "b"}));
    EXPECT_EQ(back->GetAllAssetBundlesWithVariant(), std::vector<std::string>{"a.hd"});
    EXPECT_EQ(back->GetAssetBundleHash("b"), h2);
    // An unknown bundle name gives the zero hash and not an error, so callers have to test for it.
    EXPECT_TRUE(back->GetAssetBundleHash("c").IsZero());

    // In turn: a top level that is not an object, a hash that is too short, and an entry with no
    // name.
    for (const char* bad : {R"([])", R"({"bundles": [{"name": "a", "hash": "12"}]})",
                            R"({"bundles": [{"hash": "00000000000000000000000000000000"}]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(AssetBundleManifest::FromJson(nlohmann::json::parse(bad), &error));
    }
}

TEST(BundleHash, TextFormIs32LowerHexHighHalfFirst) {
    Hash128 h{0x0123456789abcdefULL, 0xfedcba9876543210ULL};
    EXPECT_EQ(h.ToString(), "0123456789abcdeffedcba9876543210");
    EXPECT_EQ(Hash128::Parse("0123456789ABCDEFfedcba9876543210"), h);
    // Empty, too short, a non-hex last digit, and 33 digits.
    for (const char* bad : {"", "0123", "0123456789abcdeffedcba987654321g", "0123456789abcdeffedcba98765432100"})
        EXPECT_FALSE(Hash128::Parse(bad)) << bad;
    std::string data = "bundle bytes";
    // The digest must depend on the bytes alone and not on how they were split between updates.
    Hash128Stream s;
    s.Update(data.data(), 6);
    s.Update(data.data() + 6, data.size() - 6);
    EXPECT_EQ(s.Digest(), Hash128::Of(data.data(), data.size()));
    // Compares with the xxHash library directly, which pins both the algorithm and the order of
    // the halves: the high one is the first member.
    XXH128_hash_t ref = XXH3_128bits(data.data(), data.size());
    EXPECT_EQ(Hash128::Of(data.data(), data.size()), (Hash128{ref.high64, ref.low64}));
}

}  // namespace
}  // namespace engine
