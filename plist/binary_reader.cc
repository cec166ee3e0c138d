// The "bplist00" reader. Every offset, count and reference is checked against
// the file before it is followed, and what one file can make the reader build
// is bounded by the file's size, so that a hostile file fails quickly.
#include "plist/formats.h"
#include "plist/text.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace ravlin::plist {

namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kTrailerSize = 32;

// Shared references let a small file name a huge tree (each level referring
// twice to the next doubles it), and a one-byte reference is a whole value
// in memory. What the values read take is counted as they are made (every
// block they allocate: each array's vector even when empty, each container's
// slots, each string's and copied data's bytes) and may not
// pass this many times the file's size, with an allowance for small files;
// time stays linear in the file's size with it. A real Dock's values take
// a few times their file.
constexpr std::uint64_t kMemoryPerByte = 32;
constexpr std::uint64_t kMemoryAllowance = 64 << 10;

std::uint64_t readBigEndian(const unsigned char* p, std::size_t n) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

// The payload of a 32-bit real widened without passing through the FPU, so
// that even a signalling NaN keeps its bits when it is narrowed on write.
double widenFloatBits(std::uint32_t bits) {
  const std::uint64_t sign = std::uint64_t{bits >> 31} << 63;
  const std::uint32_t exponent = (bits >> 23) & 0xFF;
  const std::uint64_t mantissa = bits & 0x7FFFFF;
  if (exponent == 0xFF && mantissa != 0) {
    return std::bit_cast<double>(sign | std::uint64_t{0x7FF} << 52 | mantissa << 29);
  }
  float f = std::bit_cast<float>(bits);
  return static_cast<double>(f);
}

class BinaryReader {
 public:
  // Data values are slices of snapshot when there is one (then bytes are
  // its), else copies.
  BinaryReader(std::string_view bytes, Snapshot snapshot)
      : data_(reinterpret_cast<const unsigned char*>(bytes.data())),
        size_(bytes.size()),
        sliced_(snapshot != nullptr),
        snapshot_(std::move(snapshot)) {}

  Result<Parsed> read() {
    std::optional<Value> value;
    if (readTrailer() && take(sizeof(Value))) value = readObject(topObject_, 0);
    if (!value) return Status::failure("binary property list: " + error_);
    return Parsed{std::move(*value), Format::kBinary};
  }

 private:
  // The n bytes at pos, which the caller has checked lie in the file.
  const unsigned char* at(std::uint64_t pos, std::size_t /*n*/) const { return data_ + pos; }

  bool fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    return false;
  }
  std::optional<Value> failed(std::string why) {
    fail(std::move(why));
    return std::nullopt;
  }

  bool readTrailer() {
    if (size_ < kHeaderSize + 1 + kTrailerSize) return fail("file too short");
    if (std::memcmp(at(0, kHeaderSize), "bplist00", kHeaderSize) != 0) return fail("not a bplist00 file");
    const unsigned char* t = at(size_ - kTrailerSize, kTrailerSize);
    offsetSize_ = t[6];
    refSize_ = t[7];
    objectCount_ = readBigEndian(t + 8, 8);
    topObject_ = readBigEndian(t + 16, 8);
    offsetTableStart_ = readBigEndian(t + 24, 8);
    if (offsetSize_ < 1 || offsetSize_ > 8) return fail("offset size out of range");
    if (refSize_ < 1 || refSize_ > 8) return fail("reference size out of range");
    if (objectCount_ == 0) return fail("no objects");
    if (topObject_ >= objectCount_) return fail("top object out of range");
    const std::uint64_t tableEnd = size_ - kTrailerSize;
    if (offsetTableStart_ < kHeaderSize + 1 || offsetTableStart_ > tableEnd) {
      return fail("offset table out of range");
    }
    if (objectCount_ > (tableEnd - offsetTableStart_) / offsetSize_) {
      return fail("object count larger than the offset table");
    }
    objectsEnd_ = offsetTableStart_;
    offsetTable_ = data_ + offsetTableStart_;
    onPath_.assign(objectCount_, false);
    memoryLeft_ = kMemoryPerByte * size_ + kMemoryAllowance;
    return true;
  }

  bool objectOffset(std::uint64_t index, std::uint64_t& offset) {
    offset = readBigEndian(offsetTable_ + index * offsetSize_, offsetSize_);
    if (offset < kHeaderSize || offset >= objectsEnd_) return fail("object offset out of range");
    return true;
  }

  // Bytes left between pos and the offset table.
  std::uint64_t room(std::uint64_t pos) const { return pos <= objectsEnd_ ? objectsEnd_ - pos : 0; }

  // The count in a marker's low nibble, or in the integer that follows it
  // when the nibble is 0xF; pos moves past what was read.
  bool readCount(unsigned nibble, std::uint64_t& pos, std::uint64_t& count) {
    if (nibble != 0xF) {
      count = nibble;
      return true;
    }
    if (room(pos) < 1) return fail("count runs past the objects");
    const unsigned char marker = *at(pos, 1);
    if ((marker & 0xF0) != 0x10 || (marker & 0x0F) > 3) return fail("malformed count");
    const std::size_t width = std::size_t{1} << (marker & 0x0F);
    if (room(pos + 1) < width) return fail("count runs past the objects");
    count = readBigEndian(at(pos + 1, width), width);
    pos += 1 + width;
    return true;
  }

  // Counts bytes that the values read take in memory.
  bool take(std::uint64_t bytes) {
    if (bytes > memoryLeft_) return fail("larger in memory than 32 times the file (shared references?)");
    memoryLeft_ -= bytes;
    return true;
  }

  // What a string of n bytes takes beyond the string itself.
  static std::uint64_t stringPayload(std::uint64_t n) {
    return String::heapBytes(static_cast<std::size_t>(n));
  }

  bool readRef(std::uint64_t pos, std::uint64_t& ref) {
    ref = readBigEndian(at(pos, refSize_), refSize_);
    if (ref >= objectCount_) return fail("object reference out of range");
    return true;
  }

  // The value's own place was counted by the container that holds it.
  std::optional<Value> readObject(std::uint64_t index, int depth) {
    std::uint64_t offset = 0;
    if (!objectOffset(index, offset)) return std::nullopt;
    const unsigned char marker = *at(offset, 1);
    const unsigned nibble = marker & 0x0F;
    std::uint64_t pos = offset + 1;
    switch (marker >> 4) {
      case 0x0:
        if (marker == 0x08) return Value::boolean(false);
        if (marker == 0x09) return Value::boolean(true);
        return failed("unsupported object type (null, fill, URL or UUID)");
      case 0x1:
        return readInteger(nibble, pos);
      case 0x2: {
        if (nibble == 2) {
          if (room(pos) < 4) return failed("real runs past the objects");
          auto bits = static_cast<std::uint32_t>(readBigEndian(at(pos, 4), 4));
          return Value(Real{widenFloatBits(bits), true});
        }
        if (nibble == 3) {
          if (room(pos) < 8) return failed("real runs past the objects");
          return Value(Real{std::bit_cast<double>(readBigEndian(at(pos, 8), 8)), false});
        }
        return failed("real of unsupported width");
      }
      case 0x3:
        if (marker != 0x33) return failed("malformed date");
        if (room(pos) < 8) return failed("date runs past the objects");
        return Value(Date{std::bit_cast<double>(readBigEndian(at(pos, 8), 8))});
      case 0x4: {
        std::uint64_t count = 0;
        if (!readCount(nibble, pos, count)) return std::nullopt;
        if (count > room(pos)) return failed("data runs past the objects");
        // Data stays in the snapshot: it is most of a Dock's file, and is
        // written back as it was.
        if (sliced_)
          return Value(snapshot_.slice(static_cast<std::size_t>(pos), static_cast<std::size_t>(count)));
        if (!take(Data::heapBytes(static_cast<std::size_t>(count)))) return std::nullopt;
        return Value(Data(std::vector<std::uint8_t>(data_ + pos, data_ + pos + count)));
      }
      case 0x5:
      case 0x6: {
        String text;
        if (!readString(marker, pos, text)) return std::nullopt;
        return Value(std::move(text));
      }
      case 0x8: {
        const std::size_t width = nibble + 1;
        if (room(pos) < width) return failed("UID runs past the objects");
        const unsigned char* bytes = at(pos, width);
        for (std::size_t i = 0; i + 8 < width; ++i) {
          if (bytes[i] != 0) return failed("UID above 2^64-1");
        }
        const std::size_t low = width > 8 ? 8 : width;
        return Value(Uid{readBigEndian(bytes + (width - low), low)});
      }
      case 0xA:
        return readArray(index, nibble, pos, depth);
      case 0xC:
        return failed("sets are not supported");
      case 0xD:
        return readDictionary(index, nibble, pos, depth);
      default:
        return failed("unknown object type");
    }
  }

  // The string whose marker (0x5 ASCII, 0x6 UTF-16) was read, its count
  // and content starting at pos.
  bool readString(unsigned char marker, std::uint64_t pos, String& text) {
    std::uint64_t count = 0;
    if (!readCount(marker & 0x0F, pos, count)) return false;
    if ((marker >> 4) == 0x5) {
      if (count > room(pos)) return fail("string runs past the objects");
      // Counted as if held apart even when it stays in the snapshot: what
      // reads the value (a listing of it, a copy) may well hold it so.
      if (!take(stringPayload(count))) return false;
      const std::string_view ascii(reinterpret_cast<const char*>(at(pos, count)), count);
      if (!isAscii(ascii)) return fail("ASCII string with a byte above 0x7F");
      // Read from a snapshot, the text stays in it, as data does.
      if (sliced_) {
        text = String(snapshot_, static_cast<std::size_t>(pos), static_cast<std::size_t>(count));
      } else {
        text = String(ascii);
      }
      return true;
    }
    if (count > room(pos) / 2) return fail("string runs past the objects");
    if (!take(stringPayload(3 * count))) return false;
    std::vector<std::uint16_t> units(count);
    const unsigned char* bytes = at(pos, 2 * count);
    for (std::uint64_t i = 0; i < count; ++i) {
      units[i] = static_cast<std::uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    }
    text = wtf8FromUtf16(units);
    return true;
  }

  // A dictionary's key. Keys are a large list's most frequent objects, each
  // shared by every record: one read lately is taken from a small cache of
  // them (and costs what reading it again would).
  bool readKey(std::uint64_t index, int depth, Key& key) {
    CachedKey& cached = keys_[index % kCachedKeys];
    if (cached.index == index) {
      key = cached.key;
      return true;
    }
    std::uint64_t offset = 0;
    if (!objectOffset(index, offset)) return false;
    const unsigned char marker = *at(offset, 1);
    if ((marker >> 4) == 0x5 || (marker >> 4) == 0x6) {
      String text;
      if (!readString(marker, offset + 1, text)) return false;
      key = Key(text.view());
      // A key of its own takes its string and the bytes; a shared one
      // nothing more than its place.
      if (key.shared()) {
        cached = {index, key};
      } else if (!take(kHeapBlockOverhead + sizeof(std::string) + String::heapBytes(text.size()))) {
        return false;
      }
      return true;
    }
    // Anything else is read as any object is (it may fail for its own
    // reason first), then refused.
    std::optional<Value> other = readObject(index, depth);
    if (!other) return false;
    return fail("dictionary key that is not a string");
  }

  std::optional<Value> readInteger(unsigned nibble, std::uint64_t pos) {
    if (nibble > 4) return failed("integer of unsupported width");
    const std::size_t width = std::size_t{1} << nibble;
    if (room(pos) < width) return failed("integer runs past the objects");
    // 1, 2 and 4 bytes are unsigned, 8 bytes signed.
    const unsigned char* bytes = at(pos, width);
    if (width <= 8) return Value(Integer::fromSigned(static_cast<std::int64_t>(readBigEndian(bytes, width))));
    // 128 bits, signed: kept when it fits in -2^63 .. 2^64-1.
    const std::uint64_t high = readBigEndian(bytes, 8);
    const std::uint64_t low = readBigEndian(bytes + 8, 8);
    if (high == 0) return Value(Integer::fromUnsigned(low));
    if (high == std::numeric_limits<std::uint64_t>::max() && (low >> 63) != 0) {
      return Value(Integer::fromSigned(static_cast<std::int64_t>(low)));
    }
    return failed("integer outside -2^63 .. 2^64-1");
  }

  // Marks index as being read below the current path; a reference back to it
  // is a cycle.
  bool enter(std::uint64_t index, int depth) {
    if (depth >= kMaxDepth) return fail("nested too deeply");
    if (onPath_[index]) return fail("reference cycle");
    onPath_[index] = true;
    return true;
  }

  std::optional<Value> readArray(std::uint64_t index, unsigned nibble, std::uint64_t pos, int depth) {
    std::uint64_t count = 0;
    if (!readCount(nibble, pos, count)) return std::nullopt;
    if (count > room(pos) / refSize_) return failed("array runs past the objects");
    if (!take(ArrayBox::heapBytes(static_cast<std::size_t>(count))) || !enter(index, depth))
      return std::nullopt;
    Array array;
    array.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
      std::uint64_t ref = 0;
      if (!readRef(pos + i * refSize_, ref)) return std::nullopt;
      std::optional<Value> element = readObject(ref, depth + 1);
      if (!element) return std::nullopt;
      array.push_back(std::move(*element));
    }
    onPath_[index] = false;
    return Value(std::move(array));
  }

  std::optional<Value> readDictionary(std::uint64_t index, unsigned nibble, std::uint64_t pos, int depth) {
    std::uint64_t count = 0;
    if (!readCount(nibble, pos, count)) return std::nullopt;
    if (count > room(pos) / refSize_ / 2) return failed("dictionary runs past the objects");
    if (!take(Dictionary::heapBytes(static_cast<std::size_t>(count))) || !enter(index, depth))
      return std::nullopt;
    Dictionary dictionary;
    dictionary.reserve(count);
    const std::uint64_t valueRefs = pos + count * refSize_;
    for (std::uint64_t i = 0; i < count; ++i) {
      std::uint64_t keyRef = 0;
      std::uint64_t valueRef = 0;
      if (!readRef(pos + i * refSize_, keyRef) || !readRef(valueRefs + i * refSize_, valueRef)) {
        return std::nullopt;
      }
      Key key;
      if (!readKey(keyRef, depth + 1, key)) return std::nullopt;
      std::optional<Value> value = readObject(valueRef, depth + 1);
      if (!value) return std::nullopt;
      dictionary.append(std::move(key), std::move(*value));
    }
    onPath_[index] = false;
    return Value(std::move(dictionary));
  }

  struct CachedKey {
    std::uint64_t index = std::numeric_limits<std::uint64_t>::max();
    Key key;
  };
  static constexpr std::size_t kCachedKeys = 64;

  const unsigned char* data_;
  std::uint64_t size_;
  bool sliced_;
  Data snapshot_;  // all of the snapshot when there is one
  const unsigned char* offsetTable_ = nullptr;
  CachedKey keys_[kCachedKeys];
  std::size_t offsetSize_ = 0;
  std::size_t refSize_ = 0;
  std::uint64_t objectCount_ = 0;
  std::uint64_t topObject_ = 0;
  std::uint64_t offsetTableStart_ = 0;
  std::uint64_t objectsEnd_ = 0;
  std::vector<bool> onPath_;
  std::uint64_t memoryLeft_ = 0;
  std::string error_;
};

}  // namespace

Result<Parsed> parseBinary(std::string_view bytes) {
  return BinaryReader(bytes, nullptr).read();
}

Result<Parsed> parseBinary(const Snapshot& snapshot) {
  return BinaryReader(*snapshot, snapshot).read();
}

}  // namespace ravlin::plist
