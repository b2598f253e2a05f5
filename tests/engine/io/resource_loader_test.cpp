/*
 * Checks loading resources from a temporary directory, directly and in the background, and
 * awaiting a load from a coroutine. A made-up .slow format holds its loads at a gate, so a test
 * can look at statuses and counts while loads are known to be under way. The usual order is to
 * write files, request them, wait until the gate reports loads running, release it and poll the
 * status until it settles. The polling thread is also where a finished load is handed over.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/audio/audio_clip.h"
#include "engine/core/scene_tree.h"
#include "engine/io/resource_loader.h"
#include "engine/io/resource_service.h"
#include "support/sound_bytes.h"

using namespace eng;
using namespace std::chrono_literals;

namespace {

// A format whose loads wait until the test opens the gate, counting how many run at once.
struct Gate {
    // Guards the open flag and the counters, which loads change while they run. The tests read the
    // counters without it once the loads they count are over.
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    // The first falls again as loads leave the gate, the second keeps the peak, and the last
    // counts every load begun, failed ones included.
    int running = 0, most_running = 0, loads = 0;
    std::thread::id loaded_on;

    // The gate stays open from here on, so later loads pass straight through; the retry of a
    // failed path depends on that.
    void release() {
        std::lock_guard lock(m);
        open = true;
        cv.notify_all();
    }
    // Gives up after two seconds, so a load that never starts fails the caller's assertion instead
    // of hanging the run.
    bool wait_running(int n) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, 2s, [&] { return running >= n; });
    }
};

struct Held : Resource {
    std::string text;
};

class ResourceLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests that run side by side out of each other's files.
        dir = std::filesystem::temp_directory_path() /
              ("res_" + std::to_string(getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir / "scenes");
        loader = std::make_unique<ResourceLoader>(dir.string(), 2);
        register_audio_formats(*loader);
        loader->add_format(ResourceFormat{
            "Held",
            {".slow"},
            "",
            [this](const std::string&, std::vector<unsigned char>&& bytes, std::string& error) -> ResourcePtr {
                // The wait below gives up this lock while it sleeps, which lets a second load come
                // in and count itself.
                std::unique_lock lock(gate.m);
                ++gate.loads;
                gate.most_running = std::max(gate.most_running, ++gate.running);
                // The test waits for the running count on the same condition variable that the
                // loads use for the gate, so everyone is woken and checks their own condition.
                gate.cv.notify_all();
                gate.cv.wait(lock, [&] { return gate.open; });
                --gate.running;
                if (bytes.empty()) {
                    error = "empty";
                    return nullptr;
                }
                auto r = std::make_shared<Held>();
                r->text.assign(bytes.begin(), bytes.end());
                return r;
            },
            [this](Resource&, std::string&) {
                // Noted so that a test can compare the thread of this second callback with its
                // own.
                gate.loaded_on = std::this_thread::get_id();
                return true;
            },
        });
    }
    // The callbacks use the fixture's gate, so held loads are let through and the loader is gone
    // before the fixture is. The files go last, when no load can be reading them.
    void TearDown() override {
        gate.release();
        loader.reset();
        std::filesystem::remove_all(dir);
    }
    void write(const std::string& rel, const std::string& text) {
        std::ofstream(dir / rel, std::ios::binary) << text;
    }
    // Polls for about two seconds (400 times 5 ms). Giving up returns InProgress, which fails a
    // comparison with any settled status.
    LoadStatus settle(const std::string& path) {
        for (int i = 0; i < 400; ++i) {
            LoadStatus s = loader->load_threaded_get_status(path);
            if (s != LoadStatus::InProgress) return s;
            std::this_thread::sleep_for(5ms);
        }
        return LoadStatus::InProgress;
    }

    std::filesystem::path dir;
    Gate gate;
    std::unique_ptr<ResourceLoader> loader;
};

}  // namespace

TEST_F(ResourceLoaderTest, ExistenceByPathStaysInsideTheRoot) {
    write("scenes/ForestCamp.json", "{}");
    write("a.slow", "x");
    EXPECT_TRUE(loader->exists("scenes/ForestCamp")) << "a scene path names its JSON file";
    EXPECT_TRUE(loader->exists("scenes/ForestCamp.json"));
    EXPECT_TRUE(loader->exists("res://a.slow"));
    // Covers an empty path, an absent file, a directory, climbing out with "..", an absolute path
    // and a backslash. The request is refused as well, so no status is ever recorded for them.
    for (const char* bad : {"", "missing.png", "scenes", "../a.slow", "scenes/../../etc/passwd", "/etc/passwd", "a\\b"}) {
        EXPECT_FALSE(loader->exists(bad)) << bad;
        EXPECT_FALSE(loader->load_threaded_request(bad)) << bad;
        EXPECT_EQ(loader->load_threaded_get_status(bad), LoadStatus::InvalidResource) << bad;
    }
}

TEST_F(ResourceLoaderTest, LoadCachesByFormatAndFailuresAreNotCached) {
    testing_support::write_file((dir / "tone.wav").string(), testing_support::short_wav(0.1));
    write("notes.txt", "hello");
    write("bad.wav", "RIFF junk");
    auto clip = loader->load_as<AudioClip>("tone.wav");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->resource_path(), "tone.wav");
    EXPECT_EQ(loader->load("tone.wav"), clip) << "the same shared resource";
    auto raw = loader->load_as<FileResource>("notes.txt");
    ASSERT_TRUE(raw);
    EXPECT_EQ(std::string(raw->bytes.begin(), raw->bytes.end()), "hello");

    std::string error;
    EXPECT_FALSE(loader->load("bad.wav", {}, &error));
    EXPECT_FALSE(error.empty());
    // A failure leaves nothing in the cache, which is why the rewritten file below is read afresh.
    EXPECT_FALSE(loader->is_cached("bad.wav"));
    testing_support::write_file((dir / "bad.wav").string(), testing_support::short_wav(0.1));
    EXPECT_TRUE(loader->load("bad.wav")) << "a fixed file loads on the next try";
}

TEST_F(ResourceLoaderTest, ThreadedLoadReportsItsStatusesAndHandsOverOnTheMainThread) {
    write("a.slow", "alpha");
    write("empty.slow", "");
    EXPECT_EQ(loader->load_threaded_get_status("a.slow"), LoadStatus::InvalidResource) << "never requested";
    ASSERT_TRUE(loader->load_threaded_request("a.slow"));
    ASSERT_TRUE(loader->load_threaded_request("empty.slow"));
    // Certain to be in progress, because the gate is still shut.
    EXPECT_EQ(loader->load_threaded_get_status("a.slow"), LoadStatus::InProgress);
    ASSERT_TRUE(gate.wait_running(2));
    gate.release();
    EXPECT_EQ(settle("a.slow"), LoadStatus::Loaded);
    EXPECT_EQ(gate.loaded_on, std::this_thread::get_id());
    EXPECT_TRUE(loader->is_cached("a.slow"));
    EXPECT_EQ(std::dynamic_pointer_cast<Held>(loader->load_threaded_get("a.slow"))->text, "alpha");

    EXPECT_EQ(settle("empty.slow"), LoadStatus::Failed);
    EXPECT_EQ(loader->load_error("empty.slow"), "empty");
    EXPECT_EQ(loader->load_threaded_get("empty.slow"), nullptr);

    // Already loaded: a new request answers at once, with no second load.
    ASSERT_TRUE(loader->load_threaded_request("a.slow"));
    EXPECT_EQ(loader->load_threaded_get_status("a.slow"), LoadStatus::Loaded);
    // A failed path may be asked for again.
    write("empty.slow", "now there");
    ASSERT_TRUE(loader->load_threaded_request("empty.slow"));
    EXPECT_EQ(settle("empty.slow"), LoadStatus::Loaded);
    // Three loads: a.slow once, since its second request was met from the cache, and empty.slow
    // twice, since its failure did not count as loaded.
    EXPECT_EQ(gate.loads, 3);
}

TEST_F(ResourceLoaderTest, RunsAtMostTheAllowedNumberAtOnce) {
    for (int i = 0; i < 6; ++i) write("p" + std::to_string(i) + ".slow", "x");
    for (int i = 0; i < 6; ++i) loader->load_threaded_request("p" + std::to_string(i) + ".slow");
    loader->load_threaded_request("p0.slow");  // in flight: not queued twice
    ASSERT_TRUE(gate.wait_running(2));
    // Gives a third load time to start if the limit did not hold.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(loader->running(), 2);
    // Queued loads count as in flight too: two at the gate and four waiting make six.
    EXPECT_EQ(loader->in_flight(), 6);
    gate.release();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(settle("p" + std::to_string(i) + ".slow"), LoadStatus::Loaded);
    EXPECT_EQ(gate.most_running, 2);
    EXPECT_EQ(gate.loads, 6);
}

TEST_F(ResourceLoaderTest, PlainLoadWaitsForTheSameLoadInFlight) {
    write("a.slow", "alpha");
    loader->load_threaded_request("a.slow");
    ASSERT_TRUE(gate.wait_running(1));
    // The plain load blocks this thread until the running one ends, so another thread has to open
    // the gate.
    std::thread opener([&] {
        std::this_thread::sleep_for(20ms);
        gate.release();
    });
    auto res = loader->load("a.slow");
    opener.join();
    ASSERT_TRUE(res);
    EXPECT_EQ(gate.loads, 1);
    EXPECT_EQ(loader->load_threaded_get_status("a.slow"), LoadStatus::Loaded);
}

TEST_F(ResourceLoaderTest, ResetForgetsLoadsStillRunning) {
    write("a.slow", "alpha");
    write("b.slow", "beta");
    write("c.slow", "gamma");
    for (auto p : {"a.slow", "b.slow", "c.slow"}) loader->load_threaded_request(p);
    ASSERT_TRUE(gate.wait_running(2));
    std::thread opener([&] {
        std::this_thread::sleep_for(20ms);
        gate.release();
    });
    // Called while two loads are held at the gate and the third is queued. The helper thread lets
    // the two go; the third must never begin, so the load count stays at 2.
    loader->reset();
    opener.join();
    EXPECT_EQ(loader->in_flight(), 0);
    EXPECT_EQ(loader->load_threaded_get_status("a.slow"), LoadStatus::InvalidResource);
    EXPECT_FALSE(loader->is_cached("a.slow"));
    EXPECT_EQ(gate.loads, 2) << "the queued load was dropped";
}

TEST(ResourceService, TaskAwaitsABackgroundLoad) {
    SceneTree tree;
    auto& svc = tree.service<ResourceService>();
    Node* node = tree.root()->make_child<Node>("Waiter");
    ResourcePtr got;
    bool done = false, missing_done = false;
    // The lambda captures nothing and takes what it needs as parameters, which are kept in the
    // coroutine's frame. Captures would live in the lambda object, which is gone after this
    // statement while the task still runs.
    node->start([](ResourceService& svc, ResourcePtr& got, bool& done, bool& missing_done) -> Task {
        ResourcePtr none = co_await svc.load_async("no/such/file.bin");
        missing_done = none == nullptr;
        got = co_await svc.load_async("CMakeLists.txt");
        done = true;
    }(svc, got, done, missing_done));
    // Stepping the tree lets the task move on, and the sleep gives the background load real time
    // to finish; the turn limit ends the test if it never does.
    for (int i = 0; i < 200 && !done; ++i) {
        tree.step(1.0 / 60);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(missing_done);
    ASSERT_TRUE(done);
    EXPECT_TRUE(std::dynamic_pointer_cast<FileResource>(got));
}
