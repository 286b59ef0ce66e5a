/*
 * Turns 32-bit draws into integers and floats, with one state shared by the whole process. A draw
 * comes from the injected source while one is set, otherwise from the xorshift generator, which
 * starts from a random_device seed. Calling InitState first makes the built-in sequence
 * repeatable.
 */
#include "engine/Random.h"

#include <random>

namespace engine {
namespace {

struct Xorshift128 {
    uint32_t x = 0, y = 0, z = 0, w = 0;
    void Seed(uint32_t seed) {
        // The usual Mersenne-Twister initialisation spreads one seed over the four words.
        x = seed;
        // The + 1 rules out an all-zero state, from which xorshift would return 0 forever: seed 0
        // gives y = 1.
        y = x * 1812433253u + 1;
        z = y * 1812433253u + 1;
        w = z * 1812433253u + 1;
    }
    uint32_t Next() {
        uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        return w = w ^ (w >> 19) ^ t ^ (t >> 8);
    }
};

struct RandomState {
    Xorshift128 generator;
    std::function<uint32_t()> source;
    RandomState() { generator.Seed(std::random_device{}()); }
};

RandomState& State() {
    static RandomState state;
    return state;
}

uint32_t Draw() {
    auto& s = State();
    return s.source ? s.source() : s.generator.Next();
}

}  // namespace

int Random::Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    // Multiply-shift maps the draw onto the span without the bias of a modulo.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
    // Range(0, 10) with draw 0x80000000 gives (2^31 * 10) >> 32 = 5, and the largest draw gives 9.
    return static_cast<int>(min + static_cast<int64_t>((Draw() * span) >> 32));
}

float Random::Range(float min, float max) { return min + (max - min) * value(); }

// Dividing by the largest draw rather than by 2^32 lets the result reach 1.
float Random::value() { return static_cast<float>(Draw() / 4294967295.0); }

void Random::InitState(int seed) {
    auto& s = State();
    s.source = nullptr;
    s.generator.Seed(static_cast<uint32_t>(seed));
}

void Random::SetSource(std::function<uint32_t()> source) { State().source = std::move(source); }

}  // namespace engine
