/*
 * Checks that logged lines reach both the live captures and the standard streams in the right
 * form. Each test opens a Capture on the stack, logs through the free functions and reads the
 * recorded lines back. Registration follows scope: a capture sees what is logged between its
 * construction and destruction, from other threads too. Stream checks therefore need a capture
 * that does not silence output.
 */
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <thread>

namespace log = eng::log;
using eng::log::Level;

TEST(Log, CaptureRecordsLevelAndText) {
    log::Capture capture;
    log::print("[SaveSystem] 已存档 -> user://save.json");
    log::warning("[CloudSave] 上传失败");
    log::error("DataLoader: 文件不存在: data/x.json");

    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].level, Level::Info);
    EXPECT_EQ(lines[0].text, "[SaveSystem] 已存档 -> user://save.json");
    EXPECT_EQ(lines[1].level, Level::Warning);
    EXPECT_EQ(lines[1].text, "[CloudSave] 上传失败");
    EXPECT_EQ(lines[2].level, Level::Error);

    EXPECT_TRUE(capture.contains("已存档"));
    EXPECT_TRUE(capture.contains("文件不存在", Level::Error));
    EXPECT_FALSE(capture.contains("文件不存在", Level::Warning));
    // The level prefix belongs to the stream output; recorded text holds just the message, so
    // searching for the prefix finds nothing.
    EXPECT_FALSE(capture.contains("WARNING"));
    EXPECT_EQ(capture.count(Level::Warning), 1);

    capture.clear();
    EXPECT_TRUE(capture.lines().empty());
}

TEST(Log, OutputGoesToItsStreamWithPrefix) {
    log::Capture capture(/*silence=*/false);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    log::print("[MainMenu] 开始");
    log::warning("[Tag] w");
    log::error("[Tag] e");
    // Fetching the text also ends gtest's redirection, so both streams are fetched before the
    // expectations run.
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(out, "[MainMenu] 开始\n");
    EXPECT_EQ(err, "WARNING: [Tag] w\nERROR: [Tag] e\n");
    EXPECT_EQ(capture.lines().size(), 3u);
}

TEST(Log, SilencingCaptureKeepsStreamsQuiet) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        log::Capture loud(/*silence=*/false);
        log::Capture quiet;  // silences while alive, even inside a loud one
        log::print("hidden");
        log::error("hidden");
        EXPECT_EQ(loud.lines().size(), 2u);
        EXPECT_EQ(quiet.lines().size(), 2u);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
}

TEST(Log, NestedCapturesEachRecordWhileAlive) {
    log::Capture outer;
    {
        log::Capture inner;
        log::print("both");
        EXPECT_TRUE(inner.contains("both"));
    }
    log::print("outer only");
    ASSERT_EQ(outer.lines().size(), 2u);
    EXPECT_EQ(outer.lines()[1].text, "outer only");
}

TEST(Log, LinesFromManyThreadsArriveWhole) {
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    log::Capture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            // Thread 3, for example, logs "[Loader3] " followed by forty 'd's, so a line mixed
            // from two threads would show.
            const std::string line = "[Loader" + std::to_string(t) + "] " + std::string(40, char('a' + t));
            for (int i = 0; i < kLines; ++i) log::print(line);
        });
    }
    // Joining first makes sure that all 1600 lines are logged before they are counted.
    for (auto& th : threads) th.join();

    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), size_t(kThreads * kLines));
    for (const auto& l : lines) {
        // "[Loader" fills indexes 0 to 6, so index 7 is the thread's digit. This holds for at most
        // ten threads.
        const int t = l.text[7] - '0';
        EXPECT_EQ(l.text, "[Loader" + std::to_string(t) + "] " + std::string(40, char('a' + t)));
    }
}
