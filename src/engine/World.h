#pragma once
// The world: every object, the scenes, and the frame loop. One world is current at a time (the
// game's static accessors such as Time::deltaTime() read it).
//
// One frame, in this order (Frame() is the only place that knows it):
//   0. between frames, once the clock has moved on: the betweenFrames() handlers run (the
//      service kits deliver their callbacks here, never inside a call into them);
//   1. input is sampled (first touch and its phase, keys);
//   2. the fixed physics steps due since the last frame, each followed by the collision-begin
//      calls it produced (the physics stepper delivers those);
//   3. Start of components that have not started (objects created during the previous frame);
//   4. Update of every enabled component of every active object, in creation order;
//   5. network answers that have arrived are taken in (their callbacks run); then sequences
//      waiting for the next frame, for elapsed time or for a condition resume; repeating calls
//      fire;
//   6. tweens advance and fire their completions;
//   7. the frontend draws (headless: nothing);
//   8. sequences waiting for the end of the frame resume;
//   9. deferred destruction (OnDisable, OnDestroy, children with their parents), then a scene
//      load requested during the frame happens.
//
// Creation runs Awake then OnEnable at once; objects built by a scene builder or a template are
// completed first, so their components see each other's values in Awake.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/CallbackList.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Time.h"

namespace engine {

class TweenManager;
class SequenceScheduler;
class InvokeScheduler;

// Builds an object tree under `root` (which carries the template's name).
struct Template {
  std::string name;
  std::function<void(GameObject& root)> build;
  explicit operator bool() const { return static_cast<bool>(build); }
};

using SceneBuilder = std::function<void(World&)>;

struct AsyncOperation {
  std::string sceneName;
  // Where progress stops while the scene is loaded but not yet active.
  static constexpr float kLoadedProgress = 0.9f;
  float progress = 0;  // climbs to kLoadedProgress while loading, 1 once the scene is active
  bool isDone = false;
};

// Advances the physics world by one fixed step and delivers that step's collision-begin calls.
class FixedStepper {
 public:
  virtual ~FixedStepper() = default;
  virtual void FixedStep(float dt) = 0;
};

class World {
 public:
  explicit World(std::unique_ptr<Clock> clock = std::make_unique<FixedClock>());
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  static World& Current();
  static World* TryCurrent();

  // --- objects ---
  GameObject* CreateObject(std::string name, Transform* parent = nullptr);
  GameObject* Instantiate(const Template& t, Vector3 position, Quaternion rotation, Transform* parent = nullptr);
  GameObject* Instantiate(const Template& t, Transform* parent = nullptr);
  // Runs `build` so that every component it adds wakes up only after all of it is in place.
  void Build(const std::function<void()>& build);
  void Destroy(GameObject* object);
  void Destroy(Component* component);
  void DontDestroyOnLoad(GameObject* object);

  // Active objects only, as a running game finds them.
  GameObject* Find(std::string_view name) const;
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  // Any object, active or not (tests and the headless driver press buttons by name).
  GameObject* FindAny(std::string_view name) const;
  template <class T>
  T* FindObjectOfType() const {
    for (const auto& o : objects_)
      if (!o->destroying_ && o->activeInHierarchy_)
        if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType() const {
    std::vector<T*> out;
    for (const auto& o : objects_)
      if (!o->destroying_ && o->activeInHierarchy_)
        for (T* t : o->GetComponents<T>()) out.push_back(t);
    return out;
  }
  const std::vector<std::shared_ptr<GameObject>>& objects() const { return objects_; }

  // --- scenes ---
  void RegisterScene(std::string name, SceneBuilder builder);
  bool HasScene(std::string_view name) const;
  // Replaces every object not marked to survive. Requested during a frame, it happens at the
  // frame's end; outside a frame, at once. An unknown name is logged and ignored.
  void LoadScene(std::string name);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string name);
  const std::string& activeSceneName() const { return activeScene_; }
  CallbackList<const std::string&>& sceneLoaded() { return sceneLoaded_; }
  // Run at the start of every frame, before input is sampled (frame step 0).
  CallbackList<>& betweenFrames() { return betweenFrames_; }
  int targetFrameRate() const { return targetFrameRate_; }
  void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

  // --- the application ---
  // The program says when the player leaves the game (a window minimised or hidden) and comes
  // back; listeners hear each change once, with true for paused. Game time runs on regardless.
  void SetApplicationPaused(bool paused);
  bool applicationPaused() const { return applicationPaused_; }
  CallbackList<bool>& applicationPauseChanged() { return applicationPauseChanged_; }
  // The game asks to end the run (a quit button). Whoever drives the frames (the window's loop,
  // the headless driver) finishes the frame under way and stops cleanly; nothing else changes.
  void RequestQuit();
  bool quitRequested() const { return quitRequested_; }
  // The game found its own data (an asset, its catalog) damaged and cannot play as made. The run
  // goes on as the game decides (a notice, a way to quit); the program's exit code says so.
  void ReportDataDamaged(std::string_view why);
  // What was damaged first; empty while the data is sound.
  const std::string& dataDamaged() const { return dataDamaged_; }

  // --- frame ---
  void Frame();
  bool inFrame() const { return inFrame_; }
  TimeState& time() { return time_; }
  const TimeState& time() const { return time_; }
  double sceneLoadTime() const { return sceneLoadTime_; }
  Input& input() { return input_; }
  TweenManager& tweens() { return *tweens_; }
  SequenceScheduler& sequences() { return *sequences_; }
  InvokeScheduler& invokes() { return *invokes_; }
  // Something the game keeps for the world's life and the frame polls in step 5, after the
  // updates: a network client takes in its answers there. `wait` is how long a poll may block
  // for activity (SetNetworkWait).
  class PolledService {
   public:
    virtual ~PolledService() = default;
    virtual void Poll(double wait) = 0;
  };
  // Keeps `service` in place of one of the same type; returns it.
  template <class T>
  T& SetService(std::unique_ptr<T> service) {
    T& kept = *service;
    for (auto& s : services_)
      if (dynamic_cast<T*>(s.get())) {
        s = std::move(service);
        return kept;
      }
    services_.push_back(std::move(service));
    return kept;
  }
  // The service of type T, or null.
  template <class T>
  T* FindService() const {
    for (const auto& s : services_)
      if (auto* found = dynamic_cast<T*>(s.get())) return found;
    return nullptr;
  }
  // How long step 5 may wait for network activity while requests run: 0 in the window (a frame
  // never waits); one frame's duration on a fixed clock, so game time keeps pace with the network.
  void SetNetworkWait(double seconds) { networkWait_ = seconds; }
  void SetFixedStepper(FixedStepper* stepper) { stepper_ = stepper; }
  FixedStepper* fixedStepper() const { return stepper_; }
  // Calls OnCollisionEnter of every enabled component of an active `object` (physics uses it).
  void SendCollisionEnter(GameObject& object, const Collision& collision);
  void SetDrawHook(std::function<void()> draw) { draw_ = std::move(draw); }

  // Runs a hook; an exception ends only that call and goes to the log.
  template <class F>
  void Guarded(const char* what, F&& f) noexcept;

 private:
  friend class GameObject;
  friend class Component;

  void Register(Component* component);
  void Wake(Component* component);
  void SetLive(Component* component, bool live);
  void StartPending();
  void UpdateAll();
  void DestroyPending();
  void DestroyNow(GameObject* object);
  void DestroyComponentNow(Component* component);
  void PerformSceneLoad(const std::string& name);
  void AdvanceAsyncLoads();
  void CompactComponents();
  static void LogHookError(const char* what, const char* message) noexcept;

  std::unique_ptr<Clock> clock_;
  TimeState time_;
  double sceneLoadTime_ = 0;
  Input input_;
  std::unique_ptr<TweenManager> tweens_;
  std::unique_ptr<SequenceScheduler> sequences_;
  std::unique_ptr<InvokeScheduler> invokes_;
  std::vector<std::unique_ptr<PolledService>> services_;
  double networkWait_ = 0;

  std::vector<std::shared_ptr<GameObject>> objects_;
  std::vector<Component*> components_;  // creation order; null where destroyed
  std::vector<Component*> pendingStart_;
  // Whether a pending component may have become startable since the last pass (one was added,
  // or one went live); most frames none has, and the pass is skipped.
  bool startPassDue_ = false;
  // The started components whose Update may do something, in creation order: most components
  // never start (their objects stay hidden) or never override Update, and the frame need not
  // visit them.
  std::vector<Component*> updating_;
  std::vector<Component*> pendingWake_;  // held back while a Build is running
  std::vector<GameObject*> destroyQueue_;
  std::vector<Component*> componentDestroyQueue_;
  std::uint64_t nextOrder_ = 1;
  int buildDepth_ = 0;
  bool inFrame_ = false;
  bool componentsDirty_ = false;

  std::map<std::string, SceneBuilder, std::less<>> scenes_;
  std::string activeScene_;
  std::optional<std::string> pendingLoad_;
  std::vector<std::shared_ptr<AsyncOperation>> asyncLoads_;
  CallbackList<const std::string&> sceneLoaded_;
  CallbackList<> betweenFrames_;
  int targetFrameRate_ = -1;
  bool applicationPaused_ = false;
  bool quitRequested_ = false;
  std::string dataDamaged_;
  CallbackList<bool> applicationPauseChanged_;

  FixedStepper* stepper_ = nullptr;
  double fixedAccumulator_ = 0;
  std::function<void()> draw_;
  World* previous_ = nullptr;
};

template <class F>
void World::Guarded(const char* what, F&& f) noexcept {
  try {
    f();
  } catch (const std::exception& e) {
    LogHookError(what, e.what());
  } catch (...) {
    LogHookError(what, "unknown error");
  }
}

}  // namespace engine
