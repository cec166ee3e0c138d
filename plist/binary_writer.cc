// The "bplist00" writer. One walk numbers the objects, sharing equal scalars
// through a hash table, and keeps the containers' references; a second walk
// over the values writes them out in pieces. Nothing of a value is copied
// on the way: an object is known by the value it comes from, and its bytes
// are made again from it when they are needed. Both walks are linear in the
// size of the file written.
#include "plist/codec.h"
#include "plist/text.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace ravlin::plist {

namespace {

void appendBigEndian(std::string& out, std::uint64_t v, std::size_t width) {
  for (std::size_t i = width; i-- > 0;) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Bytes needed to hold every value up to max.
std::size_t widthFor(std::uint64_t max) {
  if (max <= 0xFF) return 1;
  if (max <= 0xFFFF) return 2;
  if (max <= 0xFFFFFFFF) return 4;
  return 8;
}

void appendInteger(std::string& out, std::uint64_t v) {
  const std::size_t width = widthFor(v);
  out.push_back(static_cast<char>(0x10 | std::countr_zero(width)));
  appendBigEndian(out, v, width);
}

void appendHeader(std::string& out, unsigned char type, std::uint64_t count) {
  if (count < 15) {
    out.push_back(static_cast<char>((unsigned{type} << 4) | static_cast<unsigned>(count)));
    return;
  }
  out.push_back(static_cast<char>((unsigned{type} << 4) | 0x0Fu));
  appendInteger(out, count);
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

void encodeString(std::string& out, std::string_view s) {
  if (isAscii(s)) {
    appendHeader(out, 0x5, s.size());
    out.append(s);
    return;
  }
  const std::vector<std::uint16_t> units = utf16FromWtf8(s);
  appendHeader(out, 0x6, units.size());
  for (std::uint16_t u : units) appendBigEndian(out, u, 2);
}

void encodeScalar(std::string& out, const Value& value) {
  switch (value.kind()) {
    case Kind::kBoolean:
      out.push_back(value.asBoolean()->value ? '\x09' : '\x08');
      break;
    case Kind::kInteger: {
      const Integer& i = *value.asInteger();
      if (i.isUnsigned) {
        out.push_back('\x14');
        appendBigEndian(out, 0, 8);
        appendBigEndian(out, i.unsignedValue(), 8);
      } else if (i.value < 0) {
        out.push_back('\x13');
        appendBigEndian(out, i.unsignedValue(), 8);
      } else {
        appendInteger(out, i.unsignedValue());
      }
      break;
    }
    case Kind::kReal: {
      const Real& r = *value.asReal();
      if (r.single) {
        out.push_back('\x22');
        appendBigEndian(out, narrowToFloatBits(r.value), 4);
      } else {
        out.push_back('\x23');
        appendBigEndian(out, std::bit_cast<std::uint64_t>(r.value), 8);
      }
      break;
    }
    case Kind::kDate:
      out.push_back('\x33');
      appendBigEndian(out, std::bit_cast<std::uint64_t>(value.asDate()->secondsSinceReference), 8);
      break;
    case Kind::kData:
      // Data is an object of its own (see BinaryWriter::add), never encoded
      // here.
      break;
    case Kind::kString:
      encodeString(out, *value.asString());
      break;
    case Kind::kUid: {
      const std::uint64_t v = value.asUid()->value;
      const std::size_t width = widthFor(v);
      out.push_back(static_cast<char>(0x80 | (width - 1)));
      appendBigEndian(out, v, width);
      break;
    }
    case Kind::kDictionary:
    case Kind::kArray:
      break;
  }
}

// A fast hash of bytes; equal objects are found by it and then compared
// whole, so it need only spread them. Four words at a time in independent
// lanes, so that a long data value is not one chain of multiplications.
std::uint64_t hashBytes(std::string_view bytes, std::uint64_t seed) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
  auto word = [&bytes](std::size_t at) {
    std::uint64_t w = 0;
    std::memcpy(&w, bytes.data() + at, 8);
    return w;
  };
  std::uint64_t lanes[4] = {seed, seed ^ 1, seed ^ 2, bytes.size()};
  std::size_t i = 0;
  for (; i + 32 <= bytes.size(); i += 32) {
    for (std::size_t k = 0; k < 4; ++k) lanes[k] = (std::rotl(lanes[k], 5) ^ word(i + 8 * k)) * kMultiplier;
  }
  for (; i + 8 <= bytes.size(); i += 8) lanes[0] = (std::rotl(lanes[0], 5) ^ word(i)) * kMultiplier;
  std::uint64_t tail = 0;
  if (i < bytes.size()) std::memcpy(&tail, bytes.data() + i, bytes.size() - i);
  std::uint64_t h = (std::rotl(lanes[1], 5) ^ tail) * kMultiplier;
  h ^= std::rotl(lanes[0], 17) ^ std::rotl(lanes[2], 31) ^ std::rotl(lanes[3], 47);
  // Every bit of the result depends on every bit of the input, so that the
  // low bits that pick a slot spread.
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDu;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53u;
  return h ^ (h >> 33);
}

// Output in pieces of a bounded size, so that a large list need not be held
// twice (as values and as bytes) before it reaches its sink.
class Output {
 public:
  Output(const ByteSink& sink, std::uint64_t total) : sink_(sink) {
    buffer_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(total, kPiece)));
  }

  void push(char c) {
    if (buffer_.size() == kPiece) flush();
    buffer_.push_back(c);
  }
  void append(std::string_view bytes) {
    while (!bytes.empty()) {
      if (buffer_.size() == kPiece) flush();
      const std::size_t n = std::min(bytes.size(), kPiece - buffer_.size());
      buffer_.append(bytes.data(), n);
      bytes.remove_prefix(n);
    }
  }
  void bigEndian(std::uint64_t v, std::size_t width) {
    char bytes[8];
    for (std::size_t i = 0; i < width; ++i) bytes[i] = static_cast<char>((v >> (8 * (width - 1 - i))) & 0xFF);
    append(std::string_view(bytes, width));
  }
  void header(unsigned char type, std::uint64_t count) {
    if (count < 15) {
      push(static_cast<char>((unsigned{type} << 4) | static_cast<unsigned>(count)));
      return;
    }
    push(static_cast<char>((unsigned{type} << 4) | 0x0Fu));
    const std::size_t width = widthFor(count);
    push(static_cast<char>(0x10 | std::countr_zero(width)));
    bigEndian(count, width);
  }
  bool finish() {
    flush();
    return ok_;
  }

 private:
  static constexpr std::size_t kPiece = std::size_t{1} << 18;

  void flush() {
    if (ok_ && !buffer_.empty()) ok_ = sink_(buffer_);
    buffer_.clear();
  }

  const ByteSink& sink_;
  std::string buffer_;
  bool ok_ = true;
};

std::size_t headerSize(std::uint64_t count) {
  return count < 15 ? 1 : 2 + widthFor(count);
}

class BinaryWriter {
 public:
  bool write(const Value& top, const ByteSink& sink) {
    // The references are made at their number, not grown to twice it; so
    // is the place of each object's source, of which there is at most one
    // for each reference and the top one (the room that sharing leaves
    // unused is never touched).
    const std::size_t references = referencesIn(top);
    sources_.reserve(references + 1);
    refs_.reserve(references);
    number(top);
    if (tooLarge_) return false;
    return layOut(top, sink);
  }

 private:
  static std::size_t referencesIn(const Value& value) {
    std::size_t n = 0;
    if (const Array* array = value.asArray()) {
      n += array->size();
      for (const Value& element : *array) n += referencesIn(element);
    } else if (const Dictionary* dictionary = value.asDictionary()) {
      n += 2 * dictionary->size();
      for (const auto& entry : *dictionary) n += referencesIn(entry.second);
    }
    return n;
  }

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

  // What the object made from source holds, its encoding made in scratch
  // when it needs one.
  static Content contentOf(Source source, std::string& scratch) {
    const auto* at = reinterpret_cast<const void*>(source & ~kSourceTag);
    switch (source & kSourceTag) {
      case kStringSource:
      case kValueStringSource: {
        const std::string_view s = (source & kSourceTag) == kStringSource
                                       ? std::string_view(*static_cast<const std::string*>(at))
                                       : static_cast<const String*>(at)->view();
        if (isAscii(s)) return {Type::kAscii, s};
        scratch.clear();
        encodeString(scratch, s);
        return {Type::kEncoded, scratch};
      }
      case kDataSource:
        return {Type::kData, static_cast<const Data*>(at)->view()};
      default:
        scratch.clear();
        encodeScalar(scratch, *static_cast<const Value*>(at));
        return {Type::kEncoded, scratch};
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

  static std::uint64_t hashOf(const Short& s, std::string_view bytes, Type type) {
    if (s.lengthAndType == kLong) return hashBytes(bytes, static_cast<std::uint64_t>(type));
    std::uint64_t h =
        (s.first * 0x9E3779B97F4A7C15u) ^ std::rotl(s.last * 0xC2B2AE3D27D4EB4Fu, 31) ^ s.lengthAndType;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDu;
    h ^= h >> 33;
    return h;
  }

  // The number of the object with source's content: the one made before,
  // else a new one.
  std::uint64_t share(Source source) {
    const Content content = contentOf(source, scratch_);
    const Short key = shortOf(content.bytes, content.type);
    const std::uint64_t hash = hashOf(key, content.bytes, content.type);
    // Keys and the common scalars come back in every record: a small table
    // of the recent ones finds them without a walk through the large one.
    Recent& recent = recent_[hash % kRecent];
    if (recent.index != kNoSlot && recent.hash == hash && recent.key == key &&
        (key.lengthAndType != kLong || same(content, recent.index))) {
      return recent.index;
    }
    if (4 * (used_ + 1) > 3 * slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    // The slot comes from the bits the table keeps, so that growing it
    // needs no hash made again.
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t i = tag & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.index == kNoSlot) {
        const std::uint64_t index = newObject(source, sizeOf(content));
        if (index >= kNoSlot) return index;
        slot = {tag, static_cast<std::uint32_t>(index)};
        ++used_;
        recent = {hash, key, slot.index};
        return index;
      }
      if (slot.hash == tag && same(content, slot.index)) {
        recent = {hash, key, slot.index};
        return slot.index;
      }
    }
  }

  bool same(const Content& content, std::uint32_t index) {
    const Content other = contentOf(sources_[index], otherScratch_);
    return other.type == content.type && other.bytes == content.bytes;
  }

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : 2 * old.size(), Slot{});
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.index == kNoSlot) continue;
      std::size_t i = slot.hash & mask;
      while (slots_[i].index != kNoSlot) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }

  // References are kept in 32 bits; a list with more objects than that is
  // not written.
  std::uint64_t newObject(Source source, std::uint64_t bytes) {
    const std::uint64_t index = sources_.size();
    if (index >= kNoSlot) {
      tooLarge_ = true;
      return kNoSlot;
    }
    sources_.push_back(source);
    objectBytes_ += bytes;
    return index;
  }

  // The first walk: numbers every object in the order the system's writer
  // does (a container, then its keys, then its members, each container's
  // below it), sharing equal scalars, and counts what the file will hold.
  // Each container's references are kept in the order the walk met the
  // containers, which the second walk meets them in too.
  std::uint64_t number(const Value& value) {
    const Array* array = value.asArray();
    const Dictionary* dictionary = value.asDictionary();
    if (array == nullptr && dictionary == nullptr) return share(scalarSource(value));
    const std::size_t members = array != nullptr ? array->size() : dictionary->size();
    const std::uint64_t index = newObject(0, headerSize(members));
    if (index >= kNoSlot) return index;
    const std::size_t at = refs_.size();
    if (array != nullptr) {
      refs_.resize(at + members);
      for (std::size_t i = 0; i < members; ++i) refs_[at + i] = reference(number((*array)[i]));
    } else {
      refs_.resize(at + 2 * members);
      std::size_t i = at;
      for (const auto& entry : *dictionary) refs_[i++] = reference(share(sourceOf(entry.first.str())));
      for (const auto& entry : *dictionary) refs_[i++] = reference(number(entry.second));
    }
    return index;
  }

  std::uint32_t reference(std::uint64_t index) {
    if (index >= kNoSlot) tooLarge_ = true;
    return static_cast<std::uint32_t>(index);
  }

  static Source scalarSource(const Value& value) {
    if (const String* string = value.asString()) return sourceOf(*string);
    if (const Data* data = value.asData()) return sourceOf(*data);
    return sourceOf(value);
  }

  // The second walk writes the objects in the order the first numbered
  // them: a container as it meets it, a scalar where it meets it first. It
  // needs only the references: what found the shared scalars is gone.
  class Writing {
   public:
    Writing(const BinaryWriter& writer, Output& out, std::uint64_t count, std::size_t refWidth,
            std::size_t offsetWidth)
        : refs_(writer.refs_), out_(out), refWidth_(refWidth), offsetWidth_(offsetWidth) {
      offsets_.reserve(count * offsetWidth);
    }

    void container(const Value& value) {
      begin();
      const Array* array = value.asArray();
      const Dictionary* dictionary = value.asDictionary();
      const std::size_t members = array != nullptr ? array->size() : dictionary->size();
      const std::size_t references = array != nullptr ? members : 2 * members;
      const std::size_t at = next_;
      next_ += references;
      out_.header(array != nullptr ? 0xA : 0xD, members);
      for (std::size_t i = 0; i < references; ++i) out_.bigEndian(refs_[at + i], refWidth_);
      at_ += headerSize(members) + references * refWidth_;
      // A member is written here when it was numbered here: a container
      // always is, a scalar when no object before it shares it.
      auto member = [this](std::uint32_t index, const Value& v) {
        if (v.asArray() != nullptr || v.asDictionary() != nullptr) {
          container(v);
        } else if (index == written_) {
          scalar(scalarSource(v));
        }
      };
      if (array != nullptr) {
        for (std::size_t i = 0; i < members; ++i) member(refs_[at + i], (*array)[i]);
        return;
      }
      std::size_t i = at;
      for (const auto& entry : *dictionary) {
        if (refs_[i++] == written_) scalar(sourceOf(entry.first.str()));
      }
      for (const auto& entry : *dictionary) member(refs_[i++], entry.second);
    }

    void scalar(Source source) {
      begin();
      const Content content = contentOf(source, scratch_);
      if (content.type == Type::kAscii) out_.header(0x5, content.bytes.size());
      if (content.type == Type::kData) out_.header(0x4, content.bytes.size());
      out_.append(content.bytes);
      at_ += sizeOf(content);
    }

    const std::string& offsets() const { return offsets_; }
    std::uint64_t written() const { return written_; }
    std::uint64_t end() const { return at_; }

   private:
    // The next object starts here.
    void begin() {
      ++written_;
      appendBigEndian(offsets_, at_, offsetWidth_);
    }

    const std::vector<std::uint32_t>& refs_;
    Output& out_;
    std::size_t refWidth_;
    std::size_t offsetWidth_;
    std::uint64_t written_ = 0;
    std::uint64_t at_ = 8;
    std::size_t next_ = 0;  // where the next container's references start
    std::string scratch_;
    std::string offsets_;  // the offset table, as it is written
  };

  bool layOut(const Value& top, const ByteSink& sink) {
    const std::uint64_t count = sources_.size();
    // What found the shared scalars is not needed to write them: it goes
    // before the offset table and the output are made.
    std::vector<Source>().swap(sources_);
    std::vector<Slot>().swap(slots_);
    const std::size_t refWidth = widthFor(count - 1);
    const std::uint64_t tableStart = 8 + objectBytes_ + refs_.size() * refWidth;
    const std::size_t offsetWidth = widthFor(tableStart);

    Output out(sink, tableStart + count * offsetWidth + 32);
    out.append("bplist00");
    Writing writing(*this, out, count, refWidth, offsetWidth);
    if (top.asArray() != nullptr || top.asDictionary() != nullptr) {
      writing.container(top);
    } else {
      writing.scalar(scalarSource(top));
    }
    // The two walks agree, or what was written is not finished as a list.
    if (writing.written() != count || writing.end() != tableStart) return false;
    out.append(writing.offsets());
    out.append(std::string_view("\0\0\0\0\0\0", 6));
    out.push(static_cast<char>(offsetWidth));
    out.push(static_cast<char>(refWidth));
    out.bigEndian(count, 8);
    out.bigEndian(0, 8);
    out.bigEndian(tableStart, 8);
    return out.finish();
  }

  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t index = kNoSlot;
  };
  struct Recent {
    std::uint64_t hash = 0;
    Short key;
    std::uint32_t index = kNoSlot;
  };
  static constexpr std::size_t kRecent = 251;
  static constexpr std::uint32_t kNoSlot = 0xFFFFFFFF;

  std::vector<Source> sources_;      // by number; 0 for a container
  std::vector<std::uint32_t> refs_;  // each container's, in the order the walks meet them
  std::uint64_t objectBytes_ = 0;    // every object's size but its references
  bool tooLarge_ = false;
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  Recent recent_[kRecent];
  std::string scratch_;
  std::string otherScratch_;
};

}  // namespace

bool writeBinary(const Value& value, const ByteSink& sink) {
  return BinaryWriter().write(value, sink);
}

Result<std::string> writeBinary(const Value& value) {
  std::string out;
  if (!writeBinary(value, [&out](std::string_view piece) {
        out.append(piece);
        return true;
      })) {
    return Status::failure("binary property list: more objects than 32-bit references reach");
  }
  return out;
}

}  // namespace ravlin::plist
