// The components designers may put on a node, the game's own and the engine's, each with the
// values it reads and the ranges it accepts.
#include <map>
#include <string>

#include <fmt/format.h>

#include "content/NodeParse.h"
#include "core/MetaData.h"
#include "engine/Animator.h"
#include "engine/Canvas.h"
#include "engine/RectTransform.h"
#include "engine/Rigidbody.h"
#include "engine/Text.h"
#include "engine/TrailRenderer.h"
#include "engine/Tween.h"
#include "level/BallManger.h"
#include "level/BalloonScript.h"
#include "level/GoalManger.h"
#include "level/MoveObstacle.h"
#include "level/RandomFallRotate.h"
#include "level/RotateObject.h"
#include "level/ScalebigbongScript.h"
#include "level/SkinsManger.h"

namespace content::node_detail {
namespace {

namespace limits = content::limits;

// A body's mass (kg-like units) and its slowing down; the physics misbehaves far beyond these.
constexpr Range kMass{0, 1e6f, true};
// Bounds both the linear and the angular drag of a body. The default linear drag of 0 sits at its
// lower end.
constexpr Range kDrag{0, 1000};
// A trail longer than a minute is points kept for nothing; a width is a size.
constexpr Range kTrailTime{0, 60, true};
// A ball's push back from an obstacle (units per second).
constexpr Range kBounceForce{0, 1000};
// A balloon's bob and sway run up to these and back.
constexpr Range kSwing{0, 100};
// The spin of a falling prop, per physics step (degrees).
constexpr Range kSpinPerStep{-360, 360};

// Turns a node name into a handle while a template is being built. An empty name stands for an
// optional reference that was left out and gives an empty handle without a lookup. Any other name
// goes through the index, which is filled only once the objects exist, so this cannot be called
// while parsing.
engine::Handle<GameObject> Object(const Index& index, const std::string& name) {
  return name.empty() ? engine::Handle<GameObject>() : engine::Handle<GameObject>(index.Get(name));
}

// Reads a string and matches it against the names MetaData knows for E. There is no return after
// Fail, so this relies on Fail not returning; otherwise control would run off the end of a
// function that must give a value.
template <class E>
E EnumValue(const AssetReader& field) {
  const std::string name = field.String();
  if (auto v = MetaData::FromName<E>(name)) return *v;
  field.Fail("unknown value \"" + name + "\"");
}

// Looks the string up in a fixed table, by exact spelling and case: "OutQuad" is found, "outquad"
// is not. The table is the full list of what a designer may write, so an ease added to the engine
// is refused here until it gets a row.
engine::Ease EaseValue(const AssetReader& field) {
  static const std::map<std::string, engine::Ease, std::less<>> eases = {
      {"Linear", engine::Ease::Linear},           {"InSine", engine::Ease::InSine},
      {"OutSine", engine::Ease::OutSine},         {"InOutSine", engine::Ease::InOutSine},
      {"InQuad", engine::Ease::InQuad},           {"OutQuad", engine::Ease::OutQuad},
      {"InOutQuad", engine::Ease::InOutQuad},     {"InCubic", engine::Ease::InCubic},
      {"OutCubic", engine::Ease::OutCubic},       {"InOutCubic", engine::Ease::InOutCubic},
      {"InQuart", engine::Ease::InQuart},         {"OutQuart", engine::Ease::OutQuart},
      {"InOutQuart", engine::Ease::InOutQuart},   {"InBack", engine::Ease::InBack},
      {"OutBack", engine::Ease::OutBack},         {"InOutBack", engine::Ease::InOutBack},
      {"InBounce", engine::Ease::InBounce},       {"OutBounce", engine::Ease::OutBounce},
      {"InOutBounce", engine::Ease::InOutBounce}, {"InElastic", engine::Ease::InElastic},
      {"OutElastic", engine::Ease::OutElastic},
  };
  const std::string name = field.String();
  const auto it = eases.find(name);
  // Fail has to leave the function here, because the next line dereferences the iterator.
  if (it == eases.end()) field.Fail("unknown ease \"" + name + "\"");
  return it->second;
}

// Accepts either one name or an array of names, which are combined with the | operator. For
// example ["FreezePositionZ", "FreezeRotationX"] holds both of those axes, and an empty array
// gives None.
engine::RigidbodyConstraints ConstraintValue(const AssetReader& field) {
  using C = engine::RigidbodyConstraints;
  static const std::map<std::string, C, std::less<>> names = {
      {"None", C::None},
      {"FreezePositionX", C::FreezePositionX},
      {"FreezePositionY", C::FreezePositionY},
      {"FreezePositionZ", C::FreezePositionZ},
      {"FreezeRotationX", C::FreezeRotationX},
      {"FreezeRotationY", C::FreezeRotationY},
      {"FreezeRotationZ", C::FreezeRotationZ},
      {"FreezePosition", C::FreezePosition},
      {"FreezeRotation", C::FreezeRotation},
      {"FreezeAll", C::FreezeAll},
  };
  // Reads one name. It takes its own reader, so that a bad entry in an array is reported at that
  // entry and not at the whole field. Each entry is read as a string, so arrays do not nest.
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

Apply ParseRigidbody(const AssetReader& v, ParseState&) {
  // As in the other parsers here, all reading and checking happens now, and the returned closure
  // only adds the component and fills it. It captures plain values by copy because it runs later,
  // once for every object built from the template, when the reader may be gone.
  v.ExpectObject({"mass", "useGravity", "isKinematic", "drag", "angularDrag", "constraints"});
  const float mass = v.Float("mass", 1, kMass);
  const bool gravity = v.Bool("useGravity", true), kinematic = v.Bool("isKinematic", false);
  const float drag = v.Float("drag", 0, kDrag), angularDrag = v.Float("angularDrag", 0.05f, kDrag);
  const auto constraints =
      v.Has("constraints") ? ConstraintValue(v.Field("constraints")) : engine::RigidbodyConstraints::None;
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

// Each field may be omitted: the result is then a white, emitting trail that lasts half a second
// and is 0.2 wide.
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
  // The size is read as a three-part vector, but only x and y are used further down; z is dropped.
  const engine::Vector3 size = v.Vector3("size", {200, 60, 0}, {0, limits::kWorldExtent});
  return [=](GameObject& o, const Index&) {
    // The same pair goes to the reference resolution and to the rectangle, so the two agree.
    // Change them together.
    auto* canvas = o.AddComponent<engine::Canvas>();
    canvas->referenceResolution = {size.x, size.y};
    o.AddComponent<engine::RectTransform>()->sizeDelta = {size.x, size.y};
  };
}

Apply ParseText(const AssetReader& v, ParseState&) {
  v.ExpectObject({"text", "fontSize", "colour"});
  // Unlike other strings, the text may be empty.
  if (v.Has("text") && !v.Field("text").json().is_string()) v.Field("text").Fail("expected a string");
  // The check above has ruled out every other JSON type, for which get would throw the JSON
  // library's own error instead of reporting through Fail. A missing field and an empty string
  // both end as empty text.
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

// Needs three other nodes of the same template. The extra argument to Ref names a component the
// target must carry, so the animator's node must have an "Animator" and the renderer's node a
// "MeshRenderer"; for Canves the node alone is enough.
Apply ParseSkinsManger(const AssetReader& v, ParseState& s) {
  v.ExpectObject({"Canves", "animator", "SkinRenderer"});
  const std::string canves = s.Ref(v, "Canves");
  const std::string animator = s.Ref(v, "animator", "Animator");
  const std::string renderer = s.Ref(v, "SkinRenderer", "MeshRenderer");
  return [=](GameObject& o, const Index& index) {
    auto* m = o.AddComponent<SkinsManger>();
    m->Canves = Object(index, canves);
    // The nodes can be looked up now, but their components cannot: components are added node by
    // node, so if this one sits on the root and the Animator on a child, the child has none yet.
    // The link runs after every node has its components, and GetComponent then finds them.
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
  // Read before the markers, because the kind of motion decides which of them are required.
  const T type = EnumValue<T>(v.Field("ObjectType"));
  // The markers the chosen motion needs are required; the others may be left out.
  const std::string center = type == T::MoveCircule ? s.Ref(v, "Center") : s.OptionalRef(v, "Center");
  // A line runs between two points, so MoveLine without Point1 or Point2 is refused, while its
  // Center may be absent. For MoveCircule it is the other way round. A marker left out becomes an
  // empty name here and an empty handle in the built component.
  const std::string p1 = type == T::MoveLine ? s.Ref(v, "Point1") : s.OptionalRef(v, "Point1");
  const std::string p2 = type == T::MoveLine ? s.Ref(v, "Point2") : s.OptionalRef(v, "Point2");
  const float moveTime = v.Float("MoveTime", 2, limits::kDuration);
  const engine::Ease ease = v.Has("AnimationEase") ? EaseValue(v.Field("AnimationEase")) : engine::Ease::Linear;
  const float startAngle = v.Float("startAngle", 0, limits::kAngle);
  const bool clockwise = v.Bool("clockwise", false), keeper = v.Bool("isGoalkeeper", false);
  return [=](GameObject& o, const Index& index) {
    auto* m = o.AddComponent<MoveObstacle>();
    m->ObjectType = type;
    // Resolved inside the closure, against the index of the instance being built, so each copy of
    // the template points at its own markers and not at those of another copy.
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
  // Only a moving goal must name its target. A goal that stands still may name one too, and it is
  // then still stored in the component.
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
  // Compares the values after defaults are filled in. Setting only MinSpeed to 300 leaves MaxSpeed
  // at 250 and is refused, so the two are best given together. Equal speeds pass.
  if (maxSpeed < minSpeed) v.Field("MaxSpeed").Fail("must not be below MinSpeed");
  const float time = v.Float("animationTime", 3, limits::kDuration),
              size = v.Float("TargetSize", 1, limits::kScaleFactor);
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
  // There is no default, so the field must be present. Negative values turn the prop the other
  // way.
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
  // The two amounts share the swing range and the two speeds share the general speed range; each
  // has a default, so any of the four may be omitted.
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

}  // namespace

// Maps the name a designer writes under "components" to the parser for it. ParseNode records the
// same name as carried by the node, so a key must match the component name passed to Ref, as
// "Animator" does. MeshRenderer has no row because a mesh is read from a node's own "mesh" field.
// The table is built on the first call, and its sorted order is also the order of the known
// components listed in the error for an unknown one.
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

}  // namespace content::node_detail
