#pragma once
// The in-memory copies of the save and the time capsule that the Android build keeps for
// the cloud archives: filled by the cloud download at start and by every save, and there
// the only source of "is there a save" and of the continue. Desktop builds have none.

#include <optional>

#include "engine/core/var.h"

namespace game::cloud_buffer {

/// Whether the game runs on a phone: `eng::os::is_mobile` (Android, or `--mobile`; a test may act as either).
bool is_android();
/// On Android, whether the current log-in's archive list has been handled and a non-empty
/// save record is in memory; false elsewhere.
bool has_memory_save();
/// On Android the in-memory record itself, not a copy (empty when none); elsewhere empty.
eng::Dict get_memory_save();
/// Keeps the record in memory; anything but a dictionary keeps an empty one.
void set_memory_save(const eng::Var& record);

/// On Android the in-memory time capsule (not a copy; empty when none); elsewhere empty.
eng::Dict get_memory_capsule();
/// Keeps the capsule in memory; anything but a dictionary keeps an empty one.
void set_memory_capsule(const eng::Var& capsule);
/// The cloud has answered for the capsule (downloaded, or there is no capsule archive):
/// the local file no longer counts.
bool capsule_resolved();
void set_capsule_resolved(bool resolved);

/// The archive list of the current log-in has been handled: what memory holds now is the
/// account's progress (until then the menu offers no continue).
bool download_done();
void set_download_done(bool done);
/// Both records emptied and both flags false (every local log-out).
void clear_memory();

/// Tests: act as a phone (true), as a desktop (false), or as built (nullopt); the one platform switch.
void set_android_for_tests(std::optional<bool> android);
/// Forgets the in-memory records, the capsule flag and the test switch.
void reset();

}  // namespace game::cloud_buffer
