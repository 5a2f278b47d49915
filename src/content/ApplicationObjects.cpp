#include "content/ApplicationObjects.h"

#include "app/EconomyScript.h"
#include "app/GameManager.h"
#include "app/InitializeDataScript.h"
#include "core/CipherSettings.h"
#include "core/ImageContainer.h"
#include "platform/World.h"
#include "services/VandrelAnalyticsHelper.h"

namespace content {

engine::GameObject* CreateApplicationObjects(engine::World& world) {
  engine::GameObject* app = nullptr;
  world.Build([&] {
    app = world.CreateObject("GameManager");
    app->AddComponent<InitializeDataScript>();
    auto* manager = app->AddComponent<GameManager>();
    manager->TypeScurity = CipherSettings::Get().TypeScurity;
    app->AddComponent<EconomyScript>();
    auto* pictures = app->AddComponent<ImageContainer>();
    ImageContainer::FillWithItemPictures(*pictures);
    manager->ImageContainer = pictures;
    world.CreateObject("Analytics", &app->transform())->AddComponent<VandrelAnalyticsHelper>();
  });
  world.DontDestroyOnLoad(app);
  return app;
}

}  // namespace content
