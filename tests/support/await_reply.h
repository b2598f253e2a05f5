#pragma once
// Steps a tree until a Future is ready (a server reply arrives on the tree's frame step),
// bounded in real time so a lost reply fails the test instead of hanging it.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/scene_tree.h"
#include "engine/core/task.h"

namespace test_support {

template <class T>
T await_reply(eng::SceneTree& tree, eng::Future<T> future, double seconds = 15.0) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!future.ready() && std::chrono::steady_clock::now() < until) {
        tree.step(1.0 / 60.0);
        if (!future.ready()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(future.ready()) << "no reply within " << seconds << " s";
    return future.ready() ? future.value() : T{};
}

/// Steps a tree until `busy` has answered false for three frames in a row (a screen whose
/// requests and their follow-ups have all come back), bounded in real time like await_reply.
template <class F>
void await_quiet(eng::SceneTree& tree, F busy, double seconds = 15.0) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int quiet = 0;
    while (quiet < 3 && std::chrono::steady_clock::now() < until) {
        tree.step(1.0 / 60.0);
        quiet = busy() ? 0 : quiet + 1;
        if (quiet == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(quiet, 3) << "still busy after " << seconds << " s";
}

}  // namespace test_support
