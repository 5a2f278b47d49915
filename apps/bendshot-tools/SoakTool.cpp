// soak: many whole-game bot runs side by side, one bendshot process per seed, and a table of how
// each went. A run that breaks an invariant, crashes or stops without its summary fails the soak;
// its data folder and output are kept for the bug report.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "Tool.h"
#include "driver/WholeGameRun.h"
#include "system/TempFolder.h"

// Soak makes one Run per seed, keeps up to the chosen number of child processes going and collects
// whichever ends first. Spawn sends a child's output to files in the run's own folder; Judge later
// reads them together with the wait status and fills in the problem text. The table is printed
// once all runs are over, in seed order however they finished. The exit code is 0 when all passed,
// 1 when a run or the soak itself failed, and 2 for unusable seeds or no game program.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The initial values are the defaults when an option is left out. Zero jobs means one per
// processor, and an empty bendshot path starts the search in FindBendshot.
struct SoakOptions {
  int levels = 100;
  std::string seeds;
  int jobs = 0;
  double watchRate = 0.5;
  std::string bendshot;
};

// Filled in stages: seed and folder up front, pid and start time by Spawn, the rest once the
// process has ended. A run that could not start has only its problem set and keeps zero time and
// no summary.
struct Run {
  std::uint64_t seed = 0;
  fs::path folder;
  pid_t pid = -1;
  Clock::time_point started;
  double wallSeconds = 0;
  // The raw value from waitpid, to be read through the W... macros; it is not the exit code
  // itself.
  int status = 0;
  std::optional<driver::WholeGameSummary> summary;
  std::string problem;  // empty when the run passed
};

// "A-B" or "A": the seeds, A <= B.
std::optional<std::pair<std::uint64_t, std::uint64_t>> ParseSeeds(const std::string& text) {
  const auto number = [](const std::string& s) -> std::optional<std::uint64_t> {
    // At most 18 digits keeps the value below 10^18, which fits 64 bits, so stoull cannot throw
    // and the seed loop in Soak cannot wrap round.
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 18) return std::nullopt;
    return std::stoull(s);
  };
  const auto dash = text.find('-');
  // "5-9" gives 5 and 9, and "7" gives 7 for both ends. "5-" leaves an empty second number and
  // "1-2-3" leaves "2-3", so both are refused.
  const auto a = number(text.substr(0, dash));
  const auto b = dash == std::string::npos ? a : number(text.substr(dash + 1));
  if (!a || !b || *a > *b) return std::nullopt;
  return std::make_pair(*a, *b);
}

// The game program: the one asked for, else BENDSHOT_BIN, else beside this tool (installed) or in
// the build tree's apps/bendshot.
std::optional<fs::path> FindBendshot(const std::string& asked) {
  // A path given by option or environment is not checked here; a wrong one shows up as "cannot
  // start" on each run.
  if (!asked.empty()) return fs::path(asked);
  if (const char* env = std::getenv("BENDSHOT_BIN"); env && *env) return fs::path(env);
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  // From apps/bendshot-tools/bendshot-tools this tries apps/bendshot-tools/bendshot, then
  // apps/bendshot/bendshot.
  for (const fs::path& p :
       {self.parent_path() / "bendshot", self.parent_path().parent_path() / "bendshot" / "bendshot"})
    if (fs::is_regular_file(p, ec) && access(p.c_str(), X_OK) == 0) return p;
  return std::nullopt;
}

// A file that cannot be opened reads as empty text, which Judge then treats as no output.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string FirstLine(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) return line;
  return {};
}

// Arguments go straight to the program with no shell between, so paths with spaces need no
// quoting. False means no process exists to wait for.
bool Spawn(const fs::path& bendshot, const SoakOptions& o, Run& run) {
  const std::vector<std::string> args = {bendshot.string(),
                                         "--headless",
                                         "--autoplay",
                                         "--levels",
                                         std::to_string(o.levels),
                                         "--seed",
                                         std::to_string(run.seed),
                                         "--watch-rate",
                                         fmt::format("{}", o.watchRate),
                                         "--data-dir",
                                         (run.folder / "data").string()};
  std::vector<char*> argv;
  // These pointers refer into args, which must stay alive and unchanged until posix_spawn returns.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  const std::string out = (run.folder / "out.txt").string(), err = (run.folder / "err.txt").string();
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  run.started = Clock::now();
  // posix_spawn does not search PATH, and it returns the error number instead of setting errno,
  // hence strerror(rc).
  const int rc = posix_spawn(&run.pid, bendshot.c_str(), &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (rc != 0) {
    run.problem = "cannot start " + bendshot.string() + ": " + std::strerror(rc);
    return false;
  }
  return true;
}

// What the finished process left: its summary line, or why it failed.
void Judge(Run& run) {
  std::istringstream out(ReadText(run.folder / "out.txt"));
  // If several lines parse as summaries, the last one counts.
  for (std::string line; std::getline(out, line);)
    if (auto s = driver::ParseSummaryLine(line)) run.summary = s;
  const std::string err = FirstLine(ReadText(run.folder / "err.txt"));
  // The signal test comes first because WEXITSTATUS means something only after a normal exit. A
  // nonzero exit fails the run even with a summary: code 3 with "bad level" on standard error
  // reads "exit 3: bad level".
  if (WIFSIGNALED(run.status))
    run.problem = fmt::format("killed by signal {}", WTERMSIG(run.status));
  else if (WEXITSTATUS(run.status) != 0)
    run.problem = fmt::format("exit {}{}{}", WEXITSTATUS(run.status), err.empty() ? "" : ": ", err);
  else if (!run.summary)
    run.problem = "no summary line";
}

int Soak(const SoakOptions& o) {
  const auto seeds = ParseSeeds(o.seeds);
  if (!seeds) {
    std::cerr << "bendshot-tools soak: --seeds " << o.seeds << ": expected A-B (A <= B) or A\n";
    return 2;
  }
  const auto bendshot = FindBendshot(o.bendshot);
  if (!bendshot) {
    std::cerr << "bendshot-tools soak: cannot find the bendshot program beside this tool; give --bendshot PATH or set "
                 "BENDSHOT_BIN\n";
    return 2;
  }
  // hardware_concurrency may return 0 when it cannot tell, so at least one job is used.
  const int jobs = o.jobs > 0 ? o.jobs : std::max(1u, std::thread::hardware_concurrency());

  // The optional lets a failure of the constructor be caught here while the folder itself lives on
  // to the end of the function.
  std::optional<engine::TempFolder> made;
  try {
    made.emplace("bendshot-soak");
  } catch (const std::exception& e) {
    std::cerr << "bendshot-tools soak: " << e.what() << '\n';
    return 1;
  }
  const fs::path root = made->Path();
  // The vector is filled completely before any process starts: running keeps pointers to its
  // elements, and later growth could leave them dangling.
  std::vector<Run> runs;
  for (std::uint64_t s = seeds->first; s <= seeds->second; ++s) {
    Run r;
    r.seed = s;
    r.folder = root / fmt::format("seed-{}", s);
    runs.push_back(std::move(r));
  }

  std::map<pid_t, Run*> running;
  std::size_t next = 0;
  // With seeds 1-5 and two jobs, 1 and 2 start together, and 3 starts as soon as either ends.
  while (next < runs.size() || !running.empty()) {
    while (next < runs.size() && static_cast<int>(running.size()) < jobs) {
      Run& r = runs[next++];
      fs::create_directories(r.folder);
      if (Spawn(*bendshot, o, r)) running[r.pid] = &r;
    }
    // Nothing is running only if the last starts all failed; waitpid would then fail for want of a
    // child, so the loop condition gets to end the loop instead.
    if (running.empty()) continue;
    int status = 0;
    const pid_t pid = waitpid(-1, &status, 0);
    if (pid < 0) {
      if (errno == EINTR) continue;
      std::cerr << "bendshot-tools soak: waitpid: " << std::strerror(errno) << '\n';
      made->Keep();  // runs may still be writing there
      return 1;
    }
    const auto it = running.find(pid);
    if (it == running.end()) continue;
    Run& r = *it->second;
    // r refers to the vector's element, not the map's entry, so it stays valid after the erase.
    running.erase(it);
    r.status = status;
    r.wallSeconds = std::chrono::duration<double>(Clock::now() - r.started).count();
    Judge(r);
  }

  std::cout << fmt::format("{:>6} {:>7} {:>5} {:>7} {:>6} {:>8} {:>6} {:>8}  {}\n", "seed", "levels", "wins", "losses",
                           "skips", "gold", "items", "time", "result");
  int failed = 0;
  for (const Run& r : runs) {
    // A run without a summary shows zeros in the table; its result column gives the reason.
    const driver::WholeGameSummary s = r.summary.value_or(driver::WholeGameSummary{});
    std::cout << fmt::format("{:>6} {:>7} {:>5} {:>7} {:>6} {:>8} {:>6} {:>7.1f}s  {}\n", r.seed, s.levels, s.wins,
                             s.losses, s.skips, s.gold, s.items, r.wallSeconds, r.problem.empty() ? "ok" : r.problem);
    if (!r.problem.empty()) ++failed;
  }
  if (failed == 0) return 0;
  // The failed runs' data folders and output stay for the report; the rest go.
  made->Keep();
  // The error code form keeps a failed removal from throwing and hiding the report.
  std::error_code ec;
  for (const Run& r : runs)
    if (r.problem.empty()) fs::remove_all(r.folder, ec);
  std::cout << failed << " of " << runs.size() << " runs failed; their data folders and output are in " << root.string()
            << '\n';
  return 1;
}

const tools::Registration soak{
    "soak", "Plays the whole game with the bot in parallel processes, one per seed, and prints a table",
    [](CLI::App& cmd) {
      auto o = std::make_shared<SoakOptions>();
      cmd.add_option("--levels", o->levels, "Levels each run plays (default 100)")->check(CLI::Range(1, 1000000));
      cmd.add_option("--seeds", o->seeds, "Seeds to run, A-B")->required();
      cmd.add_option("--jobs", o->jobs, "Runs at the same time (default: one per processor)")
          ->check(CLI::Range(1, 256));
      cmd.add_option("--watch-rate", o->watchRate, "Share of offered advertisements the bots watch (default 0.5)")
          ->check(CLI::Range(0.0, 1.0));
      cmd.add_option("--bendshot", o->bendshot, "The bendshot program (default: $BENDSHOT_BIN, else beside this tool)");
      return [o] { return Soak(*o); };
    }};

}  // namespace
