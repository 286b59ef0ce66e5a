#pragma once
// The 128-bit content hash of a bundle file (XXH128) and its text form: 32 lower-case hex
// digits, high half first, which is what the manifest and "Build/assetsHash" print.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <xxhash.h>

namespace engine {

struct Hash128 {
    uint64_t high = 0;
    uint64_t low = 0;

    static Hash128 Of(const void* data, size_t size) {
        XXH128_hash_t h = XXH3_128bits(data, size);
        return {h.high64, h.low64};
    }

    std::string ToString() const {
        static const char digits[] = "0123456789abcdef";
        std::string s(32, '0');
        for (int i = 0; i < 16; ++i) {
            s[15 - i] = digits[(high >> (4 * i)) & 0xf];
            s[31 - i] = digits[(low >> (4 * i)) & 0xf];
        }
        return s;
    }

    // Exactly 32 hex digits (either case); anything else is none.
    static std::optional<Hash128> Parse(std::string_view text) {
        if (text.size() != 32) return std::nullopt;
        Hash128 h;
        for (size_t i = 0; i < 32; ++i) {
            char c = text[i];
            uint64_t d;
            if (c >= '0' && c <= '9') d = uint64_t(c - '0');
            else if (c >= 'a' && c <= 'f') d = uint64_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') d = uint64_t(c - 'A' + 10);
            else return std::nullopt;
            uint64_t& half = i < 16 ? h.high : h.low;
            half = (half << 4) | d;
        }
        return h;
    }

    bool IsZero() const { return high == 0 && low == 0; }
    bool operator==(const Hash128&) const = default;
};

// Streams a file's bytes through XXH128 without holding them all.
class Hash128Stream {
public:
    Hash128Stream() : state_(XXH3_createState()) { XXH3_128bits_reset(state_); }
    ~Hash128Stream() { XXH3_freeState(state_); }
    Hash128Stream(const Hash128Stream&) = delete;
    Hash128Stream& operator=(const Hash128Stream&) = delete;
    void Update(const void* data, size_t size) { XXH3_128bits_update(state_, data, size); }
    Hash128 Digest() const {
        XXH128_hash_t h = XXH3_128bits_digest(state_);
        return {h.high64, h.low64};
    }

private:
    XXH3_state_t* state_;
};

}  // namespace engine
