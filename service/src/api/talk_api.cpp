/*
 * Serves the caller's own session list: listing, opening, deleting, pinning, muting and clearing
 * unread counts. Each route except listing and opening builds a SessionKey from the caller's uid
 * plus the body's talk_mode and to_from_id. The session store reports whether that row existed,
 * and a missing row becomes a 404 with one shared message. Only opening checks the peer; the other
 * routes act on rows the caller already owns.
 */
#include "api/talk_api.hpp"

#include "api/conversation_access.hpp"
#include "api_error.hpp"
#include "http/number_fields.hpp"
#include "talk/local_time.hpp"

namespace quoril {
namespace {

// The reply shape of one session; updated_at goes out as a local date-time string rather than raw
// seconds.
nlohmann::json session_json(const SessionRecord& s) {
  return {{"talk_mode", s.talk_mode},
          {"to_from_id", s.to_from_id},
          {"name", s.name},
          {"remark", s.remark},
          {"avatar", s.avatar},
          {"is_top", s.is_top},
          {"is_disturb", s.is_disturb},
          {"is_robot", s.is_robot},
          {"unread_num", s.unread_num},
          {"msg_text", s.msg_text},
          {"updated_at", local_datetime(s.updated_at)}};
}

// The caller's own session row; changes to it need no further access check because only
// conversations he took part in have one (leaving a group or a friendship removes it).
SessionKey session_key(const ApiCall& call) {
  // require_int's range accepts only talk_mode 1 or 2; any other value is refused there, before
  // the store is touched.
  return SessionKey{call.uid, static_cast<int>(require_int(call.body, "talk_mode", 1, 2)),
                    require_id(call.body, "to_from_id")};
}

// 1 turns the setting on and 2 turns it off; any other value is refused by the range.
bool action_on(const ApiCall& call) {
  return require_int(call.body, "action", 1, 2) == 1;
}

constexpr const char* kNotListed = "会话不存在";

void require_listed(bool found) {
  if (!found) {
    throw ApiError(404, kNotListed);
  }
}

// The key comes from the peer that require_conversation resolved, not from raw body fields. A peer
// in talk mode 1 is refused with 403 when the message store would refuse a message to them; groups
// get no further check here.
nlohmann::json create(const TalkServices& services, const ApiCall& call) {
  auto conversation = require_conversation(call.body, call.uid, services.accounts, services.groups);
  SessionKey key{call.uid, conversation.talk_mode, conversation.to_from_id};
  // Whoever may send to the peer may open the conversation: friends, and colleagues.
  if (key.talk_mode == 1 && services.messages.refusal(1, call.uid, key.to_from_id)) {
    throw ApiError(403, "对方不是你的好友，无法发起会话");
  }
  return session_json(services.sessions.open(key, call.now));
}

nlohmann::json set_top(const TalkServices& services, const ApiCall& call) {
  auto key = session_key(call);
  // Example: a user who already has 18 pinned sessions and asks to pin one more gets LimitReached,
  // so the 400 text matches kMaxPinnedSessions.
  switch (services.sessions.set_top(key, action_on(call), kMaxPinnedSessions)) {
    case PinOutcome::Done:
      break;
    case PinOutcome::NotListed:
      throw ApiError(404, kNotListed);
    case PinOutcome::LimitReached:
      throw ApiError(400, "置顶最多不能超过18个会话");
  }
  return nlohmann::json::object();
}

}  // namespace

// Each handler keeps its own copy of TalkServices, whose members are references, so the stores
// must outlive the router.
void register_talk_api(Router& router, const TalkServices& services) {
  router.add("/api/v1/talk/session-list", Access::SignedIn, [services](const ApiCall& call) {
    auto items = nlohmann::json::array();
    for (const auto& session : services.sessions.list(call.uid)) {
      items.push_back(session_json(session));
    }
    return nlohmann::json{{"items", std::move(items)}};
  });
  router.add("/api/v1/talk/session-create", Access::SignedIn,
             [services](const ApiCall& call) { return create(services, call); });
  router.add("/api/v1/talk/session-delete", Access::SignedIn, [services](const ApiCall& call) {
    require_listed(services.sessions.remove(session_key(call)));
    return nlohmann::json::object();
  });
  router.add("/api/v1/talk/session-top", Access::SignedIn,
             [services](const ApiCall& call) { return set_top(services, call); });
  router.add("/api/v1/talk/session-disturb", Access::SignedIn, [services](const ApiCall& call) {
    auto key = session_key(call);
    require_listed(services.sessions.set_disturb(key, action_on(call)));
    return nlohmann::json::object();
  });
  router.add("/api/v1/talk/session-clear-unread-num", Access::SignedIn,
             [services](const ApiCall& call) {
               require_listed(services.sessions.clear_unread(session_key(call)));
               return nlohmann::json::object();
             });
}

}  // namespace quoril
