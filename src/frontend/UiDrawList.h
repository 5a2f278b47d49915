#pragma once
// The interface's batches of one frame over a screen that covers the whole frame, kept instead
// of drawn at once. When a frame would draw exactly what the last one drew (the same batches,
// frame size and textures), the picture finished then can be shown again instead: a store held
// still costs one opaque copy instead of several screens of blended fill.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace frontend {

class UiDrawList {
 public:
  struct Batch {
    unsigned texture = 0;  // a GL texture name
    bool blend = true;
    std::size_t end = 0;  // its vertex floats end here in floats(); the batch before ends where it starts
  };
  // What the frame recorded shows.
  enum class Show {
    Live,         // its batches, drawn now
    LiveAndKeep,  // its batches, and the finished picture kept: the last frame drew the same
    KeptPicture,  // the picture kept: nothing has changed since it was taken
  };

  // Starts a frame's list, `width` x `height` pixels.
  void Begin(int width, int height);
  void Add(unsigned texture, bool blend, const std::vector<float>& floats);
  // Ends it. `textureChanges` counts every upload into and deletion of the textures the
  // interface draws with: the same texture name filled anew must not pass for the same picture.
  Show End(std::uint64_t textureChanges);
  // A frame drawn without a list: nothing drawn before it is to be shown again.
  void Forget();

  const std::vector<Batch>& batches() const { return now_.batches; }
  const std::vector<float>& floats() const { return now_.floats; }

 private:
  struct List {
    bool valid = false;
    int width = 0, height = 0;
    std::uint64_t textureChanges = 0;
    std::vector<Batch> batches;
    std::vector<float> floats;
    bool operator==(const List& other) const;
  };
  List now_, last_;
  // A picture of `last_` is kept, and every frame since it was taken drew the same.
  bool kept_ = false;
};

}  // namespace frontend
