#pragma once

#include <cstdint>
#include <optional>

#include "auth/authenticator.hpp"
#include "files/storage_quota.hpp"
#include "http/body_limits.hpp"
#include "http/router.hpp"
#include "http/types.hpp"
#include "store/uploads.hpp"

namespace quoril {

// What an upload is checked against before its body is read.
struct UploadGate {
  const Router& router;
  const Authenticator& auth;
  UploadStore& uploads;
  StorageQuota quota;
};

// Judges an upload from its request line and headers alone, so that a client who may not
// store anything never gets a byte onto the disk: the route must exist, a signed-in route
// needs a valid bearer token, a chunk naming its upload in the query must name one of the
// user's own, and a file the user keeps must fit in his quota (a declared size beyond what he
// has left by more than a form's framing). Throws ApiError with the refusal. The handler checks
// everything again once the body is there; this only refuses early.
void admit_upload(const UploadGate& gate, const HttpRequest& request, const BodyLimit& limit,
                  std::optional<std::uint64_t> declared_bytes, std::int64_t now);

}  // namespace quoril
