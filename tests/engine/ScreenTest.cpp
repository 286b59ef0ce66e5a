/*
 * Checks the screen size, the frame buffer behind it, and reading pixels back. Pixel coordinates
 * start at the bottom left, while images store the top row first, so the tests mark opposite
 * corners and look for them in the flipped rows. Screen and FrameBuffer are static state, so the
 * fixture puts 1920 x 1080 back after each test.
 */
#include "engine/Screen.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>

#include "engine/Debug.h"
#include "engine/Png.h"

namespace engine {
namespace {

bool Same(Color32 a, Color32 b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

class ScreenTest : public ::testing::Test {
protected:
    void TearDown() override { Screen::SetResolution(1920, 1080, true); }
};

TEST_F(ScreenTest, ResolutionSetsTheFrameBufferSize) {
    Screen::SetResolution(2400, 1080, false);
    EXPECT_EQ(Screen::width(), 2400);
    EXPECT_EQ(Screen::height(), 1080);
    EXPECT_FALSE(Screen::fullScreen());
    EXPECT_EQ(FrameBuffer::image().width, 2400);
    EXPECT_EQ(FrameBuffer::image().height, 1080);
    // The far corner of the new buffer, which starts out opaque black.
    EXPECT_TRUE(Same(FrameBuffer::GetPixel(2399, 1079), Color32{0, 0, 0, 255}));

    Debug::SetEcho(false);
    LogCapture log;
    for (auto [w, h] : {std::pair{0, 100}, std::pair{100, -1}, std::pair{100000, 10}}) {
        // A refused size changes nothing, the mode included: true is passed here, and fullScreen
        // stays false.
        Screen::SetResolution(w, h, true);
        EXPECT_EQ(Screen::width(), 2400);
        EXPECT_EQ(Screen::height(), 1080);
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 3u);
    EXPECT_FALSE(Screen::fullScreen());
    // Reached even when a check above fails, as EXPECT does not return from the test.
    Debug::SetEcho(true);
}

TEST_F(ScreenTest, ReadPixelsTakesTheAreaAboveItsBottomLeftCorner) {
    Screen::SetResolution(4, 3, true);
    FrameBuffer::Clear({10, 20, 30, 40});
    FrameBuffer::SetPixel(0, 0, {255, 0, 0, 255});  // bottom-left
    FrameBuffer::SetPixel(3, 2, {0, 0, 255, 255});  // top-right
    FrameBuffer::SetPixel(4, 0, {1, 1, 1, 1});      // outside: ignored
    EXPECT_TRUE(Same(FrameBuffer::GetPixel(-1, 0), Color32{0, 0, 0, 0}));

    // The whole screen reads back as the buffer, top row first.
    Image whole = FrameBuffer::ReadPixels(0, 0, 4, 3);
    EXPECT_EQ(whole, FrameBuffer::image());
    // Byte (2 * 4 + 0) * 4 = 32 is the red of row 2, column 0; byte 3 * 4 + 2 = 14 below is the
    // blue of row 0, column 3.
    EXPECT_EQ(whole.rgba[(2 * 4 + 0) * 4], 255);  // bottom-left is in the last row
    EXPECT_EQ(whole.rgba[3 * 4 + 2], 255);        // top-right is in the first row

    Image corner = FrameBuffer::ReadPixels(0, 0, 2, 1);
    ASSERT_EQ(corner.width, 2);
    ASSERT_EQ(corner.height, 1);
    EXPECT_EQ(corner.rgba, (std::vector<uint8_t>{255, 0, 0, 255, 10, 20, 30, 40}));

    // A screen grab encodes and decodes back to the same picture.
    auto decoded = Png::Decode(Png::Encode(whole));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, FrameBuffer::image());

    // In turn: one column too wide, rows 1 to 3 of a screen that ends at row 2, a negative x, and
    // a width of zero. The area is refused, not clamped.
    for (auto [x, y, w, h] : {std::array{0, 0, 5, 3}, std::array{1, 1, 3, 3}, std::array{-1, 0, 2, 2},
                              std::array{0, 0, 0, 1}}) {
        EXPECT_THROW(FrameBuffer::ReadPixels(x, y, w, h), std::out_of_range);
    }
}

}  // namespace
}  // namespace engine
