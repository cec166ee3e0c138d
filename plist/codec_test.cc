#include "plist/codec.h"

#include "tests/support/e2e.h"
#include "tests/support/raw_bplist.h"
#include "tests/support/sample_dock.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace ravlin::plist {
namespace {

using testing::RawBplist;

Value i64(std::int64_t v) {
  return Value(Integer::fromSigned(v));
}
// Separate from i64 because values from 2^63 up have no std::int64_t form.
Value u64(std::uint64_t v) {
  return Value(Integer::fromUnsigned(v));
}
// The false marks a 64-bit real; real32 sets it to true.
Value real(double v) {
  return Value(Real{v, false});
}
Value real32(float v) {
  // Widening a float to double is exact, so 0.1f is held as 0.10000000149011612, not as 0.1, and
  // can be narrowed again without loss.
  return Value(Real{static_cast<double>(v), true});
}
Value date(double v) {
  // Seconds from the start of 2001 in UTC, negative before it: -1 is 2000-12-31T23:59:59Z.
  return Value(Date{v});
}
// Takes a view with its own length, so a string with a NUL inside arrives whole when the caller
// gives the length.
Value str(std::string_view s) {
  return Value(String(s));
}
Value bytes(std::vector<std::uint8_t> b) {
  return Value(Data{std::move(b)});
}
Value dict(std::vector<std::pair<std::string, Value>> entries) {
  Dictionary d;
  // Appending keeps the order given and keeps duplicates: {"k", 1} and {"k", 2} become two
  // entries. Tests of key order and of repeated keys rely on both.
  for (auto& [k, v] : entries) d.append(k, std::move(v));
  return Value(std::move(d));
}

// 7 shares no factor with 256, so any 256 bytes in a row hold each byte value once; index 37 gives
// 259 % 256 = 3. The Python expressions in roundTrips repeat this formula, so the two have to
// change together.
std::vector<std::uint8_t> pattern(std::size_t n) {
  std::vector<std::uint8_t> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>((i * 7) % 256);
  return out;
}

// The same value with every real's width forgotten, as XML (and plistlib's
// writer) keep it.
Value widthless(Value v) {
  // Works down through arrays and dictionaries; scalars other than reals fall through and come
  // back as they were.
  if (Array* a = v.asArray()) {
    for (Value& e : *a) e = widthless(std::move(e));
  } else if (Dictionary* d = v.asDictionary()) {
    // A new dictionary is filled in the old one's order, so comparing the result still checks key
    // order.
    Dictionary out;
    for (const auto& [k, e] : *d) out.append(k, widthless(e));
    return Value(std::move(out));
  } else if (const Real* r = v.asReal()) {
    // Only the width mark goes. The number stays as it was, so 0.1f remains 0.10000000149011612.
    return Value(Real{r->value, false});
  }
  return v;
}

// The width of every real in v, in the order a walk meets them: equality
// takes reals by value alone, and a read must keep what it was written.
std::string widthsOf(const Value& v) {
  std::string out;
  if (const Array* a = v.asArray()) {
    for (const Value& e : *a) out += widthsOf(e);
  } else if (const Dictionary* d = v.asDictionary()) {
    for (const auto& [k, e] : *d) out += widthsOf(e);
  } else if (const Real* r = v.asReal()) {
    out += r->single ? '4' : '8';
  }
  return out;
}

// Each value sits twice in its file, under a later and an earlier key, so
// key order and shared objects are part of every case.
Value wrap(const Value& v) {
  // The Python script builds the same shape as its expected value, {'z': e, 'a': [e, 'tail']}, so
  // a change here needs the same change there. "z" before "a" shows up a writer that sorts keys.
  return dict({{"z", v}, {"a", Value(Array{v, str("tail")})}});
}

// A file that is not there gives an empty string, which parse refuses, so a missing file fails its
// test at the ok check.
std::string readFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Truncation matters where a test writes to one path more than once: a shorter list must not keep
// the tail of a longer one.
void writeFile(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The flags are separate bits and are tested with &, so a case may carry both.
constexpr unsigned kBinaryOnly = 1;          // XML cannot hold it
constexpr unsigned kPlistlibNoXmlWrite = 2;  // plistlib cannot write it to XML as it is

// The python text is pasted behind "lambda: " in the script, so it must be a single expression. It
// may use what the script defines or imports, such as D, UID, struct and datetime.
struct RoundTrip {
  std::string name;
  Value value;
  std::string python;  // the value as plistlib holds it
  unsigned flags = 0;
  std::string pythonXml{};              // how plistlib sees it in XML, when that differs
  std::optional<Value> fromPlistlib{};  // how a file plistlib wrote reads back, when that differs
};

std::vector<RoundTrip> roundTrips() {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  // The dates can be checked by days: 1970 is 31 years of 365 days and 8 leap days before 2001,
  // 11,323 * 86,400 = 978,307,200 seconds, and 2000 was 366 days long, 31,622,400 seconds. The
  // 32-bit reals give a fromPlistlib value because plistlib writes reals in 64 bits, and the date
  // -0 gives one because a Python datetime has no negative zero.
  std::vector<RoundTrip> cases = {
      {"empty dictionary", Value(Dictionary()), "{}"},
      {"keys in file order, unsorted",
       dict({{"zeta", i64(1)}, {"alpha", i64(2)}, {"Mid", i64(3)}, {"mid", i64(4)}}),
       "{'zeta': 1, 'alpha': 2, 'Mid': 3, 'mid': 4}"},
      {"nested tiles",
       dict({{"persistent-apps", Value(Array{dict({{"tile-type", str("file-tile")},
                                                   {"tile-data", dict({{"file-label", str("Editor")}})}})})},
             {"persistent-others", Value(Array())}}),
       "{'persistent-apps': [{'tile-type': 'file-tile', 'tile-data': {'file-label': 'Editor'}}], "
       "'persistent-others': []}"},
      {"empty array", Value(Array()), "[]"},
      {"ASCII string", str("persistent-apps"), "'persistent-apps'"},
      {"empty string", str(""), "''"},
      {"NUL inside a string", str(std::string_view("a\0b", 3)), "'a\\x00b'", kBinaryOnly},
      {"control character", str("bell\x07"), "'bell\\x07'", kBinaryOnly},
      {"emoji, accents, Japanese", str("\xF0\x9F\x98\x80 Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC"),
       "'\\U0001F600 Caf\\u00e9 \\u65e5\\u672c'"},
      {"soft hyphen", str("Sys\xC2\xADtem"), "'Sys\\u00adtem'"},
      {"CR, LF and CRLF", str("a\r\nb\rc\n"), "'a\\r\\nb\\rc\\n'", kPlistlibNoXmlWrite},
      {"markup characters", str("<key>&amp;]]>\"'"), "'<key>&amp;]]>\"\\''"},
      {"tabs and spaces", str("\t  x  \t"), "'\\t  x  \\t'"},
      {"integer 0", i64(0), "0"},
      {"integer 255", i64(255), "255"},
      {"integer 256", i64(256), "256"},
      {"integer 65536", i64(65536), "65536"},
      {"integer 2^32-1", i64(4294967295LL), "4294967295"},
      {"integer 2^32", i64(4294967296LL), "4294967296"},
      {"integer 2^63-1", i64(kMax), "2**63 - 1"},
      {"integer -1", i64(-1), "-1"},
      {"integer -2^63", i64(kMin), "-2**63"},
      {"unsigned 2^63", u64(std::uint64_t{1} << 63), "2**63"},
      {"unsigned 2^64-1", u64(std::numeric_limits<std::uint64_t>::max()), "2**64 - 1"},
      {"real 0", real(0.0), "0.0"},
      {"real -0", real(-0.0), "-0.0"},
      {"real 0.1", real(0.1), "0.1"},
      {"real 1/3, 17 digits", real(1.0 / 3.0), "1/3"},
      {"real 17 significant digits", real(123456789.12345679), "123456789.12345679"},
      {"real 1e300", real(1e300), "1e300"},
      {"real largest", real(std::numeric_limits<double>::max()), "1.7976931348623157e308"},
      {"real smallest subnormal", real(std::numeric_limits<double>::denorm_min()), "5e-324"},
      {"real -inf", real(-std::numeric_limits<double>::infinity()), "float('-inf')"},
      {"real inf", real(std::numeric_limits<double>::infinity()), "float('inf')"},
      {"real nan", real(std::numeric_limits<double>::quiet_NaN()), "float('nan')"},
      {"32-bit real 0.1", real32(0.1f), "struct.unpack('>f', struct.pack('>f', 0.1))[0]", 0, "",
       real(static_cast<double>(0.1f))},
      {"32-bit tile size", real32(48.0f), "48.0", 0, "", real(48.0)},
      {"true", Value::boolean(true), "True"},
      {"false", Value::boolean(false), "False"},
      {"date at the reference", date(0), "D(0)"},
      {"date 1970", date(-978307200), "D(-978307200)"},
      {"date 2000-01-01, before the reference", date(-31622400), "D(-31622400)"},
      {"date in year 1", date(-63113904000.0), "datetime.datetime(1, 1, 1)"},
      {"date at the end of year 9999", date(252423993599.0), "datetime.datetime(9999, 12, 31, 23, 59, 59)"},
      {"fractional date", date(10.5), "D(10.5)", kBinaryOnly},
      {"fractional date before the reference", date(-1.5), "D(-1.5)", kBinaryOnly},
      {"date -0, XML would make it +0", date(-0.0), "D(0)", kBinaryOnly, "", date(0.0)},
      {"empty data", bytes({}), "b''"},
      {"every byte", bytes(pattern(256)), "bytes((i * 7) % 256 for i in range(256))"},
      {"data over many lines", bytes(pattern(1000)), "bytes((i * 7) % 256 for i in range(1000))"},
  };
  // These numbers sit at edges where one more byte is needed: 255 fits one and 256 takes two,
  // 65536 takes three, 2^32-1 fits four and 2^32 takes five.
  for (std::uint64_t u :
       {std::uint64_t{0}, std::uint64_t{255}, std::uint64_t{256}, std::uint64_t{65536},
        std::uint64_t{4294967295}, std::uint64_t{4294967296}, std::numeric_limits<std::uint64_t>::max()}) {
    const std::string n = std::to_string(u);
    // In XML plistlib sees a UID as a plain dictionary, so 255 is expected there as {'CF$UID':
    // 255}, while ravlin reads the same file back as a UID.
    cases.push_back(
        {"UID " + n, Value(Uid{u}), "UID(" + n + ")", kPlistlibNoXmlWrite, "{'CF$UID': " + n + "}"});
  }
  return cases;
}

// Runs behind a generated list named cases and prints one line per file, such as "3 bin ok".
// same() compares types first because Python holds True == 1 and 1 == 1.0, compares the keys as
// lists so that order counts, and compares floats by their bytes so that -0.0 differs from 0.0 and
// a NaN equals itself. A failed read is printed and the loop goes on, but a failed dump is not
// caught and ends the script.
const char* const kPythonChecker = R"(
import datetime, os, plistlib, struct, sys
from plistlib import UID
def D(s): return datetime.datetime(2001, 1, 1) + datetime.timedelta(seconds=s)
def same(a, b):
    if type(a) is not type(b): return False
    if isinstance(a, dict): return list(a) == list(b) and all(same(a[k], b[k]) for k in a)
    if isinstance(a, list): return len(a) == len(b) and all(map(same, a, b))
    if isinstance(a, float): return struct.pack('>d', a) == struct.pack('>d', b)
    return a == b
folder = sys.argv[1]
for i, fmt, make, write in cases:
    e = make()
    expected = {'z': e, 'a': [e, 'tail']}
    path = os.path.join(folder, f'{i}.{fmt}')
    try:
        with open(path, 'rb') as f: got = plistlib.load(f)
        print(i, fmt, 'ok' if same(got, expected) else f'FAIL: plistlib read {got!r}')
    except Exception as ex:
        print(i, fmt, f'FAIL: {ex!r}')
    if write:
        with open(path + '.py', 'wb') as f:
            plistlib.dump(expected, f, fmt=plistlib.FMT_BINARY if fmt == 'bin' else plistlib.FMT_XML, sort_keys=False)
)";

// Owns a new folder for as long as it lives. The destructor also runs when an ASSERT leaves the
// test early, so the files go in that case too.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp replaces the six X characters in place, which is why it gets the string's own
    // writable buffer, and path_ then copies the result.
    std::string pattern = (std::filesystem::temp_directory_path() / "ravlin-plist-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

TEST(PlistRoundTrip, EveryKindThroughRavlinAndPlistlib) {
  const std::vector<RoundTrip> cases = roundTrips();
  TempFolder folder;
  std::string script = "cases = [\n";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const RoundTrip& c = cases[i];
    const Value wrapped = wrap(c.value);
    const std::string base = (folder.path() / std::to_string(i)).string();
    writeFile(base + ".bin", writeBinary(wrapped).value());
    script += "  (" + std::to_string(i) + ", 'bin', lambda: " + c.python + ", True),\n";
    if ((c.flags & kBinaryOnly) == 0) {
      writeFile(base + ".xml", writeXml(wrapped));
      const bool write = (c.flags & kPlistlibNoXmlWrite) == 0;
      script += "  (" + std::to_string(i) +
                ", 'xml', lambda: " + (c.pythonXml.empty() ? c.python : c.pythonXml) + ", " +
                (write ? "True" : "False") + "),\n";
    }
  }
  script += "]\n";
  script += kPythonChecker;
  const testing::RunResult run = testing::runPython(script, {folder.path().string()});
  ASSERT_EQ(run.status, 0) << run.err;

  std::map<std::string, std::string> verdicts;  // "i fmt" -> rest of the line
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t second = line.find(' ', line.find(' ') + 1);
    verdicts[line.substr(0, second)] = line.substr(second + 1);
  }

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const RoundTrip& c = cases[i];
    SCOPED_TRACE(c.name);
    const Value wrapped = wrap(c.value);
    const std::string base = (folder.path() / std::to_string(i)).string();
    const Value fromPlistlib = wrap(c.fromPlistlib.value_or(c.value));

    // ravlin to ravlin, then ravlin to plistlib, then plistlib to ravlin.
    Result<Parsed> binary = parse(readFile(base + ".bin"));
    ASSERT_TRUE(binary.ok()) << binary.message();
    EXPECT_EQ(binary->format, Format::kBinary);
    EXPECT_TRUE(binary->value == wrapped);
    EXPECT_EQ(widthsOf(binary->value), widthsOf(wrapped));
    EXPECT_EQ(verdicts[std::to_string(i) + " bin"], "ok");
    Result<Parsed> pyBinary = parse(readFile(base + ".bin.py"));
    ASSERT_TRUE(pyBinary.ok()) << pyBinary.message();
    EXPECT_TRUE(pyBinary->value == fromPlistlib);

    EXPECT_EQ(xmlCanHold(wrapped), (c.flags & kBinaryOnly) == 0);
    if ((c.flags & kBinaryOnly) != 0) continue;
    Result<Parsed> xml = parse(readFile(base + ".xml"));
    ASSERT_TRUE(xml.ok()) << xml.message();
    EXPECT_EQ(xml->format, Format::kXml);
    EXPECT_TRUE(xml->value == widthless(wrapped));
    EXPECT_EQ(verdicts[std::to_string(i) + " xml"], "ok");
    if ((c.flags & kPlistlibNoXmlWrite) != 0) continue;
    Result<Parsed> pyXml = parse(readFile(base + ".xml.py"));
    ASSERT_TRUE(pyXml.ok()) << pyXml.message();
    EXPECT_TRUE(pyXml->value == widthless(fromPlistlib));
  }
}

// plistlib numbers, shares and sizes a binary list's objects as the
// system's writer does: it must write ours back byte for byte.
void expectPlistlibRewritesTheSame(const std::string& path, const std::string& ours) {
  // The file has to be on disk before Python starts. The script answers through stdout.buffer,
  // which passes raw bytes; the text layer would encode them.
  writeFile(path, ours);
  const testing::RunResult run = testing::runPython(R"(
import plistlib, sys
with open(sys.argv[1], 'rb') as f: d = plistlib.load(f)
sys.stdout.buffer.write(plistlib.dumps(d, fmt=plistlib.FMT_BINARY, sort_keys=False))
)",
                                                    {path});
  // Inside a helper a failed ASSERT returns from the helper only, and the calling test goes on.
  ASSERT_EQ(run.status, 0) << run.err;
  // Compared as a bool so that a mismatch prints the two sizes and not two binary files.
  EXPECT_TRUE(run.out == ours) << "plistlib wrote " << run.out.size() << " bytes, ravlin " << ours.size();
}

// A Dock in the likeness of real ones, written by ravlin, read and written
// again by plistlib in the same format, and read back by ravlin.
TEST(PlistRoundTrip, SampleDockThroughPlistlib) {
  const Value dock = testing::sampleDock(60);
  TempFolder folder;
  for (Format format : {Format::kBinary, Format::kXml}) {
    SCOPED_TRACE(format == Format::kBinary ? "binary" : "XML");
    const std::string path = (folder.path() / "dock.plist").string();
    writeFile(path, write(dock, format).value());
    const testing::RunResult run = testing::runPython(R"(
import plistlib, sys
with open(sys.argv[1], 'rb') as f: d = plistlib.load(f)
fmt = plistlib.FMT_BINARY if sys.argv[2] == 'bin' else plistlib.FMT_XML
with open(sys.argv[1] + '.py', 'wb') as f: plistlib.dump(d, f, fmt=fmt, sort_keys=False)
print(len(d['persistent-apps']), len(d['persistent-others']), d['tilesize'], list(d)[:3])
)",
                                                      {path, format == Format::kBinary ? "bin" : "xml"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "48 12 48.0 ['version', 'mod-count', 'tilesize']\n");
    Result<Parsed> back = parse(readFile(path + ".py"));
    ASSERT_TRUE(back.ok()) << back.message();
    EXPECT_EQ(back->format, format);
    EXPECT_TRUE(back->value == widthless(dock));
    Result<Parsed> own = parse(readFile(path));
    ASSERT_TRUE(own.ok()) << own.message();
    EXPECT_TRUE(own->value == (format == Format::kBinary ? dock : widthless(dock)));
    EXPECT_EQ(widthsOf(own->value), widthsOf(format == Format::kBinary ? dock : widthless(dock)));
  }

  // plistlib numbers, shares and sizes a binary list's objects as the
  // system's writer does: values it can hold (reals of 64 bits) give the
  // same bytes from either.
  const std::string path = (folder.path() / "wide.plist").string();
  Result<std::string> written = writeBinary(widthless(dock));
  ASSERT_TRUE(written.ok()) << written.message();
  const std::string ours = *written;
  expectPlistlibRewritesTheSame(path, ours);
}

// Equal scalars share one object and no others do, however many scalars a
// list holds: here thousands met once, far more than the writer can tell
// apart by their hashes alone (hundreds of them meet), beside a few met in
// every record, of every kind and length, as keys and as values, with
// arrays of hundreds of objects inside the records. plistlib, which shares
// by value, writes the same bytes.
TEST(PlistBinary, SharesOnlyEqualScalarsAmongThousandsMetOnce) {
  const std::string ownKey(100, 'k');  // too long to be kept once for the process
  Array records;
  for (int i = 0; i < 2000; ++i) {
    const std::string n = std::to_string(i);
    Dictionary record;
    record.append("label", str("label " + n));
    record.append("kind", str(i % 3 == 0 ? "file-tile" : "spacer-tile"));
    record.append(ownKey, i64(std::int64_t{i} * 7919 - 4000000));
    record.append("name\xC3\xA9", str("Caf\xC3\xA9 " + n));
    record.append("url", str("file:///Applications/An%20application%20named%20" + n + ".app/"));
    record.append("book", bytes(pattern(40 + static_cast<std::size_t>(i % 7))));
    record.append("unique-book", bytes(std::vector<std::uint8_t>(n.begin(), n.end())));
    record.append("date", date(i * 0.5));
    record.append("flag", Value::boolean(i % 2 == 0));
    record.append("size", real(i % 5 == 0 ? 48.0 : 64.0 + i));
    if (i % 700 == 1) {
      Array inner;
      for (int k = 0; k < 600 + i % 7; ++k) inner.push_back(i64(k % 2 == 0 ? k : 1000000 + i * 1000 + k));
      record.append("inner", Value(std::move(inner)));
      record.append("after", str("after " + n));
    }
    records.push_back(Value(std::move(record)));
  }
  // Many small containers beside them make the writer guess a larger list
  // than it is; the second list is nothing but scalars met once beside them.
  Array once(30000, Value(Dictionary()));
  for (int i = 0; i < 3000; ++i) {
    once.push_back(str("met once " + std::to_string(i)));
    once.push_back(i64(i - 1000000));
  }
  const struct {
    const char* name;
    Value list;
  } cases[] = {
      {"records", dict({{"records", Value(std::move(records))},
                        {"spare", Value(Array(30000, Value(Dictionary())))},
                        {"label", str("label 7")},
                        {"kind", str("kind")},
                        {"last", str("last")}})},
      {"met once", Value(std::move(once))},
  };
  TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<std::string> w = writeBinary(c.list);
    ASSERT_TRUE(w.ok()) << w.message();
    const std::string ours = *w;
    Result<Parsed> back = parse(ours);
    ASSERT_TRUE(back.ok()) << back.message();
    EXPECT_TRUE(back->value == c.list);

    const std::string path = (folder.path() / "many.plist").string();
    expectPlistlibRewritesTheSame(path, ours);
  }
}

// What only a byte-level check can see: things plistlib cannot express, and
// files no common writer makes but the format allows.
TEST(PlistBinary, KeepsWhatPlistlibCannotExpress) {
  static const struct {
    const char* name;
    std::vector<std::uint16_t> units;
  } cases[] = {
      {"lone lead surrogate", {'a', 0xD800, 'b'}},
      {"lone trail surrogate", {0xDC00}},
      {"trail before lead", {0xDC00, 0xD800}},
      {"surrogate pair then lone lead", {0xD83D, 0xDE00, 0xD83D}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // 0x60 marks a UTF-16 string with the count of units in the low four bits, so three units give
    // 0x63. This holds up to 14 units, as 15 means that the count follows.
    std::string object = std::string(1, static_cast<char>(0x60 | c.units.size()));
    for (std::uint16_t u : c.units) object += RawBplist::bigEndian(u, 2);
    RawBplist raw;
    raw.objects = {object};
    const std::string file = raw.build();
    Result<Parsed> r = parse(file);
    ASSERT_TRUE(r.ok()) << r.message();
    // The file holds one object in the smallest sizes, so writing it again must give the same
    // bytes, lone surrogates included.
    EXPECT_EQ(writeBinary(r->value).value(), file);
    // A lone surrogate is not well-formed text, so XML cannot hold any of these.
    EXPECT_FALSE(xmlCanHold(r->value));
  }

  // A signalling NaN stored as 32 bits, and sub-microsecond dates.
  const std::string nanFile = RawBplist({std::string("\x22\x7F\x80\x00\x01", 5)}).build();
  // The literal was given its length of 5 because it has a zero byte inside, where a plain C
  // string would end.
  Result<Parsed> nan = parse(nanFile);
  ASSERT_TRUE(nan.ok()) << nan.message();
  // Converting a signalling NaN between float and double commonly sets its quiet bit, which would
  // turn 7F800001 into 7FC00001. Only a comparison of bytes shows that it was kept.
  EXPECT_EQ(writeBinary(nan->value).value(), nanFile);
  for (double d : {0.1 + 1e-12, -1.0 / 3.0, std::nextafter(-978307200.0, 0.0)}) {
    const Value v = date(d);
    Result<Parsed> r = parse(writeBinary(v).value());
    ASSERT_TRUE(r.ok()) << r.message();
    // Compares the 64 bits themselves, so a date off by the last place fails, as nextafter is
    // there to show.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(r->value.asDate()->secondsSinceReference),
              std::bit_cast<std::uint64_t>(d));
  }
}

TEST(PlistBinary, ReadsEveryEncodingTheFormatAllows) {
  const auto be = RawBplist::bigEndian;
  // Integers of 1, 2 and 4 bytes are unsigned, those of 8 and 16 signed: one byte FF is 255, eight
  // of them are -1. The numbers behind the objects are offset size, reference size and top object.
  // The last row is only a place for a name; the loop builds its list and value.
  static const struct {
    const char* name;
    RawBplist raw;
    Value expected;
  } cases[] = {
      {"1-byte integer", RawBplist({"\x10\xFF"}), i64(255)},
      {"2-byte integer", RawBplist({"\x11" + be(0x1234, 2)}), i64(0x1234)},
      {"4-byte integer is unsigned", RawBplist({"\x12" + be(0xFFFFFFFF, 4)}), i64(4294967295LL)},
      {"8-byte integer is signed", RawBplist({"\x13" + be(~std::uint64_t{0}, 8)}), i64(-1)},
      {"small value in 8 bytes", RawBplist({"\x13" + be(5, 8)}), i64(5)},
      {"16-byte integer above 2^63", RawBplist({"\x14" + be(0, 8) + be(std::uint64_t{1} << 63, 8)}),
       u64(std::uint64_t{1} << 63)},
      {"16-byte negative integer",
       RawBplist({"\x14" + be(~std::uint64_t{0}, 8) + be(~std::uint64_t{0} - 1, 8)}), i64(-2)},
      {"16-byte small integer", RawBplist({"\x14" + be(0, 8) + be(7, 8)}), i64(7)},
      {"1-byte UID", RawBplist({"\x80\x05"}), Value(Uid{5})},
      {"3-byte UID", RawBplist({"\x82" + be(65536, 3)}), Value(Uid{65536})},
      {"16-byte UID", RawBplist({"\x8F" + be(0, 8) + be(~std::uint64_t{0}, 8)}),
       Value(Uid{~std::uint64_t{0}})},
      {"count in a following integer",
       RawBplist({"\x5F\x10\x03"
                  "abc"}),
       str("abc")},
      {"count in a 2-byte integer", RawBplist({"\x4F\x11" + be(2, 2) + "xy"}), bytes({'x', 'y'})},
      {"wide references and offsets", RawBplist({"\xA1" + be(1, 2), "\x09"}, 2, 2),
       Value(Array{Value::boolean(true)})},
      {"top object not first",
       RawBplist({"\x5A"
                  "not the top",
                  "\x08"},
                 1, 1, 1),
       Value::boolean(false)},
      {"duplicate keys kept", RawBplist({"\xD2\x01\x01\x02\x03", "\x51k", "\x10\x01", "\x10\x02"}),
       dict({{"k", i64(1)}, {"k", i64(2)}})},
      {"shared child", RawBplist({"\xA2\x01\x01", "\xA1\x02", "\x51x"}),
       Value(Array{Value(Array{str("x")}), Value(Array{str("x")})})},
      {"512 levels of nesting", RawBplist(), Value()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawBplist raw = c.raw;
    Value expected = c.expected;
    // The deepest nesting that must be read. The malformed-input tests refuse 513 levels, so the
    // two together fix the limit at 512.
    if (std::string_view(c.name) == "512 levels of nesting") {
      raw = RawBplist{};
      // 512 objects are more than one-byte references can name, and the 511 arrays of 3 bytes
      // reach offset 1,533 and beyond.
      raw.refSize = 2;
      raw.offsetSize = 2;
      // The expected value grows from the inside out: it starts as the innermost empty array and
      // is put into a new array 511 times, which makes 512 levels.
      expected = Value(Array());
      // append, not literal + string: GCC 12 gives a false -Wrestrict for the latter in this loop.
      for (int i = 0; i < 511; ++i)
        raw.objects.push_back(std::string("\xA1").append(be(static_cast<std::uint64_t>(i + 1), 2)));
      raw.objects.push_back("\xA0");
      for (int i = 0; i < 511; ++i) {
        Array outer;
        // The move avoids copying the whole nest at each level; the next line gives expected a
        // value again before it is used.
        outer.push_back(std::move(expected));
        expected = Value(std::move(outer));
      }
    }
    Result<Parsed> r = parse(raw.build());
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_TRUE(r->value == expected);
  }
}

TEST(PlistXml, WritesWhatXmlParsersWouldOtherwiseChange) {
  // Each text is what must stand in the file. A bare CR would reach the reader as LF, since XML
  // parsers normalise line ends, so it has to be a character reference; the shortest digits that
  // give the same double back are needed for 0.30000000000000004, which would otherwise become
  // 0.3.
  static const struct {
    const char* name;
    Value value;
    const char* text;
  } cases[] = {
      {"CR as a character reference", str("a\rb"), "<string>a&#13;b</string>"},
      {"markup escaped", str("<&>"), "<string>&lt;&amp;&gt;</string>"},
      {"negative zero", real(-0.0), "<real>-0</real>"},
      {"17 digits", real(0.30000000000000004), "<real>0.30000000000000004</real>"},
      {"infinity", real(std::numeric_limits<double>::infinity()), "<real>+infinity</real>"},
      {"date before the reference", date(-1), "<date>2000-12-31T23:59:59Z</date>"},
      {"unsigned above 2^63", u64(~std::uint64_t{0}), "<integer>18446744073709551615</integer>"},
      {"UID as the system writes it", Value(Uid{7}),
       "<dict>\n\t<key>CF$UID</key>\n\t<integer>7</integer>\n</dict>"},
      {"empty containers", Value(Array{Value(Array()), Value(Dictionary())}),
       "<array>\n\t<array/>\n\t<dict/>\n</array>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string xml = writeXml(c.value);
    // Looks for the text anywhere, since the declaration and the plist element surround it.
    EXPECT_NE(xml.find(c.text), std::string::npos) << xml;
    Result<Parsed> r = parse(xml);
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_TRUE(r->value == c.value);
  }
}

TEST(PlistXml, ReadsTheFormsOtherWritersUse) {
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">";
  // The wrapped base64 is AAEC for 0, 1, 2 and Aw for 3, without the usual "==" behind it. The
  // last row stays a dictionary because a UID cannot be negative.
  static const struct {
    const char* name;
    const char* body;
    Value expected;
  } cases[] = {
      {"CRLF line ends become LF", "<string>a\r\nb</string>", str("a\nb")},
      {"CDATA", "<string><![CDATA[<x>&]]></string>", str("<x>&")},
      {"predefined and numeric entities", "<string>&lt;&#x1F600;&#233;&quot;</string>",
       str("<\xF0\x9F\x98\x80\xC3\xA9\"")},
      {"real spelled as plistlib and CF do",
       "<array><real>inf</real><real>-infinity</real><real>1e+16</real><real>+2.5</real></array>",
       Value(Array{real(std::numeric_limits<double>::infinity()),
                   real(-std::numeric_limits<double>::infinity()), real(1e16), real(2.5)})},
      {"hexadecimal and signed integers",
       "<array><integer>0x1F</integer><integer>+3</integer><integer> -0 </integer></array>",
       Value(Array{i64(31), i64(3), i64(0)})},
      {"base64 without padding, wrapped", "<data>\n\tAAEC\n\tAw\n</data>", bytes({0, 1, 2, 3})},
      {"comments and processing instructions", "<!-- x --><?pi y?><true/>", Value::boolean(true)},
      {"a dictionary that is not a UID", "<dict><key>CF$UID</key><integer>-1</integer></dict>",
       dict({{"CF$UID", i64(-1)}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<Parsed> r = parse(head + c.body + "</plist>\n");
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_TRUE(r->value == c.expected);
  }
  // Without the XML declaration or the document type, and in UTF-16.
  Result<Parsed> bare = parse("<plist><string>x</string></plist>");
  ASSERT_TRUE(bare.ok()) << bare.message();
  EXPECT_TRUE(bare->value == str("x"));
  std::string utf16 = "\xFF\xFE";
  // The braces make a string of two characters, the letter and a zero byte, which is UTF-16
  // little-endian for ASCII and fits the FF FE mark before it. With parentheses the letter would
  // be taken as a length.
  for (char c : std::string_view("<plist><true/></plist>")) utf16 += std::string{c, '\0'};
  Result<Parsed> wide = parse(utf16);
  ASSERT_TRUE(wide.ok()) << wide.message();
  EXPECT_TRUE(wide->value == Value::boolean(true));
}

// The bookmark data of a sample Dock's first application tile.
const Value& firstBook(const Value& dock) {
  // The lookups are not checked, so the list must have at least one application tile with a "book"
  // entry. The result refers into dock and lasts no longer than it.
  const Value& tile = dock.asDictionary()->find("persistent-apps")->asArray()->front();
  return *tile.asDictionary()->find("tile-data")->asDictionary()->find("book");
}

// A list read from a snapshot, as the store reads a file: the same values,
// whose data are slices of the snapshot and keep it, and the same bytes
// written back.
TEST(PlistSnapshot, DataValuesAreSlicesOfTheSnapshotAndKeepIt) {
  const Value dock = testing::sampleDock(600);
  const std::string bytes = writeBinary(dock).value();
  // A copy with its own buffer, so bytes stays there for the comparisons after the snapshot is let
  // go.
  auto snapshot = std::make_shared<const std::string>(bytes);
  const auto* start = reinterpret_cast<const unsigned char*>(snapshot->data());
  Result<Parsed> read = parse(snapshot);
  ASSERT_TRUE(read.ok()) << read.message();
  const Data& book = *firstBook(read->value).asData();
  // With the next line, places the whole of the data inside the snapshot's buffer, from its first
  // byte to the one past its last.
  EXPECT_GE(book.data(), start);
  EXPECT_LE(book.data() + book.size(), start + snapshot->size());
  // So is the long ASCII text: a tile's URL.
  const Value& tile = read->value.asDictionary()->find("persistent-apps")->asArray()->front();
  const String& url = *tile.asDictionary()
                           ->findDictionary("tile-data")
                           ->findDictionary("file-data")
                           ->findString("_CFURLString");
  // The check below needs a text above this size, so a sample with shorter URLs stops here and
  // does not fail for the wrong reason.
  ASSERT_GT(url.size(), String::kInPlace);
  EXPECT_TRUE(url.sliced());
  EXPECT_GE(reinterpret_cast<const unsigned char*>(url.data()), start);
  // Drops the test's own hold on the buffer. From here on only the values that were read keep it,
  // and the comparisons below go through all of them.
  snapshot.reset();
  EXPECT_TRUE(read->value == dock);
  EXPECT_EQ(writeBinary(read->value).value(), bytes);
  EXPECT_EQ(writeXml(read->value), writeXml(dock));

  // Read from bytes alone, data values hold copies.
  const Result<Parsed> copied = parse(bytes);
  ASSERT_TRUE(copied.ok()) << copied.message();
  const unsigned char* copy = firstBook(copied->value).asData()->data();
  const auto* given = reinterpret_cast<const unsigned char*>(bytes.data());
  // bytes is still alive, so a copy cannot lie at its address: the pointer must be before its
  // start or at or past its end.
  EXPECT_TRUE(copy < given || copy >= given + bytes.size());
}

// A moved-from value is an empty one, whatever it held: the source of a
// move is still destroyed, compared and assigned to.
TEST(PlistValues, MovedFromDataIsEmpty) {
  static const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {{"empty", {}}, {"three bytes", {1, 2, 3}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Data data(c.bytes);
    Data taken(std::move(data));
    EXPECT_EQ(taken.size(), c.bytes.size());
    EXPECT_EQ(data.size(), 0u);  // NOLINT(bugprone-use-after-move): what a move leaves
    EXPECT_TRUE(data == Data());
    // Starts with a 9 in it so that the move assignment has old content to replace.
    Data assigned(std::vector<std::uint8_t>{9});
    assigned = std::move(taken);
    EXPECT_TRUE(assigned == Data(c.bytes));
    EXPECT_EQ(taken.size(), 0u);  // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(taken == Data());
    // Both moved-from values must also be written as empty data, byte for byte.
    EXPECT_EQ(writeBinary(Value(Array{Value(data), Value(taken)})).value(),
              writeBinary(Value(Array{bytes({}), bytes({})})).value());
  }
}

// The empty key a moved-from key holds is one even once a fresh pool has
// run out before any key was moved; keys past the bound hold their own, and
// those of the pool put back stay as they were.
TEST(PlistKeys, AMovedFromKeyIsEmptyOnceTheSharedKeysRunOut) {
  const Key before("file-label");
  {
    KeyPool::Scope fresh;
    EXPECT_EQ(fresh.pool().size(), 0u);
    const Key inFresh("file-label");
    EXPECT_EQ(&Key("file-label").str(), &inFresh.str()) << "kept once in the fresh pool too";
    EXPECT_NE(&inFresh.str(), &before.str());
    std::vector<Key> keys;
    keys.reserve(KeyPool::kMostKeys + 10);
    for (std::size_t i = 0; i < KeyPool::kMostKeys + 10; ++i) keys.emplace_back("key-" + std::to_string(i));
    EXPECT_EQ(fresh.pool().size(), KeyPool::kMostKeys);  // "file-label" among them
    EXPECT_TRUE(keys.front().shared());
    EXPECT_FALSE(keys.back().shared());
    Key moved("k");
    EXPECT_FALSE(moved.shared());
    const Key taken(std::move(moved));
    EXPECT_EQ(moved.size(), 0u);  // NOLINT(bugprone-use-after-move): what a move leaves
    EXPECT_TRUE(moved == "");     // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(taken == "k");
  }
  EXPECT_TRUE(before == "file-label");
  EXPECT_EQ(&Key("file-label").str(), &before.str()) << "the process's pool is current again";
}

// Keys are shared up to a bound; past it, and when long, each holds its
// own, and nothing of either kind is lost or mixed up.
TEST(PlistKeys, AnyNumberAndLengthOfKeysRoundTrip) {
  Dictionary many;
  for (int i = 0; i < 6000; ++i) many.append("key-" + std::to_string(i), Value::integer(i));
  const std::string longKey(300, 'k');
  many.append(longKey, Value("long"));
  const Value value(std::move(many));
  for (Format format : {Format::kBinary, Format::kXml}) {
    SCOPED_TRACE(format == Format::kBinary ? "binary" : "XML");
    Result<Parsed> back = parse(write(value, format).value());
    ASSERT_TRUE(back.ok()) << back.message();
    EXPECT_TRUE(back->value == value);
    // The last of the numbered keys and the long one are looked up by name, beside the comparison
    // of the whole list, so that both ways of holding a key are searched.
    EXPECT_EQ(*back->value.asDictionary()->find("key-5999"), Value::integer(5999));
    EXPECT_EQ(*back->value.asDictionary()->find(longKey), Value("long"));
  }

  Key own(std::string(100, 'x'));
  // Taken before the move, so that it shows whether the text outlives both the key it came from
  // and the key that took it over.
  Key copy = own;
  {
    // Ends with the block, and copy must still read the same after that.
    Key moved = std::move(own);
    EXPECT_EQ(moved, std::string(100, 'x'));
  }
  EXPECT_EQ(copy, std::string(100, 'x'));
  EXPECT_EQ(own, "");  // NOLINT(bugprone-use-after-move): a moved-from key is empty
  // A moved-from key can be given a new value and is then an ordinary key again.
  own = copy;
  EXPECT_EQ(own, copy);
}

}  // namespace
}  // namespace ravlin::plist
