// The promo service over HTTP, on SQLite and on PostgreSQL: what the game sends, what it gets.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "PromoBackends.h"
#include "system/Crypto.h"
#include "support/TempDir.h"
#include "promo/AccessLog.h"
#include "promo/PromoServer.h"

namespace {

using promo_test::PromoBackendTest;

const std::string kTable = "/FR/PromoCodeTable/APIZorbel.aspx";
const std::string kPlayer = "/FR/PromoCodeTable/PromoCodePlayer.aspx";
const std::string kReport = "/FR/PromoCodeTable/SetPromoPlayer.aspx";
const std::string kForm = "application/x-www-form-urlencoded";

// The body is plain concatenation with no percent-encoding, so callers must pass names free of
// characters such as & and %. The game name is sent twice, as namegame and as NameGame.
std::string TableForm(const std::string& game = "Bendshot") { return "namegame=" + game + "&NameGame=" + game; }
// Promo is sent empty here, since a query names no code. The count caps the list: the default of
// 100 is above what these tests store, and 0 asks for nothing.
std::string PlayerForm(const std::string& player, int count = 100) {
  return "PlayerName=" + player + "&Promo=&count=" + std::to_string(count) + "&namegame=Bendshot&NameGame=Bendshot";
}
std::string ReportForm(const std::string& player, int id) {
  return "PlayerName=" + player + "&Promo=" + std::to_string(id) + "&count=0&namegame=Bendshot&NameGame=Bendshot";
}

// The code table test spells these two rewards out as JSON numbers: the gold as category 1, vc 6,
// vi 0, value 500, and the skin as category 2, vc 0, vi 4, value 1. A change here must be made in
// that literal too.
promo::Campaign GoldAndSkin() {
  return {engine::Md5Hex("spring"),
          "2024-05-01T12:00:00Z",
          {{MetaData::Category::VirtualCurrency, MetaData::VirtualCurrency::Gold, MetaData::TypeItem::none, 500},
           {MetaData::Category::VirtualItem, MetaData::VirtualCurrency::None, MetaData::TypeItem::skin3, 1}}};
}

// Each test starts with three codes and one campaign for Bendshot but no running server, so that
// it can choose its own options before calling StartServer.
class PromoServiceTest : public PromoBackendTest {
 protected:
  void SetUp() override {
    PromoBackendTest::SetUp();
    // A skip raised in the base SetUp only returns from that function. Without this check the code
    // below would go on to open a store on a backend the test was meant to pass over.
    if (IsSkipped()) return;
    store_ = OpenStore();
    // Ids are given out from 0 in this order, so alpha is 0, bravo 1 and charlie 2. Tests rely on
    // 3 being the first id that is unknown.
    store_->AddCodes("Bendshot", {engine::Md5Hex("alpha"), engine::Md5Hex("bravo"), engine::Md5Hex("charlie")});
    store_->SetCampaign("Bendshot", GoldAndSkin());
  }
  void TearDown() override {
    // The pointer is null when the test was skipped or never started a server. Some tests have
    // already stopped it themselves, so Stop must tolerate a second call.
    if (server_) server_->Stop();
  }

  // May be called again to replace the server and client. The new server is built and assigned
  // before it starts, so a test that restarts stops the old one itself first. The store is shared
  // between both, and the log is only borrowed.
  void StartServer(promo::PromoServer::Options options = {}, promo::AccessLog* log = nullptr) {
    server_ = std::make_unique<promo::PromoServer>(*store_, options, log);
    server_->Start();
    // The port is read from the server after Start, so the client is made last.
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
  }

  // Status and body; status -1 when the request did not complete.
  std::pair<int, std::string> Post(const std::string& path, const std::string& body) {
    auto res = client_->Post(path.c_str(), body, kForm.c_str());
    // A pair with -1 equals no expected HTTP status, so a lost connection shows up as a failed
    // comparison rather than a dereference of an empty result.
    if (!res) return {-1, ""};
    return {res->status, res->body};
  }

  // Members are destroyed in reverse order, so the store, which the server was built on, goes
  // last. Keep it declared before the server.
  std::unique_ptr<promo::PromoStore> store_;
  std::unique_ptr<promo::PromoServer> server_;
  std::unique_ptr<httplib::Client> client_;
};
PROMO_ON_EVERY_BACKEND(PromoServiceTest);

// The whole body is compared as text, so field order and spacing count as well as values. Ids
// appear as numbers, and the digest is given in Hash while Pass stays empty.
TEST_P(PromoServiceTest, CodeTableIsTheGamesShapeWithEmptyPasses) {
  StartServer();
  const std::string expected =
      R"({"promoPass":{"pwPromoList":[)"
      R"({"Id":0,"Pass":"","Hash":")" +
      engine::Md5Hex("alpha") +
      R"("},)"
      R"({"Id":1,"Pass":"","Hash":")" +
      engine::Md5Hex("bravo") +
      R"("},)"
      R"({"Id":2,"Pass":"","Hash":")" +
      engine::Md5Hex("charlie") +
      R"("}]},)"
      R"("promoCode":{"promoCodeKey":")" +
      engine::Md5Hex("spring") +
      R"(","dateTime":"2024-05-01T12:00:00Z",)"
      R"("listPromo":[{"category":1,"vc":6,"vi":0,"value":500},{"category":2,"vc":0,"vi":4,"value":1}]}})";
  EXPECT_EQ(Post(kTable, TableForm()), std::make_pair(200, expected));
  // A product with nothing stored gets an empty table, which the game keeps asking about.
  EXPECT_EQ(Post(kTable, TableForm("Other")),
            std::make_pair(200, std::string(R"({"promoPass":{"pwPromoList":[]},"promoCode":{"promoCodeKey":"",)"
                                            R"("dateTime":"","listPromo":[]}})")));
}

TEST_P(PromoServiceTest, ReportsAreRecordedOnceAndListedForTheirPlayer) {
  StartServer();
  EXPECT_EQ(Post(kPlayer, PlayerForm("Guest_a")), std::make_pair(200, std::string(R"({"PlayerList":[]})")));
  EXPECT_EQ(Post(kReport, ReportForm("Guest_a", 1)), std::make_pair(200, std::string("Sccessfull")));
  // A repeat of the same player and code is still status 200; only the doubled word tells it from
  // a first report. The spelling is matched exactly.
  EXPECT_EQ(Post(kReport, ReportForm("Guest_a", 1)), std::make_pair(200, std::string("SccessfullSccessfull")));
  EXPECT_EQ(Post(kReport, ReportForm("Guest_a", 2)), std::make_pair(200, std::string("Sccessfull")));
  // Only ids 0 to 2 exist. An unknown code is refused in the body alone, with the status still
  // 200.
  EXPECT_EQ(Post(kReport, ReportForm("Guest_a", 3)), std::make_pair(200, std::string("FaildServer")));
  // Code 1 was already reported by Guest_a, but repeats are judged by player and code together, so
  // this is a first report.
  EXPECT_EQ(Post(kReport, ReportForm("Guest_b", 1)), std::make_pair(200, std::string("Sccessfull")));

  EXPECT_EQ(Post(kPlayer, PlayerForm("Guest_a")),
            std::make_pair(200, std::string(R"({"PlayerList":[{"Player":"Guest_a","PromoCode":"1"},)"
                                            R"({"Player":"Guest_a","PromoCode":"2"}]})")));
  EXPECT_EQ(Post(kPlayer, PlayerForm("Guest_b")),
            std::make_pair(200, std::string(R"({"PlayerList":[{"Player":"Guest_b","PromoCode":"1"}]})")));
  // Guest_a has two records by now, so the empty list comes from the count of 0.
  EXPECT_EQ(Post(kPlayer, PlayerForm("Guest_a", 0)), std::make_pair(200, std::string(R"({"PlayerList":[]})")));
  // An unknown code leaves no trace.
  const auto all = store_->Redemptions("Bendshot", std::nullopt, std::nullopt);
  // Five reports leave three records: Guest_a with 1 and 2, and Guest_b with 1. The repeat and the
  // unknown code add none.
  ASSERT_EQ(all.size(), 3u);
  for (const auto& r : all) EXPECT_NE(r.codeId, 3);
}

struct Refusal {
  std::string method;
  std::string path;
  std::string body;
  int status;
  std::string text;  // part of the answer
};

// The faulty requests go one after another to the same server. Afterwards nothing may be stored,
// and a correct report must still be recorded.
TEST_P(PromoServiceTest, BadRequestsAreRefusedClearlyAndTheServiceGoesOn) {
  StartServer();
  // Each row breaks one rule. %00 decodes to a zero byte inside the name; the padded body is 22 +
  // 4096 = 4118 bytes, just over the limit; and the path with X in place of the dot would be
  // accepted if the dot were treated as a pattern wildcard.
  const std::vector<Refusal> cases = {
      {"POST", kReport, "PlayerName=Guest_a&Promo=x&namegame=Bendshot", 400, "Promo must be"},
      {"POST", kReport, "PlayerName=Guest%00a&Promo=1&namegame=Bendshot", 400, "PlayerName must be"},
      {"POST", kPlayer, "PlayerName=Guest_a&namegame=Bend/shot", 400, "namegame must be"},
      {"POST", kTable, "namegame=%G0", 400, "percent escape"},
      {"POST", kTable, "namegame=Bendshot&pad=" + std::string(4096, 'x'), 413, "larger than 4096"},
      {"POST", "/FR/PromoCodeTable/Other.aspx", TableForm(), 404, "not found"},
      {"POST", "/FR/PromoCodeTable/APIZorbelXaspx", TableForm(), 404, "not found"},
      {"GET", kTable, "", 405, "form posts"},
  };
  for (const auto& c : cases) {
    auto res = c.method == "GET" ? client_->Get(c.path.c_str()) : client_->Post(c.path.c_str(), c.body, kForm.c_str());
    // Ends the test when no answer came, because the lines below read through the result.
    ASSERT_TRUE(res) << c.path;
    // Only the first 60 characters are printed, which keeps the padded body out of the failure
    // message.
    EXPECT_EQ(res->status, c.status) << c.path << " " << c.body.substr(0, 60);
    EXPECT_NE(res->body.find(c.text), std::string::npos) << c.path << " -> " << res->body;
  }
  EXPECT_TRUE(store_->Redemptions("Bendshot", std::nullopt, std::nullopt).empty());
  EXPECT_EQ(Post(kReport, ReportForm("Guest_a", 0)).second, "Sccessfull");
}

// The fourth report comes from another player but the same address, so its refusal shows that the
// allowance is counted per address and not per name.
TEST_P(PromoServiceTest, ReportsBeyondTheBurstOfOneAddressAreRefused) {
  promo::PromoServer::Options options;
  options.service.reportBurst = 3;
  // At this rate one report is earned back in 1000 seconds, so nothing refills while the test runs
  // and exactly the burst of 3 gets through.
  options.service.reportsPerSecond = 0.001;
  StartServer(options);
  for (int id = 0; id < 3; ++id) EXPECT_EQ(Post(kReport, ReportForm("Guest_a", id)).first, 200);
  // Posted directly because the Post helper returns only status and body, and the Retry-After
  // header is checked too.
  auto res = client_->Post(kReport.c_str(), ReportForm("Guest_b", 0), kForm.c_str());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 429);
  EXPECT_EQ(res->body, "FaildServer");
  EXPECT_TRUE(res->has_header("Retry-After"));
  EXPECT_EQ(store_->Redemptions("Bendshot", std::string("Guest_b"), std::nullopt).size(), 0u);
  // Queries are not limited.
  EXPECT_EQ(Post(kPlayer, PlayerForm("Guest_a")).first, 200);
}

// The table is served from memory; a change made through another store (the command line) is
// picked up once the cache looks again, and at once when this process says it changed.
TEST_P(PromoServiceTest, CodeTableCacheFollowsChangesMadeElsewhere) {
  promo::PromoServer::Options options;
  // An hour never runs out during the test, so the old answer below must come from the cache and
  // the new one from the TablesChanged call.
  options.service.cacheRecheck = std::chrono::hours(1);
  StartServer(options);
  const std::string before = Post(kTable, TableForm()).second;
  auto commandLine = OpenStore();
  commandLine->AddCodes("Bendshot", {engine::Md5Hex("delta")});
  EXPECT_EQ(Post(kTable, TableForm()).second, before);  // within the recheck interval
  server_->Service().TablesChanged();
  const std::string after = Post(kTable, TableForm()).second;
  EXPECT_NE(after.find(engine::Md5Hex("delta")), std::string::npos);
  // Stopped explicitly because StartServer builds the next server while this one is still held.
  server_->Stop();

  // With no interval, the cache looks at the store's state on each request, so no TablesChanged
  // call is needed for the next change.
  options.service.cacheRecheck = std::chrono::milliseconds(0);
  StartServer(options);
  // Fills the new server's cache first. Otherwise the date below could come from a first load and
  // prove nothing about rechecking.
  Post(kTable, TableForm());
  commandLine->SetCampaign("Bendshot", {"", "2025-01-01T00:00:00Z", {}});
  EXPECT_NE(Post(kTable, TableForm()).second.find("2025-01-01T00:00:00Z"), std::string::npos);
}

// Several instances on one database (behind the nginx in front): a campaign changed through
// one is answered by every other within the cache's one-second recheck.
TEST_P(PromoServiceTest, EveryInstanceAnswersACampaignChangeWithinASecond) {
  StartServer();
  auto otherStore = OpenStore();
  promo::PromoServer other(*otherStore, {});
  other.Start();
  httplib::Client otherClient("127.0.0.1", other.Port());
  // A failed request gives an empty string, which holds no date, so the waiting loop below simply
  // asks again.
  const auto table = [&](httplib::Client& c) {
    auto res = c.Post(kTable.c_str(), TableForm(), kForm.c_str());
    return res ? res->body : std::string();
  };
  ASSERT_EQ(table(*client_), table(otherClient));  // both have it cached now

  store_->SetCampaign("Bendshot", {"", "2031-01-01T00:00:00Z", {}});
  // Only this instance is told of the change; the other has to find it through its own recheck.
  server_->Service().TablesChanged();
  const auto changed = std::chrono::steady_clock::now();
  EXPECT_NE(table(*client_).find("2031-01-01T00:00:00Z"), std::string::npos) << "the instance that made it";
  // Asks every 20 ms until the new date shows. The 5 second bound keeps a server that never
  // notices from hanging the test, and the time check below then fails it.
  while (table(otherClient).find("2031-01-01T00:00:00Z") == std::string::npos &&
         std::chrono::steady_clock::now() - changed < std::chrono::seconds(5))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The recheck is 1 s; the rest allows for a slow, shared test machine.
  EXPECT_LT(std::chrono::steady_clock::now() - changed, std::chrono::milliseconds(1300));
  other.Stop();
}

// Stopping while reports are in flight: every report that got "Sccessfull" is stored, and
// the ones that did not get an answer are not half-written.
TEST_P(PromoServiceTest, StoppingLosesNoAnsweredReport) {
  promo::PromoServer::Options options;
  // All clients share one address and may send 8 * 200 = 1600 reports, so the burst is set far
  // above that to keep 429 answers out.
  options.service.reportBurst = 1e6;
  StartServer(options);
  // These take ids 3 to 202 after the three from SetUp, so every id from 0 to 199 sent below
  // exists. The equal digests do not matter, as reports name codes by id.
  store_->AddCodes("Bendshot", std::vector<std::string>(200, "d"));
  std::atomic<int> answered{0}, finished{0};
  std::vector<std::thread> clients;
  std::mutex mutex;
  std::vector<std::pair<std::string, int>> acknowledged;
  for (int t = 0; t < 8; ++t) {
    // The thread number is captured by value because the loop changes it. The rest is captured by
    // reference, which holds because all threads are joined before those locals go away.
    clients.emplace_back([&, t] {
      httplib::Client client("127.0.0.1", server_->Port());
      for (int id = 0; id < 200; ++id) {
        const std::string player = "Guest_" + std::to_string(t);
        auto res = client.Post(kReport.c_str(), ReportForm(player, id), kForm.c_str());
        // No answer means the stop has reached this client. The report may or may not be stored,
        // so it is not counted as acknowledged.
        if (!res) break;
        if (res->status == 200 && res->body == "Sccessfull") {
          std::lock_guard lock(mutex);
          acknowledged.emplace_back(player, id);
        }
        ++answered;
      }
      ++finished;
    });
  }
  // Stop once reports are flowing; a server that answers none must fail the test, not hang it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The finished count ends the wait early if every client has already given up or sent all its
  // reports.
  while (answered < 50 && finished < 8 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Stop comes before the joins so that it lands while clients are still sending; their next post
  // then fails and ends their loops.
  server_->Stop();
  for (auto& c : clients) c.join();
  ASSERT_GE(answered, 50) << "the clients got too few answers before the stop";
  // Read through a newly opened store, so the records are seen to be in the database and not just
  // held by the one the server used.
  const auto stored = OpenStore()->Redemptions("Bendshot", std::nullopt, std::nullopt);
  // More may be stored than acknowledged, since a report can be written and its answer then lost
  // to the stop.
  EXPECT_GE(stored.size(), acknowledged.size());
  for (const auto& [player, id] : acknowledged) {
    const bool found = std::any_of(stored.begin(), stored.end(),
                                   [&](const promo::Redemption& r) { return r.player == player && r.codeId == id; });
    EXPECT_TRUE(found) << player << " " << id;
  }
}

// A person reading the access log sees what happened and to which (pseudonymous) player,
// never the name itself.
TEST_P(PromoServiceTest, AccessLogShowsRequestsWithoutPlayerNames) {
  const auto file = Dir() / "access.log";
  promo::AccessLog log(file.string());
  StartServer({}, &log);
  Post(kReport, ReportForm("Guest_secret", 1));
  Post(kPlayer, PlayerForm("Guest_secret"));
  // A malformed escape, sent to leave a refused request in the log for the 400 check.
  Post(kTable, "namegame=%zz");
  // The server stops before the log closes, so no request is still writing to it, and the file is
  // read only after that.
  server_->Stop();
  log.Close();
  std::stringstream text;
  text << std::ifstream(file).rdbuf();
  const std::string lines = text.str();
  EXPECT_EQ(lines.find("Guest_secret"), std::string::npos) << lines;
  EXPECT_NE(lines.find("POST " + kReport + " 200"), std::string::npos) << lines;
  // The alias comes from the same log object that wrote the lines, so the test need not know how
  // it is formed.
  EXPECT_NE(lines.find("player=" + log.Pseudonym("Guest_secret") + " code=1 recorded"), std::string::npos) << lines;
  EXPECT_NE(lines.find("400"), std::string::npos) << lines;
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// A store that fails: every answer is a status the game ignores, and the service stays up.
class FailingStore : public promo::PromoStore {
 public:
  // Marked noreturn so the overrides with a return value can end in this call without a return
  // statement.
  [[noreturn]] static void Fail() { throw promo::PromoStoreError("database is down"); }
  std::vector<int32_t> AddCodes(const std::string&, const std::vector<std::string>&) override { Fail(); }
  std::vector<promo::CodeDigest> Codes(const std::string&) override { Fail(); }
  void SetCampaign(const std::string&, const promo::Campaign&) override { Fail(); }
  std::optional<promo::Campaign> CurrentCampaign(const std::string&) override { Fail(); }
  std::vector<promo::RecordOutcome> RecordRedemptions(const std::vector<promo::RedemptionToRecord>&) override {
    Fail();
  }
  std::vector<promo::Redemption> Redemptions(const std::string&, const std::optional<std::string>&,
                                             std::optional<int32_t>) override {
    Fail();
  }
  int64_t Revision(const std::string&) override { Fail(); }
  std::string Describe() const override { return "failing"; }
};

// Calls the service directly, without HTTP. The store's exception must not escape from any of the
// three calls. The code table fails as well, because this service has not built one it could fall
// back on.
TEST(PromoServiceFailures, ADatabaseFailureIsAnsweredFaildServer) {
  FailingStore store;
  promo::PromoService service(store, {});
  for (const auto& answer : {service.CodeTable(TableForm()), service.PlayerRedemptions(PlayerForm("p"), "127.0.0.1"),
                             service.ReportRedemption(ReportForm("p", 1), "127.0.0.1")}) {
    EXPECT_EQ(answer.status, 503);
    EXPECT_EQ(*answer.body, "FaildServer");
  }
}

}  // namespace

namespace {

// A real store that can be told the database went away.
class OutageStore : public FailingStore {
 public:
  explicit OutageStore(promo::PromoStore& real) : real_(real) {}
  std::atomic<bool> down{false};
  std::vector<promo::CodeDigest> Codes(const std::string& g) override {
    if (down) Fail();
    return real_.Codes(g);
  }
  std::optional<promo::Campaign> CurrentCampaign(const std::string& g) override {
    if (down) Fail();
    return real_.CurrentCampaign(g);
  }
  int64_t Revision(const std::string& g) override {
    if (down) Fail();
    return real_.Revision(g);
  }
  std::vector<promo::RecordOutcome> RecordRedemptions(const std::vector<promo::RedemptionToRecord>& b) override {
    if (down) Fail();
    return real_.RecordRedemptions(b);
  }

 private:
  // Borrowed, not owned: the real store must outlive this one.
  promo::PromoStore& real_;
};

// While the database is down the last code table built is still served (players can still
// redeem), a report is 503 "FaildServer", and once it is back a change is seen again.
TEST(PromoServiceFailures, DuringAnOutageTheLastCodeTableIsStillServed) {
  // Declared first so that the folder is removed last, after the service and stores using it are
  // gone.
  testing_support::TempDir dir;
  auto real = promo::OpenPromoStore({(dir / "promo.sqlite3").string(), ""});
  real->AddCodes("Bendshot", {engine::Md5Hex("alpha")});
  OutageStore store(*real);
  // Without an interval each request goes to the store, so the outage is met at once. A longer one
  // would let the cache hide it.
  promo::PromoService service(store, {.cacheRecheck = std::chrono::milliseconds(0)});
  const auto before = service.CodeTable(TableForm());
  ASSERT_EQ(before.status, 200);
  // The answer is one shared buffer, not a copy per request.
  EXPECT_EQ(service.CodeTable(TableForm()).body.get(), before.body.get());

  store.down = true;
  // Asked several times because a failed recheck must leave the kept table in place for the next
  // request too.
  for (int i = 0; i < 3; ++i) {
    const auto during = service.CodeTable(TableForm());
    EXPECT_EQ(during.status, 200);
    EXPECT_EQ(*during.body, *before.body);
  }
  // A report has no such fallback: it must reach the database, so the player gets an error status
  // instead of a false success.
  EXPECT_EQ(service.ReportRedemption(ReportForm("p", 0), "127.0.0.1").status, 503);
  // A game never served before has nothing to fall back on.
  EXPECT_EQ(service.CodeTable(TableForm("Other")).status, 503);

  store.down = false;
  // Added only after the outage ends, so finding bravo proves that the service reads the store
  // again and is not still serving the kept table.
  real->AddCodes("Bendshot", {engine::Md5Hex("bravo")});
  EXPECT_NE(service.CodeTable(TableForm()).body->find(engine::Md5Hex("bravo")), std::string::npos);
}

}  // namespace
