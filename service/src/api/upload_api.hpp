#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "files/chunked_uploads.hpp"
#include "files/storage_quota.hpp"
#include "http/multipart.hpp"
#include "http/router.hpp"
#include "talk/send_kinds.hpp"

namespace quoril {

// Where media files go, and whose room they take.
struct MediaStorage {
  std::filesystem::path dir;  // served as /files/media/
  StorageQuota quota;
  UserStorage& storage;  // who stored which media file
};

struct UploadServices {
  std::shared_ptr<ChunkedUploads> chunked;
  MediaStorage media;
};

// /api/v1/upload/*: media in one request, files for file messages in chunks; and the "file"
// kind of message/send, which turns a complete upload into a file message.
void register_upload_api(Router& router, SendKinds& kinds, const UploadServices& services);

// Checks the uploaded form's `file` like every media upload (its leading bytes decide the
// type, never its name; empty files and anything but pictures, video and sound are refused),
// counts it to the caller's storage quota (413 when it does not fit), stores it and returns
// its address, /files/media/NAME. `images_only` also refuses video and sound.
std::string store_media_upload(const ApiCall& call, const MediaStorage& media, bool images_only);

// The "file" send kind on its own: body {upload_id} → a file message of the sender's own
// complete upload.
SendKind file_send_kind(std::shared_ptr<ChunkedUploads> chunked);

}  // namespace quoril
