#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "auth/authenticator.hpp"
#include "http/types.hpp"
#include "store/uploads.hpp"

namespace quoril {

struct FileDownloadServices {
  Authenticator& auth;
  UploadStore& uploads;
  std::filesystem::path uploads_dir;
};

inline constexpr std::string_view kFileDownloadPath = "/api/v1/talk/file-download";

// GET /api/v1/talk/file-download?msg_id=…&talk_mode=…&token=…: a link the browser follows, so
// the token comes in the query (the Authorization header is honoured too). The message id
// alone decides: the file of a file message the caller can see, under its original name.
// `talk_mode` is accepted and not needed.
// The access token of a download link: the Authorization header, else the query's `token`.
std::string download_token(const HttpRequest& request);

// A stored file sent as a download under `name` (never shown inline, whatever it holds), and
// never kept by anything on the way: the address carries the token.
HttpResponse attachment_reply(const std::filesystem::path& file, std::string_view name);

HttpResponse file_download(const FileDownloadServices& services, const HttpRequest& request,
                           std::int64_t now);

}  // namespace quoril
