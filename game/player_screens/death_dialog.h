#pragma once
// The death dialog ("DeathDialog"): a full-screen mask over the HUD with the death's two
// ways on, revive in place (once every five minutes of play) and back to the main menu,
// and the button that offers to clear the revive's cooldown by an advert. Built hidden
// on the HUD layer; the body shows it after its death and keeps its buttons current.

namespace eng::ui {
class Control;
}

namespace game {
class Player;
}

namespace game::player_screens {

constexpr const char* DEATH_TITLE = "你已死亡";
constexpr const char* DEATH_TEXT = "冒险结束了（可原地复活，或回主菜单从最近存档继续）";
constexpr const char* DEATH_CONFIRM_TEXT = "确 认";
constexpr const char* DEATH_AD_TEXT = "看广告清除冷却";
constexpr float DEATH_MASK_ALPHA = 0.65f;

/// Builds the hidden dialog under `layer` and fills the body's `_death_dialog`,
/// `_revive_btn` and `_ad_clear_cd_btn`.
void build_death_dialog(Player& player, eng::ui::Control& layer);

}  // namespace game::player_screens
