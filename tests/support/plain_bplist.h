// A plain "bplist00" writer, the second oracle for plist/binary_writer.cc:
// the same bytes by the obvious means. Objects are numbered as the system's
// writer numbers them (a container, then its keys, then its members, each
// container's below it), a scalar shares the object of the first scalar with
// the same encoding, and every object is held as bytes until the end.
#pragma once

#include "plist/text.h"
#include "plist/value.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ravlin::testing {

class PlainBplistWriter {
 public:
  static std::string write(const plist::Value& top) {
    PlainBplistWriter w;
    w.number(top);
    const std::size_t refWidth = widthFor(w.objects_.size() - 1);
    std::string out = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (const Object& object : w.objects_) {
      offsets.push_back(out.size());
      out += object.bytes;
      for (std::uint64_t ref : object.refs) out += bigEndian(ref, refWidth);
    }
    const std::uint64_t tableStart = out.size();
    const std::size_t offsetWidth = widthFor(tableStart);
    for (std::uint64_t offset : offsets) out += bigEndian(offset, offsetWidth);
    out += std::string(6, '\0');
    out += static_cast<char>(offsetWidth);
    out += static_cast<char>(refWidth);
    out += bigEndian(w.objects_.size(), 8) + bigEndian(0, 8) + bigEndian(tableStart, 8);
    return out;
  }

 private:
  struct Object {
    std::string bytes;                // all but the references
    std::vector<std::uint64_t> refs;  // a container's
  };

  static std::size_t widthFor(std::uint64_t max) {
    return max <= 0xFF ? 1 : max <= 0xFFFF ? 2 : max <= 0xFFFFFFFF ? 4 : 8;
  }
  static std::string bigEndian(std::uint64_t v, std::size_t width) {
    std::string out;
    for (std::size_t i = width; i-- > 0;) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
  }
  static std::string integer(std::uint64_t v) {
    const std::size_t width = widthFor(v);
    return static_cast<char>(0x10 | std::countr_zero(width)) + bigEndian(v, width);
  }
  static std::string header(unsigned type, std::uint64_t count) {
    if (count < 15) return std::string(1, static_cast<char>(type << 4 | count));
    return static_cast<char>(type << 4 | 0xF) + integer(count);
  }
  // A NaN keeps its payload's high bits, as the reader widened them.
  static std::uint32_t floatBits(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    if (!std::isnan(value)) return std::bit_cast<std::uint32_t>(static_cast<float>(value));
    auto payload = static_cast<std::uint32_t>((bits & ((std::uint64_t{1} << 52) - 1)) >> 29);
    if (payload == 0) payload = 0x400000;
    return static_cast<std::uint32_t>(bits >> 63) << 31 | 0x7F800000u | payload;
  }
  static std::string text(std::string_view s) {
    if (isAscii(s)) return header(0x5, s.size()) + std::string(s);
    std::string units;
    for (std::size_t pos = 0; pos < s.size();) {
      std::uint32_t cp = 0xFFFD;
      const std::size_t n = decodeWtf8(s, pos, cp);
      pos += n == 0 ? 1 : n;
      if (n == 0) cp = 0xFFFD;
      if (cp >= 0x10000) {
        units += bigEndian(0xD800 + ((cp - 0x10000) >> 10), 2);
        cp = 0xDC00 + ((cp - 0x10000) & 0x3FF);
      }
      units += bigEndian(cp, 2);
    }
    return header(0x6, units.size() / 2) + units;
  }
  static std::string scalar(const plist::Value& v) {
    using plist::Kind;
    switch (v.kind()) {
      case Kind::kString:
        return text(v.asString()->view());
      case Kind::kData:
        return header(0x4, v.asData()->size()) + std::string(v.asData()->view());
      case Kind::kBoolean:
        return v.asBoolean()->value ? "\x09" : "\x08";
      case Kind::kInteger: {
        const plist::Integer& i = *v.asInteger();
        if (i.isUnsigned) return "\x14" + bigEndian(0, 8) + bigEndian(i.unsignedValue(), 8);
        if (i.value < 0) return "\x13" + bigEndian(i.unsignedValue(), 8);
        return integer(i.unsignedValue());
      }
      case Kind::kReal:
        if (v.asReal()->single) return "\x22" + bigEndian(floatBits(v.asReal()->value), 4);
        return "\x23" + bigEndian(std::bit_cast<std::uint64_t>(v.asReal()->value), 8);
      case Kind::kDate:
        return "\x33" + bigEndian(std::bit_cast<std::uint64_t>(v.asDate()->secondsSinceReference), 8);
      case Kind::kUid: {
        const std::size_t width = widthFor(v.asUid()->value);
        return static_cast<char>(0x80 | (width - 1)) + bigEndian(v.asUid()->value, width);
      }
      case Kind::kArray:
      case Kind::kDictionary:
        break;
    }
    return "";
  }

  std::uint64_t shared(const std::string& bytes) {
    auto [at, added] = shared_.try_emplace(bytes, objects_.size());
    if (added) objects_.push_back({bytes, {}});
    return at->second;
  }

  std::uint64_t number(const plist::Value& v) {
    const plist::Array* array = v.asArray();
    const plist::Dictionary* dictionary = v.asDictionary();
    if (array == nullptr && dictionary == nullptr) return shared(scalar(v));
    const std::uint64_t index = objects_.size();
    objects_.push_back(
        {header(array != nullptr ? 0xA : 0xD, array != nullptr ? array->size() : dictionary->size()), {}});
    std::vector<std::uint64_t> refs;
    if (array != nullptr) {
      for (const plist::Value& element : *array) refs.push_back(number(element));
    } else {
      for (const auto& entry : *dictionary) refs.push_back(shared(text(entry.first.str())));
      for (const auto& entry : *dictionary) refs.push_back(number(entry.second));
    }
    objects_[index].refs = std::move(refs);
    return index;
  }

  std::vector<Object> objects_;
  std::map<std::string, std::uint64_t> shared_;
};

}  // namespace ravlin::testing
