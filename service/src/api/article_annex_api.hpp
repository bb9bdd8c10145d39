#pragma once

#include "api/article_services.hpp"
#include "http/router.hpp"

namespace quoril {

// /api/v1/article-annex/*: attachments of the owner's notes (multipart upload, delete to the
// bin, recover, forever-delete, the bin's list), and GET download?annex_id=…&token=…, a link
// the browser follows: the owner gets any of his attachments (those in the bin too); a friend
// holding a valid share of the note gets its live attachments; everyone else a 404.
void register_article_annex_api(Router& router, const NoteServices& services);

}  // namespace quoril
