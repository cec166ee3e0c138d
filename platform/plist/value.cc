/*
 * Implements dictionary lookup and editing over a vector of pairs, the signed and unsigned split
 * of integers, and comparison of reals and dates by their bits.
 */
#include "platform/plist/value.h"

#include <cstring>

namespace ravlin::plist {

namespace {

// Unlike ==, this makes a NaN equal to itself and keeps 0.0 apart from -0.0.
bool sameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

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

void Dictionary::set(String key, Value value) {
  if (Value* existing = find(key)) {
    *existing = std::move(value);
    return;
  }
  entries_.emplace_back(std::move(key), std::move(value));
}

void Dictionary::append(String key, Value value) {
  entries_.emplace_back(std::move(key), std::move(value));
}

bool Dictionary::erase(std::string_view key) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->first == key) {
      // Removes the first match only; a later duplicate then becomes the one find() returns.
      entries_.erase(it);
      return true;
    }
  }
  return false;
}

bool operator==(const Dictionary& a, const Dictionary& b) {
  // Order counts: the same pairs in another order compare unequal.
  return a.entries_ == b.entries_;
}

Integer Integer::fromUnsigned(std::uint64_t v) {
  // 2^63 keeps its bits as INT64_MIN with the flag set; 5 leaves it clear and equals
  // fromSigned(5).
  return {static_cast<std::int64_t>(v), v > static_cast<std::uint64_t>(INT64_MAX)};
}

bool operator==(const Real& a, const Real& b) {
  return a.single == b.single && sameBits(a.value, b.value);
}

bool operator==(const Date& a, const Date& b) {
  return sameBits(a.secondsSinceReference, b.secondsSinceReference);
}

}  // namespace ravlin::plist
