#pragma once

#include <optional>
#include <string>

#include "store/shared_db.hpp"

namespace quoril {

// Small facts about the installation itself (for example whether the demo data exists).
class MetaStore {
 public:
  explicit MetaStore(SharedDb& shared) : shared_(shared) {}

  std::optional<std::string> get(const std::string& key);
  void set(const std::string& key, const std::string& value);

 private:
  SharedDb& shared_;
};

}  // namespace quoril
