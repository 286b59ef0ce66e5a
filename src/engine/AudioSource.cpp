/*
 * Works out playback from clock readings alone: Play stores a start time, and time() and
 * isPlaying() derive the position from it when asked, so nothing here advances per frame.
 */
#include "engine/AudioSource.h"

#include <cmath>

#include "engine/Engine.h"

namespace engine {

float AudioListener::volume = 1.0f;
bool AudioListener::pause = false;

double AudioSource::Now() const {
    auto* e = Engine::Current();
    return e ? e->unscaledTime : 0.0;
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip && !playing_) Play();
}

void AudioSource::Play() {
    playing_ = true;
    paused_ = false;
    startedAt_ = Now();
}

void AudioSource::Stop() {
    playing_ = false;
    paused_ = false;
}

void AudioSource::Pause() {
    if (!playing_ || paused_) return;
    paused_ = true;
    pausedAt_ = Now();
}

void AudioSource::UnPause() {
    if (!paused_) return;
    paused_ = false;
    // Moving the start by the length of the pause keeps the position: started at 10, paused at 12
    // and resumed at 20, the start becomes 18 and the position is still 2.
    startedAt_ += Now() - pausedAt_;
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> oneShot, float) {
    if (oneShot) ++oneShots_;
}

float AudioSource::time() const {
    if (!playing_) return 0.0f;
    double t = ((paused_ ? pausedAt_ : Now()) - startedAt_) * std::fabs(pitch);
    float len = clip ? clip->GetLength() : 0.0f;
    // With a 3 s clip, 7 becomes 1.
    if (loop && len > 0) t = std::fmod(t, double(len));
    return float(t);
}

bool AudioSource::isPlaying() const {
    if (!playing_ || paused_ || !clip) return false;
    if (loop) return true;
    double elapsed = (Now() - startedAt_) * std::fabs(pitch);
    return elapsed < clip->GetLength();
}

}  // namespace engine
