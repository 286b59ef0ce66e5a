/*
 * Reads and writes small text files by bare name in one folder under the cache root. Both
 * directions first put the name through SafeName, by way of Refused, which logs the reason for a
 * rejection. Reading turns the bytes into UTF-8 according to their byte-order mark; writing stores
 * the given bytes unchanged and adds no mark. The chat methods only build a file name from two IDs
 * and then use the same path.
 */
#include "startup/NativeText.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/Debug.h"
#include "startup/CacheUtil.h"

namespace fs = std::filesystem;

namespace startup {
namespace {

// Surrogate values and anything above 0x10FFFF are no valid characters and become U+FFFD. The lead
// byte tells the length and each following byte carries six bits: U+20AC gives E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::string FromUtf16(const std::string& bytes, size_t start, bool bigEndian) {
    std::string out;
    auto unit = [&](size_t i) -> uint32_t {
        // char may be signed, so each byte goes through uint8_t first; otherwise bytes from 0x80
        // up would turn negative and spoil the combined value.
        auto a = uint8_t(bytes[i]), b = uint8_t(bytes[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    // An odd byte at the end is ignored.
    for (size_t i = start; i + 1 < bytes.size(); i += 2) {
        uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // A pair carries ten bits in each half: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
                // U+1F600.
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                // Skips the low half; the loop's own step skips the high one.
                i += 2;
                continue;
            }
        }
        // A surrogate without its partner arrives here and is written as U+FFFD; the unit after it
        // is still decoded by itself.
        AppendUtf8(out, u);
    }
    return out;
}

std::string FromUtf32(const std::string& bytes, size_t start, bool bigEndian) {
    std::string out;
    // One to three bytes left over at the end are ignored.
    for (size_t i = start; i + 3 < bytes.size(); i += 4) {
        uint32_t b0 = uint8_t(bytes[i]), b1 = uint8_t(bytes[i + 1]), b2 = uint8_t(bytes[i + 2]), b3 = uint8_t(bytes[i + 3]);
        AppendUtf8(out, bigEndian ? (b0 << 24 | b1 << 16 | b2 << 8 | b3) : (b3 << 24 | b2 << 16 | b1 << 8 | b0));
    }
    return out;
}

// The text of a file's bytes: a byte-order mark picks the encoding, else UTF-8.
std::string Decode(const std::string& b) {
    auto starts = [&](std::initializer_list<int> mark) {
        if (b.size() < mark.size()) return false;
        size_t i = 0;
        for (int m : mark)
            if (uint8_t(b[i++]) != m) return false;
        return true;
    };
    if (starts({0xEF, 0xBB, 0xBF})) return b.substr(3);
    // Has to come before the UTF-16 test below, because this mark begins with the same FF FE.
    if (starts({0xFF, 0xFE, 0x00, 0x00})) return FromUtf32(b, 4, false);
    if (starts({0x00, 0x00, 0xFE, 0xFF})) return FromUtf32(b, 4, true);
    if (starts({0xFF, 0xFE})) return FromUtf16(b, 2, false);
    if (starts({0xFE, 0xFF})) return FromUtf16(b, 2, true);
    // Without a mark the bytes are returned as they are, with no check that they form valid UTF-8.
    return b;
}

// True means the caller must stop: ReadText then returns an empty string and WriteText writes
// nothing.
bool Refused(const char* what, const std::string& fileName) {
    std::string why;
    if (NativeText::SafeName(fileName, &why)) return false;
    engine::Debug::LogError(std::string("NativeText.") + what + ": refused the file name '" + fileName + "': " + why);
    return true;
}

}  // namespace

// Paths are joined as plain text, so CACHE_ROOT() has to end in a separator itself.
std::string NativeText::Folder() { return CacheUtil::CACHE_ROOT() + "Text/"; }

// The name is appended directly to Folder(), so a separator or ".." could lead to a path outside
// it. The ".." test matches anywhere, so "a..b" is refused too. The reason is filled in only on
// refusal, and why may be null.
bool NativeText::SafeName(const std::string& fileName, std::string* why) {
    auto fail = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    if (fileName.empty()) return fail("the name is empty");
    // The length 3 is needed: without it the string would end at the NUL and that character would
    // not be searched for.
    if (fileName.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        return fail("a name must not hold '/', '\\' or a NUL");
    if (fileName.find("..") != std::string::npos) return fail("a name must not hold \"..\"");
    return true;
}

std::string NativeText::ReadText(const std::string& fileName) {
    if (Refused("ReadText", fileName)) return {};
    CacheUtil::TouchDirectory(Folder());
    std::string path = Folder() + fileName;
    std::error_code ec;
    // A missing file reads as empty text, just like an empty file or a refused name, so callers
    // cannot tell these apart. The error_code overload keeps a failed lookup from throwing.
    if (!fs::exists(path, ec)) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("NativeText.ReadText: cannot open " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) throw std::runtime_error("NativeText.ReadText: cannot read " + path);
    return Decode(ss.str());
}

void NativeText::WriteText(const std::string& fileName, const std::optional<std::string>& value) {
    // No value leaves an existing file untouched, whereas an empty string truncates it to zero
    // bytes.
    if (!value) return;
    if (Refused("WriteText", fileName)) return;
    CacheUtil::TouchDirectory(Folder());
    std::string path = Folder() + fileName;
    CacheUtil::TouchFile(path);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("NativeText.WriteText: cannot open " + path);
    out.write(value->data(), std::streamsize(value->size()));
    // Closing flushes the buffer, so a write that fails only at that point is still caught by the
    // check below.
    out.close();
    if (!out) throw std::runtime_error("NativeText.WriteText: cannot write " + path);
}

// The order of the IDs matters: "12" and "34" use the file "12_34", and swapping them names
// "34_12".
std::string NativeText::ReadChatText(const std::string& playerID, const std::string& friendID) {
    return ReadText(playerID + "_" + friendID);
}

void NativeText::WriteChatText(const std::string& playerID, const std::string& friendID,
                               const std::optional<std::string>& value) {
    WriteText(playerID + "_" + friendID, value);
}

}  // namespace startup
