/*
 * Handles uploads: media in a single request, and files for file messages in chunks. A media file
 * is checked against the quota, typed by sniffing its leading bytes, copied from the request's
 * spooled upload into the media directory under a generated name, and then recorded to its owner.
 * A chunked upload starts with init-multipart, which reserves quota for the announced size. Each
 * chunk then goes to ChunkedUploads::put, and the "file" send kind later claims the finished
 * upload for a message.
 */
#include "api/upload_api.hpp"

#include <algorithm>

#include "api_error.hpp"
#include "files/file_io.hpp"
#include "files/media_types.hpp"
#include "files/stored_names.hpp"
#include "http/fields.hpp"
#include "http/number_fields.hpp"
#include "http/upload_form.hpp"
#include "store/message_kinds.hpp"

namespace quoril {
namespace {

// Both width and height must lie between 1 and this bound when they are sent.
constexpr std::int64_t kMaxPictureSide = 100000;

// The natural size the composer sends with pictures; both or neither.
std::optional<PixelSize> picture_size(const FormData& form) {
  // Only the absence of both means no size; if just one is sent, require_form_int refuses the
  // missing one.
  if (!form.fields.contains("width") && !form.fields.contains("height")) {
    return std::nullopt;
  }
  return PixelSize{static_cast<int>(require_form_int(form, "width", 1, kMaxPictureSide)),
                   static_cast<int>(require_form_int(form, "height", 1, kMaxPictureSide))};
}

// Checks `file` as store_media_upload says and stores it in `media_dir`; returns its name.
std::string store_media_file(const ApiCall& call, const FormData& form, const FormFile& file,
                             const std::filesystem::path& media_dir, bool images_only) {
  // An empty file is refused before any bytes are read.
  if (file.length == 0) {
    throw ApiError(400, "文件内容为空");
  }
  // Only the first kSniffBytes are read for typing; a shorter file is read whole.
  auto head =
      read_range(call.upload->file, file.offset, std::min<std::uint64_t>(file.length, kSniffBytes));
  auto type = media_type_of(head);
  // This check comes first so that picture-only routes answer with the picture-only message, even
  // for valid video or sound.
  if (images_only && (!type || type->kind != MediaKind::Image)) {
    throw ApiError(415, "只能上传图片文件（PNG、JPEG、GIF、WebP、BMP）");
  }
  if (!type) {
    throw ApiError(415,
                   "只能上传图片、视频或音频文件（PNG、JPEG、GIF、WebP、BMP、MP4、WebM、"
                   "MOV、MP3、WAV、OGG、FLAC、M4A、AAC）");
  }
  auto size = picture_size(form);
  // The composer's size goes into the name only for pictures; for video or sound it is dropped
  // even when sent.
  auto name =
      media_file_name(type->extension, type->kind == MediaKind::Image ? size : std::nullopt);
  // The directory is created before copying, so the first upload into a fresh data directory
  // works.
  std::filesystem::create_directories(media_dir);
  copy_range_new(call.upload->file, file.offset, file.length, media_dir / name);
  return name;
}

nlohmann::json media_file(const UploadServices& services, const ApiCall& call) {
  return {{"src", store_media_upload(call, services.media, false)}};
}

nlohmann::json init_multipart(const UploadServices& services, const ApiCall& call) {
  // A name that clean_file_name reduces to nothing is refused.
  auto name = clean_file_name(require_string(call.body, "file_name"));
  if (name.empty()) {
    throw ApiError(400, "文件名不能为空");
  }
  // The size is limited to the range 0 to ChunkedUploads::kMaxFileSize before it is counted
  // against the quota.
  auto size = require_int(call.body, "file_size", 0, ChunkedUploads::kMaxFileSize);
  // The whole announced size counts from the start, so a started upload never runs out of
  // room halfway.
  services.media.quota.require_room(call.uid, size, call.now);
  auto plan = services.chunked->start(call.uid, name, size, call.now);
  return {{"upload_id", plan.upload_id}, {"shard_size", plan.shard_size}};
}

nlohmann::json multipart(const UploadServices& services, const ApiCall& call) {
  auto form = require_form(call);
  const auto& file = require_form_file(form);
  // Ceiling division: with a maximum of 10 bytes and shards of 4, at most 3 chunks, so split_index
  // and split_num outside that range are refused.
  const auto max_chunks =
      (ChunkedUploads::kMaxFileSize + ChunkedUploads::kShardSize - 1) / ChunkedUploads::kShardSize;
  Chunk chunk{require_form_text(form, "upload_id"),
              require_form_int(form, "split_index", 1, max_chunks),
              require_form_int(form, "split_num", 1, max_chunks),
              call.upload->file,
              file.offset,
              file.length};
  services.chunked->put(call.uid, chunk, call.now);
  return nlohmann::json::object();
}

}  // namespace

std::string store_media_upload(const ApiCall& call, const MediaStorage& media, bool images_only) {
  auto form = require_form(call);
  const auto& file = require_form_file(form);
  // The quota is checked before storing. The file is recorded to its owner only after the copy
  // succeeds, so a refused or failed file is never counted.
  auto size = static_cast<std::int64_t>(file.length);
  media.quota.require_room(call.uid, size, call.now);
  auto name = store_media_file(call, form, file, media.dir, images_only);
  media.storage.record_media(call.uid, name, size, call.now);
  return "/files/media/" + name;
}

// The lambda holds the shared_ptr, which keeps ChunkedUploads alive for as long as the send kind
// exists. take_for_message is given the sender's uid, so only the sender's own upload can be
// claimed.
SendKind file_send_kind(std::shared_ptr<ChunkedUploads> chunked) {
  return [chunked](const SendRequest& request) {
    auto upload = chunked->take_for_message(request.uid, require_string(request.body, "upload_id"),
                                            request.now);
    // The download finds the bytes through `upload_id`, so a forwarded copy of the message
    // still reaches them.
    return MessageContent{
        kFile,
        {{"name", upload.file_name}, {"size", upload.file_size}, {"upload_id", upload.upload_id}}};
  };
}

// Adds the three upload routes and also puts the "file" kind into `kinds`, which message/send
// uses.
void register_upload_api(Router& router, SendKinds& kinds, const UploadServices& services) {
  router.add("/api/v1/upload/media-file", Access::SignedIn,
             [services](const ApiCall& call) { return media_file(services, call); });
  router.add("/api/v1/upload/init-multipart", Access::SignedIn,
             [services](const ApiCall& call) { return init_multipart(services, call); });
  router.add(std::string(kChunkUploadPath), Access::SignedIn,
             [services](const ApiCall& call) { return multipart(services, call); });
  kinds.add("file", file_send_kind(services.chunked));
}

}  // namespace quoril
