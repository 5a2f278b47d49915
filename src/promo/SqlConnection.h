#pragma once
// The little a promo store needs from a database: prepared statements with text parameters and
// text results, write transactions, and a lock for migrating. SqliteConnection and
// PostgresConnection provide it, so the store's logic is written once (SqlPromoStore).
// Not thread-safe: the store serialises its calls, all but Flush(). Failures raise PromoStoreError.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace promo {

class SqlConnection {
 public:
  using Row = std::vector<std::optional<std::string>>;  // nothing for NULL
  struct Result {
    std::vector<Row> rows;
    int64_t changes = 0;  // rows written by an INSERT/UPDATE/DELETE
  };

  virtual ~SqlConnection() = default;

  // Runs one statement of promo/PromoSql.h, prepared once per connection and reused.
  // `sql` must outlive the connection (the statements are constants).
  virtual Result Run(std::string_view sql, std::initializer_list<std::string_view> params = {}) = 0;
  // Runs one statement once for each parameter set, in order, and returns the rows each wrote.
  // PostgreSQL sends them all before reading an answer: one round trip for a whole batch.
  virtual std::vector<int64_t> RunEach(std::string_view sql,
                                       const std::vector<std::vector<std::string>>& paramSets) = 0;
  // A fixed statement without parameters (schema, transaction control).
  virtual void Execute(std::string_view sql) = 0;

  // A transaction that writes: SQLite takes the write lock at once so two processes never
  // deadlock upgrading; PostgreSQL starts a plain one.
  virtual void BeginWrite() = 0;
  void Commit() { Execute("COMMIT"); }
  void Rollback() { Execute("ROLLBACK"); }
  // Inside a write transaction: only one process migrates at a time.
  virtual void LockForMigration() = 0;

  // Puts every commit this connection returned from on disk. A connection whose commits are
  // durable as they return has nothing to do; one that leaves the disk flush to this call lets
  // it run on another thread beside the next transaction.
  virtual void Flush() {}

  // Reconnects a connection that was lost (the database restarted); a no-op when healthy.
  virtual void EnsureOpen() = 0;
  virtual std::string Describe() const = 0;
};

}  // namespace promo
