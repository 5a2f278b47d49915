#include "content/PromoWindows.h"

#include <string>

#include "content/Widgets.h"
#include "menu/PromoCodeRewardScript.h"
#include "menu/PromoCodeUI.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/Panel.h"
#include "engine/RectTransform.h"

namespace content {

namespace {

// The promo service makes codes of up to 64 characters (16 by default); the game's own tool
// makes 8. A shorter limit would cut a long code and make it unredeemable.
constexpr int kCodeCharacters = 64;

engine::Image* Panel(engine::World& world, const char* name, engine::Transform& parent, engine::Vector2 size) {
  return Picture(world, name, parent, {0, 0}, size, "", {0.12f, 0.14f, 0.24f, 0.97f});
}

}  // namespace

PromoWindows BuildPromoWindows(engine::World& world, engine::Transform& parent) {
  PromoWindows out;
  world.Build([&] {
    // The window.
    engine::Image* window = Panel(world, "PromoCodeUI", parent, {940, 760});
    engine::Transform& w = window->transform();
    engine::Text* title = Label(world, "PromoTitle", w, {0, 280}, 64, "Promo code");
    title->bold = true;
    title->color = engine::Color::White();
    engine::Image* fieldFace = Picture(world, "InputText", w, {0, 120}, {780, 120}, "", {0.96f, 0.96f, 0.98f, 1});
    // The letters sit inside a margin of the face.
    engine::Text* fieldText = Label(world, "InputTextLabel", fieldFace->transform(), {0, 0}, 56, "");
    fieldText->gameObject().GetComponent<engine::RectTransform>()->sizeDelta = {740, 100};
    fieldText->alignment = engine::Text::Alignment::Left;
    fieldText->color = {0.1f, 0.1f, 0.15f, 1};
    auto* field = fieldFace->gameObject().AddComponent<engine::InputField>();
    field->textComponent = fieldText;
    field->characterLimit = kCodeCharacters;
    engine::Text* message = Label(world, "ContantText", w, {0, -20}, 40, PromoCodeUI::kInsertMessage);
    message->color = engine::Color::White();
    engine::Button* take = TextButton(world, "TakePromoButton", w, {0, -170}, {520, 130}, "Redeem");
    engine::Button* close = TextButton(world, "PromoCloseButton", w, {0, -310}, {360, 100}, "Close");

    window->gameObject().AddComponent<engine::Panel>();
    auto* ui = window->gameObject().AddComponent<PromoCodeUI>();
    ui->takePromoButton = take;
    ui->closeButton = close;
    ui->inputText = field;
    ui->contantText = message;

    // The reward panel, after the window so it is drawn on top of it, as large and opaque:
    // the window's texts and buttons must not show through or peek out under it.
    engine::Image* panel = Panel(world, "PromoReward", parent, {940, 760});
    panel->color.a = 1;
    engine::Transform& p = panel->transform();
    engine::Text* rewardTitle = Label(world, "PromoRewardTitle", p, {0, 230}, 60, "Your gift");
    rewardTitle->bold = true;
    rewardTitle->color = engine::Color::White();
    panel->gameObject().AddComponent<engine::Panel>();
    auto* reward = panel->gameObject().AddComponent<PromoCodeRewardScript>();
    for (int i = 0; i < kPromoRewardSlots; ++i) {
      const std::string n = std::to_string(i);
      const float x = -300.0f + 200.0f * static_cast<float>(i);
      engine::GameObject* slot = Widget(world, ("ListPromoItems" + n).c_str(), p, {x, 20}, {180, 260});
      auto* item = slot->AddComponent<ItemPromoScript>();
      item->Icon = Picture(world, ("Icon" + n).c_str(), slot->transform(), {0, 40}, {160, 160}, "");
      item->Icon->preserveAspect = true;
      engine::Text* value = Label(world, ("ValueText" + n).c_str(), slot->transform(), {0, -90}, 44, "");
      value->color = engine::Color::White();
      value->gameObject().GetComponent<engine::RectTransform>()->sizeDelta = {180, 66};
      item->ValueText = value;
      reward->listPromoItems.emplace_back(item);
      slot->SetActive(false);
    }
    reward->closeButton = TextButton(world, "PromoRewardCloseButton", p, {0, -230}, {360, 100}, "Close");
    ui->promoReward = reward;

    window->gameObject().SetActive(false);
    panel->gameObject().SetActive(false);
    out.window = ui;
    out.reward = reward;
  });
  return out;
}

}  // namespace content
