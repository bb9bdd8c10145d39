/*
 * Converts between Unix seconds and the service's local calendar. local_datetime formats a time
 * through localtime_r. The day bounds parse a strict "YYYY-MM-DD", reject impossible dates by
 * passing them through mktime and comparing, then let mktime normalise the shifted day into a
 * local midnight.
 */
#include "talk/local_time.hpp"

#include <charconv>
#include <ctime>

namespace quoril {

std::string local_datetime(std::int64_t unix_seconds) {
  std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm parts{};
  localtime_r(&t, &parts);
  char text[32];
  // For four-digit years the 19 characters and the terminator fit the 32-byte buffer.
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

namespace {

// The local midnight that starts the day `days_after` days after `date`.
std::optional<std::int64_t> local_midnight(std::string_view date, int days_after) {
  auto number = [&](std::size_t at, std::size_t length) -> std::optional<int> {
    int value = 0;
    auto part = date.substr(at, length);
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (error != std::errc() || end != part.data() + part.size()) {
      return std::nullopt;
    }
    return value;
  };
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') {
    return std::nullopt;
  }
  auto year = number(0, 4), month = number(5, 2), day = number(8, 2);
  if (!year || !month || !day || *year < 1970 || *month < 1 || *month > 12 || *day < 1) {
    return std::nullopt;
  }
  std::tm parts{};
  parts.tm_year = *year - 1900;
  parts.tm_mon = *month - 1;
  parts.tm_mday = *day;
  // A value of -1 lets mktime decide whether daylight saving applies, so the midnight is right on
  // either side of a change.
  parts.tm_isdst = -1;
  std::tm check = parts;
  // mktime carries 02-30 over into March: a day that does not exist comes back changed.
  if (std::mktime(&check) == -1 || check.tm_mday != *day || check.tm_mon != *month - 1) {
    return std::nullopt;
  }
  // mktime normalises the overflowing day, so 2024-12-31 plus one becomes 2025-01-01 00:00 local.
  parts.tm_mday += days_after;
  return static_cast<std::int64_t>(std::mktime(&parts));
}

}  // namespace

std::optional<std::int64_t> local_day_start(std::string_view date) {
  return local_midnight(date, 0);
}

std::optional<std::int64_t> local_day_end(std::string_view date) {
  return local_midnight(date, 1);
}

}  // namespace quoril
