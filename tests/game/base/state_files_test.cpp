// Every state file the game keeps beside its save, broken every way a disk, a copy or a
// hand can break it: each is read through its own module, gives one line naming it, is
// set aside under a new name with its bytes as they were (never deleted), is not read
// again at the next start, and a file of what the player is owed keeps its whole entries.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
        bool line = false;                 // one line of text, not JSON: a cut line is still a line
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
            {"server_local_id", false, "local_0123456789abcdef0123456789abcdef", [] { game::ServerAPI().open_id(); }, nullptr,
             true},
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
    // Past what even a file of what is owed may hold (four times the 4 MiB a journal may grow to).
    const std::string huge_text(17 << 20, 'x');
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
            if (f.line && b.truncated) continue;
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
            if (f.line) {
                const std::string id = game::ServerAPI().open_id();
                EXPECT_TRUE(id.starts_with("local_")) << id;
                EXPECT_TRUE(eng::files::read_file(path(f)) == id) << "a new id is written and kept";
            }
            std::error_code ec;
            fs::remove_all(path(f), ec);
        }
    }
}

// A file that merely cannot be opened says nothing of its content. With every file
// descriptor in use (a real EMFILE: a child process whose descriptor limit is what it has
// open) each file stays where it is with its bytes, one line names it, and for the rest of
// that run it is neither read nor written over nor removed; the next run reads it.
TEST_F(StateFiles, AFileThatCannotBeOpenedStaysAsItWasForTheRun) {
    // The sanitizer's type check reads the process's own files the first time it meets a
    // class; in a child with no descriptor to spare it cannot. Each class a read below makes
    // is met once here, before the children are forked.
    {
        game::WorldBoss boss;
        game::DemonLord lord;
        game::WorldAnnounce announce;
        game::ServerAPI api;
    }
    for (const File& f : files()) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(eng::files::write_atomic(path(f), f.whole));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int code = 0;
            {
                eng::log::Capture log;
                rlimit limit{};
                ::getrlimit(RLIMIT_NOFILE, &limit);
                const rlimit before = limit;
                const int lowest_free = ::dup(0);
                ::close(lowest_free);
                limit.rlim_cur = rlim_t(lowest_free);
                if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(100);
                f.read();
                ::setrlimit(RLIMIT_NOFILE, &before);
                f.read();  // descriptors to spare now, but this run has already skipped it
                if (lines_naming(log, f) != 1) code |= 1;
                const game::state_file::Kind same_file{"user://" + std::string(f.name), "[Test]"};
                if (game::state_file::write(same_file, eng::Dict{{"fresh", true}})) code |= 2;
                if (game::state_file::remove(same_file)) code |= 4;
            }
            _exit(code);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        ASSERT_NE(WEXITSTATUS(status), 100) << "the descriptor limit could not be lowered";
        EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "one line names the file";
        EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "not written over in that run";
        EXPECT_EQ(WEXITSTATUS(status) & 4, 0) << "not removed in that run";
        EXPECT_TRUE(asides(f).empty()) << "not set aside";
        EXPECT_TRUE(eng::files::read_file(path(f)) == f.whole) << "left as it was";

        eng::log::Capture log;
        f.read();
        EXPECT_EQ(lines_naming(log, f), 0) << "the next run reads it";
        std::error_code ec;
        fs::remove_all(path(f), ec);
    }
}

// Processes that set the same file aside in the same second (the clock is held still)
// each keep their own copy: a set-aside copy is never replaced by a later one.
TEST_F(StateFiles, SettingAsideNeverReplacesAnEarlierCopy) {
    constexpr int PROCESSES = 6, ROUNDS = 30;
    const File race{"race.json", false, "", nullptr, nullptr};
    const game::state_file::Kind kind{"user://race.json", "[Test]"};
    std::vector<pid_t> children;
    for (int c = 0; c < PROCESSES; ++c) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            eng::log::Capture quiet;
            int moved = 0;
            for (int r = 0; r < ROUNDS; ++r) {
                eng::files::write_atomic(path(race), "{\"copy\":" + std::to_string(c * 1000 + r) + "}");
                if (!game::state_file::set_aside(kind, "测试").empty()) ++moved;
            }
            _exit(moved);
        }
        children.push_back(child);
    }
    int moved = 0;
    for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        moved += WEXITSTATUS(status);
    }
    std::set<std::string> copies;
    for (const std::string& a : asides(race)) copies.insert(*eng::files::read_file(a));
    EXPECT_GT(moved, 0);
    EXPECT_EQ(int(asides(race).size()), moved) << "every copy set aside is still there";
    EXPECT_EQ(int(copies.size()), moved) << "each under its own name";
}

// A journal of calls still owed that has grown past the 4 MiB a journal may grow to (an
// older build, a copy) is read with every entry; a new call is refused while it is past
// its cap, and settling calls writes it smaller. Past four times that it is not read
// whole: it is set aside and the whole entries of what was read stay.
TEST_F(StateFiles, AnOwedJournalPastItsCapKeepsItsWholeEntries) {
    namespace outbox = game::server_outbox;
    const File journal{"server_outbox.json", true, "", nullptr, nullptr};
    const auto journal_of = [](int64_t bytes, int* count) {
        std::string text = "[";
        const std::string pad(200, 'p');
        for (*count = 0; int64_t(text.size()) < bytes; ++*count)
            text += std::string(*count ? "," : "") + R"({"key":"k)" + std::to_string(*count) + R"(","op":"claim","pad":")" + pad +
                    R"("})";
        return text + "]";
    };

    int count = 0;
    const std::string five_mib = journal_of(int64_t(5) << 20, &count);
    ASSERT_TRUE(eng::files::write_atomic(path(journal), five_mib));
    eng::log::Capture log;
    EXPECT_EQ(int(outbox::entries().size()), count) << "every entry of the journal stays";
    EXPECT_TRUE(asides(journal).empty());
    EXPECT_FALSE(outbox::record(eng::Dict{{"key", "new"}, {"op", "claim"}})) << "no new call past the cap";
    EXPECT_EQ(int(outbox::entries().size()), count);
    outbox::remove("k0");
    EXPECT_EQ(int(outbox::entries().size()), count - 1) << "a settled call leaves the journal";

    const std::string seventeen_mib = journal_of(int64_t(17) << 20, &count);
    ASSERT_TRUE(eng::files::write_atomic(path(journal), seventeen_mib));
    log.clear();
    const int kept = int(outbox::entries().size());
    EXPECT_GT(kept, count * 3 / 4) << "the whole entries that were read stay";
    EXPECT_LT(kept, count);
    ASSERT_EQ(asides(journal).size(), 1u);
    EXPECT_TRUE(eng::files::read_file(asides(journal)[0]) == seventeen_mib) << "set aside with every byte";
    EXPECT_EQ(lines_naming(log, journal), 1);
    EXPECT_EQ(int(outbox::entries().size()), kept) << "and they are written back for the next start";
}

// The id the game logs in with off the store: one it wrote (with or without a line end) is
// its own; any other line is damage like any other, set aside for a new id.
TEST_F(StateFiles, TheLocalIdIsOneBoundedLineOfItsOwnCharacters) {
    const File local_id{"server_local_id", false, "", nullptr, nullptr};
    struct Case {
        const char* what;
        std::string text;
        bool kept;
    };
    const Case cases[] = {
        {"as written", "local_0123abcd", true},
        {"with a line end", "local_0123abcd\n", true},
        {"128 characters", std::string(128, 'a'), true},
        {"129 characters", std::string(129, 'a'), false},
        {"a space inside", "local_01 23", false},
        {"a control byte", "local_01\x01", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& a : asides(local_id)) fs::remove(a);
        ASSERT_TRUE(eng::files::write_atomic(path(local_id), c.text));
        eng::log::Capture log;
        const std::string id = game::ServerAPI().open_id();
        if (c.kept) {
            EXPECT_EQ(id + (c.text.ends_with('\n') ? "\n" : ""), c.text);
            EXPECT_TRUE(asides(local_id).empty());
            EXPECT_EQ(lines_naming(log, local_id), 0);
        } else {
            EXPECT_TRUE(id.starts_with("local_")) << id;
            EXPECT_EQ(asides(local_id).size(), 1u);
            EXPECT_EQ(lines_naming(log, local_id), 1);
            EXPECT_EQ(game::ServerAPI().open_id(), id) << "the new id is kept";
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
