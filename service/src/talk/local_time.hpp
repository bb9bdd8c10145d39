#pragma once

#include <cstdint>
#include <string>

namespace quoril {

// "YYYY-MM-DD HH:mm:ss" in the service's local time zone, the form clients read as local.
std::string local_datetime(std::int64_t unix_seconds);

}  // namespace quoril
