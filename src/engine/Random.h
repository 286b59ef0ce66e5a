#pragma once
// The random source: a seeded xorshift128 generator, or any 32-bit source a test injects.
#include <cstdint>
#include <functional>

namespace engine {

class Random {
public:
    // Uniform in [min, maxExclusive); min when the range is empty.
    static int Range(int min, int maxExclusive);
    // Uniform in [min, max], both ends included.
    static float Range(float min, float max);
    // Uniform in [0, 1], both ends included.
    static float value();
    // Seeds the built-in generator and makes it the source again.
    static void InitState(int seed);
    // Every draw takes one call of `source`; an empty function restores the built-in generator.
    static void SetSource(std::function<uint32_t()> source);

    template <class V> static void Describe(V& v) {
        v.StaticMethod("Range", static_cast<int (*)(int, int)>(&Random::Range));
        v.StaticMethod("Range", static_cast<float (*)(float, float)>(&Random::Range));
        v.StaticProperty("value", &Random::value, nullptr);
        v.StaticMethod("InitState", &Random::InitState);
    }
};

}  // namespace engine
