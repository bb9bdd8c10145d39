#pragma once

#include <string>

namespace quoril::test {

// A database of its own on the PostgreSQL server named by QUORIL_TEST_POSTGRES (the server
// the test run started), created empty and dropped again; without that variable, nothing:
// the service keeps SQLite in its data directory.
class TestDatabase {
 public:
  TestDatabase();
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  bool on_postgres() const { return !address_.empty(); }
  const std::string& address() const { return address_; }

 private:
  std::string server_;
  std::string name_;
  std::string address_;
};

}  // namespace quoril::test
