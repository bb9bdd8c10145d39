/*
 * Serves history-records. It resolves a conversation the caller may read, builds a HistoryQuery
 * from msg_type, cursor, an optional day and limit, and returns the store's page with the cursor
 * for the next page.
 */
#include "api/history_api.hpp"

#include "api/conversation_access.hpp"
#include "api_error.hpp"
#include "http/fields.hpp"
#include "http/number_fields.hpp"
#include "store/message_kinds.hpp"
#include "talk/local_time.hpp"
#include "talk/message_json.hpp"

namespace quoril {
namespace {

constexpr std::int64_t kDefaultPage = 30;
constexpr std::int64_t kMaxPage = 100;

// `date` ("YYYY-MM-DD", optional): the page starts with that day's last message.
std::int64_t until_of(const nlohmann::json& body) {
  auto it = body.find("date");
  // A missing, null or empty date all mean no day bound, sent to the store as 0.
  if (it == body.end() || it->is_null() || (it->is_string() && it->get<std::string>().empty())) {
    return 0;
  }
  // require_string also rejects a date that is present but not a string, before the day is parsed.
  auto end = local_day_end(require_string(body, "date"));
  if (!end) {
    throw ApiError(400, "参数 date 必须是 YYYY-MM-DD 格式的日期");
  }
  return *end;
}

nlohmann::json history_records(const HistoryServices& services, const ApiCall& call) {
  auto target = require_conversation(call.body, call.uid, services.accounts, services.groups);
  HistoryQuery query;
  // msg_type runs from 0 to kGroupNotice and defaults to 0.
  query.msg_type = static_cast<int>(optional_int(call.body, "msg_type", 0, kGroupNotice, 0));
  query.before = optional_int(call.body, "cursor", 0, kMaxSafeInteger, 0);
  query.until = until_of(call.body);
  // limit runs from 1 to 100 and defaults to 30.
  query.limit = static_cast<int>(optional_int(call.body, "limit", 1, kMaxPage, kDefaultPage));
  auto page = services.history.page(call.uid, target.ref, query);
  auto items = nlohmann::json::array();
  for (const auto& message : page) {
    items.push_back(message_json(message));
  }
  // As in message/records: the next page starts below the oldest message returned.
  auto next = page.empty() ? query.before : page.back().sequence;
  return {{"items", std::move(items)}, {"cursor", next}, {"limit", query.limit}};
}

}  // namespace

void register_history_api(Router& router, const HistoryServices& services) {
  router.add("/api/v1/message/history-records", Access::SignedIn,
             [services](const ApiCall& call) { return history_records(services, call); });
}

}  // namespace quoril
