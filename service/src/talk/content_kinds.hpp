#pragma once

#include <string>
#include <string_view>

#include "store/accounts.hpp"
#include "store/contacts.hpp"
#include "talk/send_kinds.hpp"

namespace quoril {

// The kinds people compose: text, code, image, mixed (text and pictures), video, location.
void register_content_kinds(SendKinds& kinds);

// A contact's card: the user named by `user_id`, the sender himself or one of his friends,
// stored with the nickname and avatar he has at the time.
void register_card_kind(SendKinds& kinds, AccountStore& accounts, ContactStore& contacts);

// Text as it is stored for display: & < > ' " written as entities, nothing else changed.
std::string html_escape(std::string_view text);

// An address a picture or video may be shown from: http(s), or a path on this service.
bool is_media_address(std::string_view address);

}  // namespace quoril
