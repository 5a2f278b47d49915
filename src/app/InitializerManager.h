#pragma once
// Start-up's small state machine: each step fills the loading bar over half a second and the
// bar's completion runs the next step, until scene "Main" is requested.

#include "app/InitializeDataScript.h"
#include "core/MetaData.h"
#include "engine/Component.h"
#include "engine/Handle.h"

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
  // What the player must know before playing: that progress will not be kept, or that the
  // game's data is damaged and start-up cannot go on.
  engine::Handle<engine::Text> NoticeTxt;
  // Shown with the damaged-data notice: the way off a start-up that cannot go on (its button
  // "ButtonQuitGame" ends the run).
  engine::Handle<engine::GameObject> DataDamagedPanel;
  MetaData::InitEnum InitializeEnum = MetaData::InitEnum::ConnectionByServer;
  bool LoadScenesOnce = false;
  InitializeDataScript* Data = nullptr;

  void Initializer();
  void FullAmountLoading(float step);
  void InitializeIAPManager();
  void GoToSceanMain();
  // The game's own data (its catalog) failed its check: the chain stops for good and the loading
  // screen says so.
  void DataDamaged();
  // Ends the run: the damaged-data screen has nowhere else to go.
  void ButtonQuitGame();

  static constexpr const char* kProgressNotKeptText =
      "Your progress cannot be saved on this device this time: it will not be kept.";
  static constexpr const char* kDataDamagedText = "The game's data is damaged. Please reinstall the game.";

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
