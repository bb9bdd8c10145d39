/*
 * Asks an external HTTP endpoint for a conversation insight in the chat-completions shape.
 * insight_request builds a body with a fixed system prompt and one sender：text line per message.
 * post sends it with libcurl and returns the raw reply. insight_from_reply takes
 * choices[0].message.content and looks in it for a JSON object with summary and action_items. A
 * failed call, a non-200 status or a reply without that content throws InsightEndpointFailed.
 */
#include "talk/insight_endpoint.hpp"

#include <curl/curl.h>

#include <memory>
#include <nlohmann/json.hpp>

namespace quoril {
namespace {

using json = nlohmann::json;

// Asks for Simplified Chinese and a single JSON object with summary and action_items strings, the
// shape object_in and text_of read back.
constexpr const char* kSystemPrompt =
    "你是企业即时通讯软件里的会话助手。用户消息是一段群聊或单聊的最近记录，每行格式为“发言人："
    "内容”，按时间先后排列。请用简体中文给出两部分：\n"
    "1. summary：会话要点摘要，分条列出，每条以“· ”开头，注明是谁说的；\n"
    "2. action_items：待办事项和待回复的问题，分条列出，每条以“· ”开头，注明由谁提出、交给谁、"
    "有无时限；没有则为空字符串。\n"
    "只输出一个 JSON 对象：{\"summary\": \"...\", \"action_items\": \"...\"}，不要输出其他内容。";

// Replies larger than this are no insight; stop reading rather than fill memory.
constexpr std::size_t kMaxReply = 4 * 1024 * 1024;

// This is the libcurl write callback, and each chunk is size × count bytes. Returning any other
// count aborts the transfer with a write error, which happens here once the total would pass
// kMaxReply.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* out = static_cast<std::string*>(user);
  if (out->size() + size * count > kMaxReply) {
    return 0;  // makes curl fail the transfer
  }
  out->append(data, size * count);
  return size * count;
}

// A list of to-dos some models give as an array instead of one text.
std::string text_of(const json& value) {
  // A string is taken as it is. An array gives its string elements joined by newlines, skipping
  // the rest, and any other value gives an empty string.
  if (value.is_string()) {
    return value.get<std::string>();
  }
  std::string text;
  if (value.is_array()) {
    for (const auto& line : value) {
      if (line.is_string()) {
        text += (text.empty() ? "" : "\n") + line.get<std::string>();
      }
    }
  }
  return text;
}

// The JSON object in a model's content, which may come wrapped in a code fence or a sentence.
json object_in(const std::string& content) {
  // Takes the text from the first { to the last }, so an object inside a code fence or a sentence
  // is still found.
  auto open = content.find('{');
  auto close = content.rfind('}');
  if (open == std::string::npos || close == std::string::npos || close < open) {
    return nullptr;
  }
  // The parse does not throw: bad JSON becomes a discarded value, not an object, so this returns
  // null and the caller falls back.
  auto object = json::parse(content.substr(open, close - open + 1), nullptr, false);
  return object.is_object() && object.contains("summary") ? object : json(nullptr);
}

}  // namespace

std::string insight_request(const std::string& model, const std::vector<SaidText>& messages) {
  std::string lines;
  for (const auto& said : messages) {
    lines += said.sender + "：" + said.text + "\n";
  }
  json body{
      {"model", model},
      {"messages",
       {{{"role", "system"}, {"content", kSystemPrompt}}, {{"role", "user"}, {"content", lines}}}}};
  // The replace handler writes invalid UTF-8 in a sender or text as U+FFFD instead of making dump
  // throw.
  return body.dump(-1, ' ', false, json::error_handler_t::replace);
}

InsightText insight_from_reply(const std::string& reply) {
  auto body = json::parse(reply, nullptr, false);
  const json* content = nullptr;
  if (body.is_object() && body["choices"].is_array() && !body["choices"].empty()) {
    const auto& choice = body["choices"][0];
    if (choice.is_object() && choice.contains("message") && choice["message"].is_object() &&
        choice["message"].contains("content") && choice["message"]["content"].is_string()) {
      content = &choice["message"]["content"];
    }
  }
  if (content == nullptr) {
    throw InsightEndpointFailed("the endpoint's reply has no choices[0].message.content");
  }
  auto text = content->get<std::string>();
  auto object = object_in(text);
  // Content with no usable object is returned whole as the summary, with no action items.
  if (object.is_null()) {
    return {text, ""};
  }
  return {text_of(object["summary"]),
          object.contains("action_items") ? text_of(object["action_items"]) : ""};
}

InsightEndpoint::InsightEndpoint(InsightEndpointSettings settings)
    : settings_(std::move(settings)) {
  // Made once at start-up, before requests run on several threads.
  curl_global_init(CURL_GLOBAL_DEFAULT);
}

InsightText InsightEndpoint::ask(const std::vector<SaidText>& messages) const {
  if (messages.empty()) {
    return {};  // nothing to read, as the built-in extraction answers
  }
  return insight_from_reply(post(insight_request(settings_.model, messages)));
}

std::string InsightEndpoint::post(const std::string& body) const {
  // Each call gets a fresh easy handle, so concurrent asks share no handle. The handle and the
  // header list are freed on every exit path.
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    throw InsightEndpointFailed("curl_easy_init failed");
  }
  curl_slist* list = curl_slist_append(nullptr, "Content-Type: application/json");
  list = curl_slist_append(list, "Expect:");  // send the body at once, without a 100 round trip
  if (!settings_.api_key.empty()) {
    list = curl_slist_append(list, ("Authorization: Bearer " + settings_.api_key).c_str());
  }
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(list, curl_slist_free_all);
  std::string reply;
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, settings_.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  // libcurl does not copy POSTFIELDS, so body must stay alive until perform returns, as the
  // caller's reference does.
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);
  // Without NOSIGNAL, timeouts during name resolution may use signals, which do not mix with
  // several threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 10L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(settings_.timeout.count()));
  auto result = curl_easy_perform(h);
  if (result != CURLE_OK) {
    throw InsightEndpointFailed(std::string("endpoint call failed: ") + curl_easy_strerror(result));
  }
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // Any status other than 200, even another 2xx, counts as a failure.
  if (status != 200) {
    throw InsightEndpointFailed("endpoint answered HTTP " + std::to_string(status));
  }
  return reply;
}

}  // namespace quoril
