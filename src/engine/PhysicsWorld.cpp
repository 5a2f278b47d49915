#include "engine/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <algorithm>
#include <cmath>

#include "engine/Collider.h"
#include "engine/GameObject.h"
#include "system/Log.h"
#include "engine/Physics.h"
#include "engine/Rigidbody.h"

namespace engine {

namespace {
PhysicsWorld* current = nullptr;

// Contacts closer than this count as touching: the boards were laid out with this gap in mind.
constexpr float kTouchDistance = 0.01f;
// "No limit" still needs an end point for Bullet; a scene is far smaller than this.
constexpr float kMaxRayLength = 10000.0f;

constexpr int kStaticGroup = btBroadphaseProxy::StaticFilter;
constexpr int kStaticMask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter;
constexpr int kPlacedGroup = btBroadphaseProxy::KinematicFilter;
constexpr int kDynamicGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kAllMask = btBroadphaseProxy::AllFilter;

btVector3 ToBt(Vector3 v) { return {v.x, v.y, v.z}; }
btQuaternion ToBt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
Vector3 ToVector(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
Quaternion ToQuaternion(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

// Bullet drops pairs of two non-moving objects; a placed body must still see the static colliders
// around it, so only static-static pairs are skipped. Contacts push only bodies Bullet integrates.
class ContactDispatcher : public btCollisionDispatcher {
 public:
  using btCollisionDispatcher::btCollisionDispatcher;
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
    if (a->isStaticObject() && b->isStaticObject()) return false;
    return a->checkCollideWith(b) && b->checkCollideWith(a);
  }
  bool needsResponse(const btCollisionObject* a, const btCollisionObject* b) override {
    return a->hasContactResponse() && b->hasContactResponse() &&
           (!a->isStaticOrKinematicObject() || !b->isStaticOrKinematicObject());
  }
};

// Static colliders and placed bodies have their boxes refreshed in SyncIn whenever they move, the
// only way they move; each step only the bodies Bullet integrates need new ones. The stock pass
// walks every object of the board for them.
class GameDynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  void updateAabbs() override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* body = m_nonStaticRigidBodies[i];
      if (body->isActive() && !body->isKinematicObject()) updateSingleAabb(body);
    }
  }
  // The same as the stock pass, which looks for kinematic bodies among every object of the board;
  // they are all in the list of non-static bodies, in the same order.
  void saveKinematicState(btScalar timeStep) override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* body = m_nonStaticRigidBodies[i];
      if (body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject())
        body->saveKinematicState(timeStep);
    }
  }
  // Predictive contacts are for bodies that sweep continuously; ours never do, and the stock pass
  // would integrate every body once more each step only to measure a motion nobody asks about.
  void createPredictiveContacts(btScalar timeStep) override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
      if (m_nonStaticRigidBodies[i]->getCcdMotionThreshold() > 0)
        return btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
    releasePredictiveContacts();
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) m_nonStaticRigidBodies[i]->setHitFraction(1.f);
  }
};
}  // namespace

struct PhysicsWorld::Bullet {
  Bullet() {
    // Bullet times each stage of a step for a profiler nobody here reads, a clock read a stage.
    btSetCustomEnterProfileZoneFunc([](const char*) {});
    btSetCustomLeaveProfileZoneFunc([] {});
    boxSphere.m_swapped = true;
    dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &sphereBox);
    dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, &boxSphere);
  }
  btDefaultCollisionConfiguration config;
  // A sphere against a box is the commonest pair in a scene of boxes; the closed-form test finds the
  // same single contact as the general convex one at a fraction of its cost.
  btSphereBoxCollisionAlgorithm::CreateFunc sphereBox;
  btSphereBoxCollisionAlgorithm::CreateFunc boxSphere;
  ContactDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  GameDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btSphereShape sweepSphere{0.5f};
  btEmptyShape emptyShape;  // a body without colliders still integrates
};

// One Bullet object: a static collider, or a rigid body with all the colliders of its object.
struct PhysicsWorld::Entry {
  GameObject* owner = nullptr;
  Rigidbody* body = nullptr;  // null: a static collider
  std::vector<Collider*> colliders;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btCollisionObject> object;  // a btRigidBody when `body` is set
  std::uint64_t serial = 0;
  bool placed = false;
  Vector3 offset;  // static: the collider's scaled centre
  // The pose Bullet was last given or gave back, to notice game code moving the Transform.
  Vector3 position;
  Quaternion rotation;
  // Placed bodies: where the previous step saw the centre of the first collider.
  float sweepRadius = 0;
  Vector3 sweepOffset;
  Vector3 sweepFrom;
  bool hasSweepFrom = false;

  btRigidBody* rigid() const { return static_cast<btRigidBody*>(object.get()); }
};

// One contact point between two entries, `first` registered before `second`.
struct PhysicsWorld::Touch {
  Entry* first;
  Entry* second;
  Vector3 point;
  Vector3 normal;  // from second towards first
  std::uint32_t sequence;
};

PhysicsWorld::PhysicsWorld() : bullet_(std::make_unique<Bullet>()) {
  bullet_->world.setGravity(ToBt(gravity_));
  // Static colliders get their boxes refreshed only when they move (see SyncIn).
  bullet_->world.setForceUpdateAllAabbs(false);
  // Obstacles slide and turn every step: a box stretched ahead along its motion lets most steps
  // leave the broadphase tree alone. Pairs it finds early only cost a narrow test that finds no
  // contact until the shapes are really within touching distance.
  bullet_->broadphase.m_prediction = 1.0f;
  previous_ = current;
  current = this;
}

PhysicsWorld::~PhysicsWorld() {
  // Components may outlive us (their world is torn down later): cut them loose first.
  for (auto& e : entries_) {
    RemoveFromBullet(*e);
    Unfollow(*e);
    for (Collider* c : e->colliders) c->physics_ = nullptr;
    if (e->body) {
      e->body->physics_ = nullptr;
      e->body->body_ = nullptr;
    }
  }
  entries_.clear();
  if (current == this) current = previous_;
}

PhysicsWorld* PhysicsWorld::Current() { return current; }

void PhysicsWorld::SetGravity(Vector3 g) {
  gravity_ = g;
  bullet_->world.setGravity(ToBt(g));  // bodies that use gravity take it over
  for (auto& e : entries_)
    if (e->body && !e->placed) e->rigid()->activate(true);
}

// --- registration --------------------------------------------------------------------------

PhysicsWorld::Entry* PhysicsWorld::FindBody(const GameObject* owner) const {
  for (const auto& e : entries_)
    if (e->body && e->owner == owner) return e.get();
  return nullptr;
}

PhysicsWorld::Entry* PhysicsWorld::FindStatic(const Collider* collider) const {
  for (const auto& e : entries_)
    if (!e->body && e->colliders.front() == collider) return e.get();
  return nullptr;
}

PhysicsWorld::Entry& PhysicsWorld::NewEntry(GameObject& owner) {
  auto entry = std::make_unique<Entry>();
  entry->owner = &owner;
  entry->serial = nextSerial_++;
  entries_.push_back(std::move(entry));
  listsStale_ = true;
  return *entries_.back();
}

void PhysicsWorld::DeleteEntry(Entry* entry) {
  RemoveFromBullet(*entry);
  Unfollow(*entry);
  std::erase_if(entries_, [entry](const std::unique_ptr<Entry>& e) { return e.get() == entry; });
  listsStale_ = true;
}

void PhysicsWorld::RemoveFromBullet(Entry& e) {
  if (!e.object) return;
  if (e.body) {
    // Keep what Bullet integrated so the body carries on from it when it comes back.
    btRigidBody* rb = e.rigid();
    if (!e.placed) {
      e.body->velocity_ = ToVector(rb->getLinearVelocity());
      e.body->angularVelocity_ = ToVector(rb->getAngularVelocity());
    }
    e.body->body_ = nullptr;
  }
  bullet_->world.removeCollisionObject(e.object.get());
  listsStale_ = true;  // rebuilt as the same or another kind, or deleted
  e.object.reset();
  e.compound.reset();
  e.shapes.clear();
}

void PhysicsWorld::AddCollider(Collider& collider) {
  if (collider.physics_) return;
  collider.physics_ = this;
  GameObject& owner = collider.gameObject();
  if (Entry* body = FindBody(&owner)) {
    RemoveFromBullet(*body);
    body->colliders.clear();
    for (Collider* c : owner.GetComponents<Collider>())  // component order, whatever the enable order
      if (c->physics_ == this) body->colliders.push_back(c);
    BuildBody(*body);
    return;
  }
  Entry& e = NewEntry(owner);
  e.colliders.push_back(&collider);
  BuildStatic(e);
}

void PhysicsWorld::RemoveCollider(Collider& collider) {
  if (collider.physics_ != this) return;
  collider.physics_ = nullptr;
  if (Entry* body = FindBody(&collider.gameObject())) {
    auto it = std::find(body->colliders.begin(), body->colliders.end(), &collider);
    if (it != body->colliders.end()) {
      RemoveFromBullet(*body);
      body->colliders.erase(it);
      BuildBody(*body);
      return;
    }
  }
  if (Entry* e = FindStatic(&collider)) DeleteEntry(e);
}

void PhysicsWorld::RefreshCollider(Collider& collider) {
  if (collider.physics_ != this) return;
  Entry* e = FindBody(&collider.gameObject());
  if (!e) e = FindStatic(&collider);
  if (!e) return;
  RemoveFromBullet(*e);
  if (e->body)
    BuildBody(*e);
  else
    BuildStatic(*e);
}

void PhysicsWorld::AddRigidbody(Rigidbody& body) {
  if (body.physics_) return;
  GameObject& owner = body.gameObject();
  if (FindBody(&owner)) {
    Log::Warning("\"" + owner.name() + "\" already has a rigid body; the second one is ignored");
    return;
  }
  body.physics_ = this;
  Entry& e = NewEntry(owner);
  e.body = &body;
  for (Collider* c : owner.GetComponents<Collider>()) {
    if (c->physics_ != this) continue;
    if (Entry* s = FindStatic(c)) DeleteEntry(s);
    e.colliders.push_back(c);
  }
  BuildBody(e);
}

void PhysicsWorld::RemoveRigidbody(Rigidbody& body) {
  if (body.physics_ != this) return;
  Entry* e = FindBody(&body.gameObject());
  body.physics_ = nullptr;
  if (!e || e->body != &body) return;
  const std::vector<Collider*> colliders = e->colliders;
  GameObject& owner = *e->owner;
  DeleteEntry(e);
  // Its colliders stay in the world as static ones.
  for (Collider* c : colliders) {
    Entry& s = NewEntry(owner);
    s.colliders.push_back(c);
    BuildStatic(s);
  }
}

void PhysicsWorld::RefreshRigidbody(Rigidbody& body) {
  if (body.physics_ != this) return;
  Entry* e = FindBody(&body.gameObject());
  if (!e || e->body != &body) return;
  RemoveFromBullet(*e);
  BuildBody(*e);
}

void PhysicsWorld::BuildStatic(Entry& e) {
  Collider* c = e.colliders.front();
  const Transform& t = e.owner->transform();
  const Vector3 scale = t.lossyScale();
  e.shapes.push_back(c->CreateShape(scale));
  e.offset = Vector3::Scale(scale, c->center());
  e.position = t.position();
  e.rotation = t.rotation();
  e.placed = false;
  e.object = std::make_unique<btCollisionObject>();
  e.object->setCollisionShape(e.shapes.front().get());
  e.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
  // Static objects are never "active": no per-step box refresh, and they never wake each other.
  e.object->setActivationState(ISLAND_SLEEPING);
  e.object->setUserPointer(&e);
  e.object->setWorldTransform(btTransform(ToBt(e.rotation), ToBt(e.position + e.rotation * e.offset)));
  bullet_->world.addCollisionObject(e.object.get(), kStaticGroup, kStaticMask);
}

void PhysicsWorld::BuildBody(Entry& e) {
  Rigidbody& rb = *e.body;
  const Transform& t = e.owner->transform();
  const Vector3 scale = t.lossyScale();
  e.position = t.position();
  e.rotation = t.rotation();
  e.placed = rb.IsPlaced();
  e.hasSweepFrom = false;  // a body that changes mode starts a new path (it is usually being reset)
  e.sweepRadius = 0;

  btCollisionShape* shape = &bullet_->emptyShape;
  if (e.colliders.size() == 1 && e.colliders.front()->center() == Vector3::Zero()) {
    // The usual ball: one centred shape needs no compound around it, which makes every
    // contact test against it several times cheaper.
    e.shapes.push_back(e.colliders.front()->CreateShape(scale));
    shape = e.shapes.back().get();
    e.sweepRadius = e.colliders.front()->SweepRadius(scale);
    e.sweepOffset = Vector3::Zero();
  } else if (!e.colliders.empty()) {
    e.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(e.colliders.size()));
    for (Collider* c : e.colliders) {
      e.shapes.push_back(c->CreateShape(scale));
      btTransform local = btTransform::getIdentity();
      local.setOrigin(ToBt(Vector3::Scale(scale, c->center())));
      e.compound->addChildShape(local, e.shapes.back().get());
    }
    shape = e.compound.get();
    e.sweepRadius = e.colliders.front()->SweepRadius(scale);
    e.sweepOffset = Vector3::Scale(scale, e.colliders.front()->center());
  }

  const float mass = e.placed ? 0.0f : rb.mass();
  btVector3 inertia(0, 0, 0);
  if (mass > 0 && !e.colliders.empty()) shape->calculateLocalInertia(mass, inertia);
  btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
  info.m_startWorldTransform = btTransform(ToBt(e.rotation), ToBt(e.position));
  auto body = std::make_unique<btRigidBody>(info);
  body->setUserPointer(&e);

  if (e.placed) {
    // Mass 0 makes Bullet call it static too, which would hide it from the static colliders.
    body->setCollisionFlags((body->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                            btCollisionObject::CF_KINEMATIC_OBJECT);
    body->setActivationState(DISABLE_DEACTIVATION);
  } else {
    using C = RigidbodyConstraints;
    const C k = rb.constraints();
    body->setLinearFactor(btVector3(HasAll(k, C::FreezePositionX) ? 0 : 1, HasAll(k, C::FreezePositionY) ? 0 : 1,
                                    HasAll(k, C::FreezePositionZ) ? 0 : 1));
    body->setAngularFactor(btVector3(HasAll(k, C::FreezeRotationX) ? 0 : 1, HasAll(k, C::FreezeRotationY) ? 0 : 1,
                                     HasAll(k, C::FreezeRotationZ) ? 0 : 1));
    // The designer's drag divides speed by (1 + drag * dt) each step; Bullet multiplies by
    // (1 - damping)^dt. Matched for our 0.02 s step.
    constexpr float kStep = 0.02f;
    auto damping = [](float drag) { return 1.0f - std::pow(1.0f / (1.0f + drag * kStep), 1.0f / kStep); };
    body->setDamping(damping(rb.drag()), damping(rb.angularDrag()));
    if (!rb.useGravity()) body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  }
  e.object = std::move(body);
  btRigidBody* raw = e.rigid();
  bullet_->world.addRigidBody(raw, e.placed ? kPlacedGroup : kDynamicGroup, kAllMask);
  if (!e.placed) {
    if (!rb.useGravity()) raw->setGravity(btVector3(0, 0, 0));
    raw->setLinearVelocity(ToBt(rb.velocity_) * raw->getLinearFactor());
    raw->setAngularVelocity(ToBt(rb.angularVelocity_) * raw->getAngularFactor());
    raw->activate(true);
  }
  rb.body_ = raw;
}

// --- stepping ------------------------------------------------------------------------------

void PhysicsWorld::RefreshLists() {
  watched_.clear();
  placedBodies_.clear();
  integratedBodies_.clear();
  for (auto& e : entries_) e->owner->transform().SetChangeFlag(nullptr);
  moved_.clear();
  moved_.reserve(entries_.size());  // never moves while the flags are handed out below
  for (auto& entry : entries_) {
    Entry& e = *entry;
    if (!e.object) continue;  // only between a removal and its rebuild
    Transform& t = e.owner->transform();
    if (!t.changeFlag()) {  // entries of one object share its flag
      moved_.push_back(1);  // everything is looked at once after a change of the lists
      t.SetChangeFlag(&moved_.back());
    }
    watched_.push_back({&t, static_cast<std::uint32_t>(t.changeFlag() - moved_.data()), &e});
    if (e.body && e.placed && !e.colliders.empty()) placedBodies_.push_back(&e);
    if (e.body && !e.placed) integratedBodies_.push_back(&e);
  }
  listsStale_ = false;
}

void PhysicsWorld::Unfollow(Entry& e) {
  // The entry's object may live on (and move) long after the entry, and the flags array may move.
  e.owner->transform().SetChangeFlag(nullptr);
  listsStale_ = true;
}

void PhysicsWorld::SyncIn() {
  if (listsStale_) RefreshLists();
  for (const Watched& w : watched_) {
    // Most of a scene never moves: skip what has not been touched since the last look.
    if (!moved_[w.moved]) continue;
    const Transform& t = *w.transform;
    Entry& e = *w.entry;
    const Vector3 p = t.position();
    const Quaternion q = t.rotation();
    if (p == e.position && q == e.rotation) continue;
    e.position = p;
    e.rotation = q;
    if (!e.body) {
      e.object->setWorldTransform(btTransform(ToBt(q), ToBt(p + q * e.offset)));
    } else {
      btRigidBody* rb = e.rigid();
      rb->setWorldTransform(btTransform(ToBt(q), ToBt(p)));
      // A placed body keeps its old interpolation pose, from which Bullet derives its velocity;
      // an integrated one moved by game code is teleported.
      if (!e.placed) {
        rb->setInterpolationWorldTransform(rb->getWorldTransform());
        rb->activate(true);
      }
    }
    bullet_->world.updateSingleAabb(e.object.get());
  }
  // Cleared only now: entries of one object share a flag. Nothing above can move a transform.
  std::fill(moved_.begin(), moved_.end(), std::uint8_t{0});
}

void PhysicsWorld::SyncOut() {
  for (Entry* entry : integratedBodies_) {
    Entry& e = *entry;
    if (!e.rigid()->isActive()) continue;
    const btTransform& pose = e.rigid()->getWorldTransform();
    Transform& t = e.owner->transform();
    t.SetPosition(ToVector(pose.getOrigin()));
    t.SetRotation(ToQuaternion(pose.getRotation()));
    // Read back what the Transform made of it, so rounding through parents is not a teleport.
    e.position = t.position();
    e.rotation = t.rotation();
  }
}

bool PhysicsWorld::WasTouching(std::uint64_t a, std::uint64_t b) const {
  const PairKey key = a < b ? PairKey{a, b} : PairKey{b, a};
  return std::binary_search(wasTouching_.begin(), wasTouching_.end(), key);
}

namespace {
// The longest step a placed body is swept over: a flight covers well under a unit a step even
// in a stalled frame, so a longer move is a reset to another place.
constexpr float kMaxSweepDistance = 8.0f;
// Room left around a sweep's box for the cast's own tolerances: nothing outside the box grown by
// this much can be hit.
constexpr float kSweepSlack = 0.1f;
}  // namespace

bool PhysicsWorld::AnyBoxMeets(const Entry& self, Vector3 from, Vector3 to, float radius) const {
  const float grow = radius + kSweepSlack;
  const btVector3 lo(std::min(from.x, to.x) - grow, std::min(from.y, to.y) - grow, std::min(from.z, to.z) - grow);
  const btVector3 hi(std::max(from.x, to.x) + grow, std::max(from.y, to.y) + grow, std::max(from.z, to.z) + grow);
  for (const Watched& w : watched_) {
    const Entry& other = *w.entry;
    if (&other == &self || other.owner == self.owner) continue;
    const btBroadphaseProxy* proxy = other.object->getBroadphaseHandle();
    if (proxy && TestAabbAgainstAabb2(lo, hi, proxy->m_aabbMin, proxy->m_aabbMax)) return true;
  }
  return false;
}

void PhysicsWorld::SweepPlaced() {
  // The closest static or placed object in the way, skipping those already being touched: they
  // cannot begin again and must not hide a goal further along.
  struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(const PhysicsWorld& w, const Entry& e, const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), world(w), self(e) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      if (!ClosestConvexResultCallback::needsCollision(proxy)) return false;
      const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      const auto* entry = static_cast<const Entry*>(other->getUserPointer());
      return entry && entry != &self && entry->owner != self.owner && other->isStaticOrKinematicObject() &&
             !world.WasTouching(self.serial, entry->serial);
    }
    const PhysicsWorld& world;
    const Entry& self;
  };

  for (Entry* entry : placedBodies_) {
    Entry& e = *entry;
    const Vector3 center = e.position + e.rotation * e.sweepOffset;
    // A move of more than kMaxSweepDistance in one step is the body being put somewhere else (a
    // reset), not a flight, and is not swept.
    const float moved = e.hasSweepFrom ? Vector3::Distance(center, e.sweepFrom) : 0.0f;
    const bool jumped = moved > e.sweepRadius && moved <= kMaxSweepDistance;
    const Vector3 from = e.sweepFrom;
    e.sweepFrom = center;
    e.hasSweepFrom = true;
    // Most flights cross open air: when no other box comes near the way, the cast (a walk of
    // both broadphase trees) could find nothing.
    if (!jumped || !AnyBoxMeets(e, from, center, e.sweepRadius)) continue;
    bullet_->sweepSphere.setUnscaledRadius(e.sweepRadius);
    const btTransform start(btQuaternion::getIdentity(), ToBt(from));
    const btTransform end(btQuaternion::getIdentity(), ToBt(center));
    SweepCallback hit(*this, e, start.getOrigin(), end.getOrigin());
    bullet_->world.convexSweepTest(&bullet_->sweepSphere, start, end, hit, 0);
    if (!hit.hasHit()) continue;
    Entry* other = static_cast<Entry*>(hit.m_hitCollisionObject->getUserPointer());
    // The hit normal points out of the other object, towards the placed body.
    Vector3 normal = ToVector(hit.m_hitNormalWorld.normalized());
    Entry* first = &e;
    Entry* second = other;
    if (other->serial < e.serial) {
      std::swap(first, second);
      normal = -normal;
    }
    touches_.push_back(
        {first, second, ToVector(hit.m_hitPointWorld), normal, static_cast<std::uint32_t>(touches_.size())});
  }
}

void PhysicsWorld::CollectTouches() {
  btDispatcher& dispatcher = bullet_->dispatcher;
  const int manifolds = dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    auto* a = static_cast<Entry*>(m->getBody0()->getUserPointer());
    auto* b = static_cast<Entry*>(m->getBody1()->getUserPointer());
    if (!a || !b || a == b) continue;
    for (int j = 0; j < m->getNumContacts(); ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      if (pt.getDistance() > kTouchDistance) continue;
      const Vector3 point = ToVector((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
      Vector3 normal = ToVector(pt.m_normalWorldOnB);  // from b towards a
      Entry* first = a;
      Entry* second = b;
      if (b->serial < a->serial) {
        std::swap(first, second);
        normal = -normal;
      }
      touches_.push_back({first, second, point, normal, static_cast<std::uint32_t>(touches_.size())});
    }
  }
}

void PhysicsWorld::DeliverBegins() {
  // Registration order, then the order Bullet found the points: the same run gives the same calls.
  std::sort(touches_.begin(), touches_.end(), [](const Touch& x, const Touch& y) {
    if (x.first->serial != y.first->serial) return x.first->serial < y.first->serial;
    if (x.second->serial != y.second->serial) return x.second->serial < y.second->serial;
    return x.sequence < y.sequence;
  });
  auto velocityOf = [](const Entry& e) {
    return e.body && e.object ? ToVector(e.rigid()->getLinearVelocity()) : Vector3::Zero();
  };
  touching_.clear();
  for (std::size_t i = 0; i < touches_.size();) {
    std::size_t end = i;
    Entry& first = *touches_[i].first;
    Entry& second = *touches_[i].second;
    while (end < touches_.size() && touches_[end].first == &first && touches_[end].second == &second) ++end;
    const PairKey key{first.serial, second.serial};
    touching_.push_back(key);
    if (!std::binary_search(wasTouching_.begin(), wasTouching_.end(), key)) {
      Begin toFirst{first.owner, {}};
      Begin toSecond{second.owner, {}};
      toFirst.collision.gameObject = second.owner;
      toSecond.collision.gameObject = first.owner;
      const Vector3 relative = velocityOf(first) - velocityOf(second);
      toFirst.collision.relativeVelocity = relative;
      toSecond.collision.relativeVelocity = -relative;
      for (std::size_t k = i; k < end; ++k) {
        toFirst.collision.contacts.push_back({touches_[k].point, touches_[k].normal});
        toSecond.collision.contacts.push_back({touches_[k].point, -touches_[k].normal});
      }
      begins_.push_back(std::move(toFirst));
      begins_.push_back(std::move(toSecond));
    }
    i = end;
  }
  touches_.clear();
  std::swap(touching_, wasTouching_);
  // Handlers may switch bodies, disable colliders or deactivate objects: nothing above is used
  // past this point, and objects stay allocated until the end of the frame.
  for (std::size_t i = 0; i < begins_.size(); ++i)
    begins_[i].receiver->world().SendCollisionEnter(*begins_[i].receiver, begins_[i].collision);
  begins_.clear();
}

void PhysicsWorld::FixedStep(float dt) {
  SyncIn();
  SweepPlaced();
  // With nothing to integrate (every body placed by the game, the usual case while aiming and
  // flying) only the contacts are needed; the dynamics pipeline would cost as much again.
  if (!integratedBodies_.empty())
    bullet_->world.stepSimulation(dt, 0);  // exactly one step of dt, no interpolation
  else
    bullet_->world.performDiscreteCollisionDetection();
  SyncOut();
  CollectTouches();
  DeliverBegins();
}

// --- queries -------------------------------------------------------------------------------

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance) {
  // Remembers which collider of a body's compound shape the closest hit was on.
  struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
      child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    int child = -1;
  };

  const float length = direction.Magnitude();
  if (!(length > 1e-6f) || !(maxDistance > 0)) return false;
  const float reach = std::min(maxDistance, kMaxRayLength);
  const Vector3 unit = direction / length;
  SyncIn();
  const btVector3 from = ToBt(origin);
  const btVector3 to = ToBt(origin + unit * reach);
  RayCallback cb(from, to);
  bullet_->world.rayTest(from, to, cb);
  if (!cb.hasHit()) return false;
  const auto* e = static_cast<const Entry*>(cb.m_collisionObject->getUserPointer());
  if (!e || e->colliders.empty()) return false;
  const bool validChild = e->body && cb.child >= 0 && cb.child < static_cast<int>(e->colliders.size());
  hit.gameObject = e->owner;
  hit.collider = validChild ? e->colliders[static_cast<std::size_t>(cb.child)] : e->colliders.front();
  hit.point = ToVector(cb.m_hitPointWorld);
  hit.normal = ToVector(cb.m_hitNormalWorld.normalized());
  hit.distance = cb.m_closestHitFraction * reach;
  return true;
}

}  // namespace engine
