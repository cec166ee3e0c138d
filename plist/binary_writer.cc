// The "bplist00" writer. One walk numbers the objects, sharing equal scalars
// through a hash table; a second pass writes them out in pieces. Strings and
// data are not copied on the way: the objects point at the values' own bytes.
// Both passes are linear in the size of the file written.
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
    // The references are most of what the writer keeps: made at their
    // number, not grown to twice it.
    refs_.reserve(referencesIn(top));
    add(top);
    return layOut(sink);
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

  enum class Type : std::uint8_t { kArray, kDictionary, kAscii, kData, kEncoded };

  // What one object of the file is made from: for a container, its
  // references (from where, in refs_); for an ASCII string or data, the
  // bytes of the value itself; for any other scalar, its encoding, made once
  // into encoded_. Two words, as a large list has a great many of them.
  struct Object {
    Object(const void* from, std::uint64_t size, Type kind)
        : where(reinterpret_cast<std::uintptr_t>(from)),
          packed(size << 4 | static_cast<std::uint64_t>(kind)) {}
    Object(std::uint64_t at, std::uint64_t size, Type kind)
        : where(at), packed(size << 4 | static_cast<std::uint64_t>(kind)) {}

    Type kind() const { return static_cast<Type>(packed & 0xF); }
    std::uint64_t length() const { return packed >> 4; }  // references, or bytes
    const char* bytes() const { return reinterpret_cast<const char*>(where); }

    std::uint64_t where;  // the bytes or value pointed at, or the refs_ or encoded_ index
    std::uint64_t packed;
  };
  static_assert(sizeof(Object) == 16);

  std::string_view content(const Object& o) const {
    if (o.kind() == Type::kEncoded) return std::string_view(encoded_).substr(o.where, o.length());
    return std::string_view(o.bytes(), o.length());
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

  std::uint64_t share(Object object) {
    const std::uint64_t index = objects_.size();
    // Past the table's reach the rest are written without sharing; no list
    // that fits in memory as values comes near it.
    if (index >= kNoSlot) {
      objects_.push_back(object);
      return index;
    }
    const std::string_view bytes = content(object);
    const Short key = shortOf(bytes, object.kind());
    const std::uint64_t hash = hashOf(key, bytes, object.kind());
    // Keys and the common scalars come back in every record: a small table
    // of the recent ones finds them without a walk through the large one.
    Recent& recent = recent_[hash % kRecent];
    if (recent.index != kNoSlot && recent.hash == hash && recent.key == key &&
        (key.lengthAndType != kLong || same(objects_[recent.index], object))) {
      return dropped(object, recent.index);
    }
    if (4 * (used_ + 1) > 3 * slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    // The slot comes from the bits the table keeps, so that growing it
    // needs no hash made again.
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t i = tag & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.index == kNoSlot) {
        slot = {tag, static_cast<std::uint32_t>(index)};
        ++used_;
        objects_.push_back(object);
        recent = {hash, key, slot.index};
        return index;
      }
      if (slot.hash == tag && same(objects_[slot.index], object)) {
        recent = {hash, key, slot.index};
        return dropped(object, slot.index);
      }
    }
  }

  bool same(const Object& a, const Object& b) const {
    if (a.kind() != b.kind()) return false;
    return content(a) == content(b);
  }

  // The object just made is one written before: its encoding is not kept.
  std::uint64_t dropped(const Object& object, std::uint64_t existing) {
    if (object.kind() == Type::kEncoded) encoded_.resize(object.where);
    return existing;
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

  std::uint64_t addString(std::string_view s) {
    if (isAscii(s)) return share(Object(s.data(), s.size(), Type::kAscii));
    const std::size_t start = encoded_.size();
    encodeString(encoded_, s);
    return share(Object(std::uint64_t{start}, encoded_.size() - start, Type::kEncoded));
  }

  // A container's references are gathered on pending_, above those of the
  // containers it is in, then moved to refs_ once its members are numbered.
  std::uint64_t add(const Value& value) {
    if (const Array* array = value.asArray()) {
      const std::uint64_t index = objects_.size();
      objects_.emplace_back(std::uint64_t{0}, array->size(), Type::kArray);
      const std::size_t mark = pending_.size();
      for (const Value& element : *array) pending_.push_back(reference(add(element)));
      return placed(index, mark);
    }
    if (const Dictionary* dictionary = value.asDictionary()) {
      const std::uint64_t index = objects_.size();
      objects_.emplace_back(std::uint64_t{0}, dictionary->size(), Type::kDictionary);
      const std::size_t mark = pending_.size();
      for (const auto& entry : *dictionary) pending_.push_back(reference(addString(entry.first)));
      for (const auto& entry : *dictionary) pending_.push_back(reference(add(entry.second)));
      return placed(index, mark);
    }
    if (const String* string = value.asString()) return addString(*string);
    if (const Data* data = value.asData()) return share(Object(data->data(), data->size(), Type::kData));
    const std::size_t start = encoded_.size();
    encodeScalar(encoded_, value);
    return share(Object(std::uint64_t{start}, encoded_.size() - start, Type::kEncoded));
  }

  // References are kept in 32 bits; a list with more objects than that is
  // not written.
  std::uint32_t reference(std::uint64_t index) {
    if (index >= kNoSlot) tooLarge_ = true;
    return static_cast<std::uint32_t>(index);
  }

  std::uint64_t placed(std::uint64_t index, std::size_t mark) {
    objects_[index].where = refs_.size();
    refs_.insert(refs_.end(), pending_.begin() + static_cast<std::ptrdiff_t>(mark), pending_.end());
    pending_.resize(mark);
    return index;
  }

  std::uint64_t sizeOf(const Object& o, std::size_t refWidth) const {
    switch (o.kind()) {
      case Type::kArray:
        return headerSize(o.length()) + o.length() * refWidth;
      case Type::kDictionary:
        return headerSize(o.length()) + 2 * o.length() * refWidth;
      case Type::kAscii:
      case Type::kData:
        return headerSize(o.length()) + o.length();
      case Type::kEncoded:
        return o.length();
    }
    return 0;
  }

  bool layOut(const ByteSink& sink) const {
    if (tooLarge_) return false;
    const std::uint64_t count = objects_.size();
    const std::size_t refWidth = widthFor(count - 1);
    std::uint64_t tableStart = 8;
    for (const Object& o : objects_) tableStart += sizeOf(o, refWidth);
    const std::size_t offsetWidth = widthFor(tableStart);

    Output out(sink, tableStart + count * offsetWidth + 32);
    out.append("bplist00");
    for (const Object& o : objects_) {
      switch (o.kind()) {
        case Type::kArray:
        case Type::kDictionary: {
          const bool dictionary = o.kind() == Type::kDictionary;
          out.header(dictionary ? 0xD : 0xA, o.length());
          const std::uint64_t references = dictionary ? 2 * o.length() : o.length();
          for (std::uint64_t r = 0; r < references; ++r) out.bigEndian(refs_[o.where + r], refWidth);
          break;
        }
        case Type::kAscii:
          out.header(0x5, o.length());
          out.append(content(o));
          break;
        case Type::kData:
          out.header(0x4, o.length());
          out.append(content(o));
          break;
        case Type::kEncoded:
          out.append(content(o));
          break;
      }
    }
    std::uint64_t offset = 8;
    for (const Object& o : objects_) {
      out.bigEndian(offset, offsetWidth);
      offset += sizeOf(o, refWidth);
    }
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

  std::vector<Object> objects_;
  std::string encoded_;
  std::vector<std::uint32_t> refs_;
  std::vector<std::uint32_t> pending_;
  bool tooLarge_ = false;
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  Recent recent_[kRecent];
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
