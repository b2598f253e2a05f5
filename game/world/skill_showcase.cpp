/*
 * Builds a grid of firing lanes once in _ready, then drives them from the physics step. Each step
 * first compares the targets' hit points with those of the step before, then, when a volley is
 * due, puts each lane back in order and fires it. Effect lanes go through the effect registry with
 * the numbers of a skill that names the script, while arrow lanes spawn the arrow scene
 * themselves. Shots, hits and losses add up in the lane for the whole run and are printed from
 * there. Bodies are held by reference and may vanish, so the steps that use them check first.
 */
#include "game/world/skill_showcase.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "game/combat/skill_db.h"
#include "game/combat/skill_fx.h"
#include "game/effects/arrow.h"
#include "game/effects/effect_registry.h"
#include "game/effects/skill_effect_object.h"
#include "game/npc/npc.h"
#include "game/npc/npc_config.h"
#include "game/npc/training_target.h"

namespace game {

namespace {

/// One practice target of a lane: `along` metres down the lane, `across` to its side; a
/// character faces the shooter unless it turns its back.
struct Spot {
    // The lane runs along +x and `across` along +z. A negative `along` puts the target behind the
    // shooter, as the earthquake's dummy at -2 shows.
    float along, across;
    bool dummy;
    bool back_turned = false;
};

/// Where each script's targets stand, so that the lane shows what the script does: who it
/// strikes first, whom it passes, whom it reaches and whom it leaves alone.
struct Layout {
    // Unlisted spots are zero-filled, so `count` must match the list: one too many would put an
    // extra character on the shooter's own spot.
    std::string_view script;
    Spot spots[3];
    int count;
};
constexpr Layout LAYOUTS[] = {
    {"scripts/arrow", {{5.0f, 0.0f, true}, {8.0f, 0.0f, false}}, 2},
    {"scripts/fireball", {{5.0f, 0.0f, false}, {8.0f, 0.0f, true}}, 2},
    {"scripts/ice_cone", {{5.0f, 0.0f, false}, {8.0f, 0.0f, true}}, 2},
    {"scripts/lightning", {{4.0f, 0.0f, false}, {6.0f, 2.0f, false}, {8.0f, -1.0f, true}}, 3},
    {"scripts/laser", {{3.0f, 0.0f, false}, {6.0f, 0.0f, true}, {9.0f, 0.0f, false}}, 3},
    {"scripts/backstab", {{1.2f, 0.0f, false, true}, {1.0f, 1.2f, true}}, 2},
    {"scripts/sap", {{2.0f, 0.0f, false}, {2.6f, 1.2f, true}}, 2},
    {"scripts/sneak_attack", {{4.0f, 0.0f, false}, {5.5f, 3.0f, true}}, 2},
    {"scripts/arc_slash", {{2.5f, 0.0f, false}, {2.0f, 0.8f, true}, {2.5f, 3.0f, false}}, 3},
    {"scripts/arc_wave", {{1.2f, 0.0f, false}, {2.5f, 0.0f, true}, {5.0f, 0.0f, false}}, 3},
    {"scripts/meteor", {{5.0f, 0.0f, false}, {5.0f, 0.9f, true}}, 2},
    {"scripts/greatsword_drop", {{5.0f, 0.0f, false}, {5.5f, 1.0f, true}}, 2},
    {"scripts/earthquake", {{2.0f, 0.0f, false}, {-2.0f, 0.0f, true}, {3.0f, 2.0f, false}}, 3},
    {"scripts/rift", {{2.0f, 0.0f, false}, {4.0f, 0.0f, false}, {5.5f, 0.0f, true}}, 3},
    {"scripts/spike_field", {{5.0f, 0.0f, false}, {4.0f, 1.0f, true}}, 2},
    {"scripts/thunder_field", {{6.0f, 1.0f, false}, {6.0f, -1.5f, true}}, 2},
    {"scripts/sword_rain", {{3.0f, 1.0f, false}, {-2.0f, -1.0f, true}}, 2},
    {"scripts/rocket_rain", {{1.5f, 0.0f, false}, {2.0f, 1.5f, true}}, 2},
    {"scripts/fire_field", {{6.0f, 0.0f, false}, {6.5f, 1.5f, true}}, 2},
    {"scripts/poison_mist", {{5.0f, 0.0f, false}, {5.0f, 1.5f, true}}, 2},
    {"scripts/black_hole", {{5.0f, 3.0f, false}, {6.0f, 0.0f, true}}, 2},
    {"scripts/repel_wave", {{3.0f, 0.0f, false}, {2.0f, 2.0f, true}}, 2},
    {"scripts/tornado", {{4.0f, 0.0f, false}, {6.0f, 0.5f, true}}, 2},
    {"scripts/ice_wall", {{5.0f, 0.0f, false}, {6.0f, -1.0f, true}}, 2},
    {"scripts/orbiting_balls", {{0.0f, 3.0f, false}, {-3.0f, 0.0f, true}}, 2},
    {"scripts/orbiting_swords", {{0.0f, 3.0f, false}, {-3.0f, 0.0f, true}}, 2},
};
/// The bow sets' arrow skills, each shown by an archer lane of its own.
constexpr std::string_view BOW_SET_SKILLS[] = {"bow_red_burst",    "bow_orange_rain",  "bow_yellow_flash", "bow_green_poison",
                                               "bow_blue_ice",     "bow_pink_cupid",   "bow_purple_weaken", "bow_black_hole",
                                               "bow_silver_pierce", "bow_gold_holy"};
/// A script without a layout of its own (one built later) gets a character and a dummy.
constexpr Layout DEFAULT_LAYOUT{"", {{3.0f, 0.0f, false}, {5.0f, 1.0f, true}}, 2};

const Layout& layout_of(std::string_view script) {
    for (const Layout& l : LAYOUTS)
        if (l.script == script) return l;
    return DEFAULT_LAYOUT;
}

/// The first skill of the table that names the script.
std::string skill_for(const std::string& script) {
    // When several skills share a script, the lane fires with the numbers of the first one listed.
    // An empty result means that no skill names it.
    for (const std::string& id : skill_db::get_all_skill_ids())
        if (eng::text(skill_db::get_skill_entry(id), "projectile_script") == script) return id;
    return {};
}

double hp_of(const eng::Node3D* body) {
    const CombatUnit* unit = combat_unit_of(body);
    return unit ? unit->hp() : 0.0;
}

}  // namespace

// The lower bounds matter later: build_lane divides by `columns`, and a negative `first_volley`
// would put the first volley before frame 0.
SkillShowcase::SkillShowcase(const eng::Dict& exports)
    : eng::Node3D("SkillShowcase"),
      seed(eng::whole(exports, "seed", -1)),
      interval(std::max(0.1, eng::num(exports, "interval", 3.0))),
      first_volley(std::max(0.0, eng::num(exports, "first_volley", 0.5))),
      shooter_type(eng::text(exports, "shooter_type", "wizard")),
      shooter_level(std::max<int64_t>(1, eng::whole(exports, "shooter_level", 5))),
      target_type(eng::text(exports, "target_type", "orc")),
      target_level(std::max<int64_t>(1, eng::whole(exports, "target_level", 30))),
      dummy_hp(eng::num(exports, "dummy_hp", 50000.0)),
      columns(std::max<int64_t>(1, eng::whole(exports, "columns", 4))) {}

void SkillShowcase::_ready() {
    // Comes before any lane is built, so that random draws made while spawning repeat under the
    // same seed too.
    if (seed >= 0) eng::random::seed(uint64_t(seed));
    for (const std::string& line : registry_report()) eng::log::print(line);

    // The arrow takes index 0, the effect scripts follow, and the bow lanes count on from there,
    // so no two lanes share a grid cell.
    std::vector<std::string> scripts{ARROW_LANE};
    for (const std::string& p : effect_registry::effect_script_paths()) scripts.push_back(p);
    for (size_t i = 0; i < scripts.size(); ++i) build_lane(scripts[i], int(i));
    // One archer per bow set: the arrow lane again, its shooter holding the set's skill.
    int index = int(scripts.size());
    for (std::string_view skill : BOW_SET_SKILLS) build_lane(ARROW_LANE, index++, std::string(skill));
}

std::vector<std::string> SkillShowcase::registry_report() const {
    const std::vector<std::string> named = effect_registry::scripts_named_by_skills();
    std::vector<std::string> missing;
    // Works from the skill table's side: a registered script that no skill names is in neither
    // count, though it still gets a lane.
    for (const std::string& s : named)
        if (!effect_registry::is_effect_script(s)) missing.push_back(s);
    std::vector<std::string> out{eng::format("[Showcase] registered %d of %d effect scripts named by data/skills.json",
                                             int64_t(named.size() - missing.size()), int64_t(named.size()))};
    for (const std::string& s : missing) out.push_back("[Showcase] missing " + s);
    return out;
}

Npc* SkillShowcase::spawn_character(const std::string& type, int64_t level, const glm::vec3& at, bool shooter) {
    // The order every spawner keeps: the body of the type's kind, its level, its type, its own setup, then placed.
    std::string error;
    std::unique_ptr<eng::Node> made = tree() ? tree()->load_scene(npc::body_scene_for(type), &error) : nullptr;
    // Also catches a missing tree and a scene whose root is not an Npc. The caller then stores an
    // empty reference, and the lane runs without that body.
    if (!dynamic_cast<Npc*>(made.get())) {
        eng::log::error("[Showcase] 无法生成单位: " + type + (error.empty() ? "" : " (" + error + ")"));
        return nullptr;
    }
    std::unique_ptr<Npc> npc(static_cast<Npc*>(made.release()));
    npc->level_range[0] = npc->level_range[1] = level;
    // The type goes in first, so that the practice settings below have the last word over whatever
    // it configures.
    npc->apply_type_config(type);
    // Practice pieces: nobody patrols, seeks a fight, walks or casts a skill of its own.
    npc->patrol_enabled = false;
    npc->is_aggressive = false;
    npc->detection_radius = 0.0;
    npc->_move_speed = 0.0;
    npc->_skill_repo.clear();
    if (shooter) npc->_faction_group = SHOOTER_FACTION;
    Npc* placed = add_child(std::move(npc));
    placed->set_global_position(at);
    placed->set_patrol_home(at);
    return placed;
}

void SkillShowcase::build_lane(const std::string& script, int index, const std::string& bow_skill) {
    Lane lane;
    lane.script = script;
    lane.skill_id = script == ARROW_LANE ? bow_skill : skill_for(script);
    // Fills the grid row by row: with 4 columns, index 5 is column 1, row 1, and its origin is
    // (16, 0, 10).
    const int64_t col = index % columns, row = index / columns;
    lane.origin = glm::vec3(float(col) * LANE_SPACING_X, 0.0f, float(row) * LANE_SPACING_Z);
    lane.dir = glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 side(0.0f, 0.0f, 1.0f);

    lane.shooter = eng::NodeRef<Npc>(spawn_character(shooter_type, shooter_level, lane.origin, true));
    // spawn_character has emptied the repertoire, so this becomes the archer's only skill.
    if (Npc* archer = lane.shooter.get(); archer && !bow_skill.empty()) archer->_skill_repo.push_back(eng::Var(bow_skill));
    const Layout& layout = layout_of(script);
    for (int i = 0; i < layout.count; ++i) {
        const Spot& spot = layout.spots[i];
        Target t;
        t.home = lane.origin + lane.dir * spot.along + side * spot.across;
        // Facing along the lane means turning the back to the shooter, as the backstab lane needs
        // for its character at 1.2 m.
        t.facing = spot.back_turned ? lane.dir : -lane.dir;
        if (spot.dummy) {
            eng::Dict exports;
            exports.set("max_hp", dummy_hp);
            auto* dummy = add_child(std::make_unique<TrainingTarget>(exports));
            dummy->set_global_position(t.home);
            t.body = eng::NodeRef<eng::Node3D>(dummy);
        } else {
            t.body = eng::NodeRef<eng::Node3D>(spawn_character(target_type, target_level, t.home, false));
            t.character = true;
        }
        // The starting value for watch, without which the first comparison would not be with the
        // target's real hit points.
        t.last_hp = hp_of(t.body.get());
        lane.targets.push_back(t);
    }
    lanes_.push_back(std::move(lane));
    // `lane` has been moved from by now, so the stored copy is the one to set up.
    reset(lanes_.back());
}

void SkillShowcase::_physics_process(double) {
    // Runs before a volley, so that damage from the last step is booked before the lane is reset
    // and fired again.
    watch();
    const int64_t first = int64_t(std::llround(first_volley * eng::SceneTree::PHYSICS_TICKS_PER_SECOND));
    // At 60 steps a second, the defaults give first = 30 and every = 180: volleys at frames 30,
    // 210, 390 and so on. The minimum of 1 protects the modulo below, since `interval` is public
    // and can be changed after the constructor has bounded it.
    const int64_t every = std::max<int64_t>(1, std::llround(interval * eng::SceneTree::PHYSICS_TICKS_PER_SECOND));
    if (frames_ >= first && (frames_ - first) % every == 0) volley();
    ++frames_;
    // On the run's steps, not the showcase's own: it joins the tree a step late, and a run of
    // 600 steps must still end with its report.
    const int64_t run_steps = tree()->physics_frames() + 1;
    if (run_steps % REPORT_FRAMES == 0)
        for (const Lane& lane : lanes_) eng::log::print(lane_report(lane));
}

void SkillShowcase::watch() {
    for (Lane& lane : lanes_)
        for (Target& t : lane.targets) {
            const eng::Node3D* body = t.body.get();
            if (!body) continue;
            const double hp = hp_of(body);
            // Only the net change per step is seen: two blows taking a target from 100 to 60
            // within one step count as one hit and 40 lost. Healing adds nothing but raises the
            // mark from which the next fall is measured.
            if (hp < t.last_hp) {
                ++lane.hits;
                lane.lost += t.last_hp - hp;
            }
            t.last_hp = hp;
        }
}

void SkillShowcase::volley() {
    for (Lane& lane : lanes_) {
        reset(lane);
        fire(lane);
    }
}

void SkillShowcase::reset(Lane& lane) {
    // Knock-backs and the sneak attack's blink move bodies: every volley meets the lane as it was laid out.
    if (Npc* shooter = lane.shooter.get(); shooter && !shooter->is_dead()) {
        // Position alone is not enough: leftover knock-back would push the body off its spot
        // again, and fire takes its direction from the way the shooter faces.
        shooter->set_global_position(lane.origin);
        shooter->_knockback_vel = glm::vec3(0.0f);
        effect_shot::face_toward(shooter, lane.dir);
    }
    for (Target& t : lane.targets) {
        auto* npc = dynamic_cast<Npc*>(t.body.get());
        // Dummies are not Npcs and are passed over here, as are the dead, which stay where they
        // fell.
        if (!npc || npc->is_dead()) continue;
        npc->set_global_position(t.home);
        npc->_knockback_vel = glm::vec3(0.0f);
        effect_shot::face_toward(npc, t.facing);
    }
}

void SkillShowcase::fire(Lane& lane) {
    Npc* shooter = lane.shooter.get();
    if (!shooter || shooter->is_dead() || !shooter->is_inside_tree()) return;
    const glm::vec3 dir = skill_fx::unit_forward(shooter);

    if (lane.script == ARROW_LANE) {
        std::unique_ptr<eng::Node> made = tree()->load_scene(Arrow::SCENE_PATH);
        if (!dynamic_cast<Arrow*>(made.get())) return;
        auto* arrow = static_cast<Arrow*>(shooter->parent()->add_child(std::move(made)));
        // Starts 0.6 m ahead of the shooter and 1 m up: from (16, 0, 10) facing +x, that is (16.6,
        // 1, 10). The position is set before shoot sends the arrow off.
        arrow->set_global_position(shooter->global_position() + dir * 0.6f + glm::vec3(0.0f, 1.0f, 0.0f));
        arrow->shoot(dir, Arrow::DEFAULT_DAMAGE + shooter->_final_attack(),
                     Arrow::DEFAULT_MAX_DISTANCE + shooter->_total_stat("range"), shooter);
        ++lane.shots;
        return;
    }

    const effect_registry::CastShot shot =
        effect_registry::cast_shot(skill_db::get_skill_entry(lane.skill_id), shooter->_final_attack(),
                                   shooter->_total_stat("magic_attack"), shooter->_total_stat("range"),
                                   skill_fx::NPC_SKILL_MASK);
    // A launch that reports failure is not counted, just as an arrow whose scene does not load is
    // not, so `shots` can stay below the number of volleys.
    if (effect_registry::launch(shooter, lane.script, lane.skill_id, dir, shot)) ++lane.shots;
}

std::string SkillShowcase::lane_report(const Lane& lane) const {
    // The bow lanes all share the arrow's script, so the skill is added to tell them apart, as in
    // "scripts/arrow bow_blue_ice". The plain arrow lane has no skill and keeps the bare script
    // name.
    const std::string name = lane.script == ARROW_LANE && !lane.skill_id.empty() ? lane.script + " " + lane.skill_id : lane.script;
    return eng::format("[Showcase] %s shots=%d hits=%d lost=%d", name, int64_t(lane.shots), lane.hits,
                       int64_t(std::llround(lane.lost)));
}

}  // namespace game
