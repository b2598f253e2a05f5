#pragma once
// The pet body (`scripts/pet`, scene `scenes/Pet`): a summoned pet entry in the world.
// It is a character body configured from a pet type instead of a character type, never
// unique, never aggressive, counting its growth from level 0, with an owner whose side it
// takes. Its step replaces the character's: it follows its owner, blinks back when left
// far behind, guards and wanders near a standing owner, and fights what threat, its
// owner's hits and a scan for non-human enemies give it.
//
// The roster makes it: apply_type_config, set_pet_uid, aptitude and synth_count,
// set_follow_slot_index, set_pet_owner, the entry's variances with their bonuses, into
// the scene, then load_pet_data with the entry.
//
// Files: pet.cpp (configuration, growth, owner link), pet_skills.cpp (the nine slots),
// pet_targets.cpp (target choice and the pack's news), pet_step.cpp (the companion step,
// attacks, animations), pet_bonus.cpp (synthesis gains), pet_state.cpp (name row, death,
// removal, experience, saved state).

#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/var.h"
#include "game/base/pet_unit.h"
#include "game/npc/npc.h"

namespace game {

class PetOwner;

class Pet : public Npc, public PetUnit {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/pet";
    static constexpr const char* SCENE_PATH = "scenes/Pet";
    static constexpr const char* UNKNOWN_PET_TYPE_ERROR = "未知宠物类型: ";

    /// The two states a pet adds to the character's.
    static constexpr int FOLLOW = 10;
    static constexpr int GUARD = 11;

    // ---- behaviour ----
    static constexpr double ATTACK_HOLD_MULT = 1.35;
    static constexpr double KITE_OWNER_SLACK = 0.85;
    static constexpr double RECALL_MULT = 3.0;
    static constexpr double RECALL_LAND_MIN_MULT = 0.8;
    static constexpr double RECALL_LAND_MAX_MULT = 0.95;
    static constexpr double RECALL_LAND_JITTER = 0.35;
    static constexpr double GUARD_RETURN_SHARE = 0.6;
    static constexpr double GUARD_RETURN_SPEED = 0.8;
    static constexpr double GUARD_WANDER_SPEED = 0.6;
    static constexpr double WANDER_JITTER = 0.9;
    static constexpr double WANDER_MIN_RADIUS = 1.0;
    static constexpr double OWNER_IDLE_SPEED = 0.25;
    static constexpr double FOLLOW_ARRIVE = 0.2;
    static constexpr double NO_ANIM_LOCK = 0.5;
    static constexpr double MIN_LOCK = 0.3;
    static constexpr double LOCK_PAD = 0.15;

    // ---- targets ----
    static constexpr int64_t ASSIST_RETARGET_MS = 400;
    static constexpr double PACKMATE_HATE_MULT = 1.0;

    // ---- name row ----
    static constexpr glm::vec3 PREFIX_COLOR{0.45f, 1.0f, 0.45f};
    static constexpr double PREFIX_GAP = 0.08;
    static constexpr double LABEL_PIXEL = 0.005;
    static constexpr const char* DEATH_SOUND = "pet_death";

    explicit Pet(const eng::Dict& exports = eng::Dict());

    // ==== fields ====
    std::string _pet_uid;
    int64_t aptitude = 50;
    int64_t synth_count = 0;
    eng::Array _skill_slots;
    eng::Array _skill_slot_locked;
    std::string _attack_anim = "eat";
    double _follow_range = 8.0;
    double _patrol_radius = 5.6;
    double _owner_hate = 2.0;
    int follow_slot_index = 0;
    double _attack_elapsed = 0.0;
    double _attack_max_time = 2.0;
    bool _guard_walking = false;
    glm::vec3 _guard_dest{0.0f};
    double _guard_wait = 0.0;
    double _guard_walk_time = 0.0;
    double _guard_walk_limit = 0.0;
    eng::NodeRef<> _owner_target;
    int64_t _owner_target_at = 0;
    eng::NodeRef<eng::Label3D> _owner_prefix_label;
    double _prefix_w = 0.0;
    double _name_w = 0.0;
    /// Blinks back to the owner so far (the demo counts them).
    int64_t blinks = 0;
    /// Basic attacks that cost the foe hit points so far.
    int64_t hits = 0;

    // ==== configuration, growth, owner (pet.cpp) ====
    void apply_type_config(std::string_view type_id) override;
    void set_pet_uid(const std::string& id) { _pet_uid = id; }
    void set_follow_slot_index(int i);
    void set_pet_owner(eng::Node* owner);
    eng::Node* get_pet_owner() const override;
    /// Growth of levels 0 to `level`: a level-L pet has L steps.
    void _refresh_growth() override;
    /// The owner's roster role, null for none.
    PetOwner* _owner_role() const;

    // ==== skill slots (pet_skills.cpp) ====
    eng::Array get_skill_slots();
    void set_skill_slots(const eng::Var& slots);
    eng::Array get_skill_slot_locks();
    void set_skill_slot_locks(const eng::Var& locks);
    eng::Dict try_learn_skill(const std::string& skill_id);
    void _init_skill_slots();
    void _refresh_skill_repo() override;

    // ==== targets (pet_targets.cpp) ====
    void _acquire_target() override;
    eng::Node* _owner_attack_target();
    eng::Node* _scan_proactive_target();
    void on_owner_attack_target(eng::Node* target) override;
    void on_owner_damaged(eng::Node* attacker, double amount) override;
    void on_packmate_damaged(eng::Node* attacker, double amount) override;
    double take_damage(double amount, eng::Node* attacker = nullptr, bool is_crit = false,
                       std::string_view skill_id = {}) override;
    double take_skill_damage(double phys, double magic, eng::Node* attacker = nullptr, bool is_crit = false,
                             std::string_view skill_id = {}) override;
    void _report_attacker(eng::Node* attacker, double got);

    // ==== the companion step (pet_step.cpp) ====
    void _do_attack(eng::Node* ignored = nullptr) override;
    void _play(std::string_view name) override;
    void _on_anim_finished(std::string_view anim_name) override;
    bool _has_anim(std::string_view name) const { return !_resolve_anim(name).empty(); }
    static std::string _anim_tail(std::string_view full);
    void _follow_owner(double delta);
    void _guard(double delta, double owner_dist, bool owner_idle);
    void _guard_start();
    void _guard_stop();
    void _kite(double delta, const glm::vec3& dir, double dist, double engage_range);
    bool _can_back_off(const glm::vec3& dir) const;
    void _attack_state(double delta, const glm::vec3& dir, double dist, const std::string& ready,
                       bool ready_castable);
    void _update_name_color() override;

    // ==== synthesis gains (pet_bonus.cpp) ====
    void apply_base_bonus_delta(const std::string& key, double amount);
    void apply_growth_bonus_delta(const std::string& key, double amount);
    void _apply_base_bonus_dict(const eng::Var& bonus) override;
    void _apply_growth_bonus_dict(const eng::Var& bonus) override;
    double _raw_base_plus(std::string_view key) const;
    double _growth_override_value(std::string_view key) const;

    // ==== name row, death, removal, experience, state (pet_state.cpp) ====
    double _label_base() const override;
    void _build_name_label() override;
    std::string _name_text() const override;
    std::string _owner_prefix_text() const;
    void _update_name_text() override;
    void _refresh_owner_prefix() override;
    void _layout_name_row();
    static double _label_width(const std::string& text);
    void _drop_all_items() override;
    void _die() override;
    void dismiss() override;
    void despawn() override;
    void gain_exp(int64_t amount) override;
    eng::Dict save_pet_data() override;
    void load_pet_data(const eng::Dict& record) override;
    std::string pet_uid() const override { return _pet_uid; }

protected:
    void _ready() override;
    void _process(double delta) override;
    void _physics_process(double delta) override;
};

}  // namespace game
