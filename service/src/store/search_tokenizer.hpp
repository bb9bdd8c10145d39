#pragma once

struct sqlite3;

namespace quoril {

// Registers the tokenizer "quoril" (search/pieces.hpp) with the connection's FTS5, so the
// message index splits text exactly as PostgreSQL's index and the final check do. Every
// connection needs it before it touches the index.
void register_search_tokenizer(sqlite3* db);

}  // namespace quoril
