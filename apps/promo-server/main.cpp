// bendshot-promo-server: the promo service the game fetches its code table from, and the
// commands that fill it (codes, campaign) and read what players redeemed.

#include <fcntl.h>
#include <openssl/rand.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "system/Log.h"
#include "promo/AccessLog.h"
#include "promo/PromoAnswers.h"
#include "promo/PromoCodes.h"
#include "promo/PromoForm.h"
#include "promo/PromoServer.h"
#include "promo/PromoStore.h"

namespace {

using Json = nlohmann::ordered_json;

// Every subcommand says where the data is.
struct Where {
  std::string db;
  std::string postgres;
};

// The subcommands all bind the same Where, which works because just one of them runs per call.
// Naming both databases is refused while parsing.
void AddWhere(CLI::App& cmd, Where& where) {
  auto* db = cmd.add_option("--db", where.db, "SQLite file (default: " + promo::DefaultPromoDatabase() + ")");
  auto* pg = cmd.add_option("--postgres", where.postgres, "PostgreSQL connection string (libpq keywords or URI)");
  db->excludes(pg);
}

// `mustExist` for the commands that only read: a mistyped path is an error, not a new database.
std::unique_ptr<promo::PromoStore> Open(const Where& where, bool mustExist = false) {
  // The braces fill the fields by position: file, connection string, then whether the database has
  // to exist.
  return promo::OpenPromoStore({where.db, where.postgres, mustExist});
}

// ValidationError is a kind of ParseError, so a bad name found after parsing still ends as a usage
// error with exit code 2.
void CheckGame(const std::string& game) {
  if (!promo::IsValidGameName(game))
    throw CLI::ValidationError("--game", "must be 1 to 64 letters, digits, spaces, '.', '_' or '-'");
}

// "127.0.0.1:8080", "[::1]:0", ":8080" (every address).
bool SplitListen(const std::string& text, std::string& host, int& port) {
  // The last colon separates the port, so the colons inside an IPv6 address do no harm: "[::1]:0"
  // gives host "::1" and port 0. On a false return `host` may already have been changed.
  const auto colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host.empty()) host = "0.0.0.0";
  const std::string digits = text.substr(colon + 1);
  // Five digits at most keep std::stoi from overflowing or throwing; a value such as 99999 gets
  // through here and is refused by the range check below.
  if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  port = std::stoi(digits);
  return port <= 65535;
}

// Each connection is a file descriptor; the usual soft limit of 1024 would refuse clients long
// before the connection cap does.
void RaiseFileLimit(std::size_t connections) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  // Leaves 256 descriptors for uses other than connections, but cannot go above the hard limit.
  // For 10000 connections it asks for 10256; under a hard limit of 4096 it gets 4096 and the
  // warning follows, since 4096 is below 10064.
  const rlim_t wanted = std::min<rlim_t>(limit.rlim_max, static_cast<rlim_t>(connections) + 256);
  // Only ever raises the soft limit; a higher one that is already set stays.
  if (limit.rlim_cur < wanted) {
    limit.rlim_cur = wanted;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  // Read again because setrlimit may have failed; the warning must rest on the limit in force.
  getrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_cur < static_cast<rlim_t>(connections) + 64)
    std::cerr << "bendshot-promo-server: warning: " << limit.rlim_cur
              << " open files allowed, fewer than --max-connections " << connections << std::endl;
}

// Works on a copy of the options, since the host and port come out of `listen`. The order matters:
// signals are blocked before any thread starts, and the store and log are created before the
// server that uses them, so they are also destroyed after it.
int Serve(const Where& where, const std::string& listen, const promo::PromoServer::Options& base,
          const std::string& accessLog) {
  promo::PromoServer::Options options = base;
  if (!SplitListen(listen, options.host, options.port))
    throw CLI::ValidationError("--listen", "must be ADDR:PORT, for example 127.0.0.1:8080 (port 0: a free one)");

  // SIGTERM and SIGINT are taken by one thread that stops the server; every other thread
  // (the workers start later and inherit this mask) leaves them alone.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // A client that hangs up mid-answer must not end the process.
  signal(SIGPIPE, SIG_IGN);

  RaiseFileLimit(options.limits.connections);
  auto store = Open(where);
  std::unique_ptr<promo::AccessLog> log;
  // "off" leaves the pointer empty and the server gets a null log. Other text is a file path, so a
  // file really called off has to be given as ./off.
  if (accessLog == "-")
    log = std::make_unique<promo::AccessLog>(stderr);
  else if (accessLog != "off")
    log = std::make_unique<promo::AccessLog>(accessLog);
  promo::PromoServer server(*store, options, log.get());
  // The address goes to standard output only once Bind() has returned, and it is flushed, so a
  // program that started the server can wait for that line. The details go to standard error and
  // stay out of its way.
  server.Bind();
  std::cout << "listening on " << server.Url() << std::endl;
  std::cerr << "bendshot-promo-server: " << store->Describe() << ", base " << options.base << ", "
            << (options.threads > 0 ? std::to_string(options.threads) : "one per core") << " event threads, "
            << options.storeThreads << " store threads" << std::endl;

  // A blocked signal stays pending, so one that arrived before this thread existed is still picked
  // up by sigwait. Stop() runs in an ordinary thread and not in a signal handler, so it is not
  // bound to the few calls a handler may make.
  std::thread stopper([&] {
    int received = 0;
    sigwait(&stopSignals, &received);
    server.Stop();
  });
  // Blocks until the server has stopped. If it ends by itself, the stopper is woken afterwards and
  // calls Stop() on a server whose Run() has already returned, so Stop() has to allow that.
  server.Run();
  // Run() also ends without a signal if the listening socket fails; wake the stopper then.
  pthread_kill(stopper.native_handle(), SIGTERM);
  // The stopper uses `stopSignals` and `server`, both locals here, so it must be finished before
  // this function returns.
  stopper.join();
  if (log) log->Close();
  std::cerr << "bendshot-promo-server: stopped; every answered report is stored" << std::endl;
  return 0;
}

// Creates the output file first, then stores the digests, then writes the plain codes. A path that
// cannot be used therefore fails before the store has handed out any ids.
int Codes(const Where& where, const std::string& game, int count, const std::string& out, int length) {
  CheckGame(game);
  // At least one code also means that `ids.front()` and `ids.back()` below have something to refer
  // to.
  if (count < 1 || count > 100000) throw CLI::ValidationError("--count", "must be 1 to 100000");
  const std::vector<std::string> codes =
      promo::NewPromoCodes(static_cast<std::size_t>(count), static_cast<std::size_t>(length));
  // The plain codes exist only in this file: never overwrite an earlier one, and make it
  // private before anything is in it.
  const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0)
    throw std::runtime_error(out + ": " + std::strerror(errno) +
                             (errno == EEXIST ? " (codes are written once; choose a new file)" : ""));
  std::vector<int32_t> ids;
  try {
    auto store = Open(where);
    std::vector<std::string> digests;
    // The store is given digests only, in the order of `codes`; the ids are matched to the codes
    // by that position later.
    for (const std::string& code : codes) digests.push_back(promo::PromoCodeDigest(code));
    ids = store->AddCodes(game, digests);
  } catch (...) {
    ::close(fd);
    // Without this the empty file would stay behind, and O_EXCL would refuse the same name on the
    // next try.
    std::filesystem::remove(out);
    throw;
  }
  Json list = Json::array();
  for (std::size_t i = 0; i < codes.size(); ++i) {
    // The ordered JSON type keeps the fields in the order they are added, Id before Pass.
    Json entry = Json::object();
    entry["Id"] = ids[i];
    entry["Pass"] = codes[i];
    list.push_back(std::move(entry));
  }
  Json file = Json::object();
  file["pwPromoList"] = std::move(list);
  const std::string text = file.dump() + "\n";
  // A short write counts as a failure, and fsync must succeed before success is reported. By now
  // the digests are stored and are not taken back, so the error names the range of ids whose codes
  // are lost.
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written)
    throw std::runtime_error("the codes " + std::to_string(ids.front()) + " to " + std::to_string(ids.back()) +
                             " are stored but " + out + " could not be written: they cannot be given out");
  std::cout << "codes " << ids.front() << " to " << ids.back() << " of " << game << " written to " << out << "\n";
  return 0;
}

// `key` is taken by value because a missing one is filled in here. Nothing reaches the store until
// all rewards have been parsed and counted.
int SetCampaign(const Where& where, const std::string& game, const std::vector<std::string>& rewards,
                std::optional<std::string> key) {
  CheckGame(game);
  promo::Campaign campaign;
  for (const std::string& option : rewards) {
    try {
      // Rewards are appended in command-line order, which is their slot order.
      campaign.rewards.push_back(promo::ParseRewardOption(option));
    } catch (const std::invalid_argument& e) {
      // Rethrown as a usage error, so a mistyped reward ends with exit code 2 and not 1.
      throw CLI::ValidationError("--reward", e.what());
    }
  }
  if (campaign.rewards.size() > 8) throw CLI::ValidationError("--reward", "a campaign has at most 8 rewards");
  if (!key) {
    unsigned char bytes[16];
    // Any result but 1 stops the command; there is no fallback to a weaker source of random bytes.
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("the cryptographic random source failed");
    static constexpr char kHex[] = "0123456789abcdef";
    key.emplace();
    // The high half of each byte comes first: 0x3f becomes "3f". Sixteen bytes make a key of 32
    // characters, which is not printed anywhere.
    for (unsigned char b : bytes) key->push_back(kHex[b >> 4]), key->push_back(kHex[b & 15]);
  }
  // The game carries the key's digest, never the key (the way its own campaign tool does).
  campaign.keyDigest = promo::PromoCodeDigest(*key);
  // Taken once, so the time printed below is the one that was stored.
  campaign.dateTime = promo::UtcNow();
  Open(where)->SetCampaign(game, campaign);
  std::cout << "campaign of " << game << " set at " << campaign.dateTime << ": "
            << promo::RewardListJson(campaign.rewards) << "\n";
  return 0;
}

int ListRedemptions(const Where& where, const std::string& game, const std::optional<std::string>& player) {
  CheckGame(game);
  // Checked before the database is opened, so a bad name is reported even if the path is wrong
  // too.
  if (player && !promo::IsValidPlayerName(*player))
    throw CLI::ValidationError("--player", "must be 1 to 64 bytes of UTF-8 text without control characters");
  for (const promo::Redemption& r : Open(where, true)->Redemptions(game, player, std::nullopt)) {
    Json line = Json::object();
    line["player"] = r.player;
    line["id"] = r.codeId;
    line["time"] = r.time;
    // An indent of -1 keeps each record on a single line. The replace handler puts a substitute
    // character in place of invalid UTF-8, where the default would throw and cut the list short.
    std::cout << line.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
  }
  return 0;
}

}  // namespace

// Binds the options to local variables, parses once and runs the chosen subcommand. The exit code
// is 0 on success or help, 2 for a usage error and 1 when the work itself fails.
int main(int argc, char** argv) {
  engine::Log::SetStderr(true);
  CLI::App app{"Bendshot promo service: serves the game's promo code table and records redemptions"};
  app.require_subcommand(1);

  Where where;
  CLI::App* serve = app.add_subcommand("serve", "Answer the game's promo requests");
  std::string listen = "127.0.0.1:8080";
  std::string accessLog = "-";
  // The options write straight into this object, and capture_default_str() copies the value held
  // at that moment into the help, so a default has to be set before its option is added.
  promo::PromoServer::Options options;
  AddWhere(*serve, where);
  serve->add_option("--listen", listen, "ADDR:PORT to listen on; port 0 picks a free one")->capture_default_str();
  serve->add_option("--base", options.base, "path the game's addresses start with")->capture_default_str();
  serve->add_option("--threads", options.threads, "event threads serving every connection; 0: one per core")
      ->check(CLI::Range(0, 1024))
      ->capture_default_str();
  serve->add_option("--store-threads", options.storeThreads, "requests that may wait on the database at once")
      ->check(CLI::Range(1, 1024))
      ->capture_default_str();
  // A reference and not a copy: what the options and the timeout conversion write through it is in
  // `options` when Serve() gets it.
  promo::PromoServer::Limits& limits = options.limits;
  serve->add_option("--max-header-bytes", limits.headerBytes, "request line and headers together (431 above)")
      ->check(CLI::Range(std::size_t{256}, std::size_t{1} << 20))
      ->capture_default_str();
  serve->add_option("--max-headers", limits.headerCount, "header lines in one request (431 above)")
      ->check(CLI::Range(std::size_t{4}, std::size_t{10000}))
      ->capture_default_str();
  serve->add_option("--max-uri-bytes", limits.uriBytes, "length of the requested address (414 above)")
      ->check(CLI::Range(std::size_t{64}, std::size_t{1} << 20))
      ->capture_default_str();
  serve->add_option("--max-connections", limits.connections, "connections open at once (503 above)")
      ->check(CLI::Range(std::size_t{1}, std::size_t{1} << 22))
      ->capture_default_str();
  serve
      ->add_option("--max-connections-per-address", limits.connectionsPerAddress,
                   "connections open at once from one client address (503 above)")
      ->check(CLI::Range(std::size_t{1}, std::size_t{1} << 22))
      ->capture_default_str();
  // Held as plain seconds so that fractions can be typed; they become milliseconds only after
  // parsing, when the final values are known.
  double requestSeconds = 5, idleSeconds = 5;
  serve->add_option("--request-timeout", requestSeconds, "seconds from a request's first byte to its last (408 after)")
      ->check(CLI::Range(0.05, 3600.0))
      ->capture_default_str();
  serve->add_option("--idle-timeout", idleSeconds, "seconds a connection may wait for its next request")
      ->check(CLI::Range(0.05, 3600.0))
      ->capture_default_str();
  serve->add_option("--trusted-proxy", options.trustedProxies,
                    "address of a proxy in front whose X-Forwarded-For names the client (repeatable)");
  serve->add_option("--cors-origin", options.corsOrigins,
                    "origin of a web page that may call the service from a browser, e.g. https://play.example, "
                    "or * for any (repeatable)");
  serve->add_option("--access-log", accessLog, "FILE, - (standard error) or off")->capture_default_str();
  serve
      ->add_option("--reports-per-second", options.service.reportsPerSecond, "reports one address may send, on average")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  serve->add_option("--report-burst", options.service.reportBurst, "reports one address may send at once")
      ->check(CLI::Range(1.0, 1e6))
      ->capture_default_str();

  CLI::App* codes = app.add_subcommand("codes", "Make new codes: digests stored, plain codes written once to FILE");
  // Shared by the three subcommands that need a game name.
  std::string game;
  int count = 0;
  std::string out;
  // The range check below keeps this positive, which the conversion to an unsigned size in Codes()
  // relies on.
  int length = static_cast<int>(promo::kDefaultCodeLength);
  AddWhere(*codes, where);
  codes->add_option("--game", game, "product name the game sends")->required();
  codes->add_option("--count", count, "how many codes")->required();
  codes->add_option("--out", out, "new file for the plain codes (mode 0600)")->required();
  codes->add_option("--length", length, "characters per code")
      ->check(CLI::Range(static_cast<int>(promo::kMinCodeLength), static_cast<int>(promo::kMaxCodeLength)))
      ->capture_default_str();

  CLI::App* campaign = app.add_subcommand("campaign", "Set the current campaign: what every code pays");
  std::vector<std::string> rewards;
  // Stays empty unless --key is given, and that is what makes SetCampaign() draw a random key.
  std::optional<std::string> key;
  AddWhere(*campaign, where);
  campaign->add_option("--game", game, "product name the game sends")->required();
  campaign->add_option("--reward", rewards, "gold:AMOUNT or item:NAME (skin3, ball7), in slot order")->required();
  campaign->add_option("--key", key, "campaign key (default: a random one); only its digest is kept");

  CLI::App* redemptions = app.add_subcommand("redemptions", "List redemptions as JSON lines");
  // Empty means no filter: the redemptions of all players of the game are listed.
  std::optional<std::string> player;
  AddWhere(*redemptions, where);
  redemptions->add_option("--game", game, "product name the game sends")->required();
  redemptions->add_option("--player", player, "only this player's");

  // The commands run inside the try as well, because they throw ValidationError for checks made
  // after parsing and should end like the parser's own errors.
  try {
    app.parse(argc, argv);
    if (serve->parsed()) {
      // The cast drops anything finer than a millisecond: 2.5 s becomes 2500 ms.
      limits.requestDeadline = std::chrono::milliseconds(static_cast<int64_t>(requestSeconds * 1000));
      limits.idleTimeout = std::chrono::milliseconds(static_cast<int64_t>(idleSeconds * 1000));
      return Serve(where, listen, options, accessLog);
    }
    if (codes->parsed()) return Codes(where, game, count, out, length);
    if (campaign->parsed()) return SetCampaign(where, game, rewards, key);
    if (redemptions->parsed()) return ListRedemptions(where, game, player);
  } catch (const CLI::ParseError& e) {
    // A request for help arrives as a ParseError too, with exit code 0. app.exit() prints the
    // text, and its various error codes are reduced to 2. This handler must stay ahead of the
    // general one, since ParseError is also a std::exception.
    return app.exit(e) == 0 ? 0 : 2;
  } catch (const std::exception& e) {
    std::cerr << "bendshot-promo-server: " << e.what() << std::endl;
    return 1;
  }
  return 2;
}
