#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/shared_db.hpp"

namespace quoril {

// Receiving: chunks still to come. Complete: every byte is there, not yet a message.
// Sent: some file message refers to it; kept for as long as messages are.
enum class UploadState : int { Receiving = 0, Complete = 1, Sent = 2 };

struct Upload {
  std::string upload_id;
  std::int64_t user_id = 0;
  std::string file_name;
  std::int64_t file_size = 0;
  std::int64_t shard_size = 0;
  std::int64_t split_num = 0;
  std::int64_t received = 0;  // chunks stored, in order
  UploadState state = UploadState::Receiving;
  std::int64_t updated_at = 0;
};

// Chunked uploads of file messages: who uploads what, and how far it got. The bytes live in
// the data directory (files/chunked_uploads.hpp).
class UploadStore {
 public:
  explicit UploadStore(SharedDb& shared) : shared_(shared) {}

  void create(const Upload& upload);
  std::optional<Upload> find(const std::string& upload_id);
  // Uploads of the user that are not yet part of a message.
  int unsent_count(std::int64_t user_id);
  void set_progress(const std::string& upload_id, std::int64_t received, UploadState state,
                    std::int64_t now);
  void mark_sent(const std::string& upload_id);
  // Uploads that never became a message and saw no activity since `before`.
  std::vector<std::string> abandoned_since(std::int64_t before);
  void remove(const std::string& upload_id);

  // The `extra` of every file message with this id that `viewer` can see: not revoked, not
  // deleted by him, in a private conversation of his or a group he is a member of.
  std::vector<std::string> visible_file_extras(std::int64_t viewer, const std::string& msg_id);

 private:
  SharedDb& shared_;
};

}  // namespace quoril
