#include "game/base/state_file.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"

namespace fs = std::filesystem;

namespace game::state_file {

namespace {

std::string size_text(int64_t bytes) {
    if (bytes >= (int64_t(1) << 20) && bytes % (int64_t(1) << 20) == 0) return eng::format("%d MiB", bytes >> 20);
    if (bytes >= 1024 && bytes % 1024 == 0) return eng::format("%d KiB", bytes >> 10);
    return eng::format("%d 字节", bytes);
}

std::string name_of(const std::string& path) { return fs::path(path).filename().string(); }

bool blank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

bool has_shape(const eng::Var& v, Shape shape) { return shape == Shape::Object ? v.is_dict() : v.is_array(); }

/// A free name beside the file: NAME.broken-YYYYMMDD-HHMMSS, with -2, -3, … when taken.
std::string aside_path_for(const std::string& path) {
    const eng::clock::LocalDate d = eng::clock::local_date();
    const std::string base = path + std::string(ASIDE_MARK) +
                             eng::format("-%d%02d%02d-%02d%02d%02d", int64_t(d.year), int64_t(d.month), int64_t(d.day),
                                         int64_t(d.hour), int64_t(d.minute), int64_t(d.second));
    std::error_code ec;
    std::string candidate = base;
    for (int n = 2; fs::exists(fs::symlink_status(candidate, ec)); ++n) candidate = base + eng::format("-%d", int64_t(n));
    return candidate;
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
    const std::string aside = aside_path_for(path);
    fs::rename(path, aside, ec);
    if (ec) {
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

Read read(const Kind& kind) {
    Read r;
    const std::string path = file_path(kind);
    if (path.empty()) return r;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status) && !fs::is_symlink(fs::symlink_status(path, ec))) return r;
    r.found = true;

    std::optional<std::string> text;
    if (fs::is_directory(status)) {
        r.problem = "是一个文件夹";
    } else if (!fs::is_regular_file(status)) {
        r.problem = "不是普通文件";
    } else if (const uintmax_t size = fs::file_size(path, ec); !ec && size > uintmax_t(kind.max_bytes)) {
        // Read whole it could stall the start; no file of this kind is near it.
        r.problem = "大于 " + size_text(kind.max_bytes) + "，未读取";
    } else {
        std::string error;
        text = eng::files::read_file(path, kind.max_bytes, &error);
        if (!text) r.problem = "读不出：" + error;
    }

    if (text) {
        const eng::json::ParseResult parsed = eng::json::parse(*text);
        if (!parsed.ok) r.problem = blank(*text) ? "是空文件" : "不是完整的 JSON：" + parsed.error;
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
        std::string error;
        if (!write(kind, r.value, {}, eng::files::FileAccess::Keep, &error))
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
    const std::string text = eng::json::print(value, options);
    // The next start would refuse it: the old file, which it reads, stays instead.
    if (int64_t(text.size()) > kind.max_bytes) {
        if (error) *error = path + " would be larger than " + std::to_string(kind.max_bytes) + " bytes";
        return false;
    }
    return eng::files::write_atomic(path, text, access, error);
}

bool remove(const Kind& kind) {
    const std::string path = file_path(kind);
    if (path.empty()) return false;
    eng::files::remove(path);
    return !eng::files::exists(path);
}

std::string set_aside(const Kind& kind, std::string_view why) {
    const std::string path = file_path(kind);
    if (path.empty() || !eng::files::exists(path)) return {};
    return move_aside(kind, path, why, false);
}

}  // namespace game::state_file
