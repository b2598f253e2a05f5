#include "engine/core/files.h"

#include "engine/core/paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <ctime>

namespace fs = std::filesystem;
namespace files = eng::files;

namespace {

class FilesTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = eng::paths::make_temp_dir("files_test_");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override {
        eng::paths::set_user_dir("");
        fs::remove_all(dir_);
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // Every entry of the folder, hidden ones included: leftovers show up here.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string dir_;
};

std::string all_bytes() {
    std::string bytes;
    for (int round = 0; round < 3; ++round)
        for (int b = 0; b < 256; ++b) bytes += char(b);
    return bytes;
}

}  // namespace

TEST_F(FilesTest, WriteAtomicRoundTripsBinaryBytes) {
    const std::string p = path("save.json");
    std::string error;
    ASSERT_TRUE(files::write_atomic(p, all_bytes(), &error)) << error;
    EXPECT_EQ(files::read_file(p), all_bytes());

    ASSERT_TRUE(files::write_atomic(p, "{\"名字\":\"勇者\"}"));
    EXPECT_EQ(files::read_file(p), "{\"名字\":\"勇者\"}");

    ASSERT_TRUE(files::write_atomic(p, ""));
    EXPECT_EQ(files::read_file(p), "");
    EXPECT_EQ(entries(), std::vector<std::string>{"save.json"}) << "no temporary file left";
}

TEST_F(FilesTest, WriteAtomicKeepsThePermissionsOfTheOldFile) {
    const std::string p = path("settings.cfg");
    ASSERT_TRUE(files::write_atomic(p, "a"));
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    ::chmod(p.c_str(), 0600);
    ASSERT_TRUE(files::write_atomic(p, "b"));
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(FilesTest, AnOwnerOnlyWriteClosesAFileThatOthersCouldRead) {
    const auto owner = fs::perms::owner_read | fs::perms::owner_write;
    const std::string fresh = path("key_new");
    ASSERT_TRUE(files::write_atomic(fresh, "k1", files::FileAccess::OwnerOnly));
    EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::all, owner);
    const std::string opened = path("key_old");
    ASSERT_TRUE(files::write_atomic(opened, "k0"));
    ::chmod(opened.c_str(), 0666);
    ASSERT_TRUE(files::write_atomic(opened, "k2", files::FileAccess::OwnerOnly));
    EXPECT_EQ(fs::status(opened).permissions() & fs::perms::all, owner);
    EXPECT_EQ(files::read_file(opened).value_or(""), "k2");
}

TEST_F(FilesTest, FailedWritesLeaveTheOldFileAndNoLeftovers) {
    // Root ignores permission bits, so the failures come from paths that cannot
    // be written by anyone.
    ASSERT_TRUE(files::write_atomic(path("blocker"), "a regular file"));
    ASSERT_TRUE(fs::create_directories(path("occupied/inner")));
    const std::vector<std::string> before = entries();

    struct Case {
        std::string target;
        const char* why;
    } cases[] = {
        {path("blocker/save.json"), "the parent is a regular file"},
        {path("missing/save.json"), "the parent does not exist"},
        {"/proc/game_save.json", "a folder no one may create files in"},
        {path("occupied"), "the target is a folder that rename cannot replace"},
        {"user://../escape.json", "a virtual path climbing out of its folder"},
    };
    eng::paths::set_user_dir(path("user"));
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(files::write_atomic(c.target, "new", &error)) << c.why;
        EXPECT_FALSE(error.empty()) << c.why;
    }

    EXPECT_EQ(files::read_file(path("blocker")), "a regular file");
    EXPECT_TRUE(fs::is_directory(path("occupied/inner")));
    std::vector<std::string> after = entries();
    std::erase(after, "user");  // made by set_user_dir's first use
    EXPECT_EQ(after, before);
}

TEST_F(FilesTest, ShortWriteKeepsTheOldContents) {
    // A file-size limit makes write() stop part way, as a full disk would.
    const std::string p = path("save.json");
    ASSERT_TRUE(files::write_atomic(p, "old save"));

    rlimit old_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_limit;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    std::string error;
    const bool ok = files::write_atomic(p, std::string(100000, 'x'), &error);

    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(ok);
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_EQ(files::read_file(p), "old save");
    EXPECT_EQ(entries(), std::vector<std::string>{"save.json"});
}

TEST_F(FilesTest, ReadFileRefusesWhatIsNotAFile) {
    EXPECT_EQ(files::read_file(path("nothing.json")), std::nullopt);
    EXPECT_EQ(files::read_file(""), std::nullopt);
    // Files whose size reads as 0 are still read to the end.
    const auto status = files::read_file("/proc/self/status");
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(status->find("Name:"), std::string::npos);

    // A FIFO with no writer used to block the reader for ever, and /dev/zero never
    // ends: each is refused at once, with its path and what it is.
    ASSERT_EQ(::mkfifo(path("save.json").c_str(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path("socket.json").c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    struct Case {
        std::string path;
        const char* what;
    } cases[] = {
        {path("save.json"), "a FIFO"},
        {"/dev/zero", "a device"},
        {path("socket.json"), "No such device"},  // a socket cannot be opened as a file at all
        {dir_, "a folder"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(files::read_file(c.path, &error), std::nullopt) << c.path;
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        EXPECT_NE(error.find(c.what), std::string::npos) << error;
    }
    ::close(sock);
}

namespace {

// Sets a file's modification time `seconds` into the past, as a restart that much later would find it.
void age(const std::string& file, int seconds) {
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << file;
}

}  // namespace

TEST_F(FilesTest, StaleTemporaryFilesAreSweptBeforeWritesAndWhenTheUserFolderOpens) {
    struct Entry {
        const char* name;
        bool folder;
        int age_seconds;
        bool swept;
    } entries_made[] = {
        {".save.json.tmp-Ab3xQz", false, 120, true},       // a write killed two minutes ago
        {".settings.cfg.tmp-k9PPq1", false, 20, false},    // perhaps still being written
        {".save.json.tmp-abc", false, 120, false},         // not mkstemp's name
        {"save.json.tmp-ABCDEF", false, 120, false},       // not hidden: not ours
        {".save.json.tmp-QWERTY", true, 120, false},       // a folder of that name
    };
    for (const Entry& e : entries_made) {
        if (e.folder) ASSERT_TRUE(fs::create_directory(path(e.name)));
        else ASSERT_TRUE(files::write_atomic(path(e.name), "left over"));
        age(path(e.name), e.age_seconds);
    }
    ASSERT_EQ(::symlink("save.json", path(".link.json.tmp-Zz0000").c_str()), 0);
    age(path(".link.json.tmp-Zz0000"), 120);

    ASSERT_TRUE(files::write_atomic(path("other.json"), "x"));
    for (const Entry& e : entries_made) EXPECT_EQ(fs::exists(fs::symlink_status(path(e.name))), !e.swept) << e.name;
    EXPECT_TRUE(fs::is_symlink(path(".link.json.tmp-Zz0000")));

    // The user folder sweeps itself when it is opened, before anything is written.
    age(path(".settings.cfg.tmp-k9PPq1"), 61);
    eng::paths::set_user_dir(dir_);
    EXPECT_EQ(eng::paths::user_dir(), dir_);
    EXPECT_FALSE(fs::exists(path(".settings.cfg.tmp-k9PPq1")));
}

// A game killed in a write and started again at once finds its leftover still fresh: with
// no other game in the folder it cannot be a write under way, so the start removes it.
// While another process holds the folder the start removes none: it is told so instead.
TEST_F(FilesTest, AStartAloneInTheUserFolderRemovesEvenFreshLeftovers) {
    const std::string fresh = ".demon_lord_state.json.tmp-Ab3xQz";
    int held[2], done[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        // Another game with the same user folder.
        eng::paths::set_user_dir(dir_);
        eng::paths::user_dir();
        char byte = '!';
        if (::write(held[1], &byte, 1) != 1 || ::read(done[0], &byte, 1) != 1) _exit(1);
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(held[0], &byte, 1), 1);
    ASSERT_TRUE(files::write_atomic(path(fresh), "half a write"));
    eng::paths::set_user_dir(dir_);
    eng::paths::user_dir();
    EXPECT_TRUE(fs::exists(path(fresh))) << "perhaps the other game's write";
    EXPECT_TRUE(eng::paths::user_dir_held_elsewhere());
    ASSERT_EQ(::write(done[1], &byte, 1), 1);
    ::waitpid(other, nullptr, 0);
    for (int fd : {held[0], held[1], done[0], done[1]}) ::close(fd);

    eng::paths::set_user_dir(dir_);
    eng::paths::user_dir();
    EXPECT_FALSE(fs::exists(path(fresh)));
    EXPECT_FALSE(eng::paths::user_dir_held_elsewhere());
}

// A process in the middle of a write (its temporary file made, not yet renamed) while
// another game starts alone in the folder and clears it: the write still completes.
TEST_F(FilesTest, NoStartRemovesTheTemporaryFileOfAWriteUnderWay) {
    // Forked while this process held the folder, the writer would hold it too.
    eng::paths::set_user_dir(dir_ + "/elsewhere");
    eng::paths::user_dir();
    const std::string big(size_t(64) << 20, 'w');
    const auto temp_there = [&] {
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string().starts_with(".save.json.tmp-")) return true;
        return false;
    };
    for (int attempt = 0; attempt < 20; ++attempt) {
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) _exit(files::write_atomic(path("save.json"), big) ? 0 : 1);
        while (!temp_there() && ::waitpid(writer, nullptr, WNOHANG) == 0) {
        }
        ::kill(writer, SIGSTOP);
        if (!temp_there()) {  // done before it could be stopped: again
            ::kill(writer, SIGCONT);
            ::waitpid(writer, nullptr, 0);
            continue;
        }
        eng::paths::set_user_dir(dir_);
        eng::paths::user_dir();
        ASSERT_FALSE(eng::paths::user_dir_held_elsewhere()) << "this start holds the folder";
        ::kill(writer, SIGCONT);
        int status = 0;
        ::waitpid(writer, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write under way completed";
        EXPECT_TRUE(files::read_file(path("save.json")) == big);
        return;
    }
    FAIL() << "no write was caught under way";
}

TEST_F(FilesTest, AWriterKilledAtAnyMomentLeavesTheWholeOldOrNewSave) {
    // Two records of different sizes, so a torn file could not pass for either.
    std::string first = "{\"save\":\"first\",\"pad\":\"" + std::string(300000, 'a') + "\"}";
    std::string second = "{\"save\":\"second\",\"pad\":\"" + std::string(200000, 'b') + "\"}";
    const std::string p = path("save.json");
    ASSERT_TRUE(files::write_atomic(p, first));

    std::mt19937 random(27);
    std::set<std::string> left;
    for (int kill = 0; kill < 200; ++kill) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) files::write_atomic(p, i % 2 ? first : second);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 4000)(random)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        const std::optional<std::string> now = files::read_file(p);
        ASSERT_TRUE(now == first || now == second) << "kill " << kill << ": " << (now ? now->size() : 0) << " bytes";
        // The next writer clears what a killed one left, its writer being gone.
        for (const std::string& name : entries())
            if (name != "save.json") left.insert(name);
    }

    EXPECT_GT(left.size(), 0u) << "no kill landed inside a write";
    eng::paths::set_user_dir(dir_);
    eng::paths::user_dir();
    EXPECT_EQ(entries(), std::vector<std::string>{"save.json"});
}

TEST_F(FilesTest, ListDirGivesSortedFileNamesByExtension) {
    for (const char* name : {"b.json", "a.json", "c.cfg", "Z.json", "json", ".json"})
        ASSERT_TRUE(files::write_atomic(path(name), "x"));
    ASSERT_TRUE(files::make_dirs(path("sub.json")));

    const std::vector<std::string> json = {"Z.json", "a.json", "b.json"};
    EXPECT_EQ(files::list_dir(dir_, "json"), json);
    EXPECT_EQ(files::list_dir(dir_, ".json"), json);
    EXPECT_EQ(files::list_dir(dir_), (std::vector<std::string>{".json", "Z.json", "a.json", "b.json", "c.cfg", "json"}));
    EXPECT_TRUE(files::list_dir(path("missing")).empty());
}

TEST_F(FilesTest, SmallOperations) {
    EXPECT_TRUE(files::make_dirs(path("a/b/c")));
    EXPECT_TRUE(files::make_dirs(path("a/b/c")));  // already there
    EXPECT_TRUE(files::is_dir(path("a/b")));
    EXPECT_TRUE(files::exists(path("a/b/c")));
    ASSERT_TRUE(files::write_atomic(path("a/f"), "x"));
    EXPECT_FALSE(files::make_dirs(path("a/f/g")));
    EXPECT_FALSE(files::is_dir(path("a/f")));

    EXPECT_TRUE(files::remove(path("a/f")));
    EXPECT_FALSE(files::remove(path("a/f")));
    EXPECT_FALSE(files::exists(path("a/f")));
    EXPECT_FALSE(files::remove(path("a/b"))) << "a folder with contents is not removed";
    EXPECT_TRUE(files::remove(path("a/b/c")));
}

TEST_F(FilesTest, VirtualPathsLandInTheUserFolder) {
    eng::paths::set_user_dir(path("user"));
    ASSERT_TRUE(files::write_atomic("user://legal_consent.json", "{}"));
    EXPECT_EQ(files::read_file(path("user/legal_consent.json")), "{}");
    EXPECT_TRUE(files::exists("user://legal_consent.json"));
    EXPECT_EQ(files::list_dir("user://", "json"), std::vector<std::string>{"legal_consent.json"});
}
