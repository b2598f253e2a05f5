#pragma once
// The upload of the save file and the time capsule to the store platform's cloud
// archives. Every save asks for a guarded upload; a minor's blocked quit uploads at once.
// Builds without the platform's plug-in (every desktop) have no cloud: both do nothing.

#include <string>

namespace eng {
class SceneTree;
}

namespace game::cloud_save {

/// The upload every save asks for. Without a logged-in platform account the request is
/// kept for the log-in; otherwise the same as `upload_all`.
void upload_all_guarded(const eng::SceneTree* tree);
/// Uploads the save file and the time capsule as cloud archives.
/// @note Nothing without the tree's plug-in.
void upload_all(const eng::SceneTree* tree);
/// A guarded upload waits for the account's log-in.
bool upload_queued();
/// The cloud id of the save archive: empty until an upload or a listing has made it known.
const std::string& save_uuid();
void set_save_uuid(std::string uuid);
/// Nothing waits any more and the archive id is forgotten (a new game, tests).
void reset();

}  // namespace game::cloud_save
