/*
 * Checks three small helpers: counting the characters of a UTF-8 text, keeping one live object per
 * tag, and saving the frame buffer as a PNG. The count is a plain function and needs no engine.
 * The other two act through scene objects whose work is spread over frames, so their tests start
 * something, call Frame() and then look at what is left. Handles are used for objects that may be
 * destroyed on the way, since a handle turns false once its object is gone.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/ComponentRegistry.h"
#include "engine/GameObject.h"
#include "engine/Png.h"
#include "engine/Screen.h"
#include "engine/Templates.h"
#include "startup/ImageCapture.h"
#include "startup/OneInstance.h"
#include "startup/TextLength.h"
#include "support/EngineFixture.h"

using namespace engine;
using startup::ImageCapture;
using startup::OneInstance;

namespace {

// The one count behind every "more than N characters" rule (URLs, account ids, the UUID).
TEST(CharacterCountTest, CountsCodePointsNotBytes) {
    // The counts equal the number of bytes that are not continuation bytes (0x80 to 0xBF): in c3
    // a9 74 c3 a9 the bytes c3, 74 and c3 count, giving 3. The "b" stands in a literal of its own
    // because it would otherwise be read as part of the hex escape before it.
    struct Case {
        std::string text;
        size_t count;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"\xc3\xa9t\xc3\xa9", 3},       // two-byte sequences
        {"\xe2\x9c\x93", 1},            // three bytes
        {"\xf0\x9f\x98\x80x", 2},       // four bytes, then ASCII
        {"a\x80\x80" "b", 2},           // stray continuation bytes add nothing
        {"\xc3", 1},                    // a cut-off lead byte still counts
        {std::string("a\0b", 3), 3},    // NUL is a character
    };
    for (const auto& c : cases) EXPECT_EQ(startup::CharacterCount(c.text), c.count) << c.text;
}

class UtilitiesTest : public testsupport::EngineTest {
protected:
    // The type has to be registered before a template can name it.
    UtilitiesTest() { ComponentRegistry::Register<OneInstance>(); }
    // The record of taken tags outlives a test, so it is emptied here; otherwise "default" could
    // still be taken in the next one.
    ~UtilitiesTest() override { OneInstance::RemoveAll(); }

    GameObject* Tagged(const std::string& name, const std::string& tag) {
        auto j = nlohmann::json{{"name", name},
                                {"components", {{{"type", "OneInstance"}, {"fields", {{"tagName", tag}}}}}}};
        return Templates::BuildLive(j, nullptr, "test");
    }
};

TEST_F(UtilitiesTest, OneInstancePerTag) {
    Handle<GameObject> first(Tagged("first", "default"));
    Handle<GameObject> copy(Tagged("copy", "default"));
    Handle<GameObject> other(Tagged("other", "music"));
    // Between its creation and the next frame the copy still exists but is inactive.
    EXPECT_FALSE(copy->activeSelf()) << "deactivated at once";
    Frame();
    EXPECT_TRUE(first);
    EXPECT_FALSE(copy) << "destroyed in the frame it started";
    EXPECT_TRUE(other);

    Object::Destroy(first.Get());
    Frame();
    Handle<GameObject> next(Tagged("next", "default"));
    Frame();
    EXPECT_TRUE(next) << "the tag is free once its object is gone";

    OneInstance::RemoveAll();
    Handle<GameObject> again(Tagged("again", "default"));
    Frame();
    EXPECT_TRUE(again);
    // Two live objects now share the tag "default": RemoveAll forgets who holds a tag without
    // destroying the holder.
    EXPECT_TRUE(next) << "RemoveAll leaves the recorded objects alone";
}

TEST_F(UtilitiesTest, CaptureWritesThePngOfTheFrameBuffer) {
    FrameBuffer::Resize(8, 4);
    FrameBuffer::Clear(Color32(10, 20, 30, 255));
    // One odd pixel away from the centre, in an image that is not square, makes a flipped or
    // transposed result differ.
    FrameBuffer::SetPixel(1, 2, Color32(255, 0, 0, 255));
    std::string got;
    ImageCapture::Capture("shot", [&](const std::string& p) { got = p; });
    EXPECT_NE(GameObject::Find("shot_capture"), nullptr);
    EXPECT_TRUE(got.empty()) << "the capture waits for the end of the frame";
    Frame();
    std::string expected = eng->Info().persistentDataPath + "/shot_capture.png";
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(log.Contains(expected + " Saved"));
    std::ifstream in(expected, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    auto image = Png::Decode(bytes, &error);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(*image, FrameBuffer::ReadPixels(0, 0, 8, 4));
    Frame();
    EXPECT_EQ(GameObject::Find("shot_capture"), nullptr);
}

TEST_F(UtilitiesTest, CaptureNamesMustStayInTheDataFolder) {
    for (std::string bad : {"../evil", "a/b", "..", "x/../../y"})
        EXPECT_THROW(ImageCapture::Capture(bad, nullptr), std::invalid_argument) << bad;
    // A refused name throws before the capture object is made, so nothing is left in the scene.
    EXPECT_EQ(GameObject::Find("a/b_capture"), nullptr);
}

TEST_F(UtilitiesTest, FailedCaptureKeepsItsObjectAndSkipsTheCallback) {
    FrameBuffer::Resize(4, 4);
    // Without its folder the file cannot be opened for writing.
    std::filesystem::remove_all(eng->Info().persistentDataPath);
    bool called = false;
    ImageCapture::Capture("lost", [&](const std::string&) { called = true; });
    // The second frame is the one in which a successful capture's object would be gone, so finding
    // it afterwards means something.
    Frames(2);
    EXPECT_FALSE(called);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "cannot write"));
    EXPECT_NE(GameObject::Find("lost_capture"), nullptr);
}

}  // namespace
