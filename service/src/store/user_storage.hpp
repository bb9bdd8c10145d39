#pragma once

#include <cstdint>
#include <string>

#include "store/shared_db.hpp"

namespace quoril {

// What each user keeps on the service's disk, for his storage quota. Counted from the database
// so that every instance agrees: pictures, video and sound he uploaded as media, his note
// attachments (in the recycle bin too, until they are purged), and his file uploads, sent or
// not, an unfinished one with the size it announced.
class UserStorage {
 public:
  explicit UserStorage(SharedDb& shared) : shared_(shared) {}

  // Bytes `user_id` stores. Uploads that never became a message and saw no chunk since
  // `expired_before` are as good as removed and no longer count.
  std::int64_t used_bytes(std::int64_t user_id, std::int64_t expired_before);
  // A media file stored under /files/media/`name` for `user_id`.
  void record_media(std::int64_t user_id, const std::string& name, std::int64_t size,
                    std::int64_t now);

 private:
  SharedDb& shared_;
};

}  // namespace quoril
