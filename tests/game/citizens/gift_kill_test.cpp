// Gifts and claims survive the game being killed at any moment: a child process hands a
// citizen ever stronger swords from the backpack, as the gift screen's confirm does, and
// claims the town store's moon shards into the backpack, saving backpack and town together,
// until it is killed. After each kill the save holds every sword on one side only (the one
// worn by the citizen, the rest still in the backpack) and every stored piece once, in the
// store or in the backpack.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/files.h"
#include "engine/core/json.h"
#include "game/citizens/citizen_gear.h"
#include "game/citizens/citizen_produce.h"
#include "game/town/build_state.h"
#include "support/game_data_fixture.h"
#include "support/town_player_fake.h"

namespace {

namespace gear = game::citizen_gear;
using game::BuildState;

constexpr int SWORDS = 40;
constexpr int SHARDS = 12;

class GiftKillTest : public GameDataTest {
protected:
    static BuildState& town() { return game::build_state_ref::get_state(nullptr); }
    std::string file() const { return user_dir() + "/save.json"; }

    void save(const TownPlayerFake& player) const {
        const eng::Dict record{{"build", town().collect_save_state()}, {"backpack", player.backpack.duplicate(true)}};
        eng::files::write_atomic(file(), eng::json::print(record, {.indent = "\t", .sort_keys = true}));
    }
    eng::Dict load() const {
        const std::optional<std::string> text = eng::files::read_file(file());
        return text ? eng::json::parse_or_null(*text).as_dict() : eng::Dict();
    }
    static int64_t serial_of(const eng::Var& v) { return eng::whole(eng::dict_of(v.as_dict(), "stats"), "serial", -1); }

    [[noreturn]] void play(int ready) const {
        const eng::Dict record = load();
        town().apply_saved_state(eng::dict_of(record, "build"));
        TownPlayerFake player(80);
        player.backpack = eng::array_of(record, "backpack").duplicate(true);
        const std::string uid = eng::text(town().citizens[0].as_dict(), "uid");
        if (::write(ready, "!", 1) != 1) _exit(4);
        for (;;) {
            // The confirm: the batch goes to the citizen, then its slot is emptied whole.
            for (int64_t i = 0; i < player.backpack.size(); ++i) {
                const eng::Var cell = player.backpack[i];
                if (!cell.is_dict() || eng::text(cell.as_dict(), "type") != "sword") continue;
                gear::accept_gift_items(nullptr, uid, eng::Array{cell.duplicate(true)});
                player.backpack[i] = eng::Var();
                break;
            }
            game::citizen_produce::claim_one(&player, 0);
            save(player);
        }
    }
};

TEST_F(GiftKillTest, EveryItemIsOnOneSideOnlyAfterAnyKill) {
    town().reset();
    town().add_citizen(eng::Dict{{"name", "阿桂"}, {"level", 30}});
    TownPlayerFake start(80);
    for (int s = 0; s < SWORDS; ++s)
        start.backpack.push_back(eng::Dict{{"type", "sword"}, {"stats", eng::Dict{{"type", "sword"}, {"level", 1}, {"attack", 10 + s}, {"serial", s}}}, {"count", 1}});
    for (int i = 0; i < SHARDS; ++i) town().store_add("moon_shard", eng::Dict{{"serial", i}}, 1, "c_1");
    save(start);
    const std::string initial = *eng::files::read_file(file());

    std::mt19937 random(49);
    for (int kill = 0; kill < 25; ++kill) {
        ASSERT_TRUE(eng::files::write_atomic(file(), initial));
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) play(ready[1]);
        ::close(ready[1]);
        pollfd wait_for{ready[0], POLLIN, 0};
        char byte = 0;
        const bool started = ::poll(&wait_for, 1, 30'000) == 1 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(started) << "kill " << kill;

        const eng::Dict record = load();
        ASSERT_FALSE(record.empty()) << "kill " << kill << ": the save is whole";
        BuildState saved;
        saved.apply_saved_state(eng::dict_of(record, "build"));
        const eng::Array backpack = eng::array_of(record, "backpack");

        // The swords: the worn one is the last given; every later one is still in the backpack.
        const eng::Array worn = gear::all_gear(saved.citizens[0].as_dict());
        const int64_t given = worn.empty() ? -1 : eng::whole(worn[0].as_dict(), "serial", -1);
        EXPECT_LE(worn.size(), 1);
        int64_t in_bag = 0, shards = 0;
        for (const eng::Var& cell : backpack) {
            if (!cell.is_dict()) continue;
            if (eng::text(cell.as_dict(), "type") == "sword") {
                ++in_bag;
                EXPECT_GT(serial_of(cell), given) << "kill " << kill << ": a sword in the backpack and on the citizen";
            } else {
                shards += eng::whole(cell.as_dict(), "count", 1);
            }
        }
        EXPECT_EQ(in_bag, SWORDS - 1 - given) << "kill " << kill << ": no sword lost on the way";
        EXPECT_EQ(shards + saved.store_count(), SHARDS) << "kill " << kill << ": every stored piece on one side";
    }
}

}  // namespace
