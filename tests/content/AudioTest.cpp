// Music and sound on the manual clock: the one-second fades between tracks, sound objects'
// lifetimes at time scales 1 and 2, the stored switches, and a first start without bundles.
#include <gtest/gtest.h>

#include "content/AssetBundleGroup.h"
#include "content/AudioManager.h"
#include "content/ClipManager.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "support/EngineFixture.h"

namespace {

// A mono 8-bit PCM WAV file of the given length.
std::string Wav(float seconds) {
    // One byte per sample at 1000 samples a second keeps the files small: 2 s are 2000 bytes.
    const uint32_t rate = 1000, n = uint32_t(seconds * rate);
    std::string w = "RIFF";
    // Writes the lowest byte first, whatever the byte order of the machine.
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) w += char((v >> (8 * i)) & 0xFF); };
    auto u16 = [&](uint16_t v) { w += char(v & 0xFF), w += char(v >> 8); };
    // This size leaves out the first 8 bytes of the file: 36 more header bytes plus the samples,
    // 2036 for a 2 s clip.
    u32(36 + n);
    w += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    // Bytes per second, equal to the sample rate because one mono sample takes one byte.
    u32(rate);
    u16(1);
    u16(8);
    w += "data";
    u32(n);
    // 8-bit samples are unsigned, so silence is the midpoint 0x80 and not 0.
    w += std::string(n, char(0x80));
    return w;
}

// The registry, the clip table, the audio service and the stored preferences outlive a test, so
// they are cleared before each one. The destructor also puts the time scale back.
class AudioTest : public testsupport::EngineTest {
protected:
    AudioTest() {
        content::AssetBundleGroup::ResetRegistry();
        content::ClipManager::dict.clear();
        content::AudioManager::INSTANCE.Reset();
        // The switches are kept in the preferences, and one left off would silence the next test.
        engine::PlayerPrefs::DeleteAll();
        dir.Write("app/Resources/Sound/loading.wav", Wav(2));
        dir.Write("app/Resources/Sound/battle.wav", Wav(3));
        dir.Write("app/Resources/Sound/click.wav", Wav(2));
    }
    ~AudioTest() override {
        content::AssetBundleGroup::ResetRegistry();
        content::ClipManager::dict.clear();
        eng->timeScale = 1;
    }
    // The source is static and used without a null check, so call this only after Init.
    float Volume() { return content::AudioManager::bgSource->volume; }
    std::string Track() {
        auto& c = content::AudioManager::bgSource->clip;
        return c ? c->GetName() : "";
    }
};

TEST_F(AudioTest, MusicFadesOutThenTheNextTrackFadesIn) {
    content::AudioManager::Init();
    ASSERT_TRUE(content::AudioManager::INSTANCE);
    EXPECT_EQ(content::AudioManager::bgSource->priority, 256);
    EXPECT_TRUE(content::AudioManager::bgSource->loop);
    // With no track playing there is nothing to fade out: the clip is set at once and the volume
    // rises from 0.
    content::AudioManager::PlayBg("loading", "original");
    EXPECT_EQ(Track(), "loading");
    Frames(5, 0.1);
    EXPECT_NEAR(Volume(), 0.5f, 1e-3f);
    // One frame more than the second needs, so that rounding in the time steps can't leave the
    // fade short.
    Frames(6, 0.1);
    EXPECT_NEAR(Volume(), 1.0f, 1e-6f);
    // The same track again changes nothing.
    content::AudioManager::PlayBg("loading", "original");
    Frame(0.1);
    EXPECT_NEAR(Volume(), 1.0f, 1e-6f);

    // A change of track takes two seconds, one to fade the old track out and one to fade the new
    // one in.
    content::AudioManager::PlayBg("battle", "original");
    Frames(5, 0.1);
    EXPECT_NEAR(Volume(), 0.5f, 1e-3f);
    EXPECT_EQ(Track(), "loading");
    Frames(5, 0.1);
    // After a full second the clips change places at volume 0.
    EXPECT_EQ(Track(), "battle");
    EXPECT_NEAR(Volume(), 0.0f, 1e-3f);
    Frames(5, 0.1);
    EXPECT_NEAR(Volume(), 0.5f, 1e-3f);
    Frames(6, 0.1);
    EXPECT_NEAR(Volume(), 1.0f, 1e-6f);
    EXPECT_TRUE(content::AudioManager::bgSource->isPlaying());

    // Stopping fades out over the second, then clears the track.
    content::AudioManager::StopBg();
    Frames(11, 0.1);
    EXPECT_EQ(Track(), "");
    EXPECT_FALSE(content::AudioManager::bgSource->isPlaying());
}

TEST_F(AudioTest, OnlyTheLastTrackAskedForDuringAFadeStarts) {
    content::AudioManager::Init();
    content::AudioManager::PlayBg("loading", "original");
    Frames(11, 0.1);
    content::AudioManager::PlayBg("battle", "original");
    Frames(3, 0.1);
    content::AudioManager::PlayBg("click", "original");
    // 1.2 s is enough for the fade-out even when counted from the second request.
    Frames(12, 0.1);
    EXPECT_EQ(Track(), "click");
}

// At time scale 1 the 2 s clip lives 2 + 1 = 3 s. At scale 2 its length counts double, 2 * 2 + 1 =
// 5 s. PlayAlive gives it its bare 2 s, and a loop has no end.
TEST_F(AudioTest, SoundObjectsLiveTheClipsLengthPlusASecondScaledAboveOne) {
    // The sound operations work without the service; only the clips are needed.
    content::ClipManager::Init();
    auto* s = content::AudioManager::Play("click", "original");
    ASSERT_NE(s, nullptr);
    engine::Handle<engine::GameObject> one(s->gameObject());
    EXPECT_EQ(one->GetName(), "Audio:click");
    eng->timeScale = 2;
    // The scale is taken when the sound is played, so setting it back to 1 right after does not
    // shorten this lifetime.
    engine::Handle<engine::GameObject> scaled(content::AudioManager::Play("click", "original")->gameObject());
    eng->timeScale = 1;
    engine::Handle<engine::GameObject> alive(content::AudioManager::PlayAlive("click", "original")->gameObject());
    engine::Handle<engine::GameObject> loop(content::AudioManager::PlayLoop("click", "original")->gameObject());
    // Game time runs at time scale 1 here: 2 s, 3 s, 5 s.
    Frames(19, 0.1);
    EXPECT_TRUE(alive);
    Frames(2, 0.1);
    EXPECT_FALSE(alive);
    EXPECT_TRUE(one);
    // 3.1 s in: past the plain sound's 3 s and short of the scaled one's 5 s.
    Frames(10, 0.1);
    EXPECT_FALSE(one);
    EXPECT_TRUE(scaled);
    Frames(20, 0.1);
    EXPECT_FALSE(scaled);
    EXPECT_TRUE(loop);
}

TEST_F(AudioTest, SwitchesAreStoredAndMusicOffPlaysNothing) {
    // Stored before Init, which takes the switches from the preferences.
    engine::PlayerPrefs::SetInt("isMusicEnabled", 0);
    content::AudioManager::Init();
    EXPECT_FALSE(content::AudioManager::isMusicEnabled);
    // Nothing is stored for this switch, so it shows the default.
    EXPECT_TRUE(content::AudioManager::isAudioEnabled);
    content::AudioManager::PlayBg("loading", "original");
    EXPECT_EQ(Track(), "");
    content::AudioManager::SetMusicEnable(true);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("isMusicEnabled"), 1);
    // Switching music on does not start the track that was asked for while it was off.
    EXPECT_EQ(Track(), "");
    content::AudioManager::SetAudioEnable(false);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("isAudioEnabled"), 0);
    // No object is made for a sound that is switched off, so callers must expect null.
    EXPECT_EQ(content::AudioManager::Play("click", "original"), nullptr);
    EXPECT_EQ(engine::GameObject::Find("Audio:click"), nullptr);
    // The flag is static and would carry over into later tests.
    content::AudioManager::SetAudioEnable(true);
}

TEST_F(AudioTest, AMissingTrackBeforeTheBundlesExistIsLoggedAndTheCallReturns) {
    content::AudioManager::Init();
    // Neither built in nor in a group "Bundles", which does not exist yet.
    EXPECT_NO_THROW(content::AudioManager::PlayBg("title", "music"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "AudioManager.PlayBg music/title"));
    EXPECT_EQ(Track(), "");
    // Built-in clips never need the group.
    EXPECT_NE(content::ClipManager::Get("loading", "original"), nullptr);
    // The lookup itself throws; PlayBg turns the same failure into a log entry.
    EXPECT_THROW(content::ClipManager::Get("title", "music"), std::runtime_error);
}

}  // namespace
