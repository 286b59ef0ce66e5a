/*
 * Keeps one RGBA image in memory as the screen and turns bottom-up screen rows into the image's
 * top-down rows. The size is held only in that image, so both classes agree on it. Pixel access
 * goes through one bounds-checked address function, except for clearing, which runs over the whole
 * buffer. A change of size replaces the image, so pointers into the old pixels end there.
 */
#include "engine/Screen.h"

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/Debug.h"
#include "engine/Png.h"

namespace engine {
namespace {

struct ScreenState {
    Image buffer;
    bool fullScreen = true;
    float dpi = 320;
    ScreenState() { Fill(1920, 1080); }
    void Fill(int w, int h) {
        buffer = Image(w, h);
        // Starts at byte 3 and steps by 4 to set just the alpha of each pixel.
        for (size_t i = 3; i < buffer.rgba.size(); i += 4) buffer.rgba[i] = 255;
    }
};

// Built on first use, so that a program that never looks at the screen pays nothing for it.
ScreenState& State() {
    static ScreenState state;
    return state;
}

uint8_t* At(int x, int y) {
    Image& b = State().buffer;
    if (x < 0 || y < 0 || x >= b.width || y >= b.height) return nullptr;
    // Screen row 0 is the last image row: at 1920x1080, (0, 0) lies in row 1079, at byte 1079 *
    // 1920 * 4 = 8286720.
    return &b.rgba[(static_cast<size_t>(b.height - 1 - y) * b.width + x) * 4];
}

}  // namespace

const Image& FrameBuffer::image() { return State().buffer; }

bool FrameBuffer::Resize(int width, int height) {
    if (width <= 0 || height <= 0 || width > Png::kMaxSide || height > Png::kMaxSide) {
        Debug::LogError(fmt::format("Screen: resolution {}x{} is out of range (1 to {} a side)", width, height,
                                    Png::kMaxSide));
        return false;
    }
    // The same size keeps the picture, as a real display would.
    if (width != Screen::width() || height != Screen::height()) State().Fill(width, height);
    return true;
}

void FrameBuffer::Clear(Color32 color) {
    auto& px = State().buffer.rgba;
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = color.r, px[i + 1] = color.g, px[i + 2] = color.b, px[i + 3] = color.a;
    }
}

void FrameBuffer::SetPixel(int x, int y, Color32 color) {
    if (uint8_t* p = At(x, y)) p[0] = color.r, p[1] = color.g, p[2] = color.b, p[3] = color.a;
}

Color32 FrameBuffer::GetPixel(int x, int y) {
    const uint8_t* p = At(x, y);
    return p ? Color32{p[0], p[1], p[2], p[3]} : Color32{0, 0, 0, 0};
}

Image FrameBuffer::ReadPixels(int x, int y, int width, int height) {
    const Image& b = State().buffer;
    // Subtracts instead of testing x + width, which could overflow. An area 100 wide on a 1920
    // screen may start at x = 1820 at the latest.
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || x > b.width - width || y > b.height - height)
        throw std::out_of_range(fmt::format("ReadPixels: area ({}, {}, {}x{}) is not inside the {}x{} screen", x,
                                            y, width, height, b.width, b.height));
    Image out(width, height);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    // At gives no null here, as the area was checked above. With y = 10 and height = 5, output row
    // 0 comes from screen row 14.
    for (int row = 0; row < height; ++row) {
        // Output row 0 is the top row of the area, that is screen row y + height - 1.
        const uint8_t* src = At(x, y + height - 1 - row);
        std::copy(src, src + rowBytes, out.rgba.begin() + row * rowBytes);
    }
    return out;
}

int Screen::width() { return State().buffer.width; }
int Screen::height() { return State().buffer.height; }
bool Screen::fullScreen() { return State().fullScreen; }
float Screen::dpi() { return State().dpi; }
void Screen::SetDpi(float dpi) { State().dpi = dpi; }

void Screen::SetResolution(int width, int height, bool fullscreen) {
    // A refused size leaves the mode unchanged too. The current size is accepted, so the mode can
    // be switched without losing the picture.
    if (FrameBuffer::Resize(width, height)) State().fullScreen = fullscreen;
}

}  // namespace engine
