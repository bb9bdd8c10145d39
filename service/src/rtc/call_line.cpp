/*
 * Builds the text line recorded for a finished call from its media, how it ended and its duration.
 */
#include "rtc/call_line.hpp"

#include <cstdio>

namespace quoril {
namespace {

std::string clock_text(std::int64_t seconds) {
  char text[32];
  // 3725 s gives h=1, m=2, s=5 and prints 01:02:05, while 125 s prints 02:05. Hours are not
  // wrapped, so they can exceed two digits.
  auto h = seconds / 3600;
  auto m = seconds / 60 % 60;
  auto s = seconds % 60;
  if (h > 0) {
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(h),
                  static_cast<long long>(m), static_cast<long long>(s));
  } else {
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(m),
                  static_cast<long long>(s));
  }
  return text;
}

}  // namespace

std::string call_line_text(const std::string& media, const std::string& result,
                           std::int64_t duration_sec) {
  // Any media other than "audio" counts as video, and any result other than "connected" or
  // "timeout" gets the cancelled ending.
  std::string line = media == "audio" ? "语音通话" : "视频通话";
  if (result == "connected") {
    return line + " · 通话时长 " + clock_text(duration_sec);
  }
  if (result == "timeout") {
    return line + " · 未接听";
  }
  return line + " · 已取消";
}

}  // namespace quoril
