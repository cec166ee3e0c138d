// User ids of the calling process.
#pragma once

#include <cstdint>

namespace ravlin {

class Users {
 public:
  virtual ~Users() = default;
  // Never fail.
  virtual std::uint32_t realUserId() = 0;
  virtual std::uint32_t effectiveUserId() = 0;
};

}  // namespace ravlin
