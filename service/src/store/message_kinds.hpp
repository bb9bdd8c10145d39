#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quoril {

// Message kinds (msg_type) the service writes itself; clients send the others.
enum MessageKind : int {
  kText = 1,
  kCode = 2,
  kImage = 3,
  kAudio = 4,
  kVideo = 5,
  kFile = 6,
  kLocation = 7,
  kCard = 8,
  kForward = 9,
  kLogin = 10,
  kVote = 11,
  kMixed = 12,
  kGroupNotice = 13,
  kSystem = 1000,
  kGroupCreate = 1101,
  kGroupJoin = 1102,
  kGroupQuit = 1103,
  kGroupKick = 1104,
  kMessageRevoke = 1105,
  kGroupDismiss = 1106,
  kGroupMute = 1107,
  kGroupUnmute = 1108,
  kMemberMute = 1109,
  kMemberUnmute = 1110,
};

// The session list's one-line summary of a message: a text message's own content (shortened),
// otherwise the kind's summary such as "[图片消息]". `extra` is the message body as JSON text.
std::string message_summary(int msg_type, std::string_view extra);

// Cuts `text` to at most `max_chars` characters without splitting a UTF-8 sequence or an
// HTML character entity (text content arrives escaped).
std::string shorten_text(std::string_view text, std::size_t max_chars);

}  // namespace quoril
