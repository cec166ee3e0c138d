// The property-list value model: every kind a property list can hold, carried
// unchanged from a read to a write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ravlin::plist {

class Value;

using Array = std::vector<Value>;

// Strings are UTF-8 and may hold NUL. A lone UTF-16 surrogate read from a
// binary file is kept in the generalized (WTF-8) form so that it writes back
// as it was read.
using String = std::string;

// A dictionary keeps its keys in file order; a write gives them back in the
// same order. Lookups are linear: records in a Dock file have a handful of
// keys.
class Dictionary {
 public:
  using Entry = std::pair<String, Value>;

  Dictionary() = default;

  // The value under key, or nullptr. The first entry wins when a file held the
  // same key twice.
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);

  // Replaces the value of an existing key in place, else appends.
  void set(String key, Value value);
  // Appends without looking for an existing key; for readers.
  void append(String key, Value value);
  bool erase(std::string_view key);

  // Defined below Value: the entries' type is complete only there.
  std::size_t size() const;
  bool empty() const;
  void reserve(std::size_t n);
  std::vector<Entry>::const_iterator begin() const;
  std::vector<Entry>::const_iterator end() const;

  friend bool operator==(const Dictionary&, const Dictionary&);

 private:
  std::vector<Entry> entries_;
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

struct Data {
  std::vector<std::uint8_t> bytes;
  friend bool operator==(const Data&, const Data&) = default;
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

inline std::size_t Dictionary::size() const {
  return entries_.size();
}
inline bool Dictionary::empty() const {
  return entries_.empty();
}
inline void Dictionary::reserve(std::size_t n) {
  entries_.reserve(n);
}
inline std::vector<Dictionary::Entry>::const_iterator Dictionary::begin() const {
  return entries_.begin();
}
inline std::vector<Dictionary::Entry>::const_iterator Dictionary::end() const {
  return entries_.end();
}

}  // namespace ravlin::plist
