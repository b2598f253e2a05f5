// Recruitment survives the game being killed at any moment: a child process claims and
// recruits the green city's three refugees, saving as the game does, until it is killed;
// after each kill the saved town holds one citizen per recruited slot, never two, a
// claimed chain is still claimed, and going on from that save ends with three citizens.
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
#include "game/citizens/refugee_system.h"
#include "game/quests/quest_system.h"
#include "game/town/build_state.h"
#include "support/game_data_fixture.h"
#include "tests/game/citizens/citizen_fixture.h"

namespace {

namespace refugees = game::refugee_system;
namespace quests = game::quest_system;
using game::BuildState;
using State = quests::State;

constexpr const char* CITY = "scenes/GreenCity";

class RecruitKillTest : public GameDataTest {
protected:
    static BuildState& town() { return game::build_state_ref::get_state(nullptr); }
    std::string file() const { return user_dir() + "/save.json"; }

    // The save as the game writes it: the quests, then the town, in one file written whole.
    class SavingPlayer : public CitizenPlayerFake {
    public:
        explicit SavingPlayer(std::string path) : path_(std::move(path)) {}
        bool save_now() override {
            const eng::Dict record{{"quests", quests::to_save()}, {"build", town().collect_save_state()}};
            return eng::files::write_atomic(path_, eng::json::print(record, {.indent = "\t", .sort_keys = true}));
        }

    private:
        std::string path_;
    };

    eng::Dict load() const {
        const std::optional<std::string> text = eng::files::read_file(file());
        return text ? eng::json::parse_or_null(*text).as_dict() : eng::Dict();
    }
    // A continue: the quests first, then the town, which hands its chains back.
    void restore(const eng::Dict& record) const {
        quests::from_save(record.get("quests"));
        town().apply_saved_state(eng::dict_of(record, "build"));
        refugees::register_saved_quests(nullptr);
    }
    // Each slot in turn: its last stage done (saved, as a kill's progress reaches the file),
    // then the recruit action. Returns when every slot is recruited.
    static void settle_all(SavingPlayer& player) {
        for (int i = 0; i < 3; ++i) {
            const std::string key = refugees::slot_key("GreenCity", i);
            if (eng::flag(town().refugee_pool.get(key).as_dict(), "recruited")) continue;
            if (quests::state_of(key) == State::NONE) {
                finish_chain(nullptr, key);
                player.save_now();
            }
            refugees::auto_settle(nullptr, key, &player);
        }
    }
    [[noreturn]] void play(int ready) const {
        restore(load());
        SavingPlayer player(file());
        if (::write(ready, "!", 1) != 1) _exit(4);
        for (;;) settle_all(player);
    }
    static void expect_whole(const eng::Dict& record, int kill) {
        BuildState saved;
        saved.apply_saved_state(eng::dict_of(record, "build"));
        const eng::Dict states = eng::dict_of(record, "quests");
        int64_t recruited = 0;
        for (int i = 0; i < 3; ++i) {
            const std::string key = refugees::slot_key("GreenCity", i);
            const eng::Dict slot = saved.refugee_pool.get(key).as_dict();
            ASSERT_FALSE(slot.empty()) << "kill " << kill;
            if (eng::flag(slot, "recruited")) {
                ++recruited;
                EXPECT_FALSE(states.has(key)) << "kill " << kill << ": a recruited chain is withdrawn with its progress";
            }
        }
        EXPECT_EQ(saved.citizens.size(), recruited) << "kill " << kill << ": one citizen per recruited slot";
        for (const eng::Var& c : saved.citizens)
            EXPECT_EQ(saved.bed_free(eng::text(c.as_dict(), "house_uid")), 0) << "kill " << kill << ": every citizen has its bed";
    }
};

TEST_F(RecruitKillTest, EveryRecruitedSlotHasOneCitizenAfterAnyKillAndGoingOnEndsWithThree) {
    eng::clock::set_fake_unix_time(1'800'000'000.0);
    eng::random::seed(48);
    quests::reset();
    town().reset();
    town().set_city(CITY);
    for (float x : {-10.0f, 0.0f, 10.0f}) place_house(town(), CITY, {x, 0.0f, 0.0f});
    refugees::ensure_pool(nullptr, "GreenCity", 1);
    refugees::register_saved_quests(nullptr);
    SavingPlayer(file()).save_now();
    const std::string start = *eng::files::read_file(file());

    std::mt19937 random(48);
    for (int kill = 0; kill < 30; ++kill) {
        ASSERT_TRUE(eng::files::write_atomic(file(), start));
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
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 4000)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(started) << "kill " << kill;

        const eng::Dict record = load();
        ASSERT_FALSE(record.empty()) << "kill " << kill << ": the save is whole";
        expect_whole(record, kill);

        // Going on from the kill: three citizens, never a fourth.
        restore(record);
        SavingPlayer player(file());
        settle_all(player);
        settle_all(player);
        EXPECT_EQ(town().citizens.size(), 3) << "kill " << kill;
    }
}

}  // namespace
