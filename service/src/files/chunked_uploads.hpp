#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "store/uploads.hpp"

namespace quoril {

// The route chunks arrive on.
inline constexpr std::string_view kChunkUploadPath = "/api/v1/upload/multipart";

// One chunk as it arrived: its place in the upload, and where its bytes lie in the stored
// request body.
struct Chunk {
  std::string upload_id;
  std::int64_t split_index = 0;  // 1-based
  std::int64_t split_num = 0;
  std::filesystem::path source;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// Where the uploads of a data directory live, and a complete upload's file in there.
inline std::filesystem::path uploads_dir(const std::filesystem::path& data_dir) {
  return data_dir / "uploads";
}
inline std::filesystem::path complete_upload_file(const std::filesystem::path& dir,
                                                  const std::string& upload_id) {
  return dir / upload_id;
}

struct UploadPlan {
  std::string upload_id;
  std::int64_t shard_size = 0;
};

// Files sent as file messages arrive in chunks, strictly in order, each of the size the plan
// says; the assembled file becomes available once its size is the announced one. Bytes live
// in `dir`: "<id>.part" while chunks come, "<id>" once complete. Refusals throw ApiError.
class ChunkedUploads {
 public:
  static constexpr std::int64_t kMaxFileSize = 104857600;
  // Well under the chunk route's body limit, and small enough for one chunk to finish within
  // the client's request time-out on an ordinary office link.
  static constexpr std::int64_t kShardSize = 2 * 1024 * 1024;
  // Uploads that never became a message expire after a day without a chunk: they are gone
  // for their owner and no longer count against his quota, and the next sweep removes them.
  static constexpr std::int64_t kIdleSeconds = 24 * 3600;
  static constexpr std::int64_t kSweepEverySeconds = 600;
  // Unfinished or unsent uploads one user may hold, so disk use stays bounded.
  static constexpr int kMaxUnsentPerUser = 20;

  ChunkedUploads(UploadStore& store, std::filesystem::path dir);

  UploadPlan start(std::int64_t uid, const std::string& file_name, std::int64_t file_size,
                   std::int64_t now);
  void put(std::int64_t uid, const Chunk& chunk, std::int64_t now);
  // The user's own complete upload, marked as sent so it is kept.
  Upload take_for_message(std::int64_t uid, const std::string& upload_id, std::int64_t now);
  // Removes uploads idle since `now - kIdleSeconds` that never became a message.
  void sweep(std::int64_t now);

 private:
  std::filesystem::path complete_file(const std::string& upload_id) const {
    return complete_upload_file(dir_, upload_id);
  }

  // The user's own upload, unless it expired (then it is removed now).
  Upload live(std::int64_t uid, const std::string& upload_id, std::int64_t now);
  void accept_repeat(const Upload& upload, const Chunk& chunk, std::int64_t now);
  void remove_abandoned(std::int64_t now);
  void remove(const std::string& upload_id);

  std::filesystem::path part_file(const std::string& upload_id) const {
    return dir_ / (upload_id + ".part");
  }

  UploadStore& store_;
  std::filesystem::path dir_;
  std::mutex mutex_;  // chunks of one upload must not interleave; cheap enough to share
  std::int64_t last_sweep_ = 0;
};

// Upload ids are 32 lowercase hexadecimal digits; anything else names no upload.
bool is_upload_id(const std::string& text);

// The upload `upload_id` of user `uid`; throws ApiError 404 when there is none, 403 when it is
// someone else's.
Upload owned_upload(UploadStore& store, std::int64_t uid, const std::string& upload_id);

}  // namespace quoril
