/*
 * Answers for the program's identity and opens web addresses. DeviceIdentifier tries the machine
 * id files in order and falls back to StoredDeviceId, which keeps a random id on disk.
 * deviceUniqueIdentifier caches the result in the one AppState, which also holds the data folder
 * and the URL opener. SetDataDir clears that cache, so calling it after the identifier was used
 * can change the identifier within a run.
 */
#include "system/Application.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "system/DataDir.h"
#include "system/Log.h"
#include "system/Product.h"
#include "system/Resources.h"
#include "system/Settings.h"
#include "system/UrlOpener.h"

namespace engine {
namespace {

// HMAC-SHA256 gives 32 bytes and the first 20 are kept; random ids use the same length, so both
// kinds have one form.
constexpr std::size_t kIdBytes = 20;  // 40 hex digits

std::string Hex(const unsigned char* bytes, std::size_t count) {
  std::string out;
  out.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) out += fmt::format("{:02x}", bytes[i]);
  return out;
}

std::string Trimmed(std::string text) {
  const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!text.empty() && isSpace(text.back())) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && isSpace(text[start])) ++start;
  return text.substr(start);
}

// Accepts just what Hex writes, 40 lower-case digits; an id rewritten in upper case counts as
// malformed and is replaced.
bool IsDeviceId(const std::string& text) {
  if (text.size() != kIdBytes * 2) return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// A random id, not the game's seeded Random: headless runs share seeds, machines must not
// share ids.
std::string RandomId() {
  unsigned char bytes[kIdBytes];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no system randomness for a device id");
  return Hex(bytes, sizeof bytes);
}

std::string StoredDeviceId(const std::filesystem::path& dataDir) {
  if (dataDir.empty()) return RandomId();
  const std::filesystem::path file = dataDir / "device-id";
  if (const auto text = Resources::ReadFile(file)) {
    std::string id = Trimmed(*text);
    if (IsDeviceId(id)) return id;
    Log::Warning(fmt::format("{} is malformed; making a new device id", file.string()));
  }
  std::string id = RandomId();
  std::string error;
  int fd = -1;
  // `fd` stays -1 when the folder cannot be made, so both failures end in the one test below.
  // O_TRUNC clears a malformed older text before the new id is written.
  if (DataDir::CreateFolder(dataDir, error)) fd = DataDir::OpenPrivateFile(file, O_WRONLY | O_CREAT | O_TRUNC, error);
  if (fd < 0) {
    Log::Warning(fmt::format("cannot keep the device id in {} ({}); it will change next run", file.string(), error));
    return id;
  }
  const std::string line = id + '\n';
  // A short write counts as a failure too. The id is still returned and serves this run; the next
  // run finds the partial text malformed and makes another.
  const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::close(fd);
  if (!written) Log::Warning(fmt::format("cannot write the device id to {}; it will change next run", file.string()));
  return id;
}

// An unset `dataDir` means DataDir::Resolve() decides, while one set to an empty path means that
// no file is kept; the optional keeps the two apart.
struct AppState {
  std::function<void(const std::string&)> opener;
  std::optional<std::filesystem::path> dataDir;
  std::optional<std::string> deviceId;
};

AppState& State() {
  static AppState state;
  return state;
}

}  // namespace

std::string Application::version() { return std::string(product::kVersion); }

std::string Application::productName() { return Settings::Global().GetOr("product_name", "Bendshot"); }

std::string Application::DeviceIdentifier(std::string_view productName,
                                          const std::vector<std::filesystem::path>& machineIdFiles,
                                          const std::filesystem::path& dataDir) {
  for (const auto& file : machineIdFiles) {
    const auto text = Resources::ReadFile(file);
    if (!text) continue;
    // Trimming makes the hash independent of a trailing newline, and a file of nothing but white
    // space counts as empty, so the next one is tried.
    const std::string machineId = Trimmed(*text);
    if (machineId.empty()) continue;
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macSize = 0;
    if (!HMAC(EVP_sha256(), productName.data(), static_cast<int>(productName.size()),
              reinterpret_cast<const unsigned char*>(machineId.data()), machineId.size(), mac, &macSize))
      throw std::runtime_error("HMAC-SHA256 failed");
    return Hex(mac, kIdBytes);
  }
  return StoredDeviceId(dataDir);
}

std::string Application::deviceUniqueIdentifier() {
  AppState& s = State();
  // The product name is read only when nothing is cached, so a later change of that setting leaves
  // the identifier as it is until SetDataDir resets it.
  if (!s.deviceId)
    s.deviceId = DeviceIdentifier(productName(), {"/etc/machine-id", "/var/lib/dbus/machine-id"},
                                  s.dataDir ? *s.dataDir : DataDir::Resolve());
  return *s.deviceId;
}

void Application::SetDataDir(std::filesystem::path dataDir) {
  AppState& s = State();
  s.dataDir = std::move(dataDir);
  s.deviceId.reset();
}

bool Application::IsOpenableUrl(std::string_view url) {
  for (std::string_view scheme : {"http://", "https://"}) {
    if (url.size() <= scheme.size()) continue;  // a scheme alone names nothing
    bool same = true;
    for (std::size_t i = 0; i < scheme.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(url[i])) == scheme[i];
    if (same) return true;
  }
  return false;
}

bool Application::OpenURL(std::string url) {
  if (!IsOpenableUrl(url)) {
    Log::Warning(fmt::format("refused to open \"{}\": only http:// and https:// addresses are opened", url));
    return false;
  }
  AppState& s = State();
  if (s.opener)
    s.opener(url);
  else
    OpenInBrowser(url);
  return true;
}

void Application::SetUrlOpener(std::function<void(const std::string&)> opener) { State().opener = std::move(opener); }

}  // namespace engine
