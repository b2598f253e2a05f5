// The pets in the player's record: entries reduced to their saved fields, uids that stay
// distinct within each list, the battle slots and their recalled flags, the pet of the old
// single-pet save joining the warehouse, and the battle pets back on the field after the
// first frame, unless dead or recalled.

#include <gtest/gtest.h>

#include <set>

#include "game/base/pet_unit.h"
#include "support/inventory_fixture.h"

namespace {

using game::Player;

class PetLists : public testing_support::InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        p = spawn();
    }
    /// The pets standing in the world, by uid.
    std::set<std::string> pets_on_field() const {
        std::set<std::string> out;
        for (eng::Node* child : world->children())
            if (auto* pet = dynamic_cast<game::PetUnit*>(child)) out.insert(pet->pet_uid());
        return out;
    }
    /// The body and the pets it stood beside leave, as they do with their scene.
    void leave(Player* body) {
        for (eng::Node* child : world->children())
            if (dynamic_cast<game::PetUnit*>(child)) child->queue_free();
        body->queue_free();
        step();
    }
    /// A new body restored from the record, after the frame in which its summons happen.
    Player* restored(const eng::Dict& record) {
        Player* body = spawn();
        body->apply_saved_state(eng::Dict{{"player", record}}, false);
        step();
        return body;
    }
    static std::vector<std::string> uids(const eng::Array& list) {
        std::vector<std::string> out;
        for (const eng::Var& e : list) out.push_back(eng::text(e.as_dict(), "uid"));
        return out;
    }
};

TEST_F(PetLists, EveryListKeepsDistinctUidsAndOnlyTypedMaps) {
    const eng::Array saved{
        eng::Dict{{"type", "cat"}, {"level", 3}},
        eng::Dict{{"type", "cat"}, {"level", 4}},
        eng::Dict{{"uid", "a"}, {"type", "dog"}, {"level", 2}},
        eng::Dict{{"uid", "a"}, {"type", "dog"}, {"level", 5}},  // a copied entry
        eng::Dict{{"uid", "b"}, {"level", 9}},                   // no type
        "cat",
        7,
    };
    const eng::Array warehouse = Player::_restore_pet_warehouse(saved);
    ASSERT_EQ(warehouse.size(), 4);
    const std::vector<std::string> ids = uids(warehouse);
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 4u);
    for (const std::string& id : ids) EXPECT_FALSE(id.empty());
    EXPECT_EQ(ids[2], "a") << "the first holder of a uid keeps it";
    std::vector<int64_t> levels;
    for (const eng::Var& e : warehouse) levels.push_back(eng::whole(e.as_dict(), "level"));
    EXPECT_EQ(levels, (std::vector<int64_t>{3, 4, 2, 5}));

    // Lists that are no lists give nothing.
    EXPECT_TRUE(Player::_restore_pet_warehouse(eng::Dict{{"0", eng::Dict{{"type", "cat"}}}}).empty());
    EXPECT_TRUE(Player::_restore_pet_storage("cat").empty());
}

// The game never lists one pet in both places: a record that does, or whose old single
// battle pet is one the storage holds, brings that pet back once, where it was first listed.
TEST_F(PetLists, APetListedInBothListsComesBackOnce) {
    const struct {
        const char* what;
        eng::Dict record;
        std::vector<std::string> warehouse, storage;
    } cases[] = {
        {"in both lists",
         {{"pet_warehouse", eng::Array{eng::Dict{{"uid", "a"}, {"type", "cat"}}, eng::Dict{{"uid", "b"}, {"type", "dog"}}}},
          {"pet_storage", eng::Array{eng::Dict{{"uid", "b"}, {"type", "dog"}}, eng::Dict{{"uid", "c"}, {"type", "cat"}}}}},
         {"a", "b"},
         {"c"}},
        {"the old battle pet is stored",
         {{"pet_storage", eng::Array{eng::Dict{{"uid", "s"}, {"type", "cat"}, {"level", 4}}}},
          {"active_pet", eng::Dict{{"uid", "s"}, {"type", "cat"}, {"level", 4}}}},
         {},
         {"s"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Player* body = restored(c.record);
        EXPECT_EQ(uids(body->_pet_warehouse), c.warehouse);
        EXPECT_EQ(uids(body->pet_storage), c.storage);
        leave(body);
    }
}

TEST_F(PetLists, AnEntryIsSavedWithItsOwnFieldsOnly) {
    const eng::Dict live{{"uid", "u1"},         {"type", "cat"},       {"level", 6.0},       {"hp", 40},
                         {"exp", 12.7},         {"aptitude", 250},     {"dead", 1},          {"synth_count", -2},
                         {"teamed", true},      {"shield_timer", 3.0}, {"skills", eng::Array{"bite"}},
                         {"obtained_at", 1.7e9}};
    const eng::Dict s = Player::_pet_entry_state(live);
    EXPECT_EQ(s, (eng::Dict{{"uid", "u1"},
                            {"type", "cat"},
                            {"level", 6},
                            {"name", ""},
                            {"hp", 40.0},
                            {"exp", 12},
                            {"skills", eng::Array{"bite"}},
                            {"aptitude", 100},
                            {"dead", true},
                            {"obtained_at", int64_t(1700000000)},
                            {"synth_count", 0}}));
    // What the entry lacks is written with its default, and nothing else.
    EXPECT_EQ(Player::_pet_entry_state(eng::Dict{{"type", "dog"}}),
              (eng::Dict{{"uid", ""}, {"type", "dog"}, {"level", 1}, {"name", ""}}));
}

TEST_F(PetLists, BattleSlotsAndCapacitiesComeBackAndTheSlotPetStandsAfterTheFirstFrame) {
    p->_pet_warehouse = eng::Array{eng::Dict{{"uid", "c1"}, {"type", "cat"}, {"level", 3}},
                                   eng::Dict{{"uid", "c2"}, {"type", "cat"}, {"level", 4}}};
    p->pet_storage = eng::Array{eng::Dict{{"uid", "d1"}, {"type", "dog"}, {"level", 2}}};
    p->pet_slot_count = 3;
    p->pet_capacity = 30;
    p->pet_storage_capacity = 27;
    p->pet_slots = eng::Array{"c2", "", ""};
    const eng::Dict record = p->collect_save_state();
    p->queue_free();
    step();

    Player* body = restored(record);
    // The summoned pet's body wrote its nine skill slots and locks back into its entry.
    eng::Array warehouse = body->_pet_warehouse_state();
    ASSERT_EQ(warehouse.size(), 2);
    eng::Dict summoned = warehouse[1].as_dict();
    EXPECT_EQ(eng::array_of(summoned, "skill_slots").size(), 9);
    EXPECT_EQ(eng::array_of(summoned, "skill_slot_locked").size(), 9);
    summoned.erase("skill_slots");
    summoned.erase("skill_slot_locked");
    EXPECT_EQ(warehouse, eng::array_of(record, "pet_warehouse"));
    EXPECT_EQ(uids(body->pet_storage), (std::vector<std::string>{"d1"}));
    EXPECT_EQ(body->pet_slot_count, 3);
    EXPECT_EQ(body->pet_capacity, 30);
    EXPECT_EQ(body->pet_storage_capacity, 27);
    EXPECT_EQ(body->_pet_slots_state(), (eng::Array{"c2", "", ""}));
    EXPECT_EQ(pets_on_field(), (std::set<std::string>{"c2"}));

    // The live pet's state is what the next save writes for slot 1.
    const eng::Dict next = body->collect_save_state();
    EXPECT_EQ(eng::text(eng::dict_of(next, "active_pet"), "uid"), "c2");
    EXPECT_EQ(eng::array_of(next, "pet_slots"), (eng::Array{"c2", "", ""}));
}

TEST_F(PetLists, ADeadOrRecalledPetKeepsItsSlotButStaysOffTheField) {
    struct Case {
        const char* what;
        eng::Dict pet;
        eng::Array recalled;
        eng::Array slots_after;
    } cases[] = {
        {"dead", eng::Dict{{"uid", "c1"}, {"type", "cat"}, {"dead", true}}, eng::Array{false, false, false},
         eng::Array{"c1", "", ""}},
        {"recalled", eng::Dict{{"uid", "c1"}, {"type", "cat"}}, eng::Array{true}, eng::Array{"c1", "", ""}},
        // A slot that names no pet of the warehouse points past the roster: it is emptied.
        {"named by no entry", eng::Dict{{"uid", "other"}, {"type", "cat"}}, eng::Array{}, eng::Array{"", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::Dict record = p->collect_save_state();
        record.set("pet_warehouse", eng::Array{c.pet});
        record.set("pet_slots", eng::Array{"c1"});
        record.set("pet_slot_count", 1);
        record.set("pet_recalled", c.recalled);
        Player* body = restored(record);
        EXPECT_EQ(body->_pet_slots_state(), c.slots_after);
        EXPECT_TRUE(pets_on_field().empty());
        EXPECT_TRUE(body->collect_save_state().get("active_pet").is_null());
        leave(body);
    }
}

TEST_F(PetLists, TheOldSinglePetJoinsTheWarehouseAndTakesTheFirstSlot) {
    struct Case {
        const char* what;
        eng::Array warehouse;
        eng::Dict active;
        size_t entries;
        int64_t level_of_slot_pet;
    } cases[] = {
        // Found by uid: the saved live state replaces what it carries and the rest stays.
        {"by uid", eng::Array{eng::Dict{{"uid", "c1"}, {"type", "cat"}, {"level", 2}, {"favorite", true}}},
         eng::Dict{{"uid", "c1"}, {"type", "cat"}, {"level", 5}, {"teamed", true}}, 1, 5},
        // Without a uid, the first of its type is the one.
        {"by type", eng::Array{eng::Dict{{"uid", "d1"}, {"type", "dog"}}, eng::Dict{{"uid", "c1"}, {"type", "cat"}}},
         eng::Dict{{"type", "cat"}, {"level", 7}}, 2, 7},
        // Not there at all: appended with a fresh uid.
        {"new", eng::Array{}, eng::Dict{{"type", "cat"}, {"level", 4}}, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::Dict record = p->collect_save_state();
        record.set("pet_warehouse", c.warehouse);
        record.set("active_pet", c.active);
        record.erase("pet_slots");
        Player* body = restored(record);
        ASSERT_EQ(size_t(body->_pet_warehouse.size()), c.entries);
        const std::string slot = body->pet_slots[0].as_text();
        EXPECT_FALSE(slot.empty());
        const int64_t index = body->_find_pet_index(slot, {});
        ASSERT_GE(index, 0);
        const eng::Dict entry = body->_pet_warehouse[index].as_dict();
        EXPECT_EQ(eng::text(entry, "type"), "cat");
        EXPECT_EQ(eng::whole(entry, "level"), c.level_of_slot_pet);
        EXPECT_FALSE(entry.has("teamed"));
        if (std::string_view(c.what) == "by uid") EXPECT_TRUE(eng::flag(entry, "favorite"));
        EXPECT_EQ(pets_on_field(), (std::set<std::string>{slot}));
        leave(body);
    }
}

}  // namespace

TEST_F(PetLists, ANewPetOfEveryShippedTypeComesBackFromTheSaveWithEveryKey) {
    const eng::Array ids = game::pet_db::get_all_pet_ids();
    ASSERT_EQ(ids.size(), 14);
    for (const eng::Var& id : ids) {
        SCOPED_TRACE(id.as_text());
        const eng::Dict born = game::pet_db::make_warehouse_entry(id.as_text(), 3);
        const eng::Array back = Player::_restore_pet_warehouse(eng::Array{Player::_pet_entry_state(born)});
        ASSERT_EQ(back.size(), 1);
        const eng::Dict restored = back[0].as_dict();
        EXPECT_EQ(restored.size(), born.size());
        for (const auto& [key, value] : born) EXPECT_EQ(restored.get(key), value) << key;
    }
}
