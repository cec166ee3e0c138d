// What a caller prints for a status: the failure's line with its newline,
// nothing for a success. Lets a test hold a failure to the exact bytes the
// user sees.
#pragma once

#include "base/status.h"

#include <string>

namespace ravlin::testing {

inline std::string failureLine(const Status& status) {
  return status.ok() ? std::string() : status.message() + "\n";
}

}  // namespace ravlin::testing
