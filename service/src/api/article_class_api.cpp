/*
 * Manages the categories and tags of the caller's notes. Names go through require_name: trimmed,
 * non-empty and no longer than a limit counted with utf8_length. The store reports removals as
 * enums that map to 404, 400 or 409. The category list calls default_class before reading, the
 * same call the note editor uses for classify_id 0. All routes share the /api/v1/article/ prefix
 * with the note routes, told apart by classify/ and tag/.
 */
#include "api/article_class_api.hpp"

#include "api_error.hpp"
#include "http/fields.hpp"
#include "http/number_fields.hpp"
#include "utf8.hpp"

namespace quoril {
namespace {

constexpr std::size_t kMaxClassName = 20;
constexpr std::size_t kMaxTagName = 32;
// Caps both the number of categories created and the length of the order list.
constexpr std::size_t kMaxClasses = 200;

// what names the kind in the messages: for "分类" with max 20, an over-long name yields
// "分类名称不能超过20个字".
std::string require_name(const nlohmann::json& body, const char* field, std::size_t max,
                         const char* what) {
  auto name = require_trimmed(body, field);
  if (name.empty()) {
    throw ApiError(400, std::string("请输入") + what + "名称");
  }
  if (utf8_length(name) > max) {
    throw ApiError(400, std::string(what) + "名称不能超过" + std::to_string(max) + "个字");
  }
  return name;
}

nlohmann::json class_list(const NoteServices& services, const ApiCall& call) {
  // Its result is unused; only the call matters, made before the categories are read.
  services.classes.default_class(call.uid, call.now);
  auto items = nlohmann::json::array();
  for (const auto& c : services.classes.classes(call.uid)) {
    items.push_back({{"id", c.id},
                     {"class_name", c.class_name},
                     {"count", c.count},
                     {"is_default", c.is_default}});
  }
  return {{"items", items}};
}

nlohmann::json class_edit(const NoteServices& services, const ApiCall& call) {
  // 0 or absent creates a category, any other id renames one of the caller's.
  auto id = optional_int(call.body, "classify_id", 0, kMaxSafeInteger, 0);
  auto name = require_name(call.body, "name", kMaxClassName, "分类");
  if (id == 0) {
    // The cap is checked by counting the caller's whole list: with 200 categories a new one is
    // refused, a rename still works.
    if (services.classes.classes(call.uid).size() >= kMaxClasses) {
      throw ApiError(400, "笔记分类已达上限");
    }
    return {{"classify_id", services.classes.create_class(call.uid, name, call.now)}};
  }
  if (!services.classes.rename_class(call.uid, id, name)) {
    throw ApiError(404, "分类不存在");
  }
  return {{"classify_id", id}};
}

nlohmann::json class_delete(const NoteServices& services, const ApiCall& call) {
  // Every Removal value is handled, so the default category can never be deleted and a foreign id
  // answers 404.
  switch (services.classes.remove_class(call.uid, require_id(call.body, "classify_id"), call.now)) {
    case ArticleClassStore::Removal::Missing:
      throw ApiError(404, "分类不存在");
    case ArticleClassStore::Removal::IsDefault:
      throw ApiError(400, "默认分类不能删除");
    case ArticleClassStore::Removal::Removed:
      break;
  }
  return nlohmann::json::object();
}

nlohmann::json class_sort(const NoteServices& services, const ApiCall& call) {
  // Any false answer from the store becomes a single 400, whatever the reason.
  if (!services.classes.sort_classes(call.uid,
                                     require_id_list(call.body, "classify_ids", kMaxClasses))) {
    throw ApiError(400, "排序须包含全部分类，且只含你的分类");
  }
  return nlohmann::json::object();
}

nlohmann::json tag_list(const NoteServices& services, const ApiCall& call) {
  auto tags = nlohmann::json::array();
  for (const auto& tag : services.classes.tags(call.uid)) {
    tags.push_back({{"id", tag.id}, {"tag_name", tag.tag_name}, {"count", tag.count}});
  }
  return {{"tags", tags}};
}

// Creates a tag (tag_id 0); tags are not renamed by the library, so any other id is refused.
nlohmann::json tag_edit(const NoteServices& services, const ApiCall& call) {
  // The id is checked before the name, so a nonzero tag_id is refused even with a bad tag_name.
  if (optional_int(call.body, "tag_id", 0, kMaxSafeInteger, 0) != 0) {
    throw ApiError(400, "标签不能改名");
  }
  auto id = services.classes.create_tag(
      call.uid, require_name(call.body, "tag_name", kMaxTagName, "标签"), call.now);
  // An empty result is reported as a name already taken, with 409.
  if (!id) {
    throw ApiError(409, "已有同名标签");
  }
  return {{"tag_id", *id}};
}

nlohmann::json tag_delete(const NoteServices& services, const ApiCall& call) {
  switch (services.classes.remove_tag(call.uid, require_id(call.body, "tag_id"))) {
    case ArticleClassStore::TagRemoval::Missing:
      throw ApiError(404, "标签不存在");
    // A tag still on any note is kept; it must first be removed from those notes.
    case ArticleClassStore::TagRemoval::InUse:
      throw ApiError(409, "标签仍被笔记使用，请先从笔记中移除");
    case ArticleClassStore::TagRemoval::Removed:
      break;
  }
  return nlohmann::json::object();
}

}  // namespace

void register_article_class_api(Router& router, const NoteServices& services) {
  // These paths do not overlap the note routes registered under the same prefix.
  add_note_routes(router, services, "/api/v1/article/",
                  {
                      {"classify/list", class_list},
                      {"classify/edit", class_edit},
                      {"classify/delete", class_delete},
                      {"classify/sort", class_sort},
                      {"tag/list", tag_list},
                      {"tag/edit", tag_edit},
                      {"tag/delete", tag_delete},
                  });
}

}  // namespace quoril
