// Death and the way on: the dialog 1.2 s after the death, its revive button counting the
// five-minute cooldown down in whole seconds, the revive in place with full hit points and
// three seconds of invincibility, and the confirm that drops the run for the main menu
// (continuing from there loads the last save written before the death).

#include <cmath>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/render/animation_player.h"
#include "engine/core/timer.h"
#include "engine/ui/button.h"
#include "engine/ui/control.h"
#include "game/base/save_sections.h"
#include "game/combat/buff_skills.h"
#include "game/combat/skill_visuals.h"
#include "game/player/player.h"
#include "game/store_platform/anti_addiction.h"

namespace game {

void Player::_on_died() {
    close_operation_guide();
    const eng::NodeRef<Player> self(this);
    auto* timer = make_child<eng::Timer>("DeathDialogTimer");
    timer->one_shot = true;
    timer->wait_time = DEATH_DIALOG_DELAY;
    timer->timeout.connect(
        [self, timer_ref = eng::NodeRef<eng::Timer>(timer)] {
            if (eng::Timer* t = timer_ref.get()) t->queue_free();
            Player* p = self.get();
            if (!p) return;
            auto* dialog = dynamic_cast<eng::ui::Control*>(p->_death_dialog.get());
            if (!dialog) return;
            dialog->show();
            if (eng::Node* holder = dialog->parent()) holder->move_child(dialog, -1);
            p->_update_revive_btn();
        },
        this);
    timer->start();
}

std::string Player::_format_cd_text(double seconds) {
    const int64_t whole = std::isfinite(seconds) ? int64_t(std::max(0.0, std::ceil(std::min(seconds, 1e9)))) : 0;
    return eng::format("%d:%02d", whole / 60, whole % 60);
}

void Player::_update_revive_btn() {
    if (auto* ad = dynamic_cast<eng::ui::Control*>(_ad_clear_cd_btn.get()))
        ad->set_visible(_revive_in_place_cd > 0.0 && !anti_addiction::is_minor());
    auto* button = dynamic_cast<eng::ui::Button*>(_revive_btn.get());
    if (!button) return;
    if (_revive_in_place_cd <= 0.0) {
        button->set_text("原地复活");
        button->set_disabled(false);
        _revive_cd_shown = -1;
        return;
    }
    const int shown = int(std::ceil(std::min(_revive_in_place_cd, REVIVE_IN_PLACE_CD)));
    if (shown == _revive_cd_shown) return;
    _revive_cd_shown = shown;
    button->set_text(eng::format("原地复活（%d:%02d）", shown / 60, shown % 60));
    button->set_disabled(true);
}

bool Player::revive_in_place() {
    if (!_dead || _revive_in_place_cd > 0.0) return false;

    _dead = false;
    _revive_in_place_cd = REVIVE_IN_PLACE_CD;
    const double max_hp_total = _total_max_hp();
    _hp = std::min(max_hp_total * REVIVE_IN_PLACE_HP_PCT, max_hp_total);

    _attacking = false;
    _cooldown = 0.0;
    _hit_timer = 0.0;
    _stun_timer = 0.0;
    _knockback_vel = glm::vec3(0.0f);
    velocity = glm::vec3(0.0f);

    set_physics_process(true);

    if (auto* dialog = dynamic_cast<eng::ui::Control*>(_death_dialog.get())) dialog->hide();
    _stand_up();
    _update_stun_label();
    _update_hud();
    _update_revive_btn();

    skill_effects::revive_flash(this);
    skill_effects::grant_invincible(this, REVIVE_GRACE_TIME);

    _show_toast(eng::format("原地复活成功（冷却 %s）", _format_cd_text(REVIVE_IN_PLACE_CD)));
    return true;
}

void Player::_on_revive_in_place_pressed() { revive_in_place(); }

void Player::_on_death_confirm() {
    // Nothing is saved: the menu's continue loads the last save written before the death.
    eng::SceneTree* running = is_inside_tree() ? tree() : nullptr;
    save_sections::reset_all(running);
    if (running) running->change_scene_to_file(MAIN_MENU_SCENE);
}

}  // namespace game
