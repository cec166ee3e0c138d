#include "dock/dates.h"

#include <cmath>

namespace ravlin {

std::optional<std::int64_t> dockDateSeconds(double absoluteTime) {
  // 2^63 is an exact double; every value in [-2^63, 2^63) truncates into range.
  constexpr double kLimit = 9223372036854775808.0;
  if (!(absoluteTime >= -kLimit && absoluteTime < kLimit)) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(std::trunc(absoluteTime));
}

}  // namespace ravlin
