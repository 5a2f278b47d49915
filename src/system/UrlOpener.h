#pragma once
// Shows a web page to the player the way this place does it (the desktop's browser, or a new
// tab of the browser the game runs in). Returns at once; a failure is logged, never thrown.

#include <string>

namespace engine {

void OpenInBrowser(const std::string& url);

}  // namespace engine
