#pragma once
// PromoStore over SqlConnections: the one place the promo service's storage logic lives,
// whichever database is underneath. One connection writes (a mutex takes the writers in turn,
// and the group commit gathers reports into its transactions); reads go to a small pool of
// connections of their own, so a player's list or a code-table rebuild never waits behind a
// commit (SQLite in WAL mode lets readers run beside the writer).

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "promo/PromoStore.h"
#include "promo/SqlConnection.h"

namespace promo {

class SqlPromoStore : public PromoStore {
 public:
  using Connect = std::function<std::unique_ptr<SqlConnection>()>;
  struct Options {
    std::size_t readers = 4;  // reader connections at most, opened when first needed
    bool mustExist = false;   // refuse a database without the schema instead of creating it
  };

  // Creates the schema or brings it up to date; refuses a database from a newer service.
  SqlPromoStore(Connect connect, Options options);
  // Everything on the one connection.
  explicit SqlPromoStore(std::unique_ptr<SqlConnection> connection);

  std::vector<int32_t> AddCodes(const std::string& game, const std::vector<std::string>& digests) override;
  std::vector<CodeDigest> Codes(const std::string& game) override;
  void SetCampaign(const std::string& game, const Campaign& campaign) override;
  std::optional<Campaign> CurrentCampaign(const std::string& game) override;
  std::vector<RecordOutcome> RecordRedemptions(const std::vector<RedemptionToRecord>& batch) override;
  std::vector<RecordOutcome> WriteRedemptions(const std::vector<RedemptionToRecord>& batch) override;
  void Flush() override;
  std::vector<Redemption> Redemptions(const std::string& game, const std::optional<std::string>& player,
                                      std::optional<int32_t> limit) override;
  int64_t Revision(const std::string& game) override;
  std::string Describe() const override;

  // The schema version this service writes.
  static int CurrentSchemaVersion();

 private:
  void Migrate();
  // Runs `body` in one write transaction; rolls back and rethrows on any failure. The commit
  // is on disk when it returns, or, with `flushLater`, once Flush() has run.
  template <class Body>
  auto InWriteTransaction(Body&& body, bool flushLater = false);

  // Runs `body` with a reader connection (the writer when there are no readers).
  template <class Body>
  auto Read(Body&& body);
  std::unique_ptr<SqlConnection> TakeReader();
  void GiveBack(std::unique_ptr<SqlConnection> reader);

  mutable std::mutex mutex_;
  std::unique_ptr<SqlConnection> db_;

  Connect connect_;
  std::size_t maxReaders_ = 0;
  std::mutex readersMutex_;
  std::condition_variable readerFree_;
  std::vector<std::unique_ptr<SqlConnection>> idleReaders_;
  std::size_t openReaders_ = 0;
};

}  // namespace promo
