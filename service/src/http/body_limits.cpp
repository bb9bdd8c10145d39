#include "http/body_limits.hpp"

#include <array>
#include <utility>

namespace quoril {
namespace {

constexpr std::size_t kMiB = 1024 * 1024;

// Routes that receive files as form data. File messages go up in chunks of at most the
// shard size the service hands out, so one chunk request stays well below the 100 MiB file
// limit; media (pictures, a video and its cover) and note attachments come in one request.
// A chunked upload counts against the quota when it starts, with its announced size, so its
// chunks need no check of their own.
constexpr std::array<std::pair<std::string_view, BodyLimit>, 4> kUploadRoutes{{
    {"/api/v1/upload/media-file", {100 * kMiB, true, true}},
    {"/api/v1/upload/multipart", {16 * kMiB, true, false}},
    {"/api/v1/emoticon/customize/upload", {8 * kMiB, true, true}},
    {"/api/v1/article-annex/upload", {100 * kMiB, true, true}},
}};

}  // namespace

BodyLimit body_limit_for(std::string_view method, std::string_view path,
                         std::size_t default_bytes) {
  for (const auto& [route, limit] : kUploadRoutes) {
    if (method == "POST" && path == route) {
      return limit;
    }
  }
  return {default_bytes, false};
}

}  // namespace quoril
