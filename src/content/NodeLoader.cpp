#include "content/NodeLoader.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/MetaData.h"
#include "level/BallManger.h"
#include "level/BalloonScript.h"
#include "level/GoalManger.h"
#include "level/MoveObstacle.h"
#include "level/RandomFallRotate.h"
#include "level/RotateObject.h"
#include "level/ScalebigbongScript.h"
#include "level/SkinsManger.h"
#include "engine/Animator.h"
#include "engine/Canvas.h"
#include "engine/Collider.h"
#include "engine/MeshRenderer.h"
#include "engine/RectTransform.h"
#include "engine/Rigidbody.h"
#include "engine/Text.h"
#include "engine/TrailRenderer.h"
#include "engine/Tween.h"

#include <fmt/format.h>

namespace content {

namespace {

using engine::GameObject;
namespace limits = content::limits;

// A body's mass (kg-like units) and its slowing down; the physics misbehaves far beyond these.
constexpr Range kMass{0, 1e6f, true};
constexpr Range kDrag{0, 1000};
// A trail longer than a minute is points kept for nothing; a width is a size.
constexpr Range kTrailTime{0, 60, true};
// A ball's push back from an obstacle (units per second).
constexpr Range kBounceForce{0, 1000};
// A balloon's bob and sway run up to these and back.
constexpr Range kSwing{0, 100};
// The spin of a falling prop, per physics step (degrees).
constexpr Range kSpinPerStep{-360, 360};

// The objects of one built template, by node name, for the fields that name other nodes.
struct Index {
  std::map<std::string, GameObject*, std::less<>> byName;
  // Fields that name another node's component, filled once every component is in place.
  mutable std::vector<std::function<void()>> links;
  GameObject* Get(const std::string& name) const { return byName.at(name); }
};

using Apply = std::function<void(GameObject& self, const Index& index)>;

// A field naming another node; checked once the whole tree is read.
struct Reference {
  std::string name;
  std::string component;  // the named node must carry it; empty: any node
  AssetReader at;
};

// Where a node can stand: how far its origin can be from the template's, and how much it and its
// parents scale what it holds (the largest axis, multiplied down the tree). Rotations keep
// lengths, so these bound the built object whatever its angles.
struct Placement {
  float reach = 0, scale = 1;
};

struct ParseState {
  const MaterialNames* materials = nullptr;
  int nodes = 0;
  std::map<std::string, int, std::less<>> nameCount;
  std::map<std::string, std::set<std::string, std::less<>>, std::less<>> componentsOf;  // by node name
  std::vector<Reference> references;

  std::string Ref(const AssetReader& values, std::string_view key, std::string component = {}) {
    const AssetReader field = values.Field(key);
    std::string name = field.String();
    references.push_back({name, std::move(component), field});
    return name;
  }
  std::string OptionalRef(const AssetReader& values, std::string_view key, std::string component = {}) {
    return values.Has(key) ? Ref(values, key, std::move(component)) : std::string();
  }
};

struct Node {
  std::string name;
  std::string tag = "Untagged";
  engine::Vector3 position, rotation, scale = engine::Vector3::One();
  bool active = true;
  std::vector<Apply> applies;  // bodies first, then the collider, the mesh and the rest
  std::vector<Node> children;
};

engine::Handle<GameObject> Object(const Index& index, const std::string& name) {
  return name.empty() ? engine::Handle<GameObject>() : engine::Handle<GameObject>(index.Get(name));
}

template <class E>
E EnumValue(const AssetReader& field) {
  const std::string name = field.String();
  if (auto v = MetaData::FromName<E>(name)) return *v;
  field.Fail("unknown value \"" + name + "\"");
}

engine::Ease EaseValue(const AssetReader& field) {
  static const std::map<std::string, engine::Ease, std::less<>> eases = {
      {"Linear", engine::Ease::Linear},       {"InSine", engine::Ease::InSine},         {"OutSine", engine::Ease::OutSine},
      {"InOutSine", engine::Ease::InOutSine}, {"InQuad", engine::Ease::InQuad},         {"OutQuad", engine::Ease::OutQuad},
      {"InOutQuad", engine::Ease::InOutQuad}, {"InCubic", engine::Ease::InCubic},       {"OutCubic", engine::Ease::OutCubic},
      {"InOutCubic", engine::Ease::InOutCubic}, {"InQuart", engine::Ease::InQuart},     {"OutQuart", engine::Ease::OutQuart},
      {"InOutQuart", engine::Ease::InOutQuart}, {"InBack", engine::Ease::InBack},       {"OutBack", engine::Ease::OutBack},
      {"InOutBack", engine::Ease::InOutBack}, {"InBounce", engine::Ease::InBounce},     {"OutBounce", engine::Ease::OutBounce},
      {"InOutBounce", engine::Ease::InOutBounce}, {"InElastic", engine::Ease::InElastic}, {"OutElastic", engine::Ease::OutElastic},
  };
  const std::string name = field.String();
  const auto it = eases.find(name);
  if (it == eases.end()) field.Fail("unknown ease \"" + name + "\"");
  return it->second;
}

float MaxAbs(engine::Vector3 v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

// A size of the node being read, once its scale applies, stays a size the physics can hold.
float ScaledSize(const AssetReader& values, std::string_view key, float fallback, Placement at) {
  const float v = values.Float(key, fallback, limits::kSize);
  if (v * at.scale > limits::kMaxSize)
    values.Field(key).Fail(fmt::format("is {} units once scaled, more than {}", v * at.scale, limits::kMaxSize));
  return v;
}

engine::RigidbodyConstraints ConstraintValue(const AssetReader& field) {
  using C = engine::RigidbodyConstraints;
  static const std::map<std::string, C, std::less<>> names = {
      {"None", C::None},
      {"FreezePositionX", C::FreezePositionX}, {"FreezePositionY", C::FreezePositionY},
      {"FreezePositionZ", C::FreezePositionZ}, {"FreezeRotationX", C::FreezeRotationX},
      {"FreezeRotationY", C::FreezeRotationY}, {"FreezeRotationZ", C::FreezeRotationZ},
      {"FreezePosition", C::FreezePosition},   {"FreezeRotation", C::FreezeRotation},
      {"FreezeAll", C::FreezeAll},
  };
  auto one = [&](const AssetReader& f) {
    const std::string name = f.String();
    const auto it = names.find(name);
    if (it == names.end()) f.Fail("unknown constraint \"" + name + "\"");
    return it->second;
  };
  if (!field.json().is_array()) return one(field);
  C all = C::None;
  for (const AssetReader& e : field.Elements()) all = all | one(e);
  return all;
}

// --- components -------------------------------------------------------------------------------

using ComponentParser = Apply (*)(const AssetReader& values, ParseState& state);

Apply ParseRigidbody(const AssetReader& v, ParseState&) {
  v.ExpectObject({"mass", "useGravity", "isKinematic", "drag", "angularDrag", "constraints"});
  const float mass = v.Float("mass", 1, kMass);
  const bool gravity = v.Bool("useGravity", true), kinematic = v.Bool("isKinematic", false);
  const float drag = v.Float("drag", 0, kDrag), angularDrag = v.Float("angularDrag", 0.05f, kDrag);
  const auto constraints = v.Has("constraints") ? ConstraintValue(v.Field("constraints")) : engine::RigidbodyConstraints::None;
  return [=](GameObject& o, const Index&) {
    auto* b = o.AddComponent<engine::Rigidbody>();
    b->SetMass(mass);
    b->SetUseGravity(gravity);
    b->SetIsKinematic(kinematic);
    b->SetDrag(drag);
    b->SetAngularDrag(angularDrag);
    b->SetConstraints(constraints);
  };
}

Apply ParseTrail(const AssetReader& v, ParseState&) {
  v.ExpectObject({"time", "width", "colour", "material", "emitting"});
  const float time = v.Float("time", 0.5f, kTrailTime), width = v.Float("width", 0.2f, limits::kSize);
  const engine::Color colour = v.Has("colour") ? v.Field("colour").Colour() : engine::Color::White();
  const std::string material = v.String("material", "");
  const bool emitting = v.Bool("emitting", true);
  return [=](GameObject& o, const Index&) {
    auto* t = o.AddComponent<engine::TrailRenderer>();
    t->time = time;
    t->width = width;
    t->color = colour;
    t->material = material;
    t->emitting = emitting;
  };
}

Apply ParseAnimator(const AssetReader& v, ParseState&) {
  v.ExpectObject({"controller"});
  const std::string controller = v.String("controller", "");
  return [=](GameObject& o, const Index&) { o.AddComponent<engine::Animator>()->controller = controller; };
}

Apply ParseCanvas(const AssetReader& v, ParseState&) {
  v.ExpectObject({"size"});
  const engine::Vector3 size = v.Vector3("size", {200, 60, 0}, {0, limits::kWorldExtent});
  return [=](GameObject& o, const Index&) {
    auto* canvas = o.AddComponent<engine::Canvas>();
    canvas->referenceResolution = {size.x, size.y};
    o.AddComponent<engine::RectTransform>()->sizeDelta = {size.x, size.y};
  };
}

Apply ParseText(const AssetReader& v, ParseState&) {
  v.ExpectObject({"text", "fontSize", "colour"});
  // Unlike other strings, the text may be empty.
  if (v.Has("text") && !v.Field("text").json().is_string()) v.Field("text").Fail("expected a string");
  const std::string text = v.Has("text") ? v.Field("text").json().get<std::string>() : std::string();
  const int fontSize = v.Int("fontSize", 40, 1, 1000);
  const engine::Color colour = v.Has("colour") ? v.Field("colour").Colour() : engine::Color::Black();
  return [=](GameObject& o, const Index&) {
    auto* t = o.AddComponent<engine::Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = colour;
  };
}

Apply ParseSkinsManger(const AssetReader& v, ParseState& s) {
  v.ExpectObject({"Canves", "animator", "SkinRenderer"});
  const std::string canves = s.Ref(v, "Canves");
  const std::string animator = s.Ref(v, "animator", "Animator");
  const std::string renderer = s.Ref(v, "SkinRenderer", "MeshRenderer");
  return [=](GameObject& o, const Index& index) {
    auto* m = o.AddComponent<SkinsManger>();
    m->Canves = Object(index, canves);
    index.links.push_back([m, a = index.Get(animator), r = index.Get(renderer)] {
      m->animator = a->GetComponent<engine::Animator>();
      m->SkinRenderer = r->GetComponent<engine::MeshRenderer>();
    });
  };
}

Apply ParseBallManger(const AssetReader& v, ParseState&) {
  v.ExpectObject({"BallBounceForce", "isPlayerBall"});
  const float force = v.Float("BallBounceForce", 1, kBounceForce);
  const AssetReader player = v.Field("isPlayerBall");  // no default: the owner must be said
  const bool isPlayer = player.Bool();
  return [=](GameObject& o, const Index&) {
    auto* b = o.AddComponent<BallManger>();
    b->BallBounceForce = force;
    b->isPlayerBall = isPlayer;
  };
}

Apply ParseMoveObstacle(const AssetReader& v, ParseState& s) {
  v.ExpectObject({"ObjectType", "Center", "Point1", "Point2", "MoveTime", "AnimationEase", "startAngle", "clockwise",
                  "isGoalkeeper"});
  using T = MetaData::Enumrations::ObstacleType;
  const T type = EnumValue<T>(v.Field("ObjectType"));
  // The markers the chosen motion needs are required; the others may be left out.
  const std::string center = type == T::MoveCircule ? s.Ref(v, "Center") : s.OptionalRef(v, "Center");
  const std::string p1 = type == T::MoveLine ? s.Ref(v, "Point1") : s.OptionalRef(v, "Point1");
  const std::string p2 = type == T::MoveLine ? s.Ref(v, "Point2") : s.OptionalRef(v, "Point2");
  const float moveTime = v.Float("MoveTime", 2, limits::kDuration);
  const engine::Ease ease = v.Has("AnimationEase") ? EaseValue(v.Field("AnimationEase")) : engine::Ease::Linear;
  const float startAngle = v.Float("startAngle", 0, limits::kAngle);
  const bool clockwise = v.Bool("clockwise", false), keeper = v.Bool("isGoalkeeper", false);
  return [=](GameObject& o, const Index& index) {
    auto* m = o.AddComponent<MoveObstacle>();
    m->ObjectType = type;
    m->Center = Object(index, center);
    m->Point1 = Object(index, p1);
    m->Point2 = Object(index, p2);
    m->MoveTime = moveTime;
    m->AnimationEase = ease;
    m->startAngle = startAngle;
    m->clockwise = clockwise;
    m->isGoalkeeper = keeper;
  };
}

Apply ParseGoalManger(const AssetReader& v, ParseState& s) {
  v.ExpectObject({"moving", "MoveTime", "TargetPostion"});
  const bool moving = v.Bool("moving", false);
  const std::string target = moving ? s.Ref(v, "TargetPostion") : s.OptionalRef(v, "TargetPostion");
  const float moveTime = v.Float("MoveTime", 5, limits::kDuration);
  return [=](GameObject& o, const Index& index) {
    auto* g = o.AddComponent<GoalManger>();
    g->moving = moving;
    g->MoveTime = moveTime;
    g->TargetPostion = Object(index, target);
  };
}

Apply ParseRotateObject(const AssetReader& v, ParseState&) {
  v.ExpectObject({"MinSpeed", "MaxSpeed", "animationTime", "TargetSize"});
  const float minSpeed = v.Float("MinSpeed", 200, limits::kSpeed), maxSpeed = v.Float("MaxSpeed", 250, limits::kSpeed);
  if (maxSpeed < minSpeed) v.Field("MaxSpeed").Fail("must not be below MinSpeed");
  const float time = v.Float("animationTime", 3, limits::kDuration), size = v.Float("TargetSize", 1, limits::kScaleFactor);
  return [=](GameObject& o, const Index&) {
    auto* r = o.AddComponent<RotateObject>();
    r->MinSpeed = minSpeed;
    r->MaxSpeed = maxSpeed;
    r->animationTime = time;
    r->TargetSize = size;
  };
}

Apply ParseRandomFallRotate(const AssetReader& v, ParseState&) {
  v.ExpectObject({"rotateAxes"});
  const engine::Vector3 axes = v.Field("rotateAxes").Vector3(kSpinPerStep);
  return [=](GameObject& o, const Index&) { o.AddComponent<RandomFallRotate>()->rotateAxes = axes; };
}

Apply ParseScalebigbong(const AssetReader& v, ParseState&) {
  v.ExpectObject({"ScaleSize"});
  const float size = v.Float("ScaleSize", 1.5f, limits::kScaleFactor);
  return [=](GameObject& o, const Index&) { o.AddComponent<ScalebigbongScript>()->ScaleSize = size; };
}

Apply ParseBalloonScript(const AssetReader& v, ParseState&) {
  v.ExpectObject({"value", "speed", "valuePos", "speedPos"});
  const float value = v.Float("value", 1, kSwing), speed = v.Float("speed", 30, limits::kSpeed);
  const float valuePos = v.Float("valuePos", 0.5f, kSwing), speedPos = v.Float("speedPos", 1, limits::kSpeed);
  return [=](GameObject& o, const Index&) {
    auto* b = o.AddComponent<BalloonScript>();
    b->value = value;
    b->speed = speed;
    b->valuePos = valuePos;
    b->speedPos = speedPos;
  };
}

const std::map<std::string, ComponentParser, std::less<>>& Parsers() {
  static const std::map<std::string, ComponentParser, std::less<>> parsers = {
      {"Rigidbody", ParseRigidbody},
      {"TrailRenderer", ParseTrail},
      {"Animator", ParseAnimator},
      {"Canvas", ParseCanvas},
      {"Text", ParseText},
      {"SkinsManger", ParseSkinsManger},
      {"BallManger", ParseBallManger},
      {"MoveObstacle", ParseMoveObstacle},
      {"GoalManger", ParseGoalManger},
      {"RotateObject", ParseRotateObject},
      {"RandomFallRotate", ParseRandomFallRotate},
      {"ScalebigbongScript", ParseScalebigbong},
      {"BalloonScript", ParseBalloonScript},
  };
  return parsers;
}

// --- collider and mesh ------------------------------------------------------------------------

Apply ParseCollider(const AssetReader& c, Placement at) {
  const std::string type = c.Field("type").String();
  const engine::Vector3 center = c.Vector3("center", {}, limits::kCoordinate);
  if (const float reach = at.reach + at.scale * center.Magnitude(); reach > limits::kWorldExtent)
    c.Field("center").Fail(fmt::format("puts the collider {} units from the template's origin, more than {}", reach,
                                       limits::kWorldExtent));
  if (type == "box") {
    c.ExpectObject({"type", "center", "size"});
    const AssetReader sizeField = c.Field("size");
    const engine::Vector3 size = sizeField.Vector3(limits::kSize);
    if (MaxAbs(size) * at.scale > limits::kMaxSize)
      sizeField.Fail(fmt::format("a side is {} units once scaled, more than {}", MaxAbs(size) * at.scale, limits::kMaxSize));
    return [=](GameObject& o, const Index&) {
      auto* b = o.AddComponent<engine::BoxCollider>();
      b->SetSize(size);
      b->SetCenter(center);
    };
  }
  if (type == "sphere") {
    c.ExpectObject({"type", "center", "radius"});
    const float radius = ScaledSize(c, "radius", 0.5f, at);
    return [=](GameObject& o, const Index&) {
      auto* s = o.AddComponent<engine::SphereCollider>();
      s->SetRadius(radius);
      s->SetCenter(center);
    };
  }
  if (type == "capsule") {
    c.ExpectObject({"type", "center", "radius", "height", "direction"});
    const float radius = ScaledSize(c, "radius", 0.5f, at), height = ScaledSize(c, "height", 2, at);
    int direction = 1;
    if (auto d = c.OptionalField("direction")) {
      const std::string axis = d->String();
      if (axis != "x" && axis != "y" && axis != "z") d->Fail("expected \"x\", \"y\" or \"z\"");
      direction = axis[0] - 'x';
    }
    return [=](GameObject& o, const Index&) {
      auto* s = o.AddComponent<engine::CapsuleCollider>();
      s->SetRadius(radius);
      s->SetHeight(height);
      s->SetDirection(direction);
      s->SetCenter(center);
    };
  }
  if (type == "cylinder") {
    c.ExpectObject({"type", "center", "radius", "height"});
    const float radius = ScaledSize(c, "radius", 0.5f, at), height = ScaledSize(c, "height", 2, at);
    return [=](GameObject& o, const Index&) {
      auto* s = o.AddComponent<engine::CylinderCollider>();
      s->SetRadius(radius);
      s->SetHeight(height);
      s->SetCenter(center);
    };
  }
  c.Field("type").Fail("unknown collider \"" + type + "\" (box, sphere, capsule or cylinder)");
}

Apply ParseMesh(const AssetReader& m, const ParseState& state) {
  m.ExpectObject({"kind", "material", "meshName", "visible", "castShadow"});
  static const std::map<std::string, engine::MeshKind, std::less<>> kinds = {
      {"box", engine::MeshKind::Box},         {"sphere", engine::MeshKind::Sphere}, {"cylinder", engine::MeshKind::Cylinder},
      {"capsule", engine::MeshKind::Capsule}, {"plane", engine::MeshKind::Plane},   {"custom", engine::MeshKind::Custom},
  };
  const AssetReader kindField = m.Field("kind");
  const auto kind = kinds.find(kindField.String());
  if (kind == kinds.end()) kindField.Fail("unknown mesh \"" + kindField.String() + "\"");
  const engine::MeshKind meshKind = kind->second;
  std::string meshName;
  if (meshKind == engine::MeshKind::Custom)
    meshName = m.Field("meshName").String();
  else if (m.Has("meshName"))
    m.Field("meshName").Fail("only a custom mesh has a name");
  const AssetReader materialField = m.Field("material");
  const std::string material = materialField.String();
  if (state.materials && !state.materials->contains(material))
    materialField.Fail("unknown material \"" + material + "\" (materials.json lists them)");
  const bool visible = m.Bool("visible", true), shadow = m.Bool("castShadow", true);
  return [=](GameObject& o, const Index&) {
    auto* r = o.AddComponent<engine::MeshRenderer>();
    r->mesh = meshKind;
    r->meshName = meshName;
    r->material = material;
    r->visible = visible;
    r->castShadow = shadow;
  };
}

Node ParseNode(const AssetReader& r, ParseState& state, int depth, Placement parent) {
  const bool root = depth == 0;
  if (depth >= NodeLoader::kMaxDepth)
    r.Fail("nodes nested deeper than " + std::to_string(NodeLoader::kMaxDepth) + " levels");
  if (++state.nodes > NodeLoader::kMaxNodes) r.Fail("more than " + std::to_string(NodeLoader::kMaxNodes) + " nodes in one template");
  r.ExpectObject({"name", "tag", "position", "rotation", "scale", "active", "collider", "mesh", "components", "children"});
  Node n;
  n.name = r.Field("name").String();
  ++state.nameCount[n.name];
  auto& has = state.componentsOf[n.name];
  n.tag = r.String("tag", "Untagged");
  if (root && (r.Has("position") || r.Has("rotation")))
    r.Field(r.Has("position") ? "position" : "rotation").Fail("the root is placed by whoever instantiates the template");
  n.position = r.Vector3("position", {}, limits::kCoordinate);
  n.rotation = r.Vector3("rotation", {}, limits::kAngle);
  n.scale = r.Vector3("scale", engine::Vector3::One(), limits::kScale);
  n.active = r.Bool("active", true);
  // Placed by the parent's scale, then scaling what it holds by its own.
  const Placement here{parent.reach + parent.scale * n.position.Magnitude(), parent.scale * MaxAbs(n.scale)};
  if (here.reach > limits::kWorldExtent)
    r.Field("position").Fail(fmt::format("puts the object {} units from the template's origin, more than {}", here.reach,
                                         limits::kWorldExtent));
  if (here.scale > limits::kMaxScale)
    r.Field("scale").Fail(fmt::format("scales the object {} times with its parents' scales, more than {}", here.scale,
                                      limits::kMaxScale));

  std::vector<Apply> bodies, others;
  if (auto components = r.OptionalField("components")) {
    for (const std::string& type : components->Keys()) {
      const auto parser = Parsers().find(type);
      const AssetReader values = components->Field(type);
      if (parser == Parsers().end()) {
        std::string list;
        for (const auto& [known, p] : Parsers()) list += (list.empty() ? "" : ", ") + known;
        values.Fail("unknown component (known components: " + list + ")");
      }
      (type == "Rigidbody" ? bodies : others).push_back(parser->second(values, state));
      has.insert(type);
    }
  }
  // A collider joins the body of its object only if the body is already there.
  n.applies = std::move(bodies);
  if (auto c = r.OptionalField("collider")) n.applies.push_back(ParseCollider(*c, here));
  if (auto m = r.OptionalField("mesh")) {
    n.applies.push_back(ParseMesh(*m, state));
    has.insert("MeshRenderer");
  }
  for (auto& a : others) n.applies.push_back(std::move(a));

  if (auto children = r.OptionalField("children"))
    for (const AssetReader& child : children->Elements()) n.children.push_back(ParseNode(child, state, depth + 1, here));
  return n;
}

void CheckReferences(const ParseState& state) {
  for (const Reference& ref : state.references) {
    const auto count = state.nameCount.find(ref.name);
    if (count == state.nameCount.end()) ref.at.Fail("no node named \"" + ref.name + "\" in this template");
    if (count->second > 1)
      ref.at.Fail("\"" + ref.name + "\" names " + std::to_string(count->second) + " nodes; a reference needs a unique name");
    if (!ref.component.empty() && !state.componentsOf.at(ref.name).contains(ref.component))
      ref.at.Fail("node \"" + ref.name + "\" has no " + ref.component);
  }
}

void CreateTree(const Node& n, GameObject& self, std::vector<std::pair<const Node*, GameObject*>>& made, Index& index) {
  self.SetTag(n.tag);
  made.emplace_back(&n, &self);
  index.byName.emplace(n.name, &self);
  for (const Node& c : n.children) {
    GameObject* child = self.world().CreateObject(c.name, &self.transform());
    child->transform().SetLocalPosition(c.position);
    child->transform().SetLocalEulerAngles(c.rotation);
    child->transform().SetLocalScale(c.scale);
    CreateTree(c, *child, made, index);
  }
}

}  // namespace

engine::Template NodeLoader::Load(const AssetReader& node, const MaterialNames* materials) {
  ParseState state;
  state.materials = materials;
  auto root = std::make_shared<const Node>(ParseNode(node, state, 0, Placement{}));
  CheckReferences(state);
  engine::Template t;
  t.name = root->name;
  t.build = [root](GameObject& self) {
    self.transform().SetLocalScale(root->scale);
    std::vector<std::pair<const Node*, GameObject*>> made;
    Index index;
    CreateTree(*root, self, made, index);
    // Components come once every object exists, so the fields that name a node can be filled;
    // they all wake together when the instantiation completes.
    for (const auto& [n, o] : made)
      for (const Apply& apply : n->applies) apply(*o, index);
    for (const auto& link : index.links) link();
    // Switched off last, once every component is in place, so each wakes the way a scene object would.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
      if (!it->first->active) it->second->SetActive(false);
  };
  return t;
}

}  // namespace content
