// The binary writer against a plain one, byte for byte, and its sharing
// table against contents chosen to share one hash.
#include "plist/codec.h"
#include "plist/hash.h"
#include "tests/support/plain_bplist.h"
#include "tests/support/sample_dock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace ravlin::plist {
namespace {

using testing::PlainBplistWriter;

// A value of every kind, with scalars drawn from small pools so that equal
// ones meet often (shared objects), nested a few levels.
Value randomValue(std::mt19937_64& random, int depth) {
  static const char* const kTexts[] = {"",
                                       "a",
                                       "file-label",
                                       "Caf\xC3\xA9",
                                       "\xED\xA0\x80",
                                       "\xF0\x9F\x98\x80 x",
                                       "fifteen bytes..",
                                       "sixteen bytes..."};
  const auto pick = [&random](std::uint64_t n) { return static_cast<std::size_t>(random() % n); };
  const std::size_t kind = pick(depth >= 4 ? 9 : 11);
  switch (kind) {
    case 0:
      return Value(String(kTexts[pick(std::size(kTexts))]));
    case 1:
      return Value::integer(static_cast<std::int64_t>(pick(300)) - 20);
    case 2:
      return Value(Integer::fromUnsigned(std::numeric_limits<std::uint64_t>::max() - pick(2)));
    case 3:
      return Value(Real{static_cast<double>(pick(4)) / 4, pick(2) == 0});
    case 4:
      return Value(Real{pick(2) == 0 ? std::numeric_limits<double>::quiet_NaN() : -0.0, pick(2) == 0});
    case 5:
      return Value::boolean(pick(2) == 0);
    case 6:
      return Value(Date{static_cast<double>(pick(3)) * 1e8});
    case 7:
      return Value(Data(std::vector<std::uint8_t>(pick(20), static_cast<std::uint8_t>(pick(3)))));
    case 8:
      return Value(Uid{pick(2) == 0 ? pick(300) : 0x1'0000'0000u});
    case 9: {
      Array array(pick(20));
      for (Value& element : array) element = randomValue(random, depth + 1);
      return Value(std::move(array));
    }
    default: {
      Dictionary dictionary;
      const std::size_t n = pick(18);
      for (std::size_t i = 0; i < n; ++i)
        dictionary.append(kTexts[pick(std::size(kTexts))], randomValue(random, depth + 1));
      return Value(std::move(dictionary));
    }
  }
}

std::string written(const Value& value, std::uint64_t seed, WriteCounts* counts = nullptr) {
  std::string out;
  const Status status = writeBinary(
      value,
      [&out](std::string_view piece) {
        out.append(piece);
        return true;
      },
      seed, counts);
  EXPECT_TRUE(status.ok()) << status.message();
  return out;
}

TEST(PlistBinaryWriter, WritesWhatThePlainWriterWrites) {
  Array wide;
  for (int i = 0; i < 70000; ++i) wide.push_back(Value::integer(i % 40000));
  const struct {
    const char* name;
    Value value;
  } fixed[] = {
      {"a sample Dock", testing::sampleDock(60)},
      {"a scalar alone", Value("top")},
      {"an empty dictionary", Value(Dictionary())},
      {"references past 16 bits", Value(std::move(wide))},
  };
  for (const auto& c : fixed) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(written(c.value, processHashSeed()) == PlainBplistWriter::write(c.value));
  }
  for (std::uint64_t seed = 0; seed < 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 random(seed);
    const Value value = randomValue(random, 0);
    const std::string plain = PlainBplistWriter::write(value);
    ASSERT_TRUE(written(value, processHashSeed()) == plain);
    // The table's seed changes where contents go, never the bytes.
    ASSERT_TRUE(written(value, seed * 0x9E3779B97F4A7C15u) == plain);
  }
}

// n 16-byte data values that all share one hash of the writer's table
// under seed 0: the second word undoes what the first did to it.
Array collidingData(std::size_t n) {
  Array values;
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint64_t first = i;
    const std::uint64_t last = mixWord(first, 0) ^ 0x1234;
    std::vector<std::uint8_t> bytes(16);
    std::memcpy(bytes.data(), &first, 8);
    std::memcpy(bytes.data() + 8, &last, 8);
    // Each twice, so that the sketch lets every one through to the table.
    values.emplace_back(Data(bytes));
    values.emplace_back(Data(bytes));
  }
  return values;
}

// Under a seed the file was made for, every content probes past all the
// others (the counts show it); under the process's seed the same file takes
// a few probes a content, and both give the plain writer's bytes.
TEST(PlistBinaryWriter, ContentsSolvedForOneSeedCostLinearProbesUnderAnother) {
  constexpr std::size_t kValues = 3000;
  const Value file(collidingData(kValues));
  const std::string plain = PlainBplistWriter::write(file);
  WriteCounts known;
  EXPECT_TRUE(written(file, 0, &known) == plain);
  EXPECT_GT(known.probes, kValues * kValues / 4) << "the fixture no longer collides: the test shows nothing";
  WriteCounts unknown;
  EXPECT_TRUE(written(file, processHashSeed(), &unknown) == plain);
  EXPECT_LT(unknown.probes, 8 * kValues);
}

// A sink that refuses is told apart from the writer's own failures, and is
// handed nothing more.
TEST(PlistBinaryWriter, SaysWhatFailed) {
  int pieces = 0;
  const Status refused = writeBinary(testing::sampleDock(3), [&pieces](std::string_view) {
    ++pieces;
    return false;
  });
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.message(), "binary property list: the output refused a piece");
  EXPECT_EQ(pieces, 1) << "pieces were handed on after a refusal";
}

}  // namespace
}  // namespace ravlin::plist
