/*
 * Plays one background track and any number of one-off or looping sounds. Init must run before
 * music can play: it builds a persistent object whose source and volume tween form the music
 * channel, reads the saved switches and starts ClipManager. PlayBg and StopBg steer that channel
 * through the tween, and a track change or stop happens in a callback at the end of the fade-out.
 * The sound methods go through MakeSound, which gives each sound an object of its own, and differ
 * in how long that object lives.
 */
#include "content/AudioManager.h"

#include <exception>

#include "content/ClipManager.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Time.h"

namespace content {

engine::Handle<AudioManager> AudioManager::INSTANCE;
engine::Handle<engine::AudioSource> AudioManager::bgSource;
engine::Handle<uikit::TweenVolume> AudioManager::bgVolumeTweener;
bool AudioManager::isMusicEnabled = true;
bool AudioManager::isAudioEnabled = true;

void AudioManager::Init() {
    if (INSTANCE) return;
    engine::GameObject* go = engine::GameObject::Create("AudioManager");
    engine::Object::DontDestroyOnLoad(go);
    INSTANCE = go->AddComponent<AudioManager>();
    go->AddComponent<engine::AudioListener>();
    auto* src = go->AddComponent<engine::AudioSource>();
    src->loop = true;
    src->volume = 0.0f;
    src->priority = 256;
    src->playOnAwake = false;
    bgSource = src;
    auto* tw = go->AddComponent<uikit::TweenVolume>();
    tw->SetEnabled(false);
    tw->duration = 1.0f;
    tw->from = tw->to = 0.0f;
    bgVolumeTweener = tw;
    InitState();
    ClipManager::Init();
}

void AudioManager::InitState() {
    // A missing key reads as 1, so both switches are on until a player turns them off.
    isMusicEnabled = engine::PlayerPrefs::GetInt("isMusicEnabled", 1) > 0;
    isAudioEnabled = engine::PlayerPrefs::GetInt("isAudioEnabled", 1) > 0;
}

// Begins at the volume reached so far, so a fade cut short at 0.4 goes on from 0.4 without a jump.
// It only sets up the tween; the caller must first check that the tweener exists and afterwards
// call PlayForward.
void AudioManager::FadeTo(float target) {
    uikit::TweenVolume* tw = bgVolumeTweener.Get();
    tw->from = tw->value();
    tw->to = target;
    tw->ResetFactor();
}

void AudioManager::PlayBg(const std::string& name, const std::string& bundleName) {
    if (!isMusicEnabled) return;
    engine::AudioSource* src = bgSource.Get();
    if (!src || !bgVolumeTweener) {
        engine::Debug::LogError("AudioManager.PlayBg " + name + ": the audio service is not running");
        return;
    }
    if (src->clip && src->clip->GetName() == name && src->isPlaying()) return;
    std::shared_ptr<engine::AudioClip> clip;
    // On a first start the bundles are not there yet: a track that is neither built in nor
    // loaded is logged, and the caller's start sequence goes on.
    try {
        clip = ClipManager::Get(name, bundleName);
    } catch (const std::exception& e) {
        engine::Debug::LogError("AudioManager.PlayBg " + bundleName + "/" + name + ": " + e.what());
        return;
    }
    if (!clip) {
        engine::Debug::LogError("AudioManager.PlayBg " + bundleName + "/" + name + ": no such clip");
        return;
    }
    uikit::TweenVolume* tw = bgVolumeTweener.Get();
    // With no clip there is nothing to fade out, so the new track starts at once while the volume
    // rises.
    if (!src->clip) {
        FadeTo(1.0f);
        tw->PlayForward();
        src->clip = clip;
        src->Play();
        return;
    }
    // Fade-out and fade-in share one tween and run one after the other, so a change takes about
    // two seconds: one down, the clip swap, one up.
    FadeTo(0.0f);
    // Replaces an earlier pending switch: only the last requested track starts.
    tw->SetOnFinishedOneShot([clip] {
        // Looked up again, because the source or the tween may have been destroyed during the
        // fade.
        engine::AudioSource* s = bgSource.Get();
        uikit::TweenVolume* t = bgVolumeTweener.Get();
        if (!s || !t) return;
        FadeTo(1.0f);
        t->PlayForward();
        s->clip = clip;
        s->Play();
    });
    tw->PlayForward();
}

void AudioManager::StopBg() {
    uikit::TweenVolume* tw = bgVolumeTweener.Get();
    if (!tw || !bgSource) {
        engine::Debug::LogError("AudioManager.StopBg: the audio service is not running");
        return;
    }
    FadeTo(0.0f);
    // Uses the same one-shot slot as PlayBg, so a PlayBg of another track during this fade
    // replaces the stop, and a StopBg replaces a pending track change.
    tw->SetOnFinishedOneShot([] {
        if (engine::AudioSource* s = bgSource.Get()) {
            s->Stop();
            // With no clip left, the next PlayBg takes the immediate start and skips the fade-out.
            s->clip = nullptr;
        }
    });
    tw->PlayForward();
}

// Null means that sounds are off or there is no clip. Unlike PlayBg, it does not catch what
// ClipManager::Get throws, so that reaches the caller.
engine::AudioSource* AudioManager::MakeSound(const std::string& name, const std::string& bundleName, bool loop) {
    if (!isAudioEnabled) return nullptr;
    auto clip = ClipManager::Get(name, bundleName);
    if (!clip) return nullptr;
    engine::GameObject* go = engine::GameObject::Create("Audio:" + name);
    auto* src = go->AddComponent<engine::AudioSource>();
    src->playOnAwake = false;
    src->clip = clip;
    src->loop = loop;
    src->Play();
    return src;
}

namespace {
// Seconds to keep the sound's object: a 3 s clip gives 6 at time scale 2, and still 3 at time
// scale 0.5.
float Life(const engine::AudioClip& clip) {
    float scale = engine::Time::timeScale();
    return scale > 1.0f ? clip.GetLength() * scale : clip.GetLength();
}
}  // namespace

engine::AudioSource* AudioManager::Play(const std::string& name, const std::string& bundleName) {
    engine::AudioSource* src = MakeSound(name, bundleName, false);
    if (src) engine::Object::Destroy(src->gameObject(), Life(*src->clip) + 1.0f);
    return src;
}

engine::AudioSource* AudioManager::PlayLoop(const std::string& name, const std::string& bundleName) {
    return MakeSound(name, bundleName, true);
}

engine::AudioSource* AudioManager::PlayAlive(const std::string& name, const std::string& bundleName) {
    engine::AudioSource* src = MakeSound(name, bundleName, false);
    if (!src) return nullptr;
    engine::Object::DontDestroyOnLoad(src->gameObject());
    engine::Object::Destroy(src->gameObject(), Life(*src->clip));
    return src;
}

// Within this class only PlayBg reads the switch, at the moment it is called; a track already
// playing goes on until StopBg.
void AudioManager::SetMusicEnable(bool flag) {
    isMusicEnabled = flag;
    engine::PlayerPrefs::SetInt("isMusicEnabled", flag ? 1 : 0);
}

void AudioManager::SetAudioEnable(bool flag) {
    isAudioEnabled = flag;
    engine::PlayerPrefs::SetInt("isAudioEnabled", flag ? 1 : 0);
}

}  // namespace content
