#pragma once
// A private PostgreSQL cluster for the promo store tests: initdb into a temporary folder, the
// server listening only on a Unix socket in that folder, stopped and removed when the test
// program ends. Started on first use, once per test program. When the server programs are not
// installed (or cannot start here) tests ask Skipped() for the reason and skip.
//
// PostgreSQL refuses to run as root, so under root (CI) the cluster runs as the "postgres"
// account the server package creates, or "nobody".

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "promo/PostgresConnection.h"

namespace promo_test {

class PostgresCluster {
 public:
  // The shared cluster, or nothing with the reason in `why`.
  static PostgresCluster* Shared(std::string& why) {
    static std::string reason;
    static std::unique_ptr<PostgresCluster> cluster = [] {
      auto c = std::unique_ptr<PostgresCluster>(new PostgresCluster());
      reason = c->Start();
      if (!reason.empty()) c.reset();
      return c;
    }();
    why = reason;
    return cluster.get();
  }

  ~PostgresCluster() {
    if (started_) Run({bin_ / "pg_ctl", "-D", (dir_ / "data").string(), "-m", "immediate", "-w", "stop"});
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

  // A connection string into a new, empty schema of its own, so tests never see each other.
  std::string FreshSchema() {
    static std::atomic<int> counter{0};
    const std::string schema = "t" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    promo::PostgresConnection(Conninfo("")).Execute("CREATE SCHEMA " + schema);
    return Conninfo(schema);
  }

 private:
  PostgresCluster() = default;

  std::string Conninfo(const std::string& schema) const {
    std::string text = "host=" + dir_.string() + " dbname=postgres user=bendshot connect_timeout=5";
    if (!schema.empty()) text += " options='-c search_path=" + schema + "'";
    return text;
  }

  static std::optional<std::filesystem::path> FindBinaries() {
    std::vector<std::filesystem::path> candidates;
    if (const char* path = getenv("PATH")) {
      std::stringstream list(path);
      for (std::string dir; std::getline(list, dir, ':');)
        if (!dir.empty()) candidates.emplace_back(dir);
    }
    std::error_code ec;
    std::vector<std::filesystem::path> versions;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
      versions.push_back(entry.path() / "bin");
    std::sort(versions.rbegin(), versions.rend());
    candidates.insert(candidates.end(), versions.begin(), versions.end());
    for (const auto& dir : candidates)
      if (access((dir / "initdb").c_str(), X_OK) == 0 && access((dir / "pg_ctl").c_str(), X_OK) == 0) {
        // /usr/local/bin may hold links; the real folder has the server beside them.
        return std::filesystem::canonical(dir / "initdb", ec).parent_path();
      }
    return std::nullopt;
  }

  // Runs a program (as the cluster's owner), its output into the cluster's log; true on exit 0.
  bool Run(const std::vector<std::string>& args) const {
    const std::string logFile = (dir_ / "commands.log").string();
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
      const int fd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (fd >= 0) dup2(fd, 1), dup2(fd, 2);
      if (owner_) {
        if (setgroups(0, nullptr) != 0 || setgid(owner_->second) != 0 || setuid(owner_->first) != 0) _exit(126);
      }
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  std::string Start() {
    const auto bin = FindBinaries();
    if (!bin)
      return "PostgreSQL server programs (initdb, pg_ctl) are not installed; scripts/install-deps installs them";
    bin_ = *bin;
    std::string pattern = "/tmp/bendshot-pg-XXXXXX";  // short: a socket path has at most 107 bytes
    if (!mkdtemp(pattern.data())) return "cannot make a temporary folder for PostgreSQL";
    dir_ = pattern;
    if (geteuid() == 0) {
      const passwd* user = getpwnam("postgres");
      if (!user) user = getpwnam("nobody");
      if (!user) return "running as root and there is no postgres or nobody account to run PostgreSQL as";
      owner_ = std::make_pair(user->pw_uid, user->pw_gid);
      if (chown(dir_.c_str(), user->pw_uid, user->pw_gid) != 0) return "cannot hand the cluster folder to postgres";
    }
    const std::string data = (dir_ / "data").string();
    if (!Run({(bin_ / "initdb").string(), "-D", data, "-A", "trust", "-U", "bendshot", "--no-sync", "-E", "UTF8",
              "--locale=C", "--no-instructions"}))
      return "initdb failed: " + Log();
    if (!Run({(bin_ / "pg_ctl").string(), "-D", data, "-w", "-t", "30", "-l", (dir_ / "server.log").string(), "-o",
              "-k " + dir_.string() + " -c listen_addresses= -F", "start"}))
      return "pg_ctl start failed: " + Log();
    started_ = true;
    return {};
  }

  std::string Log() const {
    std::ifstream in(dir_ / "commands.log");
    std::stringstream text;
    text << in.rdbuf();
    std::ifstream server(dir_ / "server.log");
    text << server.rdbuf();
    return text.str();
  }

  std::filesystem::path bin_;
  std::filesystem::path dir_;
  std::optional<std::pair<uid_t, gid_t>> owner_;
  bool started_ = false;
};

}  // namespace promo_test
