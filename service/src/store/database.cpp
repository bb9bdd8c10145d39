#include "store/database.hpp"

namespace quoril {

Transaction::~Transaction() {
  if (!done_) {
    try {
      db_.exec("ROLLBACK");
    } catch (...) {
      // Nothing more can be done; a connection that is still inside the transaction is not
      // reused (Database::usable), and the engine rolls back when it closes.
    }
  }
}

void Transaction::commit() {
  db_.exec("COMMIT");
  done_ = true;
}

}  // namespace quoril
