/*
 * Runs the siege schedule as a cycle of idle, warning and battle over one process-wide dictionary,
 * g_state, which is written to the schedule's file at its turning points. tick moves the cycle on:
 * an idle schedule that is due chooses a city and rolls a wave, the warning pushes its
 * announcements, and the battle is then handed to a live controller or simulated on the spot. Both
 * ways meet in settle_and_end, which applies the result and puts the schedule back to idle. Since
 * the state is static, the queries answer without a SiegeSystem node.
 */
#include "game/siege/siege_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/script_registry.h"
#include "game/base/combat_unit.h"
#include "game/base/launch_options.h"
#include "game/base/schedule_file.h"
#include "game/siege/siege_result.h"
#include "game/siege/siege_roster.h"
#include "game/siege/siege_sim.h"
#include "game/town/build_db.h"
#include "game/town/build_placer.h"
#include "game/town/build_state.h"
#include "game/world_events/world_announcement.h"

namespace game {

std::string SiegeSystem::STATE_PATH = std::string(SiegeSystem::DEFAULT_STATE_PATH);
bool SiegeSystem::SCHEDULE_ENABLED = true;

namespace {

using S = SiegeSystem;

eng::Dict g_state;  // empty until loaded or made blank by the first tick
// When set, it replaces the test for a running scene with a player, and is_siege_active_here
// returns it once a siege with a target is on.
std::optional<bool> g_world_ready_override;
int64_t g_live_monsters = -1;
int64_t g_live_monsters_total = -1;

eng::SceneTree* tree_now() { return eng::SceneTree::current(); }

double now_or_clock(double now) { return now < 0 ? eng::clock::unix_time() : now; }

using schedule_file::real_of;

std::string_view file_name(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The keys listed here are also the ones sanitized keeps from a file, so a new schedule field has
// to be added here or it is dropped on the next load.
eng::Dict blank_state(double now) {
    return eng::Dict{
        {"version", S::STATE_VERSION},
        {"saved_at", now},
        {"next_time", now + S::FIRST_BUFFER},
        {"phase", S::IDLE},
        {"warn_start", 0.0},
        {"battle_start", 0.0},
        {"target_scene", ""},
        {"wave", eng::Array()},
        {"seed", int64_t(0)},
        {"announce_mask", int64_t(0)},
        {"siege_count", int64_t(0)},
        {"welfare", false},
        {"last_report", eng::Dict()},
    };
}

/// The schedule's file: a report of a siege over a large town lists its fallen, so it
/// has more room than the other small files.
schedule_file::Schedule schedule() {
    return {S::STATE_PATH, S::DEFAULT_STATE_PATH, "[SiegeSystem]", S::STATE_VERSION, 256 << 10};
}

/// Writes the whole state, stamped now (the state in memory too); a file that cannot be
/// written is skipped.
void write_state() {
    schedule_file::stamp(g_state, schedule(), eng::clock::unix_time());
    if (!schedule_file::off_limits(schedule())) state_file::write(schedule_file::kind(schedule()), g_state);
}

void refresh_gates() {
    if (BuildPlacer* placer = build_placer_ref::get_placer(tree_now())) placer->refresh_gate_states();
}

eng::Node* player_node(const eng::SceneTree* tree) {
    return tree ? tree->get_first_node_in_group("player") : nullptr;
}

bool world_ready() {
    if (g_world_ready_override) return *g_world_ready_override;
    const eng::SceneTree* tree = tree_now();
    if (!tree || !tree->current_scene()) return false;
    return schedule_file::scene_name(tree->current_scene_path()) != S::MAIN_MENU_SCENE && player_node(tree) != nullptr;
}

/// The player stands alive in the scene (the state's target when empty).
bool player_present(std::string_view scene = {}) {
    const eng::SceneTree* tree = tree_now();
    const std::string target = scene.empty() ? eng::text(g_state, "target_scene") : std::string(scene);
    if (!tree || !tree->current_scene() || target.empty() || tree->current_scene_path() != target) return false;
    eng::Node* player = player_node(tree);
    if (!player || player->is_queued_for_deletion()) return false;
    const auto* unit = dynamic_cast<const CombatUnit*>(player);
    return !(unit && unit->is_dead());
}

/// The city to besiege: the town's city, else the scene with the most buildings (the
/// earliest first building on a tie); "" without buildings.
std::string choose_target() {
    const BuildState& town = build_state_ref::get_state(tree_now());
    if (!town.city_scene.empty()) return town.city_scene;
    // Buildings in the scenes A, B, B, A give A 2 and B 2; the strict comparison below keeps A,
    // whose first building came earlier. Keeping the counts in order of discovery, not sorted by
    // name, makes the tie come out this way.
    std::vector<std::pair<std::string, int64_t>> counts;  // in order of first building
    for (const eng::Var& v : town.placed) {
        const std::string scene = eng::text(v.as_dict(), "scene");
        if (scene.empty()) continue;
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == scene; });
        if (it == counts.end()) counts.emplace_back(scene, 1);
        else ++it->second;
    }
    std::string best;
    int64_t most = 0;
    for (const auto& [scene, n] : counts)
        if (n > most) {
            best = scene;
            most = n;
        }
    return best;
}

void push_announcement(const std::string& text) {
    if (text.empty()) return;
    if (WorldAnnounce* board = world_announce(tree_now())) board->push(text, "", S::ANNOUNCE_COLOR);
}

void end_battle(double now) {
    // Clears the siege but keeps last_report, siege_count, seed and welfare. target_scene is
    // emptied here, so callers must hold the scene name in a string of their own. The gates are
    // refreshed last, once the state no longer names a siege.
    g_state.set("phase", S::IDLE);
    g_state.set("next_time", now + S::SIEGE_INTERVAL);
    g_state.set("warn_start", 0.0);
    g_state.set("battle_start", 0.0);
    g_state.set("target_scene", "");
    g_state.set("wave", eng::Array());
    g_state.set("announce_mask", int64_t(0));
    g_state.set("saved_at", now);
    write_state();
    refresh_gates();
}

/// The settlement's town changes and report; the siege is written as ended before the
/// player's part saves the game, so a crash between the two can never settle it twice.
void settle_and_end(const eng::Dict& result, const eng::Array& roster, const eng::Array& wave, const std::string& scene,
                    std::string_view mode, double now) {
    eng::SceneTree* tree = tree_now();
    const eng::Dict report = siege_result::settle(tree, result, roster, wave, scene, mode);
    // Stored before end_battle, so the report and the idle phase reach the file in the same write.
    g_state.set("last_report", report);
    end_battle(now);
    siege_result::deliver(tree, report, player_node(tree));
}

void settle_offline(std::string_view mode, const std::string& scene, const eng::Array& wave, const eng::Array& roster, double now) {
    const eng::Array monsters = siege_roster::monster_units(wave);
    const BuildState& town = build_state_ref::get_state(tree_now());
    // Stays 0 when the scene has no lord manor, which simulate treats as a siege lost after the
    // first turn unless the wave falls in it. The hit points come from the manor's own record, so
    // a damaged one fights with what it has left; the defence comes from the catalogue.
    double hall_hp = 0.0, hall_defense = 0.0;
    for (const eng::Var& v : town.placed_in_scene(scene)) {
        const eng::Dict entry = v.as_dict();
        if (!build_db::is_city_hall(eng::text(entry, "type"))) continue;
        const std::string_view manor = BuildState::CITY_HALL_TYPE;
        hall_hp = real_of(entry, "hp", build_db::get_build_hp(manor));
        hall_defense = build_db::get_build_defense(manor);
        break;
    }
    const eng::Dict result = siege_sim::simulate(roster, monsters, eng::Dict{{"hall_hp", hall_hp}, {"hall_defense", hall_defense}});
    settle_and_end(result, roster, wave, scene, mode, now);
}

/// The live battle controller standing in the current scene, or null.
SiegeBattleController* running_controller() {
    eng::SceneTree* tree = tree_now();
    eng::Node* scene = tree ? tree->current_scene() : nullptr;
    if (!scene) return nullptr;
    for (eng::Node* child : scene->children())
        if (auto* c = dynamic_cast<SiegeBattleController*>(child); c && !child->is_queued_for_deletion()) return c;
    return nullptr;
}

void start_battle(double now) {
    // The battle phase is written before the fight begins, so a game closed in the middle of it
    // comes back in this phase and tick settles the siege once SIEGE_BATTLE_TIMEOUT has passed.
    g_state.set("phase", S::BATTLE);
    g_state.set("battle_start", now);
    g_state.set("saved_at", now);
    write_state();

    const std::string scene = eng::text(g_state, "target_scene");
    const eng::Array roster = siege_roster::citizen_units(&build_state_ref::get_state(tree_now()), scene);
    const eng::Array wave = eng::array_of(g_state, "wave").duplicate(true);

    eng::SceneTree* tree = tree_now();
    const std::string script(S::LIVE_BATTLE_SCRIPT);
    // A live battle needs the player alive in the target scene and a registered controller script;
    // when any of this is lacking, the siege is simulated at the end of this function.
    if (player_present() && eng::scripts::has(script) && tree && tree->current_scene()) {
        if (std::unique_ptr<eng::Node> made = eng::scripts::make(script, eng::Dict())) {
            auto* controller = dynamic_cast<SiegeBattleController*>(made.get());
            if (controller) {
                // The scene owns the node from here on, which is why the cast is made before the
                // move; controller stays valid since only the ownership changes. When start
                // refuses, the node is queued for deletion and the simulation takes over. When it
                // accepts, the siege ends through finish_live_battle or the timeout in tick.
                eng::Node* node = tree->current_scene()->add_child(std::move(made));
                if (controller->start(roster, wave, scene, now)) return;
                node->queue_free();
            }
        }
    }
    settle_offline("live_fallback", scene, wave, roster, now);
}

void warning_step(double now) {
    const double elapsed = now - real_of(g_state, "warn_start", 0.0);
    // One bit per announcement, so that none is repeated on later ticks or after a reload: 3 means
    // the first two are out, and pushing the third makes 7. A late tick may push several at once.
    int64_t mask = eng::whole(g_state, "announce_mask", 0);
    bool pushed = false;
    const std::array<std::string, 3> texts = S::announce_texts();
    for (int i = 0; i < 3; ++i) {
        if (elapsed < S::ANNOUNCE_AT[size_t(i)] || (mask & (int64_t(1) << i))) continue;
        push_announcement(texts[size_t(i)]);
        mask |= int64_t(1) << i;
        pushed = true;
    }
    // Put into the state first, because start_battle writes the state itself. Otherwise the file
    // is written only when something was announced, not on each tick.
    g_state.set("announce_mask", mask);
    if (elapsed >= S::WARN_LEAD) {
        start_battle(now);
    } else if (pushed) {
        g_state.set("saved_at", now);
        write_state();
    }
}

void start_warning(double now) {
    // next_time is left as it is, so a siege that came due in the main menu starts with the first
    // tick in a playable world.
    if (!world_ready()) return;
    const BuildState& town = build_state_ref::get_state(tree_now());
    const std::string target = choose_target();
    // With nothing to attack the siege is put off by a full interval; siege_count does not move,
    // so the alternation of plain and welfare waves is kept.
    if ((S::SKIP_WHEN_EMPTY && town.placed.empty()) || target.empty()) {
        g_state.set("next_time", now + S::SIEGE_INTERVAL);
        g_state.set("saved_at", now);
        write_state();
        return;
    }
    // Size and level follow all citizens of the town, while start_battle fields only those of the
    // target scene.
    const int64_t average = siege_roster::citizen_level_average(town.citizens);
    const int64_t count = town.citizens.size();
    const int64_t siege_count = eng::whole(g_state, "siege_count", 0) + 1;
    const bool welfare = siege_count % 2 == 0;
    // The remainder lies between 0 and 2147483646, the same range sanitized accepts for a stored
    // seed.
    const int64_t seed = int64_t(eng::random::randi() % 2147483647u);
    g_state.set("phase", S::WARN);
    g_state.set("warn_start", now);
    g_state.set("battle_start", 0.0);
    g_state.set("target_scene", target);
    g_state.set("wave", siege_roster::roll_wave(average, count, welfare, seed));
    g_state.set("seed", seed);
    g_state.set("siege_count", siege_count);
    g_state.set("welfare", welfare);
    g_state.set("announce_mask", int64_t(0));
    g_state.set("saved_at", now);
    write_state();
    refresh_gates();
    // Called at once, with 0 seconds elapsed, so an announcement due at the start does not wait
    // for the next tick. The target and welfare must be set before it, as the texts read both.
    warning_step(now);
}

/// The file's state made safe to run on: known phases, finite times, a wave of records
/// no longer than the roster makes, and the blank value for anything odd or missing.
eng::Dict sanitized(const eng::Dict& file, double now) {
    // The schedule's own keys only, in their order: whatever else a file holds is not the
    // game's and is not written again.
    const eng::Dict blank = blank_state(now);
    eng::Dict state;
    for (const auto& [key, value] : blank) {
        const eng::Var* saved = file.find(key);
        state.set(key, saved ? saved->duplicate(true) : value);
    }
    for (const char* key : {"next_time", "warn_start", "battle_start", "saved_at"})
        state.set(key, real_of(state, key, real_of(blank, key, 0.0)));
    state.set("phase", schedule_file::one_of(state, "phase", {S::IDLE, S::WARN, S::BATTLE}, S::IDLE));
    if (!state.get("target_scene").is_text()) state.set("target_scene", "");
    eng::Array wave;
    // Entries that are no dictionaries are dropped without using up the limit, and the rest are
    // rebuilt from type and level alone, so other keys in a file go no further.
    for (const eng::Var& e : eng::array_of(state, "wave")) {
        if (wave.size() >= S::STORED_WAVE_MAX) break;
        if (!e.is_dict()) continue;
        const eng::Dict d = e.as_dict();
        wave.push_back(eng::Dict{{"type", d.get("type").is_text() ? eng::text(d, "type") : std::string(siege_roster::DEFAULT_MONSTER)},
                                 {"level", schedule_file::whole_in(d, "level", 1, 999, 1)}});
    }
    state.set("wave", wave);
    state.set("seed", schedule_file::whole_in(state, "seed", 0, 2147483646));
    state.set("announce_mask", schedule_file::whole_in(state, "announce_mask", 0, 7));
    state.set("siege_count", schedule_file::whole_in(state, "siege_count", 0, 1000000000000000));
    state.set("welfare", state.get("welfare") == eng::Var(true));
    if (!state.get("last_report").is_dict()) state.set("last_report", eng::Dict());
    return state;
}

}  // namespace

// ---- queries ----------------------------------------------------------------------------

std::string SiegeSystem::phase() { return eng::text(g_state, "phase", IDLE); }

bool SiegeSystem::is_warning() { return phase() == WARN; }

bool SiegeSystem::is_siege_active_here(const eng::SceneTree* tree) {
    if (phase() != WARN && phase() != BATTLE) return false;
    const std::string target = eng::text(g_state, "target_scene");
    if (target.empty()) return false;
    // The override answers only after the phase and target tests; without it the running scene
    // must match the target by its whole path.
    if (g_world_ready_override) return *g_world_ready_override;
    if (!world_ready() || !tree) return false;
    return tree->current_scene_path() == target;
}

bool SiegeSystem::is_siege_active_for_scene(std::string_view scene_path) {
    if (phase() != WARN && phase() != BATTLE) return false;
    const std::string target = eng::text(g_state, "target_scene");
    if (target.empty()) return false;
    if (g_world_ready_override && *g_world_ready_override) return true;
    // Compared by file name, so scenes/City and maps/City count as the same scene. If either path
    // has no file name, as when it is empty or ends in a slash, the whole paths are compared
    // instead.
    const std::string_view a = file_name(scene_path), b = file_name(target);
    return (a.empty() || b.empty()) ? scene_path == target : a == b;
}

double SiegeSystem::countdown_left(double now) {
    if (!is_warning()) return 0.0;
    return std::max(0.0, WARN_LEAD - (now_or_clock(now) - real_of(g_state, "warn_start", 0.0)));
}

double SiegeSystem::next_time() { return real_of(g_state, "next_time", 0.0); }

double SiegeSystem::seconds_to_next() { return std::max(0.0, next_time() - eng::clock::unix_time()); }

std::string SiegeSystem::target_scene() { return eng::text(g_state, "target_scene"); }

eng::Array SiegeSystem::wave() { return eng::array_of(g_state, "wave").duplicate(true); }

bool SiegeSystem::is_welfare() { return g_state.get("welfare") == eng::Var(true); }

eng::Dict SiegeSystem::last_report() {
    const eng::Var r = g_state.get("last_report");
    return r.is_dict() ? r.duplicate(true).as_dict() : eng::Dict();
}

std::array<std::string, 3> SiegeSystem::announce_texts() {
    const std::string city = siege_result::_city_name(target_scene());
    return {is_welfare() ? eng::format("福利攻城！一群经验小鸡正朝【%s】跑来，击杀可获得大量经验！", city)
                         : eng::format("大批怪物正在向【%s】集结，3 分钟后发起进攻！", city),
            std::string("怪物已抵达城外，1 分 30 秒后攻城！（回城可参战：回城卷轴）"),
            eng::format("30 秒！【%s】保卫战即将打响！", city)};
}

int64_t SiegeSystem::live_monsters() { return g_live_monsters; }
int64_t SiegeSystem::live_monsters_total() { return g_live_monsters_total; }

bool SiegeSystem::can_force_start() {
    if (!world_ready()) return false;
    if (phase() == WARN) return true;
    // An empty state reads next_time as 0, so before the first tick the siege counts as already
    // due.
    if (phase() == IDLE) return seconds_to_next() <= FORCE_LEAD;
    return false;
}

eng::Dict SiegeSystem::state() { return g_state; }

// ---- changes ----------------------------------------------------------------------------

void SiegeSystem::tick(double now) {
    if (g_state.empty()) {
        g_state = blank_state(now);
        write_state();
    }
    const std::string p = phase();
    if (p == WARN) {
        warning_step(now);
    } else if (p == BATTLE) {
        if (now - real_of(g_state, "battle_start", 0.0) < SIEGE_BATTLE_TIMEOUT) return;
        // A controller still fighting in this scene is ended first, so its monsters do
        // not fight on after the settlement.
        if (SiegeBattleController* running = running_controller()) running->end_without_report();
        const std::string scene = target_scene();
        // The roster is not saved with the schedule, so it is drawn from the town as it stands
        // now; the wave is the stored one.
        settle_offline("timeout_fallback", scene, wave(),
                       siege_roster::citizen_units(&build_state_ref::get_state(tree_now()), scene), now);
    } else if (now >= next_time()) {
        start_warning(now);
    }
}

eng::Dict SiegeSystem::force_start_now(bool require_presence) {
    const auto refuse = [](const char* why) { return eng::Dict{{"ok", false}, {"reason", why}}; };
    if (!world_ready()) return refuse(REFUSE_NO_WORLD);
    if (!can_force_start()) return refuse(REFUSE_TOO_EARLY);
    if (require_presence) {
        const std::string chosen = choose_target();
        if (!player_present(chosen.empty() ? target_scene() : chosen)) return refuse(REFUSE_ABSENT);
    }
    const double now = eng::clock::unix_time();
    if (g_state.empty()) g_state = blank_state(now);
    if (phase() == WARN) {
        start_battle(now);
        return eng::Dict{{"ok", true}, {"reason", ""}};
    }
    g_state.set("next_time", now);
    start_warning(now);
    // start_warning leaves the phase idle when there is no city; it has then already put next_time
    // off by a full interval.
    if (phase() != WARN) return refuse(REFUSE_NO_CITY);
    start_battle(now);
    return eng::Dict{{"ok", true}, {"reason", ""}};
}

void SiegeSystem::reset_countdown(double now) {
    const double t = now_or_clock(now);
    if (g_state.empty()) g_state = blank_state(t);
    g_state.set("phase", IDLE);
    g_state.set("next_time", t + SIEGE_INTERVAL);
    g_state.set("warn_start", 0.0);
    g_state.set("battle_start", 0.0);
    g_state.set("announce_mask", int64_t(0));
    // Readers take an erased wave as an empty one. siege_count, last_report and target_scene stay;
    // the siege queries ignore the target while the phase is idle.
    g_state.erase("wave");
    g_state.erase("seed");
    g_live_monsters = g_live_monsters_total = -1;
    write_state();
    refresh_gates();
}

void SiegeSystem::reset_state() {
    // Unlike reset_countdown this also forgets the siege count and the last report, and the next
    // siege comes after FIRST_BUFFER and not SIEGE_INTERVAL.
    g_state = blank_state(eng::clock::unix_time());
    write_state();
}

void SiegeSystem::set_live_monsters(int64_t alive, int64_t total) {
    g_live_monsters = alive;
    g_live_monsters_total = total;
}

void SiegeSystem::finish_live_battle(const eng::Dict& result, const eng::Array& roster, const eng::Array& wave) {
    // Once the timeout in tick has settled the siege the phase is idle, and a late result is
    // dropped, so the town is not changed twice.
    if (phase() != BATTLE) return;
    settle_and_end(result, roster, wave, target_scene(), "live", eng::clock::unix_time());
}

void SiegeSystem::set_phase(std::string_view new_phase, std::string_view target) {
    const double now = eng::clock::unix_time();
    if (g_state.empty()) g_state = blank_state(now);
    g_state.set("phase", std::string(new_phase));
    g_state.set("target_scene", std::string(target));
    g_state.set("warn_start", new_phase == WARN || new_phase == BATTLE ? now : 0.0);
    g_state.set("battle_start", new_phase == BATTLE ? now : 0.0);
    write_state();
    refresh_gates();
}

void SiegeSystem::load_state() {
    const schedule_file::Loaded loaded = schedule_file::load(schedule());
    // Leaves the state empty, and the first tick then makes a blank one.
    if (!loaded.found) return;
    const eng::Dict& file = loaded.file;
    const double now = loaded.now;
    if (loaded.from_future) {
        eng::log::warning(FUTURE_FILE_WARNING);
        g_state = blank_state(now);
        write_state();
        return;
    }
    eng::Dict state = sanitized(file, now);
    const double version = real_of(file, "version", 0.0);
    if (version < double(STATE_VERSION)) {
        // An older file that is idle and has no report yet gets its siege brought forward to at
        // most FIRST_BUFFER after the time it was saved; an earlier next_time stays.
        if (eng::text(state, "phase") == IDLE && eng::dict_of(state, "last_report").empty())
            state.set("next_time", std::min(real_of(state, "next_time", now), loaded.saved_at + FIRST_BUFFER));
        state.set("version", STATE_VERSION);
        g_state = state;
        write_state();
        return;
    }
    g_state = state;
}

void SiegeSystem::set_world_ready_override(std::optional<bool> ready) { g_world_ready_override = ready; }

void SiegeSystem::reset_class_state() {
    // The file is not touched; only the static members and variables go back to their starting
    // values.
    g_state = eng::Dict();
    g_world_ready_override.reset();
    g_live_monsters = g_live_monsters_total = -1;
    STATE_PATH = std::string(DEFAULT_STATE_PATH);
    SCHEDULE_ENABLED = true;
}

void SiegeSystem::_ready() {
    // Scripted runs keep the queries and explicit calls, but _process no longer ticks the
    // schedule.
    if (launch_options::is_script_run()) SCHEDULE_ENABLED = false;
}

void SiegeSystem::_process(double delta) {
    // A state some call made before the first frame is newer than the file.
    if (_pace.first_frame() && g_state.empty()) load_state();
    // Comes after the load: on an empty state tick would make a blank one and write it over the
    // saved schedule.
    if (_pace.tick_due(delta) && SCHEDULE_ENABLED) tick(eng::clock::unix_time());
}

namespace siege_system_ref {

SiegeSystem* get_system(const eng::SceneTree* tree) {
    if (!tree || !tree->root()) return nullptr;
    return dynamic_cast<SiegeSystem*>(tree->root()->find_child(std::string(SiegeSystem::NODE_NAME), false));
}

}  // namespace siege_system_ref

}  // namespace game
