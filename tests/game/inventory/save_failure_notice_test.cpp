// A save that does not reach the disk is told to the player, not only to the log: a toast
// and a warning line on the first failure, again while saves keep failing only after a
// while, and a line when a save lands again.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/core/clock.h"
#include "game/base/save_system.h"
#include "support/inventory_fixture.h"

namespace {

namespace save = game::save_system;

class SaveFailureNotice : public testing_support::InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        p = spawn();
        step();
        eng::clock::set_fake_ticks_msec(1'000'000);
    }
    void TearDown() override {
        std::filesystem::remove_all(save::file_path());
        eng::clock::use_real_clock();
        InventoryTest::TearDown();
    }
    size_t warnings_told() const {
        size_t n = 0;
        for (const std::string& line : lines("warn")) n += line == save::SAVE_FAILED_NOTICE;
        return n;
    }
};

TEST_F(SaveFailureNotice, AFailedSaveIsToldThenRetoldOnlyAfterAWhileAndItsRecoverySaid) {
    // A folder where the save should be: every write fails, as on a read-only or broken folder.
    std::filesystem::remove_all(save::file_path());
    std::filesystem::create_directory(save::file_path());

    EXPECT_FALSE(p->save_now());
    EXPECT_EQ(toast(), save::SAVE_FAILED_NOTICE);
    EXPECT_EQ(warnings_told(), 1u);

    // Saves come at every portal and purchase: the streak is not told at each.
    eng::clock::set_fake_ticks_msec(1'000'000 + save::SAVE_FAILURE_RETELL_MSEC - 1);
    EXPECT_FALSE(p->save_now());
    EXPECT_EQ(warnings_told(), 1u);

    eng::clock::set_fake_ticks_msec(1'000'000 + save::SAVE_FAILURE_RETELL_MSEC + 1);
    EXPECT_FALSE(p->save_now());
    EXPECT_EQ(warnings_told(), 2u) << "a long streak is told again";

    // The next save is the retry: once the folder is sound it lands, and the player hears so.
    std::filesystem::remove(save::file_path());
    EXPECT_TRUE(p->save_now());
    EXPECT_EQ(toast(), save::SAVE_RECOVERED_NOTICE);
    EXPECT_TRUE(p->save_now());
    const std::vector<std::string> info = lines("info");
    EXPECT_EQ(std::count(info.begin(), info.end(), std::string(save::SAVE_RECOVERED_NOTICE)), 1) << "the recovery is said once";

    // A new streak is told at once.
    std::filesystem::remove_all(save::file_path());
    std::filesystem::create_directory(save::file_path());
    EXPECT_FALSE(p->save_now());
    EXPECT_EQ(warnings_told(), 3u);
}

}  // namespace
