/*
 * Checks that Png::Encode and Png::Decode undo each other and that bad input is refused with a
 * message. Apart from the empty and GIF cases, the damaged files are cut or patched copies of one
 * good encoding. The huge-size case needs a matching checksum after its header is patched, which
 * Crc32 and Put32 supply.
 */
#include "engine/Png.h"

#include <gtest/gtest.h>

#include <array>

namespace engine {
namespace {

// Needs at least one pixel, as it writes bytes 0 and 3. Byte 4 gets 4 * 37 + 4 / 4 = 149.
Image Pattern(int w, int h) {
    Image image(w, h);
    for (size_t i = 0; i < image.rgba.size(); ++i) image.rgba[i] = static_cast<uint8_t>(i * 37 + i / 4);
    // Colour under full transparency must survive too: no premultiplying on the way.
    image.rgba[0] = 200, image.rgba[3] = 0;
    return image;
}

uint32_t Crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // 0u - (c & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is applied without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

// Big-endian, as PNG stores its integers: 100000 becomes 00 01 86 A0.
void Put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}

TEST(Png, EncodeThenDecodeGivesTheSameImage) {
    for (auto [w, h] : {std::array{1, 1}, std::array{7, 5}, std::array{300, 2}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        Image image = Pattern(w, h);
        std::string error;
        auto bytes = Png::Encode(image, &error);
        ASSERT_FALSE(bytes.empty()) << error;
        auto decoded = Png::Decode(bytes, &error);
        ASSERT_TRUE(decoded) << error;
        EXPECT_EQ(*decoded, image);
    }
}

TEST(Png, DamagedInputFailsWithAReason) {
    const auto good = Png::Encode(Pattern(16, 16));
    // The cases below slice up to byte 33, which is the 8-byte signature plus a 25-byte IHDR
    // chunk, and patch within it.
    ASSERT_GT(good.size(), 60u);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}},
        {"signature only", {good.begin(), good.begin() + 8}},
        {"header only", {good.begin(), good.begin() + 33}},
        {"cut in the pixel data", {good.begin(), good.begin() + good.size() / 2}},
    };
    auto badCrc = good;
    badCrc[20] ^= 0xFF;  // inside IHDR, so its CRC no longer matches
    cases.push_back({"IHDR checksum wrong", badCrc});
    // A well-formed header that claims a huge picture must not make us allocate it.
    auto huge = good;
    Put32(&huge[16], 100000);
    Put32(&huge[20], 100000);
    // The CRC covers chunk type and data, bytes 12 to 28. Left stale, it would get the file
    // refused for its checksum and not for its size.
    Put32(&huge[29], Crc32(&huge[12], 17));
    cases.push_back({"huge size", huge});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(Png::Decode(c.bytes, &error));
        EXPECT_NE(error.find("PNG decode"), std::string::npos) << error;
    }
}

TEST(Png, EncodeRefusesAnImageWhoseBytesDisagreeWithItsSize) {
    Image image(4, 4);
    // Leaves 63 bytes where 4 * 4 * 4 = 64 are needed.
    image.rgba.pop_back();
    std::string error;
    EXPECT_TRUE(Png::Encode(image, &error).empty());
    EXPECT_NE(error.find("4x4"), std::string::npos) << error;
    EXPECT_TRUE(Png::Encode(Image{}, &error).empty());
}

}  // namespace
}  // namespace engine
