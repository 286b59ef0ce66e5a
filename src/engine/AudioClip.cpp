/*
 * Turns the bytes of a WAV file into a clip that holds only its name and numbers: rate, channels,
 * bits and frame count. One pass walks the RIFF chunks, keeping the fields of the format chunk and
 * the size of the first data chunk. The checks after the walk decide whether those fields fit
 * together before a clip is made. The sample bytes themselves are not copied.
 */
#include "engine/AudioClip.h"

#include <cstring>
#include <optional>

#include <fmt/format.h>

namespace engine {
namespace {

constexpr uint16_t kPcm = 1, kFloat = 3, kExtensible = 0xFFFE;

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

std::shared_ptr<AudioClip> AudioClip::FromBytes(const std::string& name, const std::vector<uint8_t>& bytes,
                                                std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<AudioClip> {
        if (error) *error = fmt::format("AudioClip \"{}\": {}", name, why);
        return nullptr;
    };
    const uint8_t* data = bytes.data();
    const size_t size = bytes.size();
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return fail("not a RIFF/WAVE file");

    struct Format {
        uint16_t tag, channels, blockAlign, bits;
        uint32_t rate;
    };
    std::optional<Format> format;
    std::optional<uint32_t> dataSize;
    // The condition leaves room for a whole 8-byte chunk header, so size - body below cannot wrap.
    // The walk stops at the first data chunk and looks at nothing behind it.
    for (size_t pos = 12; pos + 8 <= size && !dataSize;) {
        const uint8_t* chunk = data + pos;
        uint32_t chunkSize = Le32(chunk + 4);
        size_t body = pos + 8;
        if (chunkSize > size - body)
            return fail(fmt::format("chunk \"{}\" claims {} bytes, only {} remain",
                                    std::string(reinterpret_cast<const char*>(chunk), 4), chunkSize, size - body));
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize < 16) return fail(fmt::format("fmt chunk of {} bytes is too short", chunkSize));
            const uint8_t* f = data + body;
            format = Format{Le16(f), Le16(f + 2), Le16(f + 12), Le16(f + 14), Le32(f + 4)};
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!format) return fail("data chunk comes before the fmt chunk");
            dataSize = chunkSize;
        }
        // A 5-byte chunk at 12 has its body at 20, so the next header is at 20 + 5 + 1 = 26.
        pos = body + chunkSize + (chunkSize & 1);  // chunks are padded to an even size
    }
    if (!format) return fail("no fmt chunk");
    if (!dataSize) return fail("no data chunk");
    if (format->tag != kPcm && format->tag != kFloat && format->tag != kExtensible)
        return fail(fmt::format("unsupported sample format {}", format->tag));
    if (format->channels == 0) return fail("0 channels");
    if (format->rate == 0 || format->rate > 1'000'000)
        return fail(fmt::format("sample rate {} is out of range", format->rate));
    if (format->bits == 0 || format->bits % 8 != 0 || format->bits > 64)
        return fail(fmt::format("{} bits per sample is not supported", format->bits));
    // Two channels of 16 bits need 2 * 16 / 8 = 4. With channels and bits already known to be
    // non-zero, a matching blockAlign is at least 1, which the division for samples_ relies on.
    if (format->blockAlign != format->channels * format->bits / 8)
        return fail(fmt::format("block size {} does not match {} channels of {} bits", format->blockAlign,
                                format->channels, format->bits));

    auto clip = std::shared_ptr<AudioClip>(new AudioClip());
    clip->name_ = name;
    clip->frequency_ = static_cast<int>(format->rate);
    clip->channels_ = format->channels;
    clip->bitsPerSample_ = format->bits;
    // A partial frame at the end is dropped: 10 bytes at 4 per frame give 2.
    clip->samples_ = static_cast<int>(*dataSize / format->blockAlign);
    return clip;
}

}  // namespace engine
