#pragma once
// The automatic-combat controller (`AutoCombat`, a child of the player body named
// "AutoCombat"). The body runs it in every physics step: `step_consumables` drinks potions,
// `step_action` picks a target within 12 m (never of the human race), closes in and swings
// the basic attack, casts the rotation the player arranged, kites or holds while a skill
// recharges, and wanders around the spot it was switched on at when nothing is near.
//
// Its settings are not kept here: they are the player's `auto_combat_config`, read with
// `Player::get_auto_combat_config` (a normalised copy) and written whole with
// `Player::set_auto_combat_config`, which calls `on_config_changed`. They are saved with the
// player record under "auto_combat" = {"enabled", "config"}. The controller keeps only run-time
// state: the target, the rotation pointer, the kite zone and the patrol. Patrol pauses, walk
// lengths and angles come from `eng::random`, so a seeded run repeats.

#include <string>

#include <glm/vec3.hpp>

#include "engine/core/node.h"
#include "engine/core/var.h"
#include "game/player/player_hud.h"

namespace game {

class Player;

class AutoCombat : public eng::Node, public AutoCombatControl {
public:
    /// Search radius, and the ground distance beyond which a target is dropped (m).
    static constexpr double DETECTION_RADIUS = 12.0;
    /// Seconds between target searches.
    static constexpr double SCAN_INTERVAL = 0.3;
    /// Largest height difference to a target that does not ignore floor gaps (m).
    static constexpr double ENGAGE_Y_GAP = 2.0;
    /// Least cosine between the model's forward axis and the target before a basic attack.
    static constexpr double AIM_DOT = 0.985;
    /// Share of the basic range, and of a single-target skill's range, where closing in stops.
    static constexpr double ATTACK_STANDOFF = 0.88;
    /// Farthest patrol destination from home, and the longest walk (m).
    static constexpr double PATROL_RADIUS = 12.0;
    static constexpr double PATROL_IDLE_MIN = 1.0;
    static constexpr double PATROL_IDLE_MAX = 5.0;
    static constexpr double PATROL_MIN_STEP = 2.0;
    static constexpr double PATROL_ARRIVE_DIST = 0.45;
    /// Walk time limit = walk length / speed × slack + pad.
    static constexpr double PATROL_TIME_SLACK = 1.8;
    static constexpr double PATROL_TIME_PAD = 1.0;
    /// A character's `_state` once it died.
    static constexpr int NPC_DEAD_STATE = 5;
    /// Longest remaining cooldown worth waiting for, by kiting or by holding (s).
    static constexpr double KITE_MAX_WAIT = 2.0;
    static constexpr double KITE_STANDOFF_MULT = 0.8;
    /// Kiting only when the standoff lies this much beyond the basic range (m).
    static constexpr double KITE_STANDOFF_MARGIN = 1.0;
    /// Band around the kite zone limits (m).
    static constexpr double KITE_HYSTERESIS = 0.5;

    AutoCombat() : eng::Node("AutoCombat") {}
    const char* kind() const override { return "AutoCombat"; }

    // ---- what the body calls ----
    /// Binds the player body and clears every run-time state.
    void setup(Player* player) override;
    /// The master switch changed or was restored: target, rotation and patrol start afresh.
    void set_enabled(bool enabled) override;
    /// After every config write: a patrol walk ends when patrolling is now off.
    void on_config_changed() override;
    /// The potion step: red and blue potions at the config's thresholds.
    void step_consumables() override;
    /// One decision step; always an intent (all zero while off or without a body).
    std::optional<AutoCombatIntent> step_action(double delta) override;
    /// A step with manual movement: a patrol walk ends and a new pause is drawn.
    void manual_override() override;
    /// The target while it is still valid, else null.
    eng::Node* current_target() const override;

    // ---- what the settings screen and tests use ----
    /// Forgets the patrol home, ends any walk and clears the pause.
    void patrol_reset();
    /// The rotation starts at the head again (the screen's "clear list").
    void clear_rotation();
    /// The config's skill order kept to known, active skills the player has, in order: the
    /// order the rotation casts in.
    eng::Array valid_order() const;
    /// The skill the next ready search starts at; empty for the head.
    const std::string& rotation_next() const { return _rotation_next; }
    /// The skill after the one last chosen; becomes the pointer when its cast succeeds.
    const std::string& rotation_pending_next() const { return _rotation_pending_next; }
    /// -1 retreating, 0 holding, +1 advancing.
    int kite_zone() const { return _kite_zone; }
    bool is_enabled() const { return enabled_; }
    bool patrol_walking() const { return _patrol_walking; }
    bool patrol_home_set() const { return _patrol_home_set; }
    double patrol_pause_left() const { return _patrol_pause; }

    Player* player_body() const;

private:
    bool target_valid(const eng::Node* unit) const;
    void search_target();
    void drop_target();
    bool aim_ready(const glm::vec3& face) const;
    glm::vec3 steer(const glm::vec3& desired) const;
    glm::vec3 kite_direction(double k, double d, const glm::vec3& face);
    glm::vec3 patrol_direction(double delta);
    void start_patrol_walk();
    void end_patrol_walk(bool new_pause);
    double draw_pause();
    void try_potion(const char* type);

    eng::NodeRef<> player_;
    eng::NodeRef<> _target;
    double _scan_timer = 0.0;
    std::string _rotation_next;
    std::string _rotation_pending_next;
    int _kite_zone = 0;
    eng::NodeRef<> _kite_target;
    glm::vec3 _patrol_home{0.0f};
    bool _patrol_home_set = false;
    glm::vec3 _patrol_dest{0.0f};
    bool _patrol_walking = false;
    double _patrol_pause = 0.0;
    double _patrol_walk_time = 0.0;
    double _patrol_walk_limit = 0.0;
    bool enabled_ = false;
};

}  // namespace game
