#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quoril {

// "YYYY-MM-DD HH:mm:ss" in the service's local time zone, the form clients read as local.
std::string local_datetime(std::int64_t unix_seconds);

// The first second after the local day "YYYY-MM-DD" (its next midnight); nothing for any other
// text or a date that does not exist.
std::optional<std::int64_t> local_day_end(std::string_view date);
// The local day's first second (its midnight), under the same rules.
std::optional<std::int64_t> local_day_start(std::string_view date);

}  // namespace quoril
