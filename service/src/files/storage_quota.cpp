/*
 * Checks a per-user byte limit against usage counted by UserStorage, and formats byte counts for
 * the error message it throws.
 */
#include "files/storage_quota.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include "api_error.hpp"
#include "files/chunked_uploads.hpp"

namespace quoril {

std::int64_t StorageQuota::room(std::int64_t uid, std::int64_t now) const {
  // The cutoff passed to used_bytes is now minus the chunked-upload idle time; a user over the
  // limit gets 0, not a negative number.
  auto used = storage_.used_bytes(uid, now - ChunkedUploads::kIdleSeconds);
  return std::max<std::int64_t>(limit_ - used, 0);
}

void StorageQuota::require_room(std::int64_t uid, std::int64_t bytes, std::int64_t now,
                                std::int64_t framing) const {
  auto left = room(uid, now);
  // Framing is subtracted before the comparison: with 100 bytes left, a 150-byte body with 60
  // bytes of framing passes (90 ≤ 100), yet the message reports all 150.
  if (bytes - framing > left) {
    throw ApiError(413, "存储空间不足：每位用户可存储 " + size_text(limit_) + "，剩余 " +
                            size_text(left) + "，本次需要 " + size_text(bytes));
  }
}

std::string size_text(std::int64_t bytes) {
  constexpr std::array<const char*, 4> kUnits{"KB", "MB", "GB", "TB"};
  if (bytes < 1024) {
    return std::to_string(bytes) + " 字节";
  }
  // E.g. 1536 bytes gives 1.5 and prints "1.5 KB"; the loop stops at TB even past 1024 TB.
  auto value = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  while (value >= 1024 && unit + 1 < kUnits.size()) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  std::string number = text;
  // "10 GB", not "10.0 GB".
  if (number.ends_with(".0")) {
    number.resize(number.size() - 2);
  }
  return number + " " + kUnits[unit];
}

}  // namespace quoril
