/*
 * Turns hits on a placed building into lost hit points, a short-lived label and, at zero, its
 * removal from the scene. `take_damage` drives it: it lowers `_hp`, stamps the time that
 * `is_under_attack` reads, copies the new value into the town record and starts the countdown that
 * `_physics_process` runs down to hide the label. The body and the record are linked only by
 * `uid`.
 */
#include "game/town/building_body.h"

#include <algorithm>
#include <cmath>

#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/render/label3d.h"
#include "game/base/hp_display.h"
#include "game/base/notice_target.h"
#include "game/combat/combat_rules.h"
#include "game/town/build_state.h"

namespace game {

namespace {

constexpr float HP_LABEL_HEIGHT = 3.0f;
constexpr int HP_LABEL_FONT_SIZE = 48;
constexpr int HP_LABEL_OUTLINE = 16;

double finite_export(const eng::Dict& exports, const char* key, double fallback) {
    const double v = eng::num(exports, key, fallback);
    return std::isfinite(v) ? v : fallback;
}

}  // namespace

// NaN or infinite exports count as missing. Without a usable `max_hp` the starting `hp` serves as
// the maximum: `hp` 300 alone gives 300/300, neither gives 500/500.
BuildingBody::BuildingBody(const eng::Dict& exports)
    : eng::StaticBody3D("Building"),
      _hp(std::max(0.0, finite_export(exports, "hp", 500.0))),
      max_hp(std::max(1.0, finite_export(exports, "max_hp", finite_export(exports, "hp", 500.0)))),
      defense(std::max(0.0, finite_export(exports, "defense", 0.0))),
      uid(eng::text(exports, "uid")),
      build_type(eng::text(exports, "build_type")),
      display_name(eng::text(exports, "display_name", eng::text(exports, "build_type", "建筑"))) {}

void BuildingBody::_ready() {
    add_to_group(GROUP);
    set_collision_layer(LAYER);
    set_collision_mask(LAYER);
    auto* label = make_child<eng::Label3D>("HpLabel");
    label->font_size = HP_LABEL_FONT_SIZE;
    label->outline_size = HP_LABEL_OUTLINE;
    label->billboard = true;
    label->no_depth_test = true;
    label->pixel_size = 0.005f;
    label->set_position({0.0f, HP_LABEL_HEIGHT, 0.0f});
    label->hide();
    hp_label_ = label;
}

// A negative age, after the system clock was set back, counts as no attack.
bool BuildingBody::is_under_attack(double memory_sec) const {
    if (_dead) return false;
    const double since = eng::clock::unix_time() - last_attacked_time;
    return since >= 0.0 && since <= memory_sec;
}

double BuildingBody::take_damage(double amount, eng::Node* attacker, bool is_crit, std::string_view skill_id) {
    if (_dead) return 0.0;
    const double raw = std::isfinite(amount) ? std::max(0.0, amount) : 0.0;
    // Capped at what is left, so `_hp` never drops below 0: with 12 left, a mitigated 30 returns
    // 12.
    const double loss = std::min(_hp, combat_rules::mitigate_damage(raw, defense));
    _hp -= loss;
    // Even a hit the walls shrug off tells the guards someone is at it.
    last_attacked_time = eng::clock::unix_time();

    // The town keeps the building's hit points under its uid.
    if (!uid.empty() && is_inside_tree()) {
        for (const eng::Var& placed : build_state_ref::get_state(tree()).placed) {
            // `record` shares the stored entry, so `set` changes the town itself.
            eng::Dict record = placed.as_dict();
            if (eng::text(record, "uid") == uid) record.set("hp", _hp);
        }
    }

    if (eng::Label3D* label = hp_label_.get()) {
        label->text = eng::format("%d/%d", ui_widgets::hp_display(_hp), ui_widgets::hp_display(max_hp));
        label->show();
        label_left_ = HP_LABEL_SECONDS;
    }
    if (_hp <= 0.0) destroy();
    return loss;
}

void BuildingBody::_physics_process(double delta) {
    // Once the countdown has run out, later ticks stop here; each new hit restarts it in full.
    if (label_left_ <= 0.0) return;
    label_left_ -= delta;
    if (label_left_ <= 0.0)
        if (eng::Label3D* label = hp_label_.get()) label->hide();
}

void BuildingBody::destroy() {
    // `queue_free` defers deletion, so this flag makes further hits return 0 and keeps the notice
    // from repeating.
    _dead = true;
    remove_from_group(GROUP);
    if (!is_inside_tree()) return;
    if (auto* player = dynamic_cast<NoticeTarget*>(tree()->get_first_node_in_group("player")))
        player->show_notice(eng::format(DESTROYED_NOTICE, display_name), "warn");
    queue_free();
}

}  // namespace game
