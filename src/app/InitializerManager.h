#pragma once
// Start-up's small state machine: each step fills the loading bar over half a second and the
// bar's completion runs the next step, until scene "Main" is requested.

#include "app/InitializeDataScript.h"
#include "core/MetaData.h"
#include "platform/Component.h"
#include "platform/Handle.h"

namespace engine {
class Canvas;
class Image;
class Text;
}  // namespace engine

class InitializerManager : public engine::Component {
 public:
  static InitializerManager* instance;

  engine::Handle<engine::Text> ConnectionStatusTxt;
  engine::Handle<engine::Image> InitializerLoading;  // the loading bar, fill 0..1
  engine::Handle<engine::Text> VersionTxt;
  engine::Handle<engine::GameObject> InitializeCanvas;
  MetaData::InitEnum InitializeEnum = MetaData::InitEnum::ConnectionByServer;
  bool LoadScenesOnce = false;
  InitializeDataScript* Data = nullptr;

  void Initializer();
  void FullAmountLoading(float step);
  void InitializeIAPManager();
  void GoToSceanMain();
  // Scene "Main" is asked for once per start-up, by whichever of the splash and this chain gets
  // there first: true for the one caller that may load it.
  bool ClaimMainLoad();
  // The profile load has run (the menu reads the profile, so "Main" must wait for it).
  bool ProfileLoaded() const { return profileLoaded_; }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  float Fill() const;
  void SetStatus(MetaData::InitEnum state);
  bool profileLoaded_ = false;
};
