#include "system/UrlOpener.h"

#include <emscripten.h>

// A new tab, cut off from the game's page; under node (the headless build) there is no window
// and the address goes to the log instead.
// The body is JavaScript, which clang-format would break.
// clang-format off
EM_JS(int, OpenInNewTab, (const char* url), {
  if (typeof window === 'undefined') return 0;
  window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer');
  return 1;
});
// clang-format on

#include "system/Log.h"

namespace engine {

void OpenInBrowser(const std::string& url) {
  if (!OpenInNewTab(url.c_str())) Log::Info("no browser here to open " + url);
}

}  // namespace engine
