#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/AudioClip.h"

namespace engine {
namespace {

void Put(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

struct Wav {
    uint16_t format = 1, channels = 1, bits = 16;
    uint32_t rate = 22050;
    uint32_t frames = 0;
    bool extraChunk = false;  // an odd-sized chunk between fmt and data, as editors write
};

std::vector<uint8_t> MakeWav(const Wav& w) {
    uint32_t block = w.channels * w.bits / 8;
    std::vector<uint8_t> out;
    Put(out, "RIFF");
    Put32(out, 0);  // patched below
    Put(out, "WAVE");
    Put(out, "fmt ");
    Put32(out, 16);
    Put16(out, w.format);
    Put16(out, w.channels);
    Put32(out, w.rate);
    Put32(out, w.rate * block);
    Put16(out, static_cast<uint16_t>(block));
    Put16(out, w.bits);
    if (w.extraChunk) {
        Put(out, "LIST");
        Put32(out, 5);
        out.insert(out.end(), {'I', 'N', 'F', 'O', 'x', 0});
    }
    Put(out, "data");
    Put32(out, w.frames * block);
    for (uint32_t i = 0; i < w.frames * block; ++i) out.push_back(uint8_t(i * 7));
    uint32_t riff = static_cast<uint32_t>(out.size() - 8);
    std::memcpy(&out[4], &riff, 4);
    return out;
}

TEST(AudioClip, LengthComesFromTheWavHeader) {
    struct Case {
        const char* what;
        Wav wav;
        float length;
    };
    const Case cases[] = {
        {"1.5 s 22050 Hz mono 16-bit", {1, 1, 16, 22050, 33075}, 1.5f},
        {"stereo 8-bit with a padded chunk before the data", {1, 2, 8, 8000, 2000, true}, 0.25f},
        {"float 44.1 kHz", {3, 2, 32, 44100, 441}, 0.01f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto clip = AudioClip::FromBytes("Sound/click", MakeWav(c.wav), &error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->GetName(), "Sound/click");
        EXPECT_FLOAT_EQ(clip->GetLength(), c.length);
        EXPECT_EQ(clip->GetFrequency(), static_cast<int>(c.wav.rate));
        EXPECT_EQ(clip->GetChannels(), c.wav.channels);
        EXPECT_EQ(clip->GetSamples(), static_cast<int>(c.wav.frames));
    }
}

TEST(AudioClip, AMalformedWavFailsWithTheReason) {
    const auto good = MakeWav({1, 1, 16, 22050, 100});
    auto with = [&](size_t at, std::vector<uint8_t> bytes) {
        auto out = good;
        std::copy(bytes.begin(), bytes.end(), out.begin() + at);
        return out;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", {}, "not a RIFF/WAVE"},
        {"an Ogg file", with(0, {'O', 'g', 'g', 'S'}), "not a RIFF/WAVE"},
        {"truncated data", {good.begin(), good.end() - 10}, "claims 200 bytes"},
        {"header only", {good.begin(), good.begin() + 12}, "no fmt chunk"},
        {"no data chunk", {good.begin(), good.begin() + 36}, "no data chunk"},
        {"zero sample rate", with(24, {0, 0, 0, 0}), "sample rate 0"},
        {"zero channels", with(22, {0, 0}), "0 channels"},
        {"compressed", with(20, {2, 0}), "unsupported sample format 2"},
        {"block size wrong", with(32, {3, 0}), "block size 3"},
        {"12-bit", with(34, {12, 0}), "12 bits"},
        {"data before fmt", with(12, {'d', 'a', 't', 'a'}), "before the fmt chunk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(AudioClip::FromBytes("bad", c.bytes, &error));
        EXPECT_NE(error.find("\"bad\""), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace engine
