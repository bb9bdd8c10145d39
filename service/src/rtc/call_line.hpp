#pragma once

#include <cstdint>
#include <string>

namespace quoril {

// The line a finished call leaves in its conversation: "语音通话" or "视频通话", then how it
// ended ("通话时长 MM:SS", "已取消", "未接听"). Clients recognise call lines by that prefix.
std::string call_line_text(const std::string& media, const std::string& result,
                           std::int64_t duration_sec);

}  // namespace quoril
