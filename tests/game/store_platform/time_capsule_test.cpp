// The time capsule: a chest of six cells (eighteen with SVIP) shared by every save, with
// its stack limit, its file, and the Android memory copy that wins over the file.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "game/base/cloud_buffer.h"
#include "game/store_platform/time_capsule.h"
#include "support/game_data_fixture.h"

namespace {

namespace tc = game::time_capsule;

// The chest lives in module-wide state, not in the fixture, so it has to be reset on both sides of
// every test. The helpers look at the file directly, so tests can compare what is saved with what
// the module reports.
class TimeCapsule : public GameDataTest {
protected:
    void SetUp() override {
        // The base fixture is set up first and torn down last, so the chest is reset while the
        // base's environment is in place.
        GameDataTest::SetUp();
        tc::reset(false);
    }
    void TearDown() override {
        tc::reset(false);
        // This undoes the Android switch and the memory copy set by the cloud test, which would
        // otherwise change where later tests load from.
        game::cloud_buffer::reset();
        GameDataTest::TearDown();
    }
    std::string file() const { return eng::paths::resolve(tc::DEFAULT_PATH); }
    // A missing file gives an empty dictionary, so a caller sees absent keys rather than an error.
    eng::Dict on_disk() const {
        const auto text = eng::files::read_file(file());
        return text ? eng::json::parse_or_null(*text).as_dict() : eng::Dict();
    }
    /// Forgets the loaded chest so the next query reads its source again.
    void reload() { tc::reset(false); }
    std::string type_at(int64_t i) { return eng::text(tc::entry_at(i), "type"); }
};

TEST_F(TimeCapsule, DepositsFillTheBaseCellsAndStackablesStopAtThreeOverAllEntries) {
    EXPECT_EQ(tc::capacity(), 6);
    EXPECT_EQ(tc::first_empty(), 0);
    // Indices outside the chest, above or below, read as an empty entry.
    EXPECT_TRUE(tc::entry_at(9).empty());
    EXPECT_TRUE(tc::entry_at(-1).empty());

    // put() returns the cell it used, or -1 when nothing was stored.
    EXPECT_EQ(tc::put("sword", eng::Dict{{"type", "sword"}, {"level", 3}}), 0);
    // Ten are offered and three stored. The return value is still the cell, so a caller has to
    // look at the count to learn how many went in.
    EXPECT_EQ(tc::put("arrows", eng::Dict(), 10), 1);
    EXPECT_EQ(eng::whole(tc::entry_at(1), "count"), 3) << "cut to the stack limit";
    EXPECT_EQ(tc::stack_room("arrows"), 0);
    // Free cells do not help here: the limit of three covers the whole chest, not a single stack.
    EXPECT_EQ(tc::put("arrows", eng::Dict()), -1);
    EXPECT_EQ(tc::used_count(), 2);
    EXPECT_EQ(tc::put("bow", eng::Dict()), 2);
    tc::swap(0, 2);
    EXPECT_EQ(type_at(0), "bow");
    EXPECT_EQ(type_at(2), "sword");
    EXPECT_EQ(eng::whole(eng::dict_of(tc::entry_at(2), "stats"), "level"), 3);
    EXPECT_EQ(eng::text(tc::take(0), "type"), "bow");
    EXPECT_TRUE(tc::is_slot_empty(0));
    EXPECT_TRUE(tc::take(0).empty()) << "an empty cell gives nothing";

    // Refused deposits change nothing.
    EXPECT_EQ(tc::put("", eng::Dict()), -1);
    EXPECT_EQ(tc::put("backpack", eng::Dict()), -1);
    // set_entry() applies the same ban on backpacks as put() unless its third argument is true.
    tc::set_entry(0, eng::Dict{{"type", "backpack"}, {"count", 1}});
    EXPECT_TRUE(tc::is_slot_empty(0));
    tc::set_entry(0, eng::Dict{{"type", "backpack"}, {"count", 1}}, true);
    EXPECT_EQ(type_at(0), "backpack") << "a caller may put back what it took";

    // A locked stack is never joined; the limit still counts it.
    tc::reset();
    tc::set_entry(0, eng::Dict{{"type", "arrows"}, {"stats", eng::Dict{{"locked", true}}}, {"count", 2}});
    // Two locked arrows leave room for one. Of the five offered, one goes into a new cell, and the
    // total is 2 + 1 = 3.
    EXPECT_EQ(tc::put("arrows", eng::Dict(), 5), 1);
    EXPECT_EQ(eng::whole(tc::entry_at(1), "count"), 1);
    EXPECT_EQ(tc::stack_count_of("arrows"), 3);

    // Six hats fill the chest: nothing more goes in, not even a potion with room.
    tc::reset();
    // Hats do not stack, so each takes a cell of its own and the returned index counts from 0 to
    // 5.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(tc::put("hat", eng::Dict()), i);
    EXPECT_TRUE(tc::is_full());
    for (const char* type : {"bow", "arrows", "potion"}) EXPECT_EQ(tc::put(type, eng::Dict()), -1) << type;
}

TEST_F(TimeCapsule, EveryChangeIsWrittenAndReadBackWithItsStats) {
    tc::put("sword", eng::Dict{{"type", "sword"}, {"enh", 7}, {"locked", true}});
    tc::put("potion", eng::Dict(), 2);
    const eng::Dict disk = on_disk();
    EXPECT_EQ(eng::whole(disk, "version"), 1);
    EXPECT_EQ(disk.get("svip"), eng::Var(false));
    ASSERT_EQ(eng::array_of(disk, "slots").size(), 6);
    // Empty cells are written as null rather than left out, so the position in the list remains
    // the cell number.
    EXPECT_TRUE(eng::array_of(disk, "slots")[5].is_null());

    reload();
    EXPECT_EQ(type_at(0), "sword");
    EXPECT_EQ(eng::whole(eng::dict_of(tc::entry_at(0), "stats"), "enh"), 7);
    EXPECT_EQ(eng::whole(tc::entry_at(1), "count"), 2);

    // A copy is handed out: changing it changes nothing stored.
    eng::Dict copy = tc::entry_at(0);
    eng::dict_of(copy, "stats").set("enh", 99);
    EXPECT_EQ(eng::whole(eng::dict_of(tc::entry_at(0), "stats"), "enh"), 7);

    // Calls that change nothing write nothing.
    eng::files::remove(file());
    tc::swap(3, 3);
    tc::swap(0, 6);
    tc::swap(-1, 0);
    tc::take(4);
    tc::set_entry(9, eng::Var());
    EXPECT_FALSE(eng::files::exists(file()));
}

TEST_F(TimeCapsule, SvipOpensEighteenCellsAndAStretchedChestKeepsEveryEntry) {
    tc::set_svip(true);
    EXPECT_EQ(tc::capacity(), 18);
    EXPECT_EQ(tc::put("hat", eng::Dict()), 0);
    for (int i = 1; i < 18; ++i) tc::put("hat", eng::Dict());
    EXPECT_EQ(tc::used_count(), 18);
    // The flag has to come back from the file along with the entries, or the capacity would fall
    // to six.
    reload();
    EXPECT_TRUE(tc::has_svip());
    EXPECT_EQ(tc::capacity(), 18);
    EXPECT_EQ(tc::used_count(), 18);

    // SVIP off with entries beyond six: the chest stays stretched to its last entry.
    tc::reset();
    tc::set_svip(true);
    // Cell 10 is the eleventh, so switching SVIP off below leaves a capacity of 11 until that
    // entry is taken.
    tc::set_entry(10, eng::Dict{{"type", "bow"}});
    tc::set_svip(false);
    EXPECT_EQ(tc::capacity(), 11);
    EXPECT_EQ(tc::used_count(), 1);
    EXPECT_EQ(tc::first_empty(), 0) << "a deposit only fills the first six";
    tc::take(10);
    EXPECT_EQ(tc::capacity(), 6);
}

TEST_F(TimeCapsule, ABrokenOrOddFileReadsAsWhatCanBeKept) {
    // Each row pairs a file's text with the chest expected from it. first_type and first_count
    // describe the first occupied cell and are skipped when there is none; error tells whether the
    // unreadable-file line must be logged.
    struct Row {
        const char* what;
        std::string text;
        int64_t capacity, used;
        std::string first_type;
        int64_t first_count;
        bool error;
    };
    std::string many = R"({"slots": [)";
    for (int i = 0; i < 25; ++i) many += std::string(i ? "," : "") + R"({"type": "hat"})";
    many += "]}";
    // A stack of 12 stays whole, but a count of -4 becomes 1. Elements that are no usable entry
    // are dropped without an error. SVIP given as text is ignored, so the chest stays at six,
    // while 25 slots are cut to 18 and open them even without the flag.
    const std::vector<Row> rows = {
        {"not JSON", "{{{", 6, 0, "", 0, true},
        {"a list", "[1, 2]", 6, 0, "", 0, true},
        {"no slots", R"({"svip": true})", 18, 0, "", 0, false},
        {"svip as text", R"({"svip": "true", "slots": []})", 6, 0, "", 0, false},
        {"an old stack above the limit", R"({"slots": [null, {"type": "arrows", "count": 12}]})", 6, 1, "arrows", 12, false},
        {"bad elements", R"({"slots": [{"type": "potion", "count": -4, "stats": 5}, 7, {"type": ""}, {"type": "backpack"}, {"count": 2}]})",
         6, 1, "potion", 1, false},
        {"25 slots", many, 18, 18, "hat", 1, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(eng::files::write_atomic(file(), r.text));
        reload();
        // reload() merely forgets the chest; the file is read by the capacity() call below. The
        // capture therefore still sees the error line.
        eng::log::Capture log;
        EXPECT_EQ(tc::capacity(), r.capacity);
        EXPECT_EQ(tc::used_count(), r.used);
        int64_t first = -1;
        // The first occupied cell need not be cell 0: in the row with the old stack it is cell 1.
        for (int64_t i = 0; i < tc::capacity() && first < 0; ++i)
            if (!tc::is_slot_empty(i)) first = i;
        if (first >= 0) {
            EXPECT_EQ(type_at(first), r.first_type);
            EXPECT_EQ(eng::whole(tc::entry_at(first), "count"), r.first_count);
        }
        EXPECT_EQ(log.contains("time_capsule.json 无法读取"), r.error);
    }
    // An old stack above the limit leaves no room but still comes out.
    ASSERT_TRUE(eng::files::write_atomic(file(), R"({"slots": [null, {"type": "arrows", "count": 12}]})"));
    reload();
    EXPECT_EQ(tc::put("arrows", eng::Dict()), -1);
    EXPECT_EQ(eng::whole(tc::take(1), "count"), 12);
}

TEST_F(TimeCapsule, OnAndroidTheMemoryCopyWinsAndOnceTheCloudAnsweredTheFileNoLongerCounts) {
    tc::put("sword", eng::Dict());
    game::cloud_buffer::set_android_for_tests(true);
    reload();
    EXPECT_EQ(type_at(0), "sword") << "before the cloud answered, the file";

    // The memory copy has its bow in cell 1 while the file has a sword in cell 0. Finding cell 0
    // empty afterwards shows that the copy replaces the file and is not merged with it.
    game::cloud_buffer::set_memory_capsule(
        eng::Dict{{"svip", true}, {"slots", eng::Array{eng::Var(), eng::Dict{{"type", "bow"}}}}});
    reload();
    EXPECT_TRUE(tc::has_svip());
    EXPECT_EQ(type_at(1), "bow");
    EXPECT_TRUE(tc::is_slot_empty(0));

    tc::put("hat", eng::Dict());
    EXPECT_EQ(eng::text(eng::array_of(game::cloud_buffer::get_memory_capsule(), "slots")[0].as_dict(), "type"), "hat")
        << "every save refreshes the memory copy";

    // An empty memory copy alone would fall back to the file, as at the start of the test. The
    // resolved flag turns the same emptiness into an answer, so the saved sword must not return.
    game::cloud_buffer::set_memory_capsule(eng::Dict());
    game::cloud_buffer::set_capsule_resolved(true);
    reload();
    EXPECT_EQ(tc::used_count(), 0) << "the cloud has no capsule: the chest starts empty";
}

}  // namespace

TEST_F(TimeCapsule, ADamagedFileIsKeptAsideAndItsWholeCellsStayInTheChest) {
    // Cut off mid-write elsewhere: the first cell is whole, the second is not.
    const std::string damaged = "{\"slots\":[{\"type\":\"potion\",\"count\":2},{\"type\":\"iron_sword\"";
    ASSERT_TRUE(eng::files::write_atomic(file(), damaged));
    // The set-up left the chest unloaded, so used_count() is the first read and the capture has to
    // exist before it.
    eng::log::Capture log;
    EXPECT_EQ(tc::used_count(), 1);
    EXPECT_EQ(tc::entry_at(0).get("type"), eng::Var("potion"));
    EXPECT_TRUE(log.contains("time_capsule.json 无法读取"));
    const std::string folder = std::filesystem::path(file()).parent_path().string();
    // The name of the copy has a varying ending, so it is found by its prefix.
    std::vector<std::string> aside;
    for (const std::string& name : eng::files::list_dir(folder))
        if (name.starts_with("time_capsule.json.broken-")) aside.push_back(folder + "/" + name);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(eng::files::read_file(aside[0]), damaged);
    EXPECT_GE(tc::put("iron_sword", eng::Dict(), 1), 0);
    EXPECT_EQ(eng::files::read_file(aside[0]), damaged) << "the save leaves it alone";
    // The potion kept its cell 0, so the new sword lands in cell 1, and the ordinary file is valid
    // JSON again.
    EXPECT_EQ(eng::text(on_disk()["slots"].as_array()[1].as_dict(), "type"), "iron_sword");
}
