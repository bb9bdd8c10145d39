#pragma once

#include "api/article_services.hpp"
#include "http/router.hpp"

namespace quoril {

// /api/v1/article/classify/* and /api/v1/article/tag/*: the owner's note categories (with
// counts, the default one, his order) and tags.
void register_article_class_api(Router& router, const NoteServices& services);

}  // namespace quoril
