/*
 * Turns a JSON tree of nodes into an engine::Template that can be built many times. ParseNode
 * walks the tree, checks the values and turns each collider, mesh and component into a closure,
 * while a shared ParseState gathers names, counts and references. CheckReferences runs only after
 * the whole tree is read, since a node may refer to one that comes later. The template's build
 * function then creates all objects, runs the closures, runs the delayed links and finally
 * switches off inactive nodes, in that order. Bad input is therefore reported while loading,
 * before any object exists.
 */
#include "content/NodeLoader.h"
#include "content/NodeParse.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/Collider.h"
#include "engine/MeshRenderer.h"

#include <fmt/format.h>

namespace content {

namespace {

using engine::GameObject;
namespace limits = content::limits;
using namespace node_detail;

// Where a node can stand: how far its origin can be from the template's, and how much it and its
// parents scale what it holds (the largest axis, multiplied down the tree). Rotations keep
// lengths, so these bound the built object whatever its angles.
struct Placement {
  // The defaults describe the space above the root: no offset and no scaling. Under a parent with
  // reach 10 and scale 2, a child at (3, 4, 0) gets reach 10 + 2 * 5 = 20, and its own scale of
  // (1, 3, 1) makes its scale 2 * 3 = 6. Offsets are added as if all pointed the same way, so the
  // reach is an upper bound.
  float reach = 0, scale = 1;
};

// One parsed node with its children held by value. Once loaded the tree is constant and shared by
// every build, so pointers to its nodes stay good while objects are made.
struct Node {
  std::string name;
  std::string tag{engine::GameObject::UntaggedTag};
  engine::Vector3 position, rotation, scale = engine::Vector3::One();
  bool active = true;
  std::vector<Apply> applies;  // bodies first, then the collider, the mesh and the rest
  std::vector<Node> children;
};

// The sign is dropped, so a mirrored axis counts by its size: (-3, 1, 2) gives 3.
float MaxAbs(engine::Vector3 v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

// A size of the node being read, once its scale applies, stays a size the physics can hold.
float ScaledSize(const AssetReader& values, std::string_view key, float fallback, Placement at) {
  // kSize limits the number as written, kMaxSize the number after scaling: a radius of 0.5 on a
  // node scaled 4 times is compared as 2.
  const float v = values.Float(key, fallback, limits::kSize);
  if (v * at.scale > limits::kMaxSize)
    values.Field(key).Fail(fmt::format("is {} units once scaled, more than {}", v * at.scale, limits::kMaxSize));
  // The unscaled value is returned, since the object's transform carries the scale; multiplying
  // here would count it twice.
  return v;
}

// --- collider and mesh ------------------------------------------------------------------------

Apply ParseCollider(const AssetReader& c, Placement at) {
  // The type is read first because it decides which other keys are allowed: a radius on a box is
  // refused. The placement passed in already includes the node's own scale.
  const std::string type = c.Field("type").String();
  const engine::Vector3 center = c.Vector3("center", {}, limits::kCoordinate);
  // The centre is an offset inside the node, so it is scaled before it is added: reach 20, scale 6
  // and a centre of (0, 2, 0) give 32.
  if (const float reach = at.reach + at.scale * center.Magnitude(); reach > limits::kWorldExtent)
    c.Field("center").Fail(fmt::format("puts the collider {} units from the template's origin, more than {}", reach,
                                       limits::kWorldExtent));
  if (type == "box") {
    c.ExpectObject({"type", "center", "size"});
    const AssetReader sizeField = c.Field("size");
    const engine::Vector3 size = sizeField.Vector3(limits::kSize);
    // Pairs the longest side with the largest scale even if they lie on different axes, which can
    // overstate the size but never understate it.
    if (MaxAbs(size) * at.scale > limits::kMaxSize)
      sizeField.Fail(
          fmt::format("a side is {} units once scaled, more than {}", MaxAbs(size) * at.scale, limits::kMaxSize));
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
      // Gives 0, 1 or 2 for x, y or z, matching the default of 1 for y. The check above guarantees
      // a single one of these letters.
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
      {"box", engine::MeshKind::Box},           {"sphere", engine::MeshKind::Sphere},
      {"cylinder", engine::MeshKind::Cylinder}, {"capsule", engine::MeshKind::Capsule},
      {"plane", engine::MeshKind::Plane},       {"custom", engine::MeshKind::Custom},
  };
  const AssetReader kindField = m.Field("kind");
  const auto kind = kinds.find(kindField.String());
  if (kind == kinds.end()) kindField.Fail("unknown mesh \"" + kindField.String() + "\"");
  const engine::MeshKind meshKind = kind->second;
  std::string meshName;
  // A custom mesh must name its geometry. For the other kinds a name is an error rather than being
  // silently ignored.
  if (meshKind == engine::MeshKind::Custom)
    meshName = m.Field("meshName").String();
  else if (m.Has("meshName"))
    m.Field("meshName").Fail("only a custom mesh has a name");
  const AssetReader materialField = m.Field("material");
  const std::string material = materialField.String();
  // Without a list of materials, the name is accepted unchecked.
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
  // The root is depth 0, so exactly kMaxDepth levels fit. Checking before the children are read
  // also bounds the recursion.
  if (depth >= NodeLoader::kMaxDepth)
    r.Fail("nodes nested deeper than " + std::to_string(NodeLoader::kMaxDepth) + " levels");
  if (++state.nodes > NodeLoader::kMaxNodes)
    r.Fail("more than " + std::to_string(NodeLoader::kMaxNodes) + " nodes in one template");
  r.ExpectObject(
      {"name", "tag", "position", "rotation", "scale", "active", "collider", "mesh", "components", "children"});
  Node n;
  n.name = r.Field("name").String();
  ++state.nameCount[n.name];
  // Nodes with the same name share this set. That does no harm, because CheckReferences refuses a
  // repeated name before it looks at components.
  auto& has = state.componentsOf[n.name];
  n.tag = r.String("tag", std::string(engine::GameObject::UntaggedTag));
  if (root && (r.Has("position") || r.Has("rotation")))
    r.Field(r.Has("position") ? "position" : "rotation")
        .Fail("the root is placed by whoever instantiates the template");
  // For the root both fields are absent by now, so it stays at zero and its reach is 0. Its scale
  // is still allowed and is applied when building.
  n.position = r.Vector3("position", {}, limits::kCoordinate);
  n.rotation = r.Vector3("rotation", {}, limits::kAngle);
  n.scale = r.Vector3("scale", engine::Vector3::One(), limits::kScale);
  n.active = r.Bool("active", true);
  // Placed by the parent's scale, then scaling what it holds by its own.
  const Placement here{parent.reach + parent.scale * n.position.Magnitude(), parent.scale * MaxAbs(n.scale)};
  if (here.reach > limits::kWorldExtent)
    r.Field("position")
        .Fail(fmt::format("puts the object {} units from the template's origin, more than {}", here.reach,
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
    // Recorded by hand because a mesh is not listed under "components"; without it, a reference
    // that needs a MeshRenderer would be refused.
    has.insert("MeshRenderer");
  }
  for (auto& a : others) n.applies.push_back(std::move(a));

  if (auto children = r.OptionalField("children"))
    for (const AssetReader& child : children->Elements())
      n.children.push_back(ParseNode(child, state, depth + 1, here));
  return n;
}

// Duplicate names are fine until something refers to them. Both maps get an entry for each node
// read, so once the name is found, at() below cannot miss.
void CheckReferences(const ParseState& state) {
  for (const Reference& ref : state.references) {
    const auto count = state.nameCount.find(ref.name);
    if (count == state.nameCount.end()) ref.at.Fail("no node named \"" + ref.name + "\" in this template");
    if (count->second > 1)
      ref.at.Fail("\"" + ref.name + "\" names " + std::to_string(count->second) +
                  " nodes; a reference needs a unique name");
    if (!ref.component.empty() && !state.componentsOf.at(ref.name).contains(ref.component))
      ref.at.Fail("node \"" + ref.name + "\" has no " + ref.component);
  }
}

// Creates the objects below self, parents before children, and lists each with its node. The
// root's position is left alone, as it belongs to whoever instantiates the template.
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
  // The build closure holds this pointer, so the tree outlives Load and copies of the template
  // share it. The ParseState does not outlive Load, so no Apply may keep a reference to it.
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
    // Run while the index and the object list are still alive, and after every component has been
    // added, because links look up components on other nodes.
    for (const auto& link : index.links) link();
    // Switched off last, once every component is in place, so each wakes the way a scene object would.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
      if (!it->first->active) it->second->SetActive(false);
  };
  return t;
}

}  // namespace content
