#pragma once

#include "api/article_services.hpp"
#include "http/router.hpp"

namespace quoril {

// Sharing a note with one friend at a time, and the comments on a note.
//
// A share token is random, issued by the owner for one note and one friend, and reads that
// note only for that friend: the friend's own sign-in and the token together open it (a
// forwarded link is useless to anyone else). It stops working when it expires or the note
// leaves the library, and opens nothing while the two are not friends. Comments are open to the
// owner and to holders of a valid share.
void register_article_share_api(Router& router, const NoteServices& services);

}  // namespace quoril
