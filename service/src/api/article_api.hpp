#pragma once

#include "api/article_services.hpp"
#include "http/router.hpp"

namespace quoril {

// /api/v1/article/*: the owner's notes (list, detail, editor, star, move, tags) and their
// recycle bin. Another user's note answers as a missing one.
void register_article_api(Router& router, const NoteServices& services);

}  // namespace quoril
