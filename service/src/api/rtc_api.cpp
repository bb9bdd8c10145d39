#include "api/rtc_api.hpp"

#include <algorithm>

#include "api/conversation_access.hpp"
#include "api_error.hpp"
#include "http/fields.hpp"
#include "http/number_fields.hpp"
#include "rtc/call_line.hpp"
#include "rtc/livekit_token.hpp"
#include "store/group_lines.hpp"
#include "store/message_kinds.hpp"
#include "talk/message_delivery.hpp"

namespace quoril {
namespace {

using json = nlohmann::json;

// Long enough to ring, answer and join; the media server renews it for joined participants.
constexpr std::chrono::seconds kRoomTokenTtl{2 * 3600};
constexpr std::size_t kMaxRoomSuffix = 40;
constexpr std::int64_t kMaxCallSeconds = 7 * 24 * 3600;

// The conversation a call request names, as the caller sees it.
struct CallTarget {
  int talk_mode = 1;
  std::int64_t to_from_id = 0;  // the peer, or the group
  std::string scene;            // "p2p" or "group"
};

std::string require_choice(const json& body, const char* name,
                           std::initializer_list<const char*> choices) {
  auto value = require_string(body, name);
  for (const char* choice : choices) {
    if (value == choice) {
      return value;
    }
  }
  throw ApiError(400, std::string(name) + " 取值无效");
}

// Reads `scene` and its target and admits only the caller's own conversations: a group he is
// a member of, or a friend.
CallTarget require_target(const RtcServices& services, const ApiCall& call) {
  auto scene = require_choice(call.body, "scene", {"p2p", "group"});
  if (scene == "group") {
    auto group_id = require_id(call.body, "group_id");
    require_member(services.groups, group_id, call.uid);
    return {2, group_id, scene};
  }
  auto peer = require_id(call.body, "peer_user_id");
  if (peer == call.uid) {
    throw ApiError(400, "不能与自己通话");
  }
  if (!services.accounts.user_by_id(peer)) {
    throw ApiError(404, "用户不存在");
  }
  if (!services.contacts.contact(call.uid, peer)) {
    throw ApiError(403, "对方不是你的好友，无法通话");
  }
  return {1, peer, scene};
}

// The call the request names, when it belongs to the request's conversation and the caller
// takes part in it: the two users of a private call, any member of the group.
RtcCall require_call(const RtcServices& services, const ApiCall& call, const CallTarget& target,
                     const std::string& room_name) {
  auto found = services.calls.find(room_name);
  if (!found) {
    throw ApiError(404, "通话不存在");
  }
  bool same = found->talk_mode == target.talk_mode;
  if (same && target.talk_mode == 1) {
    same = (found->caller_id == call.uid && found->to_from_id == target.to_from_id) ||
           (found->caller_id == target.to_from_id && found->to_from_id == call.uid);
  } else if (same) {
    same = found->to_from_id == target.to_from_id;
  }
  if (!same) {
    throw ApiError(403, "你不是该通话的成员");
  }
  return *found;
}

bool valid_suffix(const std::string& suffix) {
  return !suffix.empty() && suffix.size() <= kMaxRoomSuffix &&
         std::all_of(suffix.begin(), suffix.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '_';
         });
}

// Rooms are named after their conversation, so a room name can never be mistaken for one of
// another conversation's calls.
std::string room_name_for(const CallTarget& target, std::int64_t uid, const std::string& suffix) {
  if (target.talk_mode == 2) {
    return "group_" + std::to_string(target.to_from_id) + "_" + suffix;
  }
  auto [low, high] = std::minmax(uid, target.to_from_id);
  return "p2p_" + std::to_string(low) + "_" + std::to_string(high) + "_" + suffix;
}

json call_event(const RtcCall& call, std::int64_t from_user_id) {
  json payload{{"room_name", call.room_name},
               {"media", call.media},
               {"scene", call.talk_mode == 2 ? "group" : "p2p"},
               {"from_user_id", from_user_id}};
  if (call.talk_mode == 2) {
    payload["group_id"] = call.to_from_id;
  }
  return payload;
}

// Rings the callee, or every other member of the group.
void invite(const RtcServices& services, const RtcCall& call) {
  std::vector<std::int64_t> invitees;
  if (call.talk_mode == 2) {
    invitees = services.messages.audience(ConversationRef::of(2, 0, call.to_from_id));
    std::erase(invitees, call.caller_id);
  } else {
    invitees = {call.to_from_id};
  }
  services.hub.publish(invitees, "im.rtc.call", call_event(call, call.caller_id));
}

RtcCall place_call(const RtcServices& services, const ApiCall& call, const CallTarget& target,
                   const std::string& media) {
  auto suffix = require_trimmed(call.body, "room_suffix");
  if (!valid_suffix(suffix)) {
    throw ApiError(400, "room_suffix 格式错误");
  }
  RtcCall placed{room_name_for(target, call.uid, suffix),
                 target.talk_mode,
                 call.uid,
                 target.to_from_id,
                 media,
                 "",
                 0,
                 call.now};
  if (services.calls.create(placed)) {
    invite(services, placed);
    return placed;
  }
  // The same request again (a retry) joins the same room; anyone else's is refused.
  auto existing = services.calls.find(placed.room_name);
  if (!existing || existing->caller_id != call.uid || !existing->result.empty()) {
    throw ApiError(409, "通话房间已被占用，请重新发起");
  }
  return *existing;
}

json token(const RtcServices& services, const ApiCall& call) {
  auto target = require_target(services, call);
  auto media = require_choice(call.body, "media", {"audio", "video"});
  bool notify = call.body.contains("notify_peers") && call.body["notify_peers"].is_boolean() &&
                call.body["notify_peers"].get<bool>();
  std::optional<RtcCall> answered;
  if (!notify) {
    answered = require_call(services, call, target, require_trimmed(call.body, "room_name"));
    if (!answered->result.empty()) {
      throw ApiError(410, "通话已结束");
    }
  }
  if (!services.livekit) {
    throw ApiError(503, "音视频通话服务未配置");
  }
  auto joined = answered ? *answered : place_call(services, call, target, media);
  auto user = services.accounts.user_by_id(call.uid);
  RoomGrant grant{joined.room_name, std::to_string(call.uid), user ? user->nickname : ""};
  const auto& livekit = *services.livekit;
  return json{{"room_name", joined.room_name},
              {"url", livekit.url},
              {"token", livekit_access_token(livekit.api_key, livekit.api_secret, grant, call.now,
                                             kRoomTokenTtl)}};
}

// A busy callee ends a private call at once and tells the caller; in a group the others may
// still answer, so one busy member changes nothing.
json report_busy(const RtcServices& services, const ApiCall& call, const RtcCall& placed) {
  if (placed.caller_id == call.uid) {
    throw ApiError(400, "发起方不能报告忙线");
  }
  if (placed.talk_mode == 2) {
    return json{{"recorded", false}};
  }
  auto finish =
      services.calls.finish(placed.room_name, "busy", 0, call.uid, std::nullopt, call.now);
  if (finish.recorded) {
    services.hub.publish({placed.caller_id}, "im.rtc.signal",
                         json{{"result", "busy"},
                              {"media", placed.media},
                              {"scene", "p2p"},
                              {"from_user_id", call.uid},
                              {"room_name", placed.room_name}});
  }
  return json{{"recorded", finish.recorded}};
}

json call_record(const RtcServices& services, const ApiCall& call) {
  auto target = require_target(services, call);
  auto placed = require_call(services, call, target, require_trimmed(call.body, "room_name"));
  auto result = require_choice(call.body, "result", {"connected", "cancelled", "timeout", "busy"});
  if (result == "busy") {
    return report_busy(services, call, placed);
  }
  std::int64_t duration =
      result == "connected" ? require_int(call.body, "duration_sec", 0, kMaxCallSeconds) : 0;
  NewMessage line(placed.talk_mode, placed.caller_id, placed.to_from_id, kSystem,
                  system_text_extra(call_line_text(placed.media, result, duration)).dump(),
                  call.now);
  auto finish = services.calls.finish(placed.room_name, result, duration, call.uid, line, call.now);
  if (finish.line) {
    deliver_message(services.hub, services.messages, placed.talk_mode, placed.caller_id,
                    placed.to_from_id, *finish.line);
  }
  return json{{"recorded", finish.recorded}};
}

}  // namespace

void register_rtc_api(Router& router, const RtcServices& services) {
  router.add("/api/v1/rtc/token", Access::SignedIn,
             [services](const ApiCall& call) { return token(services, call); });
  router.add("/api/v1/rtc/call-record", Access::SignedIn,
             [services](const ApiCall& call) { return call_record(services, call); });
}

}  // namespace quoril
