#pragma once
// The physics world on Bullet. Colliders and rigid bodies register themselves with the current
// PhysicsWorld while enabled on active objects. Each fixed step: transforms go in, Bullet steps
// once by exactly dt, integrated bodies come out, then every pair that touches now and did not
// touch in the previous step gets one collision-begin call on each of its two objects.
//
// Placed bodies (kinematic or frozen in position) report contacts with static colliders too, and
// one that moved more than its radius in a step is swept from its last place so a fast ball
// cannot skip through a thin goal.

#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "engine/Collision.h"
#include "engine/Math.h"
#include "engine/World.h"

class btCollisionObject;

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
struct RaycastHit;

class PhysicsWorld : public FixedStepper {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The most recently made world still alive (components register with it).
  static PhysicsWorld* Current();

  Vector3 gravity() const { return gravity_; }
  void SetGravity(Vector3 g);

  void FixedStep(float dt) override;

  // Closest collider along the ray within maxDistance; direction need not be unit length.
  bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit,
               float maxDistance = std::numeric_limits<float>::infinity());

  // --- registration (components call these) ---
  void AddCollider(Collider& collider);
  void RemoveCollider(Collider& collider);
  void RefreshCollider(Collider& collider);
  void AddRigidbody(Rigidbody& body);
  void RemoveRigidbody(Rigidbody& body);
  void RefreshRigidbody(Rigidbody& body);

 private:
  struct Entry;
  struct Bullet;
  struct Touch;
  using PairKey = std::pair<std::uint64_t, std::uint64_t>;

  Entry* FindBody(const GameObject* owner) const;
  Entry* FindStatic(const Collider* collider) const;
  Entry& NewEntry(GameObject& owner);
  void DeleteEntry(Entry* entry);
  void BuildStatic(Entry& entry);
  void BuildBody(Entry& entry);
  void RemoveFromBullet(Entry& entry);
  // Rebuilds the per-step lists below after entries came, went or changed mode.
  void RefreshLists();
  // Stops `entry`'s object from reporting its moves here.
  void Unfollow(Entry& entry);
  void SyncIn();
  void SyncOut();
  void SweepPlaced();
  // Whether any other object's bounding box meets the box swept by a sphere of `radius` from
  // `from` to `to` (with some slack): a cast that meets none cannot hit anything.
  bool AnyBoxMeets(const Entry& self, Vector3 from, Vector3 to, float radius) const;
  void CollectTouches();
  void DeliverBegins();
  bool WasTouching(std::uint64_t a, std::uint64_t b) const;

  std::unique_ptr<Bullet> bullet_;
  std::vector<std::unique_ptr<Entry>> entries_;  // creation order
  // Every step looks at each entry's Transform and at some kinds of entries only: flat lists in
  // creation order keep those walks off the entries themselves, most of which never move.
  struct Watched {
    const Transform* transform;
    std::uint32_t moved;  // index in moved_ of this transform's flag
    Entry* entry;
  };
  std::vector<Watched> watched_;
  // One byte per followed transform, set by the transform whenever it changes: a step reads this
  // one short array instead of visiting every transform of the board, most of which never move.
  std::vector<std::uint8_t> moved_;
  std::vector<Entry*> placedBodies_;      // rigid bodies the game moves, with colliders
  std::vector<Entry*> integratedBodies_;  // rigid bodies Bullet moves
  bool listsStale_ = true;
  std::uint64_t nextSerial_ = 1;
  Vector3 gravity_{0, -9.81f, 0};

  // Reused from step to step so the steady state allocates nothing.
  std::vector<Touch> touches_;
  std::vector<PairKey> touching_;     // sorted, this step
  std::vector<PairKey> wasTouching_;  // sorted, previous step
  struct Begin {
    GameObject* receiver;
    Collision collision;
  };
  std::vector<Begin> begins_;

  PhysicsWorld* previous_ = nullptr;
};

}  // namespace engine
