#pragma once
// The player's progress in two cloud archives of the store platform: the save file and
// the time capsule. Every save uploads both, every log-in lists and downloads them, an
// upload the platform has not confirmed is remembered in a small file and sent again,
// and uploads asked for while logged out wait in a queue file. On Android the
// downloaded records live in memory (cloud_buffer) and are the progress; elsewhere a
// newer cloud copy overwrites the local file. The platform is reached only through the
// facade `TapTapSDK`; without its plug-in nothing leaves the device.

#include <string>
#include <string_view>

#include "engine/core/var.h"

namespace eng {
class SceneTree;
}

namespace game::cloud_save {

constexpr std::string_view ARCHIVE_SAVE = "yexun_save";
constexpr std::string_view ARCHIVE_CAPSULE = "yexun_capsule";
/// Archive name -> start time of its unconfirmed upload, plus `open_id`: the account that
/// made those marks.
constexpr std::string_view PENDING_FILE = "user://cloud_save_pending.json";
/// The operations asked for while logged out, each once: "upload_all", "upload_capsule".
constexpr std::string_view OFFLINE_QUEUE_FILE = "user://cloud_save_queue.json";
/// Android's copy of an in-memory record, written just before its upload.
constexpr std::string_view UPLOAD_COPY_FILE = "user://_cloud_up_%s.json";
constexpr std::string_view CONFLICT_POLICY = "server_wins";
/// Listed times above this are milliseconds.
constexpr int64_t MILLISECOND_TIMES_FROM = 100'000'000'000;
/// At most this many entries of a queue or pending file, or foreign archives of a listing, are kept.
constexpr size_t MAX_FILE_ENTRIES = 64;

/// The upload every save asks for: the same as `upload_all`.
void upload_all_guarded(const eng::SceneTree* tree);
/// The upload every change of the time capsule asks for: the same as `upload_capsule`.
void upload_capsule_guarded(const eng::SceneTree* tree);
/// Uploads both archives; logged out (or without the facade) it queues "upload_all".
void upload_all(const eng::SceneTree* tree);
/// Uploads the capsule archive; logged out it queues "upload_capsule"; no facade: nothing.
void upload_capsule(const eng::SceneTree* tree);
/// Asks the facade for the archive list when logged in.
void download_on_startup(const eng::SceneTree* tree);
/// Sends what was queued while logged out (one `upload_all`) and empties the queue file.
void flush_queue(const eng::SceneTree* tree);
/// Sends both archives again when the pending file holds marks and the account is logged in.
void retry_pending(const eng::SceneTree* tree);

/// An upload was started and not yet confirmed.
bool uploads_pending();
/// The queue file holds an operation.
bool upload_queued();
/// The cloud id of the save archive: empty until an upload or a listing has made it known.
std::string save_uuid();
/// { name, uuid } of every archive whose uuid is known.
eng::Array archive_summaries();
/// The memory records and flags go, the pending set empties (its file stays) and the
/// once-per-log-in retry is armed again; every local log-out.
void clear_memory();
/// Removes the upload copies, the pending file and the queue file ("delete my data").
void delete_local_files();

// ---- the facade's replies ----
void _store_uuid(const std::string& name, const std::string& uuid, const std::string& file_id);
/// A creation or update confirmed; an upload asked for during the creation goes now.
void _on_upload_ok(const eng::SceneTree* tree, const std::string& name);
/// The platform reported a cloud error (it names no archive).
void _on_upload_failed();
void _on_archive_list(const eng::SceneTree* tree, const eng::Array& entries);
void _on_data_received(const eng::SceneTree* tree, const std::string& name, const std::string& bytes);

/// Kept for tests: `set_save_uuid` fills the save archive's uuid.
void set_save_uuid(std::string uuid);
/// Forgets the archive table, the pending set and the retry (a fresh program, tests); files
/// stay. A new game keeps the table: its first save updates the archive it replaces.
void reset();

}  // namespace game::cloud_save
