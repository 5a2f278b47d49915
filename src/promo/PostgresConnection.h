#pragma once
// SqlConnection on PostgreSQL through libpq. The connection string is libpq's (keywords or a
// postgresql:// URI); it may hold a password, so it is never logged or described.

#include <libpq-fe.h>

#include <string>
#include <unordered_map>

#include "promo/SqlConnection.h"

namespace promo {

class PostgresConnection : public SqlConnection {
 public:
  explicit PostgresConnection(std::string conninfo);
  ~PostgresConnection() override;
  PostgresConnection(const PostgresConnection&) = delete;
  PostgresConnection& operator=(const PostgresConnection&) = delete;

  Result Run(std::string_view sql, std::initializer_list<std::string_view> params = {}) override;
  std::vector<int64_t> RunEach(std::string_view sql, const std::vector<std::vector<std::string>>& paramSets) override;
  void Execute(std::string_view sql) override;
  void BeginWrite() override { Execute("BEGIN"); }
  void LockForMigration() override;
  void EnsureOpen() override;
  std::string Describe() const override;

 private:
  void Connect();
  const std::string& PreparedName(std::string_view sql);
  [[noreturn]] void Fail(std::string_view what, const PGresult* result) const;

  std::string conninfo_;
  PGconn* conn_ = nullptr;
  // Statement text -> its prepared name on this connection.
  std::unordered_map<const char*, std::string> prepared_;
};

}  // namespace promo
