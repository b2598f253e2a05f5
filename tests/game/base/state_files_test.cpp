// Every state file the game keeps beside its save, broken every way a disk, a copy or a
// hand can break it: each is read through its own module, gives one line naming it, is
// set aside under a new name with its bytes as they were (never deleted), is not read
// again at the next start, and a file of what the player is owed keeps its whole entries.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "game/base/state_file.h"
#include "game/netcode/announcement.h"
#include "game/netcode/server_api.h"
#include "game/netcode/server_outbox.h"
#include "game/siege/siege_system.h"
#include "game/startup/legal_consent.h"
#include "game/store_platform/cloud_save.h"
#include "game/store_platform/time_capsule.h"
#include "game/world_events/demon_lord.h"
#include "game/world_events/world_announcement.h"
#include "game/world_events/world_boss.h"
#include "support/inventory_fixture.h"

namespace {

namespace fs = std::filesystem;
using game::Player;

class StateFiles : public testing_support::InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        p = spawn();
        game::WorldAnnounce::POLL_ENABLED = false;
    }
    void TearDown() override {
        game::WorldAnnounce::reset_class_state();
        Player::_reset_held_gifts();
        InventoryTest::TearDown();
    }

    struct File {
        const char* name;
        bool list;                   // a list, not an object
        std::string whole;           // a sound file of two entries
        std::function<void()> read;  // the module reads it as it does at a start
        std::function<bool()> kept_first;  // owed files: the first entry came back
    };

    std::vector<File> files() {
        const auto fresh_capsule = [] {
            game::time_capsule::reset(false);
            game::time_capsule::load_capsule();
        };
        return {
            {"siege_state.json", false, R"({"version":2,"saved_at":1700000000,"next_time":1700003600,"phase":"idle"})",
             [] { game::SiegeSystem::load_state(); }, nullptr},
            {"world_boss_state.json", false, R"({"saved_at":1700000000,"version":2,"regions":{}})",
             [] { game::WorldBoss().load_state(); }, nullptr},
            {"demon_lord_state.json", false, R"({"saved_at":1700000000,"version":1,"active":false})",
             [] { game::DemonLord().load_state(); }, nullptr},
            {"world_announce_seen.json", false, R"({"ids":["a","b"]})",
             [this] {
                 static int n = 0;
                 auto node = std::make_unique<game::WorldAnnounce>();
                 node->set_name("Announce" + std::to_string(++n));
                 tree.add_shared_node(std::move(node));
             },
             nullptr},
            {"announcement_seen.json", false, R"({"version":"0.9.0"})", [] { game::announcement::seen_version(); }, nullptr},
            {"legal_consent.json", false, R"({"agreed":true,"version":"1"})",
             [] { game::legal_consent::_consent_agreed(); }, nullptr},
            {"cloud_save_pending.json", false, R"({"yexun_save":1700000000,"open_id":"fake"})",
             [] { game::cloud_save::retry_pending(nullptr); }, nullptr},
            {"cloud_save_queue.json", true, R"(["upload_all","upload_capsule"])", [] { game::cloud_save::upload_queued(); },
             nullptr},
            {"tapgift_pending.json", true,
             R"([{"id":"g1","rewards":[{"kind":"gold","amount":5}]},{"id":"g2","rewards":[{"kind":"gold","amount":7}]}])",
             [this] { p->recover_tapgift_pending(); }, [this] { return p->gold == 5; }},
            {"server_outbox.json", true, R"([{"key":"k1","op":"claim"},{"key":"k2","op":"claim"}])",
             [] { game::server_outbox::entries(); },
             [] {
                 const eng::Array kept = game::server_outbox::entries();
                 return kept.size() == 1 && eng::text(kept[0].as_dict(), "key") == "k1";
             }},
            {"server_account_key", false, R"({"openid_a":"key-a","openid_b":"key-b"})",
             [] { game::ServerAPI::account_key("openid_a"); },
             [] { return game::ServerAPI::account_key("openid_a") == "key-a"; }},
            {"time_capsule.json", false,
             R"({"version":1,"svip":false,"slots":[{"type":"potion","stats":{},"count":2},{"type":"potion_blue","stats":{},"count":1}]})",
             fresh_capsule,
             [fresh_capsule] {
                 fresh_capsule();
                 return game::time_capsule::used_count() == 1 && eng::text(game::time_capsule::entry_at(0), "type") == "potion";
             }},
        };
    }

    std::string path(const File& f) const { return user_dir() + "/" + f.name; }
    /// The set-aside copies of the file, by name.
    std::vector<std::string> asides(const File& f) const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(user_dir()))
            if (e.path().filename().string().starts_with(std::string(f.name) + ".broken-")) out.push_back(e.path().string());
        return out;
    }
    static int lines_naming(const eng::log::Capture& log, const File& f) {
        int n = 0;
        for (const eng::log::Line& line : log.lines())
            if (line.level != eng::log::Level::Info && line.text.find(f.name) != std::string::npos) ++n;
        return n;
    }
};

TEST_F(StateFiles, EveryBrokenStateFileIsSetAsideWithOneLineAndOwedEntriesStay) {
    const std::string nested = std::string(300, '[') + std::string(300, ']');
    const std::string huge_text(5 << 20, 'x');
    struct Breakage {
        const char* what;
        std::function<std::string(const File&)> text;  // nullopt-like: empty function for a folder
        bool folder = false;
        bool truncated = false;
    };
    const Breakage breakages[] = {
        {"garbage", [](const File&) { return std::string("\x89PNG\r\n\x1a\n\xff\xfe not json {{"); }},
        {"truncated", [](const File& f) { return f.whole.substr(0, f.whole.size() - 10); }, false, true},
        {"empty", [](const File&) { return std::string(); }},
        {"the other shape", [](const File& f) { return std::string(f.list ? R"({"a":1})" : "[1,2,3]"); }},
        {"a folder", nullptr, true},
        {"deeply nested", [&](const File&) { return nested; }},
        {"over its cap", [&](const File& f) { return f.list ? "[\"" + huge_text + "\"]" : "{\"pad\":\"" + huge_text + "\"}"; }},
    };
    for (const File& f : files()) {
        for (const Breakage& b : breakages) {
            SCOPED_TRACE(std::string(f.name) + ", " + b.what);
            p->gold = 0;
            Player::_reset_held_gifts();
            const std::vector<std::string> aside_before = asides(f);
            std::string bytes;
            if (b.folder) {
                ASSERT_TRUE(fs::create_directory(path(f)));
            } else {
                bytes = b.text(f);
                ASSERT_TRUE(eng::files::write_atomic(path(f), bytes));
            }

            eng::log::Capture log;
            f.read();
            EXPECT_EQ(lines_naming(log, f), 1) << "one line names the file";
            std::vector<std::string> added;
            for (const std::string& a : asides(f))
                if (std::find(aside_before.begin(), aside_before.end(), a) == aside_before.end()) added.push_back(a);
            ASSERT_EQ(added.size(), 1u) << "set aside, not deleted";
            if (b.folder) EXPECT_TRUE(fs::is_directory(added[0]));
            else EXPECT_TRUE(eng::files::read_file(added[0]) == bytes) << "set aside as it was";

            // Whatever is at the path now reads cleanly: the next start says nothing more.
            log.clear();
            f.read();
            EXPECT_EQ(lines_naming(log, f), 0) << "read again at the next start";
            if (b.truncated && f.kept_first) EXPECT_TRUE(f.kept_first()) << "the whole entries of what is owed stay";
            std::error_code ec;
            fs::remove_all(path(f), ec);
        }
    }
}

// The reader and writer themselves: a whole file reads back as written, nothing is
// written that the next read would refuse, and the user folder itself is never moved.
TEST_F(StateFiles, WritesAreWholeAndWithinTheCap) {
    const game::state_file::Kind small{"user://small.json", "[Test]", game::state_file::Shape::Object, 64};
    EXPECT_TRUE(game::state_file::write(small, eng::Dict{{"a", 1}}));
    EXPECT_EQ(game::state_file::read(small).value, eng::Var(eng::Dict{{"a", 1}}));
    std::string error;
    EXPECT_FALSE(game::state_file::write(small, eng::Dict{{"a", std::string(100, 'x')}}, {}, eng::files::FileAccess::Keep, &error));
    EXPECT_NE(error.find("larger"), std::string::npos);
    EXPECT_EQ(game::state_file::read(small).value, eng::Var(eng::Dict{{"a", 1}})) << "the old file stays";

    eng::log::Capture log;
    const game::state_file::Kind folder{user_dir(), "[Test]"};
    const game::state_file::Read read = game::state_file::read(folder);
    EXPECT_TRUE(read.aside.empty());
    EXPECT_TRUE(fs::is_directory(user_dir())) << "the user folder stays where it is";
    EXPECT_EQ(log.count(eng::log::Level::Warning), 1);
}

}  // namespace
