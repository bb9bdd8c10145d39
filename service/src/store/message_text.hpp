#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quoril {

// What search reads of a message: `plain`, the text clients show and highlight matches in,
// and `also`, searchable without being shown as text (a code message's language).
struct MessageText {
  std::string plain;
  std::string also;
};

// By kind: a text message's text, a mixed message's text parts (one per line), a code
// message's code, a file's name, the lines a merged forward shows, a group notice's content.
// Votes keep their title in their own table (store/search_index.cpp reads it). Nothing for
// kinds without text and for an `extra` that cannot be read.
std::optional<MessageText> message_text(int msg_type, std::string_view extra);

// & < > ' " back from the entities the service stores text content with (text and mixed
// messages).
std::string html_unescape(std::string_view text);

}  // namespace quoril
