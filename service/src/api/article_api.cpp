/*
 * Handles the caller's notes: search and list, detail, create or edit, move, star, tags and the
 * recycle bin. Every store call is scoped to call.uid, and a false or empty answer goes through
 * no_note as 404, so another user's note looks missing. The editor derives the abstract and first
 * image from the markdown on the server and returns them with the new or existing id. Restoring
 * and the bin list purge expired bin entries before reading. register_article_api mounts all
 * handlers under /api/v1/article/ with add_note_routes.
 */
#include "api/article_api.hpp"

#include "api_error.hpp"
#include "http/fields.hpp"
#include "http/number_fields.hpp"
#include "notes/article_text.hpp"
#include "talk/local_time.hpp"
#include "utf8.hpp"

namespace quoril {
namespace {

// kMaxKeyword and kMaxTitle are compared with utf8_length; kMaxTagsPerNote caps the id list the
// tags route accepts.
constexpr std::size_t kMaxKeyword = 30;
constexpr std::size_t kMaxTitle = 255;
constexpr std::size_t kMaxTagsPerNote = 50;

[[noreturn]] void no_note() {
  throw ApiError(404, "笔记不存在");
}

// Joins ids with commas: {3, 7, 12} gives "3,7,12", an empty list gives "".
std::string tags_text(const std::vector<std::int64_t>& ids) {
  std::string text;
  for (auto id : ids) {
    text += (text.empty() ? "" : ",") + std::to_string(id);
  }
  return text;
}

nlohmann::json summary_json(const Article& article) {
  return {{"article_id", article.id},
          {"title", article.title},
          {"updated_at", local_datetime(article.updated_at)},
          {"classify_id", article.classify_id},
          {"class_name", article.class_name},
          {"tags_id", tags_text(article.tag_ids)},
          {"is_asterisk", article.is_asterisk},
          {"abstract", article.abstract},
          {"image", article.image}};
}

nlohmann::json list(const NoteServices& services, const ApiCall& call) {
  ArticleQuery query;
  // The keyword is optional; when present it is trimmed before its length is checked.
  query.keyword = call.body.contains("keyword") ? require_trimmed(call.body, "keyword") : "";
  if (utf8_length(query.keyword) > kMaxKeyword) {
    throw ApiError(400, "搜索内容不能超过30个字");
  }
  // find_type and sort_type must lie in 1…4 and default to 1 when absent.
  query.find = static_cast<ArticleFind>(optional_int(call.body, "find_type", 1, 4, 1));
  query.sort = static_cast<ArticleSort>(optional_int(call.body, "sort_type", 1, 4, 1));
  // Only the category and tag finds need an id; for the other finds classify_id and tag_id are
  // ignored.
  if (query.find == ArticleFind::Category) {
    query.classify_id = require_id(call.body, "classify_id");
  } else if (query.find == ArticleFind::Tag) {
    query.tag_id = require_id(call.body, "tag_id");
  }
  auto items = nlohmann::json::array();
  for (const auto& article : services.articles.list(call.uid, query)) {
    items.push_back(summary_json(article));
  }
  return {{"items", items}};
}

nlohmann::json detail(const NoteServices& services, const ApiCall& call) {
  auto article = services.articles.find(call.uid, require_id(call.body, "article_id"));
  if (!article) {
    no_note();
  }
  auto tags = nlohmann::json::array();
  // Unlike the list's comma text, detail gives tags as an array of {"id": …} objects under
  // tag_ids.
  for (auto id : article->tag_ids) {
    tags.push_back({{"id", id}});
  }
  auto annexes = nlohmann::json::array();
  // Attachments are looked up by the note alone; the note itself was already found under the
  // caller's id.
  for (const auto& annex : services.annexes.of_article(article->id)) {
    annexes.push_back({{"annex_id", annex.id},
                       {"annex_name", annex.annex_name},
                       {"annex_size", annex.annex_size},
                       {"created_at", local_datetime(annex.created_at)}});
  }
  return {{"article_id", article->id},
          {"classify_id", article->classify_id},
          {"title", article->title},
          {"abstract", article->abstract},
          {"image", article->image},
          {"is_asterisk", article->is_asterisk},
          {"tag_ids", tags},
          {"annex_list", annexes},
          {"md_content", article->md_content},
          {"created_at", local_datetime(article->created_at)},
          {"updated_at", local_datetime(article->updated_at)}};
}

// The category a note is saved or moved to: one of the caller's, or his default for 0.
std::int64_t category_for(const NoteServices& services, const ApiCall& call) {
  // Absent and 0 both pick the default category; a nonzero id must be one the caller owns or the
  // request is refused with 404.
  auto id = optional_int(call.body, "classify_id", 0, kMaxSafeInteger, 0);
  if (id == 0) {
    return services.classes.default_class(call.uid, call.now);
  }
  if (!services.classes.owns_class(call.uid, id)) {
    throw ApiError(404, "分类不存在");
  }
  return id;
}

nlohmann::json editor(const NoteServices& services, const ApiCall& call) {
  // An article_id of 0 or none creates a note; any other id edits that note of the caller.
  auto id = optional_int(call.body, "article_id", 0, kMaxSafeInteger, 0);
  ArticleText text;
  text.title = require_trimmed(call.body, "title");
  // The title is checked after trimming, so a title of spaces alone counts as empty.
  if (text.title.empty()) {
    throw ApiError(400, "请输入笔记标题");
  }
  if (utf8_length(text.title) > kMaxTitle) {
    throw ApiError(400, "笔记标题不能超过255个字");
  }
  text.md_content = require_string(call.body, "md_content");
  // The category is settled before anything is written, so an unknown classify_id leaves no note
  // created or changed.
  text.classify_id = category_for(services, call);
  // The abstract and image are always derived from md_content; the client cannot set them.
  text.abstract = note_abstract(text.md_content);
  text.image = first_image(text.md_content);
  if (id == 0) {
    id = services.articles.create(call.uid, text, call.now);
  } else if (!services.articles.update(call.uid, id, text, call.now)) {
    no_note();
  }
  return {{"article_id", id},
          {"title", text.title},
          {"abstract", text.abstract},
          {"image", text.image}};
}

nlohmann::json move(const NoteServices& services, const ApiCall& call) {
  auto id = require_id(call.body, "article_id");
  auto classify_id = require_id(call.body, "classify_id");
  // The category is checked before the note, so a foreign category answers 404 for the category
  // even when the note is missing too.
  if (!services.classes.owns_class(call.uid, classify_id)) {
    throw ApiError(404, "分类不存在");
  }
  if (!services.articles.move(call.uid, id, classify_id, call.now)) {
    no_note();
  }
  return nlohmann::json::object();
}

nlohmann::json asterisk(const NoteServices& services, const ApiCall& call) {
  auto id = require_id(call.body, "article_id");
  // Only 1 or 2 pass; the store gives the value its meaning.
  auto action = static_cast<int>(require_int(call.body, "action", 1, 2));
  if (!services.articles.set_asterisk(call.uid, id, action)) {
    no_note();
  }
  return nlohmann::json::object();
}

nlohmann::json tags(const NoteServices& services, const ApiCall& call) {
  auto id = require_id(call.body, "article_id");
  // At most kMaxTagsPerNote ids; every one must be the caller's tag before the note's tags are
  // set.
  auto tag_ids = require_id_list(call.body, "tag_ids", kMaxTagsPerNote);
  if (!services.classes.owns_tags(call.uid, tag_ids)) {
    throw ApiError(404, "标签不存在");
  }
  if (!services.articles.set_tags(call.uid, id, tag_ids)) {
    no_note();
  }
  return nlohmann::json::object();
}

nlohmann::json to_bin(const NoteServices& services, const ApiCall& call) {
  if (!services.articles.to_bin(call.uid, require_id(call.body, "article_id"), call.now)) {
    no_note();
  }
  return nlohmann::json::object();
}

nlohmann::json recover(const NoteServices& services, const ApiCall& call) {
  // Purging first keeps a note whose bin time has run out from being restored.
  services.bin().purge(call.now);
  if (!services.articles.restore(call.uid, require_id(call.body, "article_id"))) {
    throw ApiError(404, "回收站中没有这篇笔记");
  }
  return nlohmann::json::object();
}

nlohmann::json forever_delete(const NoteServices& services, const ApiCall& call) {
  // No purge is needed here: removal from the bin is final either way.
  if (!services.bin().remove_article(call.uid, require_id(call.body, "article_id"))) {
    throw ApiError(404, "回收站中没有这篇笔记");
  }
  return nlohmann::json::object();
}

nlohmann::json recover_list(const NoteServices& services, const ApiCall& call) {
  services.bin().purge(call.now);
  auto items = nlohmann::json::array();
  for (const auto& article : services.articles.bin(call.uid)) {
    // day is what remains before purging, from deleted_at and now.
    items.push_back({{"article_id", article.id},
                     {"title", article.title},
                     {"day", NotesBin::days_left(article.deleted_at, call.now)},
                     {"created_at", local_datetime(article.created_at)},
                     {"classify_name", article.class_name},
                     {"abstract", article.abstract},
                     {"image", article.image}});
  }
  return {{"items", items}};
}

}  // namespace

void register_article_api(Router& router, const NoteServices& services) {
  add_note_routes(router, services, "/api/v1/article/",
                  {
                      {"list", list},
                      {"detail", detail},
                      {"editor", editor},
                      {"move", move},
                      {"asterisk", asterisk},
                      {"tags", tags},
                      {"delete", to_bin},
                      {"recover", recover},
                      {"forever-delete", forever_delete},
                      {"recover-list", recover_list},
                  });
}

}  // namespace quoril
