#include "test_database.hpp"

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace quoril::test {
namespace {

// One statement on the server's maintenance database, on a connection of its own: CREATE and
// DROP DATABASE cannot run inside a transaction.
void run_on_server(const std::string& server, const std::string& sql) {
  std::unique_ptr<PGconn, decltype(&PQfinish)> connection(PQconnectdb(server.c_str()), PQfinish);
  if (PQstatus(connection.get()) != CONNECTION_OK) {
    throw std::runtime_error("cannot reach the test database server: " +
                             std::string(PQerrorMessage(connection.get())));
  }
  std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(connection.get(), sql.c_str()),
                                                       PQclear);
  if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
    throw std::runtime_error(sql + ": " + PQerrorMessage(connection.get()));
  }
}

}  // namespace

TestDatabase::TestDatabase() {
  const char* server = std::getenv("QUORIL_TEST_POSTGRES");
  if (!server || !*server) {
    return;
  }
  static std::atomic<int> next{0};
  server_ = server;
  name_ = "quoril_test_" + std::to_string(::getpid()) + "_" + std::to_string(++next);
  run_on_server(server_, "DROP DATABASE IF EXISTS " + name_);
  run_on_server(server_, "CREATE DATABASE " + name_);
  // The server's address names its maintenance database; the test database replaces it.
  auto query = server_.find('?');
  auto path = server_.rfind('/', query);
  address_ = server_.substr(0, path + 1) + name_ +
             (query == std::string::npos ? "" : server_.substr(query));
}

TestDatabase::~TestDatabase() {
  if (name_.empty()) {
    return;
  }
  try {
    run_on_server(server_, "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
  } catch (const std::exception&) {
    // The server is stopped with the whole run and its directory removed.
  }
}

}  // namespace quoril::test
