/*
 * Serves the file behind a file message. The msg_id from the query string is checked for shape
 * first. Each file extra that the upload store says the caller can see is then parsed for an
 * upload id, and the first finished upload whose file is still on disk is sent as an attachment
 * under its stored file name. Every other case ends in the same 404, so a message the caller
 * cannot see and one with no usable file look alike.
 */
#include "api/file_download.hpp"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "files/chunked_uploads.hpp"
#include "http/replies.hpp"
#include "http/request_target.hpp"

namespace quoril {
namespace {

constexpr std::size_t kMaxMsgIdLength = 64;

// Accepts only 1 to 64 letters, digits, underscores or hyphens, so nothing else from the query
// string reaches the store.
bool is_msg_id(std::string_view text) {
  return !text.empty() && text.size() <= kMaxMsgIdLength &&
         std::all_of(text.begin(), text.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
         });
}

// The complete upload one of the message's extras refers to.
std::optional<Upload> upload_of(UploadStore& uploads, const std::string& extra_text) {
  // Passing false turns off exceptions, so malformed extra text parses to a discarded value that
  // the object check rejects. One bad extra is then skipped instead of failing the whole request.
  auto extra = nlohmann::json::parse(extra_text, nullptr, false);
  if (!extra.is_object() || !extra["upload_id"].is_string()) {
    return std::nullopt;
  }
  auto id = extra["upload_id"].get<std::string>();
  auto upload = is_upload_id(id) ? uploads.find(id) : std::nullopt;
  // An upload still in the Receiving state is treated like a missing one.
  if (!upload || upload->state == UploadState::Receiving) {
    return std::nullopt;
  }
  return upload;
}

HttpResponse file_download(const FileDownloadServices& services, const LinkCall& call) {
  auto msg_id = query_value(call.request.query, "msg_id");
  if (!is_msg_id(msg_id)) {
    return json_error(400, 400, "缺少或无效的字段 msg_id");
  }
  for (const auto& extra : services.uploads.visible_file_extras(call.uid, msg_id)) {
    auto upload = upload_of(services.uploads, extra);
    if (!upload) {
      continue;
    }
    auto file = complete_upload_file(services.uploads_dir, upload->upload_id);
    std::error_code missing;
    // The error_code overload keeps a missing or unreadable file from throwing, and the loop moves
    // on to the next extra.
    if (!std::filesystem::is_regular_file(file, missing)) {
      continue;
    }
    return attachment_reply(file, upload->file_name);
  }
  return json_error(404, 404, "文件不存在或无权下载");
}

}  // namespace

void register_file_download(Router& router, const FileDownloadServices& services) {
  router.add_link("/api/v1/talk/file-download",
                  [services](const LinkCall& call) { return file_download(services, call); });
}

}  // namespace quoril
