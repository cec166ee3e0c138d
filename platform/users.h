// User ids of the calling process.
#pragma once

#include <cstdint>
#include <string>

namespace ravlin {

class Users {
 public:
  virtual ~Users() = default;
  // Never fail.
  virtual std::uint32_t realUserId() = 0;
  virtual std::uint32_t effectiveUserId() = 0;
  // The caller's home folder: HOME when it is an absolute path, else the
  // home of the caller's passwd entry; empty when neither gives one.
  virtual std::string homeFolder() = 0;
};

}  // namespace ravlin
