// The property-list value model: every kind a property list can hold, carried
// unchanged from a read to a write.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ravlin::plist {

class Value;
struct Integer;
struct Real;
struct Boolean;

using Array = std::vector<Value>;

// Strings are UTF-8 and may hold NUL. A lone UTF-16 surrogate read from a
// binary file is kept in the generalized (WTF-8) form so that it writes back
// as it was read.
using String = std::string;

// A dictionary's key. The same few keys come back in every record of a list
// (a large Dock holds thousands of records with the same dozen), so short
// keys are kept once for the whole process, up to a bound, and a key points
// at its copy; any other key holds its own. The empty key, which a key
// moved from holds, is kept apart from that bound.
class Key {
 public:
  Key() : Key(std::string_view()) {}
  Key(std::string_view text);                                    // NOLINT(google-explicit-constructor)
  Key(const char* text) : Key(std::string_view(text)) {}         // NOLINT(google-explicit-constructor)
  Key(const std::string& text) : Key(std::string_view(text)) {}  // NOLINT(google-explicit-constructor)
  Key(const Key& other);
  Key(Key&& other) noexcept : text_(other.text_) { other.text_ = empty(); }
  Key& operator=(const Key& other);
  Key& operator=(Key&& other) noexcept;
  ~Key() { release(); }

  const std::string& str() const { return *reinterpret_cast<const std::string*>(text_ & ~kOwned); }
  operator const std::string&() const { return str(); }  // NOLINT(google-explicit-constructor)
  operator std::string_view() const { return str(); }    // NOLINT(google-explicit-constructor)
  std::size_t size() const { return str().size(); }
  // Kept once for the process, so that a copy costs nothing.
  bool shared() const { return (text_ & kOwned) == 0; }

  friend bool operator==(const Key& a, const Key& b) { return a.text_ == b.text_ || a.str() == b.str(); }
  friend bool operator==(const Key& a, std::string_view b) { return a.str() == b; }
  friend bool operator==(const Key& a, const char* b) { return a.str() == b; }
  friend bool operator==(const Key& a, const std::string& b) { return a.str() == b; }

 private:
  static constexpr std::uintptr_t kOwned = 1;  // the low bit: the text is this key's own
  static std::uintptr_t empty();
  void release();

  std::uintptr_t text_;  // a std::string, shared unless kOwned is set
};

// A dictionary keeps its keys in file order; a write gives them back in the
// same order. Lookups are linear: records in a Dock file have a handful of
// keys. Two dictionaries are equal when they hold the same keys with equal
// values, in any order (a key that a file held twice pairs its entries in
// their order).
//
// A copy shares the entries until either side changes them, so that a
// section made of the tiles it keeps costs a pointer a tile, not a second
// copy of the Dock. Once a pointer to an entry's value has been handed out
// for change, those entries are never shared again: a copy made while the
// pointer is held then has entries of its own.
class Dictionary {
 public:
  using Entry = std::pair<Key, Value>;

  Dictionary() = default;
  Dictionary(const Dictionary& other);
  Dictionary(Dictionary&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  Dictionary& operator=(const Dictionary& other);
  Dictionary& operator=(Dictionary&& other) noexcept;
  ~Dictionary() { release(block_); }

  // The value under key, or nullptr. The first entry wins when a file held the
  // same key twice.
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);

  // The value under key taken as one kind: nullptr when the key is absent or
  // holds a value of another kind. Defined below Value.
  const Dictionary* findDictionary(std::string_view key) const;
  Dictionary* findDictionary(std::string_view key);
  const Array* findArray(std::string_view key) const;
  const String* findString(std::string_view key) const;
  const Integer* findInteger(std::string_view key) const;

  // Replaces the value of an existing key in place, else appends.
  void set(Key key, Value value);
  // Appends without looking for an existing key; for readers.
  void append(Key key, Value value);
  bool erase(std::string_view key);

  // Defined below Value: the entries' type is complete only there.
  std::size_t size() const;
  bool empty() const;
  void reserve(std::size_t n);
  const Entry* begin() const;
  const Entry* end() const;

  friend bool operator==(const Dictionary&, const Dictionary&);

 private:
  struct Block;

  static Block* allocate(std::size_t capacity);
  static void release(Block* block) noexcept;
  // The entries, held by this dictionary alone, with room for more.
  Block& own(std::size_t more);
  std::size_t indexOf(std::string_view key) const;

  Block* block_ = nullptr;  // nullptr when there are no entries
};

// Integers are signed 64-bit; values above INT64_MAX are kept with
// isUnsigned set, their bits in value, so -1 and 2^64-1 stay apart.
struct Integer {
  std::int64_t value = 0;
  bool isUnsigned = false;

  static Integer fromSigned(std::int64_t v) { return {v, false}; }
  static Integer fromUnsigned(std::uint64_t v);
  std::uint64_t unsignedValue() const { return static_cast<std::uint64_t>(value); }
  friend bool operator==(const Integer&, const Integer&) = default;
};

// A real read as 32 bits is written back as 32 bits, so its value and its
// width both survive.
struct Real {
  double value = 0;
  bool single = false;
  friend bool operator==(const Real&, const Real&);  // bit-exact
};

struct Boolean {
  bool value = false;
  friend bool operator==(const Boolean&, const Boolean&) = default;
};

// Seconds relative to 2001-01-01 00:00:00 UTC, exactly as stored.
struct Date {
  double secondsSinceReference = 0;
  friend bool operator==(const Date&, const Date&);  // bit-exact
};

// The bytes of one whole read of a file, never changed once made, so that
// the data values read from it can point into them instead of holding
// copies; they stay while any such value does.
using Snapshot = std::shared_ptr<const std::string>;

// Bytes that are never changed in place, so that copies share them. A data
// value read from a snapshot is a slice of it: a Dock's bookmark data is
// most of its file and is only ever written back as it was. Nothing here
// reads a file: the bytes are always in memory.
class Data {
 public:
  Data() = default;
  Data(std::vector<std::uint8_t> bytes);  // NOLINT(google-explicit-constructor)
  // The size bytes at offset in snapshot, which must hold them.
  Data(const Snapshot& snapshot, std::size_t offset, std::size_t size);
  Data(const Data&) = default;
  Data& operator=(const Data&) = default;
  // The value moved from is left empty.
  Data(Data&& other) noexcept;
  Data& operator=(Data&& other) noexcept;
  ~Data() = default;

  std::size_t size() const { return size_; }
  // Never nullptr, even when there are no bytes.
  const unsigned char* data() const;
  std::string_view view() const { return {reinterpret_cast<const char*>(data()), size_}; }
  std::vector<std::uint8_t> bytes() const { return {data(), data() + size_}; }

  friend bool operator==(const Data& a, const Data& b);

 private:
  std::shared_ptr<const unsigned char> bytes_;  // null when there are none
  std::size_t size_ = 0;
};

// Keyed-archive object reference.
struct Uid {
  std::uint64_t value = 0;
  friend bool operator==(const Uid&, const Uid&) = default;
};

enum class Kind { kDictionary, kArray, kString, kInteger, kReal, kBoolean, kDate, kData, kUid };

class Value {
 public:
  using Storage = std::variant<Dictionary, Array, String, Integer, Real, Boolean, Date, Data, Uid>;

  Value() : storage_(String()) {}
  Value(Dictionary v) : storage_(std::move(v)) {}  // NOLINT(google-explicit-constructor)
  Value(Array v) : storage_(std::move(v)) {}       // NOLINT(google-explicit-constructor)
  Value(String v) : storage_(std::move(v)) {}      // NOLINT(google-explicit-constructor)
  Value(const char* v) : storage_(String(v)) {}    // NOLINT(google-explicit-constructor)
  Value(Integer v) : storage_(v) {}                // NOLINT(google-explicit-constructor)
  Value(Real v) : storage_(v) {}                   // NOLINT(google-explicit-constructor)
  Value(Boolean v) : storage_(v) {}                // NOLINT(google-explicit-constructor)
  Value(Date v) : storage_(v) {}                   // NOLINT(google-explicit-constructor)
  Value(Data v) : storage_(std::move(v)) {}        // NOLINT(google-explicit-constructor)
  Value(Uid v) : storage_(v) {}                    // NOLINT(google-explicit-constructor)

  static Value integer(std::int64_t v) { return Value(Integer::fromSigned(v)); }
  static Value boolean(bool v) { return Value(Boolean{v}); }

  Kind kind() const { return static_cast<Kind>(storage_.index()); }

  // Each accessor gives nullptr when the value is of another kind.
  const Dictionary* asDictionary() const { return std::get_if<Dictionary>(&storage_); }
  Dictionary* asDictionary() { return std::get_if<Dictionary>(&storage_); }
  const Array* asArray() const { return std::get_if<Array>(&storage_); }
  Array* asArray() { return std::get_if<Array>(&storage_); }
  const String* asString() const { return std::get_if<String>(&storage_); }
  String* asString() { return std::get_if<String>(&storage_); }
  const Integer* asInteger() const { return std::get_if<Integer>(&storage_); }
  const Real* asReal() const { return std::get_if<Real>(&storage_); }
  const Boolean* asBoolean() const { return std::get_if<Boolean>(&storage_); }
  const Date* asDate() const { return std::get_if<Date>(&storage_); }
  const Data* asData() const { return std::get_if<Data>(&storage_); }
  const Uid* asUid() const { return std::get_if<Uid>(&storage_); }

  const Storage& storage() const { return storage_; }

  friend bool operator==(const Value&, const Value&) = default;

 private:
  Storage storage_;
};

// A hash that equal values share: a dictionary's does not depend on the
// order of its keys.
std::size_t hashValue(const Value& value);

inline const Dictionary* Dictionary::findDictionary(std::string_view key) const {
  const Value* value = find(key);
  return value == nullptr ? nullptr : value->asDictionary();
}
inline Dictionary* Dictionary::findDictionary(std::string_view key) {
  Value* value = find(key);
  return value == nullptr ? nullptr : value->asDictionary();
}
inline const Array* Dictionary::findArray(std::string_view key) const {
  const Value* value = find(key);
  return value == nullptr ? nullptr : value->asArray();
}
inline const String* Dictionary::findString(std::string_view key) const {
  const Value* value = find(key);
  return value == nullptr ? nullptr : value->asString();
}
inline const Integer* Dictionary::findInteger(std::string_view key) const {
  const Value* value = find(key);
  return value == nullptr ? nullptr : value->asInteger();
}

// The entries follow the block in the same allocation.
struct Dictionary::Block {
  std::atomic<std::uint32_t> holders{1};
  bool pinned = false;  // a pointer for change was handed out: never shared
  std::uint32_t size = 0;
  std::uint32_t capacity = 0;

  Entry* entries() { return reinterpret_cast<Entry*>(this + 1); }
};
static_assert(sizeof(Dictionary) == sizeof(void*));

inline std::size_t Dictionary::size() const {
  return block_ == nullptr ? 0 : block_->size;
}
inline bool Dictionary::empty() const {
  return size() == 0;
}
inline const Dictionary::Entry* Dictionary::begin() const {
  return block_ == nullptr ? nullptr : block_->entries();
}
inline const Dictionary::Entry* Dictionary::end() const {
  return block_ == nullptr ? nullptr : block_->entries() + block_->size;
}

}  // namespace ravlin::plist
