#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/files.h"
#include "engine/core/paths.h"
#include "game/base/save_system.h"
#include "game/netcode/announcement.h"

using namespace game;

namespace {

struct Announcement : ::testing::Test {
    std::string dir;
    void SetUp() override {
        dir = eng::paths::make_temp_dir("announce_");
        eng::paths::set_user_dir(dir);
        announcement::reset();
    }
    void TearDown() override {
        eng::paths::set_user_dir("");
        std::filesystem::remove_all(dir);
    }
    void write_seen(std::string_view text) {
        ASSERT_TRUE(eng::files::write_atomic(eng::paths::resolve(announcement::SEEN_PATH), text));
    }
};

}  // namespace

TEST_F(Announcement, FreshInstallRecordsTheVersionSilently) {
    EXPECT_EQ(announcement::seen_version(), "");
    EXPECT_FALSE(announcement::should_auto_show());
    announcement::prepare_auto_show();
    EXPECT_FALSE(announcement::consume_pending());
    EXPECT_EQ(announcement::seen_version(), save_system::app_version());
    announcement::prepare_auto_show();
    EXPECT_FALSE(announcement::consume_pending());
}

TEST_F(Announcement, AChangedVersionOpensTheNoticeOnce) {
    for (const char* older : {R"({"version":"0.0.1"})", R"({"version":"99.0.0"})"}) {
        SCOPED_TRACE(older);
        write_seen(older);
        EXPECT_TRUE(announcement::should_auto_show());
        announcement::prepare_auto_show();
        EXPECT_EQ(announcement::seen_version(), save_system::app_version()) << "recorded at once";
        EXPECT_TRUE(announcement::consume_pending());
        EXPECT_FALSE(announcement::consume_pending());
    }
}

TEST_F(Announcement, DamagedSeenFileCountsAsAFreshInstall) {
    for (const char* damaged : {"[1]", "{", R"({"other":1})"}) {
        write_seen(damaged);
        announcement::prepare_auto_show();
        EXPECT_FALSE(announcement::consume_pending()) << damaged;
        EXPECT_EQ(announcement::seen_version(), save_system::app_version());
    }
}
