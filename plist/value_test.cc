#include "plist/value.h"

#include <gtest/gtest.h>

#include <compare>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ravlin::plist {
namespace {

// Each string is held in place or on the heap by its size alone; whichever,
// it gives back the very bytes it was made from, copies and moves as a
// std::string would and leaves an empty string behind a move.
TEST(PlistStrings, HoldAnyBytesInPlaceOrOnTheHeap) {
  static const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"one byte", "a"},
      {"15 bytes, the most held in place", std::string(15, 'x')},
      {"15 bytes of 0xFF", std::string(15, '\xFF')},
      {"16 bytes, the fewest on the heap", std::string(16, 'y')},
      {"long", std::string(1000, 'z') + "end"},
      {"NUL inside, in place", std::string("a\0b", 3)},
      {"NUL only", std::string(1, '\0')},
      {"NUL inside, on the heap", std::string("abcdefgh\0ijklmnopq", 18)},
      {"WTF-8 lone surrogate", "\xED\xA0\x80"},
  };
  const String shortOther("short");
  const String longOther(std::string(40, 'o'));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string_view text = c.text;
    const String s(text);
    EXPECT_EQ(s.size(), text.size());
    EXPECT_EQ(s.empty(), text.empty());
    ASSERT_NE(s.data(), nullptr);
    EXPECT_EQ(std::memcmp(s.data(), text.data(), text.size()), 0);
    EXPECT_EQ(std::string_view(s), text);
    EXPECT_EQ(s.str(), c.text);
    EXPECT_TRUE(s == text);
    EXPECT_TRUE(s == c.text);
    EXPECT_TRUE(text == s);
    EXPECT_TRUE(c.text == s);
    EXPECT_TRUE(String(c.text) == s);
    EXPECT_EQ(s <=> text, std::strong_ordering::equal);

    String copy(s);
    EXPECT_TRUE(copy == s);
    if (text.size() > String::kInPlace) {
      EXPECT_NE(copy.data(), s.data());  // deep
    }
    String moved(std::move(copy));
    EXPECT_TRUE(moved == text);
    EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): what a move leaves
    EXPECT_TRUE(copy == "");

    for (const String* other : {&shortOther, &longOther}) {
      String assigned(*other);
      assigned = s;
      EXPECT_TRUE(assigned == text);
      String taken(*other);
      String source(s);
      taken = std::move(source);
      EXPECT_TRUE(taken == text);
      EXPECT_TRUE(source.empty());  // NOLINT(bugprone-use-after-move)
      source = *other;              // a moved-from string takes a new value
      EXPECT_TRUE(source == *other);
    }

    String self(s);
    String& alias = self;
    self = alias;
    EXPECT_TRUE(self == text);
    self = std::move(alias);
    EXPECT_TRUE(self == text);
  }
}

// Strings order as their bytes do, NUL and bytes above 0x7F included, and
// the same against every form of text they are compared with.
TEST(PlistStrings, CompareAsTheirBytes) {
  static const struct {
    const char* name;
    std::string a;
    std::string b;
  } cases[] = {
      {"prefix first", "abc", "abcd"},
      {"first differing byte", "abc", "abd"},
      {"NUL after the end", "a", std::string("a\0", 2)},
      {"NUL before a letter", std::string("a\0z", 3), "aa"},
      {"a high byte is greater", "a~", "a\xC3\xA9"},
      {"in place before heap", std::string(15, 'k'), std::string(16, 'k')},
      {"heap before in place", std::string(20, 'a'), "b"},
      {"both on the heap", std::string(30, 'q') + "a", std::string(30, 'q') + "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const String a(c.a);
    const String b(c.b);
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(a == std::string_view(c.b));
    EXPECT_FALSE(a == c.b);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b > a);
    EXPECT_TRUE(a < std::string_view(c.b));
    EXPECT_TRUE(a < c.b);
    EXPECT_TRUE(c.b > a);
    EXPECT_EQ(a <=> b, std::string_view(c.a) <=> std::string_view(c.b));
  }
  // A C string ends at its NUL, as std::string's comparisons have it.
  EXPECT_TRUE(String("abc") == "abc");
  EXPECT_FALSE(String(std::string("abc\0", 4)) == "abc");
  EXPECT_TRUE(String("abc") < "abd");
  EXPECT_TRUE(String("abd") > "abc");
}

Snapshot snapshotOf(std::string bytes) {
  return std::make_shared<const std::string>(std::move(bytes));
}

// Slices of one read point into it and share it; they compare by their
// bytes whatever they come from.
TEST(PlistData, SlicesShareTheSnapshotAndCompareByBytes) {
  const Snapshot snapshot = snapshotOf("..abcabc..");
  const auto* start = reinterpret_cast<const unsigned char*>(snapshot->data());
  const Data whole(snapshot);
  EXPECT_EQ(whole.data(), start);
  EXPECT_EQ(whole.view(), *snapshot);

  static const struct {
    const char* name;
    std::size_t offset;
    std::size_t size;
    std::string bytes;
  } cases[] = {
      {"from the start", 0, 2, ".."},
      {"inside", 2, 3, "abc"},
      {"to the end", 5, 5, "abc.."},
      {"empty", 4, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Data slice = whole.slice(c.offset, c.size);
    EXPECT_EQ(slice.size(), c.size);
    EXPECT_EQ(slice.view(), c.bytes);
    EXPECT_EQ(slice.bytes(), std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end()));
    ASSERT_NE(slice.data(), nullptr);
    if (c.size > 0) {
      EXPECT_EQ(slice.data(), start + c.offset);
    }
    const Data copy = slice;  // NOLINT(performance-unnecessary-copy-initialization): copies share
    EXPECT_EQ(copy.data(), slice.data());
    EXPECT_TRUE(copy == slice);
    EXPECT_TRUE(slice == Data(std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end())));
  }

  // The same bytes at two places are equal; other bytes of the same size
  // are not.
  EXPECT_TRUE(whole.slice(2, 3) == whole.slice(5, 3));
  EXPECT_FALSE(whole.slice(2, 3) == whole.slice(3, 3));
  EXPECT_FALSE(whole.slice(2, 3) == whole.slice(2, 4));
  // A slice of a slice is counted from where the first starts.
  EXPECT_EQ(whole.slice(2, 6).slice(3, 2).view(), "ab");
  EXPECT_EQ(whole.slice(2, 6).slice(3, 2).data(), start + 5);
}

// A slice keeps the bytes of its read after the snapshot, the whole value
// and every other slice are gone.
TEST(PlistData, ASliceOutlivesEverythingElseOfItsRead) {
  Snapshot snapshot = snapshotOf(std::string(100, 'r') + "kept");
  std::weak_ptr<const std::string> watch = snapshot;
  Data kept;
  {
    const Data whole(std::move(snapshot));
    kept = whole.slice(100, 4);
    const Data other = whole.slice(0, 10);
    EXPECT_EQ(other.view(), std::string(10, 'r'));
  }
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(kept.view(), "kept");
  kept = Data();
  EXPECT_TRUE(watch.expired());
}

// Text read from a snapshot is held in place when short and a slice of the
// snapshot when long; either way it is the same string as one made from
// its bytes, and a slice keeps the snapshot as data does.
TEST(PlistStrings, LongTextOfASnapshotIsASliceOfIt) {
  const std::string bytes = "head" + std::string(15, 'a') + std::string(40, 'b') + "tail";
  Snapshot snapshot = snapshotOf(bytes);
  std::weak_ptr<const std::string> watch = snapshot;
  const auto* start = snapshot->data();
  static const struct {
    const char* name;
    std::size_t offset;
    std::size_t size;
    bool sliced;
  } cases[] = {
      {"15 bytes, held in place", 4, 15, false},
      {"16 bytes", 4, 16, true},
      {"40 bytes", 19, 40, true},
      {"nothing", 10, 0, false},
  };
  String kept;
  {
    const Data whole(std::move(snapshot));
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const String text(whole, c.offset, c.size);
      EXPECT_EQ(text.view(), bytes.substr(c.offset, c.size));
      EXPECT_EQ(text.sliced(), c.sliced);
      EXPECT_EQ(text.data() == start + c.offset, c.sliced);
      EXPECT_TRUE(text == String(bytes.substr(c.offset, c.size)));
      String copy = text;
      EXPECT_EQ(copy.sliced(), c.sliced);
      EXPECT_EQ(copy.view(), text.view());
      String moved = std::move(copy);
      EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): what a move leaves
      EXPECT_EQ(moved.view(), text.view());
      copy = moved;
      EXPECT_EQ(copy.view(), text.view());
    }
    kept = String(whole.slice(19, 44), 0, 44);
  }
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(kept.view(), std::string(40, 'b') + "tail");
  kept = String("short");
  EXPECT_TRUE(watch.expired());
}

// An array in a value is its own: a copy changes apart from it, and one
// moved from reads as an empty array. Assigning a value from inside its
// own array copies before the array goes.
TEST(PlistValues, ArraysCopyDeepAndMoveToEmpty) {
  Value original(Array{Value("a"), Value(Array{Value::integer(1), Value::integer(2)})});
  Value copy = original;
  copy.asArray()->push_back(Value("b"));
  (*copy.asArray())[1].asArray()->clear();
  ASSERT_NE(original.asArray(), nullptr);
  EXPECT_EQ(original.asArray()->size(), 2u);
  EXPECT_EQ((*original.asArray())[1].asArray()->size(), 2u);
  EXPECT_FALSE(copy == original);

  Value moved = std::move(copy);
  EXPECT_EQ(moved.asArray()->size(), 3u);
  ASSERT_EQ(copy.kind(), Kind::kArray);  // NOLINT(bugprone-use-after-move): what a move leaves
  ASSERT_NE(std::as_const(copy).asArray(), nullptr);
  EXPECT_TRUE(std::as_const(copy).asArray()->empty());
  EXPECT_TRUE(copy == Value(Array{}));
  copy.asArray()->push_back(Value("again"));
  EXPECT_EQ(copy, Value(Array{Value("again")}));

  Value nested = original;
  nested = (*nested.asArray())[1];
  EXPECT_EQ(nested, Value(Array{Value::integer(1), Value::integer(2)}));
  Value inner = original;
  inner = std::move((*inner.asArray())[1]);
  EXPECT_EQ(inner, Value(Array{Value::integer(1), Value::integer(2)}));
}

// Reals are equal by value whatever their widths, and equal values hash
// alike, so that a record read with a 32-bit real pairs with the same record
// read back from text.
TEST(PlistReals, AreEqualByValueAndHashAlike) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  static const struct {
    const char* name;
    Real a;
    Real b;
    bool equal;
  } cases[] = {
      {"32 and 64 bits of one value", {64.0, true}, {64.0, false}, true},
      {"a widened 32-bit fraction",
       {static_cast<double>(0.1f), true},
       {static_cast<double>(0.1f), false},
       true},
      {"the fraction it rounds", {static_cast<double>(0.1f), true}, {0.1, false}, false},
      {"zero and minus zero", {0.0, false}, {-0.0, true}, true},
      {"a NaN and itself", {nan, true}, {nan, false}, true},
      {"a NaN and a number", {nan, false}, {0.0, false}, false},
      {"two values", {48.0, true}, {64.0, true}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Value(c.a) == Value(c.b), c.equal);
    if (c.equal) {
      EXPECT_EQ(hashValue(Value(c.a)), hashValue(Value(c.b)));
    }
    Dictionary x;
    x.set("size", Value(c.a));
    Dictionary y;
    y.set("size", Value(c.b));
    EXPECT_EQ(Value(x) == Value(y), c.equal) << "in a record";
    if (c.equal) {
      EXPECT_EQ(hashValue(Value(x)), hashValue(Value(y)));
    }
  }
}

// A literal 0 or a null pointer is no string: taking one as a value, a key
// or a string must not compile, where it would read through a null pointer.
template <class T>
concept TakesLiteralZero = requires {
  T(0);
};
template <class T>
concept TakesNull = requires {
  T(nullptr);
};
template <class D>
concept SetsLiteralZero = requires(D d) {
  d.set("k", 0);
};
static_assert(!TakesLiteralZero<Value> && !TakesLiteralZero<String> && !TakesLiteralZero<Key>);
static_assert(!TakesNull<Value> && !TakesNull<String> && !TakesNull<Key>);
static_assert(!SetsLiteralZero<Dictionary>);
// The concepts hold where the expression compiles, so the checks above can fail.
static_assert(TakesLiteralZero<std::int64_t> && TakesNull<const char*> && TakesLiteralZero<Value (*)()>);

}  // namespace
}  // namespace ravlin::plist
