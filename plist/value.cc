#include "plist/value.h"

#include <cstring>
#include <functional>
#include <mutex>
#include <unordered_set>
#include <utility>

namespace ravlin::plist {

namespace {

bool sameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Keys are kept once up to these bounds, so that what a process keeps for
// them stays small whatever lists it reads; past them a key holds its own.
constexpr std::size_t kSharedKeyBytes = 64;
constexpr std::size_t kSharedKeys = 4096;

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

struct SharedKeys {
  std::mutex lock;
  std::unordered_set<std::string, TextHash, std::equal_to<>> keys;  // never shrinks: keys point into it
};

SharedKeys& sharedKeys() {
  // Never destroyed, so that keys in values that outlive main stay valid.
  static SharedKeys* keys = new SharedKeys;
  return *keys;
}

// The shared copy of text, or nullptr past the bounds.
const std::string* sharedKey(std::string_view text) {
  if (text.size() > kSharedKeyBytes) return nullptr;
  SharedKeys& shared = sharedKeys();
  std::lock_guard<std::mutex> held(shared.lock);
  auto found = shared.keys.find(text);
  if (found != shared.keys.end()) return &*found;
  if (shared.keys.size() >= kSharedKeys) return nullptr;
  return &*shared.keys.emplace(text).first;
}

class MemoryBytes final : public ByteSource {
 public:
  explicit MemoryBytes(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool read(std::uint64_t offset, std::size_t n, void* out) const override {
    if (offset > bytes_.size() || n > bytes_.size() - offset) return false;
    if (n != 0) std::memcpy(out, bytes_.data() + offset, n);
    return true;
  }
  const unsigned char* inMemory() const override { return bytes_.data(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

Key::Key(std::string_view text) {
  if (const std::string* shared = sharedKey(text)) {
    text_ = reinterpret_cast<std::uintptr_t>(shared);
  } else {
    text_ = reinterpret_cast<std::uintptr_t>(new std::string(text)) | kOwned;
  }
}

Key::Key(const Key& other) : text_(other.text_) {
  if ((text_ & kOwned) != 0) text_ = reinterpret_cast<std::uintptr_t>(new std::string(other.str())) | kOwned;
}

Key& Key::operator=(const Key& other) {
  if (this != &other) *this = Key(other);
  return *this;
}

Key& Key::operator=(Key&& other) noexcept {
  if (this != &other) {
    release();
    text_ = other.text_;
    other.text_ = empty();
  }
  return *this;
}

std::uintptr_t Key::empty() {
  static const std::uintptr_t none = reinterpret_cast<std::uintptr_t>(sharedKey({}));
  return none;
}

void Key::release() {
  if ((text_ & kOwned) != 0) delete reinterpret_cast<std::string*>(text_ & ~kOwned);
  text_ = empty();
}

const Value* Dictionary::find(std::string_view key) const {
  for (const auto& [k, v] : entries_) {
    if (k == key) return &v;
  }
  return nullptr;
}

Value* Dictionary::find(std::string_view key) {
  for (auto& [k, v] : entries_) {
    if (k == key) return &v;
  }
  return nullptr;
}

void Dictionary::set(Key key, Value value) {
  if (Value* existing = find(key)) {
    *existing = std::move(value);
    return;
  }
  entries_.emplace_back(std::move(key), std::move(value));
}

void Dictionary::append(Key key, Value value) {
  entries_.emplace_back(std::move(key), std::move(value));
}

bool Dictionary::erase(std::string_view key) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->first == key) {
      entries_.erase(it);
      return true;
    }
  }
  return false;
}

bool operator==(const Dictionary& a, const Dictionary& b) {
  return a.entries_ == b.entries_;
}

Data::Data(std::vector<std::uint8_t> bytes) : size_(bytes.size()) {
  if (!bytes.empty()) source_ = std::make_shared<const MemoryBytes>(std::move(bytes));
}

Data::Data(std::shared_ptr<const ByteSource> source, std::uint64_t offset, std::uint64_t size)
    : source_(size == 0 ? nullptr : std::move(source)), offset_(size == 0 ? 0 : offset), size_(size) {}

const unsigned char* Data::inMemory() const {
  static constexpr unsigned char kNone = 0;
  if (size_ == 0) return &kNone;
  const unsigned char* all = source_->inMemory();
  return all == nullptr ? nullptr : all + offset_;
}

bool Data::appendTo(std::string& out) const {
  if (size_ == 0) return true;
  if (const unsigned char* bytes = inMemory()) {
    out.append(reinterpret_cast<const char*>(bytes), size_);
    return true;
  }
  const std::size_t start = out.size();
  out.resize(start + size_);
  return source_->read(offset_, size_, out.data() + start);
}

std::optional<std::vector<std::uint8_t>> Data::bytes() const {
  std::vector<std::uint8_t> bytes(size_);
  if (size_ == 0) return bytes;
  if (const unsigned char* all = inMemory()) {
    std::memcpy(bytes.data(), all, size_);
    return bytes;
  }
  if (!source_->read(offset_, size_, bytes.data())) return std::nullopt;
  return bytes;
}

bool operator==(const Data& a, const Data& b) {
  if (a.size_ != b.size_) return false;
  if (a.source_ == b.source_ && a.offset_ == b.offset_) return true;
  const unsigned char* x = a.inMemory();
  const unsigned char* y = b.inMemory();
  if (x != nullptr && y != nullptr) return std::memcmp(x, y, a.size_) == 0;
  std::optional<std::vector<std::uint8_t>> left = a.bytes();
  std::optional<std::vector<std::uint8_t>> right = b.bytes();
  return left && right && *left == *right;
}

Integer Integer::fromUnsigned(std::uint64_t v) {
  return {static_cast<std::int64_t>(v), v > static_cast<std::uint64_t>(INT64_MAX)};
}

bool operator==(const Real& a, const Real& b) {
  return a.single == b.single && sameBits(a.value, b.value);
}

bool operator==(const Date& a, const Date& b) {
  return sameBits(a.secondsSinceReference, b.secondsSinceReference);
}

}  // namespace ravlin::plist
