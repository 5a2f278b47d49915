#pragma once
// The camera a test scene is seen through, tagged as the game's scenes tag theirs, so that the
// window draws through it.

#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/World.h"

namespace testing_support {

inline engine::Camera* AddMainCamera(engine::World& world) {
  engine::GameObject* object = world.CreateObject("Main Camera");
  object->SetTag("MainCamera");
  return object->AddComponent<engine::Camera>();
}

// One at `at` looking at `target`.
inline engine::Camera* AddMainCamera(engine::World& world, engine::Vector3 at, engine::Vector3 target) {
  engine::Camera* camera = AddMainCamera(world);
  camera->transform().SetPosition(at);
  camera->transform().LookAt(target);
  return camera;
}

}  // namespace testing_support
