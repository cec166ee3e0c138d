#include "show/dry_run.h"

#include "plist/hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace ravlin {
namespace {

using plist::Value;

std::uint64_t inverseOdd(std::uint64_t a) {
  std::uint64_t x = a;  // Newton's iteration: each step doubles the bits that are right
  for (int i = 0; i < 6; ++i) x *= 2 - a * x;
  return x;
}

// The word that plist::mixWord takes to y under seed.
std::uint64_t unmix(std::uint64_t y, std::uint64_t seed) {
  y ^= y >> 33;
  y *= inverseOdd(0xC4CEB9FE1A85EC53u);
  y ^= y >> 33;
  y *= inverseOdd(0xFF51AFD7ED558CCDu);
  y ^= y >> 33;
  return y ^ seed;
}

// n distinct spacers whose records share one hash under seed 0: each holds
// two integers, the second solved so that the two entries' hashes sum to
// the same word in every record (the record's hash is a sum over its
// entries, so that key order does not change it). Tied to the value hash's
// form; the test below checks that they still meet.
plist::Array solvedSpacers(std::size_t n) {
  constexpr std::uint64_t kSeed = 0;
  constexpr std::uint64_t kIntegerSeed = kSeed ^ (std::uint64_t{3} << 56);
  const auto entry = [](std::string_view key, std::uint64_t integer) {
    return plist::mixWord(plist::hashBytes(key, kSeed) ^ plist::mixWord(integer, kIntegerSeed), kSeed);
  };
  plist::Array spacers;
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint64_t wanted = 0x5EED - entry("a", i);
    const std::uint64_t b = unmix(unmix(wanted, kSeed) ^ plist::hashBytes("b", kSeed), kIntegerSeed);
    plist::Dictionary data;
    data.append("file-label", Value(""));
    data.append("a", Value(plist::Integer::fromUnsigned(i)));
    data.append("b", Value(plist::Integer::fromUnsigned(b)));
    plist::Dictionary tile;
    tile.append("tile-data", Value(std::move(data)));
    tile.append("tile-type", Value("spacer-tile"));
    spacers.emplace_back(std::move(tile));
  }
  return spacers;
}

// Spacers solved for one seed are compared with every class before them
// under it (the count shows the fixture still meets), and a few times each
// under the process's seed, paired alike.
TEST(PairTiles, TilesSolvedForOneSeedCostLinearComparisonsUnderAnother) {
  constexpr std::size_t kTiles = 1000;
  const plist::Array before = solvedSpacers(kTiles);
  const plist::Array after(before.rbegin(), before.rend());
  std::size_t known = 0;
  const auto pairsKnown = pairTiles(before, after, &known, 0);
  EXPECT_GT(known, kTiles * kTiles / 8) << "the spacers no longer meet: the test shows nothing";
  std::size_t unknown = 0;
  const auto pairs = pairTiles(before, after, &unknown);
  EXPECT_LE(unknown, 2 * (before.size() + after.size()));
  EXPECT_EQ(pairs, pairsKnown);
  for (std::size_t i = 0; i < kTiles; ++i) ASSERT_EQ(pairs[i], kTiles - 1 - i) << i;
}

}  // namespace
}  // namespace ravlin
