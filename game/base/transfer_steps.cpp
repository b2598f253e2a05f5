/*
 * Holds one process-wide hook that receives step names, and builds ids from a prefix, the clock
 * and a random number.
 */
#include "game/base/transfer_steps.h"

#include <chrono>
#include <random>
#include <utility>

#include "engine/core/format.h"

namespace game::transfer_steps {

namespace {
Hook& hook() {
    static Hook h;
    return h;
}
}  // namespace

void set_hook(Hook h) { hook() = std::move(h); }

void reached(std::string_view step) {
    if (hook()) hook()(step);
}

std::string new_id(char prefix) {
    static std::mt19937_64 gen{std::random_device{}()};
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    // The shift leaves 44 random bits, so the signed value cannot turn negative and add a second
    // dash.
    return eng::format("%s%d-%d", std::string(1, prefix), int64_t(ms), int64_t(gen() >> 20));
}

}  // namespace game::transfer_steps
