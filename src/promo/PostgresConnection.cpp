#include "promo/PostgresConnection.h"

#include <memory>
#include <vector>

#include "promo/PromoStore.h"

namespace promo {
namespace {

struct ResultDeleter {
  void operator()(PGresult* result) const { PQclear(result); }
};
using ResultPtr = std::unique_ptr<PGresult, ResultDeleter>;

// Our own schema's advisory lock number: "BSPR" in ASCII.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(1112756306)";

}  // namespace

PostgresConnection::PostgresConnection(std::string conninfo) : conninfo_(std::move(conninfo)) { Connect(); }

PostgresConnection::~PostgresConnection() {
  if (conn_) PQfinish(conn_);
}

void PostgresConnection::Connect() {
  if (conn_) PQfinish(conn_);
  prepared_.clear();
  conn_ = PQconnectdb(conninfo_.c_str());
  if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
    const std::string message = conn_ ? PQerrorMessage(conn_) : "out of memory";
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
    throw PromoStoreError("cannot connect to PostgreSQL: " + message);
  }
  // Our notices (a table that already exists) are not news to anyone.
  PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
}

void PostgresConnection::EnsureOpen() {
  if (!conn_ || PQstatus(conn_) != CONNECTION_OK) Connect();
}

std::string PostgresConnection::Describe() const {
  if (!conn_) return "postgres";
  std::string text = "postgres";
  if (const char* db = PQdb(conn_)) text += std::string(" database ") + db;
  return text;
}

void PostgresConnection::Fail(std::string_view what, const PGresult* result) const {
  std::string message = result ? PQresultErrorMessage(result) : "";
  if (message.empty() && conn_) message = PQerrorMessage(conn_);
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  throw PromoStoreError(std::string(what) + ": " + message);
}

SqlConnection::Result PostgresConnection::Run(std::string_view sql, std::initializer_list<std::string_view> params) {
  if (!conn_) Connect();
  auto it = prepared_.find(sql.data());
  if (it == prepared_.end()) {
    const std::string name = "s" + std::to_string(prepared_.size());
    const std::string text(sql);
    ResultPtr prepared(PQprepare(conn_, name.c_str(), text.c_str(), 0, nullptr));
    if (!prepared || PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) Fail("cannot prepare a statement", prepared.get());
    it = prepared_.emplace(sql.data(), name).first;
  }
  // Parameters go as counted text, so any byte a value holds reaches the server unchanged.
  std::vector<std::string> values(params.begin(), params.end());
  std::vector<const char*> pointers;
  std::vector<int> lengths, formats;
  for (const std::string& value : values) {
    pointers.push_back(value.c_str());
    lengths.push_back(static_cast<int>(value.size()));
    formats.push_back(0);
  }
  ResultPtr result(PQexecPrepared(conn_, it->second.c_str(), static_cast<int>(values.size()), pointers.data(),
                                  lengths.data(), formats.data(), 0));
  const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) Fail("statement failed", result.get());
  Result out;
  const int rows = PQntuples(result.get());
  const int columns = PQnfields(result.get());
  out.rows.reserve(rows);
  for (int r = 0; r < rows; ++r) {
    Row row;
    row.reserve(columns);
    for (int c = 0; c < columns; ++c) {
      if (PQgetisnull(result.get(), r, c))
        row.emplace_back(std::nullopt);
      else
        row.emplace_back(std::string(PQgetvalue(result.get(), r, c), PQgetlength(result.get(), r, c)));
    }
    out.rows.push_back(std::move(row));
  }
  const char* tuples = PQcmdTuples(result.get());
  out.changes = tuples && *tuples ? std::stoll(tuples) : 0;
  return out;
}

void PostgresConnection::Execute(std::string_view sql) {
  if (!conn_) Connect();
  const std::string text(sql);
  ResultPtr result(PQexec(conn_, text.c_str()));
  const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail("cannot run " + text, result.get());
}

void PostgresConnection::LockForMigration() { Execute(kMigrationLock); }

}  // namespace promo
