#include "engine/Crc32.h"

#include <array>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VQ_CRC32_CLMUL 1
#endif

namespace engine {
namespace {

using Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Tables MakeTables() {
    Tables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    for (size_t s = 1; s < 8; ++s)
        for (size_t i = 0; i < 256; ++i) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xff];
    return t;
}

constexpr Tables kTables = MakeTables();

// Slicing by eight on the inverted register (no start or end inversion here).
uint32_t TableUpdate(uint32_t c, const uint8_t* p, size_t n) {
    const auto& t = kTables;
    while (n >= 8) {
        uint32_t lo = c ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        c = t[7][lo & 0xff] ^ t[6][(lo >> 8) & 0xff] ^ t[5][(lo >> 16) & 0xff] ^ t[4][lo >> 24] ^ t[3][p[4]] ^
            t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
        p += 8;
        n -= 8;
    }
    while (n--) c = t[0][(c ^ *p++) & 0xff] ^ (c >> 8);
    return c;
}

#ifdef VQ_CRC32_CLMUL
#define VQ_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))

VQ_CLMUL_TARGET inline __m128i Load(const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); }

// x * k folded forward by the distance k stands for, added to the next block.
VQ_CLMUL_TARGET inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// 128 bits left after folding, plus the 16-byte blocks still to add, down to the CRC register.
VQ_CLMUL_TARGET uint32_t Reduce(__m128i x1, const uint8_t* p, size_t n) {
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i k5k0 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
    for (; n >= 16; p += 16, n -= 16) x1 = Fold(x1, k3k4, Load(p));
    // 128 -> 64 bits, 64 -> 32 bits, then Barrett.
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(k3k4, x1, 0x01), _mm_srli_si128(x1, 8));
    __m128i x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k5k0, 0x00), x2);
    x2 = x1;
    x1 = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), poly, 0x10);
    x1 = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), poly, 0x00);
    return uint32_t(_mm_extract_epi32(_mm_xor_si128(x1, x2), 1));
}

// Folds four 128-bit lanes over 64-byte blocks (Intel's "Fast CRC Computation Using
// PCLMULQDQ"). The constants are x^(d+32) and x^(d-32) mod P, bit-reflected, for a fold
// distance of d bits. Needs n >= 64 and a multiple of 16.
VQ_CLMUL_TARGET uint32_t ClmulUpdate(uint32_t c, const uint8_t* p, size_t n) {
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(int(c)));
    __m128i x2 = Load(p + 16), x3 = Load(p + 32), x4 = Load(p + 48);
    for (p += 64, n -= 64; n >= 64; p += 64, n -= 64) {
        x1 = Fold(x1, k1k2, Load(p));
        x2 = Fold(x2, k1k2, Load(p + 16));
        x3 = Fold(x3, k1k2, Load(p + 32));
        x4 = Fold(x4, k1k2, Load(p + 48));
    }
    x1 = Fold(x1, k3k4, x2);
    x1 = Fold(x1, k3k4, x3);
    x1 = Fold(x1, k3k4, x4);
    return Reduce(x1, p, n);
}

#define VQ_CLMUL512_TARGET __attribute__((target("pclmul,sse4.1,avx512f,vpclmulqdq")))

VQ_CLMUL512_TARGET inline __m512i Load512(const uint8_t* q) { return _mm512_loadu_si512(q); }

// Each of the four 128-bit parts gets the same pair of constants.
VQ_CLMUL512_TARGET inline __m512i Broadcast(long long hi, long long lo) {
    return _mm512_set_epi64(hi, lo, hi, lo, hi, lo, hi, lo);
}

VQ_CLMUL512_TARGET inline __m512i Fold512(__m512i x, __m512i k, __m512i next) {
    return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x, k, 0x00), _mm512_clmulepi64_epi128(x, k, 0x11), next,
                                     0x96);
}

// The same folding with four 512-bit lanes over 256-byte blocks, where the processor has
// 512-bit carry-less multiplication. Needs n >= 256 and a multiple of 16.
VQ_CLMUL512_TARGET uint32_t Clmul512Update(uint32_t c, const uint8_t* p, size_t n) {
    const __m512i k2048 = Broadcast(0x01322d1430, 0x011542778a);
    const __m512i k512 = Broadcast(0x01c6e41596, 0x0154442bd4);
    __m512i z0 = _mm512_xor_si512(Load512(p), _mm512_castsi128_si512(_mm_cvtsi32_si128(int(c))));
    __m512i z1 = Load512(p + 64), z2 = Load512(p + 128), z3 = Load512(p + 192);
    for (p += 256, n -= 256; n >= 256; p += 256, n -= 256) {
        z0 = Fold512(z0, k2048, Load512(p));
        z1 = Fold512(z1, k2048, Load512(p + 64));
        z2 = Fold512(z2, k2048, Load512(p + 128));
        z3 = Fold512(z3, k2048, Load512(p + 192));
    }
    z0 = Fold512(z0, k512, z1);
    z0 = Fold512(z0, k512, z2);
    z0 = Fold512(z0, k512, z3);
    // The four 128-bit parts of z0 lie 384, 256 and 128 bits before the last one.
    const __m128i k384 = _mm_set_epi64x(0x0174359406, 0x003db1ecdc);
    const __m128i k256 = _mm_set_epi64x(0x015a546366, 0x00f1da05aa);
    const __m128i k128 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    alignas(64) uint8_t parts[64];
    _mm512_store_si512(parts, z0);
    __m128i x = Load(parts + 48);
    x = Fold(Load(parts), k384, x);
    x = Fold(Load(parts + 16), k256, x);
    x = Fold(Load(parts + 32), k128, x);
    return Reduce(x, p, n);
}

bool HasClmul() {
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return has;
}

bool HasClmul512() {
    static const bool has = HasClmul() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq");
    return has;
}
#endif

}  // namespace

uint32_t Crc32Portable(uint32_t crc, const void* data, size_t size) {
    return ~TableUpdate(~crc, static_cast<const uint8_t*>(data), size);
}

uint32_t Crc32(uint32_t crc, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    uint32_t c = ~crc;
#ifdef VQ_CRC32_CLMUL
    if (size >= 64 && HasClmul()) {
        size_t bulk = size & ~size_t(15);
        c = bulk >= 256 && HasClmul512() ? Clmul512Update(c, p, bulk) : ClmulUpdate(c, p, bulk);
        p += bulk;
        size -= bulk;
    }
#endif
    return ~TableUpdate(c, p, size);
}

}  // namespace engine
