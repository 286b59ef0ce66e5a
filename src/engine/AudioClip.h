#pragma once
// A sound asset. Nothing is played; the clip keeps the facts of its WAV file, above all its
// length, which decides how long sound objects live.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
public:
    // Reads a RIFF/WAVE file (PCM or float samples). Malformed bytes give nullptr and the reason.
    static std::shared_ptr<AudioClip> FromBytes(const std::string& name, const std::vector<uint8_t>& bytes,
                                                std::string* error = nullptr);

    const std::string& GetName() const { return name_; }
    // Seconds: samples / frequency.
    float GetLength() const { return frequency_ > 0 ? static_cast<float>(samples_) / frequency_ : 0.0f; }
    int GetFrequency() const { return frequency_; }
    int GetChannels() const { return channels_; }
    // Sample frames, each holding one sample per channel.
    int GetSamples() const { return samples_; }
    int GetBitsPerSample() const { return bitsPerSample_; }

    template <class V> static void Describe(V& v) {
        v.Property("name", &AudioClip::GetName, nullptr);
        v.Property("length", &AudioClip::GetLength, nullptr);
        v.Property("frequency", &AudioClip::GetFrequency, nullptr);
        v.Property("channels", &AudioClip::GetChannels, nullptr);
        v.Property("samples", &AudioClip::GetSamples, nullptr);
    }

private:
    std::string name_;
    int frequency_ = 0;
    int channels_ = 0;
    int samples_ = 0;
    int bitsPerSample_ = 0;
};

}  // namespace engine
