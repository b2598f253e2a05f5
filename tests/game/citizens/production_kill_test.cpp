// Production and claims survive the game being killed at any moment: a child process
// runs catch-ups, claims and saves on the fake clock until it is killed; after each
// kill the saved town accounts for every produced item exactly once, in the store or
// in the backpack, and never for more cycles than had come due.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/clock.h"
#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/core/random.h"
#include "game/citizens/citizen_produce.h"
#include "game/town/build_state.h"
#include "support/game_data_fixture.h"
#include "support/town_player_fake.h"

namespace {

namespace produce = game::citizen_produce;
using game::BuildState;

constexpr int64_t START = 1'800'000'000;

class ProductionKillTest : public GameDataTest {
protected:
    std::string file() const { return user_dir() + "/town.json"; }

    static BuildState& town() { return game::build_state_ref::get_state(nullptr); }

    // The save: the clock, the town record and the backpack in one file, written whole.
    void save(double clock, const TownPlayerFake& player) const {
        const eng::Dict record{{"clock", clock}, {"build", town().collect_save_state()}, {"backpack", player.backpack.duplicate(true)}};
        eng::files::write_atomic(file(), eng::json::print(record, {.indent = "\t", .sort_keys = true}));
    }

    eng::Dict load() const {
        const std::optional<std::string> text = eng::files::read_file(file());
        return text ? eng::json::parse_or_null(*text).as_dict() : eng::Dict();
    }

    // The child: restore, then play on the fake clock until killed. After its first
    // save it tells the parent through `ready`, so every kill lands in play, not start-up.
    [[noreturn]] void play(uint64_t seed, int ready) const {
        const eng::Dict record = load();
        if (record.empty()) _exit(3);
        town().apply_saved_state(eng::dict_of(record, "build"));
        TownPlayerFake player(40);
        player.backpack = eng::array_of(record, "backpack").duplicate(true);
        double clock = eng::num(record, "clock");
        eng::random::seed(seed);
        std::mt19937_64 steps(seed);
        for (bool told = false;; told = true) {
            clock += double(std::uniform_int_distribution<int>(0, 20000)(steps));
            eng::clock::set_fake_unix_time(clock);
            produce::catch_up_all(nullptr, clock);
            if (steps() % 3 == 0) produce::claim_all(&player);
            save(clock, player);
            if (!told && ::write(ready, "!", 1) != 1) _exit(4);
        }
    }
};

TEST_F(ProductionKillTest, EveryProducedItemIsInTheStoreOrTheBackpackExactlyOnce) {
    const struct {
        const char* profession;
        int64_t level;
    } makers[] = {{"alchemist", 35}, {"alchemist", 50}, {"breeder", 1}, {"grocer", 35}, {"breeder", 35}, {"guard", 10}};
    town().reset();
    for (const auto& m : makers)
        town().add_citizen(eng::Dict{{"profession", m.profession}, {"level", m.level}, {"last_produce", START}});
    save(double(START), TownPlayerFake());
    produce::roll("grocer", 35);  // the item catalogue is read once here, not in every child

    std::mt19937 random(46);
    int64_t last_produced = 0;
    for (int kill = 0; kill < 40; ++kill) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) play(uint64_t(kill) + 1, ready[1]);
        ::close(ready[1]);  // a child that dies early then ends the read instead of blocking it
        pollfd wait_for{ready[0], POLLIN, 0};
        char byte = 0;
        const bool started = ::poll(&wait_for, 1, 30'000) == 1 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(started) << "kill " << kill << ": the child never saved";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child stopped by itself: " << status;

        const eng::Dict record = load();
        ASSERT_FALSE(record.empty()) << "kill " << kill << ": the save is whole";
        BuildState saved;
        saved.apply_saved_state(eng::dict_of(record, "build"));
        const double clock = eng::num(record, "clock");

        int64_t produced = 0;
        for (const eng::Var& v : saved.citizens) {
            const eng::Dict c = v.as_dict();
            const int64_t interval = produce::interval_of(eng::text(c, "profession"), eng::whole(c, "level"));
            const int64_t settled = eng::whole(c, "last_produce") - START;
            if (interval == 0) {
                EXPECT_EQ(settled, 0);
                continue;
            }
            ASSERT_EQ(settled % interval, 0) << "kill " << kill << ": clocks move by whole cycles";
            EXPECT_LE(settled / interval, int64_t((clock - START) / interval)) << "kill " << kill << ": never more than was due";
            produced += settled / interval;
        }
        int64_t in_backpack = 0;
        for (const eng::Var& r : eng::array_of(record, "backpack")) in_backpack += eng::whole(r.as_dict(), "count");
        ASSERT_EQ(saved.store_count() + in_backpack, produced) << "kill " << kill << ": each item exactly once";
        EXPECT_GE(produced, last_produced) << "nothing produced is taken back";
        last_produced = produced;
    }
    EXPECT_GT(last_produced, 0) << "the children got to play";
}

}  // namespace
