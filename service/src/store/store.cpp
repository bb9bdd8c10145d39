#include "store/store.hpp"

#include "store/migrations.hpp"

namespace quoril {

Store::Store(const std::filesystem::path& database_file) : shared_(database_file) {
  migrate(shared_.db, schema_migrations());
}

}  // namespace quoril
