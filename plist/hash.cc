#include "plist/hash.h"

#include <bit>
#include <cstring>
#include <random>

namespace ravlin::plist {

std::uint64_t processHashSeed() {
  static const std::uint64_t seed = [] {
    std::random_device source;
    return std::uint64_t{source()} << 32 ^ source();
  }();
  return seed;
}

// Four words at a time in independent lanes, so that a long data value is
// not one chain of multiplications.
std::uint64_t hashBytes(std::string_view bytes, std::uint64_t seed) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
  auto word = [&bytes](std::size_t at) {
    std::uint64_t w = 0;
    std::memcpy(&w, bytes.data() + at, 8);
    return w;
  };
  std::uint64_t lanes[4] = {seed, seed ^ 1, seed ^ 2, bytes.size() ^ std::rotl(seed, 32)};
  std::size_t i = 0;
  for (; i + 32 <= bytes.size(); i += 32) {
    for (std::size_t k = 0; k < 4; ++k) lanes[k] = (std::rotl(lanes[k], 5) ^ word(i + 8 * k)) * kMultiplier;
  }
  for (; i + 8 <= bytes.size(); i += 8) lanes[0] = (std::rotl(lanes[0], 5) ^ word(i)) * kMultiplier;
  std::uint64_t tail = 0;
  if (i < bytes.size()) std::memcpy(&tail, bytes.data() + i, bytes.size() - i);
  std::uint64_t h = (std::rotl(lanes[1], 5) ^ tail) * kMultiplier;
  h ^= std::rotl(lanes[0], 17) ^ std::rotl(lanes[2], 31) ^ std::rotl(lanes[3], 47);
  return mixWord(h, seed);
}

}  // namespace ravlin::plist
