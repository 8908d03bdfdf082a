// The one pseudo-random sequence of the story: Rnd, the weather and the shake effect draw from
// it in turn. It is the classic linear-congruential generator of the C runtime the scripts were
// written against (state = state * 214013 + 2531011, output bits 16..30, seed 1), written out
// here because the C library of this platform produces a different sequence.
#pragma once

#include <cstdint>

namespace tessaroy {

class CRandom {
public:
    static constexpr int32_t kMax = 32767;

    explicit CRandom(uint32_t seed = 1) : m_state(seed) {}
    // The next number, 0..32767.
    int32_t Next() {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int32_t>((m_state >> 16) & 0x7FFF);
    }
    void Seed(uint32_t seed) { m_state = seed; }
    uint32_t State() const { return m_state; }

private:
    uint32_t m_state;
};

// The shared sequence (never reseeded by the engine itself).
CRandom& StoryRandom();
// Shorthand for StoryRandom().Next().
inline int32_t Rand() {
    return StoryRandom().Next();
}

}  // namespace tessaroy
