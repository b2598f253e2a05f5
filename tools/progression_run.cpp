// A new hero's first minutes, for a look at how fast each kind grows out of the camp: a new
// game of one kind with its starting gear worn and automatic combat on, potions included,
// in the forest camp for a while of game time at 60 steps a second (as `--fast` runs the
// game), then, at the level it reached and with its hit points filled, on the forest's edge.
//
// Between fights the hero walks to the nearest animal it may fight, as a player would (the
// controller itself only fights what stands within its search radius); a death is revived
// in place, with the cooldown cleared as a watched advert clears it. A kill is a unit the
// controller fought that died.
//
// Usage: progression_run --hero ID [--seed N] [--camp-seconds S] [--edge-seconds S] [--trace 1]
// Prints a line per scene: kills (by type and level), deaths, level, experience and the
// arrows held; with --trace 1 also the hero's place, hit points and target every two seconds.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "engine/app/headless_loop.h"
#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "game/base/character_catalog.h"
#include "game/base/save_system.h"
#include "game/combat/skill_fx.h"
#include "game/game_setup.h"
#include "game/hud/auto_combat.h"
#include "game/npc/npc.h"
#include "game/player/player.h"
#include "game/player/player_hud.h"
#include "game/startup/menu_flow.h"
#include "tests/support/starting_gear.h"
#include "tests/support/camp_play.h"

namespace {

using testing_support::nearest_foe;
using testing_support::player_of;

using game::Npc;
using game::Player;

struct Tally {
    int kills = 0, deaths = 0;
    std::map<std::string, int> by_kind;  // "type Lv.n" -> kills
};

/// Runs the current scene for `seconds` of game time with the hero fighting on its own.
Tally play(eng::SceneTree& tree, eng::FastClock& clock, double seconds, bool trace) {
    Tally t;
    std::set<uint64_t> fought, counted;
    std::map<uint64_t, std::string> kind_of;
    double dead_for = -1.0;
    const int frames = int(seconds * 60.0 + 0.5);
    for (int i = 0; i < frames; ++i) {
        tree.step(eng::SceneTree::PHYSICS_DELTA);
        clock.next_frame();
        Player* p = player_of(tree);
        if (!p) continue;
        // A player closes what the game opens for a newcomer (the naming, the guide).
        if (p->gameplay_locked()) p->_close_other_panels("");
        if (p->operation_guide_open()) p->close_operation_guide();

        if (p->is_dead()) {
            if (dead_for < 0.0) {
                dead_for = 0.0;
                ++t.deaths;
            }
            dead_for += eng::SceneTree::PHYSICS_DELTA;
            if (dead_for > Player::DEATH_DIALOG_DELAY + 0.5) {
                if (!p->revive_in_place()) {
                    p->_clear_revive_cooldown();
                    p->revive_in_place();
                }
            }
            continue;
        }
        dead_for = -1.0;

        auto* control = dynamic_cast<game::AutoCombatControl*>(p->_auto_controller.get());
        eng::Node* target = control ? control->current_target() : nullptr;
        if (auto* npc = dynamic_cast<Npc*>(target)) {
            fought.insert(npc->id());
            kind_of[npc->id()] = eng::format("%s Lv.%d", npc->self_type_id(), npc->level);
        }
        for (uint64_t id : fought) {
            auto* npc = dynamic_cast<Npc*>(eng::node_from_id(id));
            const bool gone = !npc || npc->is_dead();
            if (gone && counted.insert(id).second) {
                ++t.kills;
                ++t.by_kind[kind_of[id]];
            }
        }

        // Nothing within the controller's search: walk toward the nearest animal.
        const glm::vec2 stick = testing_support::stick_toward_next_foe(tree, *p, target != nullptr);
        p->touch_move = stick;
        if (trace && i % 120 == 0) {
            Npc* foe = nearest_foe(tree, *p);
            std::printf("  t=%.0f pos=(%.1f,%.1f,%.1f) hp=%d target=%s foe=%s at %.1f stick=(%.2f,%.2f) locked=%d yaw=%.2f\n", i / 60.0,
                        p->global_position().x, p->global_position().y, p->global_position().z, int(p->_hp),
                        target ? target->name().c_str() : "-", foe ? foe->self_type_id().c_str() : "-",
                        foe ? glm::length(foe->global_position() - p->global_position()) : -1.0f, stick.x, stick.y,
                        int(p->gameplay_locked()), p->camera_yaw);
        }
    }
    return t;
}

void report(const char* where, const std::string& hero, uint64_t seed, const Tally& t, Player* p) {
    std::string kinds;
    for (const auto& [kind, n] : t.by_kind) kinds += eng::format(" %s×%d", kind, n);
    std::printf("[Progression] %s seed %d %s: kills %d deaths %d level %d exp %d/%d hp %d/%d arrows %d;%s\n",
                hero.c_str(), int(seed), where, t.kills, t.deaths, p ? int(p->level) : 0, p ? int(p->get_exp()) : 0,
                p ? int(p->get_exp_to_next()) : 0, p ? int(p->_hp) : 0, p ? int(p->_total_max_hp()) : 0,
                p ? int(p->_held_arrows()) : 0, kinds.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    std::string hero;
    uint64_t seed = 1;
    double camp_seconds = 300.0, edge_seconds = 120.0;
    bool trace = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--hero") hero = argv[i + 1];
        else if (opt == "--seed") seed = std::strtoull(argv[i + 1], nullptr, 10);
        else if (opt == "--camp-seconds") camp_seconds = std::atof(argv[i + 1]);
        else if (opt == "--edge-seconds") edge_seconds = std::atof(argv[i + 1]);
        else if (opt == "--trace") trace = std::string(argv[i + 1]) != "0";
        else {
            std::fprintf(stderr, "progression_run: unknown option %s\n", opt.c_str());
            return 2;
        }
    }
    if (hero.empty() || !game::character_catalog::has_character(hero)) {
        std::fprintf(stderr, "progression_run: --hero ID, one of the catalogue's heroes\n");
        return 2;
    }

    // A user folder of the run's own: its saves and settings never touch the player's.
    const std::filesystem::path user = eng::paths::make_temp_dir("progression_run_");
    if (user.empty()) return 1;
    eng::paths::set_user_dir(user.string());
    game::save_system::set_alternative_save_path((user / "save.json").string());

    eng::log::Capture quiet;
    eng::random::seed(seed);
    eng::FastClock clock;
    eng::SceneTree tree;
    game::game_setup::install(tree);
    game::menu_flow::prepare_new_game(&tree, hero);
    if (!tree.change_scene_to_file("scenes/ForestCamp")) return 1;
    tree.step(eng::SceneTree::PHYSICS_DELTA);
    clock.next_frame();
    Player* p = player_of(tree);
    if (!p) {
        std::fprintf(stderr, "progression_run: the camp spawned no hero\n");
        return 1;
    }
    testing_support::wear_starting_gear(*p);
    eng::Dict config = p->get_auto_combat_config();
    config.set("auto_potion", true);
    p->set_auto_combat_config(config);
    p->set_auto_combat_enabled(true);

    const Tally camp = play(tree, clock, camp_seconds, trace);
    p = player_of(tree);
    report("ForestCamp", hero, seed, camp, p);
    if (!p || edge_seconds <= 0.0) return 0;

    // Through the gate as a crossing carries the hero (a save hands the record on), rested.
    game::save_system::save(tree.current_scene(), p);
    if (!tree.change_scene_to_file("scenes/ForestEdge")) return 1;
    tree.step(eng::SceneTree::PHYSICS_DELTA);
    clock.next_frame();
    p = player_of(tree);
    if (!p) return 1;
    p->_hp = p->_total_max_hp();
    p->set_auto_combat_enabled(true);
    const Tally edge = play(tree, clock, edge_seconds, trace);
    report("ForestEdge", hero, seed, edge, player_of(tree));
    std::filesystem::remove_all(user);
    return 0;
}
