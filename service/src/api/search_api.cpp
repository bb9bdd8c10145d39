/*
 * Serves message search. The request is parsed and checked completely first: a keyword trimmed of
 * ASCII blanks and ideographic spaces, an optional conversation, sender, type, a day range, a
 * cursor and a page size. Only then is a search spent from the per-user limiter, so a malformed
 * request costs the caller nothing. The store's page is turned into items that each carry the
 * conversation's name and avatar, the record, its text and the hit ranges, plus the cursor.
 */
#include "api/search_api.hpp"

#include "api/conversation_access.hpp"
#include "api_error.hpp"
#include "http/bounded_text.hpp"
#include "http/number_fields.hpp"
#include "store/message_kinds.hpp"
#include "talk/local_time.hpp"
#include "talk/message_json.hpp"

namespace quoril {
namespace {

constexpr std::size_t kMaxKeywordChars = 100;
constexpr std::int64_t kDefaultPage = 20;
constexpr std::int64_t kMaxPage = 50;

// Absent, null, the number 0 and the empty string all count as not given. For example,
// {"talk_mode": 0} adds no conversation filter.
bool present(const nlohmann::json& body, const char* name) {
  auto it = body.find(name);
  return it != body.end() && !it->is_null() && !(it->is_number() && *it == 0) &&
         !(it->is_string() && it->get_ref<const std::string&>().empty());
}

// The keyword without blanks around it, the ideographic space (what Chinese input methods
// type) counted as one.
std::string keyword_of(const nlohmann::json& body) {
  // As UTF-8 this is three bytes, and the prefix and suffix are removed by that byte size.
  static constexpr std::string_view kWideSpace = "\u3000";
  auto text = require_bounded(body, "keyword", "搜索关键词", kMaxKeywordChars, Blank::Refused);
  std::string_view view(text);
  while (true) {
    auto before = view.size();
    while (!view.empty() && (view.front() == ' ' || view.front() == '\t' || view.front() == '\r' ||
                             view.front() == '\n')) {
      view.remove_prefix(1);
    }
    while (!view.empty() && (view.back() == ' ' || view.back() == '\t' || view.back() == '\r' ||
                             view.back() == '\n')) {
      view.remove_suffix(1);
    }
    if (view.starts_with(kWideSpace)) {
      view.remove_prefix(kWideSpace.size());
    }
    if (view.ends_with(kWideSpace)) {
      view.remove_suffix(kWideSpace.size());
    }
    if (view.size() == before) {
      break;
    }
  }
  // Text made only of blanks is refused here, after trimming.
  if (view.empty()) {
    throw ApiError(400, "搜索关键词不能为空");
  }
  return std::string(view);
}

// "YYYY-MM-DD" as the local day's first second, or as the first second after it.
std::int64_t day_bound(const nlohmann::json& body, const char* name, bool end_of_day) {
  // 0 means that side of the range is open.
  if (!present(body, name)) {
    return 0;
  }
  auto it = body.find(name);
  // A non-string value and a string that does not parse both leave bound empty and end in the same
  // 400.
  auto bound = it->is_string() ? (end_of_day ? local_day_end(it->get<std::string>())
                                             : local_day_start(it->get<std::string>()))
                               : std::nullopt;
  if (!bound) {
    throw ApiError(400, std::string("参数 ") + name + " 必须是 YYYY-MM-DD 格式的日期");
  }
  return *bound;
}

SearchRequest request_of(const SearchServices& services, const ApiCall& call) {
  const auto& body = call.body;
  SearchRequest request;
  request.keyword = keyword_of(body);
  // The conversation is resolved only when one of its two fields is given; otherwise the filter
  // stays empty.
  if (present(body, "talk_mode") || present(body, "to_from_id")) {
    request.filter.conversation =
        require_conversation(body, call.uid, services.accounts, services.groups).ref;
  }
  // Each optional number defaults to 0 when not sent; msg_type is bounded by kGroupNotice.
  request.filter.from_id = optional_int(body, "from_id", 0, kMaxSafeInteger, 0);
  request.filter.msg_type = static_cast<int>(optional_int(body, "msg_type", 0, kGroupNotice, 0));
  request.filter.since = day_bound(body, "date_from", false);
  request.filter.until = day_bound(body, "date_to", true);
  // until is the first second after date_to, so the same day in both fields gives since < until
  // and is accepted; only a from day after the to day is refused.
  if (request.filter.since != 0 && request.filter.until != 0 &&
      request.filter.since >= request.filter.until) {
    throw ApiError(400, "开始日期不能晚于结束日期");
  }
  request.before = optional_int(body, "cursor", 0, kMaxSafeInteger, 0);
  // The page size is 1 to 50, with 20 when not given.
  request.limit = static_cast<int>(optional_int(body, "limit", 1, kMaxPage, kDefaultPage));
  return request;
}

nlohmann::json search_messages(const SearchServices& services, const ApiCall& call) {
  auto request = request_of(services, call);
  // Checked after request_of, so a request that fails to parse never spends one of the caller's
  // searches.
  if (!services.limiter->admit(call.uid, call.now)) {
    throw ApiError(429, "搜索过于频繁，请稍后再试");
  }
  auto page = services.search.search(call.uid, request);
  auto items = nlohmann::json::array();
  for (const auto& found : page.items) {
    auto hits = nlohmann::json::array();
    for (const auto& hit : found.hits) {
      // Each hit goes out as a [begin, end] pair.
      hits.push_back({hit.begin, hit.end});
    }
    items.push_back({{"talk_mode", found.talk_mode},
                     {"to_from_id", found.to_from_id},
                     {"name", found.name},
                     {"avatar", found.avatar},
                     {"record", message_json(found.record)},
                     {"text", found.text},
                     {"hits", std::move(hits)}});
  }
  // page.cursor is what the client sends back as `cursor`, which is read into request.before.
  return {{"items", std::move(items)}, {"cursor", page.cursor}};
}

}  // namespace

void register_search_api(Router& router, const SearchServices& services) {
  router.add("/api/v1/search/messages", Access::SignedIn,
             [services](const ApiCall& call) { return search_messages(services, call); });
}

}  // namespace quoril
