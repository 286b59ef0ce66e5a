#pragma once
// PNG encoding and decoding of RGBA8 images (libpng).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Image.h"

namespace engine {

class Png {
public:
    // Largest width or height accepted on decode, so that a forged header cannot ask for gigabytes.
    static constexpr int kMaxSide = 16384;

    // Empty on failure (an image whose size and pixel bytes disagree), with the reason in `error`.
    static std::vector<uint8_t> Encode(const Image& image, std::string* error = nullptr);
    // Any colour type and depth, converted to RGBA8. Bad input gives nullopt and the reason.
    static std::optional<Image> Decode(const std::vector<uint8_t>& bytes, std::string* error = nullptr);
    static std::optional<Image> Decode(const uint8_t* data, size_t size, std::string* error = nullptr);
};

}  // namespace engine
