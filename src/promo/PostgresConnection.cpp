/*
 * Runs SQL over one libpq connection and turns its results into plain rows and change counts, with
 * failures thrown as PromoStoreError. Run and RunEach first get a statement name from
 * PreparedName, which prepares a statement on first use, while Execute sends its text directly.
 * These open a connection only when there is none, so replacing one that has broken is left to
 * EnsureOpen. Connect forgets the prepared names, since they exist only in the session that made
 * them.
 */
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

// Parameters go as counted text, so any byte a value holds reaches the server unchanged.
struct TextParams {
  template <class It>
  TextParams(It begin, It end) : values(begin, end) {
    // The strings are all in place before a pointer is taken and the vector does not grow
    // afterwards, so the pointers stay valid while this object lives; a copy would still point
    // into the original.
    for (const std::string& value : values) {
      pointers.push_back(value.c_str());
      lengths.push_back(static_cast<int>(value.size()));
      formats.push_back(0);
    }
  }
  int Count() const { return static_cast<int>(values.size()); }
  std::vector<std::string> values;
  std::vector<const char*> pointers;
  std::vector<int> lengths, formats;
};

int64_t ChangedRows(PGresult* result) {
  // PQcmdTuples gives the count as text, "3" for three updated rows, and an empty string for a
  // command without one, such as BEGIN, which counts as 0.
  const char* tuples = PQcmdTuples(result);
  return tuples && *tuples ? std::stoll(tuples) : 0;
}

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
    // Copied before PQfinish frees the connection that owns the text.
    const std::string message = conn_ ? PQerrorMessage(conn_) : "out of memory";
    if (conn_) PQfinish(conn_);
    // Left null so that the next call connects again and the destructor does not free it twice.
    conn_ = nullptr;
    throw PromoStoreError("cannot connect to PostgreSQL: " + message);
  }
  // Our notices (a table that already exists) are not news to anyone.
  PQsetNoticeProcessor(
      conn_, [](void*, const char*) {}, nullptr);
}

void PostgresConnection::EnsureOpen() {
  // PQstatus reports the last known state without asking the server, so a link that dropped while
  // idle shows only after a call on it fails.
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

const std::string& PostgresConnection::PreparedName(std::string_view sql) {
  if (!conn_) Connect();
  auto it = prepared_.find(sql.data());
  if (it == prepared_.end()) {
    // Names number the statements of this session: s0, s1 and so on. Entries are not removed
    // singly, so the size is a free number.
    const std::string name = "s" + std::to_string(prepared_.size());
    const std::string text(sql);
    ResultPtr prepared(PQprepare(conn_, name.c_str(), text.c_str(), 0, nullptr));
    if (!prepared || PQresultStatus(prepared.get()) != PGRES_COMMAND_OK)
      Fail("cannot prepare a statement", prepared.get());
    it = prepared_.emplace(sql.data(), name).first;
  }
  return it->second;
}

SqlConnection::Result PostgresConnection::Run(std::string_view sql, std::initializer_list<std::string_view> params) {
  const std::string& name = PreparedName(sql);
  const TextParams values(params.begin(), params.end());
  ResultPtr result(PQexecPrepared(conn_, name.c_str(), values.Count(), values.pointers.data(), values.lengths.data(),
                                  values.formats.data(), 0));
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
      // PQgetvalue gives an empty string for NULL too, so only this check tells the two apart.
      if (PQgetisnull(result.get(), r, c))
        row.emplace_back(std::nullopt);
      else
        row.emplace_back(std::string(PQgetvalue(result.get(), r, c), PQgetlength(result.get(), r, c)));
    }
    out.rows.push_back(std::move(row));
  }
  out.changes = ChangedRows(result.get());
  return out;
}

std::vector<int64_t> PostgresConnection::RunEach(std::string_view sql,
                                                 const std::vector<std::vector<std::string>>& paramSets) {
  // Prepared before pipeline mode starts, because PQprepare waits for its answer and is refused
  // inside it.
  const std::string& name = PreparedName(sql);
  if (paramSets.empty()) return {};
  // A batch is a few hundred statements at most and each answer is a few bytes, so the
  // server never blocks on answers unread while the statements are still being sent.
  if (PQenterPipelineMode(conn_) != 1) Fail("cannot send statements together", nullptr);
  std::string failure;
  for (const auto& set : paramSets) {
    const TextParams values(set.begin(), set.end());
    // libpq copies the parameters into its send buffer, so values may go at the end of each turn.
    if (PQsendQueryPrepared(conn_, name.c_str(), values.Count(), values.pointers.data(), values.lengths.data(),
                            values.formats.data(), 0) != 1) {
      failure = PQerrorMessage(conn_);
      break;
    }
  }
  std::vector<int64_t> changes;
  changes.reserve(paramSets.size());
  if (failure.empty() && PQpipelineSync(conn_) != 1) failure = PQerrorMessage(conn_);
  if (failure.empty()) {
    // Each statement's answer, then the end of the pipeline. After a failed statement the
    // rest are answered "aborted"; all are read so the connection is usable again.
    for (;;) {
      ResultPtr result(PQgetResult(conn_));
      if (!result) {
        // A null result also comes from a lost connection, where going on would loop for ever.
        if (PQstatus(conn_) != CONNECTION_OK) {
          failure = PQerrorMessage(conn_);
          break;
        }
        continue;  // the end of one statement's answer
      }
      const ExecStatusType status = PQresultStatus(result.get());
      if (status == PGRES_PIPELINE_SYNC) break;
      // If the second of three statements fails, the answers are one count, an error and an abort:
      // changes holds 1 entry, and failure keeps the error because the abort finds it already set.
      if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        changes.push_back(ChangedRows(result.get()));
      else if (failure.empty())
        failure = status == PGRES_PIPELINE_ABORTED ? "aborted" : PQresultErrorMessage(result.get());
    }
  }
  PQexitPipelineMode(conn_);
  if (!failure.empty() || changes.size() != paramSets.size()) {
    while (!failure.empty() && (failure.back() == '\n' || failure.back() == ' ')) failure.pop_back();
    throw PromoStoreError("statement failed: " + (failure.empty() ? std::string("answers missing") : failure));
  }
  return changes;
}

void PostgresConnection::Execute(std::string_view sql) {
  if (!conn_) Connect();
  const std::string text(sql);
  ResultPtr result(PQexec(conn_, text.c_str()));
  const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail("cannot run " + text, result.get());
}

// The lock lasts until the transaction ends, so one must already be open; outside a transaction it
// would be released as soon as this statement finished. A second session asking meanwhile waits.
void PostgresConnection::LockForMigration() { Execute(kMigrationLock); }

}  // namespace promo
