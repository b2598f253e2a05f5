// A character's life after birth: death once, kill credit, drops with the world-boss and
// demon-lord guarantees, the apprentice knight's stored return, the split of the kill
// experience, levels and the cap, the unit state a unique character keeps, and twins.

#include <functional>

#include "engine/core/command_line.h"
#include "engine/core/random.h"
#include "engine/render/mesh_instance.h"
#include "game/base/game_state.h"
#include "game/combat/level_system.h"
#include "game/items/item_db.h"
#include "game/items/pickup.h"
#include "game/town/build_state.h"
#include "game/world_events/boss_scheduler.h"
#include "npc_fixture.h"

namespace {

using game::Npc;
using testing_support::NpcTest;
using testing_support::TestPlayer;

/// A scheduler that counts the defeats it hears of.
class CountingScheduler : public eng::Node, public game::BossScheduler {
public:
    // The tests hang this node under the root with the names from world_events, which is where a
    // dying boss is expected to find its scheduler.
    explicit CountingScheduler(std::string name) : eng::Node(std::move(name)) {}
    // The id is ignored: a test gives each kind of boss its own scheduler, so the number of calls
    // is enough.
    void mark_defeated(std::string_view) override { ++defeats; }
    int defeats = 0;
};

/// A player whose backpack takes `room` items.
class Collector : public TestPlayer {
public:
    // The room left, lowered by one for each item taken.
    int room = 2;
    std::vector<std::string> got;
    // A false return tells the caller that the item was not taken. With room for 2 and three items
    // offered, the first two return true and the third returns false, leaving got with two
    // entries.
    bool pickup(std::string_view type, int64_t, const eng::Dict&) override {
        if (room <= 0) return false;
        --room;
        got.emplace_back(type);
        return true;
    }
};

// Fixture for deaths, drops, experience and stored states. Its bodies stand on ground and its
// rolls start from a fixed seed.
class NpcLife : public NpcTest {
protected:
    void SetUp() override {
        NpcTest::SetUp();
        add_ground();
        eng::random::seed(7);
    }
    // Stored unit states, the twin scan and the command line outlive a test's scene, so they are
    // put back here; otherwise a scripted command line or a slain mark would carry over into the
    // next test.
    void TearDown() override {
        game::game_state::reset();
        Npc::_reset_twin_scan();
        eng::cmdline::set(std::vector<std::string>{});
        NpcTest::TearDown();
    }
    // Builds a body that carries nothing by chance and doesn't wander off. The type id is only
    // written into _self_type_id, so rules keyed on the id apply, while traits such as _is_unique
    // must be set by the test.
    Npc* body(glm::vec3 at = glm::vec3(0.0f), std::string type_id = {}, std::string race = "orc") {
        auto npc = std::make_unique<Npc>();
        npc->_race = std::move(race);
        npc->random_items = eng::Array();
        npc->patrol_enabled = false;
        npc->_self_type_id = std::move(type_id);
        Npc* placed = scene->add_child(std::move(npc));
        placed->set_global_position(at);
        return placed;
    }
    // Counts only direct children of the scene. Pickups from earlier bodies stay there, so tests
    // compare the count with one taken before the death.
    int pickups() const {
        int n = 0;
        for (eng::Node* c : scene->children()) n += dynamic_cast<game::Pickup*>(c) != nullptr;
        return n;
    }
    // Makes n separate records of one item each, not one stack of n, so every item is dropped or
    // kept on its own.
    static eng::Array backpack_of(const char* type, int n) {
        eng::Array out;
        for (int i = 0; i < n; ++i) out.push_back(eng::Dict{{"type", type}, {"stats", eng::Dict()}, {"count", 1}});
        return out;
    }
};

TEST_F(NpcLife, BossesAlwaysLeaveAFewOfWhatTheyCarried) {
    // A book no ordinary death ever drops.
    ASSERT_DOUBLE_EQ(game::item_db::get_drop_chance("skill_book_invincible"), 0.0);
    // With a book whose own chance is 0, only the guarantee can drop anything. It is capped by
    // what was carried: a world boss leaves up to 3, so 1 of 1 and 3 of 6, and a demon lord leaves
    // 5 of 6.
    struct Case {
        const char* what;
        std::string type;
        int carried;
        int dropped;
    } cases[] = {
        {"an ordinary body", "orc", 6, 0},
        {"a world boss with one item", "dragon_worldboss", 1, 1},
        {"a world boss with six", "dragon_worldboss", 6, 3},
        {"a demon lord with six", "dragon_demonlord", 6, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = pickups();
        Npc* npc = body({float(scene->child_count()) * 5.0f, 0, 0}, c.type);
        npc->_inventory = backpack_of("skill_book_invincible", c.carried);
        npc->_die();
        EXPECT_EQ(pickups() - before, c.dropped);
        EXPECT_EQ(int(npc->_last_dropped_types.size()), c.dropped);
        // The backpack is emptied even when nothing fell, as with the ordinary body that dropped
        // none of its six books.
        EXPECT_TRUE(npc->_inventory.empty());
    }

    // An ordinary drop counts toward the guarantee instead of adding to it.
    const int before = pickups();
    // The stone's chance is 1.0, so it falls by the ordinary roll. If the guarantee were added on
    // top, the same stone would fall twice and the count would be 2.
    Npc* boss = body({-10, 0, 0}, "dragon_worldboss");
    boss->_inventory = backpack_of("wall_stone", 1);
    ASSERT_DOUBLE_EQ(game::item_db::get_drop_chance("wall_stone"), 1.0);
    boss->_die();
    EXPECT_EQ(pickups() - before, 1);
}

TEST_F(NpcLife, TheSchedulersHearOfABossesDeathByTheRules) {
    auto* lords = tree.root()->make_child<CountingScheduler>(std::string(game::world_events::DEMON_LORD_NODE));
    auto* bosses = tree.root()->make_child<CountingScheduler>(std::string(game::world_events::WORLD_BOSS_NODE));
    // Nobody is on this body's threat table, so the defeat that is counted can't depend on who
    // killed it.
    body({0, 0, 0}, "dragon_demonlord")->_die();
    EXPECT_EQ(lords->defeats, 1) << "a demon lord is marked at once, whoever killed it";
    body({5, 0, 0}, "dragon_worldboss")->_die();
    EXPECT_EQ(bosses->defeats, 0) << "a world boss only with the player's credit";

    TestPlayer* player = add_player(10, 3);
    Npc* boss = body({10, 0, 0}, "dragon_worldboss");
    // Unlike the dragon before, this one knows the player and has it on its threat table when it
    // dies, which is what earns the player the credit.
    boss->set_player(player);
    boss->_add_threat(player, 5.0, false);
    boss->_die();
    EXPECT_EQ(bosses->defeats, 1);
}

TEST_F(NpcLife, TheGodHandSendsDropsIntoTheBackpackWhileItHasRoom) {
    auto* player = scene->make_child<Collector>();
    player->add_to_group("player");
    // The skill is put straight into the player's repository, and the player stands 3 units from
    // the body.
    player->repo = eng::Array{"god_hand"};
    player->set_global_position({0, 0, 3});
    Npc* victim = body({0, 0, 0});
    victim->set_player(player);
    victim->_inventory = backpack_of("wall_stone", 3);
    victim->_add_threat(player, 5.0, false);
    // The threat entry and the last blow both point at the player, so the kill is clearly the
    // player's.
    victim->_last_attacker = player;
    const int before = pickups();
    victim->_die();
    // All three stones drop. The backpack takes two and refuses the third, which becomes the
    // single pickup on the ground, yet the victim's own list still names all three.
    EXPECT_EQ(player->got.size(), 2u);
    EXPECT_EQ(pickups() - before, 1) << "the rest falls to the ground";
    EXPECT_EQ(victim->_last_dropped_types.size(), 3u) << "all three count as dropped";
}

TEST_F(NpcLife, CitizensAndClonesDropNothingAndABodyDiesOnce) {
    const int before = pickups();
    Npc* citizen = body({0, 0, 0});
    citizen->configure_as_citizen(eng::Dict{{"uid", "u1"}});
    citizen->_inventory = backpack_of("potion", 2);
    citizen->_equip_hat_stats = game::item_db::gen_item_stats("hat", 1, 1);
    // The call must leave the body in place, since the same citizen is killed right after to check
    // its drops.
    citizen->despawn();
    EXPECT_FALSE(citizen->is_queued_for_deletion()) << "a citizen is never despawned silently";
    citizen->_die();
    // Neither the potions nor the worn hat may appear, so worn gear is covered along with the
    // backpack.
    EXPECT_EQ(pickups(), before);

    Npc* clone = body({4, 0, 0});
    clone->_is_clone = true;
    clone->_inventory = backpack_of("potion", 2);
    clone->_die();
    EXPECT_EQ(pickups(), before);
    EXPECT_TRUE(clone->_last_dropped_types.empty());

    // Dying twice, by whatever path, shares the experience and drops once.
    Npc* killer = body({8, 0, 0}, {}, "human");
    Npc* victim = body({9, 0, 0});
    victim->kill_exp_value = 10;
    victim->_inventory = backpack_of("wall_stone", 1);
    victim->_add_threat(killer, 5.0, false);
    victim->_die();
    // Level and experience are folded into one number, because experience alone starts again after
    // a level gained. Level 2 with 5 points reads as 2000005, so a second share would show either
    // way.
    const int64_t exp_once = killer->get_exp() + killer->get_level() * 1000000;
    victim->_die();
    // A drain far above any hit points reaches death through poison instead of a direct call; on a
    // dead body it must do nothing.
    victim->_poison_drain(1e9);
    EXPECT_EQ(killer->get_exp() + killer->get_level() * 1000000, exp_once);
    EXPECT_EQ(pickups(), before + 1);
}

TEST_F(NpcLife, TheApprenticeKnightComesBackALevelLowerWithEverythingHeHad) {
    Npc* knight = body({0, 0, 0}, "apprentice_knight");
    // The state is stored for unique characters, and body() sets only the type id, so the flag is
    // set by hand.
    knight->_is_unique = true;
    knight->level = 4;
    knight->follow_enabled = true;
    knight->_equip_hat_stats = game::item_db::gen_item_stats("hat", 1, 1);
    knight->_inventory = backpack_of("potion", 2);
    knight->_apply_shield(30);
    const int before = pickups();
    knight->_die();
    EXPECT_EQ(pickups(), before) << "nothing falls, so nothing is doubled";
    const eng::Dict stored = game::game_state::get_unique_state("apprentice_knight");
    EXPECT_EQ(eng::whole(stored, "level", 0), 3);
    // He was following when he fell, yet the stored state says he isn't in the team. The default
    // of true makes a missing key fail.
    EXPECT_FALSE(eng::flag(stored, "teamed", true));
    EXPECT_DOUBLE_EQ(eng::num(stored, "shield", -1), 0.0);
    EXPECT_EQ(eng::text(eng::dict_of(eng::dict_of(stored, "equip"), "hat"), "type"), "hat");
    EXPECT_EQ(eng::array_of(stored, "inventory").size(), 2);

    // Revived, he wears it again.
    Npc* again = body({5, 0, 0}, "apprentice_knight");
    // The new body starts without the hat or the potions, so whatever it has after this call came
    // from the stored state.
    again->apply_unit_state(stored);
    EXPECT_EQ(again->level, 3);
    EXPECT_EQ(eng::text(again->_equip_hat_stats, "type"), "hat");
    EXPECT_EQ(again->_inventory.size(), 2);

    // At level 1 he stays at level 1.
    Npc* novice = body({10, 0, 0}, "apprentice_knight");
    novice->_is_unique = true;
    // One level lower would be 0, so the stored level is held at 1.
    novice->level = 1;
    novice->_die();
    EXPECT_EQ(eng::whole(game::game_state::get_unique_state("apprentice_knight"), "level", 0), 1);
}

// The knight's state for coming back is kept from spawn and refreshed when he dies; it must
// come out as the state built afresh would, whatever changed in between.
TEST_F(NpcLife, TheKnightsKeptStateRefreshedReadsAsTheStateBuiltAfresh) {
    // Each change runs between keeping the state and refreshing it, so every case is one way in
    // which the kept copy can have gone stale.
    struct Case {
        const char* what;
        std::function<void(Npc&)> change;
    };
    const Case cases[] = {
        {"nothing", [](Npc&) {}},
        {"pools, level and shield",
         [](Npc& n) {
             // Fields are written directly, so no setter has a chance to tell the kept state that
             // something changed.
             n._hp = 12.5;
             n._mana = 3.0;
             n.level = 7;
             n._exp = 40;
             n._apply_shield(30);
             n.follow_enabled = !n.follow_enabled;
         }},
        {"name", [](Npc& n) { n.npc_name = "改了名字的见习骑士"; }},
        {"a slot filled and another emptied",
         [](Npc& n) {
             n._equip_boots_stats = game::item_db::gen_item_stats("boots", 1, 1);
             n._equip_boots_count = 1;
             n._equip_hat_stats = eng::Dict();
             n._equip_hat_count = 0;
         }},
        {"a worn item's stats changed in place", [](Npc& n) { n._equip_hat_stats.set("bonus_hp", 99); }},
        {"a worn whole-number stat turned real", [](Npc& n) { n._equip_hat_stats.set("power", 2.0); }},
        {"the left hand's count", [](Npc& n) { n._equip_left_count = 5; }},
        {"the backpack grew and an item changed in place",
         [](Npc& n) {
             n._inventory.push_back(eng::Dict{{"type", "potion"}, {"stats", eng::Dict()}, {"count", 1}});
             // Changes an item that was already in the kept copy. Comparing the backpack's size
             // alone would notice the added potion but not this.
             n._inventory[0].as_dict().set("count", 3);
         }},
        {"a skill learnt", [](Npc& n) { n._skill_repo.push_back("whirlwind"); }},
        {"a birth factor", [](Npc& n) { n._birth_variance.set("attack", 1.25); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new knight for each case, so the changes don't pile up; he is freed at the end of the
        // loop because they all stand on the same spot.
        Npc* knight = body({0, 0, 0}, "apprentice_knight");
        knight->_is_unique = true;
        knight->_equip_hat_stats = game::item_db::gen_item_stats("hat", 1, 1);
        knight->_equip_hat_count = 1;
        knight->_inventory = backpack_of("potion", 2);
        // Takes the kept copy before the change is made. Without this call there would be nothing
        // to refresh and the state would simply be built whole.
        knight->_keep_unit_state();
        c.change(*knight);

        const eng::Dict refreshed = knight->take_refreshed_unit_state();
        // A state saved directly from the body serves as the reference. Both are turned to text
        // and compared whole, including the nested slots and the backpack.
        EXPECT_EQ(eng::Var(refreshed).to_string(), eng::Var(knight->save_unit_state()).to_string());
        // It holds copies: the body changing afterwards leaves it as it was.
        const std::string taken = eng::Var(refreshed).to_string();
        // Touches an item inside the backpack, a worn item's stats and the skill list, so a
        // reference shared at any of these places would alter the text.
        knight->_inventory[0].as_dict().set("count", 9);
        knight->_equip_hat_stats.set("bonus_hp", 1);
        knight->_skill_repo.push_back("taunt");
        EXPECT_EQ(eng::Var(refreshed).to_string(), taken);
        // The kept copy went with it: the next one is built whole.
        EXPECT_EQ(eng::Var(knight->take_refreshed_unit_state()).to_string(), eng::Var(knight->save_unit_state()).to_string());
        knight->queue_free();
    }
}

TEST_F(NpcLife, AFallenCitizenLeavesTheTownAndFreesItsBedAndTheCompanionSlot) {
    auto* town = tree.root()->make_child<game::BuildState>();
    // The beds array holds the uids of the sleepers, and each citizen's house_uid points back at
    // the house. A death has to undo both links.
    town->placed.push_back(eng::Dict{{"uid", "house1"}, {"type", "house_small"}, {"beds", eng::Array{"u7", "u8"}}});
    town->citizens.push_back(eng::Dict{{"uid", "u7"}, {"house_uid", "house1"}, {"level", 3}});
    town->citizens.push_back(eng::Dict{{"uid", "u8"}, {"house_uid", "house1"}, {"level", 2}});
    town->team_slot = "u7";
    Npc* citizen = body({0, 0, 0});
    citizen->configure_as_citizen(eng::Dict{{"uid", "u7"}, {"name", "阿七"}});
    // Gives exactly the experience one level needs. The town's record began at level 3, so it has
    // to be overwritten with the body's own level.
    citizen->gain_exp(game::level_system::exp_to_next(int(citizen->level)));
    EXPECT_EQ(eng::whole(town->citizens[0].as_dict(), "level", 0), citizen->level) << "its record follows its level";

    citizen->_die();
    ASSERT_EQ(town->citizens.size(), 1);
    EXPECT_EQ(eng::text(town->citizens[0].as_dict(), "uid"), "u8");
    const eng::Array beds = eng::array_of(town->placed[0].as_dict(), "beds");
    // The bed is set to null and not erased, so the array keeps its length and u8 stays at index
    // 1.
    EXPECT_TRUE(beds[0].is_null()) << "its bed is free";
    EXPECT_EQ(beds[1].as_text(), "u8");
    EXPECT_TRUE(town->team_slot.empty());
}

TEST_F(NpcLife, AKillsExperienceIsSplitByThreatAndLevelsFollow) {
    Npc* big = body({0, 0, 0}, {}, "human");
    Npc* small = body({3, 0, 0}, {}, "human");
    Npc* victim = body({1.5f, 0, 0});
    victim->kill_exp_value = 10;
    // The shares below depend on this being exactly 10, with nothing added by level or type.
    ASSERT_EQ(victim->get_kill_exp_value(), 10);
    victim->_add_threat(big, 2.0, false);
    victim->_add_threat(small, 1.0, false);
    victim->_die();
    // Threats of 2 and 1 split 10 into 6.67 and 3.33, which round to 7 and 3, so no point is lost
    // or made in the rounding.
    EXPECT_EQ(big->get_exp(), 7);
    EXPECT_EQ(small->get_exp(), 3);

    // Several levels in one gain, each level's growth once.
    Npc* npc = body({6, 0, 0});
    const double hp_per_level = eng::num(npc->get_growth_per_level(), "hp", 0);
    ASSERT_GT(hp_per_level, 0.0);
    const double max_before = npc->_total_max_hp();
    // The sum of the steps from level 1 to 4. One point more is given, and it must remain as the
    // experience at level 4.
    const int64_t three_levels = game::level_system::exp_to_next(1) + game::level_system::exp_to_next(2) +
                                 game::level_system::exp_to_next(3);
    npc->gain_exp(three_levels + 1);
    EXPECT_EQ(npc->level, 4);
    EXPECT_EQ(npc->get_exp(), 1);
    // Three levels add three times the growth. The growth was asserted to be above 0, so this
    // can't pass with nothing added.
    EXPECT_NEAR(npc->_total_max_hp() - max_before, 3 * hp_per_level, 1e-6);

    // At the cap experience is ignored.
    Npc* capped = body({9, 0, 0});
    // The level is set directly to the cap. The gain must be dropped, not stored up as experience
    // that can't be used.
    capped->level = game::level_system::max_level();
    capped->gain_exp(1000);
    EXPECT_EQ(capped->get_exp(), 0);
    EXPECT_EQ(capped->level, game::level_system::max_level());

    // A citizen, worth nothing of its own, still gives 1.
    Npc* townsman = body({12, 0, 0});
    townsman->configure_as_citizen(eng::Dict{{"uid", "u2"}});
    EXPECT_EQ(townsman->get_kill_exp_value(), 1);
}

TEST_F(NpcLife, AUnitStateRestoresTheSameIndividualFromEveryForm) {
    Npc* first = spawn_npc("orc_raider", {0, 0, 0});
    ASSERT_TRUE(first);
    // These values are set by hand on the first body only, so the checks on the second have known
    // numbers to meet: 0.35, a shield of 20 and 8 seconds left.
    first->attack_speed = 0.35;
    first->_apply_shield(20);
    first->set_shield_timer(8.0);
    // One level's need plus 3, so that both the level and the experience left over have to be
    // restored.
    first->gain_exp(game::level_system::exp_to_next(int(first->level)) + 3);
    const eng::Dict state = first->save_unit_state();

    // A second spawn of the same type has a birth of its own. Applying the state must overwrite
    // it, so that totals, growth and gear match the first body.
    Npc* second = spawn_npc("orc_raider", {5, 0, 0});
    second->apply_unit_state(state);
    EXPECT_EQ(second->level, first->level);
    EXPECT_EQ(second->get_exp(), first->get_exp());
    EXPECT_DOUBLE_EQ(second->_total_max_hp(), first->_total_max_hp());
    EXPECT_DOUBLE_EQ(second->_total_stat("crit"), first->_total_stat("crit"));
    EXPECT_EQ(second->get_growth_per_level(), first->get_growth_per_level());
    EXPECT_DOUBLE_EQ(second->attack_speed, 0.35);
    EXPECT_DOUBLE_EQ(second->_shield, 20.0);
    EXPECT_DOUBLE_EQ(second->_shield_timer, 8.0);
    EXPECT_EQ(second->_equip_right_stats, first->_equip_right_stats);
    // A state may hold a single key. Here only the skills are given, and they replace the
    // repository instead of adding to it.
    second->apply_unit_state(eng::Dict{{"skills", eng::Array{"heavy_blow"}}});
    EXPECT_EQ(second->_skill_repo, eng::Array{"heavy_blow"}) << "stored skills become the repository";

    // Stats of arrows, which every case puts in the left hand. Ammunition stacks, so the hand's
    // count can be something other than 1.
    const eng::Dict sword = game::item_db::gen_item_stats("arrows", 1, 1);
    // The left hand's count can come from the packed item (5), from the separate equip_count entry
    // (3), or from nowhere, in which case it is 1.
    struct Case {
        const char* what;
        eng::Dict state;
        int64_t left_count;
    } cases[] = {
        {"a packed item with its count", eng::Dict{{"equip", eng::Dict{{"left", eng::Dict{{"type", "arrows"}, {"stats", sword}, {"count", 5}}}}}}, 5},
        {"bare stats with the older hand counts", eng::Dict{{"equip", eng::Dict{{"left", sword}}}, {"equip_count", eng::Dict{{"left", 3}}}}, 3},
        {"bare stats without a count", eng::Dict{{"equip", eng::Dict{{"left", sword}}}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Npc* npc = spawn_npc("orc_raider", {float(scene->child_count()) * 3.0f, 0, 8});
        npc->apply_unit_state(c.state);
        EXPECT_EQ(eng::text(npc->_equip_left_stats, "type"), "arrows");
        EXPECT_EQ(npc->_equip_left_count, c.left_count);
        // The raider is born with a sword in this hand, so an empty slot shows that restoring
        // clears what the state leaves out.
        EXPECT_TRUE(npc->_equip_right_stats.empty()) << "a slot the state leaves out is empty";
        // Fails only when the repository is empty although the type has birth skills; a type
        // without them may have none.
        EXPECT_FALSE(npc->_skill_repo.empty() && !npc->birth_skills.empty()) << "no skills stored: rebuilt";
    }
}

// A restored shield comes back without its sphere (only a new shield makes one), and a state
// without a shield takes away a sphere that was showing.
TEST_F(NpcLife, ARestoredShieldShowsNoSphereAndNoShieldTakesItAway) {
    // shown_before is a shield raised on the live body, which brings its sphere; restored is the
    // amount written into the state afterwards.
    struct Case {
        const char* what;
        double shown_before, restored;
        double shield_after;
    } cases[] = {
        {"a shield restored onto a bare body", 0.0, 40.0, 40.0},
        {"no shield restored over a sphere", 30.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Npc* npc = spawn_npc("orc_raider", {float(scene->child_count()) * 4.0f, 0, 0});
        ASSERT_TRUE(npc);
        if (c.shown_before > 0.0) npc->_apply_shield(c.shown_before);
        ASSERT_EQ(npc->_shield_visual.get() != nullptr, c.shown_before > 0.0);
        // The body's own state is saved and only the two shield keys are replaced, so nothing else
        // differs when it is applied again.
        eng::Dict state = npc->save_unit_state();
        state.set("shield", c.restored);
        state.set("shield_max", c.restored);
        npc->apply_unit_state(state);
        // The step gives a sphere that was taken away time to leave the tree before the children
        // are searched.
        step();
        EXPECT_DOUBLE_EQ(npc->_shield, c.shield_after);
        EXPECT_EQ(npc->_shield_visual.get(), nullptr);
        EXPECT_EQ(npc->find_child("ShieldVisual", false), nullptr);
    }
}

TEST_F(NpcLife, ATamperedUnitStateRestoresWithinBounds) {
    // The body starts at level 6. Too high a level stops at the cap, -5 rises to 1, and keys of
    // the wrong type are ignored, so the level stays at 6.
    struct Case {
        const char* what;
        eng::Dict state;
        int64_t level;
    } cases[] = {
        {"a level far above the cap", eng::Dict{{"level", 1000000}}, std::max<int64_t>(6, game::level_system::max_level())},
        {"a negative level", eng::Dict{{"level", -5}, {"exp", -9}}, 1},
        {"wrong-typed keys", eng::Dict{{"level", "ten"}, {"hp", eng::Array{}}, {"equip", "x"}, {"inventory", 4},
                                       {"skills", eng::Dict{}}, {"stat_variance", 3}, {"name", 7}}, 6},
        {"huge hit points", eng::Dict{{"hp", 1e300}, {"mana", -1e300}, {"shield", -4.0}}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Npc* npc = body({float(scene->child_count()) * 3.0f, 0, 0});
        // Set before the state is applied, so that a level the state doesn't give, or gives as
        // text, has a known value to keep.
        npc->level = 6;
        npc->apply_unit_state(c.state);
        EXPECT_EQ(npc->level, c.level);
        EXPECT_GE(npc->get_exp(), 0);
        // These bounds are checked in every case, since a wrong level could also leave the pools
        // above their new maximum. Hit points of 1e300 must end at or below the total, and mana of
        // -1e300 at 0 or above.
        EXPECT_GE(npc->hp(), 0.0);
        EXPECT_LE(npc->hp(), npc->_total_max_hp());
        EXPECT_GE(npc->mana(), 0.0);
        EXPECT_GE(npc->_shield, 0.0);
        EXPECT_FALSE(npc->npc_name.empty());
    }
}

TEST_F(NpcLife, TwinsShareOneLife) {
    Npc* primary = spawn_npc("dragon_demonlord", {0, 0, 0});
    ASSERT_TRUE(primary);
    // The partner isn't looked for until a step has run.
    step();
    Npc* partner = primary->_twin_partner.get();
    ASSERT_TRUE(partner);
    EXPECT_TRUE(primary->_twin_is_primary);
    EXPECT_FALSE(partner->_twin_is_primary);
    EXPECT_EQ(partner->_self_type_id, primary->_self_type_id);
    EXPECT_EQ(partner->level, primary->level);
    // The margin of a thousandth leaves room for regeneration during the step.
    EXPECT_NEAR(partner->hp(), primary->hp(), primary->hp() * 0.001);
    EXPECT_NEAR(partner->global_position().x - primary->global_position().x, 10.0f, 0.05f);
    // Further steps give the partner time to look for a twin itself. The scene must still hold
    // only two bodies.
    step(3);
    int twins = 0;
    for (eng::Node* c : scene->children()) twins += dynamic_cast<Npc*>(c) != nullptr;
    EXPECT_EQ(twins, 2) << "the partner spawns none of its own";

    const double full = primary->hp();
    primary->bubble_hit = eng::Array{"痛！"};
    primary->_bubble_hit_cd = 0.0;
    // The hit line's cooldown and the stagger timer are cleared, so the values read after the blow
    // can only come from it.
    primary->_hit_timer = 0.0;
    primary->take_damage(full * 10);
    EXPECT_FALSE(primary->is_dead()) << "a lone lethal blow is only marked";
    // Held back, the blow is still felt: the stagger and the hit line.
    EXPECT_DOUBLE_EQ(primary->_hit_timer, Npc::HIT_RECOVER_TIME);
    EXPECT_GT(primary->_bubble_hit_cd, 0.0);
    // The other twin wasn't struck down in this step, so the marked blow is undone and both stand
    // at full hit points again.
    step();
    EXPECT_NEAR(primary->hp(), full, full * 0.001) << "regeneration aside";
    EXPECT_NEAR(partner->hp(), primary->hp(), full * 0.001);

    // The two are set apart on purpose, to 0.4 and 0.7 of the full amount. The step levels them
    // upward to 0.7, so damage to one twin alone doesn't last.
    primary->set_hp(full * 0.4);
    partner->set_hp(full * 0.7);
    step();
    EXPECT_NEAR(primary->hp(), full * 0.7, full * 0.001) << "both take the higher";
    EXPECT_NEAR(partner->hp(), primary->hp(), full * 0.001);

    // Both lethal blows land before the next step. That step finds both twins marked and lets them
    // die together.
    primary->take_damage(full * 100);
    partner->take_damage(full * 100);
    step();
    EXPECT_TRUE(primary->is_dead()) << "struck down in the same step";
    EXPECT_TRUE(partner->is_dead());
}

TEST_F(NpcLife, AScriptedRunSpawnsNoTwins) {
    eng::cmdline::set(std::vector<std::string>{"game", "--script", "x"});
    // Comes after the command line is set: the answer of an earlier scan is kept, and without the
    // reset the new arguments might not be read.
    Npc::_reset_twin_scan();
    Npc* lone = spawn_npc("dragon_demonlord", {0, 0, 0});
    step(2);
    EXPECT_FALSE(lone->_twin_partner.get());

    // Set without another reset, so the permission must count even though the scan has already
    // found a scripted run.
    Npc::set_twin_allow_in_regression(true);
    // Stands 30 units away, well clear of the lone body, while a partner appears 10 units along x.
    Npc* paired = spawn_npc("dragon_demonlord", {30, 0, 0});
    step(2);
    EXPECT_TRUE(paired->_twin_partner.get()) << "unless the run allows them";
}

}  // namespace
