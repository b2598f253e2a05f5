#pragma once
// The world-boss scheduler, the shared node "WorldBoss": four independent regions, each
// getting a world boss every 4 hours (counted per region) for 30 minutes, at a level five
// above the player's. While a boss stays undefeated it is called out in red at once and
// every 5 minutes, and whenever the player is in its scene its body stands at a searched
// and remembered place. The schedule lives in world_boss_state.json; the scheduler also
// writes the world-boss board's text.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/node.h"
#include "engine/core/random.h"
#include "engine/core/var.h"
#include "game/base/schedule_file.h"
#include "game/world_events/boss_scheduler.h"
#include "game/world_events/world_boss_board_text.h"

namespace game {

class WorldBoss : public eng::Node, public BossScheduler, public WorldBossBoardText {
public:
    static constexpr double SPAWN_INTERVAL = 4 * 3600;
    static constexpr double LIFETIME = 30 * 60;
    static constexpr double REPEAT_INTERVAL = 5 * 60;
    static constexpr int64_t LEVEL_OFFSET = 5;
    static constexpr int64_t MIN_PLAYER_LEVEL = 10;
    static constexpr int64_t MIN_BOSS_LEVEL = 1;
    static constexpr double TICK_INTERVAL = 0.5;
    static constexpr float SPAWN_ALTITUDE = 1.5f;
    static constexpr float SPAWN_DIST_MIN = 10.0f;
    static constexpr float SPAWN_DIST_MAX = 28.0f;
    static constexpr int SPAWN_TRIES = 30;
    static constexpr float SPAWN_GROUND_TOLERANCE = 1.0f;
    static constexpr int64_t STATE_VERSION = 2;
    static constexpr std::string_view DEFAULT_STATE_PATH = "user://world_boss_state.json";

    struct Region {
        std::string_view id, title;
        std::array<std::string_view, 24> scenes;  // the pool, "" past its end
        size_t count;
    };
    static const std::array<Region, 4> SPAWN_REGIONS;

    /// A rectangle of the ground plane: x0, z0 and its size along x and z.
    struct Rect {
        float x0 = 0, z0 = 0, w = 0, d = 0;
        bool has(float x, float z) const { return x >= x0 && x <= x0 + w && z >= z0 && z <= z0 + d; }
    };
    /// The scene driver's spawn rectangle for a scene root: its cave room, or the named
    /// rectangle of its driver; installed by the composition root, which knows the drivers.
    static std::function<std::optional<Rect>(const eng::Node* scene_root)> SPAWN_RECT_OF;

    static std::string STATE_PATH;
    static bool SCHEDULE_ENABLED;

    WorldBoss();

    // ---- queries (an empty region id picks the first active region, else green) ----
    bool is_active(std::string_view region = {}) const;
    std::string current_boss_type(std::string_view region = {}) const;
    std::string current_scene_path(std::string_view region = {}) const;
    double spawn_time(std::string_view region = {}) const;
    double expire_time(std::string_view region = {}) const;
    double last_spawn_time(std::string_view region = {}) const;
    bool is_defeated(std::string_view region = {}) const;
    int64_t boss_level(std::string_view region = {}) const;
    std::string announce_text(std::string_view region = {}) const;
    double next_spawn_time(std::string_view region) const;
    std::string region_title(std::string_view region) const;
    /// The remembered standing place, if any.
    std::optional<glm::vec3> spawn_pos(std::string_view region) const;
    /// The body standing for the region in the running scene, or null.
    eng::Node* spawned_node(std::string_view region) const;
    std::string board_text() const override;

    // ---- changes ----
    void mark_defeated(std::string_view region) override;
    void force_spawn(std::string_view region, std::string_view type_id, std::string_view scene_path, double t, int64_t level = -1);
    void reset_state();
    void spawn_now_if_here();
    /// One scheduler step at the wall clock (what the 0.5 s tick runs).
    void tick();
    /// Reads STATE_PATH (the node does it when it starts).
    void load_state();

    /// "%d小时%d分钟" or "%d分钟" of the whole seconds.
    static std::string _format_duration(double seconds);
    /// The region whose pool holds a scene of that name, or "".
    static std::string _region_of_scene(std::string_view scene_path);
    /// Back to the default path and switch (tests).
    static void reset_class_state();

    void _ready() override;
    void _process(double delta) override;

private:
    struct Slot {
        bool active = false;
        std::string boss_type, scene_path;
        double spawn_time = 0, expire_time = 0, last_spawn_time = 0;
        int64_t boss_level = 0;
        bool defeated = false;
        glm::vec3 spawn_pos{0.0f};
        bool has_spawn_pos = false;
        eng::NodeRef<eng::Node> node;
        bool announced = false;
        double last_repeat_t = 0;
    };
    std::array<Slot, 4> _slots;
    schedule_file::Pace _pace{TICK_INTERVAL};
    // Its own draws, so a turn starting never shifts the game-wide sequence of a seeded run.
    eng::Rng _rng;

    int _index(std::string_view region) const;   // -1 for an id that is no region
    int _pick(std::string_view region) const;    // the picked slot for an optional id
    void _save() const;
    void _clear_active(int i);
    void _remove_body(int i);
    void _generate(int i, double now);
    int64_t _resolve_boss_level(int i);
    void _maybe_announce(double now);
    void _maybe_spawn_in_current_scene();
    void _spawn_boss_node(int i);
    glm::vec3 _resolve_spawn_pos(int i, eng::Node* scene);
    void _on_boss_tree_exiting(int i, eng::NodeId id);
    void _load_v2(const eng::Dict& file, double now);
    void _migrate_legacy(const eng::Dict& file, double now);
};

/// The tree's "WorldBoss" node, or null.
WorldBoss* world_boss(const eng::SceneTree* tree);

}  // namespace game
