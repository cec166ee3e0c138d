// The "bplist00" writer. One walk numbers the objects and encodes the scalars,
// sharing equal ones through a hash set; a second pass lays them out. Both are
// linear in the size of the file written.
#include "platform/plist/codec.h"
#include "platform/plist/text.h"

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace ravlin::plist {

namespace {

// Counts i down from width - 1 to 0, so 0x1234 with width 2 gives 12 34. The width must be at most
// 8, or the shift would reach 64 bits; higher bytes that do not fit are dropped silently, so
// callers must pick a wide enough width.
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
  // The low four bits hold the base-2 logarithm of the width, which works because widthFor returns
  // only powers of two. 300 takes 2 bytes and is written as 11 01 2C.
  out.push_back(static_cast<char>(0x10 | std::countr_zero(width)));
  appendBigEndian(out, v, width);
}

// The low four bits hold counts up to 14; 15 there means that an integer object with the real
// count follows. A string of 20 ASCII characters starts 5F 10 14.
void appendHeader(std::string& out, unsigned char type, std::uint64_t count) {
  if (count < 15) {
    out.push_back(static_cast<char>(type << 4 | count));
    return;
  }
  out.push_back(static_cast<char>(type << 4 | 0x0F));
  appendInteger(out, count);
}

// The inverse of the reader's widening: a NaN keeps its payload's high bits
// (and stays a NaN) instead of being quieted by a conversion.
std::uint32_t narrowToFloatBits(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  if (((bits >> 52) & 0x7FF) == 0x7FF && mantissa != 0) {
    // A double has 52 mantissa bits and a float 23, hence the shift by 29. A payload held only in
    // the lower 29 bits becomes 0, which would spell infinity, so the next line sets a bit.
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
  // The count is in UTF-16 units, not bytes: "é" is two bytes of UTF-8 but one unit, written as 61
  // 00 E9.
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
        // Marker 14 means 16 bytes. The zero upper half keeps a value above INT64_MAX from being
        // read as negative, which its 8-byte form would be.
        out.push_back('\x14');
        appendBigEndian(out, 0, 8);
        appendBigEndian(out, i.unsignedValue(), 8);
      } else if (i.value < 0) {
        // Negative numbers take the full 8 bytes, because the format reads shorter integers as
        // unsigned.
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
    case Kind::kData: {
      const auto& bytes = value.asData()->bytes;
      appendHeader(out, 0x4, bytes.size());
      out.append(bytes.begin(), bytes.end());
      break;
    }
    case Kind::kString:
      encodeString(out, *value.asString());
      break;
    case Kind::kUid: {
      const std::uint64_t v = value.asUid()->value;
      const std::size_t width = widthFor(v);
      // A uid marker stores the width less one, not its logarithm as integers do: 300 gives 81 01
      // 2C.
      out.push_back(static_cast<char>(0x80 | (width - 1)));
      appendBigEndian(out, v, width);
      break;
    }
    // add() takes containers itself before it reaches addScalar, so nothing is encoded for them
    // here.
    case Kind::kDictionary:
    case Kind::kArray:
      break;
  }
}

// Collects objects, scalar bytes and references in add(), then layOut() turns them into the file.
// An object's position in objects_ is its reference number. layOut() names object 0 as the top,
// which holds only for the first write() of a writer, so each needs a fresh one.
class BinaryWriter {
 public:
  std::string write(const Value& top) {
    add(top);
    return layOut();
  }

 private:
  struct Object {
    unsigned char containerType;  // 0xA array, 0xD dictionary, 0 scalar
    std::uint64_t start;          // into scalars_ or refs_
    // For a dictionary this counts pairs, so its run in refs_ is twice as long.
    std::uint64_t length;         // bytes, or references
  };

  // Hashes and compares objects by their encoded bytes, so that a candidate
  // can be looked up without copying them.
  struct ScalarHash {
    const BinaryWriter* writer;
    std::size_t operator()(std::uint64_t index) const {
      return std::hash<std::string_view>()(writer->encoded(index));
    }
  };
  struct ScalarEqual {
    const BinaryWriter* writer;
    bool operator()(std::uint64_t a, std::uint64_t b) const {
      return writer->encoded(a) == writer->encoded(b);
    }
  };

  // Valid for scalars only, as a container's start points into refs_. The view lasts until
  // scalars_ next changes.
  std::string_view encoded(std::uint64_t index) const {
    const Object& o = objects_[index];
    return std::string_view(scalars_).substr(o.start, o.length);
  }

  std::uint64_t addScalar(const Value& value) {
    const std::size_t start = scalars_.size();
    encodeScalar(scalars_, value);
    return share(start);
  }

  std::uint64_t addKey(std::string_view key) {
    const std::size_t start = scalars_.size();
    encodeString(scalars_, key);
    return share(start);
  }

  // Makes the object just encoded from start on a new one, or drops it for an
  // equal one written before.
  std::uint64_t share(std::size_t start) {
    const std::uint64_t index = objects_.size();
    // The object must be in objects_ before the insert, since hashing and comparing look it up by
    // index. The encoded bytes include the type marker, so the integer 1 (10 01) and true (09)
    // never merge.
    objects_.push_back({0, start, scalars_.size() - start});
    auto [it, inserted] = unique_.insert(index);
    if (inserted) return index;
    objects_.pop_back();
    // The duplicate's bytes are the last ones in scalars_, so cutting back to start removes
    // exactly them. The set still holds the earlier index, which is returned.
    scalars_.resize(start);
    return *it;
  }

  std::uint64_t add(const Value& value) {
    if (const Array* array = value.asArray()) {
      // Taking the index before visiting the children gives the top value number 0.
      const std::uint64_t index = objects_.size();
      objects_.push_back({0xA, 0, array->size()});
      // Children are gathered locally because nested containers append their own runs to refs_
      // during the walk; pushing there directly would break up this run.
      std::vector<std::uint64_t> children;
      children.reserve(array->size());
      for (const Value& element : *array) children.push_back(add(element));
      // Indexes objects_ afresh, since the recursive calls may have reallocated it.
      objects_[index].start = refs_.size();
      refs_.insert(refs_.end(), children.begin(), children.end());
      return index;
    }
    if (const Dictionary* dictionary = value.asDictionary()) {
      const std::uint64_t index = objects_.size();
      objects_.push_back({0xD, 0, dictionary->size()});
      std::vector<std::uint64_t> children;
      children.reserve(2 * dictionary->size());
      // The format wants all key references before all value references, in matching order. For
      // {a: 1, b: 2} as the top, the dictionary is 0, the keys 1 and 2, the values 3 and 4, and
      // refs_ gets 1 2 3 4.
      for (const auto& entry : *dictionary) children.push_back(addKey(entry.first));
      for (const auto& entry : *dictionary) children.push_back(add(entry.second));
      objects_[index].start = refs_.size();
      refs_.insert(refs_.end(), children.begin(), children.end());
      return index;
    }
    return addScalar(value);
  }

  std::string layOut() const {
    const std::uint64_t count = objects_.size();
    // The top value is already added, so count is at least 1 and the subtraction cannot wrap. The
    // largest reference is count - 1, so 256 objects still fit one byte.
    const std::size_t refWidth = widthFor(count - 1);
    std::string out = "bplist00";
    out.reserve(8 + scalars_.size() + refs_.size() * refWidth + count * 16 + 32);
    std::vector<std::uint64_t> offsets(count);
    for (std::uint64_t i = 0; i < count; ++i) {
      // Offsets count from the start of the file, magic included, so the first is 8.
      offsets[i] = out.size();
      const Object& o = objects_[i];
      if (o.containerType == 0) {
        out.append(encoded(i));
        continue;
      }
      const std::uint64_t references = o.containerType == 0xD ? 2 * o.length : o.length;
      appendHeader(out, o.containerType, o.length);
      for (std::uint64_t r = 0; r < references; ++r) appendBigEndian(out, refs_[o.start + r], refWidth);
    }
    const std::uint64_t tableStart = out.size();
    // Each offset is below tableStart, so a width that holds it holds them all.
    const std::size_t offsetWidth = widthFor(tableStart);
    for (std::uint64_t offset : offsets) appendBigEndian(out, offset, offsetWidth);
    // The trailer must be exactly 32 bytes, as readers find it from the end: 6 of padding, 2
    // widths, then object count, top object and table start at 8 each.
    out.append(6, '\0');
    out.push_back(static_cast<char>(offsetWidth));
    out.push_back(static_cast<char>(refWidth));
    appendBigEndian(out, count, 8);
    appendBigEndian(out, 0, 8);
    appendBigEndian(out, tableStart, 8);
    return out;
  }

  std::vector<Object> objects_;
  std::string scalars_;
  std::vector<std::uint64_t> refs_;
  // Holds indexes of scalars only. Its functors keep this pointer, so a copied or moved writer
  // would still look into the old one.
  std::unordered_set<std::uint64_t, ScalarHash, ScalarEqual> unique_{0, ScalarHash{this}, ScalarEqual{this}};
};

}  // namespace

std::string writeBinary(const Value& value) {
  return BinaryWriter().write(value);
}

}  // namespace ravlin::plist
