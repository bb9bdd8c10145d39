#include "notes/article_bin.hpp"

namespace quoril {

std::int64_t NotesBin::days_left(std::int64_t deleted_at, std::int64_t now) {
  constexpr std::int64_t kDay = 24 * 3600;
  auto left = deleted_at + kKeepSeconds - now;
  return left <= 0 ? 0 : (left + kDay - 1) / kDay;
}

void NotesBin::purge(std::int64_t now) {
  auto before = now - kKeepSeconds;
  for (const auto& [user_id, id] : articles_.expired(before)) {
    remove_article(user_id, id);
  }
  for (const auto& annex : annexes_.expired(before)) {
    remove_annex(annex.user_id, annex.id);
  }
}

bool NotesBin::remove_article(std::int64_t user_id, std::int64_t id) {
  if (!articles_.find(user_id, id, true)) {
    return false;
  }
  auto names = annexes_.stored_names_of_article(id);
  if (!articles_.remove(user_id, id)) {
    return false;
  }
  // The rows are gone first: a file left behind by a failure is only wasted space, while a
  // row without its file would offer a download that cannot work.
  for (const auto& name : names) {
    remove_file(name);
  }
  return true;
}

bool NotesBin::remove_annex(std::int64_t user_id, std::int64_t id) {
  auto name = annexes_.remove(user_id, id);
  if (name) {
    remove_file(*name);
  }
  return name.has_value();
}

void NotesBin::remove_file(const std::string& stored_name) {
  std::error_code ignored;
  std::filesystem::remove(dir_ / stored_name, ignored);
}

}  // namespace quoril
