#pragma once
// The splash: the logo fades in, two short waits, then scene "Main" loads in the background
// with a progress bar. The initializer of the same scene may get to "Main" first; whichever
// comes second leaves it alone, and neither asks before the profile has been loaded.

#include <memory>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Sequence.h"

namespace engine {
class GameObject;
class Image;
struct AsyncOperation;
}  // namespace engine

class Entry : public engine::Component {
 public:
  engine::Handle<engine::Image> logo;
  engine::Handle<engine::GameObject> LogoPanel;
  engine::Handle<engine::Image> fullbar;  // the scene-load progress
  float showSpeed = 10;                   // alpha gained per second
  float waitTime = 1;                     // seconds of each of the two waits
  float currentTime = 0;                  // the logo's alpha
  bool start = false;

 protected:
  void Start() override;
  void Update() override;

 private:
  engine::Sequence Splash();
  std::shared_ptr<engine::AsyncOperation> load_;
};
