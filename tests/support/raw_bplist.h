// Assembles a binary property list from hand-encoded objects, for tests that
// need files no writer would make. Header-only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ravlin::testing {

struct RawBplist {
  RawBplist() = default;
  explicit RawBplist(std::vector<std::string> objectBytes, std::size_t offsetWidth = 1,
                     std::size_t refWidth = 1, std::uint64_t topObject = 0)
      : objects(std::move(objectBytes)), offsetSize(offsetWidth), refSize(refWidth), top(topObject) {}

  std::vector<std::string> objects;  // each object's bytes, marker first
  std::size_t offsetSize = 1;
  std::size_t refSize = 1;
  std::uint64_t top = 0;
  // Written into the trailer instead of the true values when set.
  std::optional<std::uint64_t> objectCount;
  std::optional<std::uint64_t> tableOffset;

  static std::string bigEndian(std::uint64_t v, std::size_t width) {
    std::string out;
    for (std::size_t i = width; i-- > 0;) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
  }
  std::string ref(std::uint64_t index) const { return bigEndian(index, refSize); }

  std::string build() const {
    std::string out = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (const std::string& o : objects) {
      offsets.push_back(out.size());
      out += o;
    }
    const std::uint64_t table = out.size();
    for (std::uint64_t offset : offsets) out += bigEndian(offset, offsetSize);
    out.append(6, '\0');
    out.push_back(static_cast<char>(offsetSize));
    out.push_back(static_cast<char>(refSize));
    out += bigEndian(objectCount.value_or(objects.size()), 8);
    out += bigEndian(top, 8);
    out += bigEndian(tableOffset.value_or(table), 8);
    return out;
  }
};

}  // namespace ravlin::testing
