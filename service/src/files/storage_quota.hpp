#pragma once

#include <cstdint>
#include <string>

#include "store/user_storage.hpp"

namespace quoril {

// Each user's storage quota (--user-quota): what he stores already and what he is about to
// store must fit in it. Counted from the database at every check, so several instances agree;
// two uploads checked at the same moment may together pass it by what they carry.
class StorageQuota {
 public:
  StorageQuota(UserStorage& storage, std::int64_t limit) : storage_(storage), limit_(limit) {}

  // Bytes `uid` may still store; 0 when he is at or over his quota.
  std::int64_t room(std::int64_t uid, std::int64_t now) const;
  // Throws ApiError 413 naming the quota when `bytes` more do not fit. `framing`: how much of
  // `bytes` may be a request's own framing rather than the file (a size judged from a header).
  void require_room(std::int64_t uid, std::int64_t bytes, std::int64_t now,
                    std::int64_t framing = 0) const;

 private:
  UserStorage& storage_;
  std::int64_t limit_;
};

// "10 GB", "512 MB", "3.5 KB", "12 字节": a size as users read it, to a tenth of its unit.
std::string size_text(std::int64_t bytes);

}  // namespace quoril
