#pragma once

#include <cstdint>
#include <filesystem>

#include "store/article_annexes.hpp"
#include "store/articles.hpp"

namespace quoril {

// Where attachments of notes are kept: outside files/, which anyone may fetch; they are
// only ever served through the download route, which checks who asks.
inline std::filesystem::path annexes_dir(const std::filesystem::path& data_dir) {
  return data_dir / "annexes";
}

// The recycle bin of notes and attachments: what leaves it for good takes its files along.
// Deleted things are kept 30 days; whatever is older goes at the next purge, which the bin's
// routes run before they answer (the clock is the caller's, so tests can move it).
class NotesBin {
 public:
  static constexpr std::int64_t kKeepSeconds = 30 * 24 * 3600;

  NotesBin(ArticleStore& articles, AnnexStore& annexes, std::filesystem::path dir)
      : articles_(articles), annexes_(annexes), dir_(std::move(dir)) {}

  // Whole days left before something deleted at `deleted_at` is purged (at least 1 while it
  // is still in the bin).
  static std::int64_t days_left(std::int64_t deleted_at, std::int64_t now);

  void purge(std::int64_t now);
  // Forever-delete of one note or attachment in the owner's bin; false when it is not there.
  bool remove_article(std::int64_t user_id, std::int64_t id);
  bool remove_annex(std::int64_t user_id, std::int64_t id);

 private:
  void remove_file(const std::string& stored_name);

  ArticleStore& articles_;
  AnnexStore& annexes_;
  std::filesystem::path dir_;
};

}  // namespace quoril
