/*
 * Plugs the service's own text splitting, search::for_each_piece, into SQLite FTS5 as the
 * tokenizer "quoril". fts5_of gets the FTS5 API through the query `SELECT fts5(?1)`, and
 * register_search_tokenizer installs the stateless create, destroy and tokenize callbacks on it.
 * When text is indexed, it is split into pieces, each reported with its byte offsets. Query text
 * is passed on as a single token.
 */
#include "store/search_tokenizer.hpp"

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

#include "search/pieces.hpp"

namespace quoril {
namespace {

// The tokenizer keeps no state: any non-null handle does.
int create(void* /*context*/, const char** /*arguments*/, int /*count*/, Fts5Tokenizer** out) {
  // The variable is static, so the pointer stays valid after the call returns, and every tokenizer
  // instance shares it.
  static int handle = 0;
  *out = reinterpret_cast<Fts5Tokenizer*>(&handle);
  return SQLITE_OK;
}

void destroy(Fts5Tokenizer* /*tokenizer*/) {}

using TokenCallback = int (*)(void*, int, const char*, int, int, int);

int tokenize(Fts5Tokenizer* /*tokenizer*/, void* context, int flags, const char* text, int size,
             TokenCallback token) {
  // Empty text yields no tokens. A negative size also yields none, instead of being cast to a huge
  // length.
  if (size <= 0) {
    return SQLITE_OK;
  }
  if ((flags & FTS5_TOKENIZE_QUERY) != 0) {
    // Queries are written by the service (store/message_search.cpp) with each piece quoted:
    // it is looked up as it is, not split again.
    return token(context, 0, text, size, 0, size);
  }
  int rc = SQLITE_OK;
  try {
    search::for_each_piece(std::string_view(text, static_cast<std::size_t>(size)),
                           [&](const std::string& piece, std::size_t begin, std::size_t end) {
                             rc = token(context, 0, piece.data(), static_cast<int>(piece.size()),
                                        static_cast<int>(begin), static_cast<int>(end));
                             // When FTS5 reports an error, the callback returns false, and rc
                             // carries that code back as the result of tokenize.
                             return rc == SQLITE_OK;
                           });
  } catch (const std::bad_alloc&) {
    return SQLITE_NOMEM;
  } catch (...) {
    return SQLITE_ERROR;
  }
  return rc;
}

fts5_api* fts5_of(sqlite3* db) {
  fts5_api* api = nullptr;
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &raw, nullptr) != SQLITE_OK) {
    throw std::runtime_error(std::string("SQLite without FTS5: ") + sqlite3_errmsg(db));
  }
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
  // FTS5 writes its API pointer into `api` through the pointer bound under the type name
  // "fts5_api_ptr".
  sqlite3_bind_pointer(stmt.get(), 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
  sqlite3_step(stmt.get());
  // A null pointer means the step did not fill it in. A version below 2 is refused as well.
  if (api == nullptr || api->iVersion < 2) {
    throw std::runtime_error("SQLite without a usable FTS5");
  }
  return api;
}

}  // namespace

void register_search_tokenizer(sqlite3* db) {
  fts5_api* api = fts5_of(db);
  fts5_tokenizer tokenizer{create, destroy, tokenize};
  if (api->xCreateTokenizer(api, "quoril", nullptr, &tokenizer, nullptr) != SQLITE_OK) {
    throw std::runtime_error("cannot register the search tokenizer");
  }
}

}  // namespace quoril
