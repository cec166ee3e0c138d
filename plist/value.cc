#include "plist/value.h"

#include "plist/hash.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <ostream>
#include <stdexcept>
#include <unordered_set>
#include <utility>

namespace ravlin::plist {

namespace {

// Compares representations, not numbers: 0.0 and -0.0 differ, and a NaN equals one with the same
// bits. This matches hashBits(), which also works on the bits.
bool sameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Keyed, as every table a file fills is: keys chosen to share one hash
// would make each look-up walk the whole pool.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return static_cast<std::size_t>(hashBytes(text, processHashSeed()));
  }
};

std::atomic<KeyPool*> currentPool{nullptr};

}  // namespace

// Bounded, so that no file's keys make it grow without end.
struct KeyPool::Table {
  mutable std::mutex lock;
  std::unordered_set<std::string, TextHash, std::equal_to<>> keys;  // never shrinks: keys point into it
};

KeyPool::KeyPool() : table_(std::make_unique<Table>()) {}
KeyPool::~KeyPool() = default;

KeyPool& KeyPool::current() {
  if (KeyPool* pool = currentPool.load(std::memory_order_acquire)) return *pool;
  // Never destroyed, so that keys in values that outlive main stay valid.
  static KeyPool* const process = new KeyPool;
  return *process;
}

const std::string* KeyPool::share(std::string_view text) {
  if (text.size() > kMostBytes) return nullptr;
  std::lock_guard<std::mutex> held(table_->lock);
  auto found = table_->keys.find(text);
  if (found != table_->keys.end()) return &*found;
  if (table_->keys.size() >= kMostKeys) return nullptr;
  return &*table_->keys.emplace(text).first;
}

std::size_t KeyPool::size() const {
  std::lock_guard<std::mutex> held(table_->lock);
  return table_->keys.size();
}

KeyPool::Scope::Scope() : pool_(std::make_unique<KeyPool>()), previous_(&current()) {
  currentPool.store(pool_.get(), std::memory_order_release);
}

KeyPool::Scope::~Scope() {
  currentPool.store(previous_, std::memory_order_release);
}

namespace {

std::uint64_t hashBits(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The entries of a dictionary in key order, those of one key in their own
// order: the form in which two dictionaries are compared when their keys
// are not in the same order.
std::vector<const Dictionary::Entry*> byKey(const Dictionary& dictionary) {
  // These pointers lead into the dictionary's own block, so they last only while its entries stay
  // unchanged.
  std::vector<const Dictionary::Entry*> entries;
  entries.reserve(dictionary.size());
  for (const auto& entry : dictionary) entries.push_back(&entry);
  std::stable_sort(
      entries.begin(), entries.end(),
      [](const Dictionary::Entry* x, const Dictionary::Entry* y) { return x->first.str() < y->first.str(); });
  return entries;
}

}  // namespace

Key::Key(std::string_view text) {
  if (text.empty()) {
    text_ = empty();
  } else if (const std::string* shared = KeyPool::current().share(text)) {
    text_ = reinterpret_cast<std::uintptr_t>(shared);
  } else {
    text_ = reinterpret_cast<std::uintptr_t>(new std::string(text)) | kOwned;
  }
}

Key::Key(const Key& other) : text_(other.text_) {
  // A shared address can simply be repeated, but an owned one needs its own string, or both
  // destructors would delete the same one.
  if ((text_ & kOwned) != 0) text_ = reinterpret_cast<std::uintptr_t>(new std::string(other.str())) | kOwned;
}

Key& Key::operator=(const Key& other) {
  // The copy is complete before the old text is released, so a failed allocation leaves this key
  // as it was.
  if (this != &other) *this = Key(other);
  return *this;
}

Key& Key::operator=(Key&& other) noexcept {
  if (this != &other) {
    release();
    text_ = other.text_;
    // Without this, an owned string would belong to both keys and be deleted twice.
    other.text_ = empty();
  }
  return *this;
}

// Has the kOwned bit clear, so release() leaves this string alone, while str() can read it like
// any other.
std::uintptr_t Key::empty() {
  // Never destroyed, as the process's pool is not.
  static const std::string* none = new std::string;
  return reinterpret_cast<std::uintptr_t>(none);
}

void Key::release() {
  if ((text_ & kOwned) != 0) delete reinterpret_cast<std::string*>(text_ & ~kOwned);
  text_ = empty();
}

// Gives a block with one holder and no entries. The space after it is raw memory: entries must be
// constructed there, and size must count just those that are.
Dictionary::Block* Dictionary::allocate(std::size_t capacity) {
  // Size and capacity are kept in 32 bits.
  if (capacity > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("dictionary too large");
  static_assert(sizeof(Block) % alignof(Entry) == 0, "the entries follow the block");
  void* memory = ::operator new(sizeof(Block) + capacity * sizeof(Entry));
  Block* block = new (memory) Block;
  block->capacity = static_cast<std::uint32_t>(capacity);
  return block;
}

void Dictionary::release(Block* block) noexcept {
  // fetch_sub gives the count before the subtraction, so 1 means this was the last holder. The
  // acquire and release order makes the other holders' use of the entries finish before they are
  // destroyed.
  if (block == nullptr || block->holders.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  // Counts by size, not capacity: slots past size hold no entry.
  std::destroy_n(block->entries(), block->size);
  block->~Block();
  ::operator delete(block);
}

Dictionary::Dictionary(const Dictionary& other) {
  Block* theirs = other.block_;
  if (theirs == nullptr) return;
  if (theirs->pins == 0) {
    theirs->holders.fetch_add(1, std::memory_order_relaxed);
    block_ = theirs;
    return;
  }
  block_ = allocate(theirs->size);
  std::uninitialized_copy_n(theirs->entries(), theirs->size, block_->entries());
  block_->size = theirs->size;
}

Dictionary& Dictionary::operator=(const Dictionary& other) {
  // The temporary takes its hold first, so other may lie inside the entries that the assignment
  // then releases.
  if (this != &other) *this = Dictionary(other);
  return *this;
}

Dictionary& Dictionary::operator=(Dictionary&& other) noexcept {
  if (this != &other) {
    release(block_);
    block_ = std::exchange(other.block_, nullptr);
  }
  return *this;
}

Dictionary::Block& Dictionary::own(std::size_t more) {
  const std::size_t size = this->size();
  const bool shared = block_ != nullptr && block_->holders.load(std::memory_order_acquire) != 1;
  if (block_ != nullptr && !shared && block_->capacity - size >= more) return *block_;
  std::size_t capacity = block_ == nullptr ? 0 : block_->capacity;
  if (capacity - size < more) capacity = std::max(size + more, 2 * capacity);
  Block* fresh = allocate(capacity);
  if (block_ != nullptr) {
    if (shared) {
      std::uninitialized_copy_n(block_->entries(), size, fresh->entries());
    } else {
      std::uninitialized_move_n(block_->entries(), size, fresh->entries());
    }
    fresh->size = static_cast<std::uint32_t>(size);
    // Shared entries are never pinned: a pin makes them this side's first.
    fresh->pins = block_->pins;
  }
  release(block_);
  block_ = fresh;
  return *fresh;
}

// Gives the first match, or size() when there is none. It changes nothing, so the callers that
// change entries can use it before deciding to unshare them.
std::size_t Dictionary::indexOf(std::string_view key) const {
  const std::size_t n = size();
  for (std::size_t i = 0; i < n; ++i) {
    if (block_->entries()[i].first == key) return i;
  }
  return n;
}

const Value* Dictionary::find(std::string_view key) const {
  const std::size_t i = indexOf(key);
  return i == size() ? nullptr : &block_->entries()[i].second;
}

Value& Dictionary::pin(std::size_t i) {
  Block& block = own(0);
  ++block.pins;
  return block.entries()[i].second;
}

void Dictionary::unpin() noexcept {
  if (block_ != nullptr && block_->pins != 0) --block_->pins;
}

// An existing entry keeps its position and its own key; the key passed in is then dropped. With a
// repeated key, only the first entry changes.
void Dictionary::set(Key key, Value value) {
  const std::size_t i = indexOf(key);
  if (i == size()) {
    append(std::move(key), std::move(value));
    return;
  }
  own(0).entries()[i].second = std::move(value);
}

void Dictionary::append(Key key, Value value) {
  Block& block = own(1);
  // The slot is raw memory, so the entry is constructed there, not assigned. Key and value came by
  // value, so a move to another block in own() cannot disturb them.
  new (block.entries() + block.size) Entry(std::move(key), std::move(value));
  ++block.size;
}

bool Dictionary::erase(std::string_view key) {
  const std::size_t i = indexOf(key);
  if (i == size()) return false;
  Block& block = own(0);
  Entry* entries = block.entries();
  // Closes the gap in order. Erasing b from a, b, c, d moves c and d down one slot, then destroys
  // the moved-from fourth entry, leaving size 3. Only the first entry of a repeated key goes.
  std::move(entries + i + 1, entries + block.size, entries + i);
  std::destroy_at(entries + block.size - 1);
  --block.size;
  return true;
}

void Dictionary::reserve(std::size_t n) {
  // n is a total, while own() takes the number to add. A request no larger than the present size
  // does nothing.
  if (n > size()) own(n - size());
}

bool operator==(const Dictionary& a, const Dictionary& b) {
  // Also covers two dictionaries without blocks. Sharing a block proves equality because reals and
  // dates compare by bits, so even a NaN equals itself.
  if (a.block_ == b.block_) return true;
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  const Dictionary::Entry* x0 = a.begin();
  const Dictionary::Entry* y0 = b.begin();
  // Most dictionaries compared hold their keys in the same order.
  std::size_t i = 0;
  while (i < n && x0[i].first == y0[i].first) {
    // A difference here is final, even with repeated keys: all keys before i matched, so both
    // entries are the same occurrence of their key and would be paired after sorting too.
    if (!(x0[i].second == y0[i].second)) return false;
    ++i;
  }
  if (i == n) return true;
  // Reached when the key order differs, as with {a, b} against {b, a}. The stable sort pairs
  // repeated keys first with first, second with second.
  const std::vector<const Dictionary::Entry*> x = byKey(a);
  const std::vector<const Dictionary::Entry*> y = byKey(b);
  for (std::size_t k = 0; k < x.size(); ++k) {
    if (!(x[k]->first == y[k]->first) || !(x[k]->second == y[k]->second)) return false;
  }
  return true;
}

// Writes over bytes_ without freeing what they held, so it is for strings under construction. The
// copy has no ending NUL.
void String::placeOnHeap(std::string_view text) {
  // No string in memory reaches 2^56 bytes: no address space holds one.
  if ((text.size() & ~kSizeMask) != 0) throw std::length_error("string too long");
  const auto size = static_cast<std::uint64_t>(text.size());
  char* heap = new char[text.size()];
  std::memcpy(heap, text.data(), text.size());
  std::memcpy(bytes_, &heap, sizeof heap);
  const std::uint64_t tag = kOnHeap;
  // Either layout puts the tag in the word's last byte in memory, which is bytes_[15]. For 20
  // bytes of text the word is 0xFF00000000000014 on a little-endian machine and 0x14FF on a
  // big-endian one.
  const std::uint64_t word = kLittleEndian ? (tag << 56 | size) : (size << 8 | tag);
  std::memcpy(bytes_ + kSizeAt, &word, sizeof word);
}

String& String::operator=(const String& other) {
  if (this != &other) *this = String(other);
  return *this;
}

std::ostream& operator<<(std::ostream& out, const String& text) {
  return out << text.view();
}

// What keeps a value's bytes: a snapshot, the bytes a value was made from,
// or (for a value past 32 bits) what keeps the value it is a slice of.
struct Data::Block {
  // Starts at 1 for the value that creates the block.
  std::atomic<std::size_t> users{1};
  // Points into memory that keeper holds, so the two must be set together.
  const unsigned char* bytes;
  std::size_t size;
  // Its type is erased, so a vector and a snapshot string are kept alive the same way.
  std::shared_ptr<const void> keeper;
};

String::String(const Data& source, std::size_t offset, std::size_t size) {
  const std::size_t start = source.offset_ + offset;  // offset_ is 0 when the value is a whole block
  // Copies when the text fits in place, when its size needs more than 24 bits or its start more
  // than 32, or when there is no block to share.
  if (size <= kInPlace || size >= kSliceLimit || start > UINT32_MAX || source.block_ == nullptr) {
    copyIn(source.view().substr(offset, size));
    return;
  }
  // This string now counts as a user, and dropSlice() gives the count back.
  source.block_->users.fetch_add(1, std::memory_order_relaxed);
  Data::Block* block = source.block_;
  std::memcpy(bytes_, &block, sizeof block);
  const auto at = static_cast<std::uint32_t>(start);
  std::memcpy(bytes_ + kSizeAt, &at, sizeof at);
  // Low byte first on every machine, as sliceSize() reads it: a size of 0x012345 is stored as 45,
  // 23, 01. Single bytes keep the tag beside them untouched.
  bytes_[12] = static_cast<char>(size & 0xFF);
  bytes_[13] = static_cast<char>((size >> 8) & 0xFF);
  bytes_[14] = static_cast<char>((size >> 16) & 0xFF);
  bytes_[kTag] = static_cast<char>(kSliced);
}

const char* String::sliceText() const {
  Data::Block* block = nullptr;
  std::memcpy(&block, bytes_, sizeof block);
  std::uint32_t at = 0;
  std::memcpy(&at, bytes_ + kSizeAt, sizeof at);
  return reinterpret_cast<const char*>(block->bytes) + at;
}

// Like placeOnHeap(), this expects bytes_ to hold nothing that needs releasing. The 16 bytes carry
// the address, offset, size and tag together.
void String::shareSlice(const String& other) {
  Data::Block* block = nullptr;
  std::memcpy(&block, other.bytes_, sizeof block);
  block->users.fetch_add(1, std::memory_order_relaxed);
  std::memcpy(bytes_, other.bytes_, sizeof bytes_);
}

// Leaves bytes_ as they were, so the caller must overwrite them or be ending the string's life.
void String::dropSlice() {
  Data::Block* block = nullptr;
  std::memcpy(&block, bytes_, sizeof block);
  if (block->users.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block;
}

// Takes over a use already counted: the caller has raised users or just made the block. It also
// relies on the caller for offset and size fitting 32 bits.
Data::Data(Block* block, std::size_t offset, std::size_t size)
    : block_(block), offset_(static_cast<std::uint32_t>(offset)), size_(static_cast<std::uint32_t>(size)) {}

Data::Data(std::vector<std::uint8_t> bytes) {
  if (bytes.empty()) return;
  // Moving the vector into shared ownership avoids copying the bytes and fixes their address for
  // the block.
  auto kept = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  const unsigned char* start = kept->data();
  const std::size_t size = kept->size();
  block_ = new Block{{1}, start, size, std::move(kept)};
  // From 0xFFFFFFFF bytes up, size_ holds only the marker and size() reads the block:
  // 5,000,000,000 bytes are recorded in full there.
  size_ = size < kWholeBlock ? static_cast<std::uint32_t>(size) : kWholeBlock;
}

Data::Data(Snapshot snapshot) {
  // Both cases leave block_ null, the one form an empty value takes here.
  if (snapshot == nullptr || snapshot->empty()) return;
  const auto* start = reinterpret_cast<const unsigned char*>(snapshot->data());
  const std::size_t size = snapshot->size();
  block_ = new Block{{1}, start, size, std::move(snapshot)};
  size_ = size < kWholeBlock ? static_cast<std::uint32_t>(size) : kWholeBlock;
}

Data Data::slice(std::size_t offset, std::size_t size) const {
  if (size == 0) return Data();
  // Counted from the block's start, so slices of slices do not chain: slice(20, 5) of a value at
  // offset 100 begins at 120.
  const std::size_t start = offset_ + offset;  // offset_ is 0 when the value is a whole block
  if (start <= UINT32_MAX && size < kWholeBlock) {
    block_->users.fetch_add(1, std::memory_order_relaxed);
    return Data(block_, start, size);
  }
  // The new block begins at the slice itself, so its offset is 0 and later slices count from
  // there. It shares the keeper, not the old block, and copies no bytes.
  return Data(new Block{{1}, block_->bytes + start, size, block_->keeper}, 0, kWholeBlock);
}

Data::Data(const Data& other) noexcept : block_(other.block_), offset_(other.offset_), size_(other.size_) {
  if (block_ != nullptr) block_->users.fetch_add(1, std::memory_order_relaxed);
}

Data& Data::operator=(const Data& other) noexcept {
  if (this != &other) {
    if (other.block_ != nullptr) other.block_->users.fetch_add(1, std::memory_order_relaxed);
    release();
    block_ = other.block_;
    offset_ = other.offset_;
    size_ = other.size_;
  }
  return *this;
}

Data::Data(Data&& other) noexcept : block_(other.block_), offset_(other.offset_), size_(other.size_) {
  other.block_ = nullptr;
  other.offset_ = 0;
  // Must be cleared along with block_: were it left at kWholeBlock, size() would read through a
  // null pointer.
  other.size_ = 0;
}

Data& Data::operator=(Data&& other) noexcept {
  if (this != &other) {
    release();
    block_ = other.block_;
    offset_ = other.offset_;
    size_ = other.size_;
    other.block_ = nullptr;
    other.offset_ = 0;
    other.size_ = 0;
  }
  return *this;
}

// Clears only block_; callers that go on using the value must set offset_ and size_ themselves.
void Data::release() {
  if (block_ != nullptr && block_->users.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block_;
  block_ = nullptr;
}

std::size_t Data::heapBytes(std::size_t n) {
  // The block, the vector that keeps the bytes with its shared count, and
  // the bytes.
  constexpr std::size_t kKeeper = 2 * sizeof(void*) + sizeof(std::vector<std::uint8_t>);
  return n == 0 ? 0 : 3 * kHeapBlockOverhead + sizeof(Block) + kKeeper + n;
}

std::size_t Data::size() const {
  return size_ == kWholeBlock ? block_->size : size_;
}

const unsigned char* Data::data() const {
  static constexpr unsigned char kNone = 0;
  // An empty value gets the address of a static byte, so that views and memcmp receive a valid
  // pointer with size 0.
  return block_ == nullptr ? &kNone : block_->bytes + offset_;
}

bool operator==(const Data& a, const Data& b) {
  const std::size_t size = a.size();
  if (size != b.size()) return false;
  // The sizes are equal by now, so the same block and offset mean the same bytes and spare the
  // comparison.
  return (a.block_ == b.block_ && a.offset_ == b.offset_) || std::memcmp(a.data(), b.data(), size) == 0;
}

ArrayBox::ArrayBox(Array array) : array_(std::make_unique<Array>(std::move(array))) {}

// Reads through the const get(), so copying a moved-from box gives one with an empty array.
ArrayBox::ArrayBox(const ArrayBox& other) : array_(std::make_unique<Array>(*other.get())) {}

ArrayBox& ArrayBox::operator=(const ArrayBox& other) {
  // Copied before the old array goes: other may be inside it.
  if (this != &other) array_ = std::make_unique<Array>(*other.get());
  return *this;
}

const Array* ArrayBox::get() const {
  static const Array kNone;
  return array_ ? array_.get() : &kNone;
}

// Creates the missing array on demand, since the caller may add to it; the shared empty one of the
// const get() must stay unchanged.
Array* ArrayBox::get() {
  if (!array_) array_ = std::make_unique<Array>();
  return array_.get();
}

bool operator==(const ArrayBox& a, const ArrayBox& b) {
  return *a.get() == *b.get();
}

// Up to INT64_MAX the result equals fromSigned() of the same number. Above it the bits wrap:
// 2^64-1 becomes value -1 with isUnsigned set.
Integer Integer::fromUnsigned(std::uint64_t v) {
  return {static_cast<std::int64_t>(v), v > static_cast<std::uint64_t>(INT64_MAX)};
}

bool operator==(const Real& a, const Real& b) {
  // A NaN equals itself bit for bit, so that a value equals its own copy.
  return a.value == b.value || sameBits(a.value, b.value);
}

bool operator==(const Date& a, const Date& b) {
  return sameBits(a.secondsSinceReference, b.secondsSinceReference);
}

namespace {

std::uint64_t hashValueWith(const Value& value, std::uint64_t seed) {
  const auto kind = static_cast<std::uint64_t>(value.kind());
  const std::uint64_t kindSeed = seed ^ (kind << 56);
  switch (value.kind()) {
    case Kind::kDictionary: {
      // A sum of the entries' hashes, which no order changes; each entry's
      // is keyed, so no file can choose entries whose sums meet.
      std::uint64_t sum = 0;
      for (const auto& [key, member] : *value.asDictionary()) {
        sum += mixWord(hashBytes(key.str(), seed) ^ hashValueWith(member, seed), kindSeed);
      }
      return mixWord(sum, kindSeed);
    }
    case Kind::kArray: {
      std::uint64_t h = kindSeed;
      for (const Value& element : *value.asArray()) h = mixWord(h ^ hashValueWith(element, seed), seed);
      return h;
    }
    case Kind::kString:
      return hashBytes(*value.asString(), kindSeed);
    case Kind::kInteger:
      return mixWord(value.asInteger()->unsignedValue(), kindSeed ^ (value.asInteger()->isUnsigned ? 1 : 0));
    case Kind::kReal: {
      // 0 and -0 are equal, so they hash alike.
      const double real = value.asReal()->value;
      return mixWord(real == 0 ? 0 : hashBits(real), kindSeed);
    }
    case Kind::kBoolean:
      return mixWord(value.asBoolean()->value ? 1 : 0, kindSeed);
    case Kind::kDate:
      return mixWord(hashBits(value.asDate()->secondsSinceReference), kindSeed);
    case Kind::kData:
      return hashBytes(value.asData()->view(), kindSeed);
    case Kind::kUid:
      return mixWord(value.asUid()->value, kindSeed);
  }
  return kindSeed;
}

}  // namespace

std::size_t hashValue(const Value& value) {
  return static_cast<std::size_t>(hashValueWith(value, processHashSeed()));
}

std::size_t hashValue(const Value& value, std::uint64_t seed) {
  return static_cast<std::size_t>(hashValueWith(value, seed));
}

}  // namespace ravlin::plist
