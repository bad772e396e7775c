// The sample's randomness: splitmix64, so one seed gives the same BBS on
// every host and every build.
#pragma once

#include <cstdint>

struct SAMPLE_RANDOM {
  uint64_t state;
};

inline uint64_t next_random(SAMPLE_RANDOM& random) {
  uint64_t z = (random.state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// 0 .. bound - 1 (bound > 0).
inline int random_below(SAMPLE_RANDOM& random, int bound) {
  return int(next_random(random) % uint64_t(bound));
}

// A stream of its own for each user, so user n is the same whatever the count.
inline SAMPLE_RANDOM random_for(uint64_t seed, uint64_t stream) {
  SAMPLE_RANDOM random{seed * 0x2545F4914F6CDD1Dull + stream};
  next_random(random);
  return random;
}
