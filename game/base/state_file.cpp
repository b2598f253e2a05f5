#include "game/base/state_file.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"

namespace fs = std::filesystem;

namespace game::state_file {

namespace {

std::mutex g_mutex;
/// The files this run could not read: left alone until the run ends.
std::set<std::string, std::less<>> g_unread;

bool is_unread(const std::string& path) {
    std::lock_guard lock(g_mutex);
    return g_unread.count(path) > 0;
}

std::string size_text(int64_t bytes) {
    if (bytes >= (int64_t(1) << 20) && bytes % (int64_t(1) << 20) == 0) return eng::format("%d MiB", bytes >> 20);
    if (bytes >= 1024 && bytes % 1024 == 0) return eng::format("%d KiB", bytes >> 10);
    return eng::format("%d 字节", bytes);
}

std::string name_of(const std::string& path) { return fs::path(path).filename().string(); }

bool blank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

bool has_shape(const eng::Var& v, Shape shape) {
    return shape == Shape::Object ? v.is_dict() : shape == Shape::List ? v.is_array() : v.is_text();
}

/// Moves `from` to `to` unless something is at `to` already: false with errno EEXIST then.
/// A plain rename would replace a copy another process set aside in the same second.
bool move_no_replace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without no-replace renames: a hard link fails on a taken name too.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

/// Moves the file to a free name beside it, NAME.broken-YYYYMMDD-HHMMSS, with -2, -3, …
/// when taken; the new path, or empty with the reason in `ec`.
std::string move_to_free_name(const std::string& path, std::error_code& ec) {
    const eng::clock::LocalDate d = eng::clock::local_date();
    const std::string base = path + std::string(ASIDE_MARK) +
                             eng::format("-%d%02d%02d-%02d%02d%02d", int64_t(d.year), int64_t(d.month), int64_t(d.day),
                                         int64_t(d.hour), int64_t(d.minute), int64_t(d.second));
    for (int n = 1; n < 10000; ++n) {
        const std::string candidate = n == 1 ? base : base + eng::format("-%d", int64_t(n));
        if (move_no_replace(path, candidate)) return candidate;
        if (errno != EEXIST) break;
    }
    ec = std::error_code(errno, std::generic_category());
    return {};
}

/// Whether the folder at `path` holds the user folder (or is it): never moved.
bool holds_user_folder(const std::string& path) {
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(path, ec);
    if (ec) return true;
    const fs::path user = fs::weakly_canonical(eng::paths::user_dir(), ec);
    if (ec) return true;
    const auto [end, rest] = std::mismatch(folder.begin(), folder.end(), user.begin(), user.end());
    return end == folder.end();
}

/// Moves the file aside and says so in one line; the new path, or empty.
std::string move_aside(const Kind& kind, const std::string& path, std::string_view why, bool kept_some) {
    const std::string what = eng::format("%s 状态文件 %s 无法读取（%s）", kind.tag, name_of(path), std::string(why));
    std::error_code ec;
    if (fs::is_directory(path, ec) && holds_user_folder(path)) {
        eng::log::warning(what + "，那是用户文件夹，不挪动，本次不读取");
        return {};
    }
    const std::string aside = move_to_free_name(path, ec);
    if (aside.empty()) {
        eng::log::warning(what + "，也无法另存（" + ec.message() + "），本次不读取");
        return {};
    }
    const char* then = kept_some ? "，其中可读的条目已保留" : "，重新开始";
    eng::log::warning(what + "，已另存为 " + name_of(aside) + then);
    return aside;
}

}  // namespace

std::string file_path(const Kind& kind) {
    if (kind.path.starts_with("user://") || kind.path.starts_with("res://")) return eng::paths::resolve(kind.path);
    return kind.path;
}

namespace {

/// The most an id or another line file may hold, in characters.
constexpr size_t LINE_CHARS = 128;

/// The bytes a read takes whole: an owed file may have grown past its size.
int64_t read_limit(const Kind& kind) { return kind.owed ? kind.max_bytes * OWED_READ_FACTOR : kind.max_bytes; }

/// The line a line file holds, or why it holds none.
std::string line_problem(std::string_view text, std::string* line) {
    if (blank(text)) return "是空文件";
    text.remove_prefix(text.find_first_not_of(" \t\r\n"));
    text.remove_suffix(text.size() - 1 - text.find_last_not_of(" \t\r\n"));
    if (text.size() > LINE_CHARS) return eng::format("长于 %d 个字符", int64_t(LINE_CHARS));
    const bool clean = std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-' || c == '.';
    });
    if (!clean) return "含有不可用的字符";
    *line = std::string(text);
    return {};
}

/// Leaves the file alone for the rest of the run, with its one line.
Read leave_unread(const Kind& kind, const std::string& path, Read r, const std::string& why) {
    {
        std::lock_guard lock(g_mutex);
        g_unread.insert(path);
    }
    eng::log::warning(eng::format("%s 状态文件 %s 暂时无法读取（%s），文件原样保留，本次运行不读取也不覆盖", kind.tag,
                                  name_of(path), why));
    r.problem = why;
    r.unread = true;
    return r;
}

/// Whether a read error says something of the file itself rather than of the system.
bool is_content_error(int err) { return err == EFBIG || err == EISDIR || err == EINVAL; }

}  // namespace

Read read(const Kind& kind) {
    Read r;
    const std::string path = file_path(kind);
    if (path.empty()) return r;
    if (is_unread(path)) {
        r.found = true;
        r.unread = true;
        r.problem = "本次运行无法读取";
        return r;
    }
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
        return leave_unread(kind, path, Read{.found = true}, ec.message());
    if (!fs::exists(status) && !fs::is_symlink(fs::symlink_status(path, ec))) return r;
    r.found = true;

    std::optional<std::string> text;
    bool cut = false;
    if (fs::is_directory(status)) {
        r.problem = "是一个文件夹";
    } else if (!fs::is_regular_file(status)) {
        r.problem = "不是普通文件";
    } else if (const uintmax_t size = fs::file_size(path, ec); !ec && size > uintmax_t(read_limit(kind)) && !kind.owed) {
        // Read whole it could stall the start; no file of this kind is near it.
        r.problem = "大于 " + size_text(kind.max_bytes) + "，未读取";
    } else {
        // An owed file past what is read whole: what was read of it keeps its entries.
        cut = !ec && size > uintmax_t(read_limit(kind));
        std::string error;
        text = cut ? eng::files::read_file_start(path, read_limit(kind), &error)
                   : eng::files::read_file(path, read_limit(kind), &error);
        if (!text) {
            if (!is_content_error(errno)) return leave_unread(kind, path, r, error);
            r.problem = "读不出：" + error;
        }
    }

    if (text && kind.shape == Shape::Line) {
        std::string line;
        r.problem = line_problem(*text, &line);
        if (r.problem.empty()) {
            r.value = line;
            return r;
        }
    } else if (text) {
        const eng::json::ParseResult parsed = cut ? eng::json::ParseResult{} : eng::json::parse(*text);
        if (cut) r.problem = "大于 " + size_text(read_limit(kind)) + "，只读取了前 " + size_text(read_limit(kind));
        else if (!parsed.ok) r.problem = blank(*text) ? "是空文件" : "不是完整的 JSON：" + parsed.error;
        else if (!has_shape(parsed.value, kind.shape)) r.problem = kind.shape == Shape::Object ? "不是 JSON 对象" : "不是 JSON 列表";
        if (r.problem.empty()) {
            r.value = parsed.value;
            return r;
        }
        if (kind.owed && !parsed.ok) {
            eng::Var kept = eng::json::salvage(*text, kind.entry_depth);
            if (has_shape(kept, kind.shape)) r.value = kept;
        }
    }
    const bool kept_some = (r.value.is_dict() && !r.value.as_dict().empty()) || (r.value.is_array() && !r.value.as_array().empty());
    r.aside = move_aside(kind, path, r.problem, kept_some);
    // What is owed stays where its module looks for it, whichever read comes next.
    if (kept_some && !r.aside.empty()) {
        // Not new entries: what was read is written back even when it is past the size new
        // entries may grow the file to.
        // A file only its owner could read (account keys) stays so.
        std::error_code perms_ec;
        const fs::perms was = fs::status(r.aside, perms_ec).permissions();
        const bool owner_only = !perms_ec && (was & (fs::perms::group_all | fs::perms::others_all)) == fs::perms::none;
        std::string error;
        if (!eng::files::write_atomic(path, eng::json::print(r.value),
                                      owner_only ? eng::files::FileAccess::OwnerOnly : eng::files::FileAccess::Keep, &error))
            eng::log::warning(kind.tag + " 无法写回保留的条目：" + error);
    }
    return r;
}

bool write(const Kind& kind, const eng::Var& value, const eng::json::PrintOptions& options, eng::files::FileAccess access,
           std::string* error) {
    const std::string path = file_path(kind);
    if (path.empty()) {
        if (error) *error = "no path for " + kind.path;
        return false;
    }
    // Its content is unknown to this run: whatever it holds stays for a run that can read it.
    if (is_unread(path)) {
        if (error) *error = path + " could not be read in this run and is left as it is";
        return false;
    }
    const std::string text = kind.shape == Shape::Line ? value.as_text() : eng::json::print(value, options);
    // The next start would refuse it: the old file, which it reads, stays instead. An owed
    // file grows by new entries only to its size; one already past it may still shrink.
    if (int64_t(text.size()) > kind.max_bytes) {
        std::error_code ec;
        const uintmax_t now = fs::file_size(path, ec);
        const bool shrinks = kind.owed && !ec && int64_t(text.size()) <= read_limit(kind) && text.size() <= now;
        if (!shrinks) {
            if (error) *error = path + " would be larger than " + std::to_string(kind.max_bytes) + " bytes";
            return false;
        }
    }
    return eng::files::write_atomic(path, text, access, error);
}

bool remove(const Kind& kind) {
    const std::string path = file_path(kind);
    if (path.empty() || is_unread(path)) return false;
    eng::files::remove(path);
    return !eng::files::exists(path);
}

std::string set_aside(const Kind& kind, std::string_view why) {
    const std::string path = file_path(kind);
    if (path.empty() || is_unread(path) || !eng::files::exists(path)) return {};
    return move_aside(kind, path, why, false);
}

void reset() {
    std::lock_guard lock(g_mutex);
    g_unread.clear();
}

}  // namespace game::state_file
