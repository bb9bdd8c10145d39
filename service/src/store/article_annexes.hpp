#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/shared_db.hpp"

namespace quoril {

struct Annex {
  std::int64_t id = 0;
  std::int64_t user_id = 0;
  std::int64_t article_id = 0;
  std::string annex_name;
  std::int64_t annex_size = 0;
  std::string stored_name;  // the file's random name in the annex directory
  std::int64_t deleted_at = 0;
  std::int64_t created_at = 0;
  std::string article_title;  // filled by bin()
};

// Attachments of notes and their recycle bin. The bytes live in the data directory under
// `stored_name`; whoever removes a row here removes the file too.
class AnnexStore {
 public:
  explicit AnnexStore(SharedDb& shared) : shared_(shared) {}

  // Stored for a live note of `user_id`; nothing when there is none or it already holds
  // `max_per_article` attachments outside the bin.
  std::optional<Annex> create(const Annex& annex, int max_per_article, std::int64_t now);
  std::optional<Annex> find(std::int64_t id);
  // The attachments of a note outside the bin, oldest first.
  std::vector<Annex> of_article(std::int64_t article_id);
  bool to_bin(std::int64_t user_id, std::int64_t id, std::int64_t now);
  bool restore(std::int64_t user_id, std::int64_t id);
  std::vector<Annex> bin(std::int64_t user_id);
  // Removes the row of one attachment in the bin; its stored name to delete, if it was there.
  std::optional<std::string> remove(std::int64_t user_id, std::int64_t id);
  // Stored names of every attachment of a note, before the note itself is removed.
  std::vector<std::string> stored_names_of_article(std::int64_t article_id);
  // Attachments deleted at or before `before`, of every user.
  std::vector<Annex> expired(std::int64_t before);

 private:
  SharedDb& shared_;
};

}  // namespace quoril
