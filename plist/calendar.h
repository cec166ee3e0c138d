// Proleptic Gregorian calendar arithmetic for XML dates, which are written as
// UTC date and time to the second.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace ravlin::plist {

struct CivilDate {
  std::int64_t year;
  unsigned month;  // 1-12
  unsigned day;    // 1-31
};

// Days from 1970-01-01 to 2001-01-01, the reference date of property lists.
inline constexpr std::int64_t kReferenceDay = 11323;

// Days since 1970-01-01 (H. Hinnant's algorithm; exact for every date in range).
constexpr std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

constexpr CivilDate civilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

constexpr bool isLeapYear(std::int64_t y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

constexpr unsigned daysInMonth(std::int64_t y, unsigned m) {
  constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}

// The range of seconds since the reference that a four-digit year can show:
// 0001-01-01T00:00:00Z to 9999-12-31T23:59:59Z.
inline constexpr std::int64_t kFirstXmlSecond = (daysFromCivil(1, 1, 1) - kReferenceDay) * 86400;
inline constexpr std::int64_t kLastXmlSecond = (daysFromCivil(9999, 12, 31) - kReferenceDay) * 86400 + 86399;

// A whole number of seconds since the reference date as ISO 8601 text in
// UTC, "YYYY-MM-DDTHH:MM:SSZ", the form XML property lists write.
inline std::string isoDateText(std::int64_t secondsSinceReference) {
  std::int64_t days = secondsSinceReference / 86400;
  std::int64_t rest = secondsSinceReference % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  const CivilDate date = civilFromDays(days + kReferenceDay);
  char text[96];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ",
                static_cast<long long>(date.year), date.month, date.day, static_cast<long long>(rest / 3600),
                static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
  return text;
}

}  // namespace ravlin::plist
