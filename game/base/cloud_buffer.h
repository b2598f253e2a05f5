#pragma once
// The in-memory copy of the save that the Android build keeps for the cloud
// archive: filled by the cloud download at start and by every save, and there the
// only source of "is there a save" and of the continue. Desktop builds have none.

#include <optional>

#include "engine/core/var.h"

namespace game::cloud_buffer {

/// Whether the game runs on a phone: `eng::os::is_mobile` (Android, or `--mobile`; a test may act as either).
bool is_android();
/// On Android, whether a non-empty save record is in memory; false elsewhere.
bool has_memory_save();
/// On Android the in-memory record itself, not a copy (empty when none); elsewhere empty.
eng::Dict get_memory_save();
/// Keeps the record in memory; anything but a dictionary keeps an empty one.
void set_memory_save(const eng::Var& record);

/// Tests: act as a phone (true), as a desktop (false), or as built (nullopt); the one platform switch.
void set_android_for_tests(std::optional<bool> android);
/// Forgets the in-memory record and the test switch.
void reset();

}  // namespace game::cloud_buffer
