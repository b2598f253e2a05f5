// Every picture the data files name ships: each `icon` path anywhere in data/*.json is a
// PNG of 128 × 128 in the repository (tools/make-icons draws them), and no two skills
// share a picture.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/json.h"
#include "engine/ui/texture.h"
#include "support/redrawn_pictures.h"

namespace fs = std::filesystem;

namespace {

// Set by the build. The data folder and the icon paths found in it are both joined onto this root,
// so the paths in the JSON are relative to the repository.
const fs::path ROOT = GAME_SOURCE_ROOT;

// A file that cannot be opened reads as empty text, not as an exception, so it simply adds no
// icons.
eng::Var read_json(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return eng::json::parse_or_null(text.str());
}

/// Every text under an `icon` key, with where it was found ("equipment.json: sword").
void collect_icons(const eng::Var& v, const std::string& where, std::vector<std::pair<std::string, std::string>>& out) {
    if (v.is_dict()) {
        for (const auto& [key, value] : v.as_dict()) {
            // Only a text counts as a picture path. An `icon` key holding a dict or an array is
            // searched like any other member.
            if (key.as_text() == "icon" && value.is_text()) out.emplace_back(where, value.as_text());
            else collect_icons(value, where + "/" + key.as_text(), out);
        }
    } else if (v.is_array()) {
        int i = 0;
        // The index becomes part of the place, so item 2 of a list `a` in x.json is reported as
        // x.json/a/2.
        for (const eng::Var& item : v.as_array()) collect_icons(item, where + "/" + std::to_string(i++), out);
    }
}

std::vector<std::pair<std::string, std::string>> all_icons() {
    std::vector<std::pair<std::string, std::string>> icons;
    // Subfolders are not searched, and the order of the files is unspecified, so nothing below may
    // depend on it.
    for (const fs::directory_entry& e : fs::directory_iterator(ROOT / "data"))
        if (e.path().extension() == ".json") collect_icons(read_json(e.path()), e.path().filename().string(), icons);
    return icons;
}

}  // namespace

TEST(IconFiles, EveryIconTheDataNamesIsAShippedPngOf128By128) {
    const auto icons = all_icons();
    // Without a lower bound the test would pass on an empty list, for example if the data folder
    // could not be parsed.
    ASSERT_GT(icons.size(), 400u) << "heroes, items and skills all name icons";
    // Faults are gathered rather than asserted one by one, so that a single run lists all broken
    // icons.
    std::vector<std::string> broken;
    for (const auto& [where, path] : icons) {
        // Joined onto ROOT, an empty path would name the folder itself and give a misleading load
        // error.
        if (path.empty()) {
            broken.push_back(where + ": empty icon path");
            continue;
        }
        std::string error;
        auto image = eng::ui::ImageTexture::load((ROOT / path).string(), &error);
        if (!image)
            broken.push_back(where + ": " + path + " does not load (" + error + ")");
        else if (image->width() != 128 || image->height() != 128)
            broken.push_back(where + ": " + path + " is " + std::to_string(image->width()) + " x " + std::to_string(image->height()));
    }
    std::string list;
    for (const std::string& b : broken) list += b + "\n";
    EXPECT_TRUE(broken.empty()) << broken.size() << " broken icons (tools/make-icons draws them):\n" << list;
}

TEST(IconFiles, IconsHaveATransparentBackgroundAndNoTwoSkillsShareOne) {
    // Maps the raw pixel bytes to the first skill icon that had them.
    std::map<std::string, std::string> skill_by_pixels;
    std::vector<std::string> problems;
    for (const auto& [where, path] : all_icons()) {
        auto image = eng::ui::ImageTexture::load((ROOT / path).string());
        if (!image || !image->pixels() || image->width() != 128) continue;  // the test above names it
        // Alpha is the last of four bytes: offset 3 belongs to the first pixel and 16383 * 4 + 3 =
        // 65535 to the last, which are two opposite corners.
        const std::vector<uint8_t>& px = *image->pixels();
        // The corners are background; the centre holds the picture.
        if (px[3] != 0 || px[(128 * 128 - 1) * 4 + 3] != 0) problems.push_back(path + ": the corners are not transparent");
        int covered = 0;
        for (size_t i = 3; i < px.size(); i += 4) covered += px[i] > 128;
        // 128 * 128 / 100 is 163 in whole numbers, so at least 163 of the 16384 pixels must be
        // more than half opaque.
        if (covered < 128 * 128 / 100) problems.push_back(path + ": hardly anything is drawn");
        if (where.starts_with("skills.json")) {
            // emplace keeps an existing entry, so on a duplicate `it` still points at the earlier
            // icon for the message. Two skills naming the same path are caught as well, because
            // their pixels are equal.
            auto [it, fresh] = skill_by_pixels.emplace(std::string(px.begin(), px.end()), path);
            if (!fresh) problems.push_back(path + " looks the same as " + it->second);
        }
    }
    std::string list;
    for (const std::string& p : problems) list += p + "\n";
    EXPECT_TRUE(problems.empty()) << list;
    EXPECT_GT(skill_by_pixels.size(), 100u);
}

#ifdef MAKE_ICONS_TOOL
TEST(IconFiles, TheShippedIconsAreWhatTheToolDrawsNow) {
    const testing_support::RedrawnPictures run = testing_support::redraw_and_compare(MAKE_ICONS_TOOL, "icons_again");
    if (run.no_gl) GTEST_SKIP() << "no GL context for the icon tool on this machine";
    ASSERT_TRUE(run.drawn) << "make-icons failed; see " << run.log;
    // An empty comparison would leave `stale` empty too, so the number of pictures compared is
    // checked first.
    EXPECT_GT(run.compared, 400);
    EXPECT_TRUE(run.stale.empty()) << "run tools/make-icons and commit its output:\n" << run.stale;
}
#endif
