#pragma once

#include <cstdint>

#include "store/shared_db.hpp"

namespace quoril {

// Rows that go to a recycle bin before they are purged: notes and their attachments. Each
// table has `id`, `user_id` and `deleted_at` (0 while the row is live).
enum class BinTable { Articles, Annexes };

// Moves the owner's live row into the bin at `now`; false when there is no such live row.
bool move_to_bin(SharedDb& shared, BinTable table, std::int64_t user_id, std::int64_t id,
                 std::int64_t now);

// Takes the owner's row out of the bin; false when it is not there.
bool take_from_bin(SharedDb& shared, BinTable table, std::int64_t user_id, std::int64_t id);

}  // namespace quoril
