/*
 * Serves attachments of notes: upload, moving to and out of the bin, permanent removal, the bin
 * list and a download link. Upload checks the form, the size, that the note is the caller's and
 * that his quota has room; then it writes the bytes under a random stored name and only afterwards
 * creates the row, removing the file again if the row is refused. Recover and the bin list purge
 * expired bin entries first. Download answers an HttpResponse directly and gives the same 404
 * whether the attachment is missing, not permitted or has no file on disk.
 */
#include "api/article_annex_api.hpp"

#include <charconv>

#include "api_error.hpp"
#include "files/file_io.hpp"
#include "files/stored_names.hpp"
#include "http/number_fields.hpp"
#include "http/replies.hpp"
#include "http/request_target.hpp"
#include "http/upload_form.hpp"
#include "security/random.hpp"
#include "talk/local_time.hpp"

namespace quoril {
namespace {

// 100 × 1024 × 1024 = 104857600 bytes, compared with the form file's length.
constexpr std::uint64_t kMaxAnnexBytes = 100 * 1024 * 1024;
// Passed to the store, which enforces the cap when it creates the row.
constexpr int kMaxAnnexesPerNote = 10;

nlohmann::json annex_json(const Annex& annex) {
  return {{"annex_id", annex.id},
          {"annex_name", annex.annex_name},
          {"annex_size", annex.annex_size},
          {"created_at", local_datetime(annex.created_at)}};
}

nlohmann::json upload(const NoteServices& services, const ApiCall& call) {
  // Order matters: empty and oversized files are refused before the note lookup, and the quota is
  // checked before anything is written to disk.
  auto form = require_form(call, "annex");
  auto article_id = require_form_int(form, "article_id", 1, kMaxSafeInteger);
  const auto& file = require_form_file(form);
  if (file.length == 0) {
    throw ApiError(400, "文件内容为空");
  }
  if (file.length > kMaxAnnexBytes) {
    throw ApiError(413, "笔记附件不能大于100M");
  }
  // A name that cleans down to nothing is refused rather than stored empty.
  auto name = clean_file_name(file.filename);
  if (name.empty()) {
    throw ApiError(400, "文件名不能为空");
  }
  // The lookup is scoped to call.uid, so another user's note answers 404 like a missing one.
  if (!services.articles.find(call.uid, article_id)) {
    throw ApiError(404, "笔记不存在");
  }
  services.quota.require_room(call.uid, static_cast<std::int64_t>(file.length), call.now);
  // The bytes are in place before the row that offers them; a refused row removes them again.
  auto stored = random_hex(16);
  // Lets the first upload work when the attachment directory does not exist yet.
  std::filesystem::create_directories(services.annex_dir);
  copy_range_new(call.upload->file, file.offset, file.length, services.annex_dir / stored);
  auto made = services.annexes.create(
      Annex{
          0, call.uid, article_id, name, static_cast<std::int64_t>(file.length), stored, 0, 0, {}},
      kMaxAnnexesPerNote, call.now);
  if (!made) {
    // The removal uses an error code so a failed cleanup cannot replace the 400 below.
    std::error_code ignored;
    std::filesystem::remove(services.annex_dir / stored, ignored);
    throw ApiError(400, "每篇笔记最多可上传10个附件");
  }
  return annex_json(*made);
}

nlohmann::json to_bin(const NoteServices& services, const ApiCall& call) {
  if (!services.annexes.to_bin(call.uid, require_id(call.body, "annex_id"), call.now)) {
    throw ApiError(404, "附件不存在");
  }
  return nlohmann::json::object();
}

nlohmann::json recover(const NoteServices& services, const ApiCall& call) {
  // Purging first means an attachment whose bin time has run out cannot be brought back.
  services.bin().purge(call.now);
  if (!services.annexes.restore(call.uid, require_id(call.body, "annex_id"))) {
    throw ApiError(404, "回收站中没有这个附件");
  }
  return nlohmann::json::object();
}

nlohmann::json forever_delete(const NoteServices& services, const ApiCall& call) {
  if (!services.bin().remove_annex(call.uid, require_id(call.body, "annex_id"))) {
    throw ApiError(404, "回收站中没有这个附件");
  }
  return nlohmann::json::object();
}

nlohmann::json recover_list(const NoteServices& services, const ApiCall& call) {
  services.bin().purge(call.now);
  auto items = nlohmann::json::array();
  for (const auto& annex : services.annexes.bin(call.uid)) {
    // day is the time left before purging, computed by NotesBin::days_left from deleted_at and
    // now.
    items.push_back({{"annex_id", annex.id},
                     {"annex_name", annex.annex_name},
                     {"day", NotesBin::days_left(annex.deleted_at, call.now)},
                     {"article_title", annex.article_title}});
  }
  return {{"items", items}};
}

// Gives 0 for any query value that is absent, not wholly digits, out of range or not positive:
// "12" gives 12, "12x" gives 0, "-3" gives 0.
std::int64_t annex_id_of(const HttpRequest& request) {
  auto text = query_value(request.query, "annex_id");
  std::int64_t id = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  return error == std::errc() && end == text.data() + text.size() && id > 0 ? id : 0;
}

HttpResponse download(const NoteServices& services, const LinkCall& call) {
  auto id = annex_id_of(call.request);
  if (id == 0) {
    return json_error(400, 400, "缺少或无效的字段 annex_id");
  }
  auto annex = services.annexes.find(id);
  // The owner may fetch any of his attachments, binned ones (nonzero deleted_at) included; anyone
  // else only live ones of a note he holds a share of.
  bool allowed = annex && (annex->user_id == call.uid ||
                           (annex->deleted_at == 0 &&
                            services.shares.holds_share(annex->article_id, call.uid, call.now)));
  // The path is built only when allowed, since annex may be empty.
  auto file = allowed ? services.annex_dir / annex->stored_name : std::filesystem::path();
  std::error_code missing;
  // The error-code overload turns a missing or unreadable file into the 404 instead of an
  // exception.
  if (!allowed || !std::filesystem::is_regular_file(file, missing)) {
    return json_error(404, 404, "附件不存在或无权下载");
  }
  // The stored name stays on disk; the browser is offered the original annex_name.
  return attachment_reply(file, annex->annex_name);
}

}  // namespace

void register_article_annex_api(Router& router, const NoteServices& services) {
  add_note_routes(router, services, "/api/v1/article-annex/",
                  {
                      {"upload", upload},
                      {"delete", to_bin},
                      {"recover", recover},
                      {"forever-delete", forever_delete},
                      {"recover-list", recover_list},
                  });
  // A link route, reached by GET with the id in the query string instead of a JSON body.
  router.add_link("/api/v1/article-annex/download",
                  [services](const LinkCall& call) { return download(services, call); });
}

}  // namespace quoril
