/*
 * Checks saving and loading through a real file in the fixture's user folder: what a save
 * collects, where it sends the player, and which calls and files are refused. Tests save or write
 * raw text, then go back through load_raw, with last_load_error telling the refusals apart. A save
 * also leaves its record in the game state for the next scene, even when the write fails. Later
 * tests cover script runs, other save paths and the Android cloud buffer. Run state, clock and
 * command line are process-wide, so the fixture resets them around each test.
 */
#include "game/base/save_system.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

#include "engine/core/clock.h"
#include "engine/core/command_line.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "game/base/cloud_buffer.h"
#include "game/base/game_state.h"
#include "game/base/player_record_source.h"
#include "game/base/unique_unit.h"
#include "game/codex/codex_state.h"
#include "game/quests/daily_system.h"
#include "game/quests/quest_system.h"
#include "game/town/build_state.h"
#include "support/game_data_fixture.h"
#include "support/reset_run.h"

namespace save = game::save_system;
namespace gs = game::game_state;
using eng::log::Level;

namespace {

// The fraction is exact in binary, so the stored time compares equal and the tolerance cases can
// add 5.0 or 5.5 without rounding.
constexpr double NOW = 1'700'000'000.25;

/// A player body as the save sees it: a record with its position.
class TestPlayer : public eng::Node, public game::PlayerRecordSource {
public:
    TestPlayer() : eng::Node("Player") {}
    std::string hero = "male_a";
    glm::vec3 position{1.0f, 0.0f, 2.0f};
    int64_t level = 7;

    // A position passed in wins over the body's own. That is how a save can place the player
    // somewhere other than where the body stands.
    eng::Dict collect_save_state(std::optional<glm::vec3> override_pos) override {
        const glm::vec3 p = override_pos.value_or(position);
        return eng::Dict{{"level", level}, {"position", eng::Array{double(p.x), double(p.y), double(p.z)}}};
    }
    std::string character_id() const override { return hero; }
};

/// A character body of the `npc` group.
class TestCharacter : public eng::Node, public game::UniqueUnit {
public:
    // The hit points are chosen per body, so a test can tell the state of a character that is
    // present from one remembered under the same type.
    TestCharacter(std::string type, bool unique, double hp) : eng::Node(type), type_(std::move(type)), unique_(unique), hp_(hp) {
        add_to_group("npc");
    }
    bool is_unique() const override { return unique_; }
    std::string self_type_id() const override { return type_; }
    eng::Dict save_unit_state() override { return eng::Dict{{"name", type_}, {"hp", hp_}}; }

private:
    std::string type_;
    bool unique_;
    double hp_;
};

// Widening a float to double loses nothing, so narrowing it again gives back the same number and
// tests can compare positions exactly. A missing coordinate reads as 0.
glm::vec3 position_of(const eng::Dict& record) {
    const eng::Array p = eng::array_of(eng::dict_of(record, "player"), "position");
    return {float(p.at(0, 0.0).as_real()), float(p.at(1, 0.0).as_real()), float(p.at(2, 0.0).as_real())};
}

class SaveSystemTest : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        forget_run();
        eng::clock::set_fake_unix_time(NOW);
        tree_ = std::make_unique<eng::SceneTree>();
        open_scene("scenes/ForestCamp");
    }

    void TearDown() override {
        // The tree goes first, while the run state it was built on is still there; player_ points
        // into it and is dead from here on.
        tree_.reset();
        forget_run();
        eng::clock::use_real_clock();
        GameDataTest::TearDown();
    }

    // Used before and after each test. The command line is emptied too, because a leftover
    // `--script` would turn saving and loading off without a word.
    static void forget_run() {
        testing_support::reset_run();
        eng::cmdline::set(std::vector<std::string>{});
    }

    /// Makes a scene with that resource path current and puts a player body in it.
    void open_scene(const std::string& path) {
        auto scene = std::make_unique<eng::Node>("Scene");
        tree_->change_scene_to_node(std::move(scene), path);
        tree_->step(0.0);
        // Replaced on each call, since the earlier body belongs to the scene that was just left.
        player_ = scene_root()->make_child<TestPlayer>();
    }

    eng::Node* scene_root() const { return tree_->current_scene(); }

    // Without arguments this is a save with no cell and no given position, so the body's own
    // position is recorded.
    bool save_now(std::string_view cell = {}, std::optional<glm::vec3> pos = std::nullopt) {
        return save::save(scene_root(), player_, cell, pos);
    }

    // The marker keeps a file that is not there apart from an empty one, which is a case of its
    // own among the unreadable saves.
    std::string file_text() const { return eng::files::read_file(save::default_path()).value_or("<missing>"); }

    // ASSERT_TRUE returns only from this helper: a failed write is reported, but the calling test
    // goes on.
    void write_save_text(std::string_view text) const {
        ASSERT_TRUE(eng::files::write_atomic(save::default_path(), text));
    }

    std::unique_ptr<eng::SceneTree> tree_;
    TestPlayer* player_ = nullptr;
};

// ---- writing -------------------------------------------------------------------

TEST_F(SaveSystemTest, SaveWritesTheWholeRecordAndReadsItBack) {
    // Each module gets something to save first, so that the comparisons below are not between
    // empty parts.
    gs::register_slain("ghost_wizard");
    gs::dungeon_restore(eng::Dict{{"record", 12}, {"claimed", 10}});
    game::quest_system::from_save(eng::Dict{{"frost_manor_grant", eng::Dict{{"state", 3}}}});
    game::codex_state::unlock_equipment("sword");
    game::daily_system::from_save(eng::Dict{{"last_date", "2023-11-14"}, {"entered", 1}});
    game::build_state_ref::get_state(tree_.get()).add_to_bag("lord_manor");

    eng::log::Capture log;
    ASSERT_TRUE(save_now("SE"));
    EXPECT_TRUE(log.contains("[SaveSystem] 已存档 -> " + save::default_path(), Level::Info));
    EXPECT_TRUE(save::has_save());
    EXPECT_EQ(save::save_write_count(), 1);

    const eng::Dict record = save::load_raw();
    EXPECT_EQ(save::last_load_error(), "");
    EXPECT_EQ(eng::whole(record, "version"), 1);
    EXPECT_EQ(eng::text(record, "app_version"), save::app_version());
    EXPECT_DOUBLE_EQ(eng::num(record, "saved_at"), NOW);
    EXPECT_EQ(eng::text(record, "character_id"), "male_a");
    EXPECT_EQ(eng::text(record, "scene"), "scenes/ForestCamp");
    EXPECT_EQ(eng::text(record, "cell"), "SE");
    EXPECT_EQ(eng::array_of(record, "slain"), eng::Array({"ghost_wizard"}));
    // Compared with the module's own answer, not with the two members given above, because the
    // module completes the rest of its record itself.
    EXPECT_EQ(eng::dict_of(record, "dungeon"), gs::dungeon_to_save());
    EXPECT_EQ(eng::dict_of(record, "quests"), game::quest_system::to_save());
    EXPECT_EQ(eng::dict_of(record, "codex"), game::codex_state::to_save());
    EXPECT_EQ(eng::dict_of(record, "daily"), game::daily_system::to_save());
    EXPECT_EQ(eng::dict_of(record, "build"), game::build_state_ref::get_state(tree_.get()).collect_save_state());
    EXPECT_EQ(eng::whole(eng::dict_of(record, "player"), "level"), 7);
    EXPECT_EQ(position_of(record), glm::vec3(1.0f, 0.0f, 2.0f));

    // Every save also waits for the next scene, as the very record written.
    EXPECT_EQ(gs::take_transition_save(), record);
}

TEST_F(SaveSystemTest, FileIsTabIndentedWithSortedKeys) {
    ASSERT_TRUE(save_now());
    const std::string text = file_text();
    // rfind from position 0 can only match at the very start, so this asks whether the text begins
    // that way.
    EXPECT_EQ(text.rfind("{\n\t\"app_version\": ", 0), 0u) << text.substr(0, 40);
    // Nested keys stand behind two tabs, so the last newline, tab and quote in a row introduce the
    // last key of the outer level. With sorted keys that is `version`.
    const size_t last_key = text.rfind("\n\t\"");
    ASSERT_NE(last_key, std::string::npos);
    EXPECT_EQ(text.substr(last_key, 14), "\n\t\"version\": 1");
    EXPECT_NE(text.find("\n\t\t\"level\": 7"), std::string::npos) << "nested members one tab deeper";
}

TEST_F(SaveSystemTest, DungeonSavesSendThePlayerOut) {
    struct Case {
        const char* scene;
        const char* cell;
        std::optional<glm::vec3> pos;
        const char* stored_scene;
        const char* stored_cell;
        glm::vec3 stored_pos;
    };
    // The first three rows are saved from places one does not return to: both scene and cell are
    // dropped. DungeonFloor, cell NE at (3, -2, 9), is stored as GreenOutskirts with no cell at
    // (44, 0.1, -31.5). The other rows keep their scene and cell, and take the body's (1, 0, 2)
    // when no position is given.
    const Case cases[] = {
        {"scenes/DungeonFloor", "NE", glm::vec3(3.0f, -2.0f, 9.0f), "scenes/GreenOutskirts", "", {44.0f, 0.1f, -31.5f}},
        // a save on death there has no position of its own
        {"scenes/DungeonFloor", "", std::nullopt, "scenes/GreenOutskirts", "", {44.0f, 0.1f, -31.5f}},
        {"scenes/JunglePractice", "NW", glm::vec3(3.5f, 1.2f, -8.0f), "scenes/ForestCamp", "", {0.0f, 0.1f, 8.0f}},
        {"scenes/ForestCamp", "SW", glm::vec3(12.0f, 0.1f, -4.0f), "scenes/ForestCamp", "SW", {12.0f, 0.1f, -4.0f}},
        {"scenes/GreenCity", "", std::nullopt, "scenes/GreenCity", "", {1.0f, 0.0f, 2.0f}},
        // a scene root without a resource path: continuing opens the camp instead
        {"", "", std::nullopt, "", "", {1.0f, 0.0f, 2.0f}},
    };
    for (const Case& c : cases) {
        open_scene(c.scene);
        ASSERT_TRUE(save_now(c.cell, c.pos)) << c.scene;
        const eng::Dict record = save::load_raw();
        EXPECT_EQ(eng::text(record, "scene"), c.stored_scene) << c.scene;
        EXPECT_EQ(eng::text(record, "cell"), c.stored_cell) << c.scene;
        EXPECT_EQ(position_of(record), c.stored_pos) << c.scene;

        // Asks the rule directly as well, since the record cannot show whether a position came
        // from the target or from the body.
        const save::SaveTarget target = save::redirect_save_target(c.scene, c.cell, c.pos);
        EXPECT_EQ(target.scene, c.stored_scene);
        EXPECT_EQ(target.cell, c.stored_cell);
        // A target has a position if the caller gave one or the scene was changed; otherwise the
        // body's own is used. The std::string makes this a comparison of text, where two char
        // pointers would be compared by address.
        EXPECT_EQ(target.position.has_value(), c.pos.has_value() || c.stored_scene != std::string(c.scene));
    }
}

TEST_F(SaveSystemTest, UniqueCharactersAreMergedWithTheRememberedOnes) {
    // Met in another scene and remembered there.
    gs::set_unique_state("apprentice_knight", eng::Dict{{"name", "apprentice_knight"}, {"level", 5}});
    // Remembered, but present here and now at a quarter of its hit points.
    gs::set_unique_state("green_city_lord", eng::Dict{{"hp", 400}});
    // Slain characters stay out of the record even when a body of that type is in the tree, as the
    // one made below is.
    gs::register_slain("ghost_wizard");

    eng::Node* scene = scene_root();
    scene->make_child<TestCharacter>("green_city_lord", true, 100.0);
    scene->make_child<TestCharacter>("ghost_wizard", true, 50.0);     // slain for good
    scene->make_child<TestCharacter>("citizen_c_1", true, 80.0);      // citizens live in the town record
    scene->make_child<TestCharacter>("green_blob", false, 30.0);      // not unique
    tree_->root()->make_child<TestCharacter>("hunter", true, 60.0);  // outside the scene, still in the tree

    ASSERT_TRUE(save_now());
    const eng::Dict unique = eng::dict_of(save::load_raw(), "unique_npc");
    // The slain wizard, the citizen and the ordinary monster are missing. The hunter is included
    // although it hangs beside the scene, so characters are looked for in the whole tree.
    EXPECT_EQ(unique.keys(), eng::Array({"apprentice_knight", "green_city_lord", "hunter"}));
    EXPECT_EQ(eng::whole(eng::dict_of(unique, "apprentice_knight"), "level"), 5);
    // The body that is present wins: 100, not the 400 remembered before.
    EXPECT_EQ(eng::num(eng::dict_of(unique, "green_city_lord"), "hp"), 100.0);

    // The run state follows the merge, so the next scene meets the same states.
    EXPECT_EQ(eng::whole(gs::get_unique_state("apprentice_knight"), "level"), 5);
    EXPECT_EQ(eng::num(gs::get_unique_state("green_city_lord"), "hp"), 100.0);
    // The two left out of the record must not creep into the run state either.
    EXPECT_TRUE(gs::get_unique_state("ghost_wizard").empty());
    EXPECT_TRUE(gs::get_unique_state("citizen_c_1").empty());
}

TEST_F(SaveSystemTest, SceneOutsideTheTreeStillSavesTheRunningTown) {
    // The town belongs to the running tree, which the detached scene below has no link to.
    auto* town = tree_->add_shared_node(std::make_unique<game::BuildState>());
    town->add_to_bag("lord_manor");
    gs::set_unique_state("apprentice_knight", eng::Dict{{"level", 5}});

    // A scene root already taken out of the tree (or not yet put in).
    eng::Node detached("GreenCity");
    // Set by hand, because this scene was never opened through a tree under a path.
    detached.scene_file_path = "scenes/GreenCity";
    auto* body = detached.make_child<TestPlayer>();
    detached.make_child<TestCharacter>("hunter", true, 60.0);

    ASSERT_TRUE(save::save(&detached, body));
    const eng::Dict record = save::load_raw();
    EXPECT_EQ(eng::text(record, "scene"), "scenes/GreenCity");
    EXPECT_EQ(eng::dict_of(record, "build"), town->collect_save_state());
    // The hunter in the detached scene is not collected, as it is in no running tree. What the run
    // remembered is still saved.
    EXPECT_EQ(eng::dict_of(record, "unique_npc").keys(), eng::Array({"apprentice_knight"}));
}

TEST_F(SaveSystemTest, RefusedCallsWriteNothingAndCountNothing) {
    // Has the right name but gives no player record. The save goes by the type, so this body is
    // refused like a null one.
    eng::Node not_a_player("Player");
    eng::log::Capture log;
    EXPECT_FALSE(save::save(nullptr, player_));
    EXPECT_FALSE(save::save(scene_root(), nullptr));
    EXPECT_FALSE(save::save(scene_root(), &not_a_player));
    // One warning for each refused call.
    EXPECT_EQ(log.count(Level::Warning), 3);
    EXPECT_TRUE(log.contains("存档中止：scene 或 player 为空", Level::Warning));
    EXPECT_FALSE(save::has_save());
    // The refusal comes before anything is collected, so the next scene is not handed a half-made
    // record.
    EXPECT_FALSE(gs::has_transition_save());

    ASSERT_TRUE(save_now());
    ASSERT_TRUE(save_now());
    EXPECT_EQ(save::save_write_count(), 2);
    EXPECT_FALSE(save::save(scene_root(), nullptr));
    EXPECT_EQ(save::save_write_count(), 2);
}

// A write that runs out of room half way, as on a full disk.
class FileSizeLimit {
public:
    // A write past RLIMIT_FSIZE fails with an error, but the system also raises SIGXFSZ, which
    // ends the process by default. The signal therefore has to be ignored before the limit is set.
    explicit FileSizeLimit(rlim_t bytes) {
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        // Only the soft limit is lowered. An ordinary process may raise that again up to the hard
        // limit, but could not undo a lowered hard one.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undone in reverse order: the limit is lifted before the old handler returns, so no write can
    // meet the limit while the signal is deadly again.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

TEST_F(SaveSystemTest, FailedWriteKeepsTheOldFileButNotThePlayersState) {
    ASSERT_TRUE(save_now());
    const std::string old_text = file_text();
    // Taken away here, so that the record taken at the end comes from the save that failed.
    ASSERT_TRUE(gs::take_transition_save().size() > 0);

    // Different from the first save in level and position, so the old file and the newly collected
    // record cannot be mistaken for each other.
    player_->level = 8;
    player_->position = glm::vec3(5.0f, 0.0f, 5.0f);
    // The save grows a little, past the size the disk still has room for.
    game::codex_state::unlock_equipment("a_long_equipment_id_that_makes_the_save_bigger");
    bool written = true;
    eng::log::Capture log;
    {
        // Room for exactly as many bytes as the old save had; the longer new one fails part of the
        // way through. The limit holds for the whole process, test output included, so it covers
        // this one call and ends with the block.
        FileSizeLimit full_disk(old_text.size());
        written = save_now();
    }
    EXPECT_FALSE(written);
    EXPECT_TRUE(log.contains("存档失败：无法打开 " + save::default_path(), Level::Error));
    // The line before it says why: the disk was full, not that the file could not be opened.
    const std::vector<eng::log::Line> lines = log.lines();
    // Without this, size() - 2 would wrap around to a huge index when fewer than two lines were
    // logged.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2].text.rfind("[SaveSystem] cannot write ", 0), 0u) << lines[lines.size() - 2].text;
    // The system's own wording for a write beyond the size limit, which shows that the real cause
    // reaches the log.
    EXPECT_NE(lines[lines.size() - 2].text.find("File too large"), std::string::npos) << lines[lines.size() - 2].text;
    EXPECT_EQ(file_text(), old_text);
    // Still 1, from the first save: only writes that succeeded are counted.
    EXPECT_EQ(save::save_write_count(), 1);
    const std::vector<std::string> left = eng::files::list_dir(user_dir());
    EXPECT_EQ(left, std::vector<std::string>({"save.json"})) << "no temporary file left behind";

    // The next scene still restores the player from what was collected.
    const eng::Dict transition = gs::take_transition_save();
    EXPECT_EQ(eng::whole(eng::dict_of(transition, "player"), "level"), 8);
    EXPECT_EQ(position_of(transition), glm::vec3(5.0f, 0.0f, 5.0f));

    // And the old save still loads.
    EXPECT_EQ(eng::whole(eng::dict_of(save::load_raw(), "player"), "level"), 7);
}

TEST_F(SaveSystemTest, SaveIntoAMissingFolderFails) {
    const std::string path = user_dir() + "/no_such_folder/save.json";
    // Only the last folder is missing. The save must report that rather than create it.
    save::set_alternative_save_path(path);
    eng::log::Capture log;
    EXPECT_FALSE(save_now());
    EXPECT_TRUE(log.contains("存档失败：无法打开 " + path, Level::Error));
    EXPECT_TRUE(log.contains("[SaveSystem] cannot create a temporary file in " + user_dir() + "/no_such_folder", Level::Error));
    EXPECT_FALSE(eng::files::exists(path));
    EXPECT_EQ(save::save_write_count(), 0);
    // The record was collected before the write failed, so the next scene can still restore the
    // player from it.
    EXPECT_TRUE(gs::has_transition_save());
}

// ---- reading -------------------------------------------------------------------

TEST_F(SaveSystemTest, UnreadableSavesAreCorruptAndStayOnDisk) {
    // One open bracket per level: a parser that called itself for each of the 100000 levels
    // without a limit could run out of stack.
    std::string nested(100000, '[');
    std::string truncated;
    {
        ASSERT_TRUE(save_now());
        truncated = file_text();
        // Half of a real save, so it begins correctly and breaks off in the middle.
        truncated.resize(truncated.size() / 2);
    }
    struct Case {
        const char* what;
        std::string text;
    };
    // Text that is valid JSON but no object, such as `null` or a list, counts as corrupt too. The
    // rows with NUL bytes give their length, because a plain literal would end at the first one:
    // 26 characters of JSON and 4 NULs make 30.
    const Case cases[] = {
        {"truncated", truncated},
        {"empty", ""},
        {"blank", " \n\t"},
        {"null", "null"},
        {"array", "[1, 2]"},
        {"text", "\"save\""},
        {"not UTF-8", "{\"character_id\": \"\xff\xfe\x80\"}"},
        {"trailing bytes", "{\"character_id\": \"male_a\"} {"},
        {"deeply nested", "{\"a\": " + nested},
        {"binary", std::string("\0\0\0\0", 4)},
        {"padded with NULs", std::string("{\"character_id\": \"male_a\"}\0\0\0\0", 30)},
    };
    for (const Case& c : cases) {
        write_save_text(c.text);
        eng::log::Capture log;
        EXPECT_TRUE(save::load_raw().empty()) << c.what;
        EXPECT_EQ(save::last_load_error(), "corrupt") << c.what;
        EXPECT_TRUE(log.contains("存档损坏：无法解析 " + save::default_path(), Level::Error)) << c.what;
        EXPECT_EQ(file_text(), c.text) << c.what << ": a refused save stays untouched";
        // has_save asks only whether there is a file, not whether it can be loaded.
        EXPECT_TRUE(save::has_save()) << c.what;
    }
}

TEST_F(SaveSystemTest, HugeSaveIsRefusedWithoutReadingIt) {
    {
        // The block closes the stream, so the text is on disk before the file is resized.
        std::ofstream out(save::default_path());
        out << "{\"character_id\": \"male_a\", \"pad\": \"";
    }
    // Sparse: the size is there, the bytes need not be.
    std::filesystem::resize_file(save::default_path(), uint64_t(save::MAX_SAVE_FILE_BYTES) + 1);
    eng::log::Capture log;
    EXPECT_TRUE(save::load_raw().empty());
    EXPECT_EQ(save::last_load_error(), "too_large");
    EXPECT_TRUE(log.contains("存档过大（超过 64 MiB），拒绝读取：" + save::default_path(), Level::Error));
    EXPECT_FALSE(log.contains("存档损坏", Level::Error)) << "too large is not corrupt";
    EXPECT_EQ(std::filesystem::file_size(save::default_path()), uint64_t(save::MAX_SAVE_FILE_BYTES) + 1);
}

TEST_F(SaveSystemTest, AFifoWhereTheSaveShouldBeIsNotWaitedOn) {
    // Reading it used to wait for a writer for ever. It is no save the game can
    // open: refused as unreadable (the title says so), a log line with the path, and the FIFO stays.
    const std::string alternative = user_dir() + "/pipe_save.json";
    for (const std::string& path : {save::default_path(), alternative}) {
        // The second round goes through the command line's own path, so both ways of choosing the
        // file are covered.
        if (path == alternative) eng::cmdline::set(std::vector<std::string>{"-s", "--save-path", alternative});
        // Nothing ever opens the other end, so a plain blocking read would hang the test here.
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        eng::log::Capture log;
        EXPECT_TRUE(save::load_raw().empty()) << path;
        EXPECT_EQ(save::last_load_error(), "unreadable") << path;
        EXPECT_TRUE(log.contains("cannot read " + path + ": a FIFO, not a regular file", Level::Error)) << path;
        EXPECT_TRUE(std::filesystem::is_fifo(path));
    }
}

TEST_F(SaveSystemTest, NoSaveIsNoError) {
    eng::log::Capture log;
    EXPECT_FALSE(save::has_save());
    EXPECT_TRUE(save::load_raw().empty());
    EXPECT_EQ(save::last_load_error(), "");
    // A first start without a save is normal, so not even an information line is expected.
    EXPECT_EQ(log.lines().size(), 0u);
}

TEST_F(SaveSystemTest, RecordsFromTheFutureOrANewerGameAreRefused) {
    const std::string current = save::app_version();
    const std::string patch_ahead = current + ".1";
    struct Case {
        const char* what;
        eng::Var saved_at;
        eng::Var app_version;
        std::string error;
        std::string refused_version;
        std::string log;  ///< empty: accepted
    };
    // The clock may be behind the save by 5.0 seconds but not by 5.5. The first message gives the
    // time in whole seconds: 1700000000.25 + 100000 is shown as 1700100000. A record without a
    // time or version, or with an empty version, is accepted.
    const Case cases[] = {
        {"far ahead", NOW + 100000, eng::Var(), "timestamp", "",
         "存档时间戳异常（写档时刻 1700100000 晚于本地时间），拒绝读取，视为损坏存档"},
        {"just past the tolerance", NOW + 5.5, eng::Var(), "timestamp", "", "存档时间戳异常"},
        {"within the tolerance", NOW + 5.0, eng::Var(), "", "", ""},
        {"no time", eng::Var(), eng::Var(), "", "", ""},
        {"past", NOW - 86400, eng::Var(), "", "", ""},
        {"newer game", NOW, "999.0.0", "version", "999.0.0",
         "存档来自更高版本 999.0.0（当前 " + current + "），拒绝读取，请升级游戏"},
        {"newer patch", NOW, patch_ahead, "version", patch_ahead, "存档来自更高版本 " + patch_ahead},
        {"same game", NOW, current, "", "", ""},
        {"oldest game", NOW, "0.0.0", "", "", ""},
        {"empty version", NOW, "", "", "", ""},
    };
    for (const Case& c : cases) {
        eng::Dict record{{"character_id", "male_a"}};
        // Null stands for a member that is left out of the record, not for one written as null.
        if (!c.saved_at.is_null()) record.set("saved_at", c.saved_at);
        if (!c.app_version.is_null()) record.set("app_version", c.app_version);
        const std::string text = eng::json::print(record, {.indent = "\t", .sort_keys = true});
        write_save_text(text);

        eng::log::Capture log;
        const eng::Dict loaded = save::load_raw();
        EXPECT_EQ(save::last_load_error(), c.error) << c.what;
        // Filled in only for a version refusal, so that the player can be told which version wrote
        // the save; after a clock refusal it is empty.
        EXPECT_EQ(save::last_load_save_version(), c.refused_version) << c.what;
        // An expected log text marks the case as refused, so one field decides which half applies.
        if (!c.log.empty()) {
            EXPECT_TRUE(loaded.empty()) << c.what;
            EXPECT_TRUE(log.contains(c.log, Level::Error)) << c.what;
            EXPECT_EQ(file_text(), text) << c.what << ": a refused save stays untouched";
        } else {
            EXPECT_EQ(eng::text(loaded, "character_id"), "male_a") << c.what;
            EXPECT_EQ(log.count(Level::Error), 0) << c.what;
        }
    }
}

TEST(SaveAppVersion, IsTheBuildsVersion) { EXPECT_EQ(game::save_system::app_version(), GAME_VERSION); }

TEST_F(SaveSystemTest, LoadForgetsTheLastRefusal) {
    // The version alone is enough to be refused; the record needs no time and no character for
    // that.
    write_save_text(R"({"app_version": "999.0.0"})");
    save::load_raw();
    ASSERT_EQ(save::last_load_error(), "version");
    write_save_text(R"({"character_id": "male_a"})");
    EXPECT_FALSE(save::load_raw().empty());
    EXPECT_EQ(save::last_load_error(), "");
    EXPECT_EQ(save::last_load_save_version(), "");
}

TEST(SaveVersionCompare, ComparesComponentsAsNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Components compare as numbers, so 2 comes before 10 and `02` equals 2. Missing or empty
    // components count as 0, which makes `1..1` equal to 1.0.1. The very long components do not
    // fit in 64 bits and still have to be told apart by their last digit.
    const Case cases[] = {
        {"1.2", "1.2.0", 0},
        {"1.10.0", "1.9.9", 1},
        {"1.9.9", "1.10.0", -1},
        {"2", "10", -1},
        {"1.02", "1.2", 0},
        {"v1.2-beta", "1.2", 0},  // only digits count
        {"", "0.0.0", 0},
        {"1..1", "1.0.1", 0},
        {"1.0.99999999999999999999999999", "1.0.99999999999999999999999998", 1},  // no overflow
        {"0.0.0", "0.0.0.1", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(save::version_cmp(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        // Each pair is also compared the other way round, where the sign must flip and 0 must stay
        // 0.
        EXPECT_EQ(save::version_cmp(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

// ---- headless runs and the alternative path --------------------------------------

TEST_F(SaveSystemTest, HeadlessRunsNeitherWriteNorReadWithoutAPathOfTheirOwn) {
    // A perfectly good save, so that an empty load below can only be due to the script marker.
    write_save_text(R"({"character_id": "male_a"})");
    const std::string before = file_text();
    for (const char* marker : {"--script", "-s"}) {
        eng::cmdline::set(std::vector<std::string>{"--headless", marker, "tests/run.gd"});
        eng::log::Capture log;
        EXPECT_FALSE(save_now()) << marker;
        EXPECT_TRUE(save::load_raw().empty()) << marker;
        // Not reading is not a refusal, so neither an error nor a log line is left behind.
        EXPECT_EQ(save::last_load_error(), "") << marker;
        EXPECT_EQ(log.lines().size(), 0u) << marker;
        EXPECT_TRUE(save::has_save()) << marker << ": the question is still answered";
        EXPECT_EQ(file_text(), before) << marker;
        // The save stops before collecting, so the state for the next scene stays empty too.
        EXPECT_FALSE(gs::has_transition_save()) << marker;
    }
    // Not a marker: only an argument exactly equal to one is.
    eng::cmdline::set(std::vector<std::string>{"--scripted"});
    EXPECT_TRUE(save_now());
}

TEST_F(SaveSystemTest, AlternativePathWorksInHeadlessRuns) {
    const std::string own = user_dir() + "/test_save.json";
    eng::cmdline::set(std::vector<std::string>{"--script"});

    // A path of its own is what lifts the ban on saving and loading in a script run.
    save::set_alternative_save_path(own);
    EXPECT_EQ(save::save_path(), own);
    ASSERT_TRUE(save_now("SE"));
    EXPECT_TRUE(eng::files::exists(own));
    // The player's real save must stay out of reach of a script run.
    EXPECT_FALSE(eng::files::exists(save::default_path()));
    EXPECT_TRUE(save::has_save());
    EXPECT_EQ(eng::text(save::load_raw(), "cell"), "SE");

    // The same from the command line.
    save::set_alternative_save_path("");
    const std::string from_cmdline = user_dir() + "/cmdline_save.json";
    eng::cmdline::set(std::vector<std::string>{"-s", "--save-path", from_cmdline});
    EXPECT_EQ(save::save_path(), from_cmdline);
    ASSERT_TRUE(save_now());
    EXPECT_EQ(eng::text(save::load_raw(), "character_id"), "male_a");

    // Deletes the file at the path now in force and leaves the one written earlier in this test
    // alone.
    save::delete_save();
    EXPECT_FALSE(eng::files::exists(from_cmdline));
    EXPECT_TRUE(eng::files::exists(own));
}

TEST_F(SaveSystemTest, DeleteRemovesOnlyTheSaveFile) {
    save::delete_save();  // nothing there: nothing happens
    ASSERT_TRUE(save_now());
    ASSERT_TRUE(save::has_save());
    save::delete_save();
    EXPECT_FALSE(save::has_save());
    EXPECT_TRUE(save::load_raw().empty());
    // After a delete, loading behaves as if there had never been a save, without an error.
    EXPECT_EQ(save::last_load_error(), "");
}

// ---- Android: the cloud buffer is the save -------------------------------------

TEST_F(SaveSystemTest, OnAndroidTheCloudBufferHoldsTheSave) {
    game::cloud_buffer::set_android_for_tests(true);
    EXPECT_FALSE(save::has_save());
    ASSERT_TRUE(save_now());
    EXPECT_FALSE(save::has_save()) << "until the log-in's listing is handled, memory is not the account's progress";
    // From here on the buffer is taken as the account's progress, so the save is made again below.
    game::cloud_buffer::set_download_done(true);

    ASSERT_TRUE(save_now());
    EXPECT_TRUE(eng::files::exists(save::default_path())) << "the file is still written for the upload";
    // This is the buffer's own dict and not a copy: members changed through `memory` below are
    // what load_raw finds, which `same` confirms.
    eng::Dict memory = game::cloud_buffer::get_memory_save();
    EXPECT_EQ(eng::text(memory, "character_id"), "male_a");

    // Only the buffer answers, whatever the file says.
    save::delete_save();
    EXPECT_TRUE(save::has_save());
    const eng::Dict loaded = save::load_raw();
    EXPECT_TRUE(loaded.same(memory));

    // The clock check is the file's; the version check holds for both.
    memory.set("saved_at", NOW + 100000);
    EXPECT_TRUE(save::load_raw().same(memory));
    memory.set("app_version", "999.0.0");
    EXPECT_TRUE(save::load_raw().empty());
    EXPECT_EQ(save::last_load_error(), "version");

    // A headless run still reads the buffer there.
    memory.erase("app_version");
    eng::cmdline::set(std::vector<std::string>{"--script"});
    EXPECT_TRUE(save::load_raw().same(memory));
}

TEST_F(SaveSystemTest, OnDesktopTheCloudBufferIsNotTouched) {
    ASSERT_FALSE(game::cloud_buffer::is_android());
    ASSERT_TRUE(save_now());
    // Switched only after the save, to look into the buffer as Android would and find that the
    // desktop save put nothing there.
    game::cloud_buffer::set_android_for_tests(true);
    EXPECT_TRUE(game::cloud_buffer::get_memory_save().empty());
}

}  // namespace
