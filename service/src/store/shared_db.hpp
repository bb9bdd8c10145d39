#pragma once

#include <filesystem>
#include <mutex>

#include "store/sqlite.hpp"

namespace quoril {

// The one database connection every store area works on, and the lock that serialises it.
// SQLite allows one writer at a time anyway; the lock also keeps a statement and the
// transaction around it from interleaving with another thread's.
struct SharedDb {
  explicit SharedDb(const std::filesystem::path& file) : db(file) {}

  std::mutex mutex;
  Database db;
};

}  // namespace quoril
