/*
 * Turns a configured body into a working character when it enters the scene, and handles its ties
 * to player, home and companions. Start-up is strictly ordered: the model comes first because it
 * yields the skeleton, the skeleton carries the attachment points, the points let birth items be
 * given, and items feed set bonuses, skills and the final pools. Clones skip the growth and gear
 * steps, and a unique individual's stored state is laid over the finished body. Model, animation
 * player and skeleton are held as references that stay empty when loading fails, so steps using
 * them test first.
 */
#include "game/npc/npc.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/render/animation_player.h"
#include "engine/render/label3d.h"
#include "engine/render/model_instance.h"
#include "engine/render/skeleton3d.h"
#include "engine/render/sprite3d.h"
#include "game/base/floating_text.h"
#include "game/base/game_state.h"
#include "game/citizens/citizen_team.h"
#include "game/codex/codex_state.h"
#include "game/combat/effects_made_ahead.h"
#include "game/combat/passive_triggers.h"
#include "game/combat/skill_effects.h"
#include "game/combat/skill_visuals.h"
#include "game/npc/unit_push.h"

namespace game {

namespace {

/// Units whose floating-text records are made when the first body is ready.
constexpr size_t FLOATING_TEXT_UNITS = 32;

eng::Array lines(std::initializer_list<const char*> texts) {
    eng::Array out;
    for (const char* t : texts) out.push_back(t);
    return out;
}

}  // namespace

// A broken scene file or type entry must not blow the body up, nor shrink it to nothing.
double Npc::readable_scale(double value, double fallback) {
    // The upper bound is inclusive: 100 passes, while 0, -1, 100.5 and NaN all give the fallback.
    return std::isfinite(value) && value > 0.0 && value <= MAX_SCALE ? value : fallback;
}

// Each size is checked separately, but model and capsule use their product: the defaults 2.0 and
// 1.0 give a factor of 2.
Npc::Npc(const eng::Dict& exports)
    : eng::CharacterBody3D("NPC"),
      IntakeUnit(80.0, 2.0),
      model_path(eng::text(exports, "model_path", DEFAULT_MODEL_PATH)),
      scale_multiplier(readable_scale(eng::num(exports, "scale_multiplier", 1.0), 1.0)),
      model_scale(readable_scale(eng::num(exports, "model_scale", 2.0), 2.0)) {
    bubble_idle = lines({"……", "巡逻中~", "今天天气不错", "再溜达溜达"});
    bubble_hit = lines({"啊！", "疼！", "你敢打我？", "可恶！"});
    bubble_attack = lines({"看招！", "吃我一击！", "受死吧！", "嘿！"});
    random_items.push_back(eng::Dict{{"type", std::string(codex_state::DEFAULT_RANDOM_ITEM)}, {"count", 1}});
    // Room for the longest short name ("attack-melee-right"), so changing clips in a fight
    // makes no string.
    _current_anim.reserve(32);
    // Room for the longest skill id (19 bytes), so the skill choice a fight makes copies
    // ids into storage it already has.
    for (std::string* id : {&_skc_ready, &_skc_atk, &_ready_now}) id->reserve(32);
}

Npc::~Npc() = default;

// ---- start-up ---------------------------------------------------------------------------

void Npc::_ready() {
    add_to_group("npc");
    add_to_group("target");
    reserve_kill_split();
    // Free records for the heal and mana texts of a fight's worth of units.
    floating_text::make_room(FLOATING_TEXT_UNITS);
    // The value 4 is one of the bits in SKILL_HIT_MASK (7), so effect objects can meet bodies; the
    // body's own mask of 1 lacks that bit.
    set_collision_layer(4);
    set_collision_mask(1);

    if (_is_clone) {
        // A clone is a scaled copy: no growth, gear, skills of its own, unique state or codex entry.
        _build_model();
        _build_collision();
        _build_hp_label();
        _build_name_label();
        _build_bubble();
        _build_icons();
        _hp = _total_max_hp();
        _update_hp_label();
        _mana = _total_max_mana();
        _start_clone_lifetime();
    } else {
        _refresh_growth();
        // Provisional while the body is being built; the total taken after gear and set bonuses
        // replaces it.
        _hp = max_hp;
        _build_model();
        _build_collision();
        _build_hp_label();
        _build_name_label();
        _build_bubble();
        _build_icons();
        // Must precede _setup_items, which gives nothing unless both hand points exist; a model
        // without a skeleton therefore starts without birth items.
        _setup_bone_attachments();
        _setup_items();
        _refresh_set_bonus();
        _hp = _total_max_hp();
        _update_hp_label();
        _setup_random_skills();
        // Gathers skills from gear, sets and the random draw, so it follows all three.
        _refresh_skill_repo();
        _mana = _total_max_mana();
    }
    // Every row the threat table may hold, so the first hits of a fight make none.
    _threat.reserve(size_t(std::clamp<int64_t>(threat_max_entries, 0, 64)));
    made_ahead::for_body(this, _skill_repo);
    _patrol_reset_wait();

    if (eng::AnimationPlayer* anim = _anim.get()) {
        _set_looped({"idle", "walk", "run"});
        // The callback captures a reference that can turn null instead of a raw pointer, so a
        // signal arriving after the body is gone does nothing.
        eng::NodeRef<Npc> self(this);
        anim->animation_finished.connect(
            [self](std::string_view name) {
                if (Npc* npc = self.get()) npc->_on_anim_finished(name);
            },
            this);
        _play("idle");
        _know_fight_clips();
    }

    if (_is_clone) return;
    // A unique individual comes back as it was.
    if (_is_unique && !_self_type_id.empty()) {
        // Restored after the whole set-up, because the steps above would otherwise overwrite the
        // saved slots, skills and pools. An empty record leaves the fresh birth as it is.
        const eng::Dict stored = game_state::get_unique_state(_self_type_id);
        if (!stored.empty()) apply_unit_state(stored);
        // Its state for coming back is made now, so its death mid-fight only refreshes it.
        if (_self_type_id == "apprentice_knight") _keep_unit_state();
        game_state::make_room_for_unique_marks(_self_type_id);
    }
    if (!_self_type_id.empty()) codex_state::register_scene_monster(_current_scene_id(), _self_type_id);
    // A body that already has a partner belongs to a pair and must not start another.
    if (passive_skills::has_twin_birth(this) && !_twin_partner.id()) {
        eng::NodeRef<Npc> self(this);
        // Deferred so that the partner is not added while this body is still entering the tree;
        // the body may be gone by then, hence the check.
        tree()->call_deferred([self] {
            if (Npc* npc = self.get()) npc->_spawn_twin_partner();
        });
    }
}

void Npc::_exit_tree() {
    if (_twin_is_primary) _on_twin_primary_exiting();
}

void Npc::_build_model() {
    std::string error;
    // A failed load is not fatal: the body keeps its capsule and labels, but has no clips to play
    // and no bones for gear.
    std::unique_ptr<eng::Node3D> model = eng::instantiate_model_file(model_path, &error);
    if (!model) {
        eng::log::error(std::string(MODEL_LOAD_ERROR) + model_path);
        return;
    }
    const float m = float(model_scale * scale_multiplier);
    model->set_scale(glm::vec3(m));
    model->set_rotation({0.0f, float(_model_y_offset), 0.0f});
    // The tree takes ownership here and leaves `model` empty, so the lookups below go through
    // `placed`.
    eng::Node3D* placed = add_child(std::move(model));
    _model = placed;
    _anim = eng::find_animation_player(placed);
    _skeleton = eng::find_skeleton(placed);
}

void Npc::_build_collision() {
    // The capsule's bottom lies at the body's origin, its feet.
    const double m = model_scale * scale_multiplier;
    // With the default factor 2 the radius is 0.7, the height 2.0 and the centre 1.0 up. The
    // centre must stay at half the height, or the feet leave the origin.
    const float radius = float(CAPSULE_BASE_RADIUS * m);
    set_capsule(radius, float(CAPSULE_BASE_HEIGHT * m), {0.0f, float(CAPSULE_BASE_ORIGIN_Y * m), 0.0f});
    // Kept because reach_radius and push_radius answer with it, so both grow with the body.
    _capsule_r = radius;
}

void Npc::_setup_bone_attachments() {
    eng::Skeleton3D* skeleton = _skeleton.get();
    if (!skeleton) {
        eng::log::warning(std::string(NO_SKELETON_WARNING) + model_path);
        return;
    }
    // The skeleton owns the points; the body keeps only references to them.
    auto attach = [skeleton](const char* name, const char* bone) -> eng::Node3D* {
        return skeleton->add_child(std::make_unique<eng::BoneAttachment3D>(name, bone));
    };
    _attach_right = attach("AttachRight", "arm-right");
    _attach_left = attach("AttachLeft", "arm-left");
    _attach_head = attach("AttachHead", "head");
    _attach_torso = attach("AttachTorso", "torso");
    _attach_neck = attach("AttachNeck", "head");
}

void Npc::_build_icons() {
    auto icon = [this](const char* name, double height, eng::TexturePtr picture) {
        auto* sprite = make_child<eng::Sprite3D>(name);
        sprite->texture = std::move(picture);
        sprite->pixel_size = ICON_PIXEL_SIZE;
        sprite->billboard = true;
        sprite->no_depth_test = true;
        sprite->cast_shadow = eng::ShadowCasting::Off;
        // Both icons are measured from the label base, 1.05 and 1.4 up, so the 0.35 between them
        // lets them show together.
        sprite->set_position({0.0f, float(_label_base() + height), 0.0f});
        sprite->hide();
        return sprite;
    };
    _mana_shield_icon = icon("ManaShieldIcon", MANA_SHIELD_ICON_Y, skill_effects::mana_shield_icon_texture());
    _taiji_icon = icon("TaijiIcon", TAIJI_ICON_Y, skill_effects::taiji_icon_texture());
}

// ---- the player, home and companions ------------------------------------------------------

void Npc::set_player(eng::Node* player) { _player = player; }

void Npc::_push_out_of_player() {
    if (eng::Node* player = _player.get()) unit_push::separate_from_player(this, player);
}

void Npc::set_patrol_home(const glm::vec3& position) {
    _patrol_home = position;
    // A separate flag is needed because the zero vector is itself a possible home.
    _patrol_home_set = true;
}

void Npc::set_follow_enabled(bool on) {
    // An unchanged flag stops here, so repeated calls neither notify the team nor save the state
    // again.
    if (follow_enabled == on) return;
    follow_enabled = on;
    if (on && _patrol_walking) _patrol_stop();
    if (_is_citizen && !citizen_uid.empty()) {
        // Configured citizens are unique as well; returning here keeps them out of the
        // unique-state branch below.
        citizen_team::on_follow_changed(tree(), citizen_uid, on);
        return;
    }
    if (_is_unique && !_self_type_id.empty()) {
        // Saved after follow_enabled has changed, so the stored state carries the new flag.
        game_state::set_unique_state(_self_type_id, save_unit_state());
        if (_self_type_id == "apprentice_knight") citizen_team::on_knight_follow_changed(tree(), on);
    }
}

void Npc::rally_if_no_target(const glm::vec3& position) {
    // A building under attack counts as a fight too, so the rally does not pull such a body away.
    if (is_dead() || _target.get() || _build_target.get()) return;
    _state = S::INVESTIGATE;
    _investigate_target = position;
}

std::string Npc::_current_scene_id() const {
    const eng::SceneTree* t = tree();
    if (!t || !t->current_scene()) return {};
    return std::filesystem::path(t->current_scene_path()).stem().string();
}

void Npc::write_digest(eng::StateDigest& digest) const {
    digest.add(int64_t(_state));
    digest.add(_hp);
    digest.add(_mana);
    digest.add(_shield);
    digest.add(_stun_timer);
    // Only the number of threat rows enters, so a difference in scores alone does not change the
    // digest.
    digest.add(int64_t(_threat.size()));
}

}  // namespace game
