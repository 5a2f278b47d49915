#pragma once
// Turns one node of designer JSON (and its children) into a template. Boards, balls, characters
// and pick-ups all use this one format:
//
//   { "name": "Keeper", "tag": "ObstacleMove", "position": [0, 0.5, 12], "rotation": [0, 90, 0],
//     "scale": [1, 1, 1], "active": true,
//     "collider": { "type": "box", "size": [1, 1, 0.4], "center": [0, 0, 0] },
//     "mesh": { "kind": "box", "material": "Keeper" },
//     "components": { "MoveObstacle": { "ObjectType": "MoveLine", "Point1": "KeeperLeft", ... } },
//     "children": [ ... ] }
//
// Fields that name other objects (a mover's markers, a character's renderer) name a node of the
// same template. Everything is checked at load, so a template that loads always builds; faults
// throw AssetError "<file>: <path.to.field>: message". Every number has a range the game can live
// with (content::limits in AssetReader.h), positions and sizes checked once parents' offsets and
// scales apply.

#include <set>
#include <string>

#include "content/AssetReader.h"
#include "engine/World.h"

namespace content {

using MaterialNames = std::set<std::string, std::less<>>;

class NodeLoader {
 public:
  // A tree deeper than this is refused: no designed object needs it, and building, drawing and
  // destroying walk the tree recursively.
  static constexpr int kMaxDepth = 64;
  // A board holds a few dozen nodes; every one is built, simulated and checked at each use.
  static constexpr int kMaxNodes = 2000;

  // `materials`: the names a mesh may use (null accepts any). The root's name is the template's;
  // its position and rotation are left to whoever instantiates it, so the root may not set them.
  static engine::Template Load(const AssetReader& node, const MaterialNames* materials);
};

}  // namespace content
