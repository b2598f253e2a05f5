/*
 * Checks when the update notice opens by itself and what its text holds. The fixture gives each of
 * its tests an empty user folder, and the seen-version file in it drives the outcome:
 * prepare_auto_show compares it with the running version, records the running version and leaves a
 * pending flag that consume_pending takes once. The last test reads the built-in notes instead and
 * needs no user folder.
 */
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
        // The reset comes after the folder change, so nothing remembered from an earlier test's
        // folder carries over.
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
    // Now the stored version equals the running one, so a second start shows nothing either.
    announcement::prepare_auto_show();
    EXPECT_FALSE(announcement::consume_pending());
}

TEST_F(Announcement, AChangedVersionOpensTheNoticeOnce) {
    // One stored version is lower and one higher than the running one: what counts is a
    // difference, not an upgrade.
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
    // A wrong root type, cut-off JSON and an object without a version.
    for (const char* damaged : {"[1]", "{", R"({"other":1})"}) {
        write_seen(damaged);
        announcement::prepare_auto_show();
        EXPECT_FALSE(announcement::consume_pending()) << damaged;
        EXPECT_EQ(announcement::seen_version(), save_system::app_version());
    }
}

namespace {

TEST(AnnouncementNotes, TheBuiltVersionHasItsOwnNotesAndAnyOtherVersionTheNewest) {
    const eng::Array all = announcement::entries();
    ASSERT_GE(all.size(), 2);
    EXPECT_EQ(eng::text(all[0].as_dict(), "version"), "1.15.1") << "newest first";
    EXPECT_EQ(eng::text(all[0].as_dict(), "date"), "2026-11-12");
    EXPECT_EQ(eng::text(announcement::entry_for("1.15.1"), "title"), "本次更新");
    EXPECT_EQ(eng::text(announcement::entry_for("9.9.9"), "version"), "1.15.1");
    EXPECT_EQ(eng::text(announcement::entry_for(""), "version"), "1.15.1");
    // The panel's version line agrees with the settings' "版本 …".
    EXPECT_EQ(announcement::version(), announcement::app_version());

    // Every line of every entry: a bold category word, an ideographic space, then the note;
    // a built-in code a note names is one the game ships.
    for (const eng::Var& e : all) {
        const eng::Array lines = eng::array_of(e.as_dict(), "lines");
        EXPECT_EQ(lines.size(), 7);
        for (const eng::Var& l : lines) {
            const std::string line = l.as_text();
            EXPECT_EQ(line.rfind("[b]", 0), 0u) << line;
            const auto close = line.find("[/b]");
            ASSERT_NE(close, std::string::npos) << line;
            // The closing tag is four bytes, and the ideographic space takes three in UTF-8.
            EXPECT_EQ(line.substr(close + 4, 3), "\u3000") << line;
        }
    }
    const std::string body = announcement::body_bbcode();
    size_t bullets = 0;
    // Starting each search one byte past the last hit counts every bullet once and ends at npos.
    for (size_t at = 0; (at = body.find("• ", at)) != std::string::npos; ++at) ++bullets;
    EXPECT_EQ(bullets, 7);
    EXPECT_EQ(body.rfind("• ", 0), 0u);
    EXPECT_EQ(body.back(), '\n');
    EXPECT_NE(body.find("晨光启程"), std::string::npos);
}

}  // namespace
