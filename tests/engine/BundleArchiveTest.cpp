/*
 * Tests how bundles, which are zip archives, are read when intact and when damaged, and checks the
 * engine's CRC-32 against a portable version. The fixture writes an archive with libzip and keeps
 * its bytes; Locate finds an entry's headers and data in them, and the Put helpers overwrite
 * header fields in a copy. Each damaged copy is then opened, verified and read. Some damage has to
 * stop the bundle from opening, while the rest has to fail one entry and leave its neighbours
 * loadable. Peak memory is measured around false size claims.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <zip.h>

#include <functional>
#include <random>

#include "engine/AssetBundle.h"
#include "engine/BundleFixtures.h"
#include "engine/Crc32.h"
#include "engine/Resources.h"
#include "support/EngineFixture.h"

namespace engine {
namespace {

TEST(BundleCrc32, FastPathAgreesWithTheTableAtEveryLengthAndAlignment) {
    EXPECT_EQ(Crc32Portable(0, "123456789", 9), 0xcbf43926u) << "the zip and zlib check value";
    std::mt19937 rng(3);
    std::vector<uint8_t> data(70000);
    for (auto& b : data) b = uint8_t(rng());
    // Lengths around each path's block sizes (16, 64, 256 bytes), at odd start addresses.
    for (size_t offset : {0, 1, 7, 15}) {
        // The longest run, 1,099 bytes, is four blocks of 256 and a tail of 75, so both block
        // loops and leftovers are compared.
        for (size_t n = 0; n < 1100; ++n)
            ASSERT_EQ(Crc32(0, data.data() + offset, n), Crc32Portable(0, data.data() + offset, n)) << offset << "+" << n;
        size_t n = data.size() - offset;
        EXPECT_EQ(Crc32(0, data.data() + offset, n), Crc32Portable(0, data.data() + offset, n));
    }
    uint32_t whole = Crc32(0, data.data(), data.size());
    EXPECT_EQ(Crc32(Crc32(0, data.data(), 300), data.data() + 300, data.size() - 300), whole) << "it continues";
}

// Reads a little-endian number from its highest byte down: bytes 78 56 34 12 give 0x12345678. The
// cast to uint8_t keeps a char above 0x7f from spreading its sign over the higher bits.
uint32_t Le32(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(b[at + size_t(i)]);
    return v;
}
uint16_t Le16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }
// Overwrites in place, in the byte order Le32 reads. The length stays the same, so offsets from
// Locate remain valid.
void Put32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(v >> (8 * i));
}
void Put16(std::string& b, size_t at, uint16_t v) {
    b[at] = char(v);
    b[at + 1] = char(v >> 8);
}

// Where the parts of one entry lie in a zip file's bytes.
struct Layout {
    // Offsets from the start of the file: the end record, the first directory header, the entry's
    // directory header, its local header and the first byte of its contents.
    size_t end, directory, central, local, data;
};
// The end record closes the file, so it is sought backwards. The name is sought from the directory
// on, which skips its copy in the local header. The archive has to be intact and contain the name,
// since search results are not checked.
Layout Locate(const std::string& b, const std::string& name) {
    Layout l{};
    l.end = b.rfind(std::string("PK\x05\x06", 4));
    l.directory = Le32(b, l.end + 16);
    // A directory header has 46 fixed bytes before the name and holds the local header's offset at
    // 42.
    l.central = b.find(name, l.directory) - 46;
    l.local = Le32(b, l.central + 42);
    // A local header has 30 fixed bytes, then the name and the extra field, with their lengths at
    // 26 and 28. For big.txt without an extra field the data starts 30 + 7 + 0 = 37 bytes in.
    l.data = l.local + 30 + Le16(b, l.local + 26) + Le16(b, l.local + 28);
    return l;
}

class BundleArchiveTest : public testsupport::EngineTest {
protected:
    BundleArchiveTest() {
        std::mt19937 rng(9);
        big.resize(600 * 1024);  // more than one read piece
        for (auto& c : big) c = char('a' + rng() % 26);
        packed = std::string(20000, 'p');
        path = (dir.path() / "stored").string();
        Write(path);
        bytes = testsupport::ReadFileText(path);
    }
    // The index, big.txt and small.txt stored; packed.txt deflated.
    void Write(const std::string& p) {
        // A failed assert leaves only this function; the constructor that called it goes on.
        int code = 0;
        zip_t* z = zip_open(p.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        ASSERT_TRUE(z);
        std::string index = R"({"assets": [{"path": "big.txt", "type": "TextAsset"},)"
                            R"({"path": "small.txt", "type": "TextAsset"}, {"path": "empty.txt", "type": "TextAsset"},)"
                            R"({"path": "packed.txt", "type": "TextAsset"}]})";
        const std::pair<std::string, const std::string*> entries[] = {
            {"__bundle_index.json", &index}, {"big.txt", &big}, {"small.txt", &small}, {"empty.txt", &empty},
            {"packed.txt", &packed}};
        for (auto& [name, body] : entries) {
            // The 0 after the size leaves the buffer with the caller. libzip reads it while
            // closing the archive, so index and the bodies have to live until zip_close.
            zip_int64_t i = zip_file_add(z, name.c_str(), zip_source_buffer(z, body->data(), body->size(), 0), 0);
            zip_set_file_compression(z, zip_uint64_t(i), name == "packed.txt" ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        }
        ASSERT_EQ(zip_close(z), 0);
    }

    std::string big, small = "small text", empty, packed, path, bytes;
};

TEST_F(BundleArchiveTest, StoredAndDeflatedEntriesReadBack) {
    std::string error;
    auto b = AssetBundle::LoadFromFile(path, &error);
    ASSERT_TRUE(b) << error;
    // Assets are asked for without their extension. The empty one has to load as an empty text,
    // not fail.
    for (auto& [name, body] : {std::pair{"big", &big}, {"small", &small}, {"empty", &empty}, {"packed", &packed}}) {
        SCOPED_TRACE(name);
        auto t = b->LoadAsset<TextAsset>(name);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->text(), *body);
    }
    EXPECT_TRUE(AssetBundle::VerifyFile(path, &error)) << error;
}

TEST_F(BundleArchiveTest, DamagedDirectoryOrStoredEntryFailsWithAReason) {
    const Layout l = Locate(bytes, "big.txt");
    ASSERT_EQ(Le16(bytes, l.central + 10), 0) << "big.txt is stored";
    const uint32_t fileSize = uint32_t(bytes.size());
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        bool opens;  // else the bundle fails to load; when it opens, only big.txt fails
        const char* reason;
    };
    // The end record has entry counts at 8 and 10, the directory's size at 12 and its offset at
    // 16. A directory header has the packed size at 20 and the full size at 24. An extra field
    // length of 0xffff moves the start of big.txt on by up to 65,535 bytes, so its 614,400 bytes
    // no longer fit.
    const Case cases[] = {
        {"truncated inside the stored entry", [&](std::string& b) { b.resize(l.data + big.size() / 2); }, false,
         "Not a valid bundle file"},
        {"directory pointing past the end", [&](std::string& b) { Put32(b, l.end + 16, fileSize + 10); }, false,
         "central directory lies outside"},
        {"directory longer than the file", [&](std::string& b) { Put32(b, l.end + 12, fileSize); }, false,
         "central directory lies outside"},
        {"more entries than the directory holds",
         [&](std::string& b) {
             // Both counts go from 5 to 6, so they still agree and the directory is what runs
             // short.
             Put16(b, l.end + 8, uint16_t(Le16(b, l.end + 8) + 1));
             Put16(b, l.end + 10, uint16_t(Le16(b, l.end + 10) + 1));
         },
         false, "central directory is damaged"},
        {"entry header past the end", [&](std::string& b) { Put32(b, l.central + 42, fileSize); }, false,
         "big.txt lies outside"},
        {"entry size past the end",
         [&](std::string& b) {
             // Both sizes change together, so the bounds check fails and not the comparison of the
             // two, which the next case covers.
             Put32(b, l.central + 20, fileSize);
             Put32(b, l.central + 24, fileSize);
         },
         false, "big.txt lies outside"},
        {"stored entry with two sizes", [&](std::string& b) { Put32(b, l.central + 24, uint32_t(big.size() - 1)); },
         false, "two sizes"},
        {"local header overwritten", [&](std::string& b) { b[l.local] = 'X'; }, true, "does not match"},
        {"local extra field running into the directory", [&](std::string& b) { Put16(b, l.local + 28, 0xffff); }, true,
         "runs past the end"},
        {"a flipped byte of data", [&](std::string& b) { b[l.data + big.size() / 2] ^= 0x20; }, true, "CRC error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string damaged = bytes;
        c.damage(damaged);
        std::string p = dir.Write("damaged", damaged).string(), error;
        auto b = AssetBundle::LoadFromFile(p, &error);
        EXPECT_FALSE(AssetBundle::VerifyFile(p, &error));
        if (!c.opens) {
            EXPECT_FALSE(b);
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(b) << error;
        std::vector<uint8_t> out;
        EXPECT_FALSE(b->ReadEntry("big.txt", out, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_FALSE(b->LoadAsset("big"));
        // The damage stays with big.txt: other entries of the same open bundle still load.
        ASSERT_TRUE(b->LoadAsset<TextAsset>("small"));
        ASSERT_TRUE(b->LoadAsset<TextAsset>("packed"));
        EXPECT_EQ(b->LoadAsset<TextAsset>("packed")->text(), packed);
    }
}

// On Linux this is the process's highest resident size so far, in KiB. It does not fall when
// memory is freed, so a later difference also shows buffers that are already gone.
long PeakResidentKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

TEST_F(BundleArchiveTest, DamagedDeflatedEntryFailsItsReadWithoutTrustingItsSize) {
    const Layout l = Locate(bytes, "packed.txt");
    ASSERT_EQ(Le16(bytes, l.central + 10), ZIP_CM_DEFLATE);
    const uint32_t compressed = Le32(bytes, l.central + 20);
    ASSERT_LT(compressed, 1000u) << "20,000 equal bytes deflate to very little";
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* reason;
    };
    // Deflate expands by at most about 1032 to 1, so a claim of 1100 times the packed size is
    // impossible on its face. Claims of 19,999 and 20,001 are plausible and show as wrong only on
    // unpacking.
    const Case cases[] = {
        {"a claim of 1 GiB", [&](std::string& b) { Put32(b, l.central + 24, 1u << 30); }, "claims"},
        {"a claim of 4 GiB less a little", [&](std::string& b) { Put32(b, l.central + 24, 0xfffffff0u); }, "claims"},
        {"a claim above what deflate can give",
         [&](std::string& b) { Put32(b, l.central + 24, compressed * 1100); }, "claims"},
        {"a claim one byte short", [&](std::string& b) { Put32(b, l.central + 24, uint32_t(packed.size() - 1)); },
         "packed.txt is damaged"},
        {"a claim one byte long", [&](std::string& b) { Put32(b, l.central + 24, uint32_t(packed.size() + 1)); },
         "packed.txt is damaged"},
        {"a wrong CRC", [&](std::string& b) { Put32(b, l.central + 16, Le32(b, l.central + 16) ^ 1); }, "CRC error"},
        {"garbage compressed data",
         [&](std::string& b) {
             // The low three bits of 0xff announce a last block of type 3, which deflate reserves,
             // so unpacking fails at once.
             for (size_t i = 0; i < compressed; ++i) b[l.data + i] = char(0xff);
         },
         "packed.txt is damaged"},
        {"local extra field running into the directory", [&](std::string& b) { Put16(b, l.local + 28, 0xffff); },
         "runs past the end"},
    };
    const long peakBefore = PeakResidentKiB();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string damaged = bytes;
        c.damage(damaged);
        std::string p = dir.Write("damaged", damaged).string(), error;
        EXPECT_FALSE(AssetBundle::VerifyFile(p, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        auto b = AssetBundle::LoadFromFile(p, &error);
        // None of these cases stops the bundle from opening; reading the entry has to catch them.
        ASSERT_TRUE(b) << error;
        std::vector<uint8_t> out;
        EXPECT_FALSE(b->ReadEntry("packed.txt", out, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_FALSE(b->LoadAsset("packed"));
        ASSERT_TRUE(b->LoadAsset<TextAsset>("big"));
        EXPECT_EQ(b->LoadAsset<TextAsset>("small")->text(), small);
    }
    // The limit is 64 MiB, far below the 1 GiB claim, with room for the test's own copies of the
    // archive.
    EXPECT_LT(PeakResidentKiB() - peakBefore, 64 * 1024) << "no read made room for the size it claimed";
}

TEST_F(BundleArchiveTest, AnArchiveOnlyLibzipCanWalkIsReadAndBoundedToo) {
    // An unlisted entry whose name is not ASCII and not marked UTF-8 (an old zip tool's code
    // page) leaves the whole archive to libzip.
    const std::string odd = "\xc3\xa9t\xc3\xa9.bin";
    std::string p = (dir.path() / "legacy").string();
    {
        int code = 0;
        zip_t* z = zip_open(p.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        ASSERT_TRUE(z);
        std::string index = R"({"assets": [{"path": "small.txt", "type": "TextAsset"},)"
                            R"( {"path": "packed.txt", "type": "TextAsset"}]})";
        const std::pair<std::string, const std::string*> entries[] = {
            {"__bundle_index.json", &index}, {"small.txt", &small}, {"packed.txt", &packed}, {odd, &small}};
        for (auto& [name, body] : entries) {
            zip_int64_t i = zip_file_add(z, name.c_str(), zip_source_buffer(z, body->data(), body->size(), 0), 0);
            zip_set_file_compression(z, zip_uint64_t(i), name == "packed.txt" ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        }
        ASSERT_EQ(zip_close(z), 0);
    }
    std::string b = testsupport::ReadFileText(p);
    const Layout o = Locate(b, odd);
    // Bit 11 of the flags marks a name as UTF-8. It is cleared in both the directory header and
    // the local header so that the two agree.
    Put16(b, o.central + 8, uint16_t(Le16(b, o.central + 8) & ~(1u << 11)));
    Put16(b, o.local + 6, uint16_t(Le16(b, o.local + 6) & ~(1u << 11)));
    dir.Write("legacy", b);

    std::string error;
    auto bundle = AssetBundle::LoadFromFile(p, &error);
    ASSERT_TRUE(bundle) << error;
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("small")->text(), small);
    // Lookup ignores case: Packed.TXT finds packed.txt.
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("Packed.TXT")->text(), packed);
    EXPECT_TRUE(AssetBundle::VerifyFile(p, &error)) << error;

    const Layout l = Locate(b, "packed.txt");
    // b keeps the cleared flags, so the false size of 1 GiB is met on the libzip route as well.
    Put32(b, l.central + 24, 1u << 30);
    dir.Write("legacy", b);
    const long peakBefore = PeakResidentKiB();
    bundle = AssetBundle::LoadFromFile(p, &error);
    ASSERT_TRUE(bundle) << error;
    std::vector<uint8_t> out;
    EXPECT_FALSE(bundle->ReadEntry("packed.txt", out, &error));
    EXPECT_NE(error.find("claims"), std::string::npos) << error;
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("small")->text(), small);
    EXPECT_FALSE(AssetBundle::VerifyFile(p, &error));
    EXPECT_LT(PeakResidentKiB() - peakBefore, 64 * 1024);
}

TEST_F(BundleArchiveTest, FileShrunkAfterOpeningFailsTheReadOnly) {
    std::string error;
    auto b = AssetBundle::LoadFromFile(path, &error);
    ASSERT_TRUE(b) << error;
    const Layout l = Locate(bytes, "big.txt");
    // The bundle is already open when its file is cut 100 bytes into big.txt. The read has to fail
    // and not return a short body.
    std::filesystem::resize_file(path, l.data + 100);
    std::vector<uint8_t> out;
    EXPECT_FALSE(b->ReadEntry("big.txt", out, &error));
    EXPECT_NE(error.find("cannot read its data"), std::string::npos) << error;
}

}  // namespace
}  // namespace engine
