// The world announcement queue: what a push takes and refuses, the colour names, the
// queue's cap, the server list and the seen-ids file across runs, the welcome line once
// per process, and the server poll's rhythm on game time against a scripted server: the
// same list whichever road the poll takes, and nothing made by a poll that brings nothing new.

#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "engine/net/http_service.h"
#include "game/netcode/server_api.h"
#include "game/world_events/world_announcement.h"
#include "support/counted_news.h"
#include "support/game_data_fixture.h"

// Allocations are counted on each thread: the scripted server answers on threads of its own.
using test_support::t_news;

namespace {

using game::WorldAnnounce;

// Base fixture for the queue tests. WorldAnnounce keeps its paths, notices and switches at class
// level, where they outlive a queue and a test, so they are reset both before and after each test.
class Announcements : public GameDataTest {
protected:
    eng::SceneTree tree;

    void SetUp() override {
        GameDataTest::SetUp();
        WorldAnnounce::reset_class_state();
        // Set after the reset, so that the tests that point SEEN_PATH elsewhere cannot pass their
        // path on to the next one.
        WorldAnnounce::SEEN_PATH = std::string(WorldAnnounce::DEFAULT_SEEN_PATH);
    }
    void TearDown() override {
        WorldAnnounce::reset_class_state();
        // Set after the reset, so polling is left off whatever value the reset gives it.
        WorldAnnounce::POLL_ENABLED = false;
        GameDataTest::TearDown();
    }
    /// A queue as one run of the game starts it (the seen file read, then started).
    WorldAnnounce* run(const char* name = "WorldAnnounce") {
        // The tree takes ownership and the caller gets a borrowed pointer. A second call makes a
        // second queue in the same tree, which is how a test plays a later run of the game, so it
        // should pass its own name.
        auto node = std::make_unique<WorldAnnounce>();
        node->set_name(name);
        return tree.add_shared_node(std::move(node));
    }
    static std::string text_of(const eng::Dict& d) { return eng::text(d, "text"); }
    // Reads the ids from disk and not from the queue, so a match shows that they were really
    // written. A missing file gives an empty list.
    std::vector<std::string> seen_file() {
        std::vector<std::string> out;
        const auto text = eng::files::read_file(eng::paths::resolve(WorldAnnounce::SEEN_PATH));
        if (!text) return out;
        for (const eng::Var& v : eng::array_of(eng::json::parse_or_null(*text).as_dict(), "ids")) out.push_back(v.as_text());
        return out;
    }
};

TEST_F(Announcements, APushNeedsATextAndANewId) {
    WorldAnnounce* q = run();
    std::vector<int64_t> lengths;
    // The signal carries the queue length after the push. Three of the six pushes are taken, so it
    // must fire with 1, 2 and 3 and stay silent for the refused ones.
    q->pushed.connect([&](int64_t n) { lengths.push_back(n); });
    EXPECT_TRUE(q->push("横幅公告A", "wa_a"));
    // The id decides, not the text: " wa_a " is trimmed to "wa_a", which is already seen, so the
    // new wording does not get it through.
    EXPECT_FALSE(q->push("横幅公告A 改文案", " wa_a "));
    EXPECT_FALSE(q->push("   "));
    EXPECT_FALSE(q->push("", ""));
    EXPECT_TRUE(q->push("无 id 的公告"));
    EXPECT_TRUE(q->push("无 id 的公告")) << "id-less pushes are never de-duplicated";
    EXPECT_EQ(q->pending_count(), 3);
    EXPECT_EQ(lengths, (std::vector<int64_t>{1, 2, 3}));
    // Only the push that had an id leaves a trace in the file. The two without one are queued but
    // not remembered.
    EXPECT_EQ(seen_file(), std::vector<std::string>{"wa_a"});
    q->clear_queue();
    EXPECT_FALSE(q->has_next());
    EXPECT_FALSE(q->push("横幅公告A", "wa_a")) << "cleared, but still seen";
}

TEST_F(Announcements, ColourNamesResolveAndUnknownOnesAreGold) {
    const auto gold = WorldAnnounce::color_of("gold");
    // Pins one channel of gold to a number, because the checks below only compare colours with
    // each other and would not notice a changed gold.
    EXPECT_FLOAT_EQ(gold.g, 0.92f);
    EXPECT_NE(WorldAnnounce::color_of("red"), gold);
    EXPECT_EQ(WorldAnnounce::color_of(" RED "), WorldAnnounce::color_of("red"));
    EXPECT_EQ(WorldAnnounce::color_of("pink"), gold);
    EXPECT_EQ(WorldAnnounce::color_of(""), gold);
    WorldAnnounce* q = run();
    // The colour name is the third argument of push. It has to survive the queue and still resolve
    // after the item is taken.
    q->push("紫色", "", "purple");
    EXPECT_EQ(WorldAnnounce::item_color(q->take_next()), WorldAnnounce::color_of("purple"));
}

TEST_F(Announcements, TheQueueKeepsTheNewestTwenty) {
    WorldAnnounce* q = run();
    // A push over the cap still returns true, since the queue makes room by dropping from the old
    // end. With 25 pushed and 20 kept, 公告0 to 公告4 are gone and 公告5 comes first.
    for (int i = 0; i < 25; ++i) ASSERT_TRUE(q->push("公告" + std::to_string(i), "id" + std::to_string(i)));
    EXPECT_EQ(q->pending_count(), WorldAnnounce::MAX_QUEUE);
    EXPECT_EQ(text_of(q->take_next()), "公告5");
}

TEST_F(Announcements, ServerItemsAreQueuedOnceAcrossRuns) {
    WorldAnnounce* q = run();
    // Five entries of which two count: the repeated s1, the blank s3 and the plain string are
    // passed over, and none of them stops the entries after it.
    const eng::Array items{
        eng::Dict{{"id", "s1"}, {"text", "服务端公告一"}, {"color", "red"}},
        eng::Dict{{"id", "s1"}, {"text", "服务端公告一"}, {"color", "red"}},
        eng::Dict{{"text", "服务端公告二（无 id）"}, {"color", "blue"}},
        eng::Dict{{"id", "s3"}, {"text", "   "}},
        "not an object",
    };
    EXPECT_EQ(q->ingest_server_items(items), 2);
    const eng::Dict first = q->take_next();
    EXPECT_EQ(text_of(first), "服务端公告一");
    EXPECT_EQ(WorldAnnounce::item_color(first), WorldAnnounce::color_of("red"));
    EXPECT_EQ(text_of(q->take_next()), "服务端公告二（无 id）");
    EXPECT_TRUE(q->take_next().empty());
    // The blank s3 above was refused without its id being marked as seen. Otherwise an
    // announcement whose text is filled in later could not appear.
    EXPECT_EQ(q->ingest_server_items(eng::Array{eng::Dict{{"id", "s3"}, {"text", "现在有字了"}}}), 1);

    // A later run reads the seen file: neither the id nor the id-less text comes again.
    WorldAnnounce* later = run("Later");
    // The new queue has an empty list of pending items but the same seen file, so the ids alone
    // must hold the repeats back.
    EXPECT_EQ(later->ingest_server_items(items), 0);
    EXPECT_EQ(later->seen_ids().front(), "s1");
    // A server item without an id is remembered as "srv:" plus its text. Direct pushes without an
    // id get no such substitute, which is why those may repeat.
    EXPECT_EQ(later->seen_ids()[1], "srv:服务端公告二（无 id）");
}

TEST_F(Announcements, TheSeenFileKeepsTheNewest300AndABrokenFileIsIgnored) {
    WorldAnnounce* q = run();
    // The loop runs from 0 to 300, so 301 ids are pushed, one more than the file keeps, and id0
    // falls out. This limit is separate from the queue's cap of 20: ids stay seen long after their
    // items were dropped.
    for (int i = 0; i <= 300; ++i) q->push("公告", "id" + std::to_string(i));
    const std::vector<std::string> ids = seen_file();
    ASSERT_EQ(ids.size(), 300u);
    EXPECT_EQ(ids.front(), "id1");
    EXPECT_EQ(ids.back(), "id300");

    // Three ways to be broken: no JSON at all, "ids" of the wrong type, and a root that is not an
    // object. Each round overwrites what the push of the round before saved.
    for (const char* broken : {"not json", R"({"ids": 5})", "[1, 2]"}) {
        eng::files::write_atomic(eng::paths::resolve(WorldAnnounce::SEEN_PATH), broken);
        WorldAnnounce* fresh = run(broken);
        EXPECT_TRUE(fresh->seen_ids().empty()) << broken;
        // id5 was among the 300 ids saved above, so taking it again shows that nothing of the old
        // list is left.
        EXPECT_TRUE(fresh->push("公告", "id5")) << broken;
    }
    // A file that cannot be written: the id is still remembered for this run.
    WorldAnnounce::SEEN_PATH = user_dir();  // a folder
    WorldAnnounce* unwritable = run("Unwritable");
    EXPECT_TRUE(unwritable->push("公告", "x1"));
    EXPECT_FALSE(unwritable->push("公告", "x1"));
}

TEST_F(Announcements, TheWelcomeComesOncePerProcessAndLocalNoticesSeedOnce) {
    // A notice without an id is remembered by its place in the list, here "local:0". The string at
    // index 1 is skipped, and the last notice keeps its own id n1.
    WorldAnnounce::LOCAL_NOTICES = eng::Array{eng::Dict{{"text", "本地公告"}}, "skip", eng::Dict{{"text", "带 id"}, {"id", "n1"}}};
    WorldAnnounce* q = run();
    EXPECT_EQ(q->pending_count(), 2);
    EXPECT_EQ(q->seen_ids(), (std::vector<std::string>{"local:0", "n1"}));
    q->start();
    EXPECT_EQ(q->pending_count(), 2) << "start runs once";
    q->clear_queue();
    q->push_welcome("  ");
    q->push_welcome("阿青");
    // Two calls leave a single line, and its text holds 冒险者 and not the name 阿青 that was passed
    // in.
    ASSERT_EQ(q->pending_count(), 1);
    EXPECT_EQ(text_of(q->take_next()), "欢迎 冒险者 来到夜巡世界~");
    // The greeting is remembered at class level, so a second queue shares it. The local notices
    // stay away too, because the second queue finds their ids in the seen file.
    run("Again")->push_welcome("阿青");
    EXPECT_EQ(game::world_announce(&tree)->pending_count(), 0) << "a node made again does not greet twice";
}

// ---- the poll -------------------------------------------------------------------------------------

class AnnouncementPoll : public Announcements {
protected:
    // A real HTTP server on loopback, so a poll goes through the whole client. Its handler reads
    // the members below from a server thread.
    httplib::Server server;
    std::thread thread;
    // Atomic because the server thread writes or reads these while the test thread uses them. The
    // strings below are not, so change them only between polls, when no request is open.
    std::atomic<int> polls{0};
    std::atomic<bool> fail{false};
    std::string items = R"([{"id": "p1", "text": "来自服务端"}])";
    std::string body;  // the whole reply, when set
    int port = 0;
    game::ServerAPI* api = nullptr;
    // Game time summed by advance(). It starts at zero with the fixture, so make the queue before
    // the first advance() or the poll times will not line up.
    double game_time = 0.0;
    std::vector<double> poll_times;

    void SetUp() override {
        Announcements::SetUp();
        server.Get("/v1/announcements", [this](const httplib::Request&, httplib::Response& res) {
            ++polls;
            if (fail) {
                res.status = 503;
                res.set_content(R"({"ok": false, "error": "down"})", "application/json");
                return;
            }
            // A set body replaces the whole reply, which lets a test send malformed JSON.
            // Otherwise items is wrapped in a good reply.
            res.set_content(body.empty() ? R"({"ok": true, "items": )" + items + "}" : body, "application/json");
        });
        // Binding first makes the port known before the thread starts. listen_after_bind blocks
        // until the server stops, so it needs its own thread, and the loop after it waits until
        // the server is running.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        api = tree.add_shared_node(std::make_unique<game::ServerAPI>());
        api->base_url = "http://127.0.0.1:" + std::to_string(port);
        // Must come after the base SetUp, which resets the class state.
        WorldAnnounce::POLL_ENABLED = true;
    }
    void TearDown() override {
        // Stopping makes the listening call return so that the join can end. Both must happen
        // before the members go, since the handler holds this, and destroying a joinable
        // std::thread ends the process.
        server.stop();
        if (thread.joinable()) thread.join();
        Announcements::TearDown();
    }
    /// Game time in half-second frames; each poll's reply is awaited in real time at its frame.
    void advance(double seconds) {
        // The small slack keeps a rounding error from adding a frame. advance(4.5) is nine frames.
        for (double t = 0; t < seconds - 1e-9; t += 0.5) {
            const int before = polls;
            tree.step(0.5);
            game_time += 0.5;
            auto& http = tree.service<eng::HttpService>();
            for (int i = 0; i < 2000 && http.pending() > 0; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                // A step of zero lets the reply be handled without moving game time, so network
                // delay cannot shift the rhythm. The wait gives up after 2000 tries of at least a
                // millisecond each.
                tree.step(0.0);
            }
            if (polls > before) poll_times.push_back(game_time);
        }
    }
};

TEST_F(AnnouncementPoll, PollsAt5SecondsThenEveryMinuteAndTwoAfterAFailure) {
    WorldAnnounce* q = run();
    advance(4.5);
    EXPECT_EQ(polls, 0);
    // Game time goes from 4.5 to 5.5, half a second past the poll. The later advances keep that
    // offset, so no check falls on the very frame of a poll.
    advance(1.0);
    EXPECT_EQ(poll_times, std::vector<double>{5.0});
    EXPECT_EQ(q->pending_count(), 1);
    fail = true;
    advance(60.0);
    EXPECT_EQ(poll_times, (std::vector<double>{5.0, 65.0}));
    fail = false;
    // Runs from 65.5 to 185.5. Had the failed poll kept the one-minute rhythm, there would be
    // another entry at 125.
    advance(120.0);
    EXPECT_EQ(poll_times, (std::vector<double>{5.0, 65.0, 185.0})) << "120 s after the failed one";
    EXPECT_EQ(q->pending_count(), 1) << "p1 was seen already";

    // Switched off while the queue is already running: the poll due at 245 must not go out.
    WorldAnnounce::POLL_ENABLED = false;
    advance(120.0);
    EXPECT_EQ(poll_times.size(), 3u);
}

TEST_F(AnnouncementPoll, WithoutTheClientThePollKeepsItsRhythmAndSendsNothing) {
    // The node goes at the next step, hence the step before the queue is made. From here on api
    // dangles and must not be used.
    api->queue_free();
    tree.step(0.0);
    WorldAnnounce* q = run();
    // Long enough to take in the times 5, 65 and 125, at which a queue with a client would poll.
    advance(130.0);
    EXPECT_EQ(polls, 0);
    EXPECT_EQ(q->pending_count(), 0);
}

TEST_F(AnnouncementPoll, APollThatBringsNothingNewMakesNothing) {
    // Each item reaches its id in a different way: a string, none at all with text to trim, a
    // whole number and a fraction. One colour is a number, so that odd path is measured as well.
    items = R"([{"id": "p1", "text": "来自服务端", "color": "red"}, {"text": "  无编号  "},
                {"id": 7, "text": "数字编号", "color": 3}, {"id": 2.5, "text": "小数编号"}])";
    WorldAnnounce* q = run();
    advance(5.5);
    EXPECT_EQ(q->pending_count(), 4);
    advance(60.0);  // the second poll: every kept buffer at its size
    ASSERT_EQ(poll_times.size(), 2u);

    auto& http = tree.service<eng::HttpService>();
    const int64_t before = t_news;
    // Written out and not done with advance(), whose poll_times.push_back could allocate and spoil
    // the count. 120 frames of 0.5 s lead from 65.5 to 125.5 and take in the poll at 125.
    for (int frame = 0; frame < 120; ++frame) {
        tree.step(0.5);
        for (int i = 0; i < 2000 && http.pending() > 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            tree.step(0.0);
        }
    }
    EXPECT_EQ(t_news - before, 0) << "allocations on the main thread over a minute with one poll";
    // Proves that the third poll fell inside the measured minute. Without it, zero allocations
    // could just mean that nothing was asked.
    EXPECT_EQ(polls, 3);
    EXPECT_EQ(q->pending_count(), 4);
}

TEST_F(AnnouncementPoll, BothRoadsQueueTheSameFromEveryReply) {
    // The poll asks a numeric loopback address from kept storage; a host name goes the
    // general road. Whatever the server says, both must leave the same queue.
    const std::string cases[] = {
        R"({"ok": true, "items": [{"id": "a", "text": " 甲 "}, {"text": "乙"}, {"id": "a", "text": "重复"}, {"text": "乙"}]})",
        R"({"ok": 1, "items": [{"id": 12, "text": "n"}, {"id": 1.5, "text": "r"}, {"id": true, "text": "b", "color": "blue"}, {"id": null, "text": "z"}]})",
        R"({"ok": true, "items": [{"id": 123456789012345678901234567890, "text": "长编号"}]})",
        R"({"ok": true, "items": [{"id": "x1", "text": "先到"}, {"id": ["l"], "text": "列表编号"}, {"text": {"o": 1}}]})",
        R"({"ok": false, "items": [{"id": "f", "text": "不收"}]})",
        R"({"ok": true, "items": "none"})",
        R"({"ok": true, "items": [1, "s", null, {"id": "after", "text": "杂项之后", "color": " Green "}]})",
        R"({"ok": true, "items": [{"id": "cut", "text": "断了")",
        "\xEF\xBB\xBF{\"ok\": true, \"items\": [{\"text\": \"带标记\"}]}",
        R"({"ok": false, "items": [{"text": "旧"}], "ok": true, "items": [{"text": "后者为准"}]})",
        R"([{"text": "不是对象"}])",
        R"({"ok": true, "items": [{"id": "esc", "text": "a\u4e2d\n\"b\""}]})",
    };
    auto& http = tree.service<eng::HttpService>();
    int run_no = 0;
    auto queue_after_a_poll = [&](const std::string& base) {
        // Each run gets its own seen file. With a shared one, the second road would find the ids
        // of the first already seen and queue nothing.
        WorldAnnounce::SEEN_PATH = "user://seen_" + std::to_string(++run_no) + ".json";
        api->base_url = base;
        WorldAnnounce* q = run();
        // Eleven half-second frames reach 5.5 s, which covers the first poll and no other.
        for (int i = 0; i < 11; ++i) {
            tree.step(0.5);
            for (int w = 0; w < 2000 && http.pending() > 0; ++w) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                tree.step(0.0);
            }
        }
        std::vector<std::string> out;
        while (q->has_next()) out.push_back(eng::json::print(q->take_next()));
        // The queue must be gone before the next one starts, or it could poll again and upset the
        // count of requests.
        q->queue_free();
        tree.step(0.0);
        return out;
    };
    for (const std::string& reply : cases) {
        body = reply;
        const int before = polls;
        const std::vector<std::string> kept = queue_after_a_poll("http://127.0.0.1:" + std::to_string(port));
        const std::vector<std::string> general = queue_after_a_poll("http://localhost:" + std::to_string(port));
        // One request for each road. Without this check, two roads that both failed to ask would
        // agree on an empty queue.
        EXPECT_EQ(polls, before + 2) << reply;
        EXPECT_EQ(kept, general) << reply;
    }
    body = cases[0];
    // Guards against both roads being equally wrong. Of the four items in the first reply, the
    // second "a" falls to its id and the second 乙 to its text, so two are left.
    EXPECT_EQ(queue_after_a_poll("http://127.0.0.1:" + std::to_string(port)).size(), 2u) << "甲 and 乙 once each";
}

}  // namespace
