#pragma once
// What the generic node loader (NodeLoader.cpp) and the game's component table
// (NodeComponents.cpp) share: the state of one template being read and the component parsers'
// shape. Only those two files include this.

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "content/AssetReader.h"
#include "content/NodeLoader.h"
#include "engine/GameObject.h"

namespace content::node_detail {

using engine::GameObject;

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

// Reads one component's values; the returned step adds the component to a built object.
using ComponentParser = Apply (*)(const AssetReader& values, ParseState& state);

// Every component a node may carry, by the name designers write.
const std::map<std::string, ComponentParser, std::less<>>& Parsers();

}  // namespace content::node_detail
