#include "frontend/FrameLoop.h"

#include <emscripten.h>

#include "system/PrefsStore.h"

// Suspends the program (Asyncify) until the browser's next animation frame: the page stays
// responsive, and the game's stack, with the world on it, is kept as it was.
// The body is JavaScript, which clang-format would break.
// clang-format off
EM_ASYNC_JS(void, BendshotNextAnimationFrame, (), {
  await new Promise(resolve => requestAnimationFrame(() => resolve()));
});
// clang-format on

// Starts a write of the save folder to IndexedDB (the page's saveToIndexedDB, which queues it
// behind one already running).
// The body is JavaScript, which clang-format would break.
// clang-format off
EM_JS(void, BendshotSaveFolder, (), {
  if (typeof bendshotSave === 'function') bendshotSave();
});
// clang-format on

// The page's answer about WebGL 2 (bendshotCanShow); a page without one lets the context try.
// The body is JavaScript, which clang-format would break.
// clang-format off
EM_JS(bool, BendshotCanShow, (), {
  return typeof bendshotCanShow !== 'function' || bendshotCanShow();
});
// clang-format on

namespace frontend {

void DriveFrames(const std::function<bool()>& frame) {
  // The save folder lives in memory and IndexedDB keeps it only when told: a frame that
  // committed a change to the store writes the folder through at its end, so a tab closed or
  // killed right after loses nothing the game had already decided.
  bool committed = false;
  engine::CallbackList<const engine::PrefsChange&>& changes = engine::PrefsStore::Current().Changes();
  const engine::CallbackToken token = changes.Add([&](const engine::PrefsChange&) { committed = true; });
  for (;;) {
    const bool more = frame();
    if (committed) {
      committed = false;
      BendshotSaveFolder();
    }
    if (!more) break;
    BendshotNextAnimationFrame();
  }
  changes.Remove(token);
}

void WaitForFrameTime(std::chrono::steady_clock::time_point) {}

GlFlavour GlForThisPlace() { return {3, 0, true, "WebGL 2 (OpenGL ES 3.0)"}; }

bool PlaceShowsGl() { return BendshotCanShow(); }

std::string ShaderForThisPlace(const char* desktopSource) {
  // WebGL 2 speaks GLSL ES 3.00: the same language for what the shaders use, with another
  // first line and a default precision.
  std::string source = desktopSource;
  const std::string desktop = "#version 330 core";
  if (source.rfind(desktop, 0) == 0)
    source.replace(0, desktop.size(), "#version 300 es\nprecision highp float;\nprecision highp int;");
  return source;
}

}  // namespace frontend
