/*
 * Converts between RGBA8 images and PNG bytes in memory through libpng's simplified API. Both
 * directions check the dimensions before any pixel is touched, and report failure as an empty
 * result plus an optional message. The libpng state lives in a scoped wrapper, so the early
 * returns need no clean-up of their own.
 */
#include "engine/Png.h"

#include <png.h>

#include <cstring>

#include <fmt/format.h>

namespace engine {
namespace {
// libpng's simplified API wraps its setjmp error handling and reports through image.message.
struct PngImage {
    // libpng requires the struct zeroed and the version set before the first call; the destructor
    // then frees whatever a failed or unfinished read left allocated.
    png_image image;
    PngImage() {
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
    }
    ~PngImage() { png_image_free(&image); }
};

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}
}  // namespace

std::vector<uint8_t> Png::Encode(const Image& image, std::string* error) {
    if (image.width <= 0 || image.height <= 0 || image.width > kMaxSide || image.height > kMaxSide) {
        SetError(error, fmt::format("PNG encode: bad image size {}x{}", image.width, image.height));
        return {};
    }
    // libpng gets a bare pointer and reads width * height * 4 bytes, so a shorter buffer would be
    // overrun; a 2x3 image needs exactly 24.
    size_t expected = static_cast<size_t>(image.width) * image.height * 4;
    if (image.rgba.size() != expected) {
        SetError(error, fmt::format("PNG encode: {}x{} image needs {} bytes, has {}", image.width, image.height,
                                    expected, image.rgba.size()));
        return {};
    }
    PngImage png;
    png.image.width = static_cast<png_uint_32>(image.width);
    png.image.height = static_cast<png_uint_32>(image.height);
    png.image.format = PNG_FORMAT_RGBA;
    // With a null buffer this call only computes the size needed; the second call does the
    // writing. Row stride 0 means tightly packed rows.
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&png.image, nullptr, &size, 0, image.rgba.data(), 0, nullptr)) {
        SetError(error, std::string("PNG encode: ") + png.image.message);
        return {};
    }
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&png.image, out.data(), &size, 0, image.rgba.data(), 0, nullptr)) {
        SetError(error, std::string("PNG encode: ") + png.image.message);
        return {};
    }
    out.resize(size);
    return out;
}

std::optional<Image> Png::Decode(const std::vector<uint8_t>& bytes, std::string* error) {
    return Decode(bytes.data(), bytes.size(), error);
}

std::optional<Image> Png::Decode(const uint8_t* data, size_t size, std::string* error) {
    // The length test comes first because png_sig_cmp reads eight bytes.
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        SetError(error, fmt::format("PNG decode: not a PNG ({} bytes without the PNG signature)", size));
        return std::nullopt;
    }
    PngImage png;
    if (!png_image_begin_read_from_memory(&png.image, data, size)) {
        SetError(error, std::string("PNG decode: ") + png.image.message);
        return std::nullopt;
    }
    // Only the header has been read so far, so an oversized image is refused before its pixel
    // buffer is allocated. A side of 16384 passes, 16385 does not.
    if (png.image.width == 0 || png.image.height == 0 || png.image.width > kMaxSide ||
        png.image.height > kMaxSide) {
        SetError(error, fmt::format("PNG decode: image size {}x{} is out of range (at most {} a side)",
                                    png.image.width, png.image.height, kMaxSide));
        return std::nullopt;
    }
    // Setting the format between the begin and finish calls makes libpng convert any source layout
    // to four bytes per pixel.
    png.image.format = PNG_FORMAT_RGBA;
    Image image(static_cast<int>(png.image.width), static_cast<int>(png.image.height));
    if (!png_image_finish_read(&png.image, nullptr, image.rgba.data(), 0, nullptr)) {
        SetError(error, std::string("PNG decode: ") + png.image.message);
        return std::nullopt;
    }
    return image;
}

}  // namespace engine
