#include "api/file_download.hpp"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "api/chunked_uploads.hpp"
#include "files/stored_names.hpp"
#include "http/dispatch.hpp"
#include "http/request_target.hpp"

namespace quoril {
namespace {

constexpr std::string_view kBearer = "Bearer ";
constexpr std::size_t kMaxMsgIdLength = 64;

bool is_msg_id(std::string_view text) {
  return !text.empty() && text.size() <= kMaxMsgIdLength &&
         std::all_of(text.begin(), text.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
         });
}

// The complete upload one of the message's extras refers to.
std::optional<Upload> upload_of(UploadStore& uploads, const std::string& extra_text) {
  auto extra = nlohmann::json::parse(extra_text, nullptr, false);
  if (!extra.is_object() || !extra["upload_id"].is_string()) {
    return std::nullopt;
  }
  auto id = extra["upload_id"].get<std::string>();
  auto upload = is_upload_id(id) ? uploads.find(id) : std::nullopt;
  if (!upload || upload->state == UploadState::Receiving) {
    return std::nullopt;
  }
  return upload;
}

}  // namespace

// Tokens are base64url: they never need percent-decoding.
std::string download_token(const HttpRequest& request) {
  if (request.authorization.starts_with(kBearer)) {
    return request.authorization.substr(kBearer.size());
  }
  return query_value(request.query, "token");
}

HttpResponse attachment_reply(const std::filesystem::path& file, std::string_view name) {
  HttpResponse reply;
  reply.content_type = "application/octet-stream";
  reply.file = file;
  reply.headers.emplace_back("Content-Disposition", attachment_disposition(name));
  reply.headers.emplace_back("Cache-Control", "private, no-store");
  return reply;
}

HttpResponse file_download(const FileDownloadServices& services, const HttpRequest& request,
                           std::int64_t now) {
  auto claims = services.auth.authenticate(download_token(request), now);
  if (!claims) {
    return json_error(401, 401, "登录已过期，请重新登录");
  }
  auto msg_id = query_value(request.query, "msg_id");
  if (!is_msg_id(msg_id)) {
    return json_error(400, 400, "缺少或无效的字段 msg_id");
  }
  for (const auto& extra : services.uploads.visible_file_extras(claims->uid, msg_id)) {
    auto upload = upload_of(services.uploads, extra);
    if (!upload) {
      continue;
    }
    auto file = complete_upload_file(services.uploads_dir, upload->upload_id);
    std::error_code missing;
    if (!std::filesystem::is_regular_file(file, missing)) {
      continue;
    }
    return attachment_reply(file, upload->file_name);
  }
  return json_error(404, 404, "文件不存在或无权下载");
}

}  // namespace quoril
