/*
 * Builds a WAV file in memory from a short description, appending header fields and generated
 * samples to one byte vector and filling in the total size last.
 */
#pragma once
// WAV files written byte by byte, as a sound editor would write them.
#include <cstdint>
#include <cstring>
#include <vector>

namespace testsupport {

inline void Put(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}
// Lowest byte first, as RIFF requires: 16 becomes 10 00 00 00 in hex.
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
inline void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// MakeWav writes these values without checking them, so a caller can also describe unusual
// headers.
struct Wav {
    uint16_t format = 1, channels = 1, bits = 16;
    uint32_t rate = 22050;
    uint32_t frames = 0;
    bool extraChunk = false;  // an odd-sized chunk between fmt and data, as editors write
};

inline std::vector<uint8_t> MakeWav(const Wav& w) {
    // Bytes per frame over all channels: 2 channels of 16 bits give 4.
    uint32_t block = w.channels * w.bits / 8;
    std::vector<uint8_t> out;
    Put(out, "RIFF");
    Put32(out, 0);  // patched below
    Put(out, "WAVE");
    Put(out, "fmt ");
    // Size of the fmt body that follows: 2 + 2 + 4 + 4 + 2 + 2 bytes.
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
        // Six bytes follow a stated size of 5. RIFF chunks start at even offsets, and the pad byte
        // is not counted.
        out.insert(out.end(), {'I', 'N', 'F', 'O', 'x', 0});
    }
    Put(out, "data");
    Put32(out, w.frames * block);
    for (uint32_t i = 0; i < w.frames * block; ++i) out.push_back(uint8_t(i * 7));
    // The size leaves out the RIFF tag and the size field itself.
    uint32_t riff = static_cast<uint32_t>(out.size() - 8);
    std::memcpy(&out[4], &riff, 4);
    return out;
}

}  // namespace testsupport
