// The simulation's random numbers: a small generator whose sequence depends only on the
// seed, the same with every compiler and standard library (std::*_distribution is not).
#ifndef KEZTRACE2_TOOLS_KEZ_DEMO_SEEDED_RANDOM_H
#define KEZTRACE2_TOOLS_KEZ_DEMO_SEEDED_RANDOM_H

#include <cstdint>

class SeededRandom {
public:
    explicit SeededRandom(uint64_t seed) : m_state(seed) {}

    // splitmix64.
    uint64_t Next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // A whole number from lo to hi, both included.
    uint32_t Between(uint32_t lo, uint32_t hi) {
        return lo + static_cast<uint32_t>(Next() % (static_cast<uint64_t>(hi) - lo + 1));
    }

    // True with the given chance in parts per million.
    bool Chance(uint32_t partsPerMillion) { return Next() % 1000000 < partsPerMillion; }

private:
    uint64_t m_state;
};

#endif
