// The player record: every key written in the game's order, a rich state that survives five
// scene changes, and tampered records that restore clamped without a crash.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/json.h"
#include "game/base/game_state.h"
#include "game/combat/level_system.h"
#include "game/items/forge_system.h"
#include "game/items/item_db.h"
#include "support/player_fixture.h"

namespace {

using game::Player;

// Checks that a hero's saved record and the body restored from it agree. The tests read a record
// with collect_save_state, change the body or the record, hand it to a fresh body through
// apply_saved_state and compare the fields or a second record. The second argument of
// apply_saved_state decides whether the saved spot is used: scene changes pass false and keep the
// arrival point, while continuing a game leaves it out. This list is compared as an ordered
// sequence, so a key that is added, dropped or moved in the record has to change here too.
const std::vector<std::string> RECORD_KEYS = {
    "level", "exp", "hp", "mana", "attack_speed", "player_name", "position", "facing_yaw", "equip", "inventory",
    "inventory_capacity", "ad_slots_unlocked", "passive_equipped", "passive_ad_unlocked", "passive_scroll_expand",
    "gold", "shop_bought", "shop_bought_weekly", "used_static_codes", "delivered_gift_ids", "vip", "learned_skills", "birth_random_skills",
    "quick_bindings", "pet_warehouse", "active_pet", "pet_slots", "pet_slot_count", "pet_recalled", "pet_capacity",
    "pet_storage_capacity", "pet_storage", "auto_combat", "revive_in_place_cd", "skill_cooldowns", "item_cooldowns",
    "return_scene", "return_pos", "city_registered", "char_swap_left", "char_swap_ad_used",
};

class PlayerRecord : public testing_support::PlayerTest {
protected:
    /// A new scene with a new body of the same hero, given the last save as a scene change
    /// gives it; `saved` receives the player record that save wrote.
    Player* next_scene(Player* old, eng::Dict& saved, const std::string& hero = "male_a") {
        // The save comes first because take_transition_save hands over what it wrote. The step
        // after queue_free lets the old body go before the new world opens, so the new body takes
        // everything from the transition and nothing from its predecessor.
        EXPECT_TRUE(old->save_now());
        const eng::Dict transition = game::game_state::take_transition_save();
        saved = eng::dict_of(transition, "player");
        old->queue_free();
        step();
        open_world();
        Player* body = spawn(hero, {5.0f, 0.0f, 5.0f});
        body->apply_saved_state(transition, false);
        return body;
    }
    // Generated stats form the base and the extra keys are merged over them, so a caller can pin
    // one value such as enh or locked and leave the rest to the generator.
    static eng::Dict stats_of(const char* type, eng::Dict extra = eng::Dict()) {
        eng::Dict s = game::item_db::gen_item_stats(type, 5);
        s.merge(extra, true);
        return s;
    }
    /// The body's record without the two keys a scene change gives anew.
    static eng::Dict kept_part(Player* p) {
        // Works on the collected record, not on the body. A new body stands at its arrival point,
        // so these two keys would differ from the first snapshot even after a perfect restore.
        eng::Dict r = p->collect_save_state();
        r.erase("position");
        r.erase("facing_yaw");
        return r;
    }
    // Keeps the order in which the dictionary yields its keys. Comparing the result with a vector
    // therefore checks order, missing keys and surplus keys at once.
    static std::vector<std::string> keys_of(const eng::Dict& d) {
        std::vector<std::string> out;
        for (const eng::Var& k : d.keys()) out.push_back(k.as_text());
        return out;
    }
};

TEST_F(PlayerRecord, TheRecordHoldsEveryKeyInOrderAndANewGamesRightHandIsNull) {
    Player* p = spawn("female_c", {1.5f, 0.0f, -2.0f});
    const eng::Dict r = p->collect_save_state();
    EXPECT_EQ(keys_of(r), RECORD_KEYS);
    // An empty hand is saved as a null under its key; the key itself stays, as the next check on
    // the six equip keys shows.
    EXPECT_TRUE(eng::dict_of(r, "equip").get("right").is_null());
    EXPECT_EQ(keys_of(eng::dict_of(r, "equip")), (std::vector<std::string>{"right", "left", "boots", "hat", "armor", "accessory"}));
    // Exact equality works here because 1.5 and -2.0 have exact float forms and lose nothing when
    // widened to double.
    EXPECT_EQ(eng::array_of(r, "position"), (eng::Array{1.5, 0.0, -2.0}));
    EXPECT_EQ(eng::array_of(r, "inventory").size(), 24);
    // The stats are compared with those on the body itself, so the test does not depend on what
    // was generated for the staff.
    EXPECT_EQ(eng::array_of(r, "inventory")[0], (eng::Dict{{"type", "staff"},
                                                          {"stats", p->inventory[0].as_dict().get("stats")},
                                                          {"count", 1},
                                                          {"locked", false}}));
    // Empty slots are written as nulls up to the capacity of 24, so an entry's index in the record
    // is its slot number.
    EXPECT_TRUE(eng::array_of(r, "inventory")[23].is_null());
    EXPECT_TRUE(r.get("passive_equipped").is_null());
    EXPECT_EQ(eng::array_of(r, "quick_bindings").size(), 9);

    // An override counts only when it is finite; the record is plain JSON.
    const double inf = std::numeric_limits<double>::infinity();
    // The override replaces the body's own position in the record. With an infinite x in the next
    // check the whole override is dropped, and the record shows 1.5, 0, -2 again, not a mix of
    // both.
    EXPECT_EQ(eng::array_of(p->collect_save_state(glm::vec3(9.0f, 0.0f, 1.0f)), "position"), (eng::Array{9.0, 0.0, 1.0}));
    EXPECT_EQ(eng::array_of(p->collect_save_state(glm::vec3(float(inf), 0.0f, 1.0f)), "position"), (eng::Array{1.5, 0.0, -2.0}));
    EXPECT_TRUE(eng::json::parse_or_null(eng::json::print(r)).is_dict());
}

TEST_F(PlayerRecord, ARichStateSurvivesFiveSceneChangesAndItsGearIsWornAgain) {
    Player* p = spawn("male_a");
    p->level = 4;
    // Growth is refreshed right after the level is set, before anything below reads totals that
    // depend on it, such as the maximum health.
    p->_refresh_growth();
    p->_exp = 30;
    p->player_name = "夜行者";
    p->attack_speed = 0.25;
    p->gold = 250;
    p->vip = true;
    p->equip_right = Player::W::SWORD;
    // The value 7 for enh has to come through all the saves: the glow shell looked up at the end
    // of the test hangs on the sword worn by the last body.
    p->equip_right_stats = stats_of("sword", {{"enh", 7}});
    p->equip_left = Player::W::ARROWS;
    p->equip_left_stats = stats_of("arrows");
    p->equip_left_count = 37;
    p->equip_hat_stats = stats_of("helmet_golden", {{"locked", true}});
    p->equip_armor_stats = stats_of("armor_golden");
    p->equip_boots_stats = stats_of("boots_golden");
    p->equip_accessory_stats = stats_of("necklace");
    // The lock is written twice, in the stats and in the slot entry. The end of the test reads it
    // back from the stats.
    p->inventory[5] = eng::Dict{{"type", "bow"}, {"stats", stats_of("bow", {{"locked", true}})}, {"count", 1}, {"locked", true}};
    p->inventory[6] = eng::Dict{{"type", "potion"}, {"stats", stats_of("potion")}, {"count", 9}, {"locked", false}};
    // The skill is learned, and the repository refreshed, before the loadout names it. A restore
    // blanks equipped names it does not accept, so a loadout without its learned skill could not
    // be expected to come back.
    p->_learned_skills.push_back("glass_cow");
    p->passive_ad_unlocked = 2;
    p->passive_scroll_expand = 1;
    p->_refresh_skill_repo();
    eng::Array loadout;
    // Fifteen slots are 12 basic ones, 2 from passive_ad_unlocked and 1 from
    // passive_scroll_expand. The skill sits at index 3 between blanks, so a restore that closed
    // the gaps would be noticed.
    for (int i = 0; i < 15; ++i) loadout.push_back(i == 3 ? "glass_cow" : "");
    p->set_passive_equipped(loadout);
    p->_on_inventory_changed();
    // Set only after gear and loadout are in place, since both feed the total. On restore, health
    // capped before the passive is back would end below this value, which the check on _hp after
    // the loop would catch.
    p->_hp = p->_total_max_hp();  // full health with a passive that raises the maximum
    p->_mana = 7.5;
    p->_skill_cooldowns = eng::Dict{{"triple_slash", 2.5}};
    p->_item_cooldowns = eng::Dict{{"potion", 1.25}};
    p->_revive_in_place_cd = 120.0;
    p->bound_return_scene = "scenes/GreenCity";
    p->bound_return_pos = {4.0f, 0.0f, -3.0f};
    p->_city_registered = eng::Array{"scenes/GreenCity"};
    p->shop_bought = eng::Dict{{"smith#0", 3}};
    // The week is the count of whole 604800-second weeks in the current Unix time; 1,300,000
    // seconds, for example, gives 2.15 and is cut to 2. Taking it from the clock makes these
    // counts belong to the present week.
    p->shop_bought_weekly =
        eng::Dict{{"week", int64_t(eng::clock::unix_time() / 604800.0)}, {"counts", eng::Dict{{"smith#1", 2}}}};
    p->used_static_codes = eng::Array{"WELCOME"};
    // The binding names slot 6 and the type potion, matching the stack put into inventory[6]
    // above. Keep the two in step when changing either.
    p->quick_bindings[0] = eng::Dict{{"kind", "item"}, {"slot", 6}, {"type", "potion"}};
    p->quick_bindings[1] = eng::Dict{{"kind", "skill"}, {"id", "triple_slash"}};
    p->_pet_warehouse = eng::Array{eng::Dict{{"uid", "p1"}, {"type", "chicken"}, {"level", 3}}};
    p->pet_capacity = 30;
    p->auto_combat_enabled = true;
    p->auto_combat_config.set("hp_threshold", 45.0);
    p->char_swap_left = 3;
    p->char_swap_ad_used = true;
    const eng::Dict first = kept_part(p);
    // Checked before the loop, so a loadout refused or cut here is reported as a setup failure and
    // not as a loss during a scene change.
    ASSERT_EQ(eng::array_of(first, "passive_equipped").size(), 15);
    ASSERT_TRUE(p->skill_repo().has("full_armament"));  // three golden pieces

    // Each round restores from the save of the body restored before it, so a small loss in one
    // pass adds up. Comparing with the latest save finds a fault of a single restore, and
    // comparing with the first snapshot finds slow drift.
    for (int scene = 1; scene <= 5; ++scene) {
        SCOPED_TRACE(scene);
        eng::Dict saved;
        p = next_scene(p, saved);
        const eng::Dict now = kept_part(p);
        for (const std::string& key : RECORD_KEYS) {
            // Both keys are gone from the trimmed record but still present in the saved one, so
            // comparing them would fail for no reason.
            if (key == "position" || key == "facing_yaw") continue;
            // This holds for the timers as well: the new body's record is collected before that
            // body has run a frame, so its cooldowns still have their saved values.
            EXPECT_EQ(now.get(key), saved.get(key)) << key;
            // Only the timers move between scenes: they ran in the frames the test stepped.
            if (key != "skill_cooldowns" && key != "item_cooldowns" && key != "revive_in_place_cd") {
                EXPECT_EQ(now.get(key), first.get(key)) << key;
            }
        }
        EXPECT_NEAR(p->global_position().x, 5.0f, 1e-4f);  // a scene change keeps the arrival point
        step();
    }
    // The cooldown began at 2.5 seconds. The few frames stepped across five changes may take off
    // less than 0.2, so a larger loss means time was counted that the test did not run.
    EXPECT_GT(eng::num(p->_skill_cooldowns, "triple_slash"), 2.3);

    EXPECT_DOUBLE_EQ(p->_hp, p->_total_max_hp());
    EXPECT_EQ(p->_name_label->text, "Lv.4 夜行者");
    EXPECT_TRUE(game::item_db::is_stats_locked(p->inventory[5].as_dict().get("stats")));
    // Exactly one node per attachment point: gear has to be worn again after a restore, but not a
    // second time on top of itself.
    ASSERT_EQ(p->_attach_right->child_count(), 1);
    EXPECT_NE(p->_attach_right->child(0)->find_child(game::forge_system::GLOW_SHELL_NAME, true), nullptr);
    EXPECT_EQ(p->_attach_head->child_count(), 1);
    EXPECT_EQ(p->_attach_torso->child_count(), 1);
    EXPECT_EQ(p->_attach_neck->child_count(), 1);
}

TEST_F(PlayerRecord, ContinuingPutsTheBodyWhereAndHowItWasSaved) {
    // The second body is spawned without this spot or this facing, so both can only reach it
    // through the record.
    Player* p = spawn("male_a", {7.0f, 0.0f, -4.0f});
    p->set_facing_yaw(1.2);
    const eng::Dict record{{"player", p->collect_save_state()}};
    Player* next = spawn("male_a");
    next->apply_saved_state(record);
    EXPECT_NEAR(next->global_position().x, 7.0f, 1e-4f);
    EXPECT_NEAR(next->global_position().z, -4.0f, 1e-4f);
    EXPECT_NEAR(next->facing_yaw(), 1.2, 1e-5);
}

// A hero saved at no health had died when the game closed: continuing brings it back dead,
// so the death flow takes over, never as a standing body that the first hit kills.
TEST_F(PlayerRecord, AHeroSavedWithoutHealthContinuesDead) {
    Player* fallen = spawn("male_a");
    fallen->take_damage(1e9, nullptr, false);
    ASSERT_TRUE(fallen->is_dead());
    const eng::Dict died_record = fallen->collect_save_state();
    // The fallback of -1 tells a missing key from a saved zero; with a fallback of 0 a record
    // without hp would pass too.
    ASSERT_EQ(eng::num(died_record, "hp", -1.0), 0.0);

    // A null hp in a row means that the key is removed from the record, not that a null is stored
    // under it.
    struct Case {
        const char* what;
        eng::Var hp;
        bool dead;
    } cases[] = {
        {"died and saved", 0.0, true},
        {"a tampered negative", -40.0, true},
        {"a sliver left", 0.4, false},
        {"no hit points saved", eng::Var(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A deep copy for each row, so that the hp set or erased for one case does not leak into
        // the next.
        eng::Dict record = died_record.duplicate(true);
        if (c.hp.is_null()) record.erase("hp");
        else record.set("hp", c.hp);
        Player* next = spawn("male_a");
        int deaths = 0;
        // Connected before the restore because death is announced while the state is being
        // applied; a later connection would count 0.
        next->died.connect([&deaths] { ++deaths; });
        next->apply_saved_state(eng::Dict{{"player", record}});
        EXPECT_EQ(next->is_dead(), c.dead);
        EXPECT_EQ(deaths, c.dead ? 1 : 0);
        // Health of 0.4 must not be rounded down to a death, and a record without the key must
        // still give a living body.
        if (!c.dead) EXPECT_GT(next->hp(), 0.0);
        next->queue_free();
        step();
    }
}

TEST_F(PlayerRecord, TheLearnedSkillsOfTheSaveReplaceEachNewBodysRoll) {
    // A hero whose birth roll always adds one skill of a pool of three.
    Player* p = spawn("male_a");
    // The character data is copied deeply before it is edited, so the pool set here stays out of
    // the data the spawned bodies hold.
    eng::Dict hero = p->_character.duplicate(true);
    hero.set("random_skills", eng::Array{"fireball", "tornado", "ice_cone"});
    hero.set("random_skill_min", 1);
    hero.set("random_skill_max", 1);
    p->apply_character(hero);
    const eng::Array learned = p->_learned_skills.duplicate(true);
    // One skill comes from the pool, since minimum and maximum are both 1, and one the hero has
    // besides.
    ASSERT_EQ(learned.size(), 2);
    eng::Dict record{{"player", p->collect_save_state()}};
    for (int scene = 0; scene < 5; ++scene) {
        Player* next = spawn("male_a");
        // The roll has to come before the restore, which then overwrites it. One round could roll
        // the same skill by chance, so the test repeats it, each time with the record of the body
        // just restored.
        next->apply_character(hero);  // another roll
        next->apply_saved_state(record, false);
        EXPECT_EQ(next->_learned_skills, learned);
        EXPECT_EQ(next->_birth_random_skills, p->_birth_random_skills);
        record = eng::Dict{{"player", next->collect_save_state()}};
    }

    // A record older than the birth list gives no free skill; one without learned skills keeps the roll.
    eng::Dict old = record.get("player").as_dict().duplicate(true);
    // Only the birth list is removed at first, so the learned skills still come from the save
    // while the birth list must end up empty, not filled from the new body's own roll.
    old.erase("birth_random_skills");
    Player* a = spawn("male_a");
    a->apply_saved_state(eng::Dict{{"player", old}}, false);
    EXPECT_EQ(a->_learned_skills, learned);
    EXPECT_TRUE(a->_birth_random_skills.empty());
    old.erase("learned_skills");
    Player* b = spawn("male_a");
    // Taken before the restore: with learned_skills gone from the record as well, this roll is
    // what the body has to keep.
    const eng::Array rolled = b->_learned_skills.duplicate(true);
    b->apply_saved_state(eng::Dict{{"player", old}}, false);
    EXPECT_EQ(b->_learned_skills, rolled);
}

TEST_F(PlayerRecord, LongIdListsAreReadOnceEachIdAtMostOnceKeepingTheNewest) {
    // A tampered save with 200,000 entries per list, every id twice: read in one pass (the
    // benchmark times it), each list cut to what the game keeps, the newest ids kept.
    constexpr int64_t N = 200000;
    // Halving the index gives every number twice in a row: 0, 0, 1, 1 and so on up to 99999. The
    // 200,000 entries therefore hold 100,000 different ids.
    const auto numbered = [](const char* prefix) {
        eng::Array out;
        for (int64_t i = 0; i < N; ++i) out.push_back(prefix + std::to_string(i / 2));
        return out;
    };
    Player* source = spawn("male_a");
    // Starts from a genuine record, so the four long lists are all that is unusual about it.
    eng::Dict record = source->collect_save_state();
    record.set("used_static_codes", numbered("CODE"));
    record.set("delivered_gift_ids", numbered("g"));
    record.set("learned_skills", numbered("skill"));
    record.set("city_registered", numbered("scenes/City"));
    Player* p = spawn("male_a");
    p->apply_saved_state(eng::Dict{{"player", record}}, false);

    // The rows hold references into the body, so it has to stay alive until the loop below is
    // done.
    const struct {
        const eng::Array& list;
        int64_t kept;
        const char* prefix;
    } lists[] = {{p->used_static_codes, 1024, "CODE"},
                 {p->delivered_gift_ids, Player::DELIVERED_GIFT_IDS_KEPT, "g"},
                 {p->_learned_skills, 1024, "skill"},
                 {p->_city_registered, 1024, "scenes/City"}};
    for (const auto& l : lists) {
        SCOPED_TRACE(l.prefix);
        ASSERT_EQ(l.list.size(), l.kept);
        // The kept ids are the tail of the list in their old order. With 1024 kept, 100000 - 1024
        // = 98976, so the codes run from CODE98976 to CODE99999. Cutting before removing
        // duplicates would leave only 512 different ids.
        EXPECT_EQ(l.list[0], eng::Var(l.prefix + std::to_string(N / 2 - l.kept)));
        EXPECT_EQ(l.list[l.kept - 1], eng::Var(l.prefix + std::to_string(N / 2 - 1)));
    }
}

// The inputs are variants because a record may hold text, NaN or nothing where a number belongs;
// the two integers are what the body must end up with.
struct CapacityCase {
    eng::Var capacity, unlocked;
    int64_t usable, ad_unlocked;
};

TEST_F(PlayerRecord, UsableAndLockedBackpackSlotsNeverPassTheCeiling) {
    const double nan = std::nan("");
    // The rows agree with a capacity held between 24 and 216 and an unlocked count held between 0
    // and 21, then raised so that usable slots plus those still locked stay within 216. For 200
    // and 0, at most 16 of the 21 may remain locked, so 5 count as unlocked. For 51 and 21 nothing
    // needs to change.
    const std::vector<CapacityCase> cases = {
        {300, 0, 216, 21}, {200, 0, 200, 5},      {51, 21, 51, 21},      {10, 0, 24, 0},
        {1e12, -3, 216, 21}, {"7", eng::Var(), 24, 0}, {nan, nan, 24, 0}, {eng::Var(), 30, 24, 21},
    };
    for (const CapacityCase& c : cases) {
        SCOPED_TRACE(c.capacity.to_string() + " / " + c.unlocked.to_string());
        Player* p = spawn();
        eng::Array items;
        // 250 entries exceed the largest capacity of 216, so in each row the last usable slot must
        // be filled and the list must be cut.
        for (int i = 0; i < 250; ++i) items.push_back(eng::Dict{{"type", "potion"}, {"count", 1}});
        p->apply_saved_state(eng::Dict{{"player", eng::Dict{{"inventory_capacity", c.capacity},
                                                            {"ad_slots_unlocked", c.unlocked},
                                                            {"inventory", items}}}},
                             false);
        EXPECT_EQ(p->inventory_capacity, c.usable);
        EXPECT_EQ(p->ad_slots_unlocked, c.ad_unlocked);
        EXPECT_EQ(p->inventory.size(), c.usable);
        EXPECT_TRUE(p->inventory[c.usable - 1].is_dict());  // entries beyond the capacity are the ones dropped
    }
}

// The first function edits a genuine record in place, and the second inspects the body restored
// from it after one frame.
struct TamperCase {
    const char* what;
    std::function<void(eng::Dict&)> tamper;
    std::function<void(const Player&)> check;
};

// Each row spoils a fresh record, restores it, steps a frame, checks the body and saves again. The
// second save matters as much as the first check: a bad value that slipped through would otherwise
// be carried from save to save.
TEST_F(PlayerRecord, ATamperedRecordRestoresClampedAndTheNextSaveIsValid) {
    const double nan = std::nan("");
    const std::vector<TamperCase> cases = {
        {"wrong types everywhere",
         [](eng::Dict& r) {
             r.set("level", "abc");
             r.set("exp", eng::Array{1});
             r.set("gold", "many");
             r.set("equip", eng::Array{1, 2});
             r.set("inventory", eng::Dict{{"0", 1}});
             r.set("learned_skills", "fireball");
             r.set("passive_equipped", "yes");
             r.set("skill_cooldowns", eng::Array{3});
             // The text "true" does not count as a true value: the check expects vip to stay off,
             // just as a bare 5 does not switch auto combat on.
             r.set("vip", "true");
             r.set("pet_slots", "u1");
             r.set("auto_combat", 5);
         },
         [](const Player& p) {
             EXPECT_EQ(p.level, 1);
             EXPECT_EQ(p._exp, 0);
             EXPECT_EQ(p.gold, 0);
             EXPECT_EQ(p.equip_right, Player::W::NONE);
             EXPECT_TRUE(p._learned_skills.empty());
             EXPECT_TRUE(p.passive_equipped().is_null());
             EXPECT_TRUE(p._skill_cooldowns.empty());
             EXPECT_FALSE(p.vip);
             // A value that is no list gives the three empty slots back, not an empty array.
             EXPECT_EQ(p.pet_slots, (eng::Array{"", "", ""}));
             EXPECT_FALSE(p.auto_combat_enabled);
         }},
        {"not a number",
         [nan](eng::Dict& r) {
             r.set("hp", nan);
             r.set("mana", nan);
             r.set("exp", nan);
             r.set("attack_speed", nan);
             r.set("position", eng::Array{nan, 0.0, 0.0});
             r.set("facing_yaw", nan);
             r.set("return_scene", "scenes/GreenCity");
             // One bad component spoils the whole point: the expected result is the zero vector,
             // not 1, 0, 2.
             r.set("return_pos", eng::Array{1.0, nan, 2.0});
             r.set("item_cooldowns", eng::Dict{{"potion", nan}, {"bomb", 3.0}});
         },
         [](const Player& p) {
             // NaN health or mana counts as not saved and gives the full amount. That differs from
             // a negative number, which is clamped to zero, as the mana of -50 shows further down.
             EXPECT_DOUBLE_EQ(p._hp, p._total_max_hp());
             EXPECT_DOUBLE_EQ(p._mana, p._total_max_mana());
             EXPECT_EQ(p._exp, 0);
             EXPECT_EQ(p.attack_speed, 0.0);
             EXPECT_TRUE(std::isfinite(p.global_position().x));
             EXPECT_TRUE(std::isfinite(p.facing_yaw()));
             EXPECT_EQ(p.bound_return_pos, glm::vec3(0.0f));
             // Cooldowns are judged entry by entry, so the NaN potion timer goes while the bomb's
             // stays.
             EXPECT_EQ(p._item_cooldowns.keys(), (eng::Array{"bomb"}));
         }},
        {"a level far above the top",
         [](eng::Dict& r) { r.set("level", 1e9); },
         [](const Player& p) { EXPECT_EQ(p.level, game::level_system::max_level()); }},
        {"huge and negative counts and capacities",
         [](eng::Dict& r) {
             r.set("level", -5);
             // 1e30 lies far beyond the int64 range of about 9.2e18, and converting such a double
             // directly is undefined in C++. The restore has to saturate, and the arrow count
             // below is held to the same rule.
             r.set("gold", 1e30);
             r.set("hp", 1e308);
             r.set("mana", -50.0);
             r.set("passive_ad_unlocked", 99);
             r.set("passive_scroll_expand", 1e9);
             r.set("pet_capacity", 0);
             r.set("pet_storage_capacity", 500);
             r.set("pet_slot_count", 9);
             r.set("char_swap_left", -3);
             r.set("revive_in_place_cd", -10.0);
             // Stacks with a count of zero or less become empty slots, but the later entries do
             // not move up: the arrows are still expected at index 2.
             r.set("inventory", eng::Array{eng::Dict{{"type", "potion"}, {"count", -5}},
                                           eng::Dict{{"type", "potion"}, {"count", 0}},
                                           eng::Dict{{"type", "arrows"}, {"count", 1e30}}});
             r.set("equip", eng::Dict{{"left", eng::Dict{{"w", 5}, {"type", "arrows"}, {"count", -4}}}});
         },
         [](const Player& p) {
             EXPECT_EQ(p.level, 1);
             EXPECT_EQ(p.gold, std::numeric_limits<int64_t>::max());
             EXPECT_DOUBLE_EQ(p._hp, p._total_max_hp());
             EXPECT_EQ(p._mana, 0.0);
             EXPECT_EQ(p.passive_ad_unlocked, 8);
             EXPECT_EQ(p.passive_scroll_expand, 100);
             // 12 basic slots, 8 from the clamped ad count and 100 from the clamped scroll count
             // make 120.
             EXPECT_EQ(p.passive_slot_count(), 120);
             EXPECT_EQ(p.pet_capacity, 1);
             EXPECT_EQ(p.pet_storage_capacity, 96);
             EXPECT_EQ(p.pet_slot_count, 3);
             EXPECT_EQ(p.char_swap_left, 0);
             EXPECT_EQ(p._revive_in_place_cd, 0.0);
             EXPECT_TRUE(p.inventory[0].is_null());
             EXPECT_TRUE(p.inventory[1].is_null());
             EXPECT_EQ(eng::whole(p.inventory[2].as_dict(), "count"), std::numeric_limits<int64_t>::max());
             EXPECT_EQ(p.equip_left, Player::W::NONE);  // a stack of no arrows is no item
         }},
        {"unknown ids and a hand kind no hand has",
         [](eng::Dict& r) {
             // The empty text and the number 7 are dropped and the repeated fireball is kept once,
             // yet the unknown name stays in the learned list.
             r.set("learned_skills", eng::Array{"", "fireball", "fireball", 7, "no_such_skill"});
             r.set("passive_equipped", eng::Array{"no_such_skill", 3, "glass_cow"});
             r.set("inventory", eng::Array{eng::Dict{{"type", "no_such_item"}, {"count", 2}}, eng::Dict{{"type", ""}}, 5});
             // The number 42 fits no hand kind, so the type decides and the hand holds a sword.
             // The broken hat, armor and boots entries are each judged separately and do not cost
             // the hero that sword.
             r.set("equip", eng::Dict{{"right", eng::Dict{{"w", 42}, {"type", "sword"}, {"stats", eng::Dict{{"attack", 9}}}}},
                                      {"hat", eng::Dict{{"type", "no_such_hat"}}},
                                      {"armor", "plate"},
                                      {"boots", eng::Dict{{"type", 5}}}});
             // The blanks around the name are trimmed and its 14 characters cut to 12. Each
             // character takes three bytes in UTF-8, so a limit counted in bytes would give a
             // different name or split a character.
             r.set("player_name", "  一二三四五六七八九十甲乙丙丁  ");
         },
         [](const Player& p) {
             EXPECT_EQ(p._learned_skills, (eng::Array{"fireball", "no_such_skill"}));
             // Being in the learned list is not enough: no_such_skill is learned here and still
             // leaves its slot blank. The three entries are padded to the 12 basic slots.
             EXPECT_EQ(p.passive_equipped(), eng::Var(eng::Array{"", "", "", "", "", "", "", "", "", "", "", ""}));
             EXPECT_EQ(eng::text(p.inventory[0].as_dict(), "type"), "no_such_item");
             EXPECT_TRUE(p.inventory[1].is_null());
             EXPECT_TRUE(p.inventory[2].is_null());
             EXPECT_EQ(p.equip_right, Player::W::SWORD);
             EXPECT_EQ(eng::text(p.equip_right_stats, "type"), "sword");  // the slot's type joins its stats
             EXPECT_EQ(eng::text(p.equip_hat_stats, "type"), "no_such_hat");
             EXPECT_TRUE(p.equip_armor_stats.empty());
             EXPECT_TRUE(p.equip_boots_stats.empty());
             EXPECT_EQ(p.player_name, "一二三四五六七八九十甲乙");
         }},
    };
    for (const TamperCase& c : cases) {
        SCOPED_TRACE(c.what);
        Player* source = spawn("male_a");
        eng::Dict record = source->collect_save_state();
        c.tamper(record);
        Player* p = spawn("male_a");
        // The second argument is left out so that the saved position is applied too, which the NaN
        // position row depends on. The broken unique_npc value beside the player must not stop the
        // restore.
        p->apply_saved_state(eng::Dict{{"player", record}, {"unique_npc", "broken"}});
        step();
        c.check(*p);
        const eng::Dict next = p->collect_save_state();
        EXPECT_EQ(keys_of(next), RECORD_KEYS);
        const std::string text = eng::json::print(next);
        // JSON has no NaN, so a printed one would spoil the save. The search covers the whole
        // text, which means an item or skill name containing these letters would fail it too.
        EXPECT_EQ(text.find("nan"), std::string::npos);
        EXPECT_TRUE(eng::json::parse_or_null(text).is_dict());
        source->queue_free();
        p->queue_free();
        step();
    }

    // A record that is no player record changes nothing.
    Player* p = spawn("male_a");
    // Two bad inputs follow, a player entry that is text and a save without one. Both must leave
    // the body's record exactly as it is here, with no reset to defaults.
    const eng::Dict before = p->collect_save_state();
    p->apply_saved_state(eng::Dict{{"player", "x"}});
    p->apply_saved_state(eng::Dict{});
    EXPECT_EQ(p->collect_save_state(), before);
}

}  // namespace
