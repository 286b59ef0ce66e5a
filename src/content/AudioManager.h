#pragma once
// Music and sound: one background-music channel that fades between tracks over a second, and
// sound effects played by short-lived scene objects ("Audio:" + name), with the music and
// sound switches kept in the settings store.
#include <memory>
#include <string>

#include "engine/AudioSource.h"
#include "startup/DontDestroyObject.h"
#include "uikit/Tweens.h"

namespace content {

class AudioManager : public startup::DontDestroyObject {
public:
    static engine::Handle<AudioManager> INSTANCE;
    static engine::Handle<engine::AudioSource> bgSource;
    static engine::Handle<uikit::TweenVolume> bgVolumeTweener;
    static bool isMusicEnabled;
    static bool isAudioEnabled;

    // Creates the service once (again after its object went away).
    static void Init();
    static void InitState();
    // Fades the current track out and this one in; nothing when music is off, the track is
    // already playing, or the clip cannot be had (logged).
    static void PlayBg(const std::string& name, const std::string& bundleName);
    static void StopBg();
    // A one-shot sound, destroyed after the clip's length (scaled above time scale 1) + 1 s.
    static engine::AudioSource* Play(const std::string& name, const std::string& bundleName);
    // A looping sound; the caller owns its object.
    static engine::AudioSource* PlayLoop(const std::string& name, const std::string& bundleName);
    // A one-shot sound that survives scene loads, destroyed after the clip's length.
    static engine::AudioSource* PlayAlive(const std::string& name, const std::string& bundleName);
    static void SetMusicEnable(bool flag);
    static void SetAudioEnable(bool flag);

    template <class V> static void Describe(V& v) {
        v.template Base<startup::DontDestroyObject>();
        v.StaticProperty("INSTANCE", +[] { return INSTANCE.Get(); }, nullptr);
        v.StaticProperty("bgSource", +[] { return bgSource.Get(); }, nullptr);
        v.StaticProperty("bgVolumeTweener", +[] { return bgVolumeTweener.Get(); }, nullptr);
        v.StaticField("isMusicEnabled", &AudioManager::isMusicEnabled);
        v.StaticField("isAudioEnabled", &AudioManager::isAudioEnabled);
        v.StaticMethod("Init", &AudioManager::Init);
        v.StaticMethod("InitState", &AudioManager::InitState);
        v.StaticMethod("PlayBg", &AudioManager::PlayBg);
        v.StaticMethod("StopBg", &AudioManager::StopBg);
        v.StaticMethod("Play", &AudioManager::Play);
        v.StaticMethod("PlayLoop", &AudioManager::PlayLoop);
        v.StaticMethod("PlayAlive", &AudioManager::PlayAlive);
        v.StaticMethod("SetMusicEnable", &AudioManager::SetMusicEnable);
        v.StaticMethod("SetAudioEnable", &AudioManager::SetAudioEnable);
    }

private:
    static engine::AudioSource* MakeSound(const std::string& name, const std::string& bundleName, bool loop);
    static void FadeTo(float target);
};

}  // namespace content
