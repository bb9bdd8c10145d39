/*
 * Tracks chunked file uploads. start records an upload and returns its plan; put appends each
 * chunk in strict order to a part file and renames it once the last chunk completes the announced
 * size; take_for_message hands a finished upload to a message and marks it sent. Progress and
 * state live in the UploadStore and bytes in the directory. One mutex serialises the public
 * operations, and the private helpers expect it to be held. Idle unsent uploads are removed by
 * sweep, and also by an occasional sweep inside start.
 */
#include "files/chunked_uploads.hpp"

#include <algorithm>

#include "api_error.hpp"
#include "files/file_io.hpp"
#include "security/random.hpp"

namespace quoril {
namespace fs = std::filesystem;
namespace {

std::int64_t chunk_count(std::int64_t file_size, std::int64_t shard) {
  // Ceiling division: a 5 MiB file with 2 MiB shards needs (5 + 2 - 1) / 2 = 3 chunks, and a
  // zero-size file needs none.
  return (file_size + shard - 1) / shard;
}

std::int64_t expected_length(const Upload& upload, std::int64_t index) {
  // Every chunk but the last is a full shard; the last holds the rest, 5 - 2 * 2 = 1 MiB in that
  // example.
  return index < upload.split_num ? upload.shard_size
                                  : upload.file_size - (upload.split_num - 1) * upload.shard_size;
}

}  // namespace

bool is_upload_id(const std::string& text) {
  return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

ChunkedUploads::ChunkedUploads(UploadStore& store, fs::path dir)
    : store_(store), dir_(std::move(dir)) {
  fs::create_directories(dir_);
}

UploadPlan ChunkedUploads::start(std::int64_t uid, const std::string& file_name,
                                 std::int64_t file_size, std::int64_t now) {
  std::lock_guard lock(mutex_);
  // last_sweep_ starts at zero, so the first start sweeps; after that a sweep happens at most once
  // every kSweepEverySeconds.
  if (now - last_sweep_ >= kSweepEverySeconds) {
    last_sweep_ = now;
    remove_abandoned(now);
  }
  if (store_.unsent_count(uid) >= kMaxUnsentPerUser) {
    throw ApiError(429, "未完成的上传过多，请稍后再试");
  }
  Upload upload{random_hex(16),
                uid,
                file_name,
                file_size,
                kShardSize,
                chunk_count(file_size, kShardSize),
                0,
                UploadState::Receiving,
                now};
  // An empty file has no chunk to wait for: it is complete as announced.
  if (file_size == 0) {
    write_file(complete_file(upload.upload_id), {});
    upload.state = UploadState::Complete;
  }
  store_.create(upload);
  return {upload.upload_id, upload.shard_size};
}

Upload owned_upload(UploadStore& store, std::int64_t uid, const std::string& upload_id) {
  auto upload = is_upload_id(upload_id) ? store.find(upload_id) : std::nullopt;
  if (!upload) {
    throw ApiError(404, "上传任务不存在或已过期");
  }
  if (upload->user_id != uid) {
    throw ApiError(403, "不能使用他人的上传任务");
  }
  return *upload;
}

Upload ChunkedUploads::live(std::int64_t uid, const std::string& upload_id, std::int64_t now) {
  auto upload = owned_upload(store_, uid, upload_id);
  // Sent uploads never expire here. Any other upload idle longer than kIdleSeconds is removed on
  // first touch, before the periodic sweep reaches it.
  if (upload.state != UploadState::Sent && upload.updated_at < now - kIdleSeconds) {
    remove(upload_id);
    throw ApiError(404, "上传任务不存在或已过期");
  }
  return upload;
}

void ChunkedUploads::put(std::int64_t uid, const Chunk& chunk, std::int64_t now) {
  std::lock_guard lock(mutex_);
  auto upload = live(uid, chunk.upload_id, now);
  if (chunk.split_num != upload.split_num) {
    throw ApiError(400, "分片总数应为 " + std::to_string(upload.split_num));
  }
  if (chunk.split_index < 1 || chunk.split_index > upload.split_num) {
    throw ApiError(400, "分片序号超出范围");
  }
  auto expected = expected_length(upload, chunk.split_index);
  if (static_cast<std::int64_t>(chunk.length) != expected) {
    throw ApiError(400, "第 " + std::to_string(chunk.split_index) + " 片的大小应为 " +
                            std::to_string(expected) + " 字节");
  }
  // The client sends a chunk again when the reply to it was lost.
  if (chunk.split_index == upload.received) {
    // A repeated chunk is accepted only when its bytes match the stored ones, and accepting it
    // also refreshes updated_at.
    return accept_repeat(upload, chunk, now);
  }
  if (chunk.split_index != upload.received + 1) {
    throw ApiError(409, "分片顺序错误，应上传第 " + std::to_string(upload.received + 1) + " 片");
  }
  const auto part = part_file(upload.upload_id);
  // The part file is cut back to received * shard_size before appending, so bytes left by an
  // earlier failed attempt at this chunk are discarded.
  append_range(chunk.source, chunk.offset, chunk.length, part,
               static_cast<std::uint64_t>(upload.received * upload.shard_size));
  auto state = UploadState::Receiving;
  if (chunk.split_index == upload.split_num) {
    // Each chunk's length was checked already; this checks the assembled file on disk before it is
    // published under its final name.
    if (static_cast<std::int64_t>(fs::file_size(part)) != upload.file_size) {
      throw ApiError(409, "文件大小与声明的不一致");
    }
    fs::rename(part, complete_file(upload.upload_id));
    state = UploadState::Complete;
  }
  store_.set_progress(upload.upload_id, chunk.split_index, state, now);
}

void ChunkedUploads::accept_repeat(const Upload& upload, const Chunk& chunk, std::int64_t now) {
  auto stored = upload.state == UploadState::Receiving ? part_file(upload.upload_id)
                                                       : complete_file(upload.upload_id);
  // Chunk 3 with 2 MiB shards starts at byte 4 MiB of the stored file, whether that is still the
  // part file or already the complete one.
  auto at = static_cast<std::uint64_t>((chunk.split_index - 1) * upload.shard_size);
  if (read_range(stored, at, chunk.length) !=
      read_range(chunk.source, chunk.offset, chunk.length)) {
    throw ApiError(409, "第 " + std::to_string(chunk.split_index) + " 片已上传，且内容不同");
  }
  // Progress stays the same and only the timestamp moves, which keeps a retrying client's upload
  // from going idle.
  store_.set_progress(upload.upload_id, upload.received, upload.state, now);
}

Upload ChunkedUploads::take_for_message(std::int64_t uid, const std::string& upload_id,
                                        std::int64_t now) {
  std::lock_guard lock(mutex_);
  auto upload = live(uid, upload_id, now);
  if (upload.state == UploadState::Receiving) {
    throw ApiError(400, "文件尚未上传完成");
  }
  if (upload.state == UploadState::Complete) {
    // A Sent upload is returned unchanged, so a later message can take the same upload again.
    store_.mark_sent(upload_id);
  }
  return upload;
}

void ChunkedUploads::sweep(std::int64_t now) {
  std::lock_guard lock(mutex_);
  remove_abandoned(now);
}

void ChunkedUploads::remove_abandoned(std::int64_t now) {
  for (const auto& id : store_.abandoned_since(now - kIdleSeconds)) {
    remove(id);
  }
}

void ChunkedUploads::remove(const std::string& upload_id) {
  // Either file may already be missing; errors are ignored so that the store record is still
  // removed.
  std::error_code ignored;
  fs::remove(part_file(upload_id), ignored);
  fs::remove(complete_file(upload_id), ignored);
  store_.remove(upload_id);
}

}  // namespace quoril
