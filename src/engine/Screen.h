#pragma once
// The headless screen: its size and facts, and the frame buffer that stands for its pixels.
//
// Pixel coordinates are the engine's: (0, 0) is the bottom-left pixel. Images are stored with
// their rows top to bottom, as PNG files are.
#include "engine/Image.h"
#include "engine/Math.h"

namespace engine {

class FrameBuffer {
public:
    // The whole screen, always of the screen's size.
    static const Image& image();
    // Changes the screen's size; a new size starts opaque black. A size outside
    // 1..Png::kMaxSide is refused with an error line.
    static bool Resize(int width, int height);
    static void Clear(Color32 color);
    // Ignored outside the screen.
    static void SetPixel(int x, int y, Color32 color);
    // Transparent black outside the screen.
    static Color32 GetPixel(int x, int y);
    // The area whose bottom-left pixel is (x, y). Throws std::out_of_range for an area that is
    // empty or not inside the screen.
    static Image ReadPixels(int x, int y, int width, int height);
};

class Screen {
public:
    static int width();
    static int height();
    static bool fullScreen();
    static float dpi();
    static void SetDpi(float dpi);
    static void SetResolution(int width, int height, bool fullscreen);

    template <class V> static void Describe(V& v) {
        v.StaticProperty("width", &Screen::width, nullptr);
        v.StaticProperty("height", &Screen::height, nullptr);
        v.StaticProperty("dpi", &Screen::dpi, nullptr);
        v.StaticProperty("fullScreen", &Screen::fullScreen, nullptr);
        v.StaticMethod("SetResolution", &Screen::SetResolution);
    }
};

}  // namespace engine
