// The cache folder's helpers and the whole text files in it, on real files.
#include <filesystem>

#include "StartupFixture.h"
#include "startup/CacheUtil.h"
#include "startup/NativeText.h"

namespace startuptest {
namespace {

namespace fs = std::filesystem;
using startup::CacheUtil;
using startup::NativeText;

// Reads raw bytes, so line ends and marks are compared as they are on disk. A file that cannot be
// opened gives "" as well, so whether a file exists is checked separately with fs::exists.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Adds a listing of the temporary folder. The refusal tests take it before and after a group of
// bad calls and expect the same list, which also catches files that land somewhere unexpected
// within that folder.
class CacheFilesTest : public StartupTest {
protected:
    fs::path Data() const { return eng->Info().persistentDataPath; }
    // Every file and folder under the temporary folder, to see that nothing else was written.
    std::vector<std::string> Everything() const {
        std::vector<std::string> all;
        for (auto& e : fs::recursive_directory_iterator(dir.path())) all.push_back(e.path().string());
        // Directory iteration has no fixed order, so two listings can be compared only once
        // sorted. They hold paths, not contents.
        std::sort(all.begin(), all.end());
        return all;
    }
};

TEST_F(CacheFilesTest, TheCacheRootIsInThePersistentFolder) {
    EXPECT_EQ(CacheUtil::CACHE_ROOT(), eng->Info().persistentDataPath + "/Cache/");
    EXPECT_EQ(NativeText::Folder(), eng->Info().persistentDataPath + "/Cache/Text/");
}

// Follows one name through its life: absent, written, replaced by something shorter, then written
// with no value. The shorter text would show leftover bytes if the file were not cut to its new
// length. A missing value differs from an empty one: nullopt leaves the file as it was, while an
// empty string makes an empty file.
TEST_F(CacheFilesTest, TextRoundTrips) {
    EXPECT_EQ(NativeText::ReadText("never"), "");
    EXPECT_TRUE(fs::is_directory(NativeText::Folder())) << "reading makes the folder";
    EXPECT_TRUE(fs::is_empty(NativeText::Folder()));

    NativeText::WriteText("notes", std::string("first \xe2\x9c\x93 line\nsecond"));
    EXPECT_EQ(NativeText::ReadText("notes"), "first \xe2\x9c\x93 line\nsecond");
    EXPECT_EQ(ReadFile(NativeText::Folder() + "notes"), "first \xe2\x9c\x93 line\nsecond") << "UTF-8, no mark";
    NativeText::WriteText("notes", std::string("short"));
    EXPECT_EQ(NativeText::ReadText("notes"), "short") << "the whole content is replaced";
    NativeText::WriteText("notes", std::nullopt);
    EXPECT_EQ(NativeText::ReadText("notes"), "short") << "a missing value writes nothing";
    NativeText::WriteText("blank", std::string());
    EXPECT_TRUE(fs::exists(NativeText::Folder() + "blank"));

    NativeText::WriteChatText("1001", "2002", std::string("hello friend"));
    EXPECT_EQ(ReadFile(NativeText::Folder() + "1001_2002"), "hello friend");
    EXPECT_EQ(NativeText::ReadChatText("1001", "2002"), "hello friend");
    // The ids are joined in the order given, so 2002 with 1001 names another file, 2002_1001,
    // which does not exist.
    EXPECT_EQ(NativeText::ReadChatText("2002", "1001"), "");
}

// The same four characters, "hi " and U+00E9, are stored in five ways and must come back as the
// same UTF-8. The wide cases give their length because they contain zero bytes, at which a plain
// literal would end: 2 bytes of mark plus 4 times 2 make 10, and 4 plus 4 times 4 make 20. The
// UTF-32 mark begins with the UTF-16 one, FF FE, so the longer mark has to be recognised first.
TEST_F(CacheFilesTest, AByteOrderMarkChoosesTheEncoding) {
    // The stream below does not create folders, and nothing has been read or written through
    // NativeText yet.
    fs::create_directories(NativeText::Folder());
    struct Case {
        std::string name, bytes;
    } cases[] = {
        {"utf8", std::string("\xEF\xBB\xBFhi \xc3\xa9")},
        {"utf16le", std::string("\xFF\xFEh\0i\0 \0\xe9\0", 10)},
        {"utf16be", std::string("\xFE\xFF\0h\0i\0 \0\xe9", 10)},
        {"utf32le", std::string("\xFF\xFE\0\0h\0\0\0i\0\0\0 \0\0\0\xe9\0\0\0", 20)},
        {"plain", std::string("hi \xc3\xa9")},
    };
    for (auto& c : cases) {
        // The unnamed stream closes at the end of this statement, so the bytes are on disk before
        // ReadText opens the file.
        std::ofstream(NativeText::Folder() + c.name, std::ios::binary) << c.bytes;
        EXPECT_EQ(NativeText::ReadText(c.name), "hi \xc3\xa9") << c.name;
    }
}

// Reading and writing must both refuse, and the log is cleared between them so that each has to
// report for itself. Two dots are refused anywhere, even in "x..y", which has no separator. The
// name with a zero byte gives its length of 9, so that the part after the zero is really passed
// on.
TEST_F(CacheFilesTest, NamesThatWouldLeaveTheTextFolderAreRefused) {
    NativeText::ReadText("warm-up");  // the folder exists, so only refusals differ below
    auto before = Everything();
    const std::string names[] = {"", "../escape", "..", "a/b", "sub/../../x", "a\\b", "/tmp/abs", "x..y",
                                 std::string("nul\0/../x", 9)};
    for (auto& name : names) {
        log.Clear();
        NativeText::WriteText(name, std::string("payload"));
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "refused the file name")) << name;
        log.Clear();
        EXPECT_EQ(NativeText::ReadText(name), "") << name;
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "refused the file name")) << name;
    }
    // Chat names are joined from ids that other players send.
    NativeText::WriteChatText("1001", "../../evil", std::string("payload"));
    EXPECT_EQ(Everything(), before) << "nothing was written anywhere";
    // Where "../escape" would have ended up, one level above the Text folder.
    EXPECT_FALSE(fs::exists(Data() / "Cache" / "escape"));
}

// First uses the helpers on paths under the root, then passes paths outside it. Making img/deep
// also makes img, which the file calls after it rely on.
TEST_F(CacheFilesTest, HelpersStayInsideTheCacheFolder) {
    std::string root = CacheUtil::CACHE_ROOT();
    CacheUtil::TouchDirectory(root + "img/deep");
    EXPECT_TRUE(fs::is_directory(root + "img/deep"));
    CacheUtil::TouchFile(root + "img/a.txt");
    EXPECT_TRUE(CacheUtil::isExistFile(root + "img/a.txt"));
    CacheUtil::SaveFile({1, 2, 3}, root + "img/a.txt");
    EXPECT_EQ(ReadFile(root + "img/a.txt"), std::string("\1\2\3"));
    CacheUtil::TouchFile(root + "img/a.txt");
    EXPECT_EQ(ReadFile(root + "img/a.txt"), std::string("\1\2\3")) << "touching keeps the content";
    EXPECT_FALSE(CacheUtil::isExistFile(root + "img/none"));
    EXPECT_FALSE(CacheUtil::isExistFile(root + "img")) << "a folder is not a file";
    // A path with a zero byte inside, passed at its full length of 8, is answered with false.
    EXPECT_FALSE(CacheUtil::isExistFile(std::string("bad\0name", 8)));

    auto before = Everything();
    // Comparing the start of the text would not be enough: root + "../escape" begins with the root
    // but leads out of it, and /CacheX/a shares the letters of Cache without being inside that
    // folder. A relative path and an empty one are refused too.
    const std::string outside[] = {eng->Info().persistentDataPath + "/elsewhere", root + "../escape",
                                   root + "img/../../escape", eng->Info().persistentDataPath + "/CacheX/a",
                                   "relative/path", ""};
    for (auto& p : outside) {
        log.Clear();
        CacheUtil::TouchFile(p);
        CacheUtil::TouchDirectory(p + "/d");
        CacheUtil::SaveFile({7}, p);
        // One error from each of the three calls, so none of them may skip the check or report
        // twice.
        EXPECT_EQ(log.Count(engine::LogLevel::Error), 3u) << p;
        EXPECT_TRUE(log.Contains("refused the path")) << p;
    }
    EXPECT_EQ(Everything(), before);
}

// The path lies inside the cache folder, so it is accepted and the failure comes from the file
// system. SaveFile does not make missing folders. It logs the system's own reason after the path
// and returns without throwing.
TEST_F(CacheFilesTest, AFailedSaveIsLoggedWithThePathAndTheReason) {
    std::string path = CacheUtil::CACHE_ROOT() + "no/such/folder/file.bin";
    CacheUtil::SaveFile({1}, path);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, path + ": No such file or directory"));
}

}  // namespace
}  // namespace startuptest
