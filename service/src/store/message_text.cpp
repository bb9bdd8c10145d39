/*
 * Turns a message's stored `extra` JSON into the text that search reads, chosen by message kind.
 * Entity-escaped text content is decoded with html_unescape, while other fields are taken as
 * stored. Fields that are missing or are not strings count as empty, and lists of parts become one
 * line per part.
 */
#include "store/message_text.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <utility>

#include "store/message_kinds.hpp"

namespace quoril {
namespace {

using json = nlohmann::json;

// A missing member and a member of another JSON type both give an empty string.
std::string string_field(const json& object, const char* name) {
  auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The `field` of each object in the list `name`, unescaped, one per line; `only_type` keeps
// the parts of that `type`.
std::string lines_of(const json& body, const char* name, const char* field, int only_type) {
  auto list = body.find(name);
  if (list == body.end() || !list->is_array()) {
    return {};
  }
  std::string text;
  for (const auto& part : *list) {
    // A part without `type` counts as type 0, so when `only_type` is 1 it is dropped.
    if (!part.is_object() || (only_type != 0 && part.value("type", 0) != only_type)) {
      continue;
    }
    // The separator goes only between collected text, so an empty field while nothing has been
    // collected yet adds no line.
    if (!text.empty()) {
      text += '\n';
    }
    text += html_unescape(string_field(part, field));
  }
  return text;
}

}  // namespace

std::string html_unescape(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, char>, 6> kEntities{{{"&amp;", '&'},
                                                                               {"&lt;", '<'},
                                                                               {"&gt;", '>'},
                                                                               {"&#39;", '\''},
                                                                               {"&#34;", '"'},
                                                                               {"&quot;", '"'}}};
  std::string out;
  out.reserve(text.size());
  // This is a single pass, so decoded output is never scanned again: "&amp;lt;" becomes "&lt;",
  // not "<". An `&` that starts no listed entity, as in "&nbsp;", is copied unchanged.
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '&') {
      for (const auto& [entity, c] : kEntities) {
        if (text.substr(i, entity.size()) == entity) {
          out += c;
          i += entity.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) {
      out += text[i++];
    }
  }
  return out;
}

std::optional<MessageText> message_text(int msg_type, std::string_view extra) {
  // Without exceptions, bad JSON parses to a discarded value, which is not an object; valid JSON
  // that is not an object is refused the same way.
  auto body = json::parse(extra, nullptr, false);
  if (!body.is_object()) {
    return std::nullopt;
  }
  switch (msg_type) {
    case kText: {
      auto typed = body.find("text");
      // A string `text` is taken verbatim; only the `content` fallback is unescaped.
      if (typed != body.end() && typed->is_string()) {
        return MessageText{typed->get<std::string>(), {}};
      }
      return MessageText{html_unescape(string_field(body, "content")), {}};
    }
    case kCode:
      return MessageText{string_field(body, "code"), string_field(body, "lang")};
    case kFile:
      return MessageText{string_field(body, "name"), {}};
    case kForward:
      return MessageText{lines_of(body, "records", "content", 0), {}};
    case kMixed:
      return MessageText{lines_of(body, "items", "content", 1), {}};
    case kGroupNotice:
      return MessageText{string_field(body, "content"), {}};
    default:
      return std::nullopt;
  }
}

}  // namespace quoril
