/*
 * Tests the warm-up queue against a loader whose loads block on real worker threads until the test
 * releases them. Paths go in through wu::add as critical or extra work; each wu::pump collects
 * finished loads and hands out free slots, and wu::stats shows where the paths stand. Since the
 * workers run beside the test, it must wait for the loader to reach a state before it pumps and
 * checks counts. The queue's state is global, so the fixture resets it and detaches the loader
 * around each test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <set>
#include <thread>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/resource_loader.h"
#include "game/startup/warmup.h"
#include "support/game_data_fixture.h"

namespace wu = game::warmup;
using namespace std::chrono_literals;

namespace {

// A loader whose loads wait until the test lets each path (or all) through.
class HeldLoader {
public:
    // The loader gets as many workers as the queue may start at once. The format's callback runs
    // on those workers, which is why the bookkeeping inside it is done under the lock.
    explicit HeldLoader(const std::string& root) : loader(root, wu::MAX_CONCURRENT) {
        loader.add_format(eng::ResourceFormat{
            "Held", {".png", ".glb", ".json", ".bin"}, "",
            [this](const std::string& path, std::vector<unsigned char>&& bytes, std::string& error) -> eng::ResourcePtr {
                std::unique_lock lock(m);
                // Counted before the wait and taken back after it, so `running` is the number of
                // loads held right now and `most_running` the highest it has been.
                most_running = std::max(most_running, ++running);
                started.push_back(path);
                cv.notify_all();
                // Waiting gives up the lock, so other loads can enter and be counted while this
                // one is held.
                cv.wait(lock, [&] { return all || released.count(path); });
                --running;
                // An empty file is how a test asks for a failed load; the check comes after the
                // hold, so failures can be held back too.
                if (bytes.empty()) {
                    error = "empty file";
                    return nullptr;
                }
                return std::make_shared<eng::FileResource>();
            },
            nullptr});
    }
    // Runs before the members are destroyed. Without it the loader would join workers that still
    // wait for a release, and the test would hang.
    ~HeldLoader() { release_all(); }

    // The path stays in the set, so a release made before the load has started counts as well.
    // Each waiter checks its own path, hence the wake-up of all of them.
    void release(const std::string& path) {
        std::lock_guard lock(m);
        released.insert(path);
        cv.notify_all();
    }
    void release_all() {
        std::lock_guard lock(m);
        all = true;
        cv.notify_all();
    }
    /// Waits until `n` loads are held on their workers at once.
    bool wait_running(int n) {
        // Handing a load to the loader does not mean a worker has picked it up yet; this waits for
        // that, and gives false after two seconds instead of hanging.
        std::unique_lock lock(m);
        return cv.wait_for(lock, 2s, [&] { return running >= n; });
    }
    // Returns a copy, because workers may append to the list while the test reads it.
    std::vector<std::string> started_paths() {
        std::lock_guard lock(m);
        return started;
    }

    std::mutex m;
    std::condition_variable cv;
    std::set<std::string> released;
    std::vector<std::string> started;
    bool all = false;
    int running = 0, most_running = 0;
    // Last, so it is destroyed first: its destructor joins the workers, which may still be
    // leaving the held load and touching the lock and counters above.
    eng::ResourceLoader loader;

};

/// Spins until the condition holds (at most two seconds).
template <class F>
bool wait_until(F f) {
    // The condition is asked again after the loop, so it must bear repeated calls; one caller
    // below even pumps inside it.
    for (int i = 0; i < 1000 && !f(); ++i) std::this_thread::sleep_for(2ms);
    return f();
}

class WarmupTest : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        use_own_data_root();
        // The files must exist, since the queue drops paths it cannot find. Their content does not
        // matter, except that the empty one makes its load fail.
        for (const char* p : {"scenes/ForestCamp.json", "scenes/Player.json", "scenes/NPC.json", "models/a.glb",
                              "asserts/UI/bag.png", "asserts/UI/egg.png", "broken.bin"})
            write_data(p, std::string_view(p).starts_with("broken") ? "" : "x");
        held = std::make_unique<HeldLoader>(eng::paths::data_root());
        wu::reset();
        wu::set_loader(&held->loader);
    }
    void TearDown() override {
        // The queue lets go of the loader before held.reset() destroys it; the other way round it
        // would be left with a dangling pointer.
        wu::set_loader(nullptr);
        wu::reset();
        held.reset();
        // Put back here and not in the one test that fakes it, so a failed ASSERT there cannot
        // leave later tests with a stopped clock.
        eng::clock::use_real_clock();
        GameDataTest::TearDown();
    }
    int64_t stat(const char* key) { return wu::stats().get(key).as_int(); }

    std::unique_ptr<HeldLoader> held;
};

}  // namespace

TEST_F(WarmupTest, QueuesEachExistingPathOnce) {
    // Two of the five entries are queued: the repeat, the empty path and the missing scene fall
    // out. The next call adds only the NPC, which makes three. A scene path without an extension
    // is found through its .json file.
    wu::add(eng::Array{"scenes/ForestCamp", "scenes/ForestCamp", "", "scenes/Missing", "scenes/Player"});
    wu::add(eng::Array{"scenes/Player", "scenes/NPC"});
    EXPECT_EQ(stat("queued"), 3);
    wu::add(eng::Array{"asserts/UI/bag.png", "asserts/UI/bag.png"}, true);
    wu::add(eng::Array{"asserts/UI/bag.png"});  // waiting as extra: stays extra
    EXPECT_EQ(stat("queued"), 3);
    EXPECT_EQ(stat("queued_extra"), 1);
}

TEST_F(WarmupTest, StartsTwoAtATimeCriticalFirstAndRefillsInTheNextPump) {
    wu::add(eng::Array{"asserts/UI/bag.png"}, true);
    wu::add(eng::Array{"scenes/ForestCamp", "scenes/Player", "scenes/NPC"});
    eng::Dict s = wu::stats();
    EXPECT_EQ(s, (eng::Dict{{"queued", 3}, {"queued_extra", 1}, {"active", 0}, {"done", 0}, {"failed", 0}}));

    // Both slots go to critical paths, though the extra one was added first: queued falls from 3
    // to 1 and active rises to 2.
    wu::pump();
    EXPECT_EQ(stat("queued"), 1);
    EXPECT_EQ(stat("active"), 2);
    EXPECT_TRUE(wu::is_critical_busy());
    ASSERT_TRUE(held->wait_running(2));

    held->release("scenes/ForestCamp");
    // The release only wakes the worker; a pump made before the loader has seen the load end would
    // collect nothing.
    ASSERT_TRUE(wait_until([&] { return held->loader.running() == 1; }));
    wu::pump();  // collects it: the slot is free but refilled only by the next pump
    EXPECT_EQ(stat("done"), 1);
    EXPECT_EQ(stat("active"), 1);
    EXPECT_EQ(stat("queued"), 1);
    wu::pump();
    EXPECT_EQ(stat("active"), 2);
    EXPECT_EQ(stat("queued"), 0);
    EXPECT_EQ(stat("queued_extra"), 1) << "extra waits while critical work holds the slots";
    ASSERT_TRUE(wait_until([&] { return held->loader.running() == 2; }));

    held->release_all();
    // Bounded, so a load that never ends fails the checks below instead of hanging the run.
    for (int i = 0; i < 200 && wu::is_busy(); ++i) {
        wu::pump();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_FALSE(wu::is_busy());
    // Three critical paths and one extra: both kinds share the same count.
    EXPECT_EQ(stat("done"), 4);
    EXPECT_EQ(held->most_running, 2);
    auto order = held->started_paths();
    EXPECT_EQ(order.back(), "asserts/UI/bag.png") << "the extra path started last";

    wu::add(eng::Array{"scenes/ForestCamp"});  // loaded once: never again
    EXPECT_FALSE(wu::is_busy());
}

TEST_F(WarmupTest, ExtraWorkAloneIsNotCriticalBusy) {
    wu::add(eng::Array{"asserts/UI/bag.png", "asserts/UI/egg.png"}, true);
    // Adding a waiting extra path as critical does not promote it, so the critical side stays
    // idle.
    wu::add(eng::Array{"asserts/UI/bag.png"});
    EXPECT_TRUE(wu::is_busy());
    EXPECT_FALSE(wu::is_critical_busy());
    // Started extra loads do not count as critical either. They are still held when the test ends,
    // and the fixture's tear-down lets them go.
    wu::pump();
    EXPECT_FALSE(wu::is_critical_busy());
}

TEST_F(WarmupTest, FailedLoadIsCountedLoggedAndMayBeRetried) {
    eng::log::Capture capture;
    held->release_all();
    wu::add(eng::Array{"broken.bin"});
    for (int i = 0; i < 200 && wu::is_busy(); ++i) {
        wu::pump();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(stat("failed"), 1);
    EXPECT_EQ(stat("done"), 0);
    EXPECT_TRUE(capture.contains("[Warmup] 预热失败: broken.bin", eng::log::Level::Warning));
    // A failed path is forgotten and can be queued again, unlike one that has loaded.
    wu::add(eng::Array{"broken.bin"});
    EXPECT_EQ(stat("queued"), 1);
}

TEST_F(WarmupTest, AfterTheContinueGivesUpOnStuckLoadsTheNextWaitDoesNotSitThemOut) {
    eng::log::Capture capture;
    // The waited time is read from this clock, which moves only when the loop below advances it.
    eng::clock::set_fake_ticks_msec(1000);
    // Two loads that never answer take both slots; the third waits behind them.
    wu::add(eng::Array{"scenes/ForestCamp", "scenes/Player", "scenes/NPC"});
    eng::SceneTree tree;
    eng::Node* menu = tree.root()->make_child<eng::Node>("Menu");
    auto wait = [&] {
        bool done = false;
        wu::WaitResult result;
        // The lambda captures nothing and takes references instead: a coroutine keeps its
        // parameters in its frame, whereas captures would go with the temporary lambda at the end
        // of this statement.
        menu->start([](wu::WaitResult& r, bool& done) -> eng::Task {
            co_await wu::wait_until_ready(&r);
            done = true;
        }(result, done));
        // The pump moves the loads and the step resumes the waiting coroutine. The short real
        // sleep gives the workers time to run, since the fake clock gives them none.
        for (int frames = 0; !done && frames < 2000; ++frames) {
            wu::pump();
            tree.step(1.0 / 60);
            eng::clock::advance_fake(0.1);
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_TRUE(done);
        return result;
    };

    wu::WaitResult first = wait();
    EXPECT_TRUE(first.critical_timed_out);
    EXPECT_GE(first.waited_ms, wu::CRITICAL_WAIT_LIMIT_MS);
    // The critical wait may be followed by a tail for extra work, and the 200 ms allow for the
    // coarse steps of the loop.
    EXPECT_LE(first.waited_ms, wu::CRITICAL_WAIT_LIMIT_MS + wu::EXTRA_WAIT_LIMIT_MS + 200);
    EXPECT_TRUE(capture.contains("[Warmup] 关键资源等待超时"));
    // The two stuck loads gave up their slots (and the loader got workers beside the two they
    // hold), so the queued one started during the wait's tail.
    EXPECT_EQ(stat("active"), 1);
    EXPECT_EQ(stat("queued"), 0);
    ASSERT_TRUE(held->wait_running(3));

    // It is all the second wait waits for.
    held->release("scenes/NPC");
    wu::WaitResult second = wait();
    EXPECT_FALSE(second.critical_timed_out);
    EXPECT_LT(second.waited_ms, 5000);
    // Only the NPC has finished; the two given-up loads are neither done nor active.
    EXPECT_EQ(stat("done"), 1);

    // A stuck load that answers late is still counted, once, and never queued again.
    wu::add(eng::Array{"scenes/ForestCamp"});
    EXPECT_EQ(stat("queued"), 0);
    held->release("scenes/ForestCamp");
    ASSERT_TRUE(wait_until([&] {
        wu::pump();
        return stat("done") == 2;
    }));
    wu::add(eng::Array{"scenes/ForestCamp"});
    EXPECT_EQ(stat("queued"), 0);
}

TEST_F(WarmupTest, WaitEndsAsSoonAsTheQueueIsEmpty) {
    held->release_all();
    wu::add(eng::Array{"scenes/ForestCamp", "models/a.glb"});
    eng::SceneTree tree;
    eng::Node* menu = tree.root()->make_child<eng::Node>("Menu");
    bool done = false;
    wu::WaitResult result;
    menu->start([](wu::WaitResult& r, bool& done) -> eng::Task {
        co_await wu::wait_until_ready(&r);
        done = true;
    }(result, done));
    // Pump and step are both needed: without the pump no load starts or is collected, and without
    // the step the coroutine never resumes to see the empty queue.
    for (int i = 0; i < 500 && !done; ++i) {
        wu::pump();
        tree.step(1.0 / 60);
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(done);
    EXPECT_FALSE(result.critical_timed_out);
    EXPECT_EQ(stat("done"), 2);
}

// The order is equipment, skills, pets, monsters, then the fixed list. "rock" has no icon and "x"
// an empty one, so both are left out, while monsters get a path built from their id. Wolf before
// chicken shows that the file's order is kept, not the alphabet's. No icon file is written here,
// so the list comes from the tables alone.
TEST_F(WarmupTest, IconListFollowsTheTablesInOrder) {
    write_data("data/equipment.json", R"({"sword": {"icon": "asserts/icons/sword.png"}, "rock": {}})");
    write_data("data/skills.json", R"({"fireball": {"icon": "asserts/icons/fire.png"}, "x": {"icon": ""}})");
    write_data("data/pet_types.json", R"({"types": {"cat": {"icon": "asserts/pets/cat.png"}}})");
    write_data("data/npc_types.json", R"({"types": {"wolf": {}, "chicken": {}}})");
    std::vector<std::string> want = {"asserts/icons/sword.png", "asserts/icons/fire.png", "asserts/pets/cat.png",
                                     "asserts/codex/monsters/wolf.png", "asserts/codex/monsters/chicken.png"};
    for (auto p : wu::UI_TEXTURE_PATHS) want.emplace_back(p);
    EXPECT_EQ(wu::warm_ui_texture_paths(), want);
}

TEST_F(WarmupTest, StaticWarmupLeavesEachTableWithItsOwnerOncePerRun) {
    write_data("data/npc_types.json", R"({"types": {"chicken": {}}})");
    write_data("data/pet_types.json", R"({"types": {"cat": {}}})");
    write_data("data/quests.json", R"({"quests": {"hunter_naming": {"name": "起名"}}})");
    write_data("data/equipment_sets.json", R"({"wood_set": {"name": "【木制套装】"}})");
    write_data("data/shop.json", R"({"shops": {"hunter": {"title": "小摊"}}})");
    eng::log::Capture quiet;  // the tables this test leaves out are reported missing
    wu::warm_static_data();

    // The owners keep what they read: with the files and the loader's copies gone, they still answer.
    for (const char* p : {"data/npc_types.json", "data/pet_types.json", "data/quests.json", "data/equipment_sets.json",
                          "data/shop.json"})
        remove_data(p);
    // With this copy gone as well, the answers below can come only from what the owners hold.
    game::DataLoader::clear_cache_for_tests();
    EXPECT_TRUE(eng::dict_of(game::npc::load_npc_config(), "types").has("chicken"));
    EXPECT_TRUE(eng::dict_of(game::pet_db::load_pet_config(), "types").has("cat"));
    EXPECT_TRUE(game::quest_system::has_quest("hunter_naming"));
    EXPECT_EQ(game::set_db::get_set_name("wood_set"), "【木制套装】");
    EXPECT_EQ(game::shop_system::title("hunter"), "小摊");

    // A second call reads nothing.
    game::npc::reset();
    write_data("data/npc_types.json", R"({"types": {"wolf": {}}})");
    wu::warm_static_data();
    game::DataLoader::clear_cache_for_tests();
    // Had the second warm-up read the wolf table, the owner would still hold it. Deleting the file
    // keeps load_npc_config from reading it now, so an empty result proves the call did nothing.
    remove_data("data/npc_types.json");
    EXPECT_TRUE(game::npc::load_npc_config().empty());
}

// The hint comes from the path's text alone, so none of these files has to exist. A path with no
// extension counts as a scene, and an extension with no case gives an empty hint.
TEST_F(WarmupTest, TypeHintsByPath) {
    struct Case {
        const char* path;
        const char* hint;
    } cases[] = {{"scenes/ForestCamp", "PackedScene"}, {"models/hero.glb", "PackedScene"},
                 {"asserts/UI/bag.png", "Texture2D"},  {"a.jpg", "Texture2D"},
                 {"a.webp", "Texture2D"},              {"audio/bgm.wav", ""}};
    for (auto c : cases) EXPECT_EQ(wu::type_hint(c.path), c.hint) << c.path;
}
