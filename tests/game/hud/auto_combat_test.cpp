// Automatic combat on a real player body among real monsters on flat ground: whom it picks
// (never a human), the skill rotation and its pointer, turns that mana blocks, kiting with
// its three zones and their hysteresis, holding for area skills, potions, the patrol
// around home, sliding round walls, what each event resets and a saved setup coming back.
// Decisions are read from single controller steps; the runs step the whole world at 60 Hz.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/control.h"
#include "game/combat/passive_skills.h"
#include "game/combat/skill_fx.h"
#include "game/effects/skill_effect_object.h"
#include "game/hud/auto_combat.h"
#include "game/npc/npc.h"
#include "game/npc/steering.h"
#include "game/npc/unit_push.h"
#include "support/player_fixture.h"

namespace {

using game::AutoCombat;
using game::AutoCombatIntent;
using game::Npc;
using game::Player;

// Ranged bolts of range 7, a costly one, a short jab, a self shield of range 0, a slash and
// a ground field (area skills), and a passive.
constexpr const char* SKILLS = R"({
  "bolt_a": {"name": "甲弹", "range": 7, "mana_cost": 1, "cooldown": 1.5, "magic_percent": 1.0},
  "bolt_b": {"name": "乙弹", "range": 7, "mana_cost": 1, "cooldown": 1.5, "magic_percent": 1.0},
  "bolt_c": {"name": "丙弹", "range": 7, "mana_cost": 5, "cooldown": 1.5, "magic_percent": 1.0},
  "jab":    {"name": "短刺", "range": 3, "mana_cost": 1, "cooldown": 1.5, "phys_percent": 1.0},
  "ward":   {"name": "护体", "range": 0, "mana_cost": 1, "cooldown": 10, "buff": "shield",
             "shield_percent": 0.1, "shield_duration": 5},
  "arc":    {"name": "弧斩", "range": 3, "slash_width": 2, "mana_cost": 1, "cooldown": 1.5, "phys_percent": 1.0},
  "quake":  {"name": "地裂", "range": 6, "field_size": 3, "mana_cost": 1, "cooldown": 1.5, "magic_percent": 1.0},
  "focus":  {"name": "专注", "passive": true, "passive_stats": {"crit": 0.1}},
  "flare":  {"name": "火花", "range": 10, "mana_cost": 1, "cooldown": 3, "magic_percent": 1.0,
             "projectile_script": "scripts/fireball"}
})";

// The basic attack's reach in metres that SetUp gives the player through melee_range. It lies well
// under the bolts' standoff of 5.6, so a recharging bolt gives the player a reason to stay farther
// away than the basic attack would.
constexpr double BASIC = 2.5;
constexpr double K = 7.0;                                    // the bolts' kite range
constexpr double S = K * AutoCombat::KITE_STANDOFF_MULT;     // their standoff, 5.6

// What one decision does with the player's feet, judged against the direction it faces rather than
// the world axes.
enum class Move { Stand, Close, Back, Aside };

const char* name_of(Move m) {
    switch (m) {
        case Move::Stand: return "stands";
        case Move::Close: return "closes in";
        case Move::Back: return "backs off";
        default: return "walks aside";
    }
}

// Drops the height, so lengths and directions are measured along the ground. Normalising the
// result needs two points that differ in x or z.
glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

// One player, its controller and monsters in a line along -z. Tests either call the controller
// alone through decide(), which leaves every body where it is, or step() the whole world when
// turning, walking, drinking or flight matters.
class AutoCombatTest : public testing_support::PlayerTest {
protected:
    // Both pointers are borrowed: the world owns the player and the player owns its controller. A
    // test that replaces the player has to set both again, since monster() and decide() work
    // through them.
    Player* p = nullptr;
    AutoCombat* ac = nullptr;

    void SetUp() override {
        PlayerTest::SetUp();
        // The skill table is swapped before the player is spawned, so nothing set up for the
        // player can have read the shipped one.
        use_test_skills();
        game::steering::reset();
        p = spawn();
        step();
        ac = dynamic_cast<AutoCombat*>(p->_auto_controller.get());
        ASSERT_NE(ac, nullptr);
        ASSERT_EQ(ac->name(), "AutoCombat");
        p->melee_range = BASIC;
        // Every distance that the tests state relative to BASIC rests on this, so a player whose
        // reach comes from something other than melee_range stops the test here.
        ASSERT_DOUBLE_EQ(p->auto_basic_attack_range(), BASIC);
        for (const char* id : {"bolt_a", "bolt_b", "bolt_c", "jab", "ward", "arc", "quake", "focus", "flare"})
            p->_learned_skills.push_back(id);
        // The skills were pushed straight into the learned list, so the repository has to be
        // rebuilt from it before the controller can use them.
        p->_refresh_skill_repo();
        p->_mana = p->_total_max_mana();
        p->set_facing_yaw(0.0);  // faces -z, where the monsters stand
        // The default setup is a single bolt without the basic attack. Tests that call no
        // configure() of their own, such as the kite zones, depend on it.
        configure(false, true, {"bolt_a"});
        p->set_auto_combat_enabled(true);
    }

    /// The shipped data with the test's own skill table; pictures, scenes and models as shipped.
    void use_test_skills() {
        namespace fs = std::filesystem;
        // The data root has to be moved first: the target path below is read from it, and the
        // skill table is then written into it.
        use_own_data_root();
        const fs::path from(GAME_SOURCE_ROOT);
        const fs::path to(eng::paths::data_root());
        // The data folder is copied because its skills.json is overwritten next; through a link
        // that write would land in the source tree. The larger folders further down are only
        // linked.
        fs::copy(from / "data", to / "data", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        for (const char* dir : {"scenes", "asserts", "audio", "kenney_mini-characters"})
            if (fs::exists(from / dir)) fs::create_directory_symlink(from / dir, to / dir);
        write_data("data/skills.json", SKILLS);
        // The caches are emptied after the file is written. Tables read earlier in the same
        // process would otherwise outlive the change.
        game::DataLoader::clear_cache_for_tests();
        game::skill_db::reset();
        game::passive_skills::clear_caches();
    }

    // Starts from the current config, so a setting not named here keeps the value of an earlier
    // call. Entries in more are applied last and win. It leaves the controller's target, pointer
    // and kite zone alone; a test that needs those fresh calls ac->setup(p) as well.
    void configure(bool attack, bool skill, std::vector<const char*> order, eng::Dict more = eng::Dict()) {
        eng::Dict config = p->get_auto_combat_config();
        config.set("auto_attack", attack);
        config.set("auto_skill", skill);
        eng::Array ids;
        for (const char* id : order) ids.push_back(id);
        config.set("skill_order", ids);
        for (const eng::Var& key : more.keys()) config.set(key, more.get(key));
        p->set_auto_combat_config(config);
    }

    /// An orc that stands where it is put and fights nobody by itself; without a body
    /// radius unless given one, so reach is the centre distance.
    Npc* monster(float distance, float height = 0.0f, std::string race = "orc") {
        auto body = std::make_unique<Npc>();
        body->patrol_enabled = false;
        body->is_aggressive = false;
        body->_race = std::move(race);
        Npc* npc = world->add_child(std::move(body));
        place(npc, distance, height);
        // Zeroed after the body has joined the world, so a radius it may have been given there
        // does not count.
        npc->_capsule_r = 0.0;
        return npc;
    }
    // Puts the monster on world -z from where the player stands now, whichever way the player
    // faces. The height counts from the ground at 0, not from the player. The patrol home moves
    // along with it.
    void place(Npc* npc, float distance, float height = 0.0f) {
        const glm::vec3 at = flat(p->global_position()) + glm::vec3(0.0f, height, -distance);
        npc->set_global_position(at);
        npc->set_patrol_home(at);
    }

    // Runs the controller alone for one step. Movement and facing only come back as an intent that
    // nobody carries out, while a cast does take effect and starts its cooldown. It returns a
    // value, so it cannot use gtest's ASSERT; a missing intent fails the test and then reads as an
    // empty one.
    AutoCombatIntent decide() {
        std::optional<AutoCombatIntent> intent = ac->step_action(STEP);
        EXPECT_TRUE(intent.has_value());
        return intent.value_or(AutoCombatIntent{});
    }
    // Compares the walking direction with the facing one by their dot product. The bound of 0.7 is
    // a cone of about 45 degrees: straight at the target gives 1 and closes in, straight away
    // gives -1 and backs off, a sidestep gives 0. The length is checked first because a zero
    // vector cannot be normalised.
    static Move move_of(const AutoCombatIntent& intent) {
        if (glm::length(intent.move) < 0.1f) return Move::Stand;
        const float along = glm::dot(glm::normalize(intent.move), intent.face);
        return along > 0.7f ? Move::Close : along < -0.7f ? Move::Back : Move::Aside;
    }

    // The ids of the skills with cooldown left. Entries that have run down to 0 may still be in
    // the dictionary, so the value decides and not the key.
    std::set<std::string> cooling() const {
        std::set<std::string> out;
        for (const eng::Var& id : p->_skill_cooldowns.keys())
            if (eng::num(p->_skill_cooldowns, id) > 0.0) out.insert(id.as_text());
        return out;
    }
    /// One decision step, and the skill it cast ("" for none).
    std::pair<Move, std::string> decide_and_cast() {
        // A cast is recognised by a cooldown that was not running before the decision. A skill
        // already cooling therefore cannot be reported as cast, which is why tests clear or set
        // the cooldowns between decisions.
        const std::set<std::string> before = cooling();
        const Move move = move_of(decide());
        std::string cast;
        for (const std::string& id : cooling())
            if (!before.count(id)) cast = id;
        return {move, cast};
    }
};

// ---- target choice ----------------------------------------------------------------------------

TEST_F(AutoCombatTest, ItPicksTheNearestMonsterOnItsFloorAndNeverAHuman) {
    configure(true, false, {});
    // The two nearest bodies are the wrong answers: the human at 1 m, and an orc only 0.5 m away
    // along the ground but 4 m up. The orc at 3 m is what remains.
    Npc* human = monster(1.0f, 0.0f, "Human");
    Npc* upstairs = monster(0.5f, 4.0f);
    Npc* orc = monster(3.0f);
    decide();
    EXPECT_EQ(ac->current_target(), orc);
    EXPECT_FALSE(p->is_auto_target_allowed(human));
    EXPECT_FALSE(game::skill_fx::is_targetable(p, human)) << "while the switch is on, humans are no enemies";
    EXPECT_TRUE(game::skill_fx::is_targetable(p, orc));
    EXPECT_TRUE(game::skill_fx::is_targetable(p, upstairs)) << "an enemy, only out of reach of this floor";

    // Once it has a target it keeps it, even when a nearer one comes.
    Npc* near = monster(1.5f);
    // Searches come at most 18 steps apart, as the next test pins down, so 40 steps span at least
    // two chances to switch to the nearer monster.
    for (int i = 0; i < 40; ++i) decide();
    EXPECT_EQ(ac->current_target(), orc);

    // A target that dies is dropped at once and replaced at the next search.
    orc->_state = Npc::S::DEAD;
    // The dead target has to be gone in the very next decision. The 20 steps that follow are
    // enough to reach the next search.
    EXPECT_NE(decide().target, orc);
    for (int i = 0; i < 20; ++i) decide();
    EXPECT_EQ(ac->current_target(), near);
}

TEST_F(AutoCombatTest, ADroppedTargetIsReplacedOnlyAtTheNextSearch) {
    configure(true, false, {});
    Npc* first = monster(3.0f);
    Npc* second = monster(4.0f);
    decide();  // the search runs at once
    ASSERT_EQ(ac->current_target(), first);
    first->_state = Npc::S::DEAD;
    // Counts the decisions that return no target after the death. At 60 Hz the accepted 15 to 18
    // are about 0.25 to 0.3 s. The cap of 60 ends the loop if no search ever comes.
    int steps = 0;
    while (!decide().target && steps < 60) ++steps;
    EXPECT_GE(steps, 15) << "no search in between: the monsters are not scanned every step";
    EXPECT_LE(steps, 18);
    EXPECT_EQ(ac->current_target(), second);
}

TEST_F(AutoCombatTest, AMonsterFightingThePlayerComesBeforeANearerIdleOne) {
    configure(true, false, {});
    Npc* idle = monster(2.0f);
    Npc* fighting = monster(6.0f);
    // This one also fights the player, so only its distance can rule it out.
    monster(13.0f)->_target = p;  // beyond the search radius
    fighting->_target = p;
    decide();
    EXPECT_EQ(ac->current_target(), fighting);

    // Walked out beyond 12 m, it is dropped; the nearer one is found.
    place(fighting, 12.5f);
    // The fight alone does not hold a target: at 12.5 m it is let go although its _target is still
    // the player.
    EXPECT_NE(decide().target, fighting);
    for (int i = 0; i < 20; ++i) decide();
    EXPECT_EQ(ac->current_target(), idle);
}

// ---- the rotation pointer ---------------------------------------------------------------------

TEST_F(AutoCombatTest, TheRotationMovesOnOnlyAfterACastAndPassesOverCoolingSkills) {
    configure(false, true, {"bolt_a", "bolt_b"});
    monster(5.0f);
    // Sets the whole cooldown state anew, with 0 meaning ready. Clearing first removes the
    // cooldown that the previous cast left behind, so each check depends only on its two numbers
    // and on the pointer.
    auto cool = [&](double a, double b) {
        p->_skill_cooldowns.clear();
        if (a > 0) p->_skill_cooldowns.set("bolt_a", a);
        if (b > 0) p->_skill_cooldowns.set("bolt_b", b);
    };

    cool(0, 0);
    EXPECT_EQ(decide_and_cast().second, "bolt_a") << "the head, both ready";
    EXPECT_EQ(ac->rotation_next(), "bolt_b");

    cool(0, 0);
    EXPECT_EQ(decide_and_cast().second, "bolt_b") << "the pointer's skill, not the head";
    EXPECT_EQ(ac->rotation_next(), "bolt_a") << "wrapped";

    cool(1.5, 0);
    EXPECT_EQ(decide_and_cast().second, "bolt_b") << "the pointer's skill cools: the next ready one";
    EXPECT_EQ(ac->rotation_next(), "bolt_a");

    cool(0, 0);
    // This cast only brings the pointer back to b. With b then cooling, the search runs past the
    // end of the list to a, and the successor of a is b again.
    decide_and_cast();  // a
    ASSERT_EQ(ac->rotation_next(), "bolt_b");
    cool(0, 1.5);
    EXPECT_EQ(decide_and_cast().second, "bolt_a") << "wraps to the head past the cooling pointer";
    EXPECT_EQ(ac->rotation_next(), "bolt_b") << "the pending successor of a";

    // Both cooling: nothing cast, and the skill waited for is the pointer's (b). With b far
    // from ready it is not worth kiting for, so the player closes in; waiting for a it would
    // back off.
    configure(true, true, {"bolt_a", "bolt_b"});
    // The controller waits for the pointer's skill, not for the one that is ready soonest: a has 1
    // s left and b has 5 s.
    cool(1.0, 5.0);
    auto [move, cast] = decide_and_cast();
    EXPECT_EQ(cast, "");
    EXPECT_EQ(move, Move::Close) << name_of(move);
    EXPECT_EQ(ac->rotation_next(), "bolt_b");

    // A pointer whose skill left the list falls back to the head.
    configure(false, true, {"bolt_a", "bolt_c"});
    // The pointer still names bolt_b from before, since a new config does not reset it, and bolt_b
    // is not in the new list.
    cool(0, 0);
    EXPECT_EQ(decide_and_cast().second, "bolt_a");
    EXPECT_EQ(ac->rotation_next(), "bolt_c");

    // The screen's clear: the head again.
    ac->clear_rotation();
    EXPECT_EQ(ac->rotation_next(), "");
    EXPECT_EQ(ac->rotation_pending_next(), "");
}

TEST_F(AutoCombatTest, TheValidOrderSkipsSkillsThePlayerLacksAndPassives) {
    eng::Dict config = p->get_auto_combat_config();
    config.set("skill_order", eng::Array{"jab", "bolt_b", "focus", "ghost", "bolt_a"});
    p->set_auto_combat_config(config);
    // The skill is taken away after the list was stored, so valid_order() has to go by what the
    // player knows now. The stored list keeps jab in its place, ready for when it is learned
    // again.
    p->_learned_skills.erase("jab");
    p->_refresh_skill_repo();
    EXPECT_EQ(ac->valid_order(), (eng::Array{"bolt_b", "bolt_a"}));
    EXPECT_EQ(eng::array_of(p->auto_combat_config, "skill_order"), (eng::Array{"jab", "bolt_b", "bolt_a"}))
        << "a skill the player lacks stays listed; unknown and passive ones do not";
}

// ---- one decision: skills, mana, kiting, area holds ---------------------------------------------

struct DecisionCase {
    const char* what;
    std::vector<const char*> order;
    std::vector<std::pair<const char*, double>> cooldowns;
    double mana;         // < 0: full
    float distance;
    bool attack;
    Move move;
    const char* cast;    // "" for none
    // The basic attack's reach. A reach of 10 acts as a bow: it already covers the standoff of
    // 5.6, so there is no need to back off.
    double basic = BASIC;
    // Goes into the player's range stat and lengthens the skills: with 4, the slash and the jab of
    // range 3 both reach 7. That lets a slash and a single-target skill be compared at equal
    // reach.
    double range_bonus = 0.0;
};

TEST_F(AutoCombatTest, EachDecisionFollowsReadinessManaRangeAndArea) {
    // For range 7 the standoff is 5.6, with about half a metre of slack on either side. While
    // recharging, 5 m is too near, 6 m lies in the band and 8 m is too far. A ready bolt is not
    // yet cast at 6.5 m, whereas a slash that reaches 7 is cast at the full 7. With the basic
    // attack on, a skill is waited for only if the mana is there and at most 2 s are left.
    const std::vector<DecisionCase> cases = {
        // the rotation and mana
        {"a costly head blocks cheaper skills; the basic attack closes in", {"bolt_c", "bolt_a"}, {}, 3, 5, true,
         Move::Close, ""},
        {"an affordable head is cast", {"bolt_a", "bolt_c"}, {}, 3, 5, true, Move::Stand, "bolt_a"},
        {"a costly head with mana enough", {"bolt_c", "bolt_a"}, {}, 50, 5, true, Move::Stand, "bolt_c"},
        {"a cooling costly head passes its turn", {"bolt_c", "bolt_a"}, {{"bolt_c", 1.5}}, 50, 5, true, Move::Stand,
         "bolt_a"},
        // a ranged skill of range 7, no basic attack
        {"recharging, too near: backs off", {"bolt_a"}, {{"bolt_a", 1.5}}, -1, 5, false, Move::Back, ""},
        {"recharging, too far: closes in", {"bolt_a"}, {{"bolt_a", 1.5}}, -1, 8, false, Move::Close, ""},
        {"recharging, in the band: stands", {"bolt_a"}, {{"bolt_a", 1.5}}, -1, 6, false, Move::Stand, ""},
        {"far from ready: stands in cast reach", {"bolt_a"}, {{"bolt_a", 10}}, -1, 5, false, Move::Stand, ""},
        {"ready: cast at once", {"bolt_a"}, {}, -1, 5, false, Move::Stand, "bolt_a"},
        {"ready beyond cast reach: closes in", {"bolt_a"}, {}, -1, 6.5f, false, Move::Close, ""},
        {"a bow's reach covers the standoff: waits", {"bolt_a"}, {{"bolt_a", 1.5}}, -1, 5, false, Move::Stand, "",
         10.0},
        {"a short skill is no reason to kite", {"jab"}, {{"jab", 1.5}}, -1, 5, false, Move::Close, ""},
        {"a skill of range 0 needs no target", {"ward"}, {}, -1, 9, false, Move::Stand, "ward"},
        // the same skill with the basic attack on
        {"no mana, ready: closes in to strike", {"bolt_a"}, {}, 0, 5, true, Move::Close, ""},
        {"no mana, recharging: closes in", {"bolt_a"}, {{"bolt_a", 1.5}}, 0, 5, true, Move::Close, ""},
        {"mana, 1.5 s: backs off", {"bolt_a"}, {{"bolt_a", 1.5}}, -1, 5, true, Move::Back, ""},
        {"mana, 5 s: closes in", {"bolt_a"}, {{"bolt_a", 5}}, -1, 5, true, Move::Close, ""},
        {"mana, exactly 2 s: still backs off", {"bolt_a"}, {{"bolt_a", 2.0}}, -1, 5, true, Move::Back, ""},
        // area skills: a slash of range 3 with a range bonus of 4 reaches 7
        {"a recharging slash in reach holds", {"arc"}, {{"arc", 1.5}}, -1, 5, false, Move::Stand, "", BASIC, 4.0},
        {"a single-target skill as long backs off", {"jab"}, {{"jab", 1.5}}, -1, 5, false, Move::Back, "", BASIC,
         4.0},
        {"a recharging slash out of reach moves", {"arc"}, {{"arc", 1.5}}, -1, 8.5f, false, Move::Close, "", BASIC,
         4.0},
        {"a ready slash out of reach closes in", {"arc"}, {}, -1, 7, false, Move::Close, ""},
        {"a ready slash in reach is cast", {"arc"}, {}, -1, 7, false, Move::Stand, "arc", BASIC, 4.0},
        {"a recharging ground field in reach holds", {"quake"}, {{"quake", 1.5}}, -1, 6, false, Move::Stand, ""},
        {"an area skill 3 s off: closes in", {"quake"}, {{"quake", 3.0}}, -1, 6, true, Move::Close, ""},
        {"an area skill without mana: closes in", {"quake"}, {{"quake", 1.5}}, 0, 6, true, Move::Close, ""},
        {"an area skill 1.5 s off with mana: holds", {"quake"}, {{"quake", 1.5}}, -1, 6, true, Move::Stand, ""},
    };
    Npc* target = monster(5.0f);
    for (const DecisionCase& c : cases) {
        SCOPED_TRACE(c.what);
        configure(c.attack, true, c.order);
        // Clears the target, the pointer and the kite zone that the previous row left. Without it
        // a row could inherit a retreat, or begin in the middle of the rotation.
        ac->setup(p);
        p->_skill_cooldowns.clear();
        for (const auto& [id, left] : c.cooldowns) p->_skill_cooldowns.set(id, left);
        p->_mana = c.mana < 0 ? p->_total_max_mana() : c.mana;
        // The reach and the range bonus are written for every row, also at their defaults, so that
        // a bow or a bonus does not carry over into the next one.
        p->melee_range = c.basic;
        p->_base_stats.set("range", c.range_bonus);
        place(target, c.distance);

        // One decision is enough: after setup the search runs at once, so the target is found and
        // acted on in the same step.
        const auto [move, cast] = decide_and_cast();
        EXPECT_EQ(move, c.move) << name_of(move);
        EXPECT_EQ(cast, c.cast);
    }
}

TEST_F(AutoCombatTest, AReadySkillIsCastWithTheBackTurnedButTheBasicAttackWaitsForAim) {
    Npc* target = monster(5.0f);
    p->set_facing_yaw(3.14159265);  // faces +z, away from the target
    const auto [move, cast] = decide_and_cast();
    EXPECT_EQ(cast, "bolt_a");
    EXPECT_EQ(move, Move::Stand);

    // Within striking distance, the swing waits until the model has turned to the target.
    configure(true, false, {});
    place(target, 2.0f);
    p->set_facing_yaw(3.14159265);
    // Steps the whole world because the turn itself is under test; decide() would only report the
    // wanted facing. At 2 m the target is within the striking distance of 0.88 × 2.5 = 2.2 m, so
    // only the aim can hold the swing back.
    step();
    EXPECT_FALSE(p->_attacking) << "no swing with the back to the target";
    bool swung = false;
    // Gives the model up to a second to turn and stops at the first swing, so the facing checked
    // below is the one the swing began with. The 1e-3 allows for rounding.
    for (int i = 0; i < 60 && !swung; ++i) {
        step();
        swung = p->_attacking;
    }
    EXPECT_TRUE(swung);
    EXPECT_GT(glm::dot(game::skill_fx::unit_forward(p), glm::vec3(0, 0, -1)), AutoCombat::AIM_DOT - 1e-3);
}

TEST_F(AutoCombatTest, ReachIsMeasuredBetweenTheBodiesSurfaces) {
    configure(true, false, {});
    Npc* bulky = monster(3.5f);  // beyond 0.88 × 2.5 between the centres
    EXPECT_EQ(move_of(decide()), Move::Close) << "without radii, the centres";
    // The centres stay 3.5 m apart, but the body's radius of 2 leaves a gap of at most 1.5 m,
    // within the 2.2 m at which the player stops to strike.
    bulky->_capsule_r = 2.0;
    ac->setup(p);
    const AutoCombatIntent intent = decide();
    EXPECT_EQ(move_of(intent), Move::Stand);
    EXPECT_TRUE(p->_attacking) << "struck across the gap between the surfaces";
}

// ---- kite zones -------------------------------------------------------------------------------

TEST_F(AutoCombatTest, KiteZonesHoldTheirDirectionAcrossTheHysteresisBand) {
    Npc* target = monster(float(S - 0.6));
    p->_skill_cooldowns.set("bolt_a", 1.5);
    // The rows form one continuous walk, so their order matters and the controller is not reset in
    // between. S + 0.45 is 6.05 m and still backs off; 6.15 m ends the retreat. K + 0.4, which is
    // 7.4 m, appears twice: it stands when coming from the hold, and closes in once 7.6 m has
    // started an approach. That approach ends only between 6.55 and 6.4 m.
    const std::vector<std::pair<double, Move>> walk = {
        {S - 0.6, Move::Back},  {S - 0.05, Move::Back}, {S + 0.05, Move::Back}, {S - 0.04, Move::Back},
        {S + 0.45, Move::Back}, {S + 0.55, Move::Stand}, {S + 0.7, Move::Stand}, {S - 0.45, Move::Stand},
        {K + 0.4, Move::Stand}, {K + 0.6, Move::Close}, {K + 0.4, Move::Close}, {K - 0.45, Move::Close},
        {K - 0.6, Move::Stand}, {S - 0.6, Move::Back},
    };
    for (const auto& [distance, expected] : walk) {
        place(target, float(distance));
        const Move move = move_of(decide());
        EXPECT_EQ(move, expected) << "at " << distance << " m the player " << name_of(move);
    }
    EXPECT_EQ(ac->kite_zone(), -1);

    // A new target starts holding.
    Npc* other = monster(float(S));
    target->_state = Npc::S::DEAD;
    for (int i = 0; i < 20; ++i) decide();
    ASSERT_EQ(ac->current_target(), other);
    EXPECT_EQ(ac->kite_zone(), 0);
}

// Adds runs over many frames, in which the player really moves and its own retreat changes the
// distance that the next decision sees.
class AutoCombatRun : public AutoCombatTest {
protected:
    /// Steps the world while the enemy walks toward the player at the frame's speed (m/s,
    /// negative walks away); the skill stays recharging. Per frame: -1 the player backs
    /// off, 0 it stands, +1 it closes in.
    std::vector<int> run(Npc* enemy, int frames, const std::function<float(int)>& speed_toward_player) {
        std::vector<int> out;
        for (int i = 0; i < frames; ++i) {
            // Set again before every frame, so the bolt never becomes ready and no cast interrupts
            // the kiting.
            p->_skill_cooldowns.set("bolt_a", 1.5);
            const glm::vec3 to_player = glm::normalize(flat(p->global_position() - enemy->global_position()));
            // The enemy is moved by hand before the world steps, so the controller decides on the
            // new distance in the same frame.
            enemy->set_global_position(enemy->global_position() + to_player * (speed_toward_player(i) * float(STEP)));
            step();
            const glm::vec3 v = flat(p->velocity);
            const glm::vec3 to_enemy = glm::normalize(flat(enemy->global_position() - p->global_position()));
            // Reads the velocity the body really has, not the intent. Below 0.5 m/s it counts as
            // standing; otherwise the sign tells whether it moves toward the enemy or away.
            out.push_back(glm::length(v) < 0.5f ? 0 : glm::dot(v, to_enemy) > 0.0f ? 1 : -1);
        }
        return out;
    }
};

TEST_F(AutoCombatRun, AgainstAClosingEnemyTheRetreatNeverTurnsAroundNorStutters) {
    // One metre per second faster than the enemy, so a retreat can win back distance. In the 120
    // frames the enemy walks 8 m from a start of 6 m and would reach a player that stood still.
    p->set_move_speed(5.0);
    Npc* enemy = monster(float(S + 0.4));
    const std::vector<int> moves = run(enemy, 120, [](int) { return 4.0f; });
    int switches = 0, backing = 0;
    for (size_t i = 0; i < moves.size(); ++i) {
        EXPECT_NE(moves[i], 1) << "frame " << i << ": it never walks toward the closing enemy";
        if (moves[i] == -1) ++backing;
        // Counts changes between standing and moving. Some are expected, as each retreat ends and
        // the enemy closes in again; a player that stuttered from frame to frame would make far
        // more than 8.
        if (i > 0 && (moves[i] == 0) != (moves[i - 1] == 0)) ++switches;
    }
    EXPECT_GT(backing, 0);
    EXPECT_LE(switches, 8);
    const double d = glm::length(flat(enemy->global_position() - p->global_position()));
    EXPECT_GT(d, S - AutoCombat::KITE_HYSTERESIS - 0.2) << "it kept its distance";
}

TEST_F(AutoCombatRun, AnEnemyPacingAroundTheStandoffLeavesThePlayerStanding) {
    Npc* enemy = monster(6.0f);
    // Twelve frames at 4 m/s are 0.8 m, so the enemy swings between 6.0 and 5.2 m. That crosses
    // the standoff of 5.6 each time but stays within the slack below it, so a player that began by
    // holding must go on holding.
    const std::vector<int> moves = run(enemy, 240, [](int i) { return (i / 12) % 2 == 0 ? 4.0f : -4.0f; });
    for (size_t i = 0; i < moves.size(); ++i) EXPECT_EQ(moves[i], 0) << "frame " << i;
}

// ---- potions ----------------------------------------------------------------------------------

const eng::Dict RED{{"heal", 30.0}};
const eng::Dict BLUE{{"mana_restore", 30.0}};

// The shares are fractions of the player's maximum, while the thresholds in the config are
// percentages: 0.45 is exactly the 45 of hp_threshold and still drinks, 0.46 does not.
struct PotionCase {
    const char* what;
    double hp_share, mana_share;
    bool potion_on;
    bool red_in_bag, red_cooling;
    int red_used, blue_used;
};

TEST_F(AutoCombatTest, PotionsAreDrunkAtTheThresholdsOnePerTypeAndNotWhileCooling) {
    const std::vector<PotionCase> cases = {
        {"both low", 0.20, 0.20, true, true, false, 1, 1},
        {"hit points exactly at the threshold", 0.45, 1.0, true, true, false, 1, 0},
        {"just above both thresholds", 0.46, 0.36, true, true, false, 0, 0},
        {"automatic potions off", 0.20, 0.20, false, true, false, 0, 0},
        {"the red one cooling", 0.20, 0.20, true, true, true, 0, 1},
        {"no red potion in the bag", 0.20, 1.0, true, false, false, 0, 0},
    };
    // Sums over all cells, so it does not matter how the bag stacks the potions. Empty cells are
    // no dictionaries and are passed over; a cell without a count holds one.
    auto count = [&](const char* type) {
        int64_t n = 0;
        for (const eng::Var& cell : p->inventory)
            if (cell.is_dict() && eng::text(cell.as_dict(), "type") == type) n += eng::whole(cell.as_dict(), "count", 1);
        return n;
    };
    for (const PotionCase& c : cases) {
        SCOPED_TRACE(c.what);
        // With the bag emptied and the red potions picked up first, they land in the first cell,
        // which use_potion(0) below relies on.
        for (eng::Var& cell : p->inventory) cell = eng::Var();
        p->_item_cooldowns.clear();
        if (c.red_in_bag) {
            ASSERT_TRUE(p->pickup(std::string_view("potion"), 5, RED));
        }
        ASSERT_TRUE(p->pickup(std::string_view("potion_blue"), 5, BLUE));
        if (c.red_cooling) {
            // Drinking one by hand starts the red potion's cooldown. The player is hurt first, so
            // that there is something to heal.
            p->_hp = 1.0;
            ASSERT_TRUE(p->use_potion(0));
        }
        configure(false, false, {}, eng::Dict{{"auto_potion", c.potion_on}, {"hp_threshold", 45.0}, {"mana_threshold", 35.0}});
        // Counted after the potion drunk by hand, so only the automatic ones show up in the
        // differences.
        const int64_t red = count("potion"), blue = count("potion_blue");
        p->_hp = p->_total_max_hp() * c.hp_share;
        p->_mana = p->_total_max_mana() * c.mana_share;
        step();
        EXPECT_EQ(red - count("potion"), c.red_used);
        EXPECT_EQ(blue - count("potion_blue"), c.blue_used);

        // Still as low, the next step drinks nothing: the potions cool down.
        p->_hp = p->_total_max_hp() * c.hp_share;
        p->_mana = p->_total_max_mana() * c.mana_share;
        step();
        EXPECT_EQ(red - count("potion"), c.red_used);
        EXPECT_EQ(blue - count("potion_blue"), c.blue_used);
    }
}

TEST_F(AutoCombatTest, WhileTheSettingsScreenIsOpenNothingRuns) {
    configure(true, true, {"bolt_a"}, eng::Dict{{"auto_potion", true}});
    ASSERT_TRUE(p->pickup(std::string_view("potion"), 5, RED));
    monster(5.0f);
    p->_hp = 10.0;
    // A plain hidden control serves as the settings screen. It is put in _auto_ui before the
    // settings are opened.
    auto* screen = p->_hud_layer->make_child<eng::ui::Control>("AutoCombatUI");
    screen->hide();
    p->_auto_ui = screen;
    p->set_auto_combat_settings_open(true);
    ASSERT_TRUE(p->gameplay_locked());
    // Everything for a cast and a drink is in place: a ready bolt, a monster at 5 m, low hit
    // points and a red potion. Ten steps without either can only come from the lock, and a single
    // step after closing brings both.
    step(10);
    EXPECT_TRUE(cooling().empty()) << "no cast";
    EXPECT_EQ(eng::whole(p->inventory[0].as_dict(), "count", 1), 5) << "no potion";
    p->set_auto_combat_settings_open(false);
    step();
    EXPECT_FALSE(cooling().empty());
    EXPECT_EQ(eng::whole(p->inventory[0].as_dict(), "count", 1), 4);
}

// ---- patrol -----------------------------------------------------------------------------------

TEST_F(AutoCombatTest, WithNothingNearThePatrolWandersAroundHome) {
    configure(false, false, {}, eng::Dict{{"auto_patrol", true}});
    bool walked = false;
    // Six seconds of steps cover the longest pause of 5 s. These decisions are not carried out, so
    // the player has not moved from the home around which the patrol walks, and the position read
    // below is that home.
    for (int i = 0; i < 6 * 60 && !walked; ++i) walked = glm::length(decide().move) > 0.1f;
    EXPECT_TRUE(walked) << "a walk starts after a pause of at most 5 s";

    // A minute of real steps: it walks, yet never strays past the patrol radius.
    const glm::vec3 home = p->global_position();
    float farthest = 0.0f, travelled = 0.0f;
    glm::vec3 last = home;
    for (int i = 0; i < 60 * 60; ++i) {
        step();
        const glm::vec3 at = p->global_position();
        // The path is summed step by step and kept apart from the farthest point, so that neither
        // standing still nor one long straight walk can pass.
        travelled += glm::length(flat(at - last));
        last = at;
        farthest = std::max(farthest, glm::length(flat(at - home)));
    }
    EXPECT_GT(travelled, 10.0f);
    EXPECT_LE(farthest, AutoCombat::PATROL_RADIUS + 0.5);
}

TEST_F(AutoCombatTest, EachEventResetsItsShareOfTheState) {
    enum Keep { Cleared, Kept };
    // What one event leaves of each part of the state. The first half of a run checks the target,
    // the pointer and the zone, the second half the home, the walk and the pause, because fighting
    // and patrolling do not go on at the same time.
    struct Row {
        const char* event;
        std::function<void()> apply;
        Keep target, pointer, zone, home, walk;
        int pause;  // 0 cleared, 1 kept, 2 new (1..5 s)
    };
    Npc* enemy = nullptr;
    // Casting a moves the pointer to b. With both bolts then recharging at 5 m, below the standoff
    // of 5.6, the next decision backs off and sets the zone to -1.
    auto fight = [&] {  // a target, the pointer on b, the zone backing off
        configure(false, true, {"bolt_a", "bolt_b"});
        ac->setup(p);
        p->_skill_cooldowns.clear();
        place(enemy, 5.0f);
        decide();  // casts a
        p->_skill_cooldowns.set("bolt_b", 1.5);
        p->_skill_cooldowns.set("bolt_a", 1.5);
        decide();  // backs off
        ASSERT_EQ(ac->current_target(), enemy);
        ASSERT_EQ(ac->rotation_next(), "bolt_b");
        ASSERT_EQ(ac->kite_zone(), -1);
    };
    auto wander = [&] {  // home set and walking, the pause used up
        configure(false, false, {}, eng::Dict{{"auto_patrol", true}});
        // Beyond the 12 m at which a target is dropped, so the controller has nobody to fight and
        // turns to its patrol.
        place(enemy, 40.0f);
        for (int i = 0; i < 6 * 60 && !ac->patrol_walking(); ++i) decide();
        ASSERT_TRUE(ac->patrol_walking());
        ASSERT_TRUE(ac->patrol_home_set());
    };
    enemy = monster(5.0f);
    const std::vector<Row> rows = {
        {"setup", [&] { ac->setup(p); }, Cleared, Cleared, Cleared, Cleared, Cleared, 0},
        {"switch on", [&] { ac->set_enabled(true); }, Cleared, Cleared, Kept, Cleared, Cleared, 1},
        {"switch off", [&] { ac->set_enabled(false); }, Cleared, Cleared, Kept, Cleared, Cleared, 0},
        {"config with patrol off",
         [&] {
             eng::Dict c = p->get_auto_combat_config();
             c.set("auto_patrol", false);
             p->set_auto_combat_config(c);
         },
         Kept, Kept, Kept, Kept, Cleared, 1},
        {"manual movement", [&] { ac->manual_override(); }, Kept, Kept, Kept, Kept, Cleared, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.event);
        fight();
        eng::Node* target = ac->current_target();
        row.apply();
        // A target that was already null would compare equal to null, so it also has to be there
        // to count as kept.
        EXPECT_EQ(ac->current_target() == target && target, row.target == Kept);
        EXPECT_EQ(ac->rotation_next() == "bolt_b", row.pointer == Kept);
        EXPECT_EQ(ac->kite_zone() == -1, row.zone == Kept);
        p->set_auto_combat_enabled(true);
        // The switch rows call the controller directly, not through the player, so both are
        // switched on again before the next half starts.
        ac->set_enabled(true);

        wander();
        const double pause = ac->patrol_pause_left();
        row.apply();
        EXPECT_EQ(ac->patrol_home_set(), row.home == Kept);
        EXPECT_EQ(ac->patrol_walking(), row.walk == Kept);
        if (row.pause == 0) {
            EXPECT_DOUBLE_EQ(ac->patrol_pause_left(), 0.0);
        } else if (row.pause == 1) {
            EXPECT_DOUBLE_EQ(ac->patrol_pause_left(), pause);
        } else {
            EXPECT_GE(ac->patrol_pause_left(), AutoCombat::PATROL_IDLE_MIN);
            EXPECT_LE(ac->patrol_pause_left(), AutoCombat::PATROL_IDLE_MAX);
        }
        p->set_auto_combat_enabled(true);
        ac->set_enabled(true);
    }

    // A step with a target ends the walk and draws a new pause; home stays.
    wander();
    place(enemy, 5.0f);
    // The patrol stays switched on here, so it is the target that ends the walk and not the
    // config, which would end it too if the patrol were switched off.
    configure(true, false, {}, eng::Dict{{"auto_patrol", true}});
    for (int i = 0; i < 20 && !ac->current_target(); ++i) decide();
    EXPECT_EQ(ac->current_target(), enemy);
    EXPECT_FALSE(ac->patrol_walking());
    EXPECT_TRUE(ac->patrol_home_set());
    EXPECT_GE(ac->patrol_pause_left(), AutoCombat::PATROL_IDLE_MIN);
}


TEST_F(AutoCombatTest, ASavedSetupComesBackSwitchedOnAndFighting) {
    eng::Dict config = p->get_auto_combat_config();
    config.set("auto_attack", false);
    config.set("auto_skill", true);
    config.set("auto_potion", true);
    config.set("auto_patrol", true);
    // The repeated bolt_a tests the clean-up. Only its first place in the order may survive a
    // restore.
    config.set("skill_order", eng::Array{"bolt_a", "bolt_b", "bolt_a"});
    config.set("hp_threshold", 45.0);
    config.set("mana_threshold", 35.0);
    p->set_auto_combat_config(config);
    const eng::Dict saved = p->collect_save_state();
    // The record as a hand-edited file might hold it: the repeat comes off on restore.
    eng::dict_of(eng::dict_of(saved, "auto_combat"), "config").set("skill_order", config.get("skill_order"));
    // Confirms that the edit above reached the saved record itself and not a copy; otherwise the
    // check for the removed repeat would prove nothing.
    ASSERT_EQ(eng::array_of(eng::dict_of(eng::dict_of(saved, "auto_combat"), "config"), "skill_order").size(), 3);

    p->queue_free();
    // The old body is only queued to be freed, and this step lets it go before the new one is
    // spawned. From here p and ac must not be used until they are set again below.
    step();
    Player* back = spawn();
    step();
    back->apply_saved_state(eng::Dict{{"player", saved}}, false);
    EXPECT_TRUE(back->auto_combat_enabled);
    const eng::Dict restored = back->get_auto_combat_config();
    for (const char* flag : {"auto_attack", "auto_skill", "auto_potion", "auto_patrol"})
        EXPECT_EQ(restored.get(flag), config.get(flag)) << flag;
    EXPECT_EQ(eng::array_of(restored, "skill_order"), (eng::Array{"bolt_a", "bolt_b"}));
    EXPECT_DOUBLE_EQ(eng::num(restored, "hp_threshold"), 45.0);
    EXPECT_DOUBLE_EQ(eng::num(restored, "mana_threshold"), 35.0);

    // The new body's controller fights by it at once.
    p = back;
    ac = dynamic_cast<AutoCombat*>(back->_auto_controller.get());
    ASSERT_NE(ac, nullptr);
    back->_mana = back->_total_max_mana();
    monster(5.0f);
    EXPECT_EQ(decide_and_cast().second, "bolt_a");
}


TEST_F(AutoCombatTest, AChaseSlidesAlongAWallWhileTheModelKeepsFacingTheTarget) {
    configure(true, false, {});
    // The wall stands across the straight way to the target at 6 m. It reaches 3 m to either side
    // and 3 m up, so the only way on is round one of its ends.
    auto* wall = world->make_child<eng::StaticBody3D>("Wall");
    wall->set_position({0.0f, 1.5f, -2.0f});
    wall->make_child<eng::CollisionShape3D>(eng::Shape::box({6.0f, 3.0f, 0.4f}));
    Npc* target = monster(6.0f);

    bool slid = false;
    double reach = 1e9;
    for (int i = 0; i < 6 * 60; ++i) {
        step();
        const glm::vec3 v = flat(p->velocity);
        const glm::vec3 to_target = glm::normalize(flat(target->global_position() - p->global_position()));
        // Counts only frames on the near side of the wall in which the player really moves and
        // more than 0.3 of its speed goes sideways. The facing is checked in just those frames,
        // where walking and looking differ.
        if (p->global_position().z > -2.0f && glm::length(v) > 0.5f && std::abs(v.x) > 0.3f * glm::length(v)) {
            slid = true;
            EXPECT_GT(glm::dot(game::skill_fx::unit_forward(p), to_target), 0.8f)
                << "frame " << i << ": the model faces the target, not the slide";
        }
        // Keeps the smallest gap between the bodies over the whole run. It has to come down to the
        // stopping distance of 2.5 × 0.88 = 2.2 m, with 0.05 m to spare.
        reach = std::min(reach, game::unit_push::reach_gap(p, target));
    }
    EXPECT_TRUE(slid) << "the wall turned the walk aside";
    EXPECT_LE(reach, BASIC * AutoCombat::ATTACK_STANDOFF + 0.05) << "and it got round to the target";
}

TEST_F(AutoCombatTest, AProjectileFliesAtTheTargetThoughTheModelFacesAway) {
    configure(false, true, {"flare"});
    Npc* target = monster(5.0f);  // along -z
    p->set_facing_yaw(3.14159265);  // faces +z
    // Finds the shot among the world's children by its type, or null if none is in flight.
    auto flying = [&]() -> eng::Node3D* {
        for (eng::Node* child : world->children())
            if (dynamic_cast<game::SkillEffectObject*>(child)) return dynamic_cast<eng::Node3D*>(child);
        return nullptr;
    };
    const double hp = target->_hp;
    ASSERT_EQ(decide_and_cast().second, "flare");
    // Held through a NodeRef because the shot can be freed while the world steps. The reference
    // then reads null, which ends the loop below instead of leaving a dangling pointer.
    eng::NodeRef<eng::Node3D> shot(flying());
    ASSERT_TRUE(shot.get());
    const float start = shot->global_position().z;
    float last = start;
    for (int i = 0; i < 30 && shot.get(); ++i) {
        // Read before each step, so last holds the final position seen while the shot still
        // existed. A smaller z means it flew along -z, toward the target.
        last = shot->global_position().z;
        step();
    }
    EXPECT_LT(last, start - 0.5f) << "it flew toward the target behind the player";
    EXPECT_LT(target->_hp, hp) << "and hit it";
}

}  // namespace
