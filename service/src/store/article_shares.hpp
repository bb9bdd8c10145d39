#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/shared_db.hpp"

namespace quoril {

struct ArticleComment {
  std::int64_t id = 0;
  std::int64_t article_id = 0;
  std::int64_t parent_id = 0;
  std::int64_t user_id = 0;
  std::string nickname;
  std::string avatar;
  std::string parent_user_nickname;
  std::string content;
  std::int64_t created_at = 0;
};

// Share tokens (each issued to one reader for one note) and the comments on notes.
class ArticleShareStore {
 public:
  explicit ArticleShareStore(SharedDb& shared) : shared_(shared) {}

  void add_share(const std::string& token, std::int64_t article_id, std::int64_t to_user_id,
                 std::int64_t expires_at);
  // True when `token` was issued to `reader` for `article_id`, has not expired, the note is
  // live and its owner and `reader` are friends now.
  bool share_valid(const std::string& token, std::int64_t article_id, std::int64_t reader,
                   std::int64_t now);
  // True when `reader` holds any valid share of the live note (by the same rule).
  bool holds_share(std::int64_t article_id, std::int64_t reader, std::int64_t now);

  // Oldest first, with the authors' names.
  std::vector<ArticleComment> comments(std::int64_t article_id);
  std::optional<ArticleComment> comment(std::int64_t id);
  std::int64_t add_comment(std::int64_t article_id, std::int64_t parent_id, std::int64_t user_id,
                           const std::string& content, std::int64_t now);
  // Removes the comment and every reply below it.
  void remove_comment(std::int64_t id);

 private:
  SharedDb& shared_;
};

}  // namespace quoril
