// The game killed (SIGKILL) at any moment of play that saves: a child continues the save
// on disk as the main menu does, then places and takes back walls, moves pets between the
// warehouse and the storage and claims quests, saving after most of them, until it is
// killed. After every kill the save on disk reads, and it accounts for everything exactly
// once: every wall in the bag or placed, every pet in one list under its own uid, and the
// gold, potions and walls of the claimed quests paid in full and only once. Run again with
// a second game started in the same folder while the first plays: it is told the folder is
// in use and ends at once, and the first one's saves lose and double nothing.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "game/base/game_state.h"
#include "game/base/launch_options.h"
#include "game/base/save_system.h"
#include "game/quests/quest_system.h"
#include "game/startup/menu_flow.h"
#include "game/town/build_state.h"
#include "support/inventory_fixture.h"

namespace {

namespace fs = std::filesystem;
using game::BuildState;
using game::Player;
namespace quests = game::quest_system;

constexpr int QUESTS = 150;
constexpr int WALLS = 6;
constexpr int PETS = 6;
constexpr int64_t GOLD = 1000;

// Quest i pays gold (10 + i), two potions or one wall, by i mod 3.
std::string quest_table() {
    std::string text = R"({"quests": {)";
    for (int i = 0; i < QUESTS; ++i) {
        const std::string reward = i % 3 == 0   ? R"({"type": "gold", "count": )" + std::to_string(10 + i) + "}"
                                   : i % 3 == 1 ? R"({"type": "potion", "count": 2})"
                                                : R"({"type": "wall_stone", "count": 1})";
        text += (i ? "," : "") + std::string(R"("q)") + std::to_string(i) +
                R"(": {"name": "任务", "giver": "hunter", "summary": "做", "objective": {"kind": "open_skill", "count": 1}, "reward": )" +
                reward + "}";
    }
    return text + "}}";
}

/// What a save holds, counted.
struct Counts {
    int64_t gold = 0, potions = 0, walls = 0, pets = 0, claimed = 0;
    int64_t owed_gold = 0, owed_potions = 0, owed_walls = 0;  // the start's, and what the claims in it paid
    bool pets_once = true;
};

/// `start`: the counts of the first save, before any claim.
Counts count(const eng::Dict& record, const Counts& start) {
    Counts c;
    c.owed_gold = start.gold;
    c.owed_potions = start.potions;
    c.owed_walls = start.walls;
    const eng::Dict player = eng::dict_of(record, "player");
    c.gold = eng::whole(player, "gold");
    for (const eng::Var& slot : eng::array_of(player, "inventory"))
        if (slot.is_dict() && eng::text(slot.as_dict(), "type") == "potion") c.potions += eng::whole(slot.as_dict(), "count", 1);
    std::set<std::string> uids;
    for (const char* list : {"pet_warehouse", "pet_storage"})
        for (const eng::Var& pet : eng::array_of(player, list)) {
            ++c.pets;
            c.pets_once = uids.insert(eng::text(pet.as_dict(), "uid")).second && c.pets_once;
        }
    const eng::Dict build = eng::dict_of(record, "build");
    for (const eng::Var& stack : eng::array_of(build, "bag"))
        if (eng::text(stack.as_dict(), "type") == "wall_stone") c.walls += eng::whole(stack.as_dict(), "count");
    for (const eng::Var& b : eng::array_of(build, "placed"))
        if (eng::text(b.as_dict(), "type") == "wall_stone") ++c.walls;
    for (int i = 0; i < QUESTS; ++i) {
        const eng::Dict q = eng::dict_of(eng::dict_of(record, "quests"), "q" + std::to_string(i));
        if (eng::whole(q, "state") != int64_t(quests::State::DONE)) continue;
        ++c.claimed;
        if (i % 3 == 0) c.owed_gold += 10 + i;
        else if (i % 3 == 1) c.owed_potions += 2;
        else c.owed_walls += 1;
    }
    return c;
}

class KillRound : public testing_support::InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        use_data_with({{"data/quests.json", quest_table()}});
        p = spawn("male_a");
        p->gold = GOLD;
        p->pet_capacity = p->pet_storage_capacity = 12;
        for (int i = 0; i < PETS; ++i) ASSERT_TRUE(p->add_pet_to_warehouse("cat"));
        town().add_to_bag("wall_stone", WALLS);
        ASSERT_TRUE(p->save_now());
    }
    BuildState& town() { return game::build_state_ref::get_state(&tree); }

    /// A fresh start continuing the save on disk, as the main menu does; a start refused
    /// because another game uses the folder ends the process as the game does.
    void continue_game() {
        eng::paths::set_user_dir(user_dir());
        if (!game::launch_options::folder_in_use_message().empty()) _exit(game::launch_options::FOLDER_IN_USE_STATUS);
        p->queue_free();
        step();
        testing_support::reset_run(&tree);
        game::save_system::set_alternative_save_path(save_file());
        open_world();
        if (game::menu_flow::restore_saved_game(&tree).kind != game::menu_flow::ContinueResult::Kind::Ready) _exit(3);
        p = spawn(game::game_state::get_character_id());
        p->apply_saved_state(game::game_state::take_pending_save(), false);
        step();
    }
    std::string save_file() const { return user_dir() + "/save.json"; }

    // The child: play from the save until killed, telling the parent after its first save.
    [[noreturn]] void play(uint64_t seed, int ready) {
        continue_game();
        std::mt19937_64 random(seed);
        for (bool told = false;; told = true) {
            const uint64_t roll = random() % 4;
            if (roll == 0 && town().bag_count("wall_stone") > 0) {
                town().remove_from_bag("wall_stone", 1);
                town().add_placed("wall_stone", WORLD_SCENE, {float(random() % 40), 0.0f, float(random() % 40)}, 0.0);
            } else if (roll == 1 && !town().placed.empty()) {
                town().recycle(eng::text(town().placed[int64_t(random() % uint64_t(town().placed.size()))].as_dict(), "uid"));
            } else if (roll == 2) {
                const bool store = p->pet_storage.empty() || (!p->_pet_warehouse.empty() && random() % 2);
                const eng::Array& from = store ? p->_pet_warehouse : p->pet_storage;
                const std::string uid = eng::text(from[int64_t(random() % uint64_t(from.size()))].as_dict(), "uid");
                if (store) p->store_pet(uid);
                else p->retrieve_pet(uid);
            } else {
                for (int i = 0; i < QUESTS; ++i) {
                    const std::string id = "q" + std::to_string(i);
                    if (quests::state_of(id) != quests::State::NONE) continue;
                    quests::accept(id);
                    quests::notify_action("open_skill");
                    p->grant_quest_reward(id);
                    break;
                }
            }
            step();
            if (!told || random() % 3 != 0) p->save_now();
            if (!told && ready >= 0 && ::write(ready, "!", 1) != 1) _exit(4);
        }
    }

    /// `kills` games played from the save and killed; with `second_game`, another game
    /// starts in the folder while each one plays. What was refused, lost or doubled.
    void kill_round(int kills, bool second_game);
};

void KillRound::kill_round(int kills, bool second_game) {
    std::mt19937 random(70);
    // This process opened the folder as the test's own: each child is a game of its own.
    eng::paths::set_user_dir(user_dir() + "/elsewhere");
    eng::paths::user_dir();
    int refused = 0;
    std::set<std::string> left_by_kills;  // a kill inside a save's write leaves its temporary file
    const Counts start = count(game::save_system::load_raw(), Counts{});
    ASSERT_EQ(start.gold, GOLD);
    ASSERT_EQ(start.walls, WALLS);
    Counts before = start;
    for (int kill = 0; kill < kills; ++kill) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            eng::log::Capture quiet;
            play(uint64_t(kill) + 1, ready[1]);
        }
        ::close(ready[1]);
        pollfd wait_for{ready[0], POLLIN, 0};
        char byte = 0;
        const bool started = ::poll(&wait_for, 1, 60'000) == 1 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(random)));
        if (second_game) {
            // Started while the first one plays (a start after the kill would rightly be let in).
            const pid_t second = ::fork();
            ASSERT_GE(second, 0);
            if (second == 0) {
                eng::log::Capture quiet;
                play(uint64_t(kill) + 1000, -1);  // plays on only if its start is not refused
            }
            int second_status = 0;
            for (int waited = 0; ::waitpid(second, &second_status, WNOHANG) == 0; ++waited) {
                if (waited == 5000) ::kill(second, SIGKILL);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ASSERT_TRUE(WIFEXITED(second_status) && WEXITSTATUS(second_status) == game::launch_options::FOLDER_IN_USE_STATUS)
                << "kill " << kill << ": the second game was not refused: " << second_status;
            ++refused;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(started) << "kill " << kill << ": the child never saved";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "kill " << kill << ": " << status;
        for (const std::string& name : eng::files::list_dir(user_dir()))
            if (name.starts_with(".save.json.tmp-")) left_by_kills.insert(name);

        const eng::Dict record = game::save_system::load_raw();
        ASSERT_FALSE(record.empty()) << "kill " << kill << ": " << game::save_system::last_load_error();
        const Counts after = count(record, start);
        SCOPED_TRACE("kill " + std::to_string(kill));
        EXPECT_EQ(after.gold, after.owed_gold);
        EXPECT_EQ(after.potions, after.owed_potions);
        EXPECT_EQ(after.walls, after.owed_walls) << "every wall in the bag or placed, once";
        EXPECT_EQ(after.pets, PETS);
        EXPECT_TRUE(after.pets_once);
        EXPECT_GE(after.claimed, before.claimed) << "a claim saved stays claimed";
        before = after;
    }
    std::cout << "[KillRound] " << kills << " kills, " << kills << " saves checked, " << refused
              << " second games refused, " << left_by_kills.size() << " kills inside a save's write; last save: gold "
              << before.gold << ", potions " << before.potions << ", walls " << before.walls << ", pets " << before.pets
              << ", quests claimed " << before.claimed << "\n";
    EXPECT_GT(before.claimed, 0) << "the round got as far as claims";

    // The next start removes what the killed writes left.
    eng::paths::set_user_dir(user_dir());
    eng::paths::user_dir();
    for (const std::string& name : eng::files::list_dir(user_dir())) EXPECT_FALSE(name.starts_with(".")) << name;
}

TEST_F(KillRound, AHundredKillsInPlayLoseAndDoubleNothing) { kill_round(100, false); }

TEST_F(KillRound, ASecondGameInTheFolderIsRefusedAndTheFirstLosesNothing) { kill_round(60, true); }

}  // namespace
