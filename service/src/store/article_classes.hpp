#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/shared_db.hpp"

namespace quoril {

struct ArticleClass {
  std::int64_t id = 0;
  std::string class_name;
  std::int64_t count = 0;  // live notes in it
  int is_default = 2;      // 1 for the user's default category
};

struct ArticleTag {
  std::int64_t id = 0;
  std::string tag_name;
  std::int64_t count = 0;  // live notes that carry it
};

// A user's note categories and tags. Every user has one default category, made on first
// need; it cannot be deleted, and notes of a deleted category go to it.
class ArticleClassStore {
 public:
  explicit ArticleClassStore(SharedDb& shared) : shared_(shared) {}

  std::int64_t default_class(std::int64_t user_id, std::int64_t now);
  // In the user's order (the default first until he sorts them).
  std::vector<ArticleClass> classes(std::int64_t user_id);
  bool owns_class(std::int64_t user_id, std::int64_t id);
  std::int64_t create_class(std::int64_t user_id, const std::string& name, std::int64_t now);
  bool rename_class(std::int64_t user_id, std::int64_t id, const std::string& name);
  enum class Removal { Removed, Missing, IsDefault };
  Removal remove_class(std::int64_t user_id, std::int64_t id, std::int64_t now);
  // `ids` must be exactly the user's categories; false otherwise.
  bool sort_classes(std::int64_t user_id, const std::vector<std::int64_t>& ids);

  std::vector<ArticleTag> tags(std::int64_t user_id);
  // True when every id is one of the user's tags.
  bool owns_tags(std::int64_t user_id, const std::vector<std::int64_t>& ids);
  // The new tag's id, or nothing when the user already has a tag of that name.
  std::optional<std::int64_t> create_tag(std::int64_t user_id, const std::string& name,
                                         std::int64_t now);
  enum class TagRemoval { Removed, Missing, InUse };
  TagRemoval remove_tag(std::int64_t user_id, std::int64_t id);

 private:
  SharedDb& shared_;
};

}  // namespace quoril
