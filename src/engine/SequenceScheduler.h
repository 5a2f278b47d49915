#pragma once
// Runs started sequences: resumes each one in the frame step its wait names and stops the ones
// whose component went away. Owned by the World.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Sequence.h"

namespace engine {

class Component;
struct TimeState;

class SequenceScheduler {
 public:
  explicit SequenceScheduler(const TimeState& time) : time_(time) {}
  ~SequenceScheduler();

  SequenceId Start(Component& owner, Sequence sequence);
  void Stop(SequenceId id);
  void StopAllOf(const Component* owner);
  void StopAll();

  // Frame step 5: next-frame, timed and conditional waits.
  void ResumeTimed();
  // Frame step 8: end-of-frame waits.
  void ResumeEndOfFrame();

  std::size_t Running() const;
  const TimeState& time() const { return time_; }
  std::uint64_t tick() const { return tick_; }

 private:
  struct Entry {
    SequenceId id;
    Sequence::Handle handle;
    const Component* owner = nullptr;
    bool executing = false;
    bool cancelled = false;
  };
  void Resume(Entry& e);
  void Finish(Entry& e);
  void Compact();

  const TimeState& time_;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::uint64_t nextId_ = 1;
  std::uint64_t tick_ = 1;
  bool dirty_ = false;
};

}  // namespace engine
