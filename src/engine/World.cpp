/*
 * Owns the game objects, takes their components through their life cycle and runs the steps of
 * each frame in a fixed order. A component enters through Register, is woken at once or when the
 * outermost Build ends, is started by StartPending and is then visited by UpdateAll. Destroy only
 * queues; DestroyPending later runs the closing hooks, and CompactComponents frees the memory. A
 * scene load requested during a frame waits for its end, since it tears down objects whose hooks
 * may be running.
 */
#include "engine/World.h"

#include <algorithm>

#include "engine/InvokeScheduler.h"
#include "system/Log.h"
#include "engine/SequenceScheduler.h"
#include "engine/Tween.h"

namespace engine {

namespace {
World* current = nullptr;
// Each frame an asynchronous load climbs this far towards AsyncOperation::kLoadedProgress
// before the scene activates.
constexpr float kAsyncProgressStep = 0.3f;
// More physics steps than this in one frame are dropped rather than replayed (a long stall).
constexpr int kMaxFixedStepsPerFrame = 8;
}  // namespace

World::World(std::unique_ptr<Clock> clock)
    : clock_(std::move(clock)),
      tweens_(std::make_unique<TweenManager>(time_)),
      sequences_(std::make_unique<SequenceScheduler>(time_)),
      invokes_(std::make_unique<InvokeScheduler>(time_)) {
  // Worlds stack: each remembers the one it replaced and its destructor puts that one back, so
  // they must be destroyed in the reverse order of creation.
  previous_ = current;
  current = this;
}

World::~World() {
  // Quitting: every object gets its OnDisable and OnDestroy, as on a scene change.
  for (const auto& o : objects_) o->destroying_ = true;
  // Collected before any is destroyed. DestroyNow detaches each child, which would then look like
  // a root, and its hooks may add to objects_ during the walk.
  std::vector<GameObject*> roots;
  for (const auto& o : objects_)
    if (!o->transform_.parent_) roots.push_back(o.get());
  for (GameObject* r : roots) DestroyNow(r);
  sequences_->StopAll();
  objects_.clear();
  // Last, so that the hooks and destructors run above still find this world through Current.
  current = previous_;
}

World& World::Current() {
  if (!current) throw std::logic_error("no World exists");
  return *current;
}

World* World::TryCurrent() { return current; }

// Joining the strings can itself throw, and nothing may leave a noexcept function, so such a
// failure is dropped.
void World::LogHookError(const char* what, const char* message) noexcept {
  try {
    Log::Error(std::string("Error in ") + what + ": " + message);
  } catch (...) {
  }
}

// --- objects -------------------------------------------------------------------------------

GameObject* World::CreateObject(std::string name, Transform* parent) {
  auto object = std::make_shared<GameObject>(*this, std::move(name));
  GameObject* raw = object.get();
  objects_.push_back(std::move(object));
  // False keeps the local values as they are, which places the object relative to its parent.
  if (parent) raw->transform_.SetParent(parent, false);
  return raw;
}

GameObject* World::Instantiate(const Template& t, Vector3 position, Quaternion rotation, Transform* parent) {
  GameObject* root = nullptr;
  // Inside Build, so the pose is set and the template's components are all attached before the
  // first Awake runs.
  Build([&] {
    root = CreateObject(t.name, parent);
    root->transform_.SetPosition(position);
    root->transform_.SetRotation(rotation);
    if (t.build) t.build(*root);
  });
  return root;
}

GameObject* World::Instantiate(const Template& t, Transform* parent) {
  GameObject* root = nullptr;
  Build([&] {
    root = CreateObject(t.name, parent);
    if (t.build) t.build(*root);
  });
  return root;
}

void World::Build(const std::function<void()>& build) {
  ++buildDepth_;
  try {
    build();
  } catch (...) {
    // Without this, the depth would stay above zero and later components would be held and never
    // woken.
    --buildDepth_;
    throw;
  }
  if (--buildDepth_ > 0) return;
  // Wake in creation order; Awake may build more, which wakes on its own.
  std::vector<Component*> held;
  held.swap(pendingWake_);
  for (Component* c : held) {
    // Cleared first, because Wake ignores a component that is still held.
    c->held_ = false;
    Wake(c);
  }
}

void World::Register(Component* c) {
  // Ever-increasing, so it records creation order; StartPending sorts the update list by it.
  c->order_ = nextOrder_++;
  components_.push_back(c);
  pendingStart_.push_back(c);
  startPassDue_ = true;
  if (buildDepth_ > 0) {
    c->held_ = true;
    pendingWake_.push_back(c);
  } else {
    Wake(c);
  }
}

void World::Wake(Component* c) {
  // On an inactive object nothing happens and Awake stays owed, to be run by a later Wake once the
  // object is active.
  if (c->held_ || c->destroyed_ || !c->owner_->activeInHierarchy_) return;
  if (!c->awoken_) {
    // Set before the call, so a Wake reached from inside Awake does not run it again.
    c->awoken_ = true;
    Guarded("Awake", [c] { c->Awake(); });
  }
  // Checked again because Awake may have disabled the component or deactivated its object.
  if (c->enabled_ && c->owner_->activeInHierarchy_ && !c->destroyed_) SetLive(c, true);
}

void World::SetLive(Component* c, bool live) {
  // Repeated requests stop here, so OnEnable and OnDisable alternate.
  if (c->live_ == live) return;
  c->live_ = live;
  // A component enabled before its Start has run needs a start pass, which StartPending would
  // otherwise skip.
  if (live && !c->started_) startPassDue_ = true;
  if (live)
    Guarded("OnEnable", [c] { c->OnEnable(); });
  else
    Guarded("OnDisable", [c] { c->OnDisable(); });
}

void World::Destroy(GameObject* object) {
  if (!object || object->destroying_) return;
  // Marked at once, so the Find functions stop returning the object now although its hooks and
  // release come later. The mark also stops a second request from queueing it again.
  object->destroying_ = true;
  destroyQueue_.push_back(object);
}

void World::Destroy(Component* component) {
  if (!component || component->destroyed_) return;
  componentDestroyQueue_.push_back(component);
}

void World::DontDestroyOnLoad(GameObject* object) {
  // The root is marked because a scene load chooses among roots, and a destroyed root takes its
  // children along.
  if (object) object->transform_.root().owner_->persistent_ = true;
}

void World::DestroyComponentNow(Component* c) {
  if (c->destroyed_) return;
  // Sequences and invokes stop first, then OnDisable runs for a live component, then OnDestroy.
  // One that never had its Awake gets no OnDestroy.
  sequences_->StopAllOf(c);
  invokes_->CancelAllOf(c);
  SetLive(c, false);
  if (c->awoken_) Guarded("OnDestroy", [c] { c->OnDestroy(); });
  c->destroyed_ = true;
  componentsDirty_ = true;
}

void World::DestroyNow(GameObject* o) {
  o->destroying_ = true;
  componentsDirty_ = true;  // the object itself must be freed, even with no components
  // Indexed with the size read each time, since a hook may add a component to this object.
  for (std::size_t i = 0; i < o->components_.size(); ++i) DestroyComponentNow(o->components_[i].get());
  tweens_->Kill(o);
  // Children go with their parent, after it.
  const std::vector<Transform*> children = o->transform_.children_;
  for (Transform* child : children) DestroyNow(child->owner_);
  o->transform_.Detach();
}

void World::DestroyPending() {
  // Hooks may queue further objects or components, so this repeats until both queues are empty.
  // Each batch is swapped out first, which leaves the queues free to grow while it is worked
  // through.
  while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
    std::vector<Component*> comps;
    comps.swap(componentDestroyQueue_);
    for (Component* c : comps) DestroyComponentNow(c);
    std::vector<GameObject*> objs;
    objs.swap(destroyQueue_);
    for (GameObject* o : objs) {
      // Skip objects already taken down with a parent in this pass.
      if (o->transform_.parent_ && o->transform_.parent_->owner_->destroying_) continue;
      DestroyNow(o);
    }
  }
  // Freed only after the loop, because the batches hold raw pointers and the parent check reads
  // objects already destroyed.
  CompactComponents();
}

void World::CompactComponents() {
  if (!componentsDirty_) return;
  componentsDirty_ = false;
  // The raw pointer lists are purged before objects_, since these tests read the components that
  // erasing the objects would free.
  std::erase_if(components_, [](Component* c) { return c->destroyed_; });
  std::erase_if(updating_, [](Component* c) { return c->destroyed_; });
  std::erase_if(pendingStart_, [](Component* c) { return c->destroyed_; });
  // Free destroyed objects (their components go with them) and loose destroyed components.
  // Every object marked by now has had its OnDestroy calls.
  std::erase_if(objects_, [](const std::shared_ptr<GameObject>& o) { return o->destroying_; });
  for (const auto& o : objects_)
    std::erase_if(o->components_, [](const std::shared_ptr<Component>& c) { return c->destroyed_; });
}

void World::SendCollisionEnter(GameObject& object, const Collision& collision) {
  if (object.destroying_ || !object.activeInHierarchy_) return;
  // Indexed because a handler may add components; one added in this way is reached too if it is
  // already awake and enabled.
  for (std::size_t i = 0; i < object.components_.size(); ++i) {
    Component* c = object.components_[i].get();
    if (c->destroyed_ || !c->enabled_ || !c->awoken_) continue;
    Guarded("OnCollisionEnter", [c, &collision] { c->OnCollisionEnter(collision); });
  }
}

GameObject* World::Find(std::string_view name) const {
  // Objects are kept in creation order, so of several with the same name the oldest match is
  // returned.
  for (const auto& o : objects_)
    if (!o->destroying_ && o->activeInHierarchy_ && o->name_ == name) return o.get();
  return nullptr;
}

GameObject* World::FindAny(std::string_view name) const {
  for (const auto& o : objects_)
    if (!o->destroying_ && o->name_ == name) return o.get();
  return nullptr;
}

GameObject* World::FindWithTag(std::string_view tag) const {
  for (const auto& o : objects_)
    if (!o->destroying_ && o->activeInHierarchy_ && o->tag_ == tag) return o.get();
  return nullptr;
}

std::vector<GameObject*> World::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (const auto& o : objects_)
    if (!o->destroying_ && o->activeInHierarchy_ && o->tag_ == tag) out.push_back(o.get());
  return out;
}

// --- scenes --------------------------------------------------------------------------------

void World::RegisterScene(std::string name, SceneBuilder builder) { scenes_[std::move(name)] = std::move(builder); }

bool World::HasScene(std::string_view name) const { return scenes_.find(name) != scenes_.end(); }

void World::SetApplicationPaused(bool paused) {
  if (paused == applicationPaused_) return;
  applicationPaused_ = paused;
  applicationPauseChanged_.Invoke(paused);
}

void World::ReportDataDamaged(std::string_view why) {
  // The first reason is kept and later ones are ignored. An empty reason gets a default text,
  // since an empty string here means that no damage was reported.
  if (dataDamaged_.empty()) dataDamaged_ = why.empty() ? std::string("the game's data is damaged") : std::string(why);
}

void World::RequestQuit() {
  if (quitRequested_) return;
  quitRequested_ = true;
  Log::Info("Quit requested");
}

void World::LoadScene(std::string name) {
  if (!HasScene(name)) {
    Log::Error("Scene \"" + name + "\" is not registered");
    return;
  }
  // There is one slot, so the last of several requests in a frame wins.
  if (inFrame_)
    pendingLoad_ = std::move(name);
  else
    PerformSceneLoad(name);
}

std::shared_ptr<AsyncOperation> World::LoadSceneAsync(std::string name) {
  auto op = std::make_shared<AsyncOperation>();
  op->sceneName = std::move(name);
  if (!HasScene(op->sceneName)) {
    Log::Error("Scene \"" + op->sceneName + "\" is not registered");
    return op;  // never completes, as an unknown scene never loads
  }
  asyncLoads_.push_back(op);
  return op;
}

void World::AdvanceAsyncLoads() {
  std::vector<std::shared_ptr<AsyncOperation>> ready;
  for (auto& op : asyncLoads_) {
    // Tested before stepping, so an operation that reaches the mark in this frame activates in the
    // next. The margin absorbs rounding in the repeated additions.
    if (op->progress >= AsyncOperation::kLoadedProgress - 1e-6f)
      ready.push_back(op);
    else
      op->progress = std::min(AsyncOperation::kLoadedProgress, op->progress + kAsyncProgressStep);
  }
  // Removed before any load runs, because a scene builder may start another load and so append to
  // this list.
  std::erase_if(asyncLoads_, [&](const auto& op) { return std::find(ready.begin(), ready.end(), op) != ready.end(); });
  for (auto& op : ready) {
    PerformSceneLoad(op->sceneName);
    op->progress = 1;
    op->isDone = true;
  }
}

void World::PerformSceneLoad(const std::string& name) {
  const auto it = scenes_.find(name);
  if (it == scenes_.end()) return;
  // Requests left from the old scene are carried out before its remaining roots are collected.
  DestroyPending();
  std::vector<GameObject*> roots;
  for (const auto& o : objects_)
    if (!o->transform_.parent_ && !o->persistent_ && !o->destroying_) roots.push_back(o.get());
  for (GameObject* r : roots) DestroyNow(r);
  componentsDirty_ = true;
  // The old scene's objects are released before the builder runs, so the two scenes do not
  // overlap.
  CompactComponents();

  activeScene_ = name;
  sceneLoadTime_ = time_.time;
  const SceneBuilder builder = it->second;  // a builder may register scenes
  try {
    // Within Build, components wake only when the whole scene has been put together.
    Build([&] { builder(*this); });
  } catch (const std::exception& e) {
    Log::Error("Scene \"" + name + "\" failed to build: " + e.what());
  }
  Guarded("scene-loaded handler", [&] { sceneLoaded_.Invoke(name); });
}

// --- frame ---------------------------------------------------------------------------------

void World::StartPending() {
  // Cleared first: a Start below that makes or wakes a component asks for the next pass.
  if (!startPassDue_) return;
  startPassDue_ = false;
  std::vector<Component*> batch;
  // Taken out whole, so that components registered by a Start below go into a fresh list.
  batch.swap(pendingStart_);
  std::vector<Component*> waiting;
  for (Component* c : batch) {
    if (c->destroyed_ || c->started_) continue;
    if (c->awoken_ && c->isActiveAndEnabled()) {
      // Set before Start runs. The insertion then finds the place by order: with 1, 2 and 5
      // listed, a component of order 3 goes in front of 5.
      c->started_ = true;
      // Updated in creation order, as if every component were visited.
      updating_.insert(std::upper_bound(updating_.begin(), updating_.end(), c,
                                        [](const Component* a, const Component* b) { return a->order_ < b->order_; }),
                       c);
      Guarded("Start", [c] { c->Start(); });
    } else {
      waiting.push_back(c);  // starts in the first frame it is active and enabled
    }
  }
  // Components made during these Start calls wait for the next frame.
  waiting.insert(waiting.end(), pendingStart_.begin(), pendingStart_.end());
  // Older waiting components stay ahead of new ones. Waiting alone asks for no further pass;
  // SetLive does that when one of them goes live.
  pendingStart_.swap(waiting);
}

void World::UpdateAll() {
  // Only started components are listed, and none starts during this loop.
  const std::size_t n = updating_.size();
  bool idle = false;
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = updating_[i];
    // Tested at each visit, because an earlier Update in this loop may have disabled the component
    // or deactivated its object.
    if (c->wantsUpdate_ && c->started_ && c->enabled_ && !c->destroyed_ && c->owner_->activeInHierarchy_)
      Guarded("Update", [c] { c->Update(); });
    idle |= !c->wantsUpdate_;
  }
  // The base Update said it has nothing to do: never visit it again.
  if (idle) std::erase_if(updating_, [](Component* c) { return !c->wantsUpdate_; });
}

void World::Frame() {
  inFrame_ = true;
  const double real = clock_->NextFrameSeconds();
  time_.frameCount++;
  time_.unscaledDeltaTime = static_cast<float>(real);
  // At a time scale of 0.5, a real 0.02 seconds gives 0.01 here. At 0, scaled time stands still
  // while the unscaled values go on.
  time_.deltaTime = static_cast<float>(real * time_.timeScale);
  time_.unscaledTime += real;
  time_.time += real * time_.timeScale;

  Guarded("between frames", [this] { betweenFrames_.Invoke(); });  // 0
  input_.Sample();                                                 // 1
  if (stepper_) {                                                  // 2
    fixedAccumulator_ += time_.deltaTime;
    int steps = 0;
    // With a fixed step of 0.02 and 0.05 accumulated, two steps run and 0.01 carries over to the
    // next frame. The tiny margin keeps rounding from delaying a step that is due.
    while (fixedAccumulator_ + 1e-9 >= time_.fixedDeltaTime && steps < kMaxFixedStepsPerFrame) {
      Guarded("physics step", [&] { stepper_->FixedStep(time_.fixedDeltaTime); });
      fixedAccumulator_ -= time_.fixedDeltaTime;
      ++steps;
    }
    if (steps == kMaxFixedStepsPerFrame) fixedAccumulator_ = 0;
  }
  // Before UpdateAll, so a component started in this frame also gets its first Update in it.
  StartPending();                                                                                       // 3
  UpdateAll();                                                                                          // 4
  for (const auto& service : services_) Guarded("network poll", [&] { service->Poll(networkWait_); });  // 5
  sequences_->ResumeTimed();
  invokes_->Fire();
  tweens_->Advance();                 // 6
  if (draw_) Guarded("draw", draw_);  // 7
  sequences_->ResumeEndOfFrame();     // 8
  // After the hooks and drawing above, so an object destroyed during the frame stays allocated
  // until they are done.
  DestroyPending();                   // 9
  AdvanceAsyncLoads();
  if (pendingLoad_) {
    // Copied and cleared before loading: a scene builder that calls LoadScene stores a new
    // request, which is then kept for the next frame.
    const std::string name = *pendingLoad_;
    pendingLoad_.reset();
    PerformSceneLoad(name);
  }
  inFrame_ = false;
}

}  // namespace engine
