#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/shared_db.hpp"

namespace quoril {

// A group its owner or administrators switched public, as anybody sees it.
struct OvertGroup {
  std::int64_t group_id = 0;
  std::string name;
  std::string avatar;
  std::string profile;
  std::int64_t count = 0;  // members
};

struct OvertPage {
  std::vector<OvertGroup> items;
  bool next = false;  // a further page exists
};

// The public groups that users browse to apply to; dismissed groups are never among them.
class OvertGroupStore {
 public:
  explicit OvertGroupStore(SharedDb& shared) : shared_(shared) {}

  // Newest first; `page` counts from 1; `name` keeps groups whose name contains it, letter
  // case aside (empty: all).
  OvertPage page(std::int64_t page, std::int64_t page_size, const std::string& name);

 private:
  SharedDb& shared_;
};

}  // namespace quoril
