#pragma once
// Named points inside the transfers that must survive a crash (reward delivery, the time
// capsule, the cloud upload). Each transfer calls `reached` at its boundaries; a test hooks in to stop the
// process there and check that a fresh run loses and doubles nothing.

#include <functional>
#include <string>
#include <string_view>

namespace game::transfer_steps {

using Hook = std::function<void(std::string_view step)>;

/// Replaces the hook (empty: none).
void set_hook(Hook hook);
void reached(std::string_view step);
/// A fresh id for a transfer that two files record (the prefix names its kind).
std::string new_id(char prefix);

}  // namespace game::transfer_steps
