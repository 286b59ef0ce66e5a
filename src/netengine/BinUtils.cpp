/*
 * Converts between host values and wire bytes: UTF-8 text to and from ISO-8859-1, integers to and
 * from big-endian order, and byte arrays to hex dumps for reading. The functions keep no state, so
 * they can be called from several threads at once. Those that read at an offset go through
 * CheckRange first and throw std::out_of_range before touching the array.
 */
#include "netengine/BinUtils.h"

#include <bit>
#include <chrono>
#include <stdexcept>

#include <fmt/format.h>

namespace netengine {

namespace {

// Moves the lowest byte of u to the end of out on each pass, so 0x1234 goes through 0x34 to
// 0x3412. The unsigned type keeps a negative value from dragging sign bits in on the right shift.
template <class T> T SwapBE(T value) {
    using U = std::make_unsigned_t<T>;
    U u = static_cast<U>(value);
    U out = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
        out = static_cast<U>((out << 8) | (u & 0xFF));
        u = static_cast<U>(u >> 8);
    }
    return static_cast<T>(out);
}

// Swapping is its own inverse, so this one function serves both directions.
template <class T> T HostToNet(T value) {
    if constexpr (std::endian::native == std::endian::big) return value;
    else return SwapBE(value);
}

// The arguments are 64 bits wide so that adding two 32-bit values cannot overflow. Zero bytes at
// the very end of the array are accepted.
void CheckRange(const Bytes& b, int64_t offset, int64_t n, const char* what) {
    if (offset < 0 || n < 0 || offset + n > static_cast<int64_t>(b.size()))
        throw std::out_of_range(fmt::format("BinUtils.{}: {} bytes at offset {} are outside an array of {}", what, n,
                                            offset, b.size()));
}

// Length of a well-formed UTF-8 sequence starting at s[i], 0 when it is not one.
size_t Utf8Length(const std::string& s, size_t i, uint32_t& cp) {
    auto c = static_cast<uint8_t>(s[i]);
    size_t n;
    if (c < 0x80) { cp = c; return 1; }
    if ((c & 0xE0) == 0xC0) { n = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { n = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { n = 4; cp = c & 0x07; }
    else return 0;
    // A sequence cut off by the end of the text is not well formed.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        auto cc = static_cast<uint8_t>(s[i + k]);
        if ((cc & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Rejects overlong forms: C1 81 would decode to 0x41, which has a one-byte encoding.
    if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000)) return 0;
    return n;
}

}  // namespace

// C3 A9 (U+00E9) becomes the single byte E9, while the three bytes of the euro sign become one
// '?'. After an invalid byte decoding resumes at the very next one.
Bytes BinUtils::toBytes(const std::string& message) {
    Bytes out;
    out.reserve(message.size());
    for (size_t i = 0; i < message.size();) {
        uint32_t cp = 0;
        size_t n = Utf8Length(message, i, cp);
        if (n == 0) {
            out.push_back(static_cast<uint8_t>(message[i]));
            ++i;
            continue;
        }
        out.push_back(cp <= 0xFF ? static_cast<uint8_t>(cp) : static_cast<uint8_t>('?'));
        i += n;
    }
    return out;
}

// Each byte is a code point up to U+00FF, so two UTF-8 bytes are enough: E9 becomes C3 A9.
// toBytes() turns the result back into the same bytes.
std::string BinUtils::fromBytes(const Bytes& data) {
    std::string out;
    out.reserve(data.size());
    for (uint8_t b : data) {
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
        } else {
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return out;
}

// The widths differ from the C functions of the same names: here the "l" forms take 64 bits and
// the "i" forms 32.
int16_t BinUtils::ntohs(int16_t value) { return HostToNet(value); }
int32_t BinUtils::ntohi(int32_t value) { return HostToNet(value); }
int64_t BinUtils::ntohl(int64_t value) { return HostToNet(value); }
int16_t BinUtils::htons(int16_t value) { return HostToNet(value); }
int32_t BinUtils::htoni(int32_t value) { return HostToNet(value); }
int64_t BinUtils::htonl(int64_t value) { return HostToNet(value); }

// Most significant byte first on every host: 258 gives 00 00 01 02, which toIntValue() reads back.
Bytes BinUtils::toByteArray(int32_t intValue) {
    auto u = static_cast<uint32_t>(intValue);
    return {static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 8),
            static_cast<uint8_t>(u)};
}

int64_t BinUtils::toLongValue(const Bytes& intBytes, int32_t offset) {
    CheckRange(intBytes, offset, 8, "toLongValue");
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | intBytes[static_cast<size_t>(offset + i)];
    return static_cast<int64_t>(v);
}

int32_t BinUtils::toIntValue(const Bytes& intBytes, int32_t offset) {
    CheckRange(intBytes, offset, 4, "toIntValue");
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | intBytes[static_cast<size_t>(offset + i)];
    return static_cast<int32_t>(v);
}

// Reads the last four bytes. A shorter array gives a negative offset, which CheckRange rejects.
int32_t BinUtils::toIntValue(const Bytes& intBytes) {
    return toIntValue(intBytes, static_cast<int32_t>(intBytes.size()) - 4);
}

namespace {
constexpr char kHexDigits[] = "0123456789abcdef";
void AppendHexCell(std::string& out, uint8_t b) {
    out.push_back(' ');
    out.push_back(kHexDigits[b >> 4]);
    out.push_back(kHexDigits[b & 0xF]);
}
}  // namespace

// Each byte takes three characters, the blank coming first, so the text starts with a blank: 0A FF
// gives " 0a ff".
std::string BinUtils::getSimpleHex(const Bytes& ba) {
    std::string out;
    out.reserve(ba.size() * 3);
    for (uint8_t b : ba) AppendHexCell(out, b);
    return out;
}

std::string BinUtils::getHex(const Bytes& ba) { return getHex(ba, 0, static_cast<int32_t>(ba.size())); }

// Builds rows of 16 bytes, the hex cells going straight to text while the printable forms gather
// in chars until the row ends. Row labels count from the start of the range, so the first is
// [0000] whatever the offset.
std::string BinUtils::getHex(const Bytes& ba, int32_t offset, int32_t length) {
    CheckRange(ba, offset, length, "getHex");
    std::string text = "\n";
    text.reserve(static_cast<size_t>(length) / 16 * 80 + 80);
    std::string chars;
    for (int32_t k = 0; k < length; ++k) {
        uint8_t b = ba[static_cast<size_t>(offset + k)];
        if (k % 16 == 0) {
            text += fmt::format("[{:04X}] ", k);
            chars = "    ";
        }
        AppendHexCell(text, b);
        chars.push_back(static_cast<char>(getPrintByte(b)));
        if ((k + 1) % 8 == 0) {
            text.push_back(' ');
            chars.push_back(' ');
        }
        if ((k + 1) % 16 == 0) {
            text += chars;
            text.push_back('\n');
            // Emptied so that the append after the loop adds nothing when the last row was full.
            chars.clear();
        }
    }
    // Fills in for the cells a short last row lacks, three blanks each: 33 after 5 bytes.
    text.append(static_cast<size_t>(3 * (16 - length % 16)), ' ');
    text.push_back(' ');
    text += chars;
    return text;
}

// Milliseconds of the wall clock, which can jump when the system time is set; not suited to
// measuring intervals.
int64_t BinUtils::UnixTimeNow() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace netengine
