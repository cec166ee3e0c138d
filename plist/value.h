// The property-list value model: every kind a property list can hold, carried
// unchanged from a read to a write.
#pragma once

#include <atomic>
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace ravlin::plist {

class Value;
class Data;

// What an allocator adds to every block it gives (glibc's malloc: a header
// and rounding to 16 bytes), so that what values hold is counted as what
// they take.
inline constexpr std::size_t kHeapBlockOverhead = 16;
struct Integer;
struct Real;
struct Boolean;

using Array = std::vector<Value>;

// Strings are UTF-8 and may hold NUL. A lone UTF-16 surrogate read from a
// binary file is kept in the generalized (WTF-8) form so that it writes back
// as it was read. A string is 16 bytes, so that a value stays small: up to
// 15 bytes are held in place (most strings of a Dock's records are short),
// longer ones on the heap at their exact size, or, for text read as it is
// from a snapshot (a binary file's ASCII strings), as a slice of it that
// shares the snapshot as data values do. Copies are deep but for slices; a
// string moved from is empty. Its bytes need not end in NUL.
//
// Invalidation: data() and view() stay valid until the string is assigned,
// moved from or destroyed; a slice's bytes stay while any value shares them.
class alignas(8) String {
 public:
  static constexpr std::size_t kInPlace = 15;

  String() noexcept : bytes_{} {}
  String(std::string_view text) { copyIn(text); }               // NOLINT(google-explicit-constructor)
  String(const char* text) : String(std::string_view(text)) {}  // NOLINT(google-explicit-constructor)
  // A null pointer (or a literal 0) is no text.
  String(std::nullptr_t) = delete;
  String(const std::string& text) : String(std::string_view(text)) {}  // NOLINT(google-explicit-constructor)
  // The text of the size bytes at offset in source, which must hold them,
  // sharing them where it can.
  String(const Data& source, std::size_t offset, std::size_t size);
  String(const String& other) {
    if (other.held()) {
      std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    } else if (other.sliced()) {
      shareSlice(other);
    } else {
      placeOnHeap(other.view());
    }
  }
  String(String&& other) noexcept { take(other); }
  String& operator=(const String& other);
  String& operator=(String&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  ~String() { release(); }

  std::size_t size() const {
    if (held()) return static_cast<unsigned char>(bytes_[kTag]);
    if (sliced()) return sliceSize();
    std::uint64_t word = 0;
    std::memcpy(&word, bytes_ + kSizeAt, sizeof word);
    return static_cast<std::size_t>(kLittleEndian ? word & kSizeMask : word >> 8);
  }
  bool empty() const { return size() == 0; }
  const char* data() const { return held() ? bytes_ : sliced() ? sliceText() : heapText(); }
  std::string_view view() const { return {data(), size()}; }
  operator std::string_view() const { return view(); }  // NOLINT(google-explicit-constructor)
  std::string str() const { return std::string(view()); }

  // What the heap holds for a string of n bytes beyond the string itself,
  // when it is not a slice, its allocator's overhead included.
  static std::size_t heapBytes(std::size_t n) { return n <= kInPlace ? 0 : n + kHeapBlockOverhead; }
  // Whether the string shares the bytes of what it was read from.
  bool sliced() const { return static_cast<unsigned char>(bytes_[kTag]) == kSliced; }

  friend bool operator==(const String& a, const String& b) { return a.view() == b.view(); }
  friend bool operator==(const String& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const String& a, const std::string& b) { return a.view() == b; }
  friend bool operator==(const String& a, const char* b) { return a.view() == b; }
  friend auto operator<=>(const String& a, const String& b) { return a.view() <=> b.view(); }
  friend auto operator<=>(const String& a, std::string_view b) { return a.view() <=> b; }
  friend auto operator<=>(const String& a, const std::string& b) { return a.view() <=> std::string_view(b); }
  friend auto operator<=>(const String& a, const char* b) { return a.view() <=> std::string_view(b); }

 private:
  // The last byte: the size of a string held in place, else kOnHeap. On the
  // heap, the first bytes hold the text's address and the last eight
  // a word whose low seven bytes are its size and whose last is the tag.
  static constexpr std::size_t kTag = kInPlace;
  static constexpr unsigned char kOnHeap = 0xFF;
  // A slice: the first bytes hold the address of the data block it shares,
  // then its offset in it (32 bits, at kSizeAt) and its size (24 bits, a
  // byte at a time, before the tag).
  static constexpr unsigned char kSliced = 0xFE;
  static constexpr std::size_t kSliceLimit = std::size_t{1} << 24;
  static constexpr bool kLittleEndian = std::endian::native == std::endian::little;
  static constexpr std::uint64_t kSizeMask = (std::uint64_t{1} << 56) - 1;
  // The size word sits at the same place whatever an address's width.
  static constexpr std::size_t kSizeAt = 8;
  static_assert(sizeof(char*) <= kSizeAt && (kLittleEndian || std::endian::native == std::endian::big));

  bool held() const { return static_cast<unsigned char>(bytes_[kTag]) < kSliced; }
  std::size_t sliceSize() const {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes_);
    return std::size_t{b[12]} | std::size_t{b[13]} << 8 | std::size_t{b[14]} << 16;
  }
  const char* sliceText() const;
  void shareSlice(const String& other);
  void dropSlice();
  char* heapText() const {
    char* text = nullptr;
    std::memcpy(&text, bytes_, sizeof text);
    return text;
  }
  void copyIn(std::string_view text) {
    if (text.size() > kInPlace) {
      placeOnHeap(text);
      return;
    }
    std::memcpy(bytes_, text.data(), text.size());
    bytes_[kTag] = static_cast<char>(text.size());
  }
  void placeOnHeap(std::string_view text);
  void release() {
    if (held()) return;
    if (sliced()) {
      dropSlice();
    } else {
      delete[] heapText();
    }
  }
  // Takes what other holds, leaving it empty.
  void take(String& other) {
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    other.bytes_[kTag] = 0;
  }

  char bytes_[kInPlace + 1];
};

std::ostream& operator<<(std::ostream& out, const String& text);

// The pool a key's text is kept in once. The same few keys come back in
// every record of a list (a large Dock holds thousands of records with the
// same dozen), so short keys are kept once, up to a bound, and a key points
// at its copy; any other key holds its own. Keys are made in the current
// pool: the process's, which lives as long as the process, unless a Scope
// has put a fresh one in its place (for a test that needs the bound's state
// from the start). A key made in a pool must not outlive it.
class KeyPool {
 public:
  static constexpr std::size_t kMostBytes = 64;  // longer keys hold their own
  static constexpr std::size_t kMostKeys = 4096;

  KeyPool();
  KeyPool(const KeyPool&) = delete;
  KeyPool& operator=(const KeyPool&) = delete;
  ~KeyPool();

  // The current pool.
  static KeyPool& current();
  // The pool's copy of text, or nullptr past the bounds.
  const std::string* share(std::string_view text);
  std::size_t size() const;

  // Makes a fresh pool current for its lifetime, then puts back the one it
  // replaced. Scopes nest; keys of an outer pool stay valid inside.
  class Scope {
   public:
    Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope();
    KeyPool& pool() { return *pool_; }

   private:
    std::unique_ptr<KeyPool> pool_;
    KeyPool* previous_;
  };

 private:
  struct Table;
  std::unique_ptr<Table> table_;
};

// A dictionary's key: its text, kept in the current KeyPool when the pool
// takes it. The empty key, which a key moved from holds, is kept apart from
// every pool.
class Key {
 public:
  Key() : Key(std::string_view()) {}
  Key(std::string_view text);                             // NOLINT(google-explicit-constructor)
  Key(const char* text) : Key(std::string_view(text)) {}  // NOLINT(google-explicit-constructor)
  Key(std::nullptr_t) = delete;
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
  // Kept once in a pool, so that a copy costs nothing.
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
// copy of the Dock. Reading never unshares: every lookup is const, and a
// change goes through set, append, erase, reserve or modify.
//
// Invalidation: set, append, erase, reserve, modify, assignment, a move
// from it and destruction invalidate every pointer and reference to this
// dictionary's entries and to the values in them, and every iterator
// (begin, end). Copying it invalidates nothing, and neither does any change
// to a copy. A pointer from find is for reading only.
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
  // same key twice. Lookups never change the dictionary or what a copy of it
  // costs.
  const Value* find(std::string_view key) const;

  // The value under key taken as one kind: nullptr when the key is absent or
  // holds a value of another kind. Defined below Value.
  const Dictionary* findDictionary(std::string_view key) const;
  const Array* findArray(std::string_view key) const;
  const String* findString(std::string_view key) const;
  const Integer* findInteger(std::string_view key) const;

  // Calls change with the value under key, which this dictionary then holds
  // alone, and gives true; false, without a call, when the key is absent.
  // Copies made during the call (of this dictionary, or of one holding it)
  // take entries of their own, so that they never see the change; after it
  // returns, copies share again. change may read and copy this dictionary
  // but must not change, move or destroy it: that invalidates the reference
  // it holds, as above.
  template <class Change>
  bool modify(std::string_view key, Change&& change);

  // Replaces the value of an existing key in place, else appends.
  void set(Key key, Value value);
  // Appends without looking for an existing key; for readers.
  void append(Key key, Value value);
  bool erase(std::string_view key);

  // What the heap holds for a dictionary of n entries beyond the dictionary
  // itself, its allocator's overhead included. Defined below Value.
  static std::size_t heapBytes(std::size_t n);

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
  // The value at i, the entries made this dictionary's own and kept so
  // while a modify holds them; unpin ends that.
  Value& pin(std::size_t i);
  void unpin() noexcept;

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
// width both survive. Two reals are equal when their values are, whatever
// their widths: a Dock's 32-bit real equals the same number read back from
// a text form that keeps no width (0 and -0 are equal, a NaN equals a NaN
// of the same bits).
struct Real {
  double value = 0;
  bool single = false;
  friend bool operator==(const Real&, const Real&);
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
// the data values and long ASCII strings read from it can point into them
// instead of holding copies; they stay while any such value does.
using Snapshot = std::shared_ptr<const std::string>;

// Bytes that are never changed in place, so that copies share them. A data
// value read from a snapshot is a slice of it: a Dock's bookmark data is
// most of its file and is only ever written back as it was. Nothing here
// reads a file: the bytes are always in memory.
//
// A value is 16 bytes: the address of a block that keeps the bytes and
// counts the values sharing it, then where in it the value starts and how
// long it is. Every slice of one read shares that read's block. A value
// that starts or ends past 32 bits has a block of its own spanning it.
//
// Invalidation: the bytes data() and view() point at never change; they
// stay while this value, or any copy or slice of it, still holds them.
class Data {
 public:
  Data() = default;
  Data(std::vector<std::uint8_t> bytes);  // NOLINT(google-explicit-constructor)
  // All the bytes of snapshot, of which slice() then gives parts.
  explicit Data(Snapshot snapshot);
  // The size bytes at offset in this value, which must hold them.
  Data slice(std::size_t offset, std::size_t size) const;
  Data(const Data& other) noexcept;
  Data& operator=(const Data& other) noexcept;
  // The value moved from is left empty.
  Data(Data&& other) noexcept;
  Data& operator=(Data&& other) noexcept;
  ~Data() { release(); }

  std::size_t size() const;
  // What the heap holds for a value of n bytes made from bytes of its own
  // (not a slice), beyond the value itself.
  static std::size_t heapBytes(std::size_t n);
  // Never nullptr, even when there are no bytes.
  const unsigned char* data() const;
  std::string_view view() const { return {reinterpret_cast<const char*>(data()), size()}; }
  std::vector<std::uint8_t> bytes() const { return {data(), data() + size()}; }

  friend bool operator==(const Data& a, const Data& b);

 private:
  friend class String;
  struct Block;
  // In size_: the value is its block's bytes, all of them.
  static constexpr std::uint32_t kWholeBlock = 0xFFFFFFFF;

  Data(Block* block, std::size_t offset, std::size_t size);
  void release();

  Block* block_ = nullptr;  // null when there are no bytes
  std::uint32_t offset_ = 0;
  std::uint32_t size_ = 0;
};

// Keyed-archive object reference.
struct Uid {
  std::uint64_t value = 0;
  friend bool operator==(const Uid&, const Uid&) = default;
};

// An array as a value holds it: boxed, so that a value stays small, and
// copied whole, as the array would be. One moved from holds no array and
// reads as an empty one.
//
// Invalidation: the array get() gives stays where it is until the box is
// assigned, moved from or destroyed; pointers into it follow std::vector's
// rules. A copy shares nothing, so a change to it invalidates nothing here.
class ArrayBox {
 public:
  explicit ArrayBox(Array array);
  ArrayBox(const ArrayBox& other);
  ArrayBox(ArrayBox&& other) noexcept = default;
  ArrayBox& operator=(const ArrayBox& other);
  ArrayBox& operator=(ArrayBox&& other) noexcept = default;
  ~ArrayBox();

  const Array* get() const;
  Array* get();

  // What the heap holds for an array of n values beyond the box: the array
  // always, its values when there are any.
  // Defined below Value.
  static std::size_t heapBytes(std::size_t n);

  friend bool operator==(const ArrayBox& a, const ArrayBox& b);

 private:
  std::unique_ptr<Array> array_;
};

enum class Kind { kDictionary, kArray, kString, kInteger, kReal, kBoolean, kDate, kData, kUid };

class Value {
 public:
  using Storage = std::variant<Dictionary, ArrayBox, String, Integer, Real, Boolean, Date, Data, Uid>;

  Value() : storage_(String()) {}
  Value(Dictionary v) : storage_(std::move(v)) {}       // NOLINT(google-explicit-constructor)
  Value(Array v) : storage_(ArrayBox(std::move(v))) {}  // NOLINT(google-explicit-constructor)
  Value(String v) : storage_(std::move(v)) {}           // NOLINT(google-explicit-constructor)
  Value(std::string_view v) : storage_(String(v)) {}    // NOLINT(google-explicit-constructor)
  Value(const std::string& v) : storage_(String(v)) {}  // NOLINT(google-explicit-constructor)
  Value(const char* v) : storage_(String(v)) {}         // NOLINT(google-explicit-constructor)
  // Without it a literal 0 would be taken as a string and read through.
  Value(std::nullptr_t) = delete;
  Value(Integer v) : storage_(v) {}          // NOLINT(google-explicit-constructor)
  Value(Real v) : storage_(v) {}             // NOLINT(google-explicit-constructor)
  Value(Boolean v) : storage_(v) {}          // NOLINT(google-explicit-constructor)
  Value(Date v) : storage_(v) {}             // NOLINT(google-explicit-constructor)
  Value(Data v) : storage_(std::move(v)) {}  // NOLINT(google-explicit-constructor)
  Value(Uid v) : storage_(v) {}              // NOLINT(google-explicit-constructor)

  static Value integer(std::int64_t v) { return Value(Integer::fromSigned(v)); }
  static Value boolean(bool v) { return Value(Boolean{v}); }

  Kind kind() const { return static_cast<Kind>(storage_.index()); }

  // Each accessor gives nullptr when the value is of another kind.
  const Dictionary* asDictionary() const { return std::get_if<Dictionary>(&storage_); }
  Dictionary* asDictionary() { return std::get_if<Dictionary>(&storage_); }
  const Array* asArray() const {
    const ArrayBox* box = std::get_if<ArrayBox>(&storage_);
    return box == nullptr ? nullptr : box->get();
  }
  Array* asArray() {
    ArrayBox* box = std::get_if<ArrayBox>(&storage_);
    return box == nullptr ? nullptr : box->get();
  }
  const String* asString() const { return std::get_if<String>(&storage_); }
  String* asString() { return std::get_if<String>(&storage_); }
  const Integer* asInteger() const { return std::get_if<Integer>(&storage_); }
  const Real* asReal() const { return std::get_if<Real>(&storage_); }
  const Boolean* asBoolean() const { return std::get_if<Boolean>(&storage_); }
  const Date* asDate() const { return std::get_if<Date>(&storage_); }
  const Data* asData() const { return std::get_if<Data>(&storage_); }
  const Uid* asUid() const { return std::get_if<Uid>(&storage_); }

  friend bool operator==(const Value&, const Value&) = default;

 private:
  Storage storage_;
};

// Every kind fits in 16 bytes, so that a value takes 24.
static_assert(sizeof(ArrayBox) <= 16 && sizeof(String) == 16 && sizeof(Data) <= 16 && sizeof(Integer) <= 16 &&
              sizeof(Real) <= 16 && sizeof(Date) <= 16 && sizeof(Uid) <= 16 && sizeof(Dictionary) <= 16);
static_assert(sizeof(Value) <= 24);
static_assert(alignof(Value) == alignof(void*) && alignof(String) == 8);
// kind() is the variant's index: the two orders are one.
static_assert(
    std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(Kind::kDictionary), Value::Storage>,
                   Dictionary> &&
    std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(Kind::kArray), Value::Storage>,
                   ArrayBox> &&
    std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(Kind::kString), Value::Storage>,
                   String> &&
    std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(Kind::kInteger), Value::Storage>,
                   Integer> &&
    std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(Kind::kReal), Value::Storage>, Real> &&
    std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(Kind::kBoolean), Value::Storage>,
                   Boolean> &&
    std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(Kind::kDate), Value::Storage>, Date> &&
    std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(Kind::kData), Value::Storage>, Data> &&
    std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(Kind::kUid), Value::Storage>, Uid> &&
    std::variant_size_v<Value::Storage> == static_cast<std::size_t>(Kind::kUid) + 1);
// Arrays of values and a dictionary's growth move their members: a move
// that could throw would make them copy instead.
static_assert(std::is_nothrow_move_constructible_v<Value> && std::is_nothrow_move_assignable_v<Value> &&
              std::is_nothrow_move_constructible_v<Key> && std::is_nothrow_move_constructible_v<String> &&
              std::is_nothrow_move_constructible_v<Dictionary> &&
              std::is_nothrow_move_constructible_v<Data> && std::is_nothrow_move_constructible_v<ArrayBox>);

// A hash that equal values share: a dictionary's does not depend on the
// order of its keys. Keyed with a seed drawn once a process, so that no file
// can choose records whose hashes meet; the second form takes the seed.
std::size_t hashValue(const Value& value);
std::size_t hashValue(const Value& value, std::uint64_t seed);

inline ArrayBox::~ArrayBox() = default;

inline const Dictionary* Dictionary::findDictionary(std::string_view key) const {
  const Value* value = find(key);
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
  // Calls of modify under way: while there are any the entries are never
  // shared, and a block made to grow these entries takes the count along.
  std::uint32_t pins = 0;
  std::uint32_t size = 0;
  std::uint32_t capacity = 0;

  Entry* entries() { return reinterpret_cast<Entry*>(this + 1); }
};
static_assert(sizeof(Dictionary) == sizeof(void*));

template <class Change>
bool Dictionary::modify(std::string_view key, Change&& change) {
  const std::size_t i = indexOf(key);
  if (i == size()) return false;
  struct Unpin {
    Dictionary& dictionary;
    ~Unpin() { dictionary.unpin(); }
  } unpin{*this};
  std::forward<Change>(change)(pin(i));
  return true;
}

inline std::size_t ArrayBox::heapBytes(std::size_t n) {
  return kHeapBlockOverhead + sizeof(Array) + (n == 0 ? 0 : kHeapBlockOverhead + n * sizeof(Value));
}

inline std::size_t Dictionary::heapBytes(std::size_t n) {
  return n == 0 ? 0 : kHeapBlockOverhead + sizeof(Block) + n * sizeof(Entry);
}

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
