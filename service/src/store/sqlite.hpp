#pragma once

#include <filesystem>
#include <memory>

#include "store/database.hpp"

struct sqlite3;

namespace quoril {

// The embedded engine: one file, one writer at a time.
class SqliteDatabase final : public Database {
 public:
  explicit SqliteDatabase(const std::filesystem::path& file);

  void exec(std::string_view sql) override;
  Statement prepare(std::string_view sql) override;
  Engine engine() const override { return Engine::Sqlite; }
  void begin() override { exec("BEGIN IMMEDIATE"); }
  bool usable() const override;

 private:
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> db_;
};

}  // namespace quoril
