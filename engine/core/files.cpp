#include "engine/core/files.h"

#include "engine/core/paths.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <cstring>
#include <filesystem>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace eng::files {

namespace {

std::string os_path(std::string_view path) {
    if (path.starts_with("user://") || path.starts_with("res://")) return paths::resolve(path);
    return std::string(path);
}

std::function<bool(std::string_view)> g_refused_writes;

bool fail(std::string* error, const std::string& reason) {
    if (error) *error = reason;
    return false;
}

std::string errno_text(int err) { return std::strerror(err); }

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a file";
}

constexpr std::string_view TEMP_MARK = ".tmp-";
constexpr size_t TEMP_SUFFIX = 6;  // mkstemp's XXXXXX

// ".NAME.tmp-PID-XXXXXX", as write_atomic names its temporary files, or ".NAME.tmp-XXXXXX"
// as older builds named them: whether `name` is one, and the writer's pid (0: not named).
bool is_temp_name(std::string_view name, pid_t* writer) {
    *writer = 0;
    if (name.size() < 1 + 1 + TEMP_MARK.size() + TEMP_SUFFIX || name.front() != '.') return false;
    const std::string_view suffix = name.substr(name.size() - TEMP_SUFFIX);
    if (!std::all_of(suffix.begin(), suffix.end(), [](unsigned char c) { return std::isalnum(c); })) return false;
    const std::string_view rest = name.substr(0, name.size() - TEMP_SUFFIX);
    if (rest.ends_with(TEMP_MARK)) return rest.size() > TEMP_MARK.size() + 1;
    // The writer's pid between the mark and the suffix.
    if (!rest.ends_with('-')) return false;
    const size_t mark = rest.rfind(TEMP_MARK);
    if (mark == std::string_view::npos || mark < 2) return false;
    const std::string_view digits = rest.substr(mark + TEMP_MARK.size(), rest.size() - 1 - mark - TEMP_MARK.size());
    if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    *writer = pid_t(std::stol(std::string(digits)));
    return *writer > 0;
}

// Whether the process of this pid runs (on this machine): its temporary file may be a write under way.
bool runs(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

/// Reads the file; past `max_bytes` (unless negative) it is refused, or with `cut` its
/// first `max_bytes` bytes are the answer.
std::optional<std::string> read_up_to(std::string_view path, int64_t max_bytes, bool cut, std::string* error) {
    const std::string p = os_path(path);
    const auto refuse = [&](const std::string& why, int err) -> std::optional<std::string> {
        if (error) *error = "cannot read " + (p.empty() ? std::string(path) : p) + ": " + why;
        errno = err;
        return std::nullopt;
    };
    if (p.empty()) return refuse("not a valid path", EINVAL);
    // Without O_NONBLOCK, opening a FIFO waits for a writer for ever; the check
    // below refuses it before anything is read.
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        return refuse(errno_text(err), err);
    }

    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        const std::string why = std::string(kind_of(st.st_mode)) + ", not a regular file";
        ::close(fd);
        return refuse(why, err);
    }

    const auto too_large = [&] { return refuse("larger than " + std::to_string(max_bytes) + " bytes", EFBIG); };
    if (max_bytes >= 0 && st.st_size > max_bytes && !cut) {
        ::close(fd);
        return too_large();
    }

    // Read to the end rather than trusting st_size: some files report 0.
    std::string bytes;
    bytes.reserve(size_t(max_bytes >= 0 ? std::min<int64_t>(st.st_size, max_bytes) : st.st_size));
    char buffer[65536];
    for (;;) {
        size_t room = sizeof buffer;
        if (cut) room = size_t(std::min<int64_t>(int64_t(room), max_bytes - int64_t(bytes.size())));
        if (room == 0) break;
        const ssize_t n = ::read(fd, buffer, room);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            return refuse(errno_text(err), err);
        }
        bytes.append(buffer, size_t(n));
        if (max_bytes >= 0 && int64_t(bytes.size()) > max_bytes) {
            ::close(fd);
            return too_large();
        }
    }
    ::close(fd);
    return bytes;
}

}  // namespace

std::optional<std::string> read_file(std::string_view path, std::string* error) { return read_up_to(path, -1, false, error); }

std::optional<std::string> read_file(std::string_view path, int64_t max_bytes, std::string* error) {
    return read_up_to(path, max_bytes, false, error);
}

std::optional<std::string> read_file_start(std::string_view path, int64_t max_bytes, std::string* error) {
    return read_up_to(path, std::max<int64_t>(max_bytes, 0), true, error);
}

bool exists(std::string_view path) {
    const std::string p = os_path(path);
    std::error_code ec;
    return !p.empty() && fs::exists(p, ec);
}

bool is_dir(std::string_view path) {
    const std::string p = os_path(path);
    std::error_code ec;
    return !p.empty() && fs::is_directory(p, ec);
}

bool remove(std::string_view path) {
    const std::string p = os_path(path);
    std::error_code ec;
    return !p.empty() && fs::remove(p, ec);
}

std::vector<std::string> list_dir(std::string_view dir, std::string_view extension) {
    std::vector<std::string> names;
    const std::string p = os_path(dir);
    if (p.empty()) return names;

    std::string suffix;
    if (!extension.empty()) suffix = extension.front() == '.' ? std::string(extension) : "." + std::string(extension);

    std::error_code ec;
    for (fs::directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec)) continue;
        std::string name = it->path().filename().string();
        if (!suffix.empty() && !(name.size() > suffix.size() && name.ends_with(suffix))) continue;
        names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool make_dirs(std::string_view dir) {
    const std::string p = os_path(dir);
    if (p.empty()) return false;
    std::error_code ec;
    fs::create_directories(p, ec);
    return fs::is_directory(p, ec);
}

bool write_atomic(std::string_view path, std::string_view bytes, std::string* error) {
    return write_atomic(path, bytes, FileAccess::Keep, error);
}

bool write_atomic(std::string_view path, std::string_view bytes, FileAccess access, std::string* error) {
    const std::string target = os_path(path);
    if (target.empty()) return errno = EINVAL, fail(error, "invalid path: " + std::string(path));

    if (g_refused_writes && g_refused_writes(target)) return errno = ENOSPC, fail(error, "no space left for " + target);

    const fs::path target_path(target);
    const std::string name = target_path.filename().string();
    if (name.empty() || name == "." || name == "..") return errno = EINVAL, fail(error, "not a file path: " + target);
    const fs::path folder = target_path.has_parent_path() ? target_path.parent_path() : fs::path(".");

    // What earlier writes that were killed midway left would otherwise stay for ever.
    remove_stale_temp_files(folder.string());

    // A hidden, uniquely named sibling: rename within one folder is atomic, and
    // two writers of the same file never share a temporary file. The name carries the
    // writer's pid, so no other process takes it for a leftover while this one runs.
    std::string temp = (folder / ("." + name + std::string(TEMP_MARK) + std::to_string(::getpid()) + "-XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return fail(error, "cannot create a temporary file in " + folder.string() + ": " + errno_text(errno));

    // The cause stays in errno for the caller, past the clean-up.
    const auto abandon = [&](const std::string& reason) {
        const int err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        errno = err;
        return fail(error, reason);
    };

    // Keep the old file's permissions; a new file gets the usual rw-r--r--. (mkstemp made
    // the temporary file rw------- already, so an owner-only file is never readable by others.)
    struct stat old {};
    const mode_t mode = access == FileAccess::OwnerOnly                ? mode_t(0600)
                        : ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777)
                                                            : mode_t(0644);
    if (::fchmod(fd, mode) != 0) return abandon("cannot set permissions of " + temp + ": " + errno_text(errno));

    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : EIO;
            std::string reason = "cannot write " + temp + ": " + errno_text(err);
            errno = err;
            return abandon(reason);
        }
        written += size_t(n);
    }
    if (::fsync(fd) != 0) return abandon("cannot flush " + temp + " to disk: " + errno_text(errno));

    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        errno = err;
        return fail(error, "cannot close " + temp + ": " + errno_text(err));
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        errno = err;
        return fail(error, "cannot replace " + target + ": " + errno_text(err));
    }

    // Make the rename itself durable; the new contents are in place already, so
    // a folder that cannot be synced is not a failed write.
    const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        ::fsync(dir_fd);
        ::close(dir_fd);
    }
    return true;
}

void refuse_writes_for_tests(std::function<bool(std::string_view path)> refuse) { g_refused_writes = std::move(refuse); }

int remove_stale_temp_files(std::string_view dir, int min_age_seconds) {
    if (dir.empty()) return 0;
    DIR* d = ::opendir(std::string(dir).c_str());
    if (!d) return 0;
    const time_t now = ::time(nullptr);
    int removed = 0;
    while (const dirent* e = ::readdir(d)) {
        pid_t writer = 0;
        if (!is_temp_name(e->d_name, &writer)) continue;
        // Only regular files, by their own entry: a link or folder of that name is not ours.
        struct stat st {};
        if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        // A write in progress, perhaps in another process, however long it takes.
        if (writer ? runs(writer) : now - st.st_mtime < min_age_seconds) continue;
        if (::unlinkat(::dirfd(d), e->d_name, 0) == 0) ++removed;
    }
    ::closedir(d);
    return removed;
}

}  // namespace eng::files
