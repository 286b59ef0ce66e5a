/*
 * Checks how WAV and PNG bytes become clips and textures, and which names the reflection
 * descriptions expose. The bytes are built in memory and passed to FromBytes with a name; the
 * tests then read the properties back or, on failure, look for the name and a reason in the error
 * text. Gradient gives pixels whose values tell where they came from, so a flipped row shows up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/AudioClip.h"
#include "engine/Debug.h"
#include "engine/Png.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/Reflection.h"
#include "engine/Screen.h"
#include "engine/Texture2D.h"
#include "WavFixture.h"

namespace engine {
namespace {

using testsupport::MakeWav;
using testsupport::Wav;

TEST(AudioClip, LengthComesFromTheWavHeader) {
    struct Case {
        const char* what;
        Wav wav;
        float length;
    };
    // Length is frames divided by rate: 33075 / 22050 = 1.5 s, 2000 / 8000 = 0.25 s, 441 / 44100 =
    // 0.01 s.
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
    // Returns a copy of the good file with bytes overwritten from offset at. The copy does not
    // grow, so the new bytes have to fit inside it.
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
    // Header offsets: format 20, channels 22, rate 24, block size 32, bits per sample 34. The good
    // file has 100 mono frames of 2 bytes, so cutting 10 bytes leaves 190 against a claim of 200.
    // Keeping 36 bytes stops just before the data chunk, and renaming the chunk at 12 puts data
    // ahead of fmt.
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

// Green is 255 minus the index, so it differs between pixels in images of up to 256. Red wraps
// after index 25: 26 * 10 = 260 is stored as 4.
Image Gradient(int w, int h) {
    Image image(w, h);
    for (int i = 0; i < w * h; ++i) {
        image.rgba[i * 4] = static_cast<uint8_t>(i * 10);
        image.rgba[i * 4 + 1] = static_cast<uint8_t>(255 - i);
        image.rgba[i * 4 + 2] = static_cast<uint8_t>(i * 3);
        image.rgba[i * 4 + 3] = 255;
    }
    return image;
}

TEST(Texture2D, ComesFromPngAndEncodesBack) {
    const Image image = Gradient(3, 2);
    std::string error;
    auto texture = Texture2D::FromBytes("Textures/icon", Png::Encode(image), &error);
    ASSERT_TRUE(texture) << error;
    EXPECT_EQ(texture->GetName(), "Textures/icon");
    EXPECT_EQ(texture->GetWidth(), 3);
    EXPECT_EQ(texture->GetHeight(), 2);
    // (0, 0) is the bottom-left pixel: the first pixel of the image's last row.
    Color c = texture->GetPixel(0, 0);
    // Index 3 starts the last row of a 3-wide image: red 3 * 10 = 30, green 255 - 3 = 252. The
    // top-right pixel below is index 2, red 20.
    EXPECT_FLOAT_EQ(c.r, 30 / 255.0f);
    EXPECT_FLOAT_EQ(c.g, 252 / 255.0f);
    EXPECT_FLOAT_EQ(texture->GetPixel(2, 1).r, 20 / 255.0f);

    auto decoded = Png::Decode(texture->EncodeToPNG());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, image);

    EXPECT_FALSE(Texture2D::FromBytes("Textures/broken", {1, 2, 3}, &error));
    EXPECT_NE(error.find("\"Textures/broken\""), std::string::npos) << error;
}

TEST(Texture2D, PixelsLoadImageAndApply) {
    Texture2D texture(4, 4);
    texture.SetName("canvas");
    // Green and blue lie outside 0 to 1 and are stored clamped; alpha gives 0.2 * 255 = 51.
    const Color half{0.5f, 1.5f, -1.0f, 0.2f};
    texture.SetPixel(3, 0, half);
    texture.SetPixel(4, 0, half);  // outside: ignored
    Color got = texture.GetPixel(3, 0);
    EXPECT_FLOAT_EQ(got.r, 128 / 255.0f);  // 127.5 rounds to even
    EXPECT_FLOAT_EQ(got.g, 1.0f);
    EXPECT_FLOAT_EQ(got.b, 0.0f);
    EXPECT_FLOAT_EQ(got.a, 51 / 255.0f);
    // Reads outside clamp to the edge.
    EXPECT_FLOAT_EQ(texture.GetPixel(9, -3).r, got.r);
    EXPECT_EQ(texture.updateCount(), 0);
    texture.Apply();
    EXPECT_EQ(texture.updateCount(), 1);

    // Echo is off while an error is provoked. The checks up to the restore are EXPECTs, which do
    // not return early, so a failed one still lets echo be turned on again.
    Debug::SetEcho(false);
    LogCapture log;
    const Image before = texture.GetImage();
    // The start of a PNG signature is no image: the load fails, logs the texture's name and keeps
    // the old pixels.
    EXPECT_FALSE(texture.LoadImage({0x89, 'P', 'N', 'G'}));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "\"canvas\""));
    EXPECT_EQ(texture.GetImage(), before);
    Debug::SetEcho(true);

    EXPECT_TRUE(texture.LoadImage(Png::Encode(Gradient(5, 1))));
    EXPECT_EQ(texture.GetWidth(), 5);
    EXPECT_EQ(texture.GetHeight(), 1);
    EXPECT_TRUE(Texture2D(0, 3).EncodeToPNG().empty());
}

// What the Lua binding will see, by kind and name, overloads counted.
struct NameCollector : VisitorBase {
    // A multiset keeps an entry for each call, so two overloads count as 2. The leading dot keeps
    // properties apart from methods; static and instance members look the same.
    std::multiset<std::string> names;
    template <class... A> void Constructor() { names.insert("new"); }
    template <class G, class S> void Property(std::string_view n, G, S) { names.insert("." + std::string(n)); }
    template <class F> void Method(std::string_view n, F) { names.insert(std::string(n)); }
    template <class F> void StaticMethod(std::string_view n, F) { names.insert(std::string(n)); }
    template <class G, class S> void StaticProperty(std::string_view n, G, S) {
        names.insert("." + std::string(n));
    }
};

template <class T> std::multiset<std::string> NamesOf() {
    NameCollector v;
    Describe<T>(v);
    return v.names;
}

TEST(Reflection, DescriptionsOfTheServices) {
    // Count checks let further names pass. The comparisons for Random and AudioClip are exact, so
    // a member added to either description has to be added here too.
    auto prefs = NamesOf<PlayerPrefs>();
    for (auto name : {"GetInt", "GetFloat", "GetString"}) EXPECT_EQ(prefs.count(name), 2u) << name;
    for (auto name : {"SetInt", "SetFloat", "SetString", "HasKey", "DeleteKey", "DeleteAll", "Save"})
        EXPECT_EQ(prefs.count(name), 1u) << name;
    EXPECT_EQ(NamesOf<Random>(), (std::multiset<std::string>{"Range", "Range", ".value", "InitState"}));
    auto screen = NamesOf<Screen>();
    for (auto name : {".width", ".height", ".dpi", "SetResolution"}) EXPECT_EQ(screen.count(name), 1u) << name;
    // Texture2D takes its name and size from its base.
    auto texture = NamesOf<Texture2D>();
    for (auto name : {"new", "LoadImage", "EncodeToPNG", "GetPixel", "SetPixel", "Apply"})
        EXPECT_EQ(texture.count(name), 1u) << name;
    auto base = NamesOf<Texture>();
    for (auto name : {".name", ".width", ".height"}) EXPECT_EQ(base.count(name), 1u) << name;
    EXPECT_EQ(NamesOf<AudioClip>(),
              (std::multiset<std::string>{".name", ".length", ".frequency", ".channels", ".samples"}));
}

}  // namespace
}  // namespace engine
