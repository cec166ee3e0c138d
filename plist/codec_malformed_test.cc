// Inputs that must fail to parse, each quickly and without a crash.
#include "plist/codec.h"
#include "tests/support/raw_bplist.h"
#include "tests/support/sample_dock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ravlin::plist {
namespace {

using testing::RawBplist;
// Big-endian bytes of a number, in the width given: be(1, 4) is 00 00 00 01.
const auto be = RawBplist::bigEndian;

// n arrays, each holding the next; the last is empty.
std::string nestedBinary(int n) {
  // Object i is a one-element array (0xA1) whose reference names object i + 1, and 0xA0 is the
  // empty array at the end: n = 3 gives an array naming 1, an array naming 2 and an empty one. At
  // n = 100,000 both the object numbers and the offsets, some 500,000 bytes, are past what two
  // bytes hold, hence four for each.
  RawBplist raw;
  raw.refSize = 4;
  raw.offsetSize = 4;
  // append, not literal + string: GCC 12 gives a false -Wrestrict for the latter in this loop.
  for (int i = 0; i + 1 < n; ++i)
    raw.objects.push_back(std::string("\xA1").append(be(static_cast<std::uint64_t>(i + 1), 4)));
  raw.objects.push_back("\xA0");
  return raw.build();
}

// All the opening text comes first, then all the closing text. With the dictionary pair the
// innermost dictionary has a key and no value, so the expected "nested too deeply" also shows that
// depth is checked on the way down, before any element closes.
std::string nestedXml(int n, const char* open = "<array>", const char* close = "</array>") {
  std::string s = "<plist>";
  for (int i = 0; i < n; ++i) s += open;
  for (int i = 0; i < n; ++i) s += close;
  return s + "</plist>";
}

// Each level refers twice to the next: 2^levels values from a few hundred bytes.
std::string fanOutBinary(int levels, bool dictionaries) {
  // Object 0 is the key "k", objects 1 to levels are the containers and the one after them is the
  // string "x", so the top has to be object 1. At 60 levels the dictionaries alone take 60 * 5 =
  // 300 bytes, more than a one-byte offset reaches, while object numbers up to 61 still fit
  // one-byte references.
  RawBplist raw;
  raw.offsetSize = 2;
  raw.objects.push_back("\x51k");
  for (int i = 1; i <= levels; ++i) {
    const auto next = static_cast<std::uint64_t>(i + 1);
    // append, not literal + string: GCC 12 gives a false -Wrestrict for the latter.
    raw.objects.push_back(
        dictionaries
            ? std::string("\xD2").append(be(0, 1)).append(be(0, 1)).append(be(next, 1)).append(be(next, 1))
            : std::string("\xA2").append(be(next, 1)).append(be(next, 1)));
  }
  raw.objects.push_back("\x51x");
  raw.top = 1;
  return raw.build();
}

// One large string named by many references.
std::string sharedStringBinary() {
  // 0xAF says that the count follows, here as a two-byte integer (0x11). The list takes about
  // 125,000 bytes, but its values spelled out would take 30,000 * 65,536, nearly 2 GB.
  RawBplist raw;
  raw.refSize = 2;
  raw.offsetSize = 4;
  std::string array = "\xAF\x11" + be(30000, 2);
  for (int i = 0; i < 30000; ++i) array += be(1, 2);
  raw.objects = {array, "\x5F\x12" + be(65536, 4) + std::string(65536, 'a')};
  return raw.build();
}

// An array of n one-byte references to a single object: each a byte of the
// file, each a whole value in memory, and a copy of the object's heap bytes.
std::string oneObjectNamedOften(std::size_t n, const std::string& object) {
  // The reference bytes put object 1 more than a million bytes into the file when n is 1,000,000,
  // so offsets need more than two bytes.
  RawBplist raw;
  raw.offsetSize = 4;
  std::string array = "\xAF\x12" + be(n, 4);
  array.append(n, '\x01');
  raw.objects = {array, object};
  return raw.build();
}

std::string validSmallBinary() {
  return writeBinary(testing::sampleDock(3)).value();
}

// A tile of every kind but without bookmark data, so that flipping each of
// its bits stays quick.
Value smallDock() {
  // The values take different encodings: an accented string, a negative integer, a 32-bit real, a
  // date with a fraction, a UID above one byte and 2^64-1, which needs the 16-byte integer. XML
  // keeps the date only to the whole second, which does not matter here because the XML run checks
  // prefixes and compares no values.
  Dictionary data;
  data.append("file-label", Value("Caf\xC3\xA9"));
  data.append("file-mod-date", Value::integer(-1));
  data.append("size", Value(Real{48.0, true}));
  data.append("when", Value(Date{10.5}));
  data.append("id", Value(Uid{300}));
  data.append("book", Value(Data{{1, 2, 3}}));
  data.append("big", Value(Integer::fromUnsigned(~std::uint64_t{0})));
  Dictionary tile;
  tile.append("tile-data", Value(std::move(data)));
  tile.append("tile-type", Value("file-tile"));
  Dictionary dock;
  dock.append("persistent-apps", Value(Array{Value(std::move(tile)), Value::boolean(true)}));
  return Value(std::move(dock));
}

// fromEnd counts from 1, the last byte, and must not exceed the file's size. The trailer is the
// last 32 bytes, so 26 is its offset size at index 6, and 33 is the byte just before it, the end
// of the offset table.
std::string withTrailerByte(std::string file, std::size_t fromEnd, char value) {
  file[file.size() - fromEnd] = value;
  return file;
}

TEST(PlistMalformed, EveryHostileInputFails) {
  const std::string xmlHead = "<?xml version=\"1.0\"?>\n";
  const std::string small = validSmallBinary();
  static const struct {
    const char* name;
    std::string bytes;
    const char* why;  // in the error; "" for any reason
  } cases[] = {
      {"empty", "", "no element found"},
      {"magic only", "bplist00", "too short"},
      {"other binary version", "bplist01" + small.substr(8), "unsupported version"},
      {"truncated to the header and a byte", small.substr(0, 9), "too short"},
      {"last byte cut", small.substr(0, small.size() - 1), ""},
      {"half the file", small.substr(0, small.size() / 2), ""},
      {"trailer missing", small.substr(0, small.size() - 32), ""},
      {"100,000 levels of nesting, binary", nestedBinary(100000), "nested too deeply"},
      {"513 levels of nesting, binary", nestedBinary(513), "nested too deeply"},
      {"fan-out of arrays, 2^60 values", fanOutBinary(60, false), "shared references"},
      {"fan-out of dictionaries, 2^60 values", fanOutBinary(60, true), "shared references"},
      {"a 64 KiB string named 30,000 times", sharedStringBinary(), "shared references"},
      {"a million one-byte references to one 16-byte string",
       oneObjectNamedOften(1000000, "\x5F\x10\x10" + std::string(16, 'a')), "larger in memory"},
      // Each a value and the array's own vector, though the array is empty.
      {"a million one-byte references to one empty array", oneObjectNamedOften(1000000, "\xA0"),
       "larger in memory"},
      {"array that holds itself", RawBplist({"\xA1" + be(0, 1)}).build(), "cycle"},
      {"two arrays that hold each other", RawBplist({"\xA1\x01", "\xA1" + be(0, 1)}).build(), "cycle"},
      {"dictionary whose value is itself", RawBplist({"\xD1\x01" + be(0, 1), "\x51k"}).build(), "cycle"},
      {"dictionary whose key is itself", RawBplist({"\xD1" + be(0, 1) + "\x01", "\x09"}).build(), "cycle"},
      {"array count 2^62", RawBplist({"\xAF\x13" + be(std::uint64_t{1} << 62, 8)}).build(),
       "array runs past"},
      {"dictionary count 2^63", RawBplist({"\xDF\x13" + be(std::uint64_t{1} << 63, 8)}).build(),
       "dictionary runs past"},
      {"string count past the end", RawBplist({"\x5F\x12" + be(0xFFFFFFFF, 4) + "abc"}).build(),
       "string runs past"},
      {"UTF-16 count past the end", RawBplist({"\x6F\x13" + be(~std::uint64_t{0}, 8) + "ab"}).build(),
       "string runs past"},
      {"data count past the end",
       RawBplist({"\x4F\x10\x20"
                  "short"})
           .build(),
       "data runs past"},
      {"count marker that is not an integer", RawBplist({"\x5F\x22" + be(1, 4) + "a"}).build(),
       "malformed count"},
      {"count of 16 bytes", RawBplist({"\x5F\x14" + be(0, 8) + be(1, 8) + "a"}).build(), "malformed count"},
      {"object offset past the file", withTrailerByte(RawBplist({"\x09"}, 8).build(), 33, '\x7F'),
       "object offset out of range"},
      {"object offset into the offset table", RawBplist({"\x09"}, 1, 1).build().replace(9, 1, "\x09"),
       "object offset out of range"},
      {"offset table offset 2^64-1",
       RawBplist({"\x09"}, 1, 1, 0).build().replace(9 + 1 + 24, 8, be(~std::uint64_t{0}, 8)),
       "offset table out of range"},
      {"offset table inside the header",
       [] {
         RawBplist r({"\x09"});
         r.tableOffset = 3;
         return r.build();
       }(),
       "offset table out of range"},
      {"object count 2^63",
       [] {
         RawBplist r({"\x09"});
         r.objectCount = std::uint64_t{1} << 63;
         return r.build();
       }(),
       "object count"},
      {"no objects",
       [] {
         RawBplist r({"\x09"});
         r.objectCount = 0;
         return r.build();
       }(),
       "no objects"},
      {"top object past the count", RawBplist({"\x09"}, 1, 1, 5).build(), "top object"},
      {"offset size 0", RawBplist({"\x09"}, 0, 1).build(), "offset size"},
      {"offset size 9", withTrailerByte(RawBplist({"\x09"}).build(), 26, '\x09'), "offset size"},
      {"reference size 0", RawBplist({"\xA0"}, 1, 0).build(), "reference size"},
      {"reference past the objects", RawBplist({"\xA1\x07", "\x09"}).build(), "reference out of range"},
      {"references past the offset table", RawBplist({"\xAE\x01\x01"}).build(), "array runs past"},
      {"null object", RawBplist({std::string(1, '\0')}).build(), "unsupported object type"},
      {"fill byte", RawBplist({"\x0F"}).build(), "unsupported object type"},
      {"set", RawBplist({"\xC1\x01", "\x09"}).build(), "sets are not supported"},
      {"unknown marker 0x70",
       RawBplist({"\x71"
                  "a"})
           .build(),
       "unknown object type"},
      {"unknown marker 0xB0", RawBplist({"\xB0"}).build(), "unknown object type"},
      {"unknown marker 0xF0", RawBplist({"\xF0"}).build(), "unknown object type"},
      {"integer of 32 bytes", RawBplist({"\x15" + std::string(32, '\x01')}).build(),
       "integer of unsupported width"},
      {"128-bit integer above 2^64", RawBplist({"\x14" + be(1, 8) + be(0, 8)}).build(), "outside"},
      {"128-bit integer below -2^63", RawBplist({"\x14" + be(~std::uint64_t{0}, 8) + be(1, 8)}).build(),
       "outside"},
      {"real of 2 bytes", RawBplist({"\x21" + be(1, 2)}).build(), "real of unsupported width"},
      {"date of 4 bytes", RawBplist({"\x32" + be(1, 4)}).build(), "malformed date"},
      {"UID above 2^64-1", RawBplist({"\x8F" + be(1, 8) + be(0, 8)}).build(), "UID above"},
      {"ASCII string with a byte above 0x7F",
       RawBplist({"\x52"
                  "a\xE9"})
           .build(),
       "above 0x7F"},
      {"key that is not a string", RawBplist({"\xD1\x01\x01", "\x10\x05"}).build(),
       "key that is not a string"},
      {"integer runs past the objects", RawBplist({"\x13\x01"}).build(), "integer runs past"},
      {"100,000 levels of nesting, XML", nestedXml(100000), "nested too deeply"},
      {"100,000 levels of dictionaries, XML", nestedXml(100000, "<dict><key>k</key>", "</dict>"),
       "nested too deeply"},
      {"513 levels of nesting, XML", nestedXml(513), "nested too deeply"},
      {"entity expansion",
       xmlHead + "<!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                 "<plist><string>&b;&b;&b;</string></plist>",
       "internal subset"},
      {"external entity",
       xmlHead + "<!DOCTYPE plist [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                 "<plist><string>&x;</string></plist>",
       "internal subset"},
      {"undeclared entity beside an external DTD",
       xmlHead + "<!DOCTYPE plist SYSTEM \"file:///etc/passwd\"><plist><string>&x;</string></plist>",
       "undefined entity"},
      {"not well-formed", "<plist><string>a</plist>", "mismatched tag"},
      {"truncated XML", "<plist><dict><key>a</key><string>b</str", "unclosed token"},
      {"not UTF-8", "<plist><string>\xFF\xFE</string></plist>", "not well-formed"},
      {"NUL character reference", "<plist><string>&#0;</string></plist>", "reference to invalid character"},
      {"top element that is not plist", "<dict/>", "not <plist>"},
      {"empty plist", "<plist></plist>", "no value"},
      {"two values in plist", "<plist><true/><false/></plist>", "more than one value"},
      {"plist inside plist", "<plist><plist/></plist>", "<plist> inside"},
      {"unknown element", "<plist><set/></plist>", "unknown element"},
      {"element inside a string", "<plist><string><true/></string></plist>", "inside a value"},
      {"text inside a dictionary", "<plist><dict>x<key>a</key><true/></dict></plist>", "text outside"},
      {"key without a value", "<plist><dict><key>a</key></dict></plist>", "key without a value"},
      {"value without a key", "<plist><dict><true/></dict></plist>", "without a key"},
      {"two keys in a row", "<plist><dict><key>a</key><key>b</key><true/></dict></plist>", "two keys"},
      {"key in an array", "<plist><array><key>a</key></array></plist>", "outside a dictionary"},
      {"integer with letters", "<plist><integer>12a</integer></plist>", "malformed <integer>"},
      {"integer 2^64", "<plist><integer>18446744073709551616</integer></plist>", "malformed <integer>"},
      {"integer below -2^63", "<plist><integer>-9223372036854775809</integer></plist>",
       "malformed <integer>"},
      {"empty integer", "<plist><integer></integer></plist>", "malformed <integer>"},
      {"real with letters", "<plist><real>1.5x</real></plist>", "malformed <real>"},
      {"real with two signs", "<plist><real>+-1</real></plist>", "malformed <real>"},
      {"real beyond a double", "<plist><real>1e400</real></plist>", "malformed <real>"},
      {"date in month 13", "<plist><date>2001-13-01T00:00:00Z</date></plist>", "malformed <date>"},
      {"date on February 30", "<plist><date>2001-02-30T00:00:00Z</date></plist>", "malformed <date>"},
      {"date without Z", "<plist><date>2001-01-01T00:00:00</date></plist>", "malformed <date>"},
      {"date in year 0", "<plist><date>0000-01-01T00:00:00Z</date></plist>", "malformed <date>"},
      {"base64 with a bad character", "<plist><data>AA*A</data></plist>", "base64"},
      {"base64 with data after padding", "<plist><data>AA==AA</data></plist>", "base64"},
      {"text inside true", "<plist><true>yes</true></plist>", "text inside"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<Parsed> r = parse(c.bytes);
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.message().empty());
    EXPECT_NE(r.message().find(c.why), std::string::npos) << r.message();
    // Read from a snapshot, as the store reads a file, it fails the same way.
    Result<Parsed> fromFile = parse(std::make_shared<const std::string>(c.bytes));
    EXPECT_FALSE(fromFile.ok());
    EXPECT_EQ(fromFile.message(), r.message());
  }
}

// A data value copied out of the bytes keeps a block of its own, so each
// reference to one costs that block; read from a snapshot it is a slice of
// it and costs its value alone.
TEST(PlistMalformed, DataNamedOftenIsCountedAsWhatItsCopiesTake) {
  const std::string file = oneObjectNamedOften(1000000, std::string("\x41\x07"));
  Result<Parsed> copied = parse(file);
  EXPECT_FALSE(copied.ok());
  EXPECT_NE(copied.message().find("larger in memory"), std::string::npos) << copied.message();
  Result<Parsed> sliced = parse(std::make_shared<const std::string>(file));
  ASSERT_TRUE(sliced.ok()) << sliced.message();
  EXPECT_EQ(sliced->value.asArray()->size(), 1000000u);
}

// Every prefix of a small file and every single-bit flip of it: a prefix
// always fails; a flip may still give a valid file, but then one that writes
// and reads back the same.
TEST(PlistMalformed, TruncationsFailAndBitFlipsStayConsistent) {
  for (Format format : {Format::kBinary, Format::kXml}) {
    SCOPED_TRACE(format == Format::kBinary ? "binary" : "XML");
    const std::string file = write(smallDock(), format).value();
    // A prefix that lacks only what follows "</plist>" is still a whole document, so XML prefixes
    // end inside that tag: 8 is its length, and since n stays below end the longest one lacks the
    // final '>'. A binary list is located by its trailer at the end, so there each cut counts.
    const std::size_t end = format == Format::kXml ? file.rfind("</plist>") + 8 : file.size();
    for (std::size_t n = 0; n < end; ++n) {
      Result<Parsed> r = parse(std::string_view(file).substr(0, n));
      EXPECT_FALSE(r.ok()) << "prefix of " << n << " bytes";
    }
    if (format == Format::kXml) continue;
    int accepted = 0;
    for (std::size_t bit = 0; bit < file.size() * 8; ++bit) {
      std::string flipped = file;
      // Bits count from the lowest of byte 0: bit 10 is byte 1 with mask 4. The XOR works on int,
      // hence the cast back.
      flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
      Result<Parsed> r = parse(flipped);
      Result<Parsed> fromFile = parse(std::make_shared<const std::string>(flipped));
      // Stands before the branch because a refused flip goes no further: in that case this is what
      // compares the snapshot overload's result with the other one.
      EXPECT_EQ(fromFile.message(), r.message()) << "bit " << bit;
      if (!r.ok()) {
        EXPECT_FALSE(r.message().empty());
        continue;
      }
      // Needed before fromFile-> below, which has a value only on success.
      ASSERT_TRUE(fromFile.ok()) << "bit " << bit;
      EXPECT_TRUE(fromFile->value == r->value) << "bit " << bit;
      ++accepted;
      // Values are compared, not bytes: a list can store the same value in several ways (5 in one
      // byte or in eight), and the writer need not choose the way of the flipped file.
      Result<Parsed> again = parse(writeBinary(r->value).value());
      ASSERT_TRUE(again.ok()) << "bit " << bit << ": " << again.message();
      EXPECT_TRUE(again->value == r->value) << "bit " << bit;
    }
    // Flips inside strings and numbers leave a valid file; flips in the
    // structure must not all be accepted.
    EXPECT_LT(accepted, static_cast<int>(file.size() * 8));
  }
}

}  // namespace
}  // namespace ravlin::plist
