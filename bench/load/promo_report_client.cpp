// promo-report-client: many reporters posting redemption reports to a running promo service at
// once, each on its own keep-alive connection, one report in flight per reporter (the game sends
// one and waits). Every report is a new (player, code) pair, so each one is a real insert. A
// report counts as acknowledged only once its whole "Sccessfull" answer has arrived; those are
// written to --acks as "player id" lines, so a script can check each one against the database
// after killing the service.
//
// Usage: promo-report-client --port P [--host 127.0.0.1] [--reporters 64] [--seconds 5]
//                            [--codes 100] [--tag T] [--acks FILE]
// Prints one line: "acknowledged N in S s: R/s, p50 A ms, p99 B ms; other answers: ...".
// Exits 0 when the run ended as asked, 1 when the service went away (a kill), 2 on a bad
// command line.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
  std::string host = "127.0.0.1";
  int port = 0;
  int reporters = 64;
  double seconds = 5;
  int codes = 100;
  std::string tag = "r";
  std::string acks;
};

struct Answer {
  int status = 0;
  std::string body;
  bool close = false;
};

// One reporter's keep-alive connection, blocking: the reporter has nothing else to do while it
// waits for the answer.
class Connection {
 public:
  ~Connection() { Drop(); }

  bool Open(const Settings& s) {
    Drop();
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) return false;
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(s.port));
    if (::inet_pton(AF_INET, s.host.c_str(), &address.sin_addr) != 1 ||
        ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      Drop();
      return false;
    }
    return true;
  }
  bool IsOpen() const { return fd_ >= 0; }
  void Drop() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buffer_.clear();
  }

  // Sends one request and reads its answer; nothing when the connection failed first.
  std::optional<Answer> Exchange(std::string_view request) {
    for (std::size_t sent = 0; sent < request.size();) {
      const ssize_t n = ::send(fd_, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return std::nullopt;
      sent += static_cast<std::size_t>(n);
    }
    std::size_t headerEnd;
    while ((headerEnd = buffer_.find("\r\n\r\n")) == std::string::npos)
      if (!Fill()) return std::nullopt;
    Answer answer;
    const std::string_view head(buffer_.data(), headerEnd);
    if (head.size() < 12 || head.substr(0, 5) != "HTTP/") return std::nullopt;
    std::from_chars(head.data() + 9, head.data() + 12, answer.status);
    std::size_t length = 0;
    bool haveLength = false;
    for (std::size_t at = head.find("\r\n"); at != std::string_view::npos; at = head.find("\r\n", at + 2)) {
      const std::string_view line = head.substr(at + 2, head.find("\r\n", at + 2) - at - 2);
      const std::size_t colon = line.find(':');
      if (colon == std::string_view::npos) continue;
      std::string name(line.substr(0, colon));
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      if (name == "content-length")
        haveLength = std::from_chars(value.data(), value.data() + value.size(), length).ec == std::errc();
      if (name == "connection" && (value == "close" || value == "Close")) answer.close = true;
    }
    if (!haveLength) return std::nullopt;  // the service always sends one
    const std::size_t total = headerEnd + 4 + length;
    while (buffer_.size() < total)
      if (!Fill()) return std::nullopt;
    answer.body = buffer_.substr(headerEnd + 4, length);
    buffer_.erase(0, total);
    return answer;
  }

 private:
  bool Fill() {
    char chunk[4096];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  int fd_ = -1;
  std::string buffer_;
};

struct Reporter {
  std::vector<std::string> acknowledged;  // "player id"
  std::vector<double> latencyMs;          // of the acknowledged reports
  std::map<std::string, int> others;      // answers other than "Sccessfull", by status and body
  bool lostService = false;
};

std::string Request(const std::string& player, int id) {
  const std::string form =
      "PlayerName=" + player + "&Promo=" + std::to_string(id) + "&count=0&namegame=Bendshot&NameGame=Bendshot";
  return "POST /FR/PromoCodeTable/SetPromoPlayer.aspx HTTP/1.1\r\nHost: 127.0.0.1\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
         std::to_string(form.size()) + "\r\n\r\n" + form;
}

void Report(const Settings& s, int index, Clock::time_point until, Reporter& out) {
  Connection connection;
  for (long n = 0; Clock::now() < until; ++n) {
    if (!connection.IsOpen() && !connection.Open(s)) {
      out.lostService = true;
      return;
    }
    const std::string player = "R" + s.tag + "_" + std::to_string(index) + "_" + std::to_string(n / s.codes);
    const int id = static_cast<int>(n % s.codes);
    const auto start = Clock::now();
    const auto answer = connection.Exchange(Request(player, id));
    if (!answer) {
      // The service went away with this report unanswered: it may or may not be stored, and
      // it is not counted. A keep-alive connection the service closed between requests is
      // opened again once.
      connection.Drop();
      if (!connection.Open(s)) {
        out.lostService = true;
        return;
      }
      continue;
    }
    if (answer->status == 200 && answer->body == "Sccessfull") {
      out.acknowledged.push_back(player + " " + std::to_string(id));
      out.latencyMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    } else {
      ++out.others[std::to_string(answer->status) + " " + answer->body];
    }
    if (answer->close) connection.Drop();
  }
}

bool ParseArguments(int argc, char** argv, Settings& s) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    try {
      if (name == "--host")
        s.host = value;
      else if (name == "--port")
        s.port = std::stoi(value);
      else if (name == "--reporters")
        s.reporters = std::stoi(value);
      else if (name == "--seconds")
        s.seconds = std::stod(value);
      else if (name == "--codes")
        s.codes = std::stoi(value);
      else if (name == "--tag")
        s.tag = value;
      else if (name == "--acks")
        s.acks = value;
      else
        return false;
    } catch (const std::exception&) {
      return false;
    }
  }
  const bool tagOk = !s.tag.empty() && s.tag.size() <= 16 &&
                     std::all_of(s.tag.begin(), s.tag.end(), [](unsigned char c) { return std::isalnum(c); });
  return s.port > 0 && s.port < 65536 && s.reporters > 0 && s.reporters <= 4096 && s.seconds > 0 && s.codes > 0 &&
         tagOk;
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  if (!ParseArguments(argc, argv, s)) {
    std::fprintf(stderr,
                 "usage: promo-report-client --port P [--host 127.0.0.1] [--reporters 64] [--seconds 5] [--codes 100]"
                 " [--tag ALNUM] [--acks FILE]\n");
    return 2;
  }
  std::vector<Reporter> reporters(static_cast<std::size_t>(s.reporters));
  const auto start = Clock::now();
  const auto until = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s.seconds));
  std::vector<std::thread> threads;
  for (int i = 0; i < s.reporters; ++i) threads.emplace_back(Report, std::cref(s), i, until, std::ref(reporters[i]));
  for (auto& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

  std::vector<double> latency;
  std::map<std::string, int> others;
  std::size_t acknowledged = 0;
  bool lost = false;
  std::ofstream acks;
  if (!s.acks.empty()) {
    acks.open(s.acks);
    if (!acks) {
      std::fprintf(stderr, "promo-report-client: cannot write %s\n", s.acks.c_str());
      return 2;
    }
  }
  for (const Reporter& r : reporters) {
    acknowledged += r.acknowledged.size();
    latency.insert(latency.end(), r.latencyMs.begin(), r.latencyMs.end());
    for (const auto& [what, n] : r.others) others[what] += n;
    lost = lost || r.lostService;
    if (acks)
      for (const std::string& line : r.acknowledged) acks << line << '\n';
  }
  if (acks && !acks.flush()) {
    std::fprintf(stderr, "promo-report-client: cannot write %s\n", s.acks.c_str());
    return 2;
  }
  std::sort(latency.begin(), latency.end());
  const auto at = [&](double q) {
    return latency.empty() ? 0.0 : latency[static_cast<std::size_t>(q * (latency.size() - 1))];
  };
  std::string otherText;
  for (const auto& [what, n] : others) otherText += (otherText.empty() ? "" : ", ") + std::to_string(n) + " x " + what;
  std::printf("acknowledged %zu in %.2f s: %.0f/s, p50 %.2f ms, p99 %.2f ms; other answers: %s%s\n", acknowledged,
              seconds, static_cast<double>(acknowledged) / seconds, at(0.5), at(0.99),
              otherText.empty() ? "none" : otherText.c_str(), lost ? "; the service went away" : "");
  return lost ? 1 : 0;
}
