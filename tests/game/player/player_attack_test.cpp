// The basic attack (the melee box, lifesteal, the cooldown, arrows from the held stack)
// and the items the hero picks up into the backpack and the building bag.

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/log.h"
#include "engine/render/animation.h"
#include "engine/render/animation_player.h"
#include "game/codex/codex_state.h"
#include "game/combat/poison.h"
#include "game/combat/skill_db.h"
#include "game/effects/arrow.h"
#include "game/hud/message_log.h"
#include "game/items/item_db.h"
#include "game/items/pickup.h"
#include "game/settings/settings.h"
#include "game/town/build_state.h"
#include "support/player_fixture.h"

namespace {

using game::Player;
using testing_support::TestUnit;
using testing_support::UnitKind;

// Sets up round numbers: a hero with 100 attack against enemies with 1000 health, so a plain hit
// leaves 900. Most tests call _do_melee_damage() or _attack() directly, which strike without
// waiting for the cooldown; request_attack() is the way in that respects it.
class PlayerAttack : public testing_support::PlayerTest {
protected:
    Player* p = nullptr;
    void SetUp() override {
        PlayerTest::SetUp();
        p = spawn();
        p->base_attack = 100.0;
        // Half a turn from yaw 0, so targets in front of the hero have a positive z.
        p->set_facing_yaw(3.14159265358979);  // facing +z
        step();
    }
    TestUnit* enemy(glm::vec3 at) {
        TestUnit* u = spawn_unit(UnitKind::Character, at);
        // Both values are raised together, so health stays within its maximum and a single blow
        // does not kill; what was lost can be read straight from hp_now.
        u->hp_now = u->max_hp = 1000.0;
        return u;
    }
    std::string toast() const { return p->_toast_label->get_text(); }
    // Counts slots and not the "count" field, because each sword takes a slot of its own. Empty
    // slots are null and are skipped by is_dict().
    int64_t swords_held() const {
        int64_t n = 0;
        for (const eng::Var& slot : p->inventory) n += slot.is_dict() && eng::text(slot.as_dict(), "type") == "sword";
        return n;
    }
    // Empty when the hero has no message log, so a test that takes back() needs at least one line
    // to have been written.
    std::vector<std::string> log_lines() const {
        auto* log = dynamic_cast<game::MessageLog*>(p->_msg_log.get());
        return log ? log->texts() : std::vector<std::string>{};
    }
    // Looks at the world's direct children only. The tests take front() as the arrow shot first.
    std::vector<game::Arrow*> arrows() const {
        std::vector<game::Arrow*> out;
        for (eng::Node* c : world->children())
            if (auto* a = dynamic_cast<game::Arrow*>(c)) out.push_back(a);
        return out;
    }
    // Fills both sides of the equipment: the fields that the attack and the range read, and the
    // models in the hands through _equip_weapon(). It overwrites whatever was held, so a test can
    // call it again to start from a fresh stack.
    void hold_bow_and_arrows(int64_t arrows) {
        p->equip_right = Player::W::BOW;
        p->equip_right_stats = game::item_db::gen_item_stats("bow", 1);
        p->_equip_weapon("right", "bow");
        p->equip_left = Player::W::ARROWS;
        p->equip_left_stats = game::item_db::gen_item_stats("arrows", 1);
        p->equip_left_count = arrows;
        p->_equip_weapon("left", "arrows");
    }
};

TEST_F(PlayerAttack, ASwingHitsWhatTheBoxInFrontOfTheHeroReaches) {
    // The box: 1.4 wide, from 0.3 to 1.7 above the ground, 0.2 behind to reach + 0.2 ahead;
    // the targets' bodies are 0.35 thick, so they count from that far beyond.
    struct Row {
        const char* what;
        glm::vec3 at;
        double reach;
        bool hit;
    };
    // The rows sit on either side of each edge. With a reach of 1.6 the box ends at 1.8, and 0.35
    // for the body makes 2.15: 2.1 is hit, 2.2 is not. Behind, 0.2 + 0.35 = 0.55 parts -0.5 from
    // -0.6. At the side, half the width plus the body is 0.7 + 0.35 = 1.05, which parts 1.0 from
    // 1.1.
    const std::vector<Row> rows = {
        {"0.7 ahead", {0.0f, 0.0f, 0.7f}, 1.6, true},
        {"touching the far end", {0.0f, 0.0f, 2.1f}, 1.6, true},
        {"past the far end", {0.0f, 0.0f, 2.2f}, 1.6, false},
        {"a longer reach", {0.0f, 0.0f, 3.3f}, 3.0, true},
        {"just behind", {0.0f, 0.0f, -0.5f}, 1.6, true},
        {"further behind", {0.0f, 0.0f, -0.6f}, 1.6, false},
        {"beside the box", {1.1f, 0.0f, 0.8f}, 1.6, false},
        {"at its side", {1.0f, 0.0f, 0.8f}, 1.6, true},
        {"on a ledge above it", {0.0f, 1.75f, 0.8f}, 1.6, false},
        {"in a pit below it", {0.0f, -1.55f, 0.8f}, 1.6, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        p->melee_range = r.reach;
        TestUnit* target = enemy(r.at);
        step();
        // Called directly, without the attack's cooldown or animation, so only the box decides the
        // result.
        p->_do_melee_damage("right");
        EXPECT_EQ(target->hp_now < 1000.0, r.hit);
        if (r.hit) {
            EXPECT_DOUBLE_EQ(target->hp_now, 900.0);
        }
        // Taken out so that the next row's swing meets its own target alone.
        world->remove_child(target);
    }
}

TEST_F(PlayerAttack, StealthedTargetsFriendsAndThingsThatCannotBeHurtAreLeftAlone) {
    TestUnit* hidden = enemy({0.0f, 0.0f, 0.8f});
    // All of these stand well inside the box, so only what they are can keep them from harm.
    hidden->stealthed = true;
    TestUnit* friendly = spawn_unit(UnitKind::Character, {0.5f, 0.0f, 0.8f});
    friendly->citizen = true;
    TestUnit* pet = spawn_unit(UnitKind::Pet, {-0.5f, 0.0f, 0.8f});
    // Having the hero as its owner puts the pet on the hero's side.
    pet->owner = eng::NodeRef<>(p);
    // A body without health standing within the swing: the attack has to pass over a hit that is
    // no unit.
    auto* wall = world->make_child<eng::StaticBody3D>("Crate");
    wall->set_collision_layer(2);
    wall->make_child<eng::CollisionShape3D>(eng::Shape::box({0.5f, 0.5f, 0.5f}));
    wall->set_position({0.0f, 1.0f, 1.2f});
    step();
    p->_do_melee_damage("right");
    EXPECT_DOUBLE_EQ(hidden->hp_now, 1000.0);
    EXPECT_TRUE(hidden->stealthed) << "a stealthed target is not hit and stays stealthed";
    // These two were not made by enemy(), so they keep the unit's own 100 health.
    EXPECT_DOUBLE_EQ(friendly->hp_now, 100.0);
    EXPECT_DOUBLE_EQ(pet->hp_now, 100.0);
}

TEST_F(PlayerAttack, OneSwingHitsEveryEnemyInTheBoxAndLifestealTakesWhatTheyReallyLost) {
    TestUnit* shielded = enemy({-0.4f, 0.0f, 0.8f});
    shielded->shield = 50.0;
    TestUnit* bare = enemy({0.4f, 0.0f, 0.8f});
    TestUnit* walled = enemy({0.0f, 0.0f, 1.4f});
    walled->shield = 500.0;
    p->_base_stats.set("lifesteal", 0.2);
    // Starts low, so that the healing is not cut off at the maximum.
    p->_hp = 50.0;
    step();
    p->_do_melee_damage("right");
    // Of a blow of 100 the shield of 50 leaves 50, the bare target loses all 100 and the walled
    // one nothing. That is 150 lost, and a lifesteal of 0.2 gives back 30.
    EXPECT_DOUBLE_EQ(shielded->hp_now, 950.0);
    EXPECT_DOUBLE_EQ(bare->hp_now, 900.0);
    EXPECT_DOUBLE_EQ(walled->hp_now, 1000.0);
    EXPECT_DOUBLE_EQ(p->_hp, 50.0 + 0.2 * 150.0) << "healed once, from the sum of what was lost";
    const std::vector<std::string> texts = floating_texts();
    // Healing target by target would show "+10" and "+20" instead of a single "+30".
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "+30"), 1);
    EXPECT_EQ(p->_total_stat("lifesteal"), 0.2);

    // A swing that only meets shields heals nothing.
    world->remove_child(shielded);
    world->remove_child(bare);
    // Only the walled target is left. Its shield of 500 has taken 100 and takes another 100 now,
    // so no health is lost and the hero stays at 80.
    p->_do_melee_damage("right");
    EXPECT_DOUBLE_EQ(p->_hp, 80.0);
}

TEST_F(PlayerAttack, EachTargetGetsItsOwnProcAndPoisonRoll) {
    // The test relies on this being the shared table and not a copy: the two skills added here
    // must be found when the hero's skills are looked up.
    eng::Dict table = game::skill_db::load_skills_config();
    // A chance of 1.0 takes the luck out of the roll, so the outcome is the same on every run.
    table.set("sure_proc", eng::Dict{{"passive", true}, {"proc_chance", 1.0}, {"proc_multiplier", 2.0}, {"proc_stun", 1.0}});
    table.set("sure_poison", eng::Dict{{"passive", true}, {"poison_chance", 1.0}});
    p->_learned_skills = eng::Array{"sure_proc", "sure_poison"};
    // The learned skills were written straight to the field, so what is derived from them has to
    // be rebuilt before the swing.
    p->_refresh_skill_repo();
    TestUnit* a = enemy({-0.4f, 0.0f, 0.8f});
    TestUnit* b = enemy({0.4f, 0.0f, 0.8f});
    TestUnit* shielded = enemy({0.0f, 0.0f, 1.5f});
    shielded->shield = 1000.0;
    step();
    p->_do_melee_damage("right");
    // Both bare targets must show the whole effect. A single roll spent on the first one hit would
    // leave the other at 900 or without poison.
    for (TestUnit* u : {a, b}) {
        EXPECT_DOUBLE_EQ(u->hp_now, 800.0) << "a heavier blow of twice the damage";
        EXPECT_DOUBLE_EQ(u->stun, 1.0);
        EXPECT_TRUE(game::poison::is_poisoned(u));
    }
    EXPECT_FALSE(game::poison::is_poisoned(shielded)) << "no poison roll for a hit that cost nothing";
    EXPECT_DOUBLE_EQ(shielded->stun, 1.0) << "the proc's stun comes before the damage";
}

TEST_F(PlayerAttack, TheCooldownFollowsTheAttackSpeedAndAnAttackEndsStealthWithAWord) {
    struct Row {
        double attack_speed, cooldown;
    };
    // The values fit 0.5 / (1 + attack_speed) with the divisor held at 0.2 or above. A speed of 1
    // gives 0.5 / 2 = 0.25; -0.95 would give 0.5 / 0.05 = 10 but stops at 0.5 / 0.2 = 2.5. The
    // limit also covers -5, where the divisor would be negative.
    for (const Row& r : std::vector<Row>{{0.0, 0.5}, {1.0, 0.25}, {-0.95, 2.5}, {-5.0, 2.5}}) {
        SCOPED_TRACE(r.attack_speed);
        p->_base_stats.set("attack_speed", r.attack_speed);
        p->_attack();
        EXPECT_DOUBLE_EQ(p->_cooldown, r.cooldown);
    }
    // Emptied first, so that an older message cannot be taken for one from the attack.
    p->_toast_label->set_text("");
    p->_attack();
    EXPECT_EQ(toast(), "") << "nothing to say without stealth";
    p->_apply_stealth(30.0);
    p->_attack();
    EXPECT_FALSE(p->is_stealthed());
    EXPECT_EQ(toast(), "主动攻击，潜行解除");
    EXPECT_TRUE(p->_attacking);
    EXPECT_EQ(p->_current_anim, "attack-melee-right");
}

TEST_F(PlayerAttack, WithoutAnAttackClipTheAttackEndsWithItsCooldown) {
    // A model that has idle and walk but no attack clips.
    eng::AnimationPlayer* anim = p->_anim.get();
    ASSERT_NE(anim, nullptr);
    // Gathers every clip that is neither an attack nor a shot, then puts this one library in place
    // of each of the model's own, so no attack clip is left under any library name.
    auto kept = std::make_shared<eng::AnimationLibrary>();
    for (const std::string& name : anim->get_animation_list())
        if (name.find("attack") == std::string::npos && name.find("shoot") == std::string::npos)
            kept->add_animation(name, anim->get_animation(name));
    for (const std::string& lib : anim->get_animation_library_list()) anim->add_animation_library(lib, kept);
    ASSERT_FALSE(anim->has_animation("attack-melee-right"));

    p->_attack();
    EXPECT_TRUE(p->_attacking);
    // Without a clip there is no end of an animation to wait for, so the cooldown of 0.5 s has to
    // end the attack: at 0.45 s it still runs, at 0.55 s it is over.
    run_for(0.45);
    EXPECT_TRUE(p->_attacking);
    run_for(0.1);
    EXPECT_FALSE(p->_attacking);
    EXPECT_EQ(p->_current_anim, "idle") << "the hero stands idle again";
    // Walking shows that the hero is not held in the attack state once it has ended.
    p->touch_move = {0.0f, -1.0f};
    step();
    EXPECT_EQ(p->_current_anim, "walk");
}

TEST_F(PlayerAttack, ABowShootsTheHeldArrowsUntilTheHandIsEmptyThenIsSwung) {
    hold_bow_and_arrows(3);
    ASSERT_EQ(game::item_db::get_equip_anim("bow"), "shoot");
    ASSERT_EQ(p->_attach_left->child_count(), 1);
    int changes = 0;
    p->inventory_changed.connect([&] { ++changes; });
    // Read before the first shot: the third arrow empties the left hand and clears its stats,
    // while the first arrow must carry the values of the moment it was shot.
    const double damage = 25.0 + p->_total_attack();
    const double range = 10.0 + p->_total_stat("range");
    for (int shot = 1; shot <= 3; ++shot) {
        SCOPED_TRACE(shot);
        // No frame runs inside the loop, so the earlier arrows are still in the world and their
        // number equals the shots fired.
        p->_attack();
        EXPECT_EQ(arrows().size(), size_t(shot));
        EXPECT_EQ(changes, shot);
    }
    EXPECT_EQ(p->equip_left, Player::W::NONE) << "the third arrow empties the hand";
    EXPECT_TRUE(p->equip_left_stats.empty());
    // An empty hand goes back to a count of 1 and not 0, so the count alone does not tell whether
    // something is held; equip_left does.
    EXPECT_EQ(p->equip_left_count, 1);
    // The fields change within the attack, the model is gone after the next frame.
    step();
    EXPECT_EQ(p->_attach_left->child_count(), 0) << "and its model goes";

    // Out of arrows the hero fights on with the bow in hand, as with any other weapon.
    TestUnit* near = enemy({0.0f, 0.0f, 0.7f});
    // Cleared so that the check below sees the animation started by this attack and not one left
    // from the shots.
    p->_current_anim.clear();
    p->_attack();
    EXPECT_EQ(arrows().size(), 3u) << "a bow without arrows shoots nothing";
    EXPECT_LT(near->hp_now, 1000.0) << "but its swing hits what stands in front";
    EXPECT_EQ(p->_current_anim, "attack-melee-right");
    EXPECT_DOUBLE_EQ(p->_cooldown, 0.5);

    // The arrows fly from 0.6 ahead and 1 up with the hero's damage and reach.
    game::Arrow* first = arrows().front();
    EXPECT_NEAR(first->direction().z, 1.0f, 1e-5f);
    EXPECT_DOUBLE_EQ(first->damage(), damage);
    EXPECT_DOUBLE_EQ(first->max_distance(), range);
    EXPECT_EQ(first->shooter(), p);
}

TEST_F(PlayerAttack, AnAttackRequestWaitsForTheCooldownAndIsIgnoredBehindAScreenOrWhenDead) {
    struct Row {
        const char* what;
        std::function<void()> arrange;
        bool attacks;
    };
    // Each row arranges one state on top of the clean one made in the loop. The backpack alone
    // blocks the attack, but not while the world map is open as well.
    const std::vector<Row> rows = {
        {"ready", [] {}, true},
        {"cooling down", [&] { p->_cooldown = 0.1; }, false},
        {"behind the backpack", [&] { p->_inv_open = true; }, false},
        {"with the world map over the backpack", [&] { p->_inv_open = p->_world_map_open = true; }, true},
        {"dead", [&] { p->_dead = true; }, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        p->_cooldown = 0.0;
        // The rows leave their flags behind, so they are all cleared before the next one is
        // arranged.
        p->_inv_open = p->_world_map_open = p->_dead = false;
        p->_attacking = false;
        r.arrange();
        // Read after arrange(), so the row that is cooling down expects its 0.1 back unchanged: a
        // refused request must not restart the cooldown.
        const double cooldown = p->_cooldown;
        p->request_attack();
        EXPECT_EQ(p->_attacking, r.attacks);
        if (r.attacks) EXPECT_DOUBLE_EQ(p->_cooldown, 0.5);
        else EXPECT_DOUBLE_EQ(p->_cooldown, cooldown);
    }
    // The last row leaves the hero dead; the fixture gets back one that is alive with no screen
    // open.
    p->_inv_open = p->_world_map_open = p->_dead = false;
}

TEST_F(PlayerAttack, AutomaticCombatReachesTenMetresPlusRangeOnlyWithABowAndArrowsHeld) {
    p->melee_range = 0.3;
    // Makes sure that the total, with anything other stats add, is below the floor; otherwise the
    // next line would not test the floor.
    ASSERT_LT(p->_total_stat("melee_range"), 0.8);
    EXPECT_DOUBLE_EQ(p->auto_basic_attack_range(), 0.8) << "never shorter than 0.8";
    p->melee_range = 1.6;
    EXPECT_DOUBLE_EQ(p->auto_basic_attack_range(), p->_total_stat("melee_range"));
    EXPECT_EQ(p->_held_arrows(), 0);

    hold_bow_and_arrows(2);
    EXPECT_EQ(p->_held_arrows(), 2);
    EXPECT_DOUBLE_EQ(p->auto_basic_attack_range(), 10.0 + p->_total_stat("range"));
    // A second stack in the other hand counts too, but the bow then has no hand.
    p->equip_right = Player::W::ARROWS;
    p->equip_right_stats = game::item_db::gen_item_stats("arrows", 1);
    p->equip_right_count = 4;
    EXPECT_EQ(p->_held_arrows(), 6);
    EXPECT_DOUBLE_EQ(p->auto_basic_attack_range(), p->_total_stat("melee_range"));

    // Puts the bow back in the right hand in place of the second stack, so the single arrow on the
    // left is the last one.
    hold_bow_and_arrows(1);
    p->_attack();
    EXPECT_EQ(p->_held_arrows(), 0) << "the last arrow is gone";
    EXPECT_DOUBLE_EQ(p->auto_basic_attack_range(), p->_total_stat("melee_range"))
        << "an empty bow hand reaches as far as a swing";
}

TEST_F(PlayerAttack, AnArrowFliesAtTheLockTargetBehindTheHero) {
    hold_bow_and_arrows(5);
    // The hero faces +z and the target is straight behind, so an arrow that followed the facing
    // would fly the other way.
    TestUnit* target = enemy({0.0f, 0.0f, -6.0f});
    game::settings::set_lock_aim(true);
    // Set directly, so the test does not depend on how a lock is taken.
    p->_lock_target = target;
    p->_attack();
    ASSERT_EQ(arrows().size(), 1u);
    game::Arrow* arrow = arrows().front();
    EXPECT_NEAR(arrow->direction().z, -1.0f, 1e-5f);
    // The starting point turns with the shot: 0.6 towards the target, so at z -0.6, and 1 up.
    EXPECT_NEAR(glm::distance(arrow->global_position(), glm::vec3(0.0f, 1.0f, -0.6f)), 0.0f, 1e-4f);
    // Time enough for the 5.4 m between the starting point and the target.
    run_for(0.5);
    EXPECT_LT(target->hp_now, 1000.0) << "and hits it";
    EXPECT_TRUE(arrows().empty());
    // The setting does not belong to this hero, so it is switched off again for the tests that
    // follow.
    game::settings::set_lock_aim(false);
}

// An arrow that cannot be made is not spent: neither when the scene is missing at start-up
// (reported once, however many heroes start) nor when it stops loading later.
TEST_F(PlayerAttack, AnArrowThatCannotBeMadeStaysInTheHand) {
    // Capturing starts before the heroes do, since the report comes at their start and only once.
    eng::log::Capture log;
    for (int hero = 0; hero < 2; ++hero) {
        auto body = std::make_unique<Player>();
        // Set before the hero enters the world, because the path is checked as it starts.
        body->arrow_scene = "scenes/NoSuchArrow";
        Player* other = world->add_child(std::move(body));
        // The path that failed is not kept.
        EXPECT_TRUE(other->_arrow_scene.empty());
        other->queue_free();
        step();
    }
    int reports = 0;
    for (const eng::log::Line& line : log.lines()) reports += line.text.find("scenes/NoSuchArrow") != std::string::npos;
    EXPECT_EQ(reports, 1) << "the missing path is reported once";

    hold_bow_and_arrows(3);
    for (const char* scene : {"", "scenes/NoSuchArrow"}) {
        SCOPED_TRACE(scene);
        // Written past the check at start-up, so the failure is met by the shot itself. The
        // cooldown and the attack flag are cleared so that the second scene starts like the first.
        p->_arrow_scene = scene;
        p->_cooldown = 0.0;
        p->_attacking = false;
        p->_attack();
        EXPECT_TRUE(arrows().empty());
        EXPECT_EQ(p->equip_left, Player::W::ARROWS);
        EXPECT_EQ(p->equip_left_count, 3);
    }
}

TEST_F(PlayerAttack, PickupsCountStackablesJoinTheirStackAndReportWhatCameIn) {
    struct Row {
        const char* type;
        int64_t amount;
        int64_t slot, count;
        std::string toast, line;
    };
    // The slot and count are those after the pickup: potions 1 + 3 = 4 in slot 0, one sword in
    // slot 1 although 4 were offered, arrows 5 + 3 = 8 in slot 2. The rows build on each other, so
    // their order matters.
    const std::vector<Row> rows = {
        {"potion", 1, 0, 1, "捡起 1 红药水", "获得 红药水 ×1"},
        {"potion", 3, 0, 4, "捡起 3 红药水", "获得 红药水 ×3"},
        {"sword", 4, 1, 1, "捡起 铁剑", "获得 铁剑"},
        {"arrows", 5, 2, 5, "捡起 5 箭矢", "获得 箭矢 ×5"},
        {"arrows", 3, 2, 8, "捡起 3 箭矢", "获得 箭矢 ×3"},
    };
    // Cleared and then resized, so that every slot is empty and the first new item goes to slot 0.
    p->inventory.clear();
    p->inventory.resize(Player::INVENTORY_SIZE);
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.type) + " ×" + std::to_string(r.amount));
        EXPECT_TRUE(p->pickup(r.type, r.amount, game::item_db::gen_item_stats(r.type, 1)));
        const eng::Dict slot = p->inventory[r.slot].as_dict();
        EXPECT_EQ(eng::text(slot, "type"), r.type);
        EXPECT_EQ(eng::whole(slot, "count"), r.count);
        EXPECT_EQ(toast(), r.toast);
        EXPECT_EQ(log_lines().back(), r.line);
        EXPECT_TRUE(game::codex_state::equipment_discovered(r.type));
    }
    EXPECT_TRUE(p->pickup("potion"));
    EXPECT_EQ(eng::whole(p->inventory[0].as_dict(), "count"), 5) << "no amount: one";
    EXPECT_TRUE(p->inventory[3].is_null()) << "one sword of four, nothing else";

    // Counts below one add nothing of a stackable kind; a single item is one whatever it says
    // (a ground pickup of a sword with amount 0 must still be taken).
    const eng::Array before = p->inventory.duplicate(true);
    // INT64_MIN has no positive counterpart, so an amount that was negated or reduced before being
    // checked would overflow.
    for (const int64_t bad : std::vector<int64_t>{0, -3, INT64_MIN}) {
        // One kind for each destination: potions go to the backpack, wooden walls to the building
        // bag.
        for (const char* type : {"potion", "wall_wood"}) {
            SCOPED_TRACE(std::string(type) + " " + std::to_string(bad));
            EXPECT_FALSE(p->pickup(type, bad, eng::Dict()));
        }
    }
    EXPECT_EQ(p->inventory, before);
    EXPECT_EQ(game::build_state_ref::get_state(&tree).bag_count("wall_wood"), 0);
    for (const int64_t odd : std::vector<int64_t>{0, -3, INT64_MIN}) {
        SCOPED_TRACE("sword " + std::to_string(odd));
        const int64_t swords = swords_held();
        EXPECT_TRUE(p->pickup("sword", odd, game::item_db::gen_item_stats("sword", 1)));
        EXPECT_EQ(swords_held(), swords + 1);
        EXPECT_EQ(toast(), "捡起 铁剑");
    }
}

TEST_F(PlayerAttack, AFullBackpackOrBuildingBagLeavesThePickupOnTheGround) {
    // Each slot gets a record of its own, and none holds a potion or a sword that a pickup could
    // join.
    for (int64_t i = 0; i < p->inventory.size(); ++i)
        p->inventory[i] = eng::Dict{{"type", "hat"}, {"stats", eng::Dict()}, {"count", 1}, {"locked", false}};
    auto* lying = world->make_child<game::Pickup>();
    lying->pickup_type = "sword";
    lying->set_global_position({0.0f, 0.0f, 0.0f});
    // The pickup lies where the hero stands, so the frames give it the chance to offer its item;
    // refused, it must not count as taken.
    step(3);
    EXPECT_FALSE(lying->taken());
    EXPECT_EQ(toast(), "背包已满");
    EXPECT_FALSE(p->pickup("potion", 2, eng::Dict()));

    // Into the building bag; a full bag turns a new kind away.
    game::BuildState& town = game::build_state_ref::get_state(&tree);
    EXPECT_TRUE(p->pickup("wall_wood", 3, eng::Dict()));
    EXPECT_EQ(town.bag_count("wall_wood"), 3);
    EXPECT_EQ(toast(), "捡起建造物 木栅栏 ×3");
    EXPECT_EQ(log_lines().back(), "获得建造物 木栅栏 ×3");
    // The capacity counts kinds and not pieces. Wooden walls fill the only place, so stone is
    // refused, while one more wooden wall still fits and makes 3 + 1 = 4.
    town.bag_capacity = 1;
    EXPECT_FALSE(p->pickup("wall_stone", 1, eng::Dict()));
    EXPECT_EQ(toast(), "建造背包已满");
    EXPECT_TRUE(p->pickup("wall_wood", 1, eng::Dict())) << "a kind already held always fits";
    EXPECT_EQ(town.bag_count("wall_wood"), 4);
}

TEST_F(PlayerAttack, AGroundPickupHandsItsItemToTheHeroWhoWalksIn) {
    p->inventory.clear();
    p->inventory.resize(Player::INVENTORY_SIZE);
    auto* lying = world->make_child<game::Pickup>();
    lying->pickup_type = "potion";
    lying->amount = 3;
    lying->equip_stats = game::item_db::gen_item_stats("potion", 1);
    lying->set_global_position({0.0f, 0.0f, 0.0f});
    // The reference turns null once the node is freed; the plain pointer must not be used after
    // the frames below.
    const eng::NodeRef<game::Pickup> ref(lying);
    step(3);
    EXPECT_EQ(ref.get(), nullptr) << "taken and gone";
    EXPECT_EQ(eng::whole(p->inventory[0].as_dict(), "count"), 3);
}

TEST_F(PlayerAttack, AnItemIsLockedByItsRecordOrByItsStats) {
    struct Row {
        eng::Var it;
        bool locked;
    };
    // Either place is enough to lock an item, and only a true boolean counts: the text "yes" does
    // not. An empty slot, or a value that is no record, is not locked.
    const std::vector<Row> rows = {
        {eng::Var(), false},
        {eng::Var("sword"), false},
        {eng::Dict{{"type", "sword"}, {"locked", true}}, true},
        {eng::Dict{{"type", "sword"}, {"stats", eng::Dict{{"locked", true}}}}, true},
        {eng::Dict{{"type", "sword"}, {"locked", "yes"}}, false},
        {eng::Dict{{"type", "sword"}, {"stats", eng::Dict{{"locked", false}}}, {"locked", false}}, false},
    };
    for (const Row& r : rows) EXPECT_EQ(Player::_item_locked(r.it), r.locked) << r.it;
}

}  // namespace
