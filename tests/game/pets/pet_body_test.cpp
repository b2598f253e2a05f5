// The pet body beside a real player: its configuration and totals against the pet rules,
// the companion states and their timing, whom it fights, the synthesis gains it takes
// while summoned, its name row, and what it writes back into its entry.

#include <gtest/gtest.h>

#include <cmath>
#include <chrono>
#include <csignal>
#include <set>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include <glm/geometric.hpp>

#include "engine/core/clock.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/camera3d.h"
#include "engine/render/label3d.h"
#include "game/combat/level_system.h"
#include "game/combat/slows.h"
#include "game/npc/npc.h"
#include "engine/core/format.h"
#include "game/items/item_db.h"
#include "game/items/pickup.h"
#include "game/pets/pet.h"
#include "game/base/save_system.h"
#include "game/pets/pet_db.h"
#include "support/inventory_fixture.h"

namespace {

using game::Npc;
using game::Pet;
using game::Player;

// Puts pet bodies beside a spawned player and steps the world frame by frame, comparing body,
// warehouse entry and player slot. PetBody supplies the helpers: summon() adds an entry and has
// the player build its body, entry_of() leads from a body back to its entry by uid, and until()
// measures time in frames. PetLife builds on it for death, dismissal, saving and restoring.
// Entries are shared handles, so a test can hold one and see what a body writes into it. Distances
// drop the height through flat(), so they are measured along the ground.
glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

// Shared ground for the tests: p and world come from the base fixture, and one frame has run
// before a test begins, so the player is already in the scene when the first pet is summoned.
class PetBody : public testing_support::InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        p = spawn();
        step();
    }

    /// A pet of the type in the player's warehouse, summoned into the slot.
    Pet* summon(const std::string& type = "cat", int slot = 0, int64_t level = 1) {
        // All three slots are opened first, so a test may name any slot from 0 to 2.
        p->pet_slot_count = 3;
        EXPECT_TRUE(p->add_pet_to_warehouse(type, level));
        // The pet just added is the last entry, and the player summons by index, not by uid.
        const int64_t index = p->_pet_warehouse.size() - 1;
        p->_summon_pet_at_slot(slot, index);
        // Null when the slot holds no pet, so tests check the result before using it. The body
        // belongs to the scene; the pointer is good until the body is freed.
        return dynamic_cast<Pet*>(p->_active_pets[size_t(slot)].get());
    }
    // The entry is found by the body's uid, so it stays right when other entries are added. The
    // uid must still be in the warehouse.
    eng::Dict entry_of(const Pet* pet) { return p->_pet_warehouse[p->_find_pet_index(pet->_pet_uid, {})].as_dict(); }

    /// A calm monster standing at `at` that never walks off.
    Npc* monster(glm::vec3 at, const std::string& race = "orc", double hp = 100000.0) {
        // Race, full hit points and the calm settings are given before the body enters the world,
        // its position and current hit points afterwards.
        auto body = std::make_unique<Npc>();
        body->is_aggressive = false;
        body->patrol_enabled = false;
        body->_race = race;
        body->max_hp = hp;
        Npc* npc = world->add_child(std::move(body));
        npc->set_global_position(at);
        // The patrol home moves along with the body; otherwise its home would not be the place
        // where the test put it.
        npc->set_patrol_home(at);
        npc->_hp = hp;
        return npc;
    }
    // Moves the fake clock without running a frame, for rules that compare times, such as the wait
    // between two owner targets. step() is still needed for bodies to act.
    void advance(double seconds) { eng::clock::advance_fake(seconds); }
    // The velocity is cleared too, so that the old movement does not carry the pet away from its
    // new place.
    void place(Pet* pet, glm::vec3 at) {
        pet->set_global_position(at);
        pet->velocity = glm::vec3(0.0f);
    }
    /// Steps until the condition holds, at most `limit` seconds; the seconds it took, or -1.
    template <class F>
    double until(double limit, F done) {
        // Time is counted at 60 frames a second, and the added half rounds the limit: 0.8 s gives
        // 48 steps and 49 checks before giving up. The first check comes before any step, so a
        // condition that already holds returns 0.0; callers therefore compare with >= 0.0.
        for (int i = 0; i <= int(limit * 60.0 + 0.5); ++i) {
            if (done()) return i / 60.0;
            step();
        }
        return -1.0;
    }
};

// ---- type configuration, growth and totals ---------------------------------------------------------

TEST_F(PetBody, AnEntryWithoutItsKeysTakesThePetDefaultsAndGrowthCountsFromLevelZero) {
    use_data_with({{"data/pet_types.json", R"({"types": {"blob": {"name": "团子", "base_stats": {"hp": 50},
        "random_items": ["sword", {"type": "sword", "count": 0}], "bubble_hit": []}}})"}});
    // This pet never enters a world; configuration and growth are worked out on the bare object.
    Pet pet;
    // The lines are taken before the type is applied, since the type's own empty list is what must
    // not replace them.
    const eng::Array hit_lines = pet.bubble_hit;
    pet.apply_type_config("blob");
    // The type gives no animation, ranges or hate factor, so the values from here to is_unique()
    // are defaults.
    EXPECT_EQ(pet._attack_anim, "eat");
    EXPECT_DOUBLE_EQ(pet._follow_range, 8.0);
    EXPECT_DOUBLE_EQ(pet._patrol_radius, 5.6);
    EXPECT_DOUBLE_EQ(pet.patrol_radius, 5.6);
    EXPECT_DOUBLE_EQ(pet._owner_hate, 2.0);
    EXPECT_DOUBLE_EQ(pet.detection_radius, 12.0);
    EXPECT_FALSE(pet.is_aggressive);
    EXPECT_FALSE(pet.is_unique());
    // Both ways of writing an item end alike: a bare name becomes an object with count 1, and a
    // count of 0 is raised to 1.
    EXPECT_EQ(pet.random_items, (eng::Array{eng::Dict{{"type", "sword"}, {"count", 1}},
                                            eng::Dict{{"type", "sword"}, {"count", 1}}}));
    EXPECT_EQ(pet.bubble_hit, hit_lines) << "an empty list keeps the body's lines";

    // The default of -1 makes a missing step fail the next check instead of passing as zero
    // growth.
    const double hp_step = eng::num(pet.growth_override, "hp", -1.0);
    ASSERT_GT(hp_step, 0.0);
    // Growth is the step times the level, so level 1 already has one step and level 10 has ten,
    // not nine.
    for (int64_t level : {1, 10}) {
        pet.level = level;
        pet._refresh_growth();
        EXPECT_NEAR(eng::num(pet._growth_stats, "hp", 0.0), hp_step * double(level), 1e-9) << "level " << level;
    }

    // The follow slot is held between 0 and 2: 5 becomes 2, -1 becomes 0, and 1 stays.
    for (auto [given, kept] : {std::pair{5, 2}, {-1, 0}, {1, 1}}) {
        pet.set_follow_slot_index(given);
        EXPECT_EQ(pet.follow_slot_index, kept);
    }
    Pet unknown;
    // An id that is not in the table leaves the type id empty, so the body does not pass for a
    // known type.
    unknown.apply_type_config("no_such_pet");
    EXPECT_EQ(unknown._self_type_id, "");
}

TEST_F(PetBody, EveryShippedTypeShowsOnItsEntryWhatItsBodyTotalsBeforeGear) {
    const eng::Array ids = game::pet_db::get_all_pet_ids();
    // Guards against a table that failed to load, with which the loop below would check nothing
    // and pass.
    ASSERT_GE(ids.size(), 10);
    for (const eng::Var& id : ids) {
        for (int64_t level : {1, 10, 35}) {
            // The variances are drawn when the entry is made. The body gets the same ones from the
            // entry, so both sides add up the same pet.
            eng::Dict entry = game::pet_db::make_warehouse_entry(id.as_text(), level);
            entry.set("base_bonus", eng::Dict{{"attack", 3.0}, {"hp", 10.0}});
            // Bonuses on base and growth are set as well, so that the shown stats and the body
            // have to agree on where each one enters the sum.
            entry.set("growth_bonus", eng::Dict{{"defense", 5.0}});
            Pet pet;
            pet.apply_type_config(id.as_text());
            pet.apply_birth_variance(eng::dict_of(entry, "stat_variance"), entry.get("base_bonus"));
            pet.apply_birth_growth_variance(eng::dict_of(entry, "growth_variance"), entry.get("growth_bonus"));
            // The level is set before the growth is refreshed, because the refresh works the
            // totals out from the current level.
            pet.level = level;
            pet._refresh_growth();
            const eng::Dict shown = game::pet_db::display_stats(entry);
            const std::string where = id.as_text() + " at level " + std::to_string(level);
            // A stat missing from the shown ones reads as -1 and so cannot match a body's total by
            // accident.
            EXPECT_NEAR(pet._total_max_hp(), eng::num(shown, "hp", -1), 1e-6) << where;
            EXPECT_NEAR(pet._final_attack(), eng::num(shown, "attack", -1), 1e-6) << where;
            EXPECT_NEAR(pet._total_defense(), eng::num(shown, "defense", -1), 1e-6) << where;
            EXPECT_NEAR(pet._total_stat("magic_attack"), eng::num(shown, "magic_attack", -1), 1e-6) << where;
        }
    }
}

TEST_F(PetBody, BootsRaiseALevelTenPetsSpeedAttackAndDefenseAndAttackSpeedNeverFallsBelowAFifth) {
    Pet* pet = summon("cat", 0, 10);
    ASSERT_NE(pet, nullptr);
    // All baselines are read before the boots go on; the checks below compare differences, because
    // the variances make the absolute values vary.
    const double speed = pet->_total_stat("speed"), move = pet->_move_speed_now();
    const double aspd = game::skill_effects::total_attack_speed(pet);
    const double attack = pet->_final_attack(), defense = pet->_total_defense();
    pet->set_equip_slot("boots", eng::Dict{{"type", "boots"}, {"speed", 2.0}, {"attack_speed", 0.3},
                                           {"attack", 50.0}, {"defense", 30.0}});
    EXPECT_NEAR(pet->_total_stat("speed") - speed, 2.0, 1e-9);
    // Running speed is the pet's own speed plus its speed stat, with 12 as the upper limit.
    EXPECT_NEAR(pet->_move_speed_now(), std::min(12.0, pet->_move_speed + pet->_total_stat("speed")), 1e-9);
    // A fast pet may reach the limit before the whole bonus shows, so standing at 12 counts as
    // well.
    EXPECT_TRUE(pet->_move_speed_now() > move + 1.5 || pet->_move_speed_now() == 12.0);
    EXPECT_GT(game::skill_effects::total_attack_speed(pet) - aspd, 0.2);
    EXPECT_GT(pet->_final_attack() - attack, 40.0);
    EXPECT_GT(pet->_total_defense() - defense, 20.0);

    // The new pair replaces the old one in the same slot. A loss of 50 would push the attack speed
    // far below zero, but it stops at 0.2.
    pet->set_equip_slot("boots", eng::Dict{{"type", "boots"}, {"attack_speed", -50.0}});
    EXPECT_DOUBLE_EQ(game::skill_effects::total_attack_speed(pet), 0.2);
}

// ---- companion behaviour ------------------------------------------------------------------------------

TEST_F(PetBody, ItGuardsFightsANearMonsterWithItsOwnBitesAndCalmsDownWhenItIsGone) {
    Pet* pet = summon();
    ASSERT_NE(pet, nullptr);
    place(pet, {1, 0, 0});
    EXPECT_GE(until(0.8, [&] { return pet->_state == Pet::GUARD; }), 0.0);
    const glm::vec4 calm = Npc::NAME_CALM_COLOR, hostile = Npc::NAME_HOSTILE_COLOR;
    EXPECT_EQ(pet->_name_label->modulate, calm);

    Npc* foe = monster(pet->global_position() + glm::vec3(1.2f, 0, 0));
    // A body of no type wields the catalogue's fallback weapon, the staff, whose own attack
    // joins its blows; weaker ones let the level-1 pet outlast the bout it is watched for.
    foe->attack_damage = 4.0;
    // Either state will do: the monster is just 1.2 m away, so the pet may be biting before a
    // chase is ever seen.
    EXPECT_GE(until(1.0, [&] {
                  return pet->get_target() == foe && (pet->_state == Npc::S::CHASE || pet->_state == Npc::S::ATTACK);
              }),
              0.0);
    // Hits and hit points are read once the pet has engaged, so the 4 s below hold fighting alone.
    const int64_t hits = pet->hits;
    const double hp = foe->_hp;
    // Both facts are gathered over all frames, since looking at a single frame could miss a brief
    // running animation or a change of colour.
    bool ran_in_attack = false, red = false;
    // 240 frames are 4 s. With 1.1 s between bites there is room for about four, so asking for
    // three allows for a late start.
    for (int i = 0; i < 240; ++i) {
        step();
        if (pet->_state == Npc::S::ATTACK && pet->_current_anim == "run") ran_in_attack = true;
        if (pet->_name_label->modulate == hostile) red = true;
    }
    EXPECT_GE(pet->hits - hits, 3) << "an attack cooldown of 1.1 s gives three bites in 4 s";
    EXPECT_LT(foe->_hp, hp);
    EXPECT_FALSE(ran_in_attack);
    EXPECT_TRUE(red);

    foe->queue_free();
    // The pet has to let go of a target that was freed, not merely one that died.
    EXPECT_GE(until(1.2, [&] { return pet->_state == Pet::GUARD && !pet->get_target(); }), 0.0);
    // One more frame lets the name label take on the calm colour after the change of state.
    step();
    EXPECT_EQ(pet->_name_label->modulate, calm);
}

TEST_F(PetBody, ItRunsAfterItsOwnerAndBlinksBackShortOfAWallWhenLeftFarBehind) {
    Pet* pet = summon();
    ASSERT_NE(pet, nullptr);
    place(pet, {1, 0, 0});
    step(10);
    // The owner is moved in one jump, so the pet must notice the distance by itself and change to
    // following.
    p->set_global_position({15, 0, 0});
    EXPECT_GE(until(1.2, [&] { return pet->_state == Pet::FOLLOW; }), 0.0);
    // Both are put close together again, which has to end the following.
    p->set_global_position({1.5f, 0, 0});
    place(pet, {0, 0, 0});
    EXPECT_GE(until(1.2, [&] { return pet->_state == Pet::GUARD; }), 0.0);

    // Left 60 m behind on open ground: back within 0.8 to 0.95 of the follow range.
    place(pet, {0, 0, 0});
    p->set_global_position({60, 0, 0});
    // The counter is kept so that each blink can be told from the ones before it.
    const int64_t blinks = pet->blinks;
    EXPECT_GE(until(0.4, [&] { return pet->blinks > blinks; }), 0.0);
    const double d = glm::length(flat(pet->global_position() - p->global_position()));
    // The bounds are looser than the 0.8 to 0.95 aimed at, as the pet may move in the frame of its
    // blink.
    EXPECT_GE(d, 0.5 * pet->_follow_range);
    EXPECT_LE(d, 1.0 * pet->_follow_range);

    // A wall 3 m behind the owner, on the pet's side: the landing stops short of it.
    auto* wall = world->make_child<eng::StaticBody3D>("Wall");
    wall->set_collision_layer(1);
    // The box is 0.4 m thick around x = 57, so its faces lie at 56.8 and 57.2, and the owner at 60
    // stands beyond it as seen from the pet.
    wall->set_position({57.0f, 1.0f, 0.0f});
    wall->make_child<eng::CollisionShape3D>(eng::Shape::box({0.4f, 2.0f, 40.0f}));
    // A frame runs first so that the wall is in the physics world before the pet looks for a
    // landing place.
    step();
    place(pet, {0, 0, 0});
    // One blink was counted on open ground, so this waits for the second.
    EXPECT_GE(until(0.4, [&] { return pet->blinks > blinks + 1; }), 0.0);
    EXPECT_GT(pet->global_position().x, 57.2f) << "on the owner's side of the wall";
}

// ---- target choice ------------------------------------------------------------------------------------

TEST_F(PetBody, AHumanIsSparedUntilItHurtsTheOwnerAndAFarOwnerTargetDoesNotPull) {
    Pet* pet = summon();
    ASSERT_NE(pet, nullptr);
    place(pet, {1, 0, 0});
    // The villager stands 1.2 m from the pet, so it is spared for its race and not for its
    // distance.
    Npc* villager = monster({2.2f, 0, 0}, "human");
    // 90 frames, or 1.5 s, are long enough for a monster to have been attacked.
    step(90);
    EXPECT_EQ(pet->get_target(), nullptr);
    EXPECT_EQ(pet->_state, Pet::GUARD);
    EXPECT_TRUE(pet->_threat.empty());
    EXPECT_DOUBLE_EQ(villager->_hp, villager->max_hp);

    pet->on_owner_damaged(villager, 50.0);
    // The wound counts double as threat: 50 damage to the owner gives 100.
    EXPECT_DOUBLE_EQ(pet->get_threat_score(villager), 100.0);
    step(120);
    EXPECT_EQ(pet->get_target(), villager);
    EXPECT_LT(villager->_hp, villager->max_hp);
    villager->queue_free();
    // The freed villager must be forgotten before the next part, or its threat could explain a
    // target.
    step(80);

    Npc* far = monster({31, 0, 0}, "human");
    // The owner's attack names the target, but the pet still checks its own reach before taking
    // it.
    pet->on_owner_attack_target(far);
    step(60);
    EXPECT_EQ(pet->get_target(), nullptr) << "30 m is beyond the detection radius";
    EXPECT_EQ(pet->_state, Pet::GUARD);
}

TEST_F(PetBody, ANewOwnerTargetWaitsFourHundredMillisecondsAndStrongThreatTakesOver) {
    Pet* pet = summon();
    ASSERT_NE(pet, nullptr);
    place(pet, {1, 0, 0});
    // Both are human, so the pet would not pick either by itself; whatever it targets comes from
    // the owner or from threat.
    Npc* first = monster({3, 0, 2}, "human");
    Npc* second = monster({3, 0, -2}, "human");
    pet->on_owner_attack_target(first);
    advance(0.1);
    // Just 0.1 s after the first target was named, the new one is turned down.
    pet->on_owner_attack_target(second);
    EXPECT_EQ(pet->_owner_target.get(), first);
    pet->on_owner_attack_target(first);
    // By now 0.45 s have passed since the first naming, more than the wait of 0.4 s. Just 0.35 s
    // have passed since it was repeated, so the second target is still refused.
    advance(0.35);
    pet->on_owner_attack_target(second);
    EXPECT_EQ(pet->_owner_target.get(), first) << "the same unit again refreshed the time";
    // The clock calls run no frame; the pet takes up its target in this step.
    step();
    EXPECT_EQ(pet->get_target(), first);

    pet->_add_threat(second, 200.0);
    EXPECT_GE(until(1.0, [&] { return pet->get_target() == second; }), 0.0);
    // The wait is over after 0.5 s, so the owner's new target is not held back by time. That the
    // pet stays on the second one is due to its threat.
    advance(0.5);
    pet->on_owner_attack_target(first);
    step(30);
    EXPECT_EQ(pet->get_target(), second) << "threat in reach wins over the owner's target";
}

TEST_F(PetBody, AWoundCostingHitPointsIsPassedToTheOtherPetsAndAShieldEatenOneIsNot) {
    Pet* a = summon("cat", 0);
    Pet* b = summon("dog", 1);
    ASSERT_TRUE(a && b);
    Npc* foe = monster({5, 0, 5});
    // The shield is far larger than the blow, so the first hit costs no hit points and the other
    // pet hears nothing.
    a->_shield = 1000.0;
    a->_shield_max = 1000.0;
    a->take_damage(30.0, foe);
    EXPECT_DOUBLE_EQ(b->get_threat_score(foe), 0.0);
    a->_shield = 0.0;
    // The returned loss is used rather than the 30 dealt, because defense lowers it.
    const double lost = a->take_damage(30.0, foe);
    ASSERT_GT(lost, 0.0);
    // The loss is passed on one to one, without the doubling used for the owner's wounds.
    EXPECT_NEAR(b->get_threat_score(foe), lost, 1e-9);
    EXPECT_GT(a->get_threat_score(foe), 0.0);
}

// ---- synthesis gains, name row --------------------------------------------------------------------

TEST_F(PetBody, GainsWhileSummonedRaiseTheBodyAndAreWrittenBackWhenItIsDismissed) {
    Pet* pet = summon("cat", 0, 6);
    ASSERT_NE(pet, nullptr);
    const double max_hp = pet->_total_max_hp(), defense = pet->_total_defense();
    // The key decides where a gain goes: a plain stat joins the base bonus, and one ending in
    // _growth joins the growth bonus under the stat's own name.
    pet->apply_base_bonus_delta("hp", 10.0);
    pet->apply_base_bonus_delta("defense_growth", 5.0);
    pet->apply_base_bonus_delta("aptitude", 7.4);
    EXPECT_NEAR(pet->_total_max_hp(), max_hp + 10.0, 1e-9);
    // A growth gain counts once per level, so 5 at level 6 adds 30 defense.
    EXPECT_NEAR(pet->_total_defense(), defense + 5.0 * 6, 1e-9);
    EXPECT_LE(pet->_hp, pet->_total_max_hp());
    // An odd value well below the maximum shows later whether current hit points are written back
    // and restored, not refilled.
    pet->_hp = 12.0;
    const std::string uid = pet->_pet_uid;
    // The gain of 7.4 is not a whole number, so the result is read from the body rather than
    // worked out here.
    const int64_t aptitude = pet->aptitude;

    p->dismiss_pet_slot(0, false);
    // The entry is looked up again by uid, since the body it was reached through has been
    // dismissed.
    const eng::Dict entry = p->_pet_warehouse[p->_find_pet_index(uid, {})].as_dict();
    EXPECT_DOUBLE_EQ(eng::num(entry, "hp", -1), 12.0);
    EXPECT_DOUBLE_EQ(eng::num(eng::dict_of(entry, "base_bonus"), "hp", 0), 10.0);
    EXPECT_DOUBLE_EQ(eng::num(eng::dict_of(entry, "growth_bonus"), "defense", 0), 5.0);
    EXPECT_EQ(eng::whole(entry, "aptitude", 0), aptitude);

    // Summoned again, the body is the one it left as.
    p->_summon_pet_at_slot(0, p->_find_pet_index(uid, {}));
    auto* again = dynamic_cast<Pet*>(p->_active_pets[0].get());
    ASSERT_NE(again, nullptr);
    // The gain must count once. Had the restored body added it on top of totals that already held
    // it, it would stand 20 above the start.
    EXPECT_NEAR(again->_total_max_hp(), max_hp + 10.0, 1e-6);
    EXPECT_NEAR(again->_total_defense(), defense + 30.0, 1e-6);
    EXPECT_DOUBLE_EQ(again->_hp, 12.0);
}

TEST_F(PetBody, TheNameRowShowsTheOwnerPrefixBesideTheNameAlongTheCameraFromEverySide) {
    Pet* pet = summon("cat", 0, 5);
    ASSERT_NE(pet, nullptr);
    // The name row is laid out during a frame, so one has to pass before its text is read.
    step();
    eng::Label3D* prefix = pet->_owner_prefix_label.get();
    eng::Label3D* name = pet->_name_label.get();
    ASSERT_TRUE(prefix && name);
    EXPECT_EQ(prefix->text, "Lv.5 冒险者的宠物");
    EXPECT_EQ(name->text, pet->npc_name);
    EXPECT_EQ(prefix->modulate, glm::vec4(Pet::PREFIX_COLOR, 1.0f));
    EXPECT_NEAR(pet->_label_base() - 0.25, 0.75, 1e-9) << "model scale 0.5, scale 1";

    auto* camera = world->make_child<eng::Camera3D>("Camera");
    camera->make_current();
    double length = -1.0;
    // Eight cameras stand 45 degrees apart on a circle of 6 m around the pet and look at a point 1
    // m above it.
    for (int i = 0; i < 8; ++i) {
        const double a = i * 3.14159265358979 / 4.0;
        const glm::vec3 at = pet->global_position() + glm::vec3(float(std::cos(a) * 6), 1.0f, float(std::sin(a) * 6));
        camera->look_at_from_position(at, pet->global_position() + glm::vec3(0, 1, 0), {0, 1, 0});
        // The row turns with the camera during this frame.
        step();
        const glm::vec3 gap = name->global_position() - prefix->global_position();
        // The first column of the camera's basis points to its right. The dot product near 1 means
        // the name stands to the right of the prefix on the screen.
        const glm::vec3 right = camera->global_basis()[0];
        EXPECT_GT(glm::dot(glm::normalize(gap), glm::normalize(right)), 0.99) << "camera " << i;
        EXPECT_LT(std::abs(gap.y), 0.002f);
        // The first view sets the distance between the labels, and the other seven must match it
        // within 2 mm.
        if (length < 0) length = glm::length(gap);
        EXPECT_NEAR(glm::length(gap), length, 0.002);
    }

    p->player_name = "";
    // With no owner name to show, the prefix is hidden and the name moves back to the middle above
    // the pet.
    pet->_refresh_owner_prefix();
    EXPECT_FALSE(prefix->is_visible());
    EXPECT_EQ(name->position(), glm::vec3(0.0f, float(pet->_label_base() - 0.25), 0.0f));
}

}  // namespace

namespace {

class PetLife : public PetBody {
protected:
    // Counts the pickups lying directly under the world, where a dropped item would show up.
    int pickups() const {
        int n = 0;
        for (eng::Node* child : world->children())
            if (dynamic_cast<game::Pickup*>(child)) ++n;
        return n;
    }
};

TEST_F(PetLife, ABowWearingPetDiesOverAndOverWithoutDroppingAndItsSlotKeepsItsUid) {
    p->pet_slot_count = 3;
    ASSERT_TRUE(p->add_pet_to_warehouse("dog", 3));
    // The entry is a handle to the stored one, so the gear set below is what the summoned body
    // wears, and the death is seen here too.
    eng::Dict entry = p->_pet_warehouse[0].as_dict();
    const eng::Dict bow = game::item_db::gen_item_stats("bow", 1);
    entry.set("equip", eng::Dict{{"right", eng::Dict{{"type", "bow"}, {"stats", bow}, {"count", 1}}}});
    entry.set("inventory", eng::Array{eng::Dict{{"type", "potion_hp"}, {"stats", eng::Dict()}, {"count", 2}}});
    const std::string uid = eng::text(entry, "uid");
    // A deep copy, so that items moved into the live backpack would show as a difference at the
    // end.
    const eng::Array backpack = p->inventory.duplicate(true);
    for (int round = 0; round < 20; ++round) {
        // Death leaves the entry marked dead with 0 hit points. Both are undone before each round
        // so that the next body starts alive.
        entry.set("dead", false);
        entry.erase("hp");
        p->_summon_pet_at_slot(1, 0);
        auto* pet = dynamic_cast<Pet*>(p->_active_pets[1].get());
        ASSERT_NE(pet, nullptr) << "round " << round;
        EXPECT_EQ(eng::text(pet->get_equip_slot("right"), "type"), "bow");
        // The reference turns null once the body is freed, while the plain pointer would be left
        // dangling.
        eng::NodeRef<Pet> body(pet);
        pet->take_damage(1e9, nullptr);
        ASSERT_TRUE(pet->is_dead());
        // The slot lets go of the body at once but keeps the uid, so the pet still has its place
        // when it is revived.
        EXPECT_EQ(p->_active_pets[1].get(), nullptr);
        EXPECT_EQ(p->pet_slots[1].as_text(), uid);
        EXPECT_TRUE(eng::flag(entry, "dead"));
        EXPECT_DOUBLE_EQ(eng::num(entry, "hp", -1), 0.0);
        EXPECT_EQ(eng::text(eng::dict_of(eng::dict_of(entry, "equip"), "right"), "type"), "bow");
        EXPECT_EQ(eng::array_of(entry, "inventory").size(), 1);
        // 60 frames are 1 s, inside the 2 s the body remains; 70 more make 130 frames, about 2.2
        // s, just past them.
        step(60);
        EXPECT_TRUE(body.get()) << "the body stays until 2 s after its death";
        step(70);
        EXPECT_FALSE(body.get()) << "and is freed then";
    }
    EXPECT_EQ(pickups(), 0);
    EXPECT_EQ(p->inventory, backpack);
}

TEST_F(PetLife, ADespawnedPetLeavesItsSlotAndEntryAsTheyWereAndExperienceIsReported) {
    Pet* pet = summon("cat", 0, 1);
    ASSERT_NE(pet, nullptr);
    const std::string uid = pet->_pet_uid;
    // Three points beyond the need of level 1, so the pet must reach level 2 and carry those 3
    // over.
    const int64_t amount = pet->get_exp_to_next() + 3;
    pet->gain_exp(amount);
    // The entry already holds the new level and experience, so a gain is written back at once and
    // not first at the dismissal.
    eng::Dict entry = entry_of(pet);
    EXPECT_EQ(eng::whole(entry, "level", 0), 2);
    EXPECT_EQ(eng::whole(entry, "exp", -1), 3);
    EXPECT_EQ(pet->_owner_prefix_label->text, "Lv.2 冒险者的宠物");
    ASSERT_FALSE(lines("level").empty());
    EXPECT_EQ(lines("level").back(), "宠物 猫 等级提升 Lv.2");
    EXPECT_EQ(lines("exp").back(), eng::format("宠物 猫获得经验%d", amount));

    // At the top level the owner still hears of it, but nothing was gained or logged.
    pet->level = game::level_system::max_level();
    pet->_exp = 0;
    const size_t exp_lines = lines("exp").size();
    pet->gain_exp(100);
    EXPECT_EQ(pet->get_exp(), 0);
    // The level set by hand reaches the entry, so even a refused gain reports the pet's state.
    EXPECT_EQ(eng::whole(entry, "level", 0), game::level_system::max_level());
    EXPECT_EQ(lines("exp").size(), exp_lines);

    // A deep copy is needed, as the handle itself would follow every change and always equal the
    // entry.
    const eng::Dict before = entry.duplicate(true);
    eng::NodeRef<Pet> body(pet);
    pet->despawn();
    EXPECT_EQ(p->_active_pets[0].get(), nullptr);
    // Despawning removes the body without giving up the slot, so the uid has to stay.
    EXPECT_EQ(p->pet_slots[0].as_text(), uid);
    EXPECT_EQ(entry, before);
    step();
    EXPECT_FALSE(body.get());
}

TEST_F(PetLife, SummoningOneEntryThreeTimesGivesTheSameNineSlotsAndLocks) {
    Pet* pet = summon("fox");
    ASSERT_NE(pet, nullptr);
    // What the first body shows is the reference; each later one has to read it back from the
    // entry instead of drawing anew.
    const eng::Array slots = pet->get_skill_slots(), locks = pet->get_skill_slot_locks();
    const std::string uid = pet->_pet_uid;
    for (int i = 0; i < 3; ++i) {
        p->dismiss_pet_slot(0, false);
        // The dismissed body gets a frame to leave before the next one is summoned.
        step();
        p->_summon_pet_at_slot(0, p->_find_pet_index(uid, {}));
        auto* again = dynamic_cast<Pet*>(p->_active_pets[0].get());
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->get_skill_slots(), slots);
        EXPECT_EQ(again->get_skill_slot_locks(), locks);
    }
}

TEST_F(PetLife, AStateWithAGoneUidNeverOverwritesAnotherPetOfItsType) {
    ASSERT_TRUE(p->add_pet_to_warehouse("cat", 4));
    const eng::Dict kept = p->_pet_warehouse[0].as_dict().duplicate(true);
    // The uid matches no entry, so the state becomes an entry of its own. Falling back to the type
    // here would overwrite the level 4 cat.
    p->_merge_pet_state_into_warehouse(eng::Dict{{"type", "cat"}, {"uid", "gone"}, {"level", 9}});
    EXPECT_EQ(p->_pet_warehouse[0].as_dict(), kept);
    ASSERT_EQ(p->_pet_warehouse.size(), 2);
    EXPECT_EQ(eng::text(p->_pet_warehouse[1].as_dict(), "uid"), "gone");
    // Without a uid the type serves.
    p->_merge_pet_state_into_warehouse(eng::Dict{{"type", "cat"}, {"level", 7}});
    // Both entries are cats now, and the state without a uid goes to the first of them.
    EXPECT_EQ(eng::whole(p->_pet_warehouse[0].as_dict(), "level", 0), 7);
}

TEST_F(PetLife, LearningFillsOpenSlotsFirstAndBreaksOnlyTheLowestLockedOne) {
    Pet* pet = summon();
    ASSERT_NE(pet, nullptr);
    pet->aptitude = 100;
    pet->set_skill_slots(eng::Array{});
    // Four slots are open and five locked, so the first four books need no lock broken.
    pet->set_skill_slot_locks(eng::Array{false, false, false, false, true, true, true, true, true});
    // Four skills given twice: the second round brings in skills the pet already knows.
    const char* books[] = {"fireball", "heal", "swift_feet", "backstab", "fireball", "heal", "swift_feet", "backstab"};
    int breaks = 0;
    for (int i = 0; i < 8; ++i) {
        // The locks are read before each book, so a change can be traced to that one lesson.
        const eng::Array locks_before = pet->get_skill_slot_locks();
        const eng::Dict r = pet->try_learn_skill(books[i]);
        ASSERT_TRUE(eng::flag(r, "success"));
        const int64_t index = eng::whole(r, "index", -1);
        if (i < 4) EXPECT_EQ(index, i);
        if (eng::flag(r, "unlocked")) {
            ++breaks;
            // Works out the lowest locked slot on its own, to compare with the index the lesson
            // reported.
            int lowest = -1;
            for (int k = 0; k < 9 && lowest < 0; ++k)
                if (locks_before[k].truthy()) lowest = k;
            EXPECT_EQ(index, lowest);
        }
        const eng::Array slots = pet->get_skill_slots(), locks = pet->get_skill_slot_locks();
        int locked = 0;
        for (int k = 0; k < 9; ++k) {
            if (locks[k].truthy()) {
                ++locked;
                EXPECT_EQ(slots[k].as_text(), "") << "a locked slot stays empty";
            }
            if (!locks_before[k].truthy()) EXPECT_FALSE(locks[k].truthy()) << "nothing locks again";
        }
        // One lock goes for each lesson that reports an unlock and none without a report, so the
        // count of locks and the reports must agree.
        EXPECT_EQ(locked, 5 - breaks);
    }
    EXPECT_EQ(pet->_skill_repo.size(), 4) << "a skill in two slots is listed once";
}

TEST_F(PetLife, ThreeSummonedPetsComeBackWithEveryKeyInAFreshRunAndBadRecordsReadAsDefaults) {
    p->pet_slot_count = 3;
    for (const char* type : {"cat", "dog", "fox"}) ASSERT_TRUE(p->add_pet_to_warehouse(type, 5));
    for (int slot = 0; slot < 3; ++slot) {
        eng::Dict entry = p->_pet_warehouse[slot].as_dict();
        entry.set("equip", eng::Dict{{"accessory", eng::Dict{{"type", "bow"}, {"stats", game::item_db::gen_item_stats("bow", 1)}, {"count", 1}}}});
        entry.set("inventory", eng::Array{eng::Dict{{"type", "potion_hp"}, {"stats", eng::Dict()}, {"count", 3}}});
        entry.set("base_bonus", eng::Dict{{"attack", 2.0}});
        entry.set("growth_bonus", eng::Dict{{"hp", 1.5}});
        p->pet_slots[slot] = eng::text(entry, "uid");
        p->_summon_pet_at_slot(slot, slot);
        // Set on the body, not in the entry, so it comes back only if the save collects the state
        // of living bodies.
        dynamic_cast<Pet*>(p->_active_pets[size_t(slot)].get())->_hp = 12.0;
    }
    eng::Array states;
    // The states are taken from the bodies directly before the player's record, so both describe
    // the same moment.
    for (int slot = 0; slot < 3; ++slot) states.push_back(dynamic_cast<Pet*>(p->_active_pets[size_t(slot)].get())->save_pet_data());
    const eng::Dict record = p->collect_save_state();
    for (eng::NodeRef<>& ref : p->_active_pets)
        if (eng::Node* n = ref.get()) n->queue_free();
    p->queue_free();
    // queue_free waits for the frame, so one runs here; otherwise the old player and pets would
    // still stand beside the new ones.
    step();

    p = spawn();
    p->apply_saved_state(eng::Dict{{"player", record}}, false);
    step(2);
    for (int slot = 0; slot < 3; ++slot) {
        auto* pet = dynamic_cast<Pet*>(p->_active_pets[size_t(slot)].get());
        ASSERT_NE(pet, nullptr) << "slot " << slot;
        // A deep copy, because the keys erased below would otherwise vanish from the stored state
        // too.
        eng::Dict now = pet->save_pet_data(), was = states[slot].as_dict().duplicate(true);
        // Mana regenerates in the frames since the save.
        EXPECT_NEAR(eng::num(now, "mana", 0), eng::num(was, "mana", 0), 0.1);
        // These keys are left out of the exact comparison; mana was compared above with a
        // tolerance of 0.1.
        for (const char* key : {"teamed", "shield_timer", "mana"}) {
            now.erase(key);
            was.erase(key);
        }
        EXPECT_EQ(now, was) << "slot " << slot;
    }

    // Tampered records: defaults, nothing thrown.
    Pet* pet = dynamic_cast<Pet*>(p->_active_pets[0].get());
    const eng::Dict gear = pet->get_equip_slot("accessory");
    // Each key has the wrong kind or range: gear as a number, a negative count, an object as the
    // inventory, 20 skills for 9 slots, hit points that are no number and a negative level. The
    // checks below follow them one by one.
    pet->load_pet_data(eng::Dict{{"equip", 5}, {"equip_count", eng::Dict{{"right", -5}}}, {"inventory", eng::Dict{{"a", 1}}},
                                 {"skill_slots", eng::Array{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l",
                                                            "m", "n", "o", "p", "q", "r", "s", "t"}},
                                 {"hp", std::nan("")}, {"level", -5}});
    EXPECT_EQ(pet->get_equip_slot("accessory"), gear) << "gear that is no object changes nothing";
    EXPECT_TRUE(pet->_inventory.empty());
    EXPECT_EQ(pet->get_skill_slots().size(), 9);
    EXPECT_TRUE(std::isfinite(pet->_hp));
    // A level of -5 is raised to 1, the lowest a pet can have.
    EXPECT_EQ(pet->level, 1);
    Pet stray;
    stray.apply_type_config("unknown_pet");
    // With an unknown type the saved type stays empty, so the bad id is not carried into a save.
    EXPECT_TRUE(eng::text(stray.save_pet_data(), "type").empty());
}

}  // namespace

namespace {

TEST_F(PetBody, AnOwnerCharacterLendsItsNameAndWithoutAnyOwnerThePetStandsIdleAndReportsNothing) {
    Pet* pet = summon();
    ASSERT_NE(pet, nullptr);
    // The entry is fetched while the pet still has the player as owner; it shows below whether the
    // death was reported.
    const eng::Dict entry = entry_of(pet);
    Npc* keeper = monster({3, 0, 3}, "human");
    keeper->npc_name = "老王";
    // An owner need not be the player: another character lends its name to the prefix in the same
    // way.
    pet->set_pet_owner(keeper);
    EXPECT_EQ(pet->_owner_prefix_label->text, "Lv.1 老王的宠物");
    pet->set_pet_owner(nullptr);
    EXPECT_EQ(pet->get_pet_owner(), nullptr);
    EXPECT_FALSE(pet->_owner_prefix_label->is_visible());
    step(30);
    // Guarding and following both relate to an owner, so without one the pet falls back to the
    // plain idle state.
    EXPECT_EQ(pet->_state, Npc::S::IDLE);
    pet->take_damage(1e9, keeper);
    ASSERT_TRUE(pet->is_dead());
    EXPECT_FALSE(eng::flag(entry, "dead")) << "no owner, no report";
}

TEST_F(PetBody, WithItsOnlyRangedSkillCoolingThePetKeepsItsDistanceThenCastsIt) {
    Pet* pet = summon("fox");
    ASSERT_NE(pet, nullptr);
    place(pet, {1, 0, 0});
    pet->set_skill_slots(eng::Array{"fireball"});
    // Mana is full, so the cooldown alone keeps the pet from casting.
    pet->_mana = pet->_total_max_mana();
    pet->_skill_cooldowns.set("fireball", 2.0);
    step();
    ASSERT_TRUE(pet->_kite_worthy()) << "the fireball reaches far beyond a bite";
    Npc* foe = monster({5, 0, 0});
    // The wound gives the foe threat, so the pet engages it at once.
    pet->on_owner_damaged(foe, 50.0);
    EXPECT_GE(until(0.7, [&] { return pet->_state == Npc::S::KITE; }), 0.0);
    // Cast once ready: the cooldown starts again (within 0.5 s of the 2 s it had left).
    double last = eng::num(pet->_skill_cooldowns, "fireball", 0.0);
    // A cooldown runs down from frame to frame, so a value above the previous one can only mean a
    // new cast. Comparing with a fixed number would miss one that starts while some time is left.
    EXPECT_GE(until(2.5, [&] {
                  const double now = eng::num(pet->_skill_cooldowns, "fireball", 0.0);
                  const bool restarted = now > last;
                  last = now;
                  return restarted;
              }),
              0.0);
    EXPECT_LT(glm::length(flat(foe->global_position() - pet->global_position())), 12.0f);

    // Nothing to keep a distance for: no mana to cast it, a cooldown far off, no skill at all.
    struct Refusal {
        const char* what;
        double mana, cooldown;
        eng::Array slots;
    };
    // Every case takes away one condition: mana, a cooldown short enough to wait for, or the skill
    // itself.
    for (const Refusal& r : {Refusal{"no mana", 0.0, 1.0, eng::Array{"fireball"}},
                             Refusal{"9 s to wait", 1e9, 9.0, eng::Array{"fireball"}},
                             Refusal{"no skills", 1e9, 0.0, eng::Array{}}}) {
        pet->set_skill_slots(r.slots);
        // The huge mana of the last two cases is cut to 500 and then to the pet's maximum, so they
        // start full; the first case starts at 0.
        pet->max_mana = std::max(pet->max_mana, std::min(r.mana, 500.0));
        pet->_mana = std::min(r.mana, pet->_total_max_mana());
        if (r.cooldown > 0.0) pet->_skill_cooldowns.set("fireball", r.cooldown);
        step();
        EXPECT_FALSE(pet->_kite_worthy() && pet->_has_affordable_skill()) << r.what;
        bool kited = false;
        for (int i = 0; i < 30; ++i) {
            // Mana regenerates, so it is emptied before every frame; otherwise the pet could soon
            // afford the skill and rightly keep its distance.
            if (r.mana == 0.0) pet->_mana = 0.0;
            step();
            kited = kited || pet->_state == Npc::S::KITE;
        }
        EXPECT_FALSE(kited) << r.what;
    }
}

}  // namespace

namespace {

TEST_F(PetLife, APetSavedInOneSceneStandsBesideThePlayerAfterEachOfFiveSceneChanges) {
    Pet* pet = summon("dog", 0, 4);
    ASSERT_NE(pet, nullptr);
    // The slot's uid is what the record carries over; from it the pet is summoned again after the
    // change.
    p->pet_slots[0] = pet->_pet_uid;
    const std::string uid = pet->_pet_uid;
    for (int change = 0; change < 5; ++change) {
        const eng::Dict record = p->collect_save_state();
        // The new world replaces the old scene, so from here until the next spawn p must not be
        // used.
        open_world();
        // The player arrives somewhere else each time, on the last change at (28, 0, -12), so a
        // pet restored at its old position would be found too far away.
        const glm::vec3 at(float(change * 7), 0.0f, float(-change * 3));
        p = spawn({}, at);
        p->apply_saved_state(eng::Dict{{"player", record}}, false);
        step(2);
        auto* again = dynamic_cast<Pet*>(p->_active_pets[0].get());
        ASSERT_NE(again, nullptr) << "change " << change;
        EXPECT_EQ(again->_pet_uid, uid);
        EXPECT_EQ(again->level, 4);
        EXPECT_LT(glm::length(flat(again->global_position() - p->global_position())), 2.5f) << "change " << change;
        // Merging the saved pet must find its entry by uid; a new entry each time would leave six
        // after five changes.
        EXPECT_EQ(p->_pet_warehouse.size(), 1) << "no entry is added on the way";
    }
}

TEST_F(PetLife, AnOldSinglePetRecordWithoutAUidJoinsTheEntryOfItsTypeAndIsSummoned) {
    ASSERT_TRUE(p->add_pet_to_warehouse("cat", 2));
    eng::Dict record = p->collect_save_state();
    // A save from the time of one fighting pet: no battle slots yet.
    record.erase("pet_slots");
    record.erase("pet_recalled");
    // No uid is given, so only the type can link this state to the stored cat. Level and name
    // differ from the entry, to show which side wins.
    record.set("active_pet", eng::Dict{{"type", "cat"}, {"level", 6}, {"name", "老猫"}});
    open_world();
    p = spawn();
    p->apply_saved_state(eng::Dict{{"player", record}}, false);
    step(2);
    ASSERT_EQ(p->_pet_warehouse.size(), 1);
    auto* pet = dynamic_cast<Pet*>(p->_active_pets[0].get());
    ASSERT_NE(pet, nullptr);
    EXPECT_EQ(pet->level, 6);
    EXPECT_EQ(pet->npc_name, "老猫");
    // The summoned pet takes over the uid of the entry it joined, so later saves match by uid.
    EXPECT_EQ(pet->_pet_uid, eng::text(p->_pet_warehouse[0].as_dict(), "uid"));
}

}  // namespace

namespace {

TEST_F(PetBody, ASelfCentredOrbitingBallSkillIsCastWithinThreeSecondsOfEngaging) {
    Pet* pet = summon("bee");
    ASSERT_NE(pet, nullptr);
    place(pet, {1, 0, 0});
    pet->set_skill_slots(eng::Array{"guard_thunder_ball"});
    // The maximum is raised along with the mana, so the skill's price cannot be what delays the
    // cast.
    pet->max_mana = 500.0;
    pet->_mana = 500.0;
    step();
    Npc* foe = monster({3.5f, 0, 0});
    pet->on_owner_attack_target(foe);
    // No cooldown was set for this skill, so the key appearing at all is the sign that it was
    // cast.
    EXPECT_GE(until(3.0, [&] { return pet->_skill_cooldowns.has("guard_thunder_ball"); }), 0.0);
}

}  // namespace

namespace {

// A run that saves every few seconds while its pets fight, stopped dead at some moment:
// whatever the save file holds restores, with distinct uids, nine slots per pet and each
// synthesis gain either wholly in it or not at all.
TEST_F(PetLife, ARunKilledWhileItSavesLeavesASaveThatRestoresWhole) {
    // Kept over all three runs, so the last check can tell whether any saved gain was ever seen.
    double most_gained = 0.0;
    // Different waits stop the child at different points of its saving.
    for (int delay_ms : {40, 190, 460}) {
        open_world();
        p = spawn();
        step();
        p->pet_slot_count = 3;
        for (int slot = 0; slot < 3; ++slot) {
            ASSERT_TRUE(p->add_pet_to_warehouse(slot == 1 ? "dog" : "cat", 3));
            p->pet_slots[slot] = eng::text(p->_pet_warehouse[slot].as_dict(), "uid");
            p->_summon_pet_at_slot(slot, slot);
        }
        monster({3, 0, 3});
        // A complete save exists before the fork, so there is something to load even if the child
        // is killed during its first write.
        ASSERT_TRUE(p->save_now());
        // The child tells when its first gain is saved, so a slow build still kills it
        // while it is saving gains rather than before its first.
        int saved_once[2];
        ASSERT_EQ(pipe(saved_once), 0);
        // The child gets a copy of the whole world and plays on in it; the parent's player stays
        // as it was, and the two share the save file.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(saved_once[0]);
            // The loop has no exit, so the child ends only by the signal and never runs the rest
            // of the test or the fixture's teardown.
            for (int frame = 1;; ++frame) {
                step();
                // On every 20th frame each pet gains 10 hit points and the run is saved, so a
                // whole save holds a multiple of 10.
                if (frame % 20 == 0) {
                    for (const eng::NodeRef<>& ref : p->_active_pets)
                        if (auto* pet = dynamic_cast<Pet*>(ref.get())) pet->apply_base_bonus_delta("hp", 10.0);
                    p->save_now();
                    // The byte is sent once; the end is then closed and marked with -1, so later
                    // saves skip this part.
                    if (saved_once[1] >= 0) {
                        (void)!write(saved_once[1], "s", 1);
                        close(saved_once[1]);
                        saved_once[1] = -1;
                    }
                }
            }
        }
        // The parent has to close its own writing end. If the child died early, read() would
        // otherwise wait forever for a byte instead of returning 0.
        close(saved_once[1]);
        char byte = 0;
        EXPECT_EQ(read(saved_once[0], &byte, 1), 1) << "the child saved a gain";
        close(saved_once[0]);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        kill(child, SIGKILL);
        int status = 0;
        // Waiting collects the ended child and makes sure it no longer touches the save file when
        // that is loaded.
        waitpid(child, &status, 0);

        const eng::Dict saved = game::save_system::load_raw();
        ASSERT_FALSE(saved.empty()) << "after " << delay_ms << " ms";
        // The parent's own pets and player are cleared away first, so everything checked below
        // comes from the file.
        for (const eng::NodeRef<>& ref : p->_active_pets)
            if (eng::Node* n = ref.get()) n->queue_free();
        p->queue_free();
        step();
        open_world();
        p = spawn();
        p->apply_saved_state(saved, false);
        step(2);
        std::set<std::string> uids;
        for (const eng::Var& v : p->_pet_warehouse) {
            const eng::Dict entry = v.as_dict();
            // insert() reports false for a uid already in the set, which is how a pet saved twice
            // would show.
            EXPECT_TRUE(uids.insert(eng::text(entry, "uid")).second) << "a uid repeats";
            EXPECT_EQ(eng::array_of(entry, "skill_slots").size(), 9);
            const double gained = eng::num(eng::dict_of(entry, "base_bonus"), "hp", 0.0);
            // A gain of 30 leaves no remainder, while a half-written 25 would leave 5.
            EXPECT_DOUBLE_EQ(std::fmod(gained, 10.0), 0.0) << "a gain is saved whole or not at all";
            most_gained = std::max(most_gained, gained);
        }
        EXPECT_EQ(p->_pet_warehouse.size(), 3);
        for (int slot = 0; slot < 3; ++slot) EXPECT_NE(p->_active_pets[size_t(slot)].get(), nullptr) << delay_ms;
    }
    // Without this the test could pass on the first save alone, where every gain is 0 and the
    // remainder check says nothing.
    EXPECT_GT(most_gained, 0.0) << "the child got as far as saving its gains";
}

}  // namespace
