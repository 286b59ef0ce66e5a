#pragma once
// Sound sources and the listener. Nothing is heard: a source keeps its clip and settings and
// knows whether it is playing, which a one-shot play stops being once its clip has run out.
#include <memory>

#include "engine/AudioClip.h"
#include "engine/Component.h"

namespace engine {

class AudioSource : public Behaviour {
public:
    std::shared_ptr<AudioClip> clip;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool mute = false;
    bool playOnAwake = true;
    // 0 is the most important, 256 the least.
    int priority = 128;

    void Play();
    void Stop();
    void Pause();
    void UnPause();
    // Counted only: a one-shot play does not change what the source itself plays.
    void PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale = 1.0f);
    // A looping source plays until stopped; any other until its clip's length has passed (in
    // unscaled time, at its pitch).
    bool isPlaying() const;
    // Seconds into the clip.
    float time() const;
    int oneShotCount() const { return oneShots_; }

    std::shared_ptr<AudioClip> GetClip() const { return clip; }
    void SetClip(std::shared_ptr<AudioClip> c) { clip = std::move(c); }

    template <class V> static void Describe(V& v) {
        v.template Base<Behaviour>();
        v.Property("clip", &AudioSource::GetClip, &AudioSource::SetClip);
        v.Field("volume", &AudioSource::volume);
        v.Field("pitch", &AudioSource::pitch);
        v.Field("loop", &AudioSource::loop);
        v.Field("mute", &AudioSource::mute);
        v.Field("playOnAwake", &AudioSource::playOnAwake);
        v.Field("priority", &AudioSource::priority);
        v.Property("isPlaying", &AudioSource::isPlaying, nullptr);
        v.Property("time", &AudioSource::time, nullptr);
        v.Method("Play", &AudioSource::Play);
        v.Method("Stop", &AudioSource::Stop);
        v.Method("Pause", &AudioSource::Pause);
        v.Method("UnPause", &AudioSource::UnPause);
        v.Method("PlayOneShot", &AudioSource::PlayOneShot);
    }

protected:
    void OnEnable() override;

private:
    double Now() const;
    bool playing_ = false;
    bool paused_ = false;
    double startedAt_ = 0;   // unscaled time of the start, moved on by pauses
    double pausedAt_ = 0;
    int oneShots_ = 0;
};

// Where sound is heard from; one per scene. Only its global volume and pause are kept.
class AudioListener : public Behaviour {
public:
    static float volume;
    static bool pause;

    template <class V> static void Describe(V& v) {
        v.template Base<Behaviour>();
        v.StaticField("volume", &AudioListener::volume);
        v.StaticField("pause", &AudioListener::pause);
    }
};

}  // namespace engine
