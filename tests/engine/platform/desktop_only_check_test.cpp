// tools/check-layers on a small tree of its own: desktop-only calls fail it anywhere but
// in engine/platform, and the same words in a comment do not.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/files.h"
#include "engine/core/paths.h"
#include "support/run_command.h"

namespace {

using testing_support::CommandRun;

// The source root is a string literal joined in at compile time. Single quotes keep a path with
// spaces together as one shell argument.
CommandRun check_layers(const std::string& root) {
    return testing_support::run_command("python3 '" GAME_SOURCE_ROOT "/tools/check-layers' '" + root + "'");
}

TEST(DesktopOnlyCheck, DesktopCallsFailOutsideThePlatformFolderOnly) {
    const std::string root = eng::paths::make_temp_dir("desktop_only_check_");
    ASSERT_FALSE(root.empty());
    // Makes the parent folders first, since the cases name files in folders that a new root does
    // not have.
    const auto write = [&](const std::string& path, const std::string& text) {
        ASSERT_TRUE(eng::files::make_dirs((std::filesystem::path(root) / path).parent_path().string()));
        ASSERT_TRUE(eng::files::write_atomic(root + "/" + path, text));
    };
    // Allowed: the platform folder may ask the desktop; a comment may name the calls.
    write("engine/platform/home.cpp", "#include <pwd.h>\nconst char* h() { return std::getenv(\"HOME\"); }\n");
    write("game/base/notes.cpp", "// getenv(\"X\") and fork() live in engine/platform\nint n() { return 1; }\n");
    // The tree must pass with just the two allowed files, so that a failure further down can be
    // put down to the case's own file.
    EXPECT_EQ(check_layers(root).status, 0) << check_layers(root).output;

    // Each text has its call on the first line, and `what` is the wording the report must use for
    // it.
    struct Case {
        const char* path;
        const char* text;
        const char* what;
    } cases[] = {
        {"engine/core/a.cpp", "auto* d = std::getenv(\"XDG_DATA_HOME\");\n", "an environment variable"},
        {"game/world/b.cpp", "void f() { setenv(\"SDL_VIDEODRIVER\", \"x\", 1); }\n", "an environment variable"},
        {"game/startup/c.cpp", "int f() { return fork(); }\n", "starting a process"},
        {"engine/render/d.cpp", "#include <X11/Xlib.h>\n", "a desktop header"},
        {"app/e.cpp", "void g() { SDL_ShowOpenFileDialog(nullptr, nullptr, nullptr, 0, nullptr, false); }\n",
         "a file dialog"},
        {"engine/io/f.cpp", "void h() { std::system(\"ls\"); }\n", "starting a process"},
    };
    for (const Case& c : cases) {
        write(c.path, c.text);
        const CommandRun run = check_layers(root);
        EXPECT_NE(run.status, 0) << c.path;
        // For the first case the report must hold "engine/core/a.cpp:1: an environment variable".
        EXPECT_NE(run.output.find(std::string(c.path) + ":1: " + c.what), std::string::npos) << run.output;
        // home.cpp also calls getenv and stays in the tree throughout, so a report that names it
        // would mean the folder's exemption was lost.
        EXPECT_EQ(run.output.find("engine/platform/home.cpp"), std::string::npos) << run.output;
        // Left in place, this file would make the next case fail the check whatever its own text
        // held.
        std::filesystem::remove(root + "/" + c.path);
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

}  // namespace
