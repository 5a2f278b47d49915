// The game program: the window when a display is there, the headless driver otherwise.

#include "driver/BendshotMain.h"
#include "frontend/Frontend.h"
#include "system/Settings.h"

// Fills a set of callbacks with the frontend's functions and passes it to BendshotMain() by
// pointer; `windowed` outlives that call.
int main(int argc, char** argv) {
  WindowedProgram windowed;
  windowed.available = [](std::string* why) { return frontend::DisplayAvailable(why); };
  windowed.parseSize = [](const std::string& text, int& w, int& h) {
    const auto size = frontend::ParseWindowSize(text);
    // Unreadable text leaves `w` and `h` untouched.
    if (!size) return false;
    w = size->first;
    h = size->second;
    return true;
  };
  // The one place where a request becomes frontend options. Both callbacks below hold a copy of
  // this lambda, so a new field has to be mapped only here.
  const auto windowOptions = [](const WindowRequest& request) {
    frontend::WindowOptions o;
    o.width = request.width;
    o.height = request.height;
    o.screenshotPath = request.screenshotPath;
    o.seconds = request.seconds;
    o.stats = request.stats;
    o.onAction = request.onAction;
    o.soundEffectsOn = request.soundEffectsOn;
    o.title = engine::Settings::Global().GetOr("product_name", "Bendshot");
    o.warmUp = request.warmUp;
    return o;
  };
  windowed.run = [windowOptions](engine::World& world, const WindowRequest& request) {
    return frontend::RunWindowed(windowOptions(request), world);
  };
  // Differs from `run` in handing the frontend a `body` supplied by the caller.
  windowed.drive = [windowOptions](engine::World& world, const WindowRequest& request, const auto& body) {
    return frontend::RunDriven(windowOptions(request), world, body);
  };
  return BendshotMain(argc, argv, &windowed);
}
