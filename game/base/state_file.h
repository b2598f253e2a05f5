#pragma once
// The one reader and writer of the game's state files: the small JSON files beside the
// save that modules keep for themselves (the siege and world-event schedules, what the
// player has seen, the uploads and server calls still open, the gifts still owed, the
// time capsule, the consent, the game server's account keys). Every such file is read and
// written here, by one set of rules (what the wall-clock schedules add to them is in
// schedule_file.h):
// - a file larger than its kind allows is refused unread;
// - a file whose content cannot be used (no JSON, cut short, nested too deep, not the
//   object, list or line its kind holds, a folder) is set aside beside itself under a new
//   name, never deleted and never over an earlier set-aside copy, with one line naming it
//   and why, and its module starts fresh;
// - a file the system will not open or read (no descriptor free, no right, a disk error)
//   says nothing of its content: it stays where it is, one line names it, and for the rest
//   of the run it is neither read, nor written over, nor removed;
// - a file that holds what the player is owed keeps what can still be read of it: its
//   complete entries come back to the module, which writes them again. Such a file may
//   grow to its kind's size by new entries; one larger than that (an older build, a copy)
//   is read whole up to OWED_READ_FACTOR times the size, and past that the entries of
//   what was read are kept;
// - a write replaces the whole file or nothing, and a file its reader would refuse is
//   never written.
// Leftovers of writes that were killed are removed when the user folder opens
// (eng::paths::user_dir).

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/core/var.h"

namespace game::state_file {

/// Room for a small state file: every one holds well under 1 KB.
constexpr int64_t SMALL_BYTES = int64_t(64) << 10;
/// Room for a file that grows with play, such as a journal of calls or gifts still owed.
constexpr int64_t LARGE_BYTES = int64_t(4) << 20;
/// A file of what is owed is read whole up to this many times its kind's size.
constexpr int64_t OWED_READ_FACTOR = 4;
/// Set-aside files are named "NAME" + this + the local time, "-YYYYMMDD-HHMMSS".
constexpr std::string_view ASIDE_MARK = ".broken";

/// What the file holds: a JSON object or list, or one line of text (letters, digits and
/// "_-.", such as an id) that reads back as a text value.
enum class Shape { Object, List, Line };

/// One state file and what it holds.
struct Kind {
    std::string path;  ///< "user://NAME", or a file-system path
    std::string tag;   ///< its module's log tag, such as "[SiegeSystem]"
    Shape shape = Shape::Object;
    /// The largest file read or written; for an owed kind, the size new entries may grow
    /// the file to.
    int64_t max_bytes = SMALL_BYTES;
    /// The file holds what the player is owed (gifts, goods, calls that move them): when
    /// it cannot be read, what can be read of it comes back all the same, the complete
    /// entries at `entry_depth` (1: the elements of its list or members of its object;
    /// 2: the elements of the lists inside its object).
    bool owed = false;
    int entry_depth = 1;
};

struct Read {
    /// The file's object or list. For a file that could not be read: null, or what an
    /// owed kind kept of it (an object or list of its complete entries).
    eng::Var value;
    /// Something was at the path.
    bool found = false;
    /// Why it could not be read as it stood; empty when it could (or nothing was there).
    std::string problem;
    /// Where it was set aside; empty when it stayed.
    std::string aside;
    /// The system would not let it be read: it stays, and this run leaves it alone.
    bool unread = false;
};

/// The file's file-system path.
std::string file_path(const Kind& kind);
/// Reads the file by the rules above. Nothing at the path: a null value, and no line.
/// @note What an owed kind keeps of a file set aside is written at the path at once.
Read read(const Kind& kind);
/// Writes the value whole (compact JSON unless `options` say otherwise).
/// @note False, with the old file as it was and the reason in `error`, when the write
///       fails, the text would be larger than the kind allows (for an owed kind: larger
///       than its size and than the file it replaces), or this run could not read the file.
bool write(const Kind& kind, const eng::Var& value, const eng::json::PrintOptions& options = {},
           eng::files::FileAccess access = eng::files::FileAccess::Keep, std::string* error = nullptr);
/// Removes the file; true when nothing is left at the path.
/// @note A file this run could not read is not removed.
bool remove(const Kind& kind);
/// Sets the file aside with its line, for a module that read it and found nothing it can
/// use; the new path, or empty when it could not be moved.
std::string set_aside(const Kind& kind, std::string_view why);
/// Forgets which files this run could not read (tests, another user folder).
void reset();

}  // namespace game::state_file
