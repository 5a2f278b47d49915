#pragma once
// A component that writes every hook it receives into a shared journal, so tests can pin the
// order in which the world calls them.

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/World.h"

namespace testing_support {

struct Journal {
  std::vector<std::string> lines;
  void Add(std::string s) { lines.push_back(std::move(s)); }
  void Clear() { lines.clear(); }
};

class JournalingComponent : public engine::Component {
 public:
  JournalingComponent(Journal& journal, std::string label) : journal_(journal), label_(std::move(label)) {}
  int updates = 0;

 protected:
  void Awake() override { journal_.Add(label_ + ".Awake"); }
  void OnEnable() override { journal_.Add(label_ + ".OnEnable"); }
  void Start() override { journal_.Add(label_ + ".Start"); }
  void Update() override {
    ++updates;
    journal_.Add(label_ + ".Update");
  }
  void OnDisable() override { journal_.Add(label_ + ".OnDisable"); }
  void OnDestroy() override { journal_.Add(label_ + ".OnDestroy"); }

  Journal& journal_;
  std::string label_;
};

}  // namespace testing_support
