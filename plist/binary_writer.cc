// The "bplist00" writer. A first walk over the values sketches which scalars
// may come back (a Bloom-style sketch with a counting bit: met, met again); a
// second numbers the objects, sharing equal scalars through an
// open-addressing hash table (linear probing, keyed with a seed the file
// cannot know) that holds only those, and keeps of each container little more
// than how many objects its members hold; a third writes the objects out in
// pieces, making each container's references again as it meets it. Nothing
// of a value is copied on the way: an object is known by the value it comes
// from, and its bytes are made again from it when they are needed. Every
// walk is linear in the size of the file written, and what the writer holds
// beside the values is a few bytes an object.
//
// The invariant the last two walks share: the third meets every object in
// the order the second numbered it, so each container's references can be
// made again from the counts the second kept. Where the third can see it
// broken (a member numbered later than where it is met, a slot that is not
// there, totals that differ) the write stops with an internal error.
#include "plist/codec.h"
#include "plist/hash.h"
#include "plist/text.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ravlin::plist {

namespace {

// Writes v's low width bytes, the most significant first; gives the end.
char* putBigEndian(char* at, std::uint64_t v, std::size_t width) {
  for (std::size_t i = width; i-- > 0;) *at++ = static_cast<char>((v >> (8 * i)) & 0xFF);
  return at;
}

// Bytes needed to hold every value up to max.
std::size_t widthFor(std::uint64_t max) {
  if (max <= 0xFF) return 1;
  if (max <= 0xFFFF) return 2;
  if (max <= 0xFFFFFFFF) return 4;
  return 8;
}

char* putInteger(char* at, std::uint64_t v) {
  const std::size_t width = widthFor(v);
  *at++ = static_cast<char>(0x10 | std::countr_zero(width));
  return putBigEndian(at, v, width);
}

constexpr std::size_t kLongestHeader = 10;

char* putHeader(char* at, unsigned char type, std::uint64_t count) {
  if (count < 15) {
    *at++ = static_cast<char>((unsigned{type} << 4) | static_cast<unsigned>(count));
    return at;
  }
  *at++ = static_cast<char>((unsigned{type} << 4) | 0x0Fu);
  return putInteger(at, count);
}

std::size_t varintLength(std::uint64_t v) {
  return static_cast<std::size_t>(std::bit_width(v | 1) + 6) / 7;
}

std::size_t headerSize(std::uint64_t count) {
  return count < 15 ? 1 : 2 + widthFor(count);
}

// The inverse of the reader's widening: a NaN keeps its payload's high bits
// (and stays a NaN) instead of being quieted by a conversion.
std::uint32_t narrowToFloatBits(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  if (((bits >> 52) & 0x7FF) == 0x7FF && mantissa != 0) {
    auto narrowed = static_cast<std::uint32_t>(mantissa >> 29);
    if (narrowed == 0) narrowed = 0x400000;
    return static_cast<std::uint32_t>(bits >> 63) << 31 | 0x7F800000u | narrowed;
  }
  return std::bit_cast<std::uint32_t>(static_cast<float>(value));
}

// A string that is not ASCII, whole, as UTF-16, made in buffer. The units
// go after room for the longest header and the header just before them, so
// that the count need not be known first: a byte of WTF-8 makes at most one
// unit.
std::string_view encodeUtf16(std::string& buffer, std::string_view s) {
  buffer.resize(kLongestHeader + 2 * s.size());
  char* const units = buffer.data() + kLongestHeader;
  char* at = units;
  for (std::size_t pos = 0; pos < s.size();) {
    std::uint32_t cp = 0;
    const std::size_t n = decodeWtf8(s, pos, cp);
    if (n == 0) {
      cp = 0xFFFD;
      ++pos;
    } else {
      pos += n;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      at = putBigEndian(at, 0xD800 + (cp >> 10), 2);
      cp = 0xDC00 + (cp & 0x3FF);
    }
    at = putBigEndian(at, cp, 2);
  }
  char header[kLongestHeader];
  const auto headerLength =
      static_cast<std::size_t>(putHeader(header, 0x6, static_cast<std::size_t>(at - units) / 2) - header);
  char* const start = units - headerLength;
  std::memcpy(start, header, headerLength);
  return {start, static_cast<std::size_t>(at - start)};
}

// The longest encoding of a scalar other than a string or data: an integer
// above 2^63-1, in 16 bytes after its marker.
constexpr std::size_t kLongestScalar = 17;

// The encoding of a scalar that is neither a string nor data; gives its end.
char* putScalar(char* at, const Value& value) {
  switch (value.kind()) {
    case Kind::kBoolean:
      *at++ = value.asBoolean()->value ? '\x09' : '\x08';
      break;
    case Kind::kInteger: {
      const Integer& i = *value.asInteger();
      if (i.isUnsigned) {
        *at++ = '\x14';
        at = putBigEndian(at, 0, 8);
        at = putBigEndian(at, i.unsignedValue(), 8);
      } else if (i.value < 0) {
        *at++ = '\x13';
        at = putBigEndian(at, i.unsignedValue(), 8);
      } else {
        at = putInteger(at, i.unsignedValue());
      }
      break;
    }
    case Kind::kReal: {
      const Real& r = *value.asReal();
      if (r.single) {
        *at++ = '\x22';
        at = putBigEndian(at, narrowToFloatBits(r.value), 4);
      } else {
        *at++ = '\x23';
        at = putBigEndian(at, std::bit_cast<std::uint64_t>(r.value), 8);
      }
      break;
    }
    case Kind::kDate:
      *at++ = '\x33';
      at = putBigEndian(at, std::bit_cast<std::uint64_t>(value.asDate()->secondsSinceReference), 8);
      break;
    case Kind::kUid: {
      const std::uint64_t v = value.asUid()->value;
      const std::size_t width = widthFor(v);
      *at++ = static_cast<char>(0x80 | (width - 1));
      at = putBigEndian(at, v, width);
      break;
    }
    case Kind::kString:  // strings and data are objects of their own (see contentOf)
    case Kind::kData:
    case Kind::kDictionary:
    case Kind::kArray:
      break;
  }
  return at;
}

// Output in pieces of a bounded size, so that a large list need not be held
// twice (as values and as bytes) before it reaches its sink.
class Output {
 public:
  Output(const ByteSink& sink, std::uint64_t total)
      : sink_(sink), buffer_(static_cast<std::size_t>(std::min<std::uint64_t>(total, kPiece)), '\0') {}

  void push(char c) {
    if (used_ == buffer_.size()) flush();
    buffer_[used_++] = c;
  }
  void append(std::string_view bytes) {
    while (!bytes.empty()) {
      if (used_ == buffer_.size()) flush();
      const std::size_t n = std::min(bytes.size(), buffer_.size() - used_);
      std::memcpy(buffer_.data() + used_, bytes.data(), n);
      used_ += n;
      bytes.remove_prefix(n);
    }
  }
  void bigEndian(std::uint64_t v, std::size_t width) {
    if (buffer_.size() - used_ >= 8) {
      used_ = static_cast<std::size_t>(putBigEndian(buffer_.data() + used_, v, width) - buffer_.data());
      return;
    }
    for (std::size_t i = width; i-- > 0;) push(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  // A container's references, as many at once as the piece has room for.
  void references(const std::uint32_t* refs, std::size_t n, std::size_t width) {
    if ((buffer_.size() - used_) / 4 < n) {
      for (std::size_t i = 0; i < n; ++i) bigEndian(refs[i], width);
      return;
    }
    char* at = buffer_.data() + used_;
    for (std::size_t i = 0; i < n; ++i) at = putBigEndian(at, refs[i], width);
    used_ = static_cast<std::size_t>(at - buffer_.data());
  }
  void header(unsigned char type, std::uint64_t count) {
    char bytes[kLongestHeader];
    append(std::string_view(bytes, static_cast<std::size_t>(putHeader(bytes, type, count) - bytes)));
  }
  bool finish() {
    flush();
    return ok_;
  }

 private:
  static constexpr std::size_t kPiece = std::size_t{1} << 16;

  void flush() {
    if (ok_ && used_ != 0) ok_ = sink_(std::string_view(buffer_.data(), used_));
    used_ = 0;
  }

  const ByteSink& sink_;
  std::string buffer_;
  std::size_t used_ = 0;
  bool ok_ = true;
};

class BinaryWriter {
 public:
  BinaryWriter(std::uint64_t seed, WriteCounts* counts) : seed_(seed), counts_out_(counts) {}

  Status write(const Value& top, const ByteSink& sink) {
    sketch(top);
    counts_.reserve(tally_.containers);
    firsts_.assign(tally_.scalars / 64 + 1, 0);
    number(top);
    // Walked in the order of the containers that hold them, as the third
    // walk meets them.
    std::sort(largeCounts_.begin(), largeCounts_.end());
    Status status = broken_ != nullptr ? brokenStatus()
                    : tooLarge_
                        ? Status::failure("binary property list: more objects than 32-bit references reach")
                        : layOut(top, sink);
    if (counts_out_ != nullptr) counts_out_->probes = probes_;
    return status;
  }

 private:
  struct Tally {
    std::size_t references = 0;
    std::size_t containers = 0;
    std::size_t scalars = 0;  // keys and scalar values, each time it is met
  };

  enum class Type : std::uint8_t { kAscii, kData, kEncoded };

  // Where a scalar object comes from, one word: the string (a key's or a
  // value's), the data or the other scalar value it is made from, told apart
  // by the low bits of its address. Its content is made again from it when
  // it is needed, rather than kept.
  using Source = std::uintptr_t;
  static constexpr Source kStringSource = 1;
  static constexpr Source kDataSource = 2;
  static constexpr Source kValueStringSource = 3;
  static constexpr Source kSourceTag = 3;
  static Source sourceOf(const std::string& s) { return reinterpret_cast<Source>(&s) | kStringSource; }
  static Source sourceOf(const String& s) { return reinterpret_cast<Source>(&s) | kValueStringSource; }
  static Source sourceOf(const Data& d) { return reinterpret_cast<Source>(&d) | kDataSource; }
  static Source sourceOf(const Value& v) { return reinterpret_cast<Source>(&v); }

  struct Content {
    Type type;
    std::string_view bytes;  // for kEncoded, the whole encoding
  };

  // Where a content made again is made: a scalar's in a few bytes, a
  // string's UTF-16 in a buffer kept from one to the next.
  struct Scratch {
    char scalar[kLongestScalar];
    std::string text;
  };

  // What the object made from source holds, its encoding made in scratch
  // when it needs one.
  static Content contentOf(Source source, Scratch& scratch) {
    const auto* at = reinterpret_cast<const void*>(source & ~kSourceTag);
    switch (source & kSourceTag) {
      case kStringSource:
      case kValueStringSource: {
        const std::string_view s = (source & kSourceTag) == kStringSource
                                       ? std::string_view(*static_cast<const std::string*>(at))
                                       : static_cast<const String*>(at)->view();
        if (isAscii(s)) return {Type::kAscii, s};
        return {Type::kEncoded, encodeUtf16(scratch.text, s)};
      }
      case kDataSource:
        return {Type::kData, static_cast<const Data*>(at)->view()};
      default: {
        const char* end = putScalar(scratch.scalar, *static_cast<const Value*>(at));
        return {Type::kEncoded,
                std::string_view(scratch.scalar, static_cast<std::size_t>(end - scratch.scalar))};
      }
    }
  }

  static std::uint64_t sizeOf(const Content& c) {
    return c.type == Type::kEncoded ? c.bytes.size() : headerSize(c.bytes.size()) + c.bytes.size();
  }

  // Equal objects are written once: two scalars with the same encoding
  // share one object, as the system's writer does.
  // An object's content of at most 16 bytes, whole, in two words: most
  // keys and scalars fit, and then finding them again takes no look at the
  // objects found before.
  struct Short {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::uint32_t lengthAndType = kLong;  // kLong: the content is longer
    friend bool operator==(const Short&, const Short&) = default;
  };
  static constexpr std::uint32_t kLong = 0xFFFFFFFF;

  static Short shortOf(std::string_view bytes, Type type) {
    Short s;
    const std::size_t n = bytes.size();
    if (n > 16) return s;
    s.lengthAndType = static_cast<std::uint32_t>(n << 8 | static_cast<std::size_t>(type));
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // Two loads that overlap cover every byte; the length tells them apart.
    if (n >= 8) {
      std::memcpy(&s.first, p, 8);
      std::memcpy(&s.last, p + n - 8, 8);
    } else if (n >= 4) {
      std::uint32_t head = 0;
      std::uint32_t tail = 0;
      std::memcpy(&head, p, 4);
      std::memcpy(&tail, p + n - 4, 4);
      s.first = head | std::uint64_t{tail} << 32;
    } else if (n > 0) {
      s.first = p[0] | std::uint64_t{p[n / 2]} << 8 | std::uint64_t{p[n - 1]} << 16;
    }
    return s;
  }

  // Keyed, so that no file can choose contents whose hashes meet: the
  // first word passes through a mix of the seed before the second joins it.
  std::uint64_t hashOf(const Short& s, std::string_view bytes, Type type) const {
    if (s.lengthAndType == kLong) return hashBytes(bytes, seed_ ^ static_cast<std::uint64_t>(type));
    return mixWord(mixWord(s.first, seed_) ^ s.last, seed_ ^ s.lengthAndType);
  }

  // A scalar met on a walk: its content, and what finds its equals.
  struct Probe {
    Content content;
    Short key;
    std::uint64_t hash;
  };
  Probe probe(Source source) {
    const Content content = contentOf(source, scratch_);
    const Short key = shortOf(content.bytes, content.type);
    return {content, key, hashOf(key, content.bytes, content.type)};
  }

  bool same(const Content& content, Source source) {
    const Content other = contentOf(source, otherScratch_);
    return other.type == content.type && other.bytes == content.bytes;
  }

  // The sharing table's slot: the object's source, the high half of its
  // content's hash, and its number.
  struct Slot {
    Source source = 0;  // 0: free
    std::uint32_t hash = 0;
    std::uint32_t index = kNoSlot;
  };

  // Keys and the common scalars come back in every record: a small table of
  // the recent ones finds them again without a look at the large one.
  struct Recent {
    std::uint64_t hash = 0;
    Short key;
    Source source = 0;  // 0: none yet
    std::uint32_t index = kNoSlot;
  };
  bool isRecent(const Recent& recent, const Probe& p) {
    return recent.source != 0 && recent.hash == p.hash && recent.key == p.key &&
           (p.key.lengthAndType != kLong || same(p.content, recent.source));
  }

  // A key kept once for the process is one string however many records
  // hold it: its address alone finds it again, with nothing made from it.
  struct Memo {
    const std::string* at = nullptr;
    std::uint64_t hash = 0;
    std::uint32_t index = kNoSlot;
  };
  // The key's place, or a free one near it for the key to take: the few
  // keys of a Dock's records each keep one, whatever their addresses.
  Memo* memoOf(const Key& key) {
    if (!key.shared()) return nullptr;
    const std::string* text = &key.str();
    const std::size_t first =
        (reinterpret_cast<std::uintptr_t>(text) * 0x9E3779B97F4A7C15u) >> (64 - kMemoBits);
    for (std::size_t k = 0; k < 4; ++k) {
      Memo& memo = memo_[(first + k) & ((std::size_t{1} << kMemoBits) - 1)];
      if (memo.at == text || memo.at == nullptr) return &memo;
    }
    return &memo_[first];
  }

  // The first walk only learns which contents may come back: most scalars
  // of a large list (its labels, paths, dates, bookmarks) are met once, and
  // they are written as objects of their own without a place in the table
  // that shares the others. A sketch keeps two bits a hash: met, and met
  // again. Contents whose hashes meet are taken as coming back; the table
  // tells them apart by their whole content.
  //
  // The walk also counts the list, so the sketch is made before its size
  // is known: at a guess from the members of the top container and of
  // those in it (a record of a Dock holds a few dozen scalars), up to what
  // one of tens of thousands of tiles asks, and folded after the walk to
  // the size the count asks (four bits a scalar), when that is smaller.
  // A guess too small only lets more contents through to the table.
  void sketch(const Value& top) {
    std::size_t records = 1;
    auto add = [&records](const Value& v) {
      if (const Array* array = v.asArray()) records += array->size();
      if (const Dictionary* dictionary = v.asDictionary()) records += dictionary->size();
    };
    add(top);
    if (const Array* array = top.asArray()) {
      for (const Value& member : *array) add(member);
    } else if (const Dictionary* dictionary = top.asDictionary()) {
      for (const auto& entry : *dictionary) add(entry.second);
    }
    const std::size_t guess = std::bit_ceil(std::clamp<std::size_t>(128 * records, 1024, kMostSketchBits));
    seen_.assign(guess / 64, 0);
    seenAgain_.assign(guess / 64, 0);
    sketchMask_ = guess - 1;
    see(top);
    const std::size_t bits = std::bit_ceil(std::max<std::size_t>(128, 4 * tally_.scalars));
    while (bits < seen_.size() * 64) fold();
    seenAgain_.shrink_to_fit();
    // The table is made once, at the number of contents the sketch can
    // have let through, so that it never grows.
    std::vector<std::uint64_t>().swap(seen_);
    slots_.assign(static_cast<std::size_t>(mayComeBack_ + mayComeBack_ / 3 + 1), Slot{});
    for (Recent& recent : recent_) recent = Recent{};
    for (Memo& memo : memo_) memo = Memo{};
  }

  // Halves the sketch, a hash's bits now those in its half. A content met
  // once in one half and one in the other now share a hash met again: each
  // is counted then, as the first content under such a hash always is.
  void fold() {
    const std::size_t half = seen_.size() / 2;
    for (std::size_t w = 0; w < half; ++w) {
      const std::uint64_t both = seen_[w] & seen_[w + half];
      mayComeBack_ += static_cast<std::uint64_t>(std::popcount(both & ~seenAgain_[w]) +
                                                 std::popcount(both & ~seenAgain_[w + half]));
      seen_[w] |= seen_[w + half];
      seenAgain_[w] |= seenAgain_[w + half] | both;
    }
    seen_.resize(half);
    seenAgain_.resize(half);
    sketchMask_ = half * 64 - 1;
  }

  void see(const Value& value) {
    if (const Array* array = value.asArray()) {
      ++tally_.containers;
      tally_.references += array->size();
      for (const Value& element : *array) see(element);
    } else if (const Dictionary* dictionary = value.asDictionary()) {
      ++tally_.containers;
      tally_.references += 2 * dictionary->size();
      tally_.scalars += dictionary->size();
      for (const auto& entry : *dictionary) {
        see(sourceOf(entry.first.str()), memoOf(entry.first));
        see(entry.second);
      }
    } else {
      ++tally_.scalars;
      see(scalarSource(value), nullptr);
    }
  }

  // mayComeBack_ ends no smaller than the number of contents under the
  // hashes met again, so that the table made at it has room for each: it
  // counts each such hash once, for the first content met under it, and
  // then each content met under a hash already met, unless the recent ones
  // show it to be one met before.
  void see(Source source, Memo* memo) {
    if (memo != nullptr && memo->at == reinterpret_cast<const std::string*>(source & ~kSourceTag)) {
      markSeenAgain(memo->hash);
      return;
    }
    const Probe p = probe(source);
    if (memo != nullptr)
      *memo = {reinterpret_cast<const std::string*>(source & ~kSourceTag), p.hash, kNoSlot};
    const std::size_t bit = p.hash & sketchMask_;
    const std::uint64_t mask = std::uint64_t{1} << (bit & 63);
    std::uint64_t& seen = seen_[bit >> 6];
    if ((seen & mask) == 0) {
      seen |= mask;
      return;
    }
    markSeenAgain(p.hash);
    Recent& recent = recent_[p.hash % kRecent];
    if (isRecent(recent, p)) return;
    ++mayComeBack_;
    recent = {p.hash, p.key, source, kNoSlot};
  }

  void markSeenAgain(std::uint64_t hash) {
    const std::size_t bit = hash & sketchMask_;
    const std::uint64_t mask = std::uint64_t{1} << (bit & 63);
    std::uint64_t& again = seenAgain_[bit >> 6];
    if ((again & mask) == 0) {
      again |= mask;
      ++mayComeBack_;
    }
  }

  bool mayBeShared(std::uint64_t hash) const {
    const std::size_t bit = hash & sketchMask_;
    return (seenAgain_[bit >> 6] >> (bit & 63) & 1) != 0;
  }

  // The number of the object with source's content: the one made before,
  // else a new one.
  std::uint64_t share(Source source, Memo* memo) {
    if (memo != nullptr && memo->index != kNoSlot &&
        memo->at == reinterpret_cast<const std::string*>(source & ~kSourceTag)) {
      return memo->index;
    }
    const Probe p = probe(source);
    if (!mayBeShared(p.hash)) return newObject(sizeOf(p.content));
    Recent& recent = recent_[p.hash % kRecent];
    std::uint64_t index = 0;
    if (isRecent(recent, p)) {
      index = recent.index;
    } else {
      Slot* slot = find(p);
      if (slot == nullptr) return breaks("the sharing table is full");
      if (slot->source != 0) {
        index = slot->index;
      } else {
        index = newObject(sizeOf(p.content));
        if (index >= kNoSlot) return index;
        *slot = {source, static_cast<std::uint32_t>(p.hash >> 32), static_cast<std::uint32_t>(index)};
      }
      recent = {p.hash, p.key, source, static_cast<std::uint32_t>(index)};
    }
    if (memo != nullptr) {
      *memo = {reinterpret_cast<const std::string*>(source & ~kSourceTag), p.hash,
               static_cast<std::uint32_t>(index)};
    }
    return index;
  }

  // The slot of the object with p's content, else the free slot where it
  // goes, probing linearly from its home slot at most once round the table.
  // The table has room for every content the sketch let through, so one of
  // them is found unless that count is wrong: then nullptr.
  Slot* find(const Probe& p) {
    const auto tag = static_cast<std::uint32_t>(p.hash >> 32);
    // The home slot from the high bits of the product, so that the table
    // need not be a power of two.
    auto i = static_cast<std::size_t>(std::uint64_t{tag} * slots_.size() >> 32);
    for (std::size_t probed = 0; probed < slots_.size(); ++probed) {
      ++probes_;
      Slot& slot = slots_[i];
      if (slot.source == 0 || (slot.hash == tag && same(p.content, slot.source))) return &slot;
      if (++i == slots_.size()) i = 0;
    }
    return nullptr;
  }

  Status brokenStatus() const {
    return Status::failure(std::string("binary property list: internal error: ") + broken_);
  }

  // Records the first invariant found broken; gives a number no object has.
  std::uint32_t breaks(const char* what) {
    if (broken_ == nullptr) broken_ = what;
    return kNoSlot;
  }

  // The number the second walk gave the object with source's content, for
  // a scalar whose object was made before: the third walk needs a
  // container's references before it meets its members.
  std::uint32_t numberOf(Source source, Memo* memo) {
    const auto* text = reinterpret_cast<const std::string*>(source & ~kSourceTag);
    if (memo != nullptr && memo->index != kNoSlot && memo->at == text) return memo->index;
    const Probe p = probe(source);
    Recent& recent = recent_[p.hash % kRecent];
    if (isRecent(recent, p)) return recent.index;
    // A content met before is one the sketch let through: it has its slot,
    // unless the walks disagree.
    const Slot* slot = find(p);
    if (slot == nullptr || slot->source == 0) return breaks("a shared scalar has no object");
    const std::uint32_t index = slot->index;
    recent = {p.hash, p.key, source, index};
    if (memo != nullptr) *memo = {text, p.hash, index};
    return index;
  }

  // References are kept in 32 bits; a list with more objects than that is
  // not written. An object's size is bytes, and its references; that of
  // all of it is at most whole.
  std::uint64_t newObject(std::uint64_t bytes, std::uint64_t whole) {
    const std::uint64_t index = count_;
    if (index >= kNoSlot) {
      tooLarge_ = true;
      return kNoSlot;
    }
    ++count_;
    objectBytes_ += bytes;
    sizesLength_ += varintLength(whole);
    return index;
  }
  std::uint64_t newObject(std::uint64_t bytes) { return newObject(bytes, bytes); }

  static bool isContainer(const Value& value) {
    return value.asArray() != nullptr || value.asDictionary() != nullptr;
  }

  // The second walk: numbers every object in the order the system's writer
  // does (a container, then its keys, then its members, each container's
  // below it), sharing equal scalars, and counts what the file will hold.
  // Of the references it keeps only how many objects each container's
  // members that are containers hold, and a bit for each scalar member,
  // set when its object is made there: the third walk finds the rest
  // again. Each container's are kept in the order the walk met the
  // containers, which the third walk meets them in too.
  std::uint64_t number(const Value& value) {
    const Array* array = value.asArray();
    const Dictionary* dictionary = value.asDictionary();
    if (array == nullptr && dictionary == nullptr) return share(scalarSource(value), nullptr);
    const std::size_t members = array != nullptr ? array->size() : dictionary->size();
    // The references' width is not known before every object is numbered;
    // they are fewer than the references in all.
    const std::uint64_t index =
        newObject(headerSize(members),
                  headerSize(members) + (array != nullptr ? 1 : 2) * members * widthFor(tally_.references));
    if (index >= kNoSlot) return index;
    std::size_t inner = 0;
    if (array != nullptr) {
      for (const Value& element : *array) inner += isContainer(element) ? 1u : 0u;
    } else {
      for (const auto& entry : *dictionary) inner += isContainer(entry.second) ? 1u : 0u;
    }
    std::size_t at = counts_.size();
    counts_.resize(at + inner);
    std::size_t bit = firstsAt_;
    firstsAt_ += (array != nullptr ? 0 : members) + members - inner;
    auto scalar = [this, &bit](Source source, Memo* memo) {
      const std::uint64_t before = count_;
      share(source, memo);
      if (count_ != before) firsts_[bit >> 6] |= std::uint64_t{1} << (bit & 63);
      ++bit;
    };
    auto member = [this, &at, &scalar](const Value& v) {
      if (!isContainer(v)) {
        scalar(scalarSource(v), nullptr);
        return;
      }
      const std::uint64_t before = count_;
      number(v);
      const std::uint64_t count = count_ - before;
      if (count >= kLargeCount) largeCounts_.push_back({at, static_cast<std::uint32_t>(count)});
      counts_[at++] = static_cast<std::uint8_t>(std::min<std::uint64_t>(count, kLargeCount));
    };
    if (array != nullptr) {
      for (const Value& element : *array) member(element);
    } else {
      for (const auto& entry : *dictionary) scalar(sourceOf(entry.first.str()), memoOf(entry.first));
      for (const auto& entry : *dictionary) member(entry.second);
    }
    return index;
  }

  static Source scalarSource(const Value& value) {
    if (const String* string = value.asString()) return sourceOf(*string);
    if (const Data* data = value.asData()) return sourceOf(*data);
    return sourceOf(value);
  }

  // The third walk writes the objects in the order the second numbered
  // them: a container as it meets it, a scalar where it meets it first.
  // A container's references are made again as it is met, from the counts
  // of its members that are containers and the table of shared scalars.
  class Writing {
   public:
    Writing(BinaryWriter& writer, Output& out, std::size_t refWidth)
        : writer_(writer), out_(out), refWidth_(refWidth) {
      sizes_.reserve(writer.sizesLength_);
    }

    void container(const Value& value) {
      std::uint64_t next = written_ + 1;  // the number the next new member has
      begin();
      const Array* array = value.asArray();
      const Dictionary* dictionary = value.asDictionary();
      const std::size_t members = array != nullptr ? array->size() : dictionary->size();
      const std::size_t references = array != nullptr ? members : 2 * members;
      // The references of the containers from the top to this one, each
      // container's above its parent's.
      const std::size_t at = refs_.size();
      refs_.resize(at + references);
      auto place = [this, &next](Source source, BinaryWriter::Memo* memo) {
        const std::size_t bit = nextFirst_++;
        if ((writer_.firsts_[bit >> 6] >> (bit & 63) & 1) != 0) return static_cast<std::uint32_t>(next++);
        const std::uint32_t index = writer_.numberOf(source, memo);
        // Made before: its number is behind the next new one's.
        if (index != kNoSlot && index >= next) return writer_.breaks("a scalar shared ahead of its object");
        return index;
      };
      auto placeMember = [this, &next, &place](const Value& v) {
        if (!isContainer(v)) return place(scalarSource(v), nullptr);
        const auto index = static_cast<std::uint32_t>(next);
        const std::uint8_t count = writer_.counts_[nextCount_++];
        next += count == kLargeCount ? writer_.largeCounts_[nextLargeCount_++].second : count;
        return index;
      };
      if (array != nullptr) {
        for (std::size_t i = 0; i < members; ++i) refs_[at + i] = placeMember((*array)[i]);
      } else {
        std::size_t i = at;
        for (const auto& entry : *dictionary) {
          refs_[i++] = place(sourceOf(entry.first.str()), writer_.memoOf(entry.first));
        }
        for (const auto& entry : *dictionary) refs_[i++] = placeMember(entry.second);
      }
      out_.header(array != nullptr ? 0xA : 0xD, members);
      out_.references(refs_.data() + at, references, refWidth_);
      at_ += headerSize(members) + references * refWidth_;
      // A member is written here when it was numbered here: a container
      // always is, a scalar when no object before it shares it. The index is
      // taken by value: a member container's own call grows refs_, which
      // may move it.
      auto member = [this](std::uint32_t index, const Value& v) {
        if (isContainer(v)) {
          container(v);
        } else if (index == written_) {
          scalar(scalarSource(v));
        }
      };
      if (array != nullptr) {
        for (std::size_t i = 0; i < members; ++i) member(refs_[at + i], (*array)[i]);
      } else {
        std::size_t i = at;
        for (const auto& entry : *dictionary) {
          if (refs_[i++] == written_) scalar(sourceOf(entry.first.str()));
        }
        for (const auto& entry : *dictionary) member(refs_[i++], entry.second);
      }
      refs_.resize(at);
    }

    void scalar(Source source) {
      begin();
      const Content content = contentOf(source, scratch_);
      if (content.type == Type::kAscii) out_.header(0x5, content.bytes.size());
      if (content.type == Type::kData) out_.header(0x4, content.bytes.size());
      out_.append(content.bytes);
      at_ += sizeOf(content);
    }

    std::uint64_t written() const { return written_; }
    std::uint64_t end() const { return at_; }

    // The offset table.
    void writeOffsets(std::size_t offsetWidth) {
      std::uint64_t at = 8;
      for (std::size_t i = 0; i < sizes_.size(); ++i) {
        std::uint64_t size = 0;
        for (int shift = 0;; shift += 7) {
          const auto byte = static_cast<unsigned char>(sizes_[i]);
          size |= std::uint64_t{byte & 0x7Fu} << shift;
          if ((byte & 0x80) == 0) break;
          ++i;
        }
        at += size;
        out_.bigEndian(at, offsetWidth);
      }
    }

   private:
    // The next object starts here. Where each starts is kept as the size
    // of the one before, in as few bytes as hold it: most are small.
    void begin() {
      ++written_;
      for (std::uint64_t size = at_ - started_;; size >>= 7) {
        if (size < 0x80) {
          sizes_.push_back(static_cast<char>(size));
          break;
        }
        sizes_.push_back(static_cast<char>(0x80 | (size & 0x7F)));
      }
      started_ = at_;
    }

    BinaryWriter& writer_;
    Output& out_;
    std::size_t refWidth_;
    std::uint64_t written_ = 0;
    std::uint64_t at_ = 8;
    std::uint64_t started_ = 8;  // where the last object begun starts
    std::size_t nextCount_ = 0;  // where the next container's counts start
    std::size_t nextFirst_ = 0;  // and its bits
    std::size_t nextLargeCount_ = 0;
    std::vector<std::uint32_t> refs_;
    Scratch scratch_;
    std::string sizes_;
  };

  Status layOut(const Value& top, const ByteSink& sink) {
    const std::uint64_t count = count_;
    // Only what finds the shared scalars is kept to write the list.
    std::vector<std::uint64_t>().swap(seenAgain_);
    const std::size_t refWidth = widthFor(count - 1);
    const std::uint64_t tableStart = 8 + objectBytes_ + tally_.references * refWidth;
    const std::size_t offsetWidth = widthFor(tableStart);

    Output out(sink, tableStart + count * offsetWidth + 32);
    out.append("bplist00");
    Writing writing(*this, out, refWidth);
    if (top.asArray() != nullptr || top.asDictionary() != nullptr) {
      writing.container(top);
    } else {
      writing.scalar(scalarSource(top));
    }
    // The two walks agree, or what was written is not finished as a list.
    if (broken_ == nullptr && (writing.written() != count || writing.end() != tableStart)) {
      breaks("the walks counted different objects");
    }
    if (broken_ != nullptr) return brokenStatus();
    writing.writeOffsets(offsetWidth);
    out.append(std::string_view("\0\0\0\0\0\0", 6));
    out.push(static_cast<char>(offsetWidth));
    out.push(static_cast<char>(refWidth));
    out.bigEndian(count, 8);
    out.bigEndian(0, 8);
    out.bigEndian(tableStart, 8);
    if (!out.finish()) return Status::failure("binary property list: the output refused a piece");
    return Status::success();
  }

  static constexpr std::size_t kRecent = 251;
  static constexpr int kMemoBits = 7;
  static constexpr std::uint32_t kNoSlot = 0xFFFFFFFF;

  static constexpr std::size_t kMostSketchBits = std::size_t{1} << 20;
  const std::uint64_t seed_;
  WriteCounts* counts_out_;
  std::uint64_t probes_ = 0;
  const char* broken_ = nullptr;  // the invariant found broken, if any
  Tally tally_;
  // How many objects each container's members that are containers hold,
  // by container: in a byte for the many small ones, else in largeCounts_
  // under its place in counts_.
  static constexpr std::uint8_t kLargeCount = 0xFF;
  std::vector<std::uint8_t> counts_;
  std::vector<std::pair<std::size_t, std::uint32_t>> largeCounts_;
  std::vector<std::uint64_t> firsts_;  // a bit for each scalar member, by container: made there
  std::size_t firstsAt_ = 0;
  std::size_t sizesLength_ = 0;    // the most the third walk's sizes take
  std::uint64_t count_ = 0;        // objects numbered
  std::uint64_t objectBytes_ = 0;  // every object's size but its references
  bool tooLarge_ = false;
  std::vector<std::uint64_t> seen_;       // the sketch's first bits
  std::vector<std::uint64_t> seenAgain_;  // and its second
  std::size_t sketchMask_ = 0;
  std::uint64_t mayComeBack_ = 0;
  std::vector<Slot> slots_;
  Recent recent_[kRecent];
  Memo memo_[std::size_t{1} << kMemoBits];
  Scratch scratch_;
  Scratch otherScratch_;
};

}  // namespace

Status writeBinary(const Value& value, const ByteSink& sink) {
  return writeBinary(value, sink, processHashSeed(), nullptr);
}

Status writeBinary(const Value& value, const ByteSink& sink, std::uint64_t seed, WriteCounts* counts) {
  // The writer's tables are large: they live on the heap, not the stack.
  auto writer = std::make_unique<BinaryWriter>(seed, counts);
  return writer->write(value, sink);
}

Result<std::string> writeBinary(const Value& value) {
  std::string out;
  Status written = writeBinary(value, [&out](std::string_view piece) {
    out.append(piece);
    return true;
  });
  if (!written) return written;
  return out;
}

}  // namespace ravlin::plist
