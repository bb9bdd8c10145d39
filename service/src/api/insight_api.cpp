#include "api/insight_api.hpp"

#include <algorithm>

#include "api/conversation_access.hpp"
#include "api/insight_slots.hpp"
#include "api_error.hpp"
#include "http/fields.hpp"
#include "store/message_kinds.hpp"
#include "store/message_text.hpp"
#include "talk/insight.hpp"

namespace quoril {
namespace {

using json = nlohmann::json;

// How far back the insight reads, and how many messages it fetches at a time: a few long ones
// reach the limit of what it reads (RecentSaid), and then the rest stay in the database.
constexpr int kRecentMessages = 100;
constexpr int kPageSize = 10;

bool is_call_line(std::string_view text) {
  auto first = text.find_first_not_of(" \t\r\n");
  auto rest = first == std::string_view::npos ? std::string_view() : text.substr(first);
  return rest.starts_with("语音通话") || rest.starts_with("视频通话");
}

// The plain text a person wrote in a message; empty for pictures, files, lines of the system.
std::string written_text(const StoredMessage& message) {
  if (message.from_id == 0 || message.is_revoked) {
    return {};
  }
  auto extra = json::parse(message.extra, nullptr, false);
  if (!extra.is_object()) {
    return {};
  }
  if (message.msg_type == kText) {
    auto text = extra.contains("text") && extra["text"].is_string()
                    ? extra["text"].get<std::string>()
                    : html_unescape(extra.value("content", ""));
    return is_call_line(text) ? std::string() : text;
  }
  if (message.msg_type == kMixed && extra["items"].is_array()) {
    std::string text;
    for (const auto& item : extra["items"]) {
      if (item.is_object() && item.value("type", 0) == kText && item["content"].is_string()) {
        text += (text.empty() ? "" : "\n") + html_unescape(item["content"].get<std::string>());
      }
    }
    return text;
  }
  return {};
}

// The newest text of the conversation as the caller sees it, within the insight's limits.
std::vector<SaidText> recent_said(const InsightServices& services, std::int64_t uid,
                                  const ConversationRef& conversation) {
  RecentSaid said;
  std::int64_t before = 0;
  for (int read = 0; read < kRecentMessages;) {
    auto asked = std::min(kPageSize, kRecentMessages - read);
    auto page = services.messages.page(uid, conversation, before, asked);
    for (const auto& message : page) {
      auto text = written_text(message);
      if (!text.empty() && !said.add_older(message.nickname, std::move(text))) {
        return std::move(said).oldest_first();
      }
    }
    if (static_cast<int>(page.size()) < asked) {
      break;
    }
    read += asked;
    before = page.back().sequence;
  }
  return std::move(said).oldest_first();
}

// The endpoint's insight; its failures reach the user as a refusal, never as a made-up text.
InsightText endpoint_insight(const InsightServices& services, const std::vector<SaidText>& said) {
  try {
    return services.endpoint->ask(said);
  } catch (const InsightEndpointFailed& e) {
    services.log(std::string("insight endpoint: ") + e.what());
    throw ApiError(502, "会话洞察服务暂时不可用，请稍后再试");
  }
}

// Checks the call, takes the caller's slot and leaves the reading and the working out to the
// insight threads.
Remainder talk_insight(const InsightServices& services, InsightSlots& slots, const ApiCall& call) {
  auto target = require_conversation(call.body, call.uid, services.accounts, services.groups);
  std::string task = "both";
  if (call.body.contains("task") && !call.body["task"].is_null()) {
    task = require_string(call.body, "task");
    if (task != "both" && task != "summary" && task != "action_items") {
      throw ApiError(400, "参数 task 只能是 both、summary 或 action_items");
    }
  }
  return [services, slot = slots.take(call.uid), uid = call.uid, ref = target.ref, task] {
    auto said = recent_said(services, uid, ref);
    auto insight = services.endpoint ? endpoint_insight(services, said) : extract_insight(said);
    return json{{"summary", task == "action_items" ? "" : insight.summary},
                {"action_items", task == "summary" ? "" : insight.action_items}};
  };
}

}  // namespace

void register_insight_api(Router& router, const InsightServices& services) {
  auto slots = std::make_shared<InsightSlots>(services.at_once);
  router.add_slow(
      "/api/v1/ai/talk-insight", Access::SignedIn,
      [services, slots](const ApiCall& call) { return talk_insight(services, *slots, call); },
      services.runner);
}

}  // namespace quoril
