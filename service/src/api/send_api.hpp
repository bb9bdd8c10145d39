#pragma once

#include <string>

#include "http/router.hpp"
#include "realtime/hub.hpp"
#include "store/messages.hpp"
#include "talk/send_kinds.hpp"

namespace quoril {

struct SendServices {
  MessageStore& messages;
  const SendKinds& kinds;
  Hub& hub;
};

// /api/v1/message/send: stores one message of any registered kind and delivers it live.
void register_send_api(Router& router, const SendServices& services);

// The text a refused sender sees; the interface recognises the mute, dismissal and
// permission wordings and stops retrying.
std::string refusal_text(SendRefusal refusal);

}  // namespace quoril
