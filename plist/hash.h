// Hashes keyed with a seed that a file cannot know, for the tables that a
// file's contents fill: contents chosen to share one hash under a fixed
// function would make every walk over them quadratic.
#pragma once

#include <cstdint>
#include <string_view>

namespace ravlin::plist {

// Drawn once a process from the system's random source.
std::uint64_t processHashSeed();

// A keyed mix of one word: a bijection for each seed (the finalizer of
// MurmurHash3 over word ^ seed), so words never meet, and which words meet
// once combined depends on the seed.
inline std::uint64_t mixWord(std::uint64_t word, std::uint64_t seed) {
  std::uint64_t h = word ^ seed;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDu;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53u;
  return h ^ (h >> 33);
}

// A fast keyed hash of bytes: every bit of the result depends on every bit
// of the input and of the seed.
std::uint64_t hashBytes(std::string_view bytes, std::uint64_t seed);

}  // namespace ravlin::plist
