#include "system/UrlOpener.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include <fmt/format.h>

#include "system/Log.h"

extern char** environ;

namespace engine {

void OpenInBrowser(const std::string& url) {
  // An argv array and no shell: nothing in the address can become a command.
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    Log::Warning(fmt::format("cannot start xdg-open for {}: {}", url, std::strerror(rc)));
    return;
  }
  // Reap it off the main thread so it leaves no zombie and never stalls a frame.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

}  // namespace engine
