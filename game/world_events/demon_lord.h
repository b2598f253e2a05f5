#pragma once
// The demon-lord scheduler, the shared node "DemonLord": every 24 hours a demon lord comes
// to one of the four empty plots (never the one holding the player's city) for 2 hours,
// is called out once, and stands at the plot's centre whenever the player is there. Once
// killed it waits for the next turn. The state lives in demon_lord_state.json.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/node.h"
#include "engine/core/random.h"
#include "engine/core/var.h"
#include "game/base/schedule_file.h"
#include "game/world_events/boss_scheduler.h"

namespace eng {
class SceneTree;
}

namespace game {

class DemonLord : public eng::Node, public BossScheduler {
public:
    static constexpr double SPAWN_INTERVAL = 24 * 3600;
    static constexpr double LIFETIME = 2 * 3600;
    static constexpr int64_t LEVEL_OFFSET = 5;
    static constexpr int64_t MIN_LORD_LEVEL = 1;
    static constexpr double TICK_INTERVAL = 0.5;
    static constexpr float SPAWN_ALTITUDE = 1.5f;
    static constexpr int64_t STATE_VERSION = 1;
    static constexpr const char* DEMON_LORD_META = "demon_lord";
    static constexpr std::array<std::string_view, 4> EMPTY_SCENES = {"scenes/GreenEmpty", "scenes/MapleEmpty",
                                                                     "scenes/NorthWasteEmpty", "scenes/FrostEmpty"};
    static constexpr std::string_view DEFAULT_STATE_PATH = "user://demon_lord_state.json";

    static std::string STATE_PATH;
    static bool SCHEDULE_ENABLED;

    DemonLord();

    bool is_active() const { return _active; }
    const std::string& current_lord_type() const { return _lord_type; }
    const std::string& current_scene_path() const { return _scene_path; }
    double last_spawn_time() const { return _last_spawn_time; }
    double expire_time() const { return _expire_time; }
    double next_spawn_time() const { return _last_spawn_time + SPAWN_INTERVAL; }
    int64_t lord_level() const { return _lord_level; }
    bool is_defeated() const { return _defeated; }
    std::string announce_text() const;
    eng::Array empty_scenes() const;
    /// EMPTY_SCENES without the scenes that hold the player's city.
    eng::Array available_scenes() const;
    eng::Node* spawned_node() const { return _node.get(); }

    void mark_defeated(std::string_view region = {}) override;
    void force_spawn(std::string_view type_id, std::string_view scene_path, double t, int64_t level = -1);
    void reset_state();
    void spawn_now_if_here();
    /// One tick at the wall clock.
    void tick();
    void load_state();
    /// The lord level: the stored one, else the player's + 5 (stored), else 1 (not stored).
    int64_t _resolve_lord_level();
    static void reset_class_state();

    void _ready() override;
    void _process(double delta) override;

private:
    bool _active = false;
    std::string _lord_type, _scene_path;
    double _spawn_time = 0, _expire_time = 0, _last_spawn_time = 0;
    int64_t _lord_level = 0;
    bool _defeated = false, _announced = false;
    eng::NodeRef<eng::Node> _node;
    schedule_file::Pace _pace{TICK_INTERVAL};
    // Its own draws, so a turn starting never shifts the game-wide sequence of a seeded run.
    eng::Rng _rng;

    bool _scene_has_player_city(std::string_view scene_path) const;
    void _generate(double now);
    void _remove_body();
    void _spawn_lord_node();
    void _save() const;
};

namespace demon_lord_ref {

/// The root's child named "DemonLord", or null.
DemonLord* get_system(const eng::SceneTree* tree);

}  // namespace demon_lord_ref

}  // namespace game
