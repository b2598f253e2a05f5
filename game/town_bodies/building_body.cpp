/*
 * Runs the fighting side of a placed building: its hit points, its labels and its fall. The
 * constructor fills the fields from exports; setup overwrites them from the catalogue and binds
 * the placer. Hits come in through take_damage, which lowers _hp, passes the same loss to the town
 * record and then either lights the hit-point label or calls destroy. show_hp_label switches
 * physics frames on for the label's countdown, and _physics_process or destroy switches them off
 * again.
 */
#include "game/town_bodies/building_body.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>

#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/render/label3d.h"
#include "game/base/hp_display.h"
#include "game/combat/combat_rules.h"
#include "game/town/build_db.h"
#include "game/town/build_state.h"
#include "game/town_bodies/build_placer.h"

namespace game {

namespace {

const glm::vec3 HP_COLOR_LOW{1.0f, 0.28f, 0.28f};
const glm::vec3 HP_COLOR_FULL{0.95f, 0.6f, 0.3f};
const glm::vec4 NAME_COLOR{1.0f, 0.88f, 0.55f, 1.0f};

double finite_export(const eng::Dict& exports, const char* key, double fallback) {
    const double v = eng::num(exports, key, fallback);
    return std::isfinite(v) ? v : fallback;
}

eng::Label3D* make_label(eng::Node& parent, const char* name, int font_size, int outline, float height) {
    auto* label = parent.make_child<eng::Label3D>(name);
    label->font_size = font_size;
    label->outline_size = outline;
    label->billboard = true;
    label->no_depth_test = true;
    label->pixel_size = 0.005f;
    label->set_position({0.0f, height, 0.0f});
    return label;
}

}  // namespace

// Members are initialised in the order the header declares them, so max_hp must stay declared
// before _hp, whose clamp reads it. With hp 250 and no max_hp both become 250; with hp 900 and
// max_hp 600, _hp is cut to 600.
BuildingBody::BuildingBody(const eng::Dict& exports)
    : eng::StaticBody3D("Building"),
      build_uid(eng::text(exports, "uid")),
      build_type(eng::text(exports, "build_type")),
      max_hp(std::max(1.0, finite_export(exports, "max_hp", finite_export(exports, "hp", 1000.0)))),
      _hp(std::clamp(finite_export(exports, "hp", 1000.0), 0.0, max_hp)),
      defense(std::max(0.0, finite_export(exports, "defense", 0.0))) {}

void BuildingBody::_ready() {
    add_to_group(GROUP);
    set_collision_layer(LAYER);
    set_collision_mask(LAYER);
    // At rest a building does nothing per frame; a shown hit-point label switches it on.
    set_physics_process(false);
    set_process(false);
}

void BuildingBody::setup(std::string_view uid, std::string_view type, double cur_hp, eng::Node* placer) {
    build_uid = std::string(uid);
    build_type = std::string(type);
    const double catalogue_hp = build_db::get_build_hp(type);
    max_hp = std::isfinite(catalogue_hp) ? std::max(1.0, catalogue_hp) : 1000.0;
    const double catalogue_def = build_db::get_build_defense(type);
    defense = std::isfinite(catalogue_def) ? std::max(0.0, catalogue_def) : 0.0;
    // std::clamp needs a lower bound no greater than the upper one, which the floor of 1 on max_hp
    // provides. With max_hp 500, a cur_hp of -20 becomes 1 and one that is not finite becomes 500.
    _hp = std::clamp(std::isfinite(cur_hp) ? cur_hp : max_hp, 1.0, max_hp);
    placer_ = placer;
    _dead = false;

    add_to_group(GROUP);
    set_collision_layer(LAYER);
    set_collision_mask(LAYER);
    set_meta(UID_TAG, build_uid);
    set_meta(TYPE_TAG, build_type);

    set_physics_process(false);
    hp_show_timer_ = 0.0;
    if (eng::Label3D* label = hp_label_.get()) label->hide();

    const bool named = build_db::is_city_hall(type) || build_db::get_category(type) == "house";
    if (named && !name_label_.get()) {
        eng::Label3D* label = make_label(*this, "NameLabel", NAME_LABEL_FONT_SIZE, NAME_LABEL_OUTLINE,
                                         half_height() + float(NAME_LABEL_LIFT));
        label->modulate = NAME_COLOR;
        name_label_ = label;
    }
    refresh_name();
}

// Outside the tree there is no town to ask, so the label falls back to the catalogue name; the
// placed name can appear only at a later call made inside the tree.
void BuildingBody::refresh_name() {
    eng::Label3D* label = name_label_.get();
    if (!label) return;
    label->text = is_inside_tree() ? build_state_ref::get_state(tree()).placed_name(build_uid) : std::string();
    if (label->text.empty()) label->text = build_db::get_build_name(build_type);
}

eng::Label3D* BuildingBody::hp_label() const { return hp_label_.get(); }
eng::Label3D* BuildingBody::name_label() const { return name_label_.get(); }

float BuildingBody::half_height() const { return float(build_db::get_height(build_type) * 0.5); }

bool BuildingBody::is_under_attack(double memory_sec) const {
    if (_dead) return false;
    const double since = eng::clock::unix_time() - last_attacked_time;
    return since >= 0.0 && since <= memory_sec;
}

double BuildingBody::take_damage(double amount, eng::Node*, bool, std::string_view) {
    if (_dead) return 0.0;
    // A hit that is no number costs nothing, like one of 0.
    const double raw = std::isfinite(amount) ? std::max(0.0, amount) : 0.0;
    // Capped at the hit points left, so _hp stops at 0 and the record is charged only what the
    // body lost: with 30 left and 50 after mitigation, the loss is 30.
    const double loss = std::min(_hp, combat_rules::mitigate_damage(raw, defense));
    _hp -= loss;
    if (!build_uid.empty() && is_inside_tree()) build_state_ref::get_state(tree()).damage_placed(build_uid, loss);
    // Even a hit the walls shrug off tells the guards someone is at it.
    last_attacked_time = eng::clock::unix_time();
    if (loss > 0.0 && _hp > 0.0) show_hp_label();
    if (_hp <= 0.0) destroy();
    return loss;
}

void BuildingBody::show_hp_label() {
    eng::Label3D* label = hp_label_.get();
    if (!label) {
        label = make_label(*this, "HpLabel", HP_LABEL_FONT_SIZE, HP_LABEL_OUTLINE, half_height() + float(HP_LABEL_LIFT));
        hp_label_ = label;
    }
    label->text = eng::format("%d / %d", ui_widgets::hp_display(_hp), ui_widgets::hp_display(max_hp));
    // At 250 of 1000 the ratio is 0.25, which makes green 0.28 + 0.25 * 0.32 = 0.36.
    const float ratio = float(std::clamp(_hp / std::max(max_hp, 0.0001), 0.0, 1.0));
    label->modulate = glm::vec4(glm::mix(HP_COLOR_LOW, HP_COLOR_FULL, ratio), 1.0f);
    label->show();
    // A new hit restarts the countdown instead of adding to it: hits at 0 s and 2 s keep the label
    // up until about 5 s.
    hp_show_timer_ = HP_SHOW_TIME;
    set_physics_process(true);
}

void BuildingBody::_physics_process(double delta) {
    eng::Label3D* label = hp_label_.get();
    if (!label || !label->is_visible()) {
        set_physics_process(false);
        return;
    }
    hp_show_timer_ -= delta;
    if (hp_show_timer_ <= 0.0) {
        label->hide();
        set_physics_process(false);
    }
}

void BuildingBody::destroy() {
    if (_dead) return;
    // Set first, so that a hit or a second destroy arriving during the placer's call returns at
    // once. That call stays last because the body may be gone after it; take_damage then returns
    // only its local loss.
    _dead = true;
    hp_show_timer_ = 0.0;
    set_physics_process(false);
    if (eng::Label3D* label = hp_label_.get()) label->hide();
    // The placer frees the body with the rest of the building; without one it stays, dead.
    if (auto* placer = dynamic_cast<BuildPlacer*>(placer_.get())) placer->_destroy_placed(build_uid);
}

}  // namespace game
