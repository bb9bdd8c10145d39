#pragma once

#include <optional>

#include "http/router.hpp"
#include "realtime/hub.hpp"
#include "rtc/livekit_token.hpp"
#include "store/accounts.hpp"
#include "store/contacts.hpp"
#include "store/groups.hpp"
#include "store/messages.hpp"
#include "store/rtc_calls.hpp"

namespace quoril {

struct RtcServices {
  RtcCallStore& calls;
  MessageStore& messages;
  AccountStore& accounts;
  ContactStore& contacts;
  GroupStore& groups;
  Hub& hub;
  std::optional<LiveKitSettings> livekit;  // none: calls are refused as not set up
};

// Calls: media-server credentials (/api/v1/rtc/token), invitations (im.rtc.call), the busy
// signal (im.rtc.signal) and call records (/api/v1/rtc/call-record).
void register_rtc_api(Router& router, const RtcServices& services);

}  // namespace quoril
