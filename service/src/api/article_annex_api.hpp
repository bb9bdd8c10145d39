#pragma once

#include <cstdint>

#include "api/article_services.hpp"
#include "api/router.hpp"
#include "auth/authenticator.hpp"
#include "http/types.hpp"

namespace quoril {

// /api/v1/article-annex/*: attachments of the owner's notes (multipart upload, delete to the
// bin, recover, forever-delete, the bin's list).
void register_article_annex_api(Router& router, const NoteServices& services);

inline constexpr std::string_view kAnnexDownloadPath = "/api/v1/article-annex/download";

// GET /api/v1/article-annex/download?annex_id=…&token=…: a link the browser follows. The owner
// gets any of his attachments (those in the bin too); a friend holding a valid share of the
// note gets its live attachments; everyone else a 404.
HttpResponse annex_download(Authenticator& auth, const NoteServices& services,
                            const HttpRequest& request, std::int64_t now);

}  // namespace quoril
