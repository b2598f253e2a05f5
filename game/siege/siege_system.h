#pragma once
// The siege scheduler, the shared node "SiegeSystem": every 8 hours of wall-clock time
// the player's city is besieged. It picks the city from the town record, fixes the wave,
// announces the attack three times over a 3-minute warning, then has the siege fought
// live in the city (when the player stands alive there) or settles it at once offline,
// and keeps the report for the HUD row. Every second siege is a welfare siege of
// experience chicks. The schedule lives in siege_state.json between runs.
//
// All state and operations are class-level: other modules call them through the class,
// never through the node, which only feeds the tick. Callers that hold a tree ask the
// siege_state queries (siege_state.h).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/node.h"
#include "engine/core/var.h"
#include "game/base/schedule_file.h"

namespace eng {
class SceneTree;
}

namespace game {

/// What the scheduler asks of a live battle controller (a node the script registry makes
/// from LIVE_BATTLE_SCRIPT and the scheduler adds to the current scene).
class SiegeBattleController {
public:
    virtual ~SiegeBattleController() = default;
    /// Spawns the battle; false when it cannot be fought here (the scheduler then settles offline).
    virtual bool start(const eng::Array& roster, const eng::Array& wave, std::string_view target_scene, double now) = 0;
    /// The scheduler settled the siege without it: its monsters leave, the citizens go
    /// home, and nothing is reported.
    virtual void end_without_report() = 0;
};

class SiegeSystem : public eng::Node {
public:
    static constexpr std::string_view NODE_NAME = "SiegeSystem";
    static constexpr const char* IDLE = "idle";
    static constexpr const char* WARN = "warn";
    static constexpr const char* BATTLE = "battle";

    static constexpr double SIEGE_INTERVAL = 8 * 3600;
    static constexpr double FIRST_BUFFER = 3600;
    /// A siege may start early only this close to its due time.
    static constexpr double FORCE_LEAD = 3600;
    static constexpr double WARN_LEAD = 180;
    static constexpr std::array<double, 3> ANNOUNCE_AT = {0, 90, 150};
    /// A battle still open this long after its start is settled offline.
    static constexpr double SIEGE_BATTLE_TIMEOUT = 180;
    static constexpr bool SKIP_WHEN_EMPTY = true;
    static constexpr double TICK_INTERVAL = 0.5;
    static constexpr int64_t STATE_VERSION = 2;
    static constexpr std::string_view DEFAULT_STATE_PATH = "user://siege_state.json";
    static constexpr std::string_view LIVE_BATTLE_SCRIPT = "scripts/siege_battle";
    static constexpr std::string_view MAIN_MENU_SCENE = "MainMenu";
    static constexpr std::string_view ANNOUNCE_COLOR = "red";
    /// A stored wave is never longer than the roster's cap; an edited file's extra entries are dropped.
    static constexpr int64_t STORED_WAVE_MAX = 40;

    static constexpr const char* FUTURE_FILE_WARNING = "[SiegeSystem] 存档时间戳异常，拒绝恢复；重新进入 1 小时缓冲";
    static constexpr const char* REFUSE_NO_WORLD = "尚未进入游戏世界";
    static constexpr const char* REFUSE_TOO_EARLY = "当前不可提前发起攻城（需剩余 ≤1 小时或已在预警中）";
    static constexpr const char* REFUSE_ABSENT = "请先回到城池再发起攻城（不在城内只会离线结算）";
    static constexpr const char* REFUSE_NO_CITY = "当前没有可攻打的城池";

    // Class-level settings: unattended runs redirect the file or turn the schedule off.
    static std::string STATE_PATH;
    static bool SCHEDULE_ENABLED;

    SiegeSystem() : eng::Node(std::string(NODE_NAME)) {}

    // ---- queries --------------------------------------------------------------------
    static std::string phase();
    static bool is_warning();
    /// Warning or battle with a target, and the running scene is the target (any scene
    /// while the world-ready override is true); false before the world is ready.
    static bool is_siege_active_here(const eng::SceneTree* tree);
    /// Warning or battle with a target whose file name is the scene's (whole paths when a
    /// name is empty); any scene while the world-ready override is true.
    static bool is_siege_active_for_scene(std::string_view scene_path);
    /// Seconds of warning left at `now` (the wall clock when negative); 0 unless warning.
    static double countdown_left(double now = -1);
    static double next_time();
    static double seconds_to_next();
    static std::string target_scene();
    /// A deep copy of the stored wave.
    static eng::Array wave();
    static bool is_welfare();
    /// A deep copy of the last report; empty when there is none.
    static eng::Dict last_report();
    /// The three announcements for the current target city.
    static std::array<std::string, 3> announce_texts();
    /// The live battle's counters; -1 when no live count is available.
    static int64_t live_monsters();
    static int64_t live_monsters_total();
    /// Not before the world is ready; during a warning, or idle within FORCE_LEAD of the due time.
    static bool can_force_start();
    /// The state record itself, for tests and the HUD (read only).
    static eng::Dict state();

    // ---- changes ----------------------------------------------------------------------
    /// One scheduler step at wall-clock `now`.
    static void tick(double now);
    /// Starts the siege now: { ok, reason }; a refusal changes nothing.
    static eng::Dict force_start_now(bool require_presence = true);
    /// Back to idle with the next siege 8 h away; the count, welfare turn and report stay.
    static void reset_countdown(double now = -1);
    /// A blank state for the present, written.
    static void reset_state();
    static void set_live_monsters(int64_t alive, int64_t total = -1);
    /// The live battle's report; ignored unless in battle.
    static void finish_live_battle(const eng::Dict& result, const eng::Array& roster, const eng::Array& wave);
    /// Moves the siege straight into a phase for a target (its warning or battle starting
    /// now) and refreshes the gates; no wave, no announcement.
    static void set_phase(std::string_view new_phase, std::string_view target);
    /// Reads STATE_PATH as the node does when it starts (not in an unattended run with the default path).
    static void load_state();
    /// Replaces the world-ready check: true ready, false not ready, nullopt the real check.
    static void set_world_ready_override(std::optional<bool> ready);
    /// Back to a process start: empty state, default path and switch, no override (tests).
    static void reset_class_state();

    void _ready() override;
    void _process(double delta) override;

private:
    schedule_file::Pace _pace{TICK_INTERVAL};
};

namespace siege_system_ref {

/// The node named "SiegeSystem" under the tree's root, or null.
SiegeSystem* get_system(const eng::SceneTree* tree);

}  // namespace siege_system_ref

}  // namespace game
