#include "http/upload_gate.hpp"

#include "api_error.hpp"
#include "files/chunked_uploads.hpp"
#include "http/request_target.hpp"

namespace quoril {
namespace {

// What a form may carry besides its file: boundaries, part headers, the other fields. Only a
// declared size beyond the room left by more than this is refused before the body; the
// handler then judges the file's own size exactly.
constexpr std::uint64_t kFormFraming = 64 * 1024;

}  // namespace

void admit_upload(const UploadGate& gate, const HttpRequest& request, const BodyLimit& limit,
                  std::optional<std::uint64_t> declared_bytes, std::int64_t now) {
  const Route* route = gate.router.find(request.path);
  if (!route) {
    throw ApiError(404, "接口不存在");
  }
  if (route->access == Access::Public) {
    return;
  }
  auto claims = gate.auth.authenticate_bearer(request.authorization, now);
  if (!claims) {
    throw ApiError(401, "登录已过期，请重新登录");
  }
  if (request.path == kChunkUploadPath) {
    if (auto id = query_value(request.query, "upload_id"); !id.empty()) {
      owned_upload(gate.uploads, claims->uid, id);
    }
  }
  if (limit.counts_to_quota && declared_bytes) {
    gate.quota.require_room(claims->uid, static_cast<std::int64_t>(*declared_bytes), now,
                            kFormFraming);
  }
}

}  // namespace quoril
