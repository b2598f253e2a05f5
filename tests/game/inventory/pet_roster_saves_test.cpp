// The roster through the save: a full roster saved mid-fight and restored twice, a
// tampered roster restored sound, and a run killed inside the operations that spend an
// item for an effect: the item is never gone without its effect, nor kept with it.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "engine/core/json.h"
#include "game/base/save_system.h"
#include "game/base/transfer_steps.h"
#include "game/pets/pet.h"
#include "support/inventory_fixture.h"

namespace {

using game::Player;
using testing_support::UnitKind;

// Runs each test on one spawned player with an empty backpack. Saves are taken from the live
// player, passed through their text and applied to a player, so the tests compare what a file
// really carries. The member p is replaced by restore(), so a pet or player pointer taken earlier
// must not be used after it.
class PetRosterSaves : public testing_support::InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        p = spawn();
        step();
        empty_backpack();
    }
    void TearDown() override {
        // The hook is set through a free function and not held by the fixture, so it is cleared
        // here, before the base teardown can run any step that would call it.
        game::transfer_steps::set_hook({});
        InventoryTest::TearDown();
    }
    /// A new body in a new world restored from the saved record (passed through its text).
    void restore(const eng::Dict& saved) {
        // Printing and parsing cuts the record loose from the old player's containers and drops
        // whatever the text cannot carry.
        const eng::Dict record = eng::json::parse_or_null(eng::json::print(saved)).as_dict();
        // queue_free only marks the old player. The step lets it go before another world is
        // opened, and until spawn() below p must not be used.
        p->queue_free();
        step();
        open_world();
        p = spawn();
        p->apply_saved_state(record, false);
        step(2);
    }
    // The cast of a null pointer is null, so a slot without a body gives null. The slot number is
    // not checked here and must be a valid one.
    game::Pet* body(int slot) const { return dynamic_cast<game::Pet*>(p->_active_pets[size_t(slot)].get()); }
    /// Equal key by key, but for the summoned pet's pools, which regenerate between frames.
    static void expect_same_roster(const eng::Dict& a, const eng::Dict& b) {
        // Only the keys of a are walked, which is enough because pet_keys() gives both sides the
        // same eight keys.
        for (const auto& [key, value] : a) {
            // Plain values and the two arrays that hold no dictionaries are compared whole. A list
            // that came back as something else also lands here and fails the comparison.
            if (!value.is_array() || !b.get(key).is_array() || key.as_text() == "pet_slots" ||
                key.as_text() == "pet_recalled") {
                if (key.as_text() == "active_pet") continue;
                EXPECT_EQ(b.get(key), value) << key.as_text();
                continue;
            }
            const eng::Array x = value.as_array(), y = b.get(key).as_array();
            // A failed ASSERT leaves only this helper, not the test. It must stand before the
            // loop, which reads y at the indices of x.
            ASSERT_EQ(x.size(), y.size()) << key.as_text();
            for (int64_t i = 0; i < x.size(); ++i) {
                const eng::Dict ex = x[i].as_dict(), ey = y[i].as_dict();
                // The loop below sees only the fields of ex, so a field added by the restore would
                // pass unnoticed without this check.
                EXPECT_EQ(ex.keys(), ey.keys()) << key.as_text() << " " << i;
                for (const auto& [k, v] : ex) {
                    if (k.as_text() == "mana" || k.as_text() == "hp")
                        EXPECT_NEAR(eng::num(ey, k), v.as_real(), 1.0) << key.as_text() << " " << i << " " << k.as_text();
                    else
                        EXPECT_TRUE(ey.get(k) == v) << key.as_text() << " " << i << " " << k.as_text();
                }
            }
        }
    }
    static eng::Dict pet_keys(const eng::Dict& save) {
        const eng::Dict player = eng::dict_of(save, "player");
        eng::Dict out;
        for (const char* key : {"pet_warehouse", "pet_storage", "pet_slots", "pet_recalled", "pet_slot_count",
                                "pet_capacity", "pet_storage_capacity", "active_pet"})
            out.set(key, player.get(key));
        return out;
    }
};

// Pets in every slot state go through three saves: the original, one of the restored player, and
// one of the player restored from that. Both later saves are compared with the first, so a loss
// that shows only on the second trip is caught too.
TEST_F(PetRosterSaves, AFullRosterSavedMidFightComesBackKeyByKeyTwice) {
    p->pet_capacity = p->pet_storage_capacity = 96;
    p->pet_slot_count = 3;
    // The first 96 pets are stored as soon as they are made and the next 96 stay, so the warehouse
    // never passes its capacity of 96.
    for (int i = 0; i < 192; ++i) {
        ASSERT_TRUE(p->add_pet_to_warehouse(i % 3 ? "cat" : "dog", 1 + i % 7));
        // The dictionary is a handle on the roster's own entry: the changes below reach the pet
        // without being put back.
        eng::Dict e = p->_pet_warehouse[p->_pet_warehouse.size() - 1].as_dict();
        e.set("synth_count", i % 5);
        // 0.25 * i is exact in binary and 0.01 * i mostly is not, so the text has to carry both
        // kinds of number without a change.
        e.set("base_bonus", eng::Dict{{"attack", 0.25 * i}});
        e.set("growth_bonus", eng::Dict{{"hp", 0.01 * i}});
        e.set("locked", i % 4 == 0);
        e.set("equip", eng::Dict{{"hat", eng::Dict{{"type", "hat"}, {"stats", game::item_db::gen_item_stats("hat", 1, 1)},
                                                  {"count", 1}}}});
        if (i < 96) {
            // A locked pet cannot be stored, and i = 0, 4, 8 and so on were just locked.
            e.set("locked", false);
            ASSERT_TRUE(p->store_pet(eng::text(e, "uid")));
        }
    }
    ASSERT_EQ(p->_pet_warehouse.size(), 96);
    ASSERT_EQ(p->pet_storage.size(), 96);
    // Reads the warehouse of whichever player p points at, so after restore() the same index looks
    // in the restored list. Index 0 is the pet made at i = 96, which is locked because 96 % 4 is
    // 0.
    const auto uid = [&](int i) { return eng::text(p->_pet_warehouse[i].as_dict(), "uid"); };
    ASSERT_TRUE(p->set_pet_slot(0, uid(1)));  // summoned
    ASSERT_TRUE(p->set_pet_slot(1, uid(2)));
    ASSERT_TRUE(p->set_pet_recalled(1, true));  // recalled
    ASSERT_TRUE(p->set_pet_slot(2, uid(3)));
    // The damage is far above the pet's hit points. The step after it lets the death be handled
    // before the test goes on.
    body(2)->take_damage(1e12);  // fallen
    step();
    put(0, "skill_book_fireball");
    // The pet is summoned, so its aptitude is set on the body. At 100 the book is sure to teach
    // its skill.
    body(0)->aptitude = 100;
    ASSERT_TRUE(eng::flag(p->pet_learn_skill(uid(1), 0), "success"));
    spawn_unit(UnitKind::Character, {3.0f, 0.0f, 0.0f}, "Foe");
    p->notify_pets_attack_target(world->find_child("Foe", false));
    step(5);

    p->save_now();
    const eng::Dict first = game::save_system::load_raw();
    restore(first);
    // The three slots must come back in three states: a body in the first, a recalled pet without
    // one in the second, a dead pet without one in the third.
    ASSERT_NE(body(0), nullptr);
    EXPECT_EQ(body(0)->pet_uid(), uid(1));
    EXPECT_EQ(body(1), nullptr);
    EXPECT_TRUE(p->is_pet_recalled(1));
    EXPECT_EQ(body(2), nullptr);
    EXPECT_TRUE(eng::flag(p->pet_entry_by_uid(uid(3)), "dead"));
    EXPECT_TRUE(p->pet_is_locked(uid(0)));
    EXPECT_EQ(eng::text(body(0)->get_equip_slot("hat"), "type"), "hat");
    EXPECT_TRUE(body(0)->get_skill_slots().has("fireball"));

    p->save_now();
    const eng::Dict second = game::save_system::load_raw();
    restore(second);
    p->save_now();
    const eng::Dict third = game::save_system::load_raw();
    const eng::Dict a = pet_keys(first);
    for (const eng::Dict& later : {pet_keys(second), pet_keys(third)}) expect_same_roster(a, later);
}

TEST_F(PetRosterSaves, ATamperedRosterIsRestoredSound) {
    // Each entry breaks another rule: skill slots given as text, a missing type, slots and locks
    // of the wrong kinds, a uid used twice. The slots name a warehouse pet, a stored one and one
    // that does not exist.
    const eng::Dict player{
        {"pet_warehouse", eng::Array{eng::Dict{{"uid", "a"}, {"type", "cat"}, {"skill_slots", "fireball"}},
                                     eng::Dict{{"uid", "b"}, {"level", 4}},  // no type
                                     eng::Dict{{"uid", "c"}, {"type", "dog"}, {"skill_slots", eng::Array{1, eng::Dict(), "fireball"}},
                                               {"skill_slot_locked", "yes"}},
                                     eng::Dict{{"uid", "c"}, {"type", "dog"}}}},
        {"pet_storage", eng::Array{eng::Dict{{"uid", "a"}, {"type", "cat"}}, eng::Dict{{"uid", "s"}, {"type", "cat"}}}},
        {"pet_slots", eng::Array{"c", "s", "ghost"}},
        {"pet_slot_count", 3},
        {"pet_recalled", eng::Array{false, false, false}},
    };
    p->apply_saved_state(eng::Dict{{"player", player}}, false);
    step(2);
    std::set<std::string> uids;
    for (const eng::Var& e : p->_pet_warehouse) {
        EXPECT_FALSE(eng::text(e.as_dict(), "type").empty());
        EXPECT_TRUE(uids.insert(eng::text(e.as_dict(), "uid")).second);
    }
    // Four entries went in and three come out, each with a type and a uid of its own.
    EXPECT_EQ(uids.size(), 3u);
    EXPECT_EQ(p->pet_slots, (eng::Array{"c", "", ""})) << "stored and unknown uids leave their slots";
    ASSERT_NE(body(0), nullptr);
    const eng::Array slots = body(0)->get_skill_slots();
    // Pet c was given three slot values, two of them not text. The body still has nine slots and
    // all of them hold text.
    ASSERT_EQ(slots.size(), 9);
    for (const eng::Var& s : slots) EXPECT_TRUE(s.is_text());
    EXPECT_EQ(p->pet_skill_slot_locks("c").size(), 9);
    EXPECT_EQ(p->pet_skill_slots("a").size(), 9);
    // A stored twin of a warehouse uid is that pet: it comes back once, in the warehouse.
    EXPECT_EQ(p->pet_storage.size(), 1);
    EXPECT_FALSE(p->retrieve_pet("a"));
    // Only s is left in storage. Bringing it back must not disturb the unique uids, so they are
    // collected again.
    ASSERT_TRUE(p->retrieve_pet("s"));
    uids.clear();
    for (const eng::Var& e : p->_pet_warehouse) EXPECT_TRUE(uids.insert(eng::text(e.as_dict(), "uid")).second);
}

// What decides is the content: an entry equal to another with its uid is a copy and is dropped,
// while one with another level and name is a pet of its own and stays under a new uid.
TEST_F(PetRosterSaves, APetListedTwiceComesBackOnceAndTwoPetsSharingAUidBothStay) {
    const eng::Dict pw0{{"uid", "pw0"}, {"type", "cat"}, {"level", 3}, {"name", "小咪"}, {"obtained_at", 1700000000}};
    const eng::Dict pw1{{"uid", "pw1"}, {"type", "dog"}, {"level", 2}};
    // A deep copy is needed, since setting the level through a shared handle would change pw0 in
    // all the cases.
    eng::Dict other_pw0 = pw0.duplicate(true);
    other_pw0.set("level", 5);
    other_pw0.set("name", "旺财");
    struct Case {
        const char* what;
        eng::Array warehouse, storage;
        size_t warehouse_after, storage_after;
    };
    const Case cases[] = {
        {"a copy of a warehouse pet in the warehouse", {pw0, pw1, pw0.duplicate(true)}, {}, 2, 0},
        {"a copy of a stored pet in storage", {pw1}, {pw0, pw0.duplicate(true)}, 1, 1},
        {"a copy of a warehouse pet in storage", {pw0, pw1}, {pw0.duplicate(true)}, 2, 0},
        {"two pets that share a uid", {pw0, pw1, other_pw0}, {}, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Through the save's text, as a tampered or doubled file comes back.
        eng::Dict record = eng::Dict{{"player", eng::Dict{{"pet_warehouse", c.warehouse.duplicate(true)},
                                                          {"pet_storage", c.storage.duplicate(true)}}}};
        record = eng::json::parse_or_null(eng::json::print(record)).as_dict();
        // All cases are applied to the same player, so each restore must also replace the lists
        // left by the one before.
        p->apply_saved_state(record, false);
        step(2);
        EXPECT_EQ(size_t(p->_pet_warehouse.size()), c.warehouse_after);
        EXPECT_EQ(size_t(p->pet_storage.size()), c.storage_after);
        std::set<std::string> uids;
        // One set spans both lists: a uid may not stand in the warehouse and in storage at once.
        for (const eng::Array& list : {p->_pet_warehouse, p->pet_storage})
            for (const eng::Var& e : list) EXPECT_TRUE(uids.insert(eng::text(e.as_dict(), "uid")).second);
    }
}

// For each case the parent saves a known state, then a forked child runs the operation and ends at
// the named step. The child's memory dies with it and only the file remains, which the parent
// reads to see whether item and effect agree.
TEST_F(PetRosterSaves, AKilledRunNeverLosesAnItemWithoutItsEffectNorKeepsBoth) {
    struct Case {
        const char* what;
        const char* step;
    };
    const Case cases[] = {
        {"hatch", "used"},  {"hatch", "saved"},  {"book", "used"},      {"book", "saved"},  {"potion", "used"},
        {"potion", "saved"}, {"scroll", "used"}, {"scroll", "saved"}, {"ad slot", "unlocked"}, {"ad slot", "saved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " at " + c.step);
        const std::string what = c.what;
        // The child's changes never reach the parent, but the pet and the item put here for the
        // former case do, so everything is set again.
        empty_backpack();
        p->_pet_warehouse = eng::Array();
        p->pet_capacity = 24;
        p->ad_slots_unlocked = 0;
        p->inventory_capacity = Player::INVENTORY_SIZE;
        p->inventory.resize(Player::INVENTORY_SIZE);
        ASSERT_TRUE(p->add_pet_to_warehouse("cat"));
        const std::string uid = eng::text(p->_pet_warehouse[0].as_dict(), "uid");
        // With aptitude 100 the book cannot fail. A failed lesson spends the book for nothing,
        // which would look like a lost item.
        p->pet_entry_by_uid(uid).set("aptitude", 100);
        if (what == "hatch") put(0, "pet_egg", 3);
        if (what == "book") put(0, "skill_book_fireball");
        if (what == "potion") put(0, "potion_exp", 1, eng::Dict{{"exp", 300}});
        if (what == "scroll") put(0, "pet_slot_scroll");
        // Hatching costs hit points, so the player gets enough for all three eggs.
        p->max_hp = p->_hp = 1000;
        // Parent and child share the save file. This write replaces what the former child left and
        // is the state found if the child ends before its own save.
        ASSERT_TRUE(p->save_now());

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const std::string stop = c.step;
            // _exit ends the process at once, without destructors or exit handlers, so nothing can
            // be saved on the way out.
            game::transfer_steps::set_hook([stop](std::string_view step) {
                if (step == stop) _exit(0);
            });
            if (what == "hatch") p->batch_hatch_pet_eggs();
            if (what == "book") p->pet_learn_skill(uid, 0);
            if (what == "potion") p->pet_use_exp_potion(uid, 0);
            if (what == "scroll") p->use_potion(0);
            if (what == "ad slot") p->unlock_ad_slot();
            // The child must end here, or it would go on through the remaining cases as a second
            // test run.
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // False if a signal ended the child, so a crash in the operation is not taken for a
        // planned stop.
        ASSERT_TRUE(WIFEXITED(status));

        const eng::Dict saved = eng::dict_of(game::save_system::load_raw(), "player");
        const eng::Array bag = eng::array_of(saved, "inventory");
        const eng::Array pets = eng::array_of(saved, "pet_warehouse");
        const bool item_kept = bag.size() > 0 && bag[0].is_dict();
        const int64_t kept_count = item_kept ? eng::whole(bag[0].as_dict(), "count", 1) : 0;
        const eng::Dict cat = pets.size() > 0 ? pets[0].as_dict() : eng::Dict();
        if (what == "hatch") {
            // The cat was there before, so it is taken off. Stopped before the save, the file has
            // 3 eggs and 1 pet: 3 + 0. With all hatched it has no egg and 4 pets: 0 + 3.
            EXPECT_EQ(kept_count + (pets.size() - 1), 3) << "every egg is a pet or still an egg";
        } else if (what == "book") {
            // Unequal booleans mean exactly one is true: the book is still in the bag, or the
            // skill is in its slot.
            EXPECT_NE(item_kept, eng::array_of(cat, "skill_slots").has("fireball"));
        } else if (what == "potion") {
            EXPECT_NE(item_kept, eng::whole(cat, "level", 1) > 1);
        } else if (what == "scroll") {
            // The capacity starts at 24 and one scroll adds 3.
            EXPECT_NE(item_kept, eng::whole(saved, "pet_capacity") == 27);
        } else {
            const int64_t unlocked = eng::whole(saved, "ad_slots_unlocked");
            // No item is spent here. The two saved numbers must agree instead: as many extra bag
            // slots as unlocks counted.
            EXPECT_EQ(eng::whole(saved, "inventory_capacity"), Player::INVENTORY_SIZE + unlocked);
        }
        // A step after the save leaves the effect in the file.
        if (std::string(c.step) == "saved") EXPECT_FALSE(item_kept && what != "ad slot" && what != "hatch");
    }
}

}  // namespace
