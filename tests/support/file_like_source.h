// A byte source that is not in memory as far as the reader can tell, as a
// file's is not, and that can be made to fail its reads. Header-only.
#pragma once

#include "plist/value.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace ravlin::testing {

class FileLikeSource final : public plist::ByteSource {
 public:
  explicit FileLikeSource(std::string bytes) : bytes_(std::move(bytes)) {}

  std::uint64_t size() const override { return bytes_.size(); }
  bool read(std::uint64_t offset, std::size_t n, void* out) const override {
    ++reads;
    if (failFrom >= 0 && reads > failFrom) return false;
    if (offset > bytes_.size() || n > bytes_.size() - offset) return false;
    if (n != 0) std::memcpy(out, bytes_.data() + offset, n);
    return true;
  }

  // Reads after the first failFrom fail; none do while it is negative.
  mutable long failFrom = -1;
  mutable long reads = 0;

 private:
  std::string bytes_;
};

inline std::shared_ptr<FileLikeSource> fileLike(std::string bytes) {
  return std::make_shared<FileLikeSource>(std::move(bytes));
}

}  // namespace ravlin::testing
