// The keeper's moves killed mid-way: a child process confirms a recycle, a synthesis or a
// store through the screen and is stopped at once, or right after the next save. The save
// it leaves holds each move whole: the pet or its eggs, the sub pet beside the unchanged
// main or gone with the main's gain, the pet in the warehouse or in storage, once.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "game/base/save_system.h"
#include "game/pet_screens/pet_keeper_ui.h"
#include "game/pets/pet_db.h"
#include "support/inventory_fixture.h"

namespace {

using game::PetKeeperUI;

// Each case forks the process, so the child works on its own copy of this player and screen. Only
// the save file it leaves carries its result back to the parent.
class KeeperKilled : public testing_support::InventoryTest {
protected:
    PetKeeperUI* screen = nullptr;
    void SetUp() override {
        InventoryTest::SetUp();
        p = spawn();
        step(2);
        empty_backpack();
        p->close_operation_guide();
        screen = dynamic_cast<PetKeeperUI*>(p->_screen(&game::Player::_pet_keeper_ui));
        ASSERT_NE(screen, nullptr);
    }
    // Reads the new pet back as the last warehouse entry, so it relies on new pets being appended.
    // The count is set through the returned Dict without putting it back: the Dict shares the
    // stored entry, and the synthesis case depends on that.
    std::string add(const std::string& type, int64_t synth = 0) {
        EXPECT_TRUE(p->add_pet_to_warehouse(type));
        eng::Dict e = p->_pet_warehouse[p->_pet_warehouse.size() - 1].as_dict();
        e.set("synth_count", synth);
        return eng::text(e, "uid");
    }
    // Elements that are not a Dict are skipped, and an empty Dict means the uid is absent, which
    // callers test with empty().
    static eng::Dict find(const eng::Array& pets, const std::string& uid) {
        for (const eng::Var& v : pets)
            if (v.is_dict() && eng::text(v.as_dict(), "uid") == uid) return v.as_dict();
        return {};
    }
    static int64_t eggs(const eng::Array& bag) {
        int64_t n = 0;
        for (const eng::Var& v : bag)
            if (v.is_dict() && eng::text(v.as_dict(), "type") == "pet_egg") n += eng::whole(v.as_dict(), "count", 1);
        return n;
    }
};

TEST_F(KeeperKilled, EachMoveIsWholeInTheSaveBeforeAndAfterTheNextSave) {
    struct Case {
        const char* move;
        bool saved;
    };
    const Case cases[] = {{"recycle", false}, {"recycle", true}, {"synth", false},
                          {"synth", true},    {"store", false},  {"store", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.move) + (c.saved ? " after the save" : " before the save"));
        const std::string move = c.move;
        // What an earlier child did never reached the parent's memory, so the pets added for that
        // case are still here and must be cleared.
        empty_backpack();
        p->_pet_warehouse = eng::Array();
        p->pet_storage = eng::Array();
        // Two cats, since synthesis needs one type. The main's +4 makes its recycling worth 4 / 2
        // = 2 eggs.
        const std::string main = add("cat", 4), sub = add("cat");
        const int64_t main_count = 4;
        // This is the state an unsaved move must leave on disk. It also replaces the save of the
        // previous case's child.
        ASSERT_TRUE(p->save_now());
        p->set_pet_keeper_open(true);

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (move == "recycle") {
                screen->_go_page("recycle");
                screen->_on_recycle_pressed(main);
                screen->_on_recycle_confirmed();
            } else if (move == "synth") {
                screen->_on_goto_synth();
                screen->_on_synth_card_pressed(main);
                screen->_on_synth_card_pressed(sub);
                screen->_on_synth_pressed();
                screen->_on_synth_confirmed();
            } else {
                screen->_go_page("storage");
                // No row is clicked first: the page's own selection decides which cat goes, and
                // the checks accept either.
                screen->_on_store_pressed();
            }
            if (c.saved) p->save_now();
            // _exit skips destructors and exit handlers, so no shutdown code can write a save
            // after the move.
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // True only for a child that reached _exit; one ended by a signal stops the test here.
        ASSERT_TRUE(WIFEXITED(status));

        const eng::Dict saved = eng::dict_of(game::save_system::load_raw(), "player");
        const eng::Array warehouse = eng::array_of(saved, "pet_warehouse");
        const eng::Array storage = eng::array_of(saved, "pet_storage");
        if (move == "recycle") {
            const bool pet = !find(warehouse, main).empty();
            // The two flags must differ: pet and eggs together fail, and so does neither.
            EXPECT_NE(pet, eggs(eng::array_of(saved, "inventory")) == 2) << "the pet or its two eggs";
            EXPECT_EQ(pet, !c.saved);
        } else if (move == "synth") {
            const bool sub_kept = !find(warehouse, sub).empty();
            const int64_t count = game::pet_db::synth_count(find(warehouse, main));
            // With the sub still listed the main stays at 4; with the sub gone it must read 5.
            EXPECT_EQ(count, sub_kept ? main_count : main_count + 1) << "the sub gone only with the main's gain";
            EXPECT_EQ(sub_kept, !c.saved);
        } else {
            int places = 0;
            for (const std::string& uid : {main, sub})
                places += !find(warehouse, uid).empty() + !find(storage, uid).empty();
            EXPECT_EQ(places, 2) << "every pet in exactly one list";
            EXPECT_EQ(storage.size(), c.saved ? 1 : 0);
        }
        p->set_pet_keeper_open(false);
    }
}

}  // namespace
