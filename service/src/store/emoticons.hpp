#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/shared_db.hpp"

namespace quoril {

struct SavedEmoticon {
  std::int64_t id = 0;
  std::string url;
};

// Each user's own emoticons: pictures he uploaded or collected from a conversation.
class EmoticonStore {
 public:
  explicit EmoticonStore(SharedDb& shared) : shared_(shared) {}

  // At most this many per user.
  static constexpr std::int64_t kMaxPerUser = 300;

  // Newest first.
  std::vector<SavedEmoticon> list(std::int64_t user);

  // Adds the picture, or brings it to the front when he has it already. Nothing when he has
  // kMaxPerUser others.
  std::optional<SavedEmoticon> add(std::int64_t user, const std::string& url, std::int64_t now);

  // The user's own emoticon; nothing for anybody else's.
  std::optional<SavedEmoticon> find(std::int64_t user, std::int64_t id);

  // False when it is not his.
  bool remove(std::int64_t user, std::int64_t id);

  // True when `url` is the picture of an image message (or a picture of a mixed one) that
  // `viewer` can read: in a conversation of his, not revoked, not deleted by him.
  bool picture_visible(std::int64_t viewer, const std::string& url);

 private:
  SharedDb& shared_;
};

}  // namespace quoril
