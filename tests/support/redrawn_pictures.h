#pragma once
// For tests that hold shipped pictures to the tool that draws them: runs the tool into a
// folder of this run's own and compares every PNG it writes with the repository's copy.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/ui/texture.h"

namespace testing_support {

struct RedrawnPictures {
    bool no_gl = false;  ///< the tool found no GL context (its exit code 2): nothing to compare
    bool drawn = false;  ///< the tool ran and succeeded
    std::string log;     ///< what the tool printed
    int compared = 0;
    std::string stale;  ///< one line per picture that is missing, of another size or drawn otherwise
};

/// Runs `tool --out <folder>` offscreen; `folder_name` names the folder under the test
/// temporary folder (with this process's id, since other builds may run the test at once).
inline RedrawnPictures redraw_and_compare(const std::string& tool, const std::string& folder_name) {
    namespace fs = std::filesystem;
    RedrawnPictures run;
    const fs::path out = fs::path(testing::TempDir()) / (folder_name + "-" + std::to_string(::getpid()));
    run.log = out.string() + ".log";
    std::error_code ec;
    fs::remove_all(out, ec);
    const std::string command =
        "SDL_VIDEODRIVER=offscreen '" + tool + "' --out '" + out.string() + "' > '" + run.log + "' 2>&1";
    const int status = std::system(command.c_str());
    run.no_gl = WIFEXITED(status) && WEXITSTATUS(status) == 2;
    run.drawn = status == 0;
    if (!run.drawn) return run;

    for (const fs::directory_entry& e : fs::recursive_directory_iterator(out)) {
        if (e.path().extension() != ".png") continue;
        const fs::path rel = fs::relative(e.path(), out);
        auto now = eng::ui::ImageTexture::load(e.path().string());
        auto shipped = eng::ui::ImageTexture::load((fs::path(GAME_SOURCE_ROOT) / rel).string());
        ++run.compared;
        if (!now || !shipped || now->width() != shipped->width() || now->height() != shipped->height()) {
            run.stale += rel.string() + ": missing or of another size\n";
            continue;
        }
        // Drivers may round a little differently; a changed model or table changes far more.
        const std::vector<uint8_t>&a = *now->pixels(), &b = *shipped->pixels();
        int64_t total = 0;
        for (size_t i = 0; i < a.size(); ++i) total += std::abs(int(a[i]) - int(b[i]));
        if (double(total) / double(a.size()) > 1.0) run.stale += rel.string() + ": differs from what the tool draws now\n";
    }
    fs::remove_all(out, ec);
    return run;
}

}  // namespace testing_support
