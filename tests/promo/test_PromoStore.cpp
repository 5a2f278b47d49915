// The promo store on SQLite and on PostgreSQL: the same behaviour from both.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "PromoBackends.h"
#include "promo/PromoCodes.h"
#include "promo/PromoSql.h"
#include "promo/SqlConnection.h"
#include "promo/SqlPromoStore.h"
#include "promo/SqliteConnection.h"

namespace {

using promo::Campaign;
using promo::CodeDigest;
using promo::PromoReward;
using promo::RecordOutcome;
using promo::Redemption;
using promo_test::PromoBackendTest;

class PromoStoreTest : public PromoBackendTest {};
PROMO_ON_EVERY_BACKEND(PromoStoreTest);

Campaign GoldAndSkin(std::string date = "2024-05-01T12:00:00Z") {
  return Campaign{
      "k1",
      std::move(date),
      {PromoReward{MetaData::Category::VirtualCurrency, MetaData::VirtualCurrency::Gold, MetaData::TypeItem::none, 500},
       PromoReward{MetaData::Category::VirtualItem, MetaData::VirtualCurrency::None, MetaData::TypeItem::skin3, 1}}};
}

// Ids count up from 0 per game across calls; games do not share ids; the digests come back
// exactly and a restarted store still has them.
TEST_P(PromoStoreTest, CodesGetTheNextFreeIdsPerGameAndSurviveReopening) {
  {
    auto store = OpenStore();
    EXPECT_EQ(store->AddCodes("Bendshot", {"d0", "d1"}), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(store->AddCodes("Other", {"x0"}), (std::vector<int32_t>{0}));
    EXPECT_EQ(store->AddCodes("Bendshot", {"d2"}), (std::vector<int32_t>{2}));
    EXPECT_TRUE(store->AddCodes("Bendshot", {}).empty());
  }
  auto reopened = OpenStore();
  EXPECT_EQ(reopened->Codes("Bendshot"), (std::vector<CodeDigest>{{0, "d0"}, {1, "d1"}, {2, "d2"}}));
  EXPECT_EQ(reopened->Codes("Other"), (std::vector<CodeDigest>{{0, "x0"}}));
  EXPECT_TRUE(reopened->Codes("Nobody").empty());
}

// The newest campaign is the current one; every change of codes or campaign moves the
// revision the cache watches, and reading does not.
TEST_P(PromoStoreTest, CampaignReplacesTheCurrentOneAndRevisionsTrackChanges) {
  auto store = OpenStore();
  EXPECT_EQ(store->Revision("Bendshot"), 0);
  EXPECT_FALSE(store->CurrentCampaign("Bendshot"));

  store->SetCampaign("Bendshot", GoldAndSkin());
  const int64_t afterCampaign = store->Revision("Bendshot");
  EXPECT_GT(afterCampaign, 0);
  EXPECT_EQ(store->CurrentCampaign("Bendshot"), GoldAndSkin());

  Campaign second{"k2", "2024-06-01T00:00:00Z", {}};
  store->SetCampaign("Bendshot", second);
  EXPECT_EQ(store->CurrentCampaign("Bendshot"), second);
  const int64_t afterSecond = store->Revision("Bendshot");
  EXPECT_GT(afterSecond, afterCampaign);

  store->AddCodes("Bendshot", {"d"});
  EXPECT_GT(store->Revision("Bendshot"), afterSecond);
  const int64_t settled = store->Revision("Bendshot");
  store->Codes("Bendshot");
  store->RecordRedemptions({{"Bendshot", "p", 0, "t"}});
  EXPECT_EQ(store->Revision("Bendshot"), settled);
  EXPECT_EQ(store->Revision("Other"), 0);
}

// One batch: a first report is recorded, the same player and code again is a repeat (also
// within the batch), another player may report the same code, and a code the game does not
// have is refused without a trace.
TEST_P(PromoStoreTest, RecordRedemptionsTellsFirstRepeatedAndUnknownApart) {
  auto store = OpenStore();
  store->AddCodes("Bendshot", {"d0", "d1"});
  store->AddCodes("Other", {"x0", "x1", "x2"});
  const auto outcomes = store->RecordRedemptions({
      {"Bendshot", "Guest_a", 1, "2024-05-01T10:00:00Z"},
      {"Bendshot", "Guest_a", 1, "2024-05-01T10:00:01Z"},
      {"Bendshot", "Guest_b", 1, "2024-05-01T10:00:02Z"},
      {"Bendshot", "Guest_a", 2, "2024-05-01T10:00:03Z"},  // Bendshot has ids 0 and 1 only
      {"Nobody", "Guest_a", 0, "2024-05-01T10:00:04Z"},
  });
  EXPECT_EQ(outcomes,
            (std::vector<RecordOutcome>{RecordOutcome::Recorded, RecordOutcome::Repeated, RecordOutcome::Recorded,
                                        RecordOutcome::UnknownCode, RecordOutcome::UnknownCode}));
  EXPECT_EQ(store->RecordRedemptions({{"Bendshot", "Guest_a", 1, "later"}}),
            (std::vector<RecordOutcome>{RecordOutcome::Repeated}));
  // The first report's time stands.
  EXPECT_EQ(store->Redemptions("Bendshot", std::nullopt, std::nullopt),
            (std::vector<Redemption>{{"Guest_a", 1, "2024-05-01T10:00:00Z"}, {"Guest_b", 1, "2024-05-01T10:00:02Z"}}));
  EXPECT_TRUE(store->Redemptions("Other", std::nullopt, std::nullopt).empty());
}

// PostgreSQL gets a batch's reports together; one it refuses (a name that is not UTF-8, which
// the service's form check never lets through) fails the whole batch, writes none of it, and
// leaves the connection ready for the next.
TEST_P(PromoStoreTest, ABatchWithAReportTheDatabaseRefusesWritesNothing) {
  if (Location().postgresConninfo.empty()) GTEST_SKIP() << "SQLite stores any bytes";
  auto store = OpenStore();
  store->AddCodes("Bendshot", {"d0", "d1"});
  EXPECT_THROW(
      store->RecordRedemptions(
          {{"Bendshot", "Guest_a", 0, "t0"}, {"Bendshot", "Guest_\xff", 1, "t1"}, {"Bendshot", "Guest_b", 1, "t2"}}),
      promo::PromoStoreError);
  EXPECT_TRUE(store->Redemptions("Bendshot", std::nullopt, std::nullopt).empty());
  EXPECT_EQ(store->RecordRedemptions({{"Bendshot", "Guest_a", 0, "t3"}, {"Bendshot", "Guest_a", 0, "t4"}}),
            (std::vector<RecordOutcome>{RecordOutcome::Recorded, RecordOutcome::Repeated}));
}

// All of a game's or one player's records oldest first; with a limit the newest that many.
// Names are compared exactly, whatever bytes they hold.
TEST_P(PromoStoreTest, RedemptionsListByPlayerAndNewestFirstWithALimit) {
  auto store = OpenStore();
  store->AddCodes("Bendshot", {"a", "b", "c", "d"});
  const std::string odd = "Jos\xC3\xA9 '; DROP TABLE promo_codes; --";
  store->RecordRedemptions({{"Bendshot", "Guest_a", 2, "2024-05-01T10:00:02Z"},
                            {"Bendshot", "Guest_a", 0, "2024-05-01T10:00:00Z"},
                            {"Bendshot", odd, 1, "2024-05-01T10:00:01Z"},
                            {"Bendshot", "Guest_a", 3, "2024-05-01T10:00:03Z"},
                            {"Bendshot", "guest_a", 1, "2024-05-01T10:00:04Z"}});
  EXPECT_EQ(store->Redemptions("Bendshot", std::string("Guest_a"), std::nullopt),
            (std::vector<Redemption>{{"Guest_a", 0, "2024-05-01T10:00:00Z"},
                                     {"Guest_a", 2, "2024-05-01T10:00:02Z"},
                                     {"Guest_a", 3, "2024-05-01T10:00:03Z"}}));
  EXPECT_EQ(store->Redemptions("Bendshot", std::string("Guest_a"), 2),
            (std::vector<Redemption>{{"Guest_a", 3, "2024-05-01T10:00:03Z"}, {"Guest_a", 2, "2024-05-01T10:00:02Z"}}));
  EXPECT_EQ(store->Redemptions("Bendshot", odd, std::nullopt),
            (std::vector<Redemption>{{odd, 1, "2024-05-01T10:00:01Z"}}));
  EXPECT_TRUE(store->Redemptions("Bendshot", std::string("Guest_a"), 0).empty());
  EXPECT_EQ(store->Redemptions("Bendshot", std::nullopt, 1),
            (std::vector<Redemption>{{"guest_a", 1, "2024-05-01T10:00:04Z"}}));
  EXPECT_EQ(store->Codes("Bendshot").size(), 4u);
}

// Opening migrates once; a database written by a newer service is refused with a message
// instead of being changed under it.
TEST_P(PromoStoreTest, ReopeningKeepsTheSchemaAndANewerSchemaIsRefused) {
  OpenStore()->AddCodes("Bendshot", {"d"});
  OpenStore();  // second migration pass: nothing to do, nothing lost
  EXPECT_EQ(OpenStore()->Codes("Bendshot").size(), 1u);

  std::unique_ptr<promo::SqlConnection> raw;
  if (!Location().postgresConninfo.empty())
    raw = std::make_unique<promo::PostgresConnection>(Location().postgresConninfo);
  else
    raw = std::make_unique<promo::SqliteConnection>(Location().sqliteFile);
  raw->Execute("UPDATE promo_meta SET value = '99' WHERE name = 'schema_version'");
  raw.reset();
  try {
    OpenStore();
    FAIL() << "a newer schema was accepted";
  } catch (const promo::PromoStoreError& e) {
    EXPECT_NE(std::string(e.what()).find("schema version 99"), std::string::npos) << e.what();
  }
}

// A database of the first schema (written by an older service) is brought up to date with its
// codes and redemptions kept, and answers as before.
TEST_P(PromoStoreTest, AFirstSchemaDatabaseIsMigratedWithItsRedemptions) {
  {
    std::unique_ptr<promo::SqlConnection> raw;
    if (!Location().postgresConninfo.empty())
      raw = std::make_unique<promo::PostgresConnection>(Location().postgresConninfo);
    else
      raw = std::make_unique<promo::SqliteConnection>(Location().sqliteFile);
    raw->Execute(promo::sql::kCreateMeta);
    for (int i = 0; i < promo::sql::kMigrationEnds[0]; ++i) raw->Execute(promo::sql::kMigrations[i]);
    raw->Execute("INSERT INTO promo_meta (name, value) VALUES ('schema_version', '1')");
    raw->Execute(
        "INSERT INTO promo_codes (game, id, digest, created) VALUES ('Bendshot', 0, 'd0', 't'), ('Bendshot', 1, 'd1', "
        "'t')");
    raw->Execute(
        "INSERT INTO promo_redemptions (game, player, code_id, time) VALUES"
        " ('Bendshot', 'Guest_a', 1, '2024-05-01T10:00:02Z'), ('Bendshot', 'Guest_a', 0, '2024-05-01T10:00:01Z')");
  }
  auto store = OpenStore();
  EXPECT_EQ(store->Codes("Bendshot").size(), 2u);
  const std::vector<Redemption> oldestFirst = {{"Guest_a", 0, "2024-05-01T10:00:01Z"},
                                               {"Guest_a", 1, "2024-05-01T10:00:02Z"}};
  EXPECT_EQ(store->Redemptions("Bendshot", std::string("Guest_a"), std::nullopt), oldestFirst);
  EXPECT_EQ(store->Redemptions("Bendshot", std::string("Guest_a"), 1), (std::vector<Redemption>{oldestFirst[1]}));
  EXPECT_EQ(store->RecordRedemptions({{"Bendshot", "Guest_a", 0, "2024-05-01T10:00:03Z"}}),
            (std::vector{promo::RecordOutcome::Repeated}));
  store.reset();
  OpenStore();  // the migrated database opens again as it is
}

// Two processes on one database (the command line beside the service) each see the other's
// writes at once.
TEST_P(PromoStoreTest, TwoStoresOnOneDatabaseSeeEachOthersWrites) {
  auto service = OpenStore();
  auto commandLine = OpenStore();
  const int64_t before = service->Revision("Bendshot");
  commandLine->AddCodes("Bendshot", {"d0"});
  commandLine->SetCampaign("Bendshot", GoldAndSkin());
  EXPECT_GT(service->Revision("Bendshot"), before);
  EXPECT_EQ(service->Codes("Bendshot").size(), 1u);
  EXPECT_EQ(service->CurrentCampaign("Bendshot"), GoldAndSkin());
  EXPECT_EQ(service->AddCodes("Bendshot", {"d1"}), (std::vector<int32_t>{1}));
}

TEST(PromoSqliteStore, FileIsPrivateAndInWalMode) {
  testing_support::TempDir dir;
  const auto file = dir / "nested" / "promo.sqlite3";
  promo::OpenPromoStore({file.string(), ""})->AddCodes("Bendshot", {"d"});
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  promo::SqliteConnection raw(file);
  EXPECT_EQ(raw.Run("PRAGMA journal_mode").rows.at(0).at(0), "wal");
}

// Every folder made for the database is 0700 even under a loose umask; one that was there
// keeps its mode.
TEST(PromoSqliteStore, FoldersMadeForTheDatabaseArePrivate) {
  testing_support::TempDir dir;
  const mode_t old = ::umask(022);
  promo::OpenPromoStore({(dir / "a" / "b" / "c" / "promo.sqlite3").string(), ""});
  ::umask(old);
  for (const auto& folder : {dir / "a", dir / "a" / "b", dir / "a" / "b" / "c"})
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all)
        << folder;
}

// The commands that only read refuse a wrong path or a database without the schema, and
// create nothing.
TEST_P(PromoStoreTest, OpeningForReadingRefusesWhatHoldsNoPromoData) {
  promo::StoreLocation location = Location();
  location.mustExist = true;
  if (GetParam() == "sqlite") {
    const auto missing = Dir() / "typo" / "promo.sqlite3";
    location.sqliteFile = missing.string();
    EXPECT_THROW(promo::OpenPromoStore(location), promo::PromoStoreError);
    EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
    std::ofstream(Dir() / "empty.sqlite3").flush();  // a file, but no schema
    location.sqliteFile = (Dir() / "empty.sqlite3").string();
  }
  EXPECT_THROW(promo::OpenPromoStore(location), promo::PromoStoreError);
  OpenStore()->AddCodes("Bendshot", {"d0"});
  location = Location();
  location.mustExist = true;
  EXPECT_EQ(promo::OpenPromoStore(location)->Codes("Bendshot").size(), 1u);
}

// Reads have connections of their own: while the writer waits for the database's write lock
// (another process holds it), the code table and a player's list are still read at once.
TEST(PromoSqliteStore, ReadsDoNotWaitBehindAWrite) {
  testing_support::TempDir dir;
  const auto file = dir / "promo.sqlite3";
  auto store = promo::OpenPromoStore({file.string(), ""});
  store->AddCodes("Bendshot", {"d0"});
  promo::SqliteConnection other(file);
  other.Execute("BEGIN IMMEDIATE");
  std::thread writer([&] { store->RecordRedemptions({{"Bendshot", "Guest_a", 0, "2024-05-01T12:00:00Z"}}); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the writer is now waiting
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(store->Codes("Bendshot").size(), 1u);
  EXPECT_TRUE(store->Redemptions("Bendshot", std::string("Guest_a"), 10).empty());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  other.Execute("COMMIT");
  writer.join();
  EXPECT_EQ(store->Redemptions("Bendshot", std::string("Guest_a"), 10).size(), 1u);
}

// The writer's checkpoints run beside it: under a steady write load the WAL still starts over
// instead of growing with every commit, and a reader sees each report as soon as its commit
// is flushed, whether it is still in the WAL or already copied into the database. A
// checkpointer that never gets to run (a starved thread on a busy machine) must not let the
// WAL grow either: the writer restarts it itself.
TEST(PromoSqliteStore, CheckpointsKeepTheWalBoundedAndReadersSeeEveryReport) {
  const struct {
    const char* name;
    promo::SqliteConnection::Writer limits;
  } cases[] = {
      {"checkpoints beside the writer", {.checkpointFrames = 50, .restartFrames = 200}},
      {"a checkpointer that never runs", {.checkpointFrames = 1'000'000'000, .restartFrames = 200}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    const auto file = dir / "promo.sqlite3";
    auto first = std::make_shared<std::atomic<bool>>(true);
    promo::SqlPromoStore store(
        [&, first] {
          const bool writer = first->exchange(false);
          return std::make_unique<promo::SqliteConnection>(file, writer,
                                                           writer ? std::optional(c.limits) : std::nullopt);
        },
        {});
    std::vector<std::string> digests(200, "d");
    store.AddCodes("Bendshot", digests);
    constexpr int kBatches = 300, kEach = 20;
    std::uintmax_t largestWal = 0;
    promo::SqliteConnection reader(file, false);
    for (int b = 0; b < kBatches; ++b) {
      std::vector<promo::RedemptionToRecord> batch;
      // Players spread over the key space, as real ones are: each batch dirties many pages.
      for (int i = 0; i < kEach; ++i)
        batch.push_back({"Bendshot", "Guest_" + std::to_string((i * 7919 + b) % 4096) + "_" + std::to_string(b),
                         (b + i) % 200, "2024-05-01T12:00:00Z"});
      ASSERT_EQ(store.WriteRedemptions(batch), std::vector<RecordOutcome>(kEach, RecordOutcome::Recorded));
      store.Flush();
      largestWal = std::max(largestWal, std::filesystem::file_size(file.string() + "-wal"));
      if (b % 50 == 49) {
        ASSERT_EQ(reader.Run("SELECT COUNT(*) FROM promo_redemptions").rows.at(0).at(0),
                  std::to_string((b + 1) * kEach));
      }
    }
    // Unchecked, the WAL holds every frame written: well over 3,000 here.
    const std::uintmax_t frame = 4096 + 24;
    EXPECT_LT(largestWal, 1000 * frame) << "the WAL grew to " << largestWal / frame << " frames";
    EXPECT_EQ(store.Redemptions("Bendshot", std::nullopt, std::nullopt).size(), std::size_t{kBatches * kEach});
  }
}

TEST(PromoSqliteStore, DamagedFileIsAClearError) {
  testing_support::TempDir dir;
  const auto file = dir / "promo.sqlite3";
  std::ofstream(file) << std::string(8192, 'x');
  try {
    promo::OpenPromoStore({file.string(), ""});
    FAIL() << "a damaged file was opened";
  } catch (const promo::PromoStoreError& e) {
    EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
  }
}

TEST(PromoPostgresStore, UnreachableServerIsAClearError) {
  try {
    promo::OpenPromoStore({"", "host=/nonexistent-socket-dir dbname=x connect_timeout=1"});
    FAIL() << "connected to nothing";
  } catch (const promo::PromoStoreError& e) {
    EXPECT_NE(std::string(e.what()).find("cannot connect to PostgreSQL"), std::string::npos) << e.what();
  }
}

}  // namespace
