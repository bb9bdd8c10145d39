#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/shared_db.hpp"

namespace quoril {

struct Article {
  std::int64_t id = 0;
  std::int64_t user_id = 0;
  std::int64_t classify_id = 0;
  std::string class_name;
  std::string title;
  std::string md_content;
  std::string abstract;
  std::string image;
  int is_asterisk = 2;  // 1 starred, 2 not
  std::int64_t deleted_at = 0;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  std::vector<std::int64_t> tag_ids;
};

enum class ArticleFind : int { Recent = 1, Starred = 2, Category = 3, Tag = 4 };
enum class ArticleSort : int { NewestFirst = 1, OldestFirst = 2, TitleAsc = 3, TitleDesc = 4 };

struct ArticleQuery {
  std::string keyword;
  ArticleFind find = ArticleFind::Recent;
  std::int64_t classify_id = 0;
  std::int64_t tag_id = 0;
  ArticleSort sort = ArticleSort::NewestFirst;
};

struct ArticleText {
  std::int64_t classify_id = 0;
  std::string title;
  std::string md_content;
  std::string abstract;
  std::string image;
};

// Notes and their recycle bin. Every call names the owner: another user's note id finds
// nothing, so the callers answer as if it did not exist.
class ArticleStore {
 public:
  explicit ArticleStore(SharedDb& shared) : shared_(shared) {}

  // The owner's notes outside the bin that match, md_content left empty; tags filled.
  std::vector<Article> list(std::int64_t user_id, const ArticleQuery& query);
  // A note of the owner; `in_bin` chooses between live notes and those in the bin.
  std::optional<Article> find(std::int64_t user_id, std::int64_t id, bool in_bin = false);
  // Any live note, whoever owns it: for readers holding a share.
  std::optional<Article> find_live(std::int64_t id);

  std::int64_t create(std::int64_t user_id, const ArticleText& text, std::int64_t now);
  bool update(std::int64_t user_id, std::int64_t id, const ArticleText& text, std::int64_t now);
  bool move(std::int64_t user_id, std::int64_t id, std::int64_t classify_id, std::int64_t now);
  bool set_asterisk(std::int64_t user_id, std::int64_t id, int is_asterisk);
  // Replaces the note's tags; the ids must be the owner's (checked by the caller).
  bool set_tags(std::int64_t user_id, std::int64_t id, const std::vector<std::int64_t>& tag_ids);

  // To the bin and back; false when there is no such note on that side.
  bool to_bin(std::int64_t user_id, std::int64_t id, std::int64_t now);
  bool restore(std::int64_t user_id, std::int64_t id);
  // The owner's notes in the bin, most recently deleted first.
  std::vector<Article> bin(std::int64_t user_id);
  // Removes a note from the bin for good (its attachments, shares and comments with it).
  bool remove(std::int64_t user_id, std::int64_t id);
  // Notes deleted at or before `before`, of every user: the ones the bin no longer keeps.
  std::vector<std::pair<std::int64_t, std::int64_t>> expired(std::int64_t before);

 private:
  void fill_tags(std::vector<Article>& articles);

  SharedDb& shared_;
};

}  // namespace quoril
