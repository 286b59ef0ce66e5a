/*
 * Keeps pixels as an RGBA image of four bytes each, filled from PNG data or pixel by pixel, and
 * encodes it back to PNG. Both decoding paths decode into a temporary and move it into image_ only
 * on success, so a failure never leaves half an image. GetPixel and SetPixel share one index
 * formula, which flips y because rows are stored top first.
 */
#include "engine/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/Debug.h"
#include "engine/Png.h"

namespace engine {
namespace {

// 0.5 gives 127.5, which rounds to the even 128.
uint8_t ToByte(float v) {
    if (!(v > 0.0f)) return 0;  // NaN too
    if (v >= 1.0f) return 255;
    return static_cast<uint8_t>(std::nearbyint(v * 255.0f));  // halves to even, like RoundToInt
}

float FromByte(uint8_t b) { return b / 255.0f; }

}  // namespace

namespace {
// The engine's texture limit, the one the screen and decoded images keep to.
int Side(int v, int width, int height) {
    // Each call checks both sides, so the message can give the whole size, and throws before the
    // image is allocated.
    if (width > Png::kMaxSide || height > Png::kMaxSide)
        throw std::invalid_argument(fmt::format("Texture2D size {}x{} is beyond the texture limit of {} on a side",
                                                width, height, Png::kMaxSide));
    return std::max(v, 0);
}
}  // namespace

Texture2D::Texture2D(int width, int height) : image_(Side(width, width, height), Side(height, width, height)) {
    // A size such as 0x5 becomes 0x0.
    if (image_.width == 0 || image_.height == 0) image_ = Image(0, 0);
}

std::shared_ptr<Texture2D> Texture2D::FromBytes(const std::string& name, const std::vector<uint8_t>& bytes,
                                                std::string* error) {
    std::string why;
    auto image = Png::Decode(bytes, &why);
    if (!image) {
        if (error) *error = fmt::format("Texture2D \"{}\": {}", name, why);
        return nullptr;
    }
    auto texture = std::make_shared<Texture2D>(0, 0);
    texture->SetName(name);
    texture->image_ = std::move(*image);
    return texture;
}

bool Texture2D::LoadImage(const std::vector<uint8_t>& bytes) {
    std::string why;
    auto image = Png::Decode(bytes, &why);
    if (!image) {
        Debug::LogError(fmt::format("Texture2D \"{}\": LoadImage failed: {}", GetName(), why));
        return false;
    }
    image_ = std::move(*image);
    return true;
}

std::vector<uint8_t> Texture2D::EncodeToPNG() const {
    if (image_.width == 0 || image_.height == 0) return {};
    return Png::Encode(image_);
}

Color Texture2D::GetPixel(int x, int y) const {
    // Without this, clamp would get an upper bound of -1, below its lower one.
    if (image_.width == 0 || image_.height == 0) return Color{0, 0, 0, 0};
    x = std::clamp(x, 0, image_.width - 1);
    y = std::clamp(y, 0, image_.height - 1);
    // In a 10x4 image, (2, 0) lies in stored row 3, so its bytes start at (3 * 10 + 2) * 4 = 128.
    const uint8_t* p = &image_.rgba[(static_cast<size_t>(image_.height - 1 - y) * image_.width + x) * 4];
    return Color{FromByte(p[0]), FromByte(p[1]), FromByte(p[2]), FromByte(p[3])};
}

void Texture2D::SetPixel(int x, int y, const Color& color) {
    if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) return;
    uint8_t* p = &image_.rgba[(static_cast<size_t>(image_.height - 1 - y) * image_.width + x) * 4];
    p[0] = ToByte(color.r), p[1] = ToByte(color.g), p[2] = ToByte(color.b), p[3] = ToByte(color.a);
}

}  // namespace engine
