// The pacing of merged regeneration numbers and the per-unit text gate, on the fake
// monotonic clock; and the whole number shown for hit points.
#include <gtest/gtest.h>

#include <limits>

#include <vector>

#include "engine/core/clock.h"
#include "engine/core/node.h"
#include "game/base/combat_unit.h"
#include "game/base/floating_text.h"
#include "game/base/hp_display.h"

namespace {

namespace ft = game::floating_text;

// Records the amounts handed to both text hooks, so a test reads what would have been shown, in
// order and without any label.
class Shown : public eng::Node, public game::CombatUnit {
public:
    std::vector<double> heals, manas;
    double take_damage(double, eng::Node*, bool, std::string_view) override { return 0.0; }
    void _spawn_heal_text(double amount) override { heals.push_back(amount); }
    void _spawn_mana_text(double amount) override { manas.push_back(amount); }
};

// Leaves the mana hook to the base class, which is how a unit without mana numbers looks to
// pump().
class NoMana : public eng::Node, public game::CombatUnit {
public:
    std::vector<double> heals;
    double take_damage(double, eng::Node*, bool, std::string_view) override { return 0.0; }
    void _spawn_heal_text(double amount) override { heals.push_back(amount); }
};

// The pacing records live outside the fixture while the units are locals of each test, so they are
// cleared on both sides of a test. Time moves only through wait(), which makes the exact limits
// testable; TearDown hands the real clock back to whatever runs next.
class FloatingTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ft::reset();
        eng::clock::set_fake_ticks_msec(50000);
    }
    void TearDown() override {
        ft::reset();
        eng::clock::use_real_clock();
    }
    static void wait(double seconds) { eng::clock::advance_fake(seconds); }
};

TEST_F(FloatingTextTest, GatheredAmountsShowAsOneWholeNumberASecondKeepingTheFraction) {
    Shown u;
    ft::regen(&u, "hp", 1.5);
    ft::pump(&u, "hp");
    wait(0.5);
    ft::regen(&u, "hp", 1.2);
    ft::pump(&u, "hp");
    EXPECT_TRUE(u.heals.empty()) << "not within the first second";
    wait(0.5);
    ft::pump(&u, "hp");
    EXPECT_EQ(u.heals, (std::vector<double>{2.0})) << "2.7 shows 2 and keeps 0.7";

    // Two seconds in, only 0.7 is held: no whole number, so nothing shows, yet the waiting time
    // restarts. With 0.4 more the total is 1.1, which is still held back half a second later and
    // shows as 1 after the full second, leaving 0.1.
    wait(1.0);
    ft::pump(&u, "hp");
    EXPECT_EQ(u.heals.size(), 1u) << "0.7 shows nothing and starts the second again";
    ft::regen(&u, "hp", 0.4);
    wait(0.5);
    ft::pump(&u, "hp");
    EXPECT_EQ(u.heals.size(), 1u);
    wait(0.5);
    ft::pump(&u, "hp");
    EXPECT_EQ(u.heals, (std::vector<double>{2.0, 1.0}));

    ft::regen(&u, "mp", 3);
    wait(5);
    ft::pump(&u, "mp");
    EXPECT_EQ(u.manas, (std::vector<double>{3.0}));
    // The wait counts from the last number shown, not from the new gathering. Two seconds have
    // passed since the 3, so the 2 needs no further wait.
    wait(2);
    ft::regen(&u, "mp", 2);
    ft::pump(&u, "mp");
    EXPECT_EQ(u.manas, (std::vector<double>{3.0, 2.0}))
        << "after a pause of a second or more the next amount shows on the next step";

    NoMana monster;
    ft::regen(&monster, "mp", 5);
    wait(2);
    ft::pump(&monster, "mp");
    EXPECT_TRUE(monster.heals.empty()) << "a unit without a mana text shows no mana number";

    // About 0.1 is still held from before. Zero, negative amounts and a null unit must add nothing
    // to it, and the two seconds that follow make sure that a missing number is not just one still
    // waiting.
    for (double nothing : {0.0, -3.0}) ft::regen(&u, "hp", nothing);
    ft::regen(nullptr, "hp", 5);
    ft::pump(nullptr, "hp");
    wait(2);
    ft::pump(&u, "hp");
    EXPECT_EQ(u.heals.size(), 2u);
}

TEST_F(FloatingTextTest, TheGatePassesOncePerIntervalPerUnitAndKey) {
    Shown a, b;
    EXPECT_TRUE(ft::allow(&a, "block"));
    EXPECT_FALSE(ft::allow(&a, "block"));
    EXPECT_TRUE(ft::allow(&a, "other"));
    EXPECT_TRUE(ft::allow(&b, "block"));
    // One millisecond short of the default interval is refused, and exactly one second passes: the
    // limit itself counts as elapsed.
    wait(0.999);
    EXPECT_FALSE(ft::allow(&a, "block"));
    wait(0.001);
    EXPECT_TRUE(ft::allow(&a, "block"));
    EXPECT_FALSE(ft::allow(nullptr, "block"));
    // The interval belongs to the call, not to the key: 0.3 s is enough for a caller that asks for
    // 0.25 s, though the earlier calls on this key used the default.
    wait(0.3);
    EXPECT_TRUE(ft::allow(&a, "block", 0.25));
}

TEST_F(FloatingTextTest, BeyondSixtyFourUnitsTheIdleRecordsAreDroppedAndStartAfresh) {
    std::vector<std::unique_ptr<Shown>> crowd;
    for (int i = 0; i < 64; ++i) {
        crowd.push_back(std::make_unique<Shown>());
        ft::regen(crowd.back().get(), "hp", 0.5);
    }
    wait(11);
    Shown late;
    ft::regen(&late, "hp", 1);  // the 65th record: every idle one goes
    ft::regen(crowd[0].get(), "hp", 2);
    // This pump tells the two outcomes apart. A surviving record would hold 0.5 + 2 = 2.5 gathered
    // since 11 s ago and show 2 at once; a fresh record has only just begun its second.
    ft::pump(crowd[0].get(), "hp");
    EXPECT_TRUE(crowd[0]->heals.empty()) << "a dropped unit waits a full second again";
    wait(1);
    ft::pump(crowd[0].get(), "hp");
    EXPECT_EQ(crowd[0]->heals, (std::vector<double>{2.0})) << "its old 0.5 went with the record";
}

TEST_F(FloatingTextTest, AmongManyLiveUnitsTheOneThatFellIdleIsStillDropped) {
    // 100 units keep regenerating; one stops. Sweeps that could remove nothing are skipped,
    // but the idle one still goes as soon as it is more than 10 s old.
    Shown idle;
    ft::regen(&idle, "hp", 0.5);
    std::vector<std::unique_ptr<Shown>> crowd;
    for (int i = 0; i < 100; ++i) crowd.push_back(std::make_unique<Shown>());
    // Every member of the crowd gathers once a second and so never falls idle. With the count far
    // above 64 all the time, the sweep must pick out the one old record and spare the live ones.
    for (int second = 0; second <= 10; ++second) {
        for (auto& u : crowd) ft::regen(u.get(), "hp", 0.1);
        wait(1);
    }
    wait(0.002);
    ft::regen(crowd[0].get(), "hp", 0.1);  // 10.002 s after the idle unit's only gathering
    ft::regen(&idle, "hp", 2);
    ft::pump(&idle, "hp");
    EXPECT_TRUE(idle.heals.empty()) << "the idle unit was dropped and waits a full second again";
    wait(1);
    ft::pump(&idle, "hp");
    EXPECT_EQ(idle.heals, (std::vector<double>{2.0}));
}

// The rows go around the places where plain rounding is not enough: 0.2 would round to 0 but the
// unit is alive, so 1 shows; 1.49 and 1.5 part at the half. NAN fails every comparison and has to
// end at 0. Values past the int range must be limited before the conversion, since converting such
// a double to int is undefined in C++.
TEST(HpDisplay, NearestWholeButNeverZeroWhileAliveNorBelowZero) {
    struct Case {
        double hp;
        int shown;
    };
    constexpr int MOST = std::numeric_limits<int>::max();
    const Case cases[] = {{0, 0},   {-5, 0},          {0.2, 1},      {0.5, 1},     {1.49, 1},
                          {1.5, 2}, {99.6, 100},      {NAN, 0},      {3e9, MOST},  {2147483647.4, MOST},
                          {-3e9, 0}, {INFINITY, MOST}, {2147483000.0, 2147483000}};
    for (const Case& c : cases) EXPECT_EQ(game::ui_widgets::hp_display(c.hp), c.shown) << c.hp;
}

}  // namespace
