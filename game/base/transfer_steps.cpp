#include "game/base/transfer_steps.h"

#include <utility>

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

}  // namespace game::transfer_steps
