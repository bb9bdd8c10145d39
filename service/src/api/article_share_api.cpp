/*
 * Serves the note-sharing and comment endpoints of the notes area. The owner issues a token for
 * one note and one contact. share_detail opens a note only with a valid token. The three comment
 * handlers first pass through `readable`, which admits the owner by ownership and anyone else only
 * by the request's token. Every refusal to read goes through `not_readable`, so the reply is the
 * same whatever check failed.
 */
#include "api/article_share_api.hpp"

#include "api_error.hpp"
#include "http/fields.hpp"
#include "http/number_fields.hpp"
#include "security/random.hpp"
#include "talk/local_time.hpp"
#include "utf8.hpp"

namespace quoril {
namespace {

// Lifetime of a share: 30 × 24 × 3600 = 2,592,000 seconds, added to `call.now` to give an absolute
// expiry.
constexpr std::int64_t kShareSeconds = 30 * 24 * 3600;
// Byte count handed to `random_hex` for each new token.
constexpr std::size_t kTokenBytes = 24;
// A longer `share_token` is treated as absent, so `share_valid` is never asked about it.
constexpr std::size_t kMaxToken = 128;
// Measured with `utf8_length`, so the limit is in characters, not bytes.
constexpr std::size_t kMaxComment = 2000;

// One 404 for a missing note, a bad token or an expired one, so a caller cannot tell which check
// failed.
[[noreturn]] void not_readable() {
  throw ApiError(404, "笔记不存在、分享令牌无效或已过期");
}

// A missing field and an over-long token both yield an empty string, which every caller treats as
// "no token".
std::string share_token_of(const nlohmann::json& body) {
  auto token = body.contains("share_token") ? require_trimmed(body, "share_token") : "";
  return token.size() > kMaxToken ? std::string() : token;
}

// A live note the caller may read: his own, or one shared with him by the request's token.
Article readable(const NoteServices& services, const ApiCall& call, std::int64_t article_id) {
  // The owner needs no token: a hit here returns before the token is looked at.
  if (auto own = services.articles.find(call.uid, article_id)) {
    return *own;
  }
  auto token = share_token_of(call.body);
  // `share_valid` is given the token, the note, the caller and the time, so a token opens only
  // that note, for the friend it names, before its expiry.
  if (token.empty() || !services.shares.share_valid(token, article_id, call.uid, call.now)) {
    not_readable();
  }
  // Even with a valid token, the note must still be live.
  auto article = services.articles.find_live(article_id);
  if (!article) {
    not_readable();
  }
  return *article;
}

nlohmann::json share_token(const NoteServices& services, const ApiCall& call) {
  auto article_id = require_id(call.body, "article_id");
  auto to_user_id = require_id(call.body, "to_user_id");
  // Only the owner may share. Another user's note gets the same 404 as a missing one.
  if (!services.articles.find(call.uid, article_id)) {
    throw ApiError(404, "笔记不存在");
  }
  // Sharing with oneself is refused, as is sharing with anyone who is not in the caller's
  // contacts.
  if (to_user_id == call.uid || !services.contacts.contact(call.uid, to_user_id)) {
    throw ApiError(403, "只能分享给好友");
  }
  auto token = random_hex(kTokenBytes);
  services.shares.add_share(token, article_id, to_user_id, call.now + kShareSeconds);
  return {{"share_token", token}};
}

nlohmann::json share_detail(const NoteServices& services, const ApiCall& call) {
  auto article_id = require_id(call.body, "article_id");
  auto token = share_token_of(call.body);
  if (token.empty() || !services.shares.share_valid(token, article_id, call.uid, call.now)) {
    not_readable();
  }
  auto article = services.articles.find_live(article_id);
  // The owner is looked up only when the note exists. A missing note and a missing owner both end
  // in `not_readable`.
  auto owner = article ? services.accounts.user_by_id(article->user_id) : std::nullopt;
  if (!owner) {
    not_readable();
  }
  return {{"article_id", article->id},
          {"user_id", owner->id},
          {"owner_nickname", owner->nickname},
          {"owner_avatar", owner->avatar},
          {"title", article->title},
          {"md_content", article->md_content},
          {"updated_at", local_datetime(article->updated_at)}};
}

nlohmann::json comment_list(const NoteServices& services, const ApiCall& call) {
  auto article = readable(services, call, require_id(call.body, "article_id"));
  auto items = nlohmann::json::array();
  for (const auto& c : services.shares.comments(article.id)) {
    items.push_back({{"id", c.id},
                     {"parent_id", c.parent_id},
                     {"user_id", c.user_id},
                     {"nickname", c.nickname},
                     {"avatar", c.avatar},
                     {"created_at", local_datetime(c.created_at)},
                     {"parent_user_nickname", c.parent_user_nickname},
                     {"content", c.content}});
  }
  return {{"items", items}};
}

nlohmann::json comment_create(const NoteServices& services, const ApiCall& call) {
  auto article = readable(services, call, require_id(call.body, "article_id"));
  // A `parent_id` of 0 (also the default when the field is absent) makes a top-level comment.
  auto parent_id = optional_int(call.body, "parent_id", 0, kMaxSafeInteger, 0);
  auto content = require_trimmed(call.body, "content");
  if (content.empty()) {
    throw ApiError(400, "请输入评论内容");
  }
  if (utf8_length(content) > kMaxComment) {
    throw ApiError(400, "评论不能超过2000个字");
  }
  // A reply must target a comment on this same note, so a thread cannot be attached to another
  // note's comment.
  if (parent_id != 0) {
    auto parent = services.shares.comment(parent_id);
    if (!parent || parent->article_id != article.id) {
      throw ApiError(404, "回复的评论不存在");
    }
  }
  return {{"id", services.shares.add_comment(article.id, parent_id, call.uid, content, call.now)}};
}

nlohmann::json comment_delete(const NoteServices& services, const ApiCall& call) {
  auto comment = services.shares.comment(require_id(call.body, "id"));
  if (!comment) {
    throw ApiError(404, "评论不存在");
  }
  // Deleting also requires read access to the note. A commenter whose share has expired cannot
  // delete, unless he is the note's owner.
  auto article = readable(services, call, comment->article_id);
  // Either the comment's author or the note's owner may delete it.
  if (comment->user_id != call.uid && article.user_id != call.uid) {
    throw ApiError(403, "只有评论者本人或笔记作者可以删除评论");
  }
  services.shares.remove_comment(comment->id);
  return nlohmann::json::object();
}

}  // namespace

void register_article_share_api(Router& router, const NoteServices& services) {
  // Each name is appended to the prefix, e.g. "/api/v1/article/comment/list", and every route
  // requires sign-in.
  add_note_routes(router, services, "/api/v1/article/",
                  {
                      {"share-token", share_token},
                      {"share-detail", share_detail},
                      {"comment/list", comment_list},
                      {"comment/create", comment_create},
                      {"comment/delete", comment_delete},
                  });
}

}  // namespace quoril
