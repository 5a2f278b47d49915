// The game program: the window when a display is there, the headless driver otherwise.

#include "BendshotMain.h"
#include "frontend/Frontend.h"
#include "platform/Settings.h"

int main(int argc, char** argv) {
  WindowedProgram windowed;
  windowed.available = [](std::string* why) { return frontend::DisplayAvailable(why); };
  windowed.parseSize = [](const std::string& text, int& w, int& h) {
    const auto size = frontend::ParseWindowSize(text);
    if (!size) return false;
    w = size->first;
    h = size->second;
    return true;
  };
  windowed.run = [](engine::World& world, const WindowRequest& request) {
    frontend::WindowOptions o;
    o.width = request.width;
    o.height = request.height;
    o.screenshotPath = request.screenshotPath;
    o.seconds = request.seconds;
    o.stats = request.stats;
    o.title = engine::Settings::Global().GetOr("product_name", "Bendshot");
    return frontend::RunWindowed(o, world);
  };
  return BendshotMain(argc, argv, &windowed);
}
