// tools/tint_preview: reddish pixels of a preview picture become the blue tint with full
// alpha, the others stay, and the file is replaced in place; failures say so.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/files.h"
#include "engine/render/renderer.h"
#include "engine/ui/texture.h"

#ifdef TINT_PREVIEW_TOOL

namespace fs = std::filesystem;

namespace {

// The text holds stdout and stderr together. The status is the raw wait status from pclose, or -1
// if the pipe could not be opened.
struct Result {
    std::string out;
    int status = -1;
};

/// Runs the tool; `shell_prefix` runs before it in the same shell (limits for the failure cases).
Result run_tool(const std::string& args, const std::string& shell_prefix = {}) {
    std::string command = shell_prefix + "'" + TINT_PREVIEW_TOOL + "' " + args + " 2>&1";
    Result r;
    // The command sits inside double quotes for bash, so the single quotes around the tool path,
    // the picture path and the trap's empty string reach bash intact.
    FILE* pipe = ::popen(("bash -c \"" + command + "\"").c_str(), "r");
    if (!pipe) return r;
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, pipe)) r.out.append(buf, n);
    r.status = ::pclose(pipe);
    return r;
}

/// A path as one shell word.
std::string quoted(const fs::path& path) {
    std::string q(1, '\'');
    q += path.string();
    q += '\'';
    return q;
}

using Px = std::array<uint8_t, 4>;

// The height is the pixel count divided by w, so the count must be a multiple of w: 8 pixels at
// width 4 make a 4 x 2 picture.
fs::path write_picture(const std::string& name, const std::vector<Px>& pixels, int w) {
    const fs::path file = fs::path(testing::TempDir()) / name;
    std::vector<uint8_t> rgba;
    for (const Px& p : pixels) rgba.insert(rgba.end(), p.begin(), p.end());
    EXPECT_TRUE(eng::write_png(file.string(), rgba, {w, int(pixels.size()) / w}));
    return file;
}

}  // namespace

TEST(TintPreview, ReddishPixelsTakeTheTintAndTheRestStay) {
    // Scaled to bytes, 0.3 gives 76.5, rounded to 77, and 0.55 gives 140.25, rounded to 140.
    const Px tint{77, 140, 255, 255};  // (0.3, 0.55, 1.0) with alpha 1
    struct Case {
        Px in;
        bool tinted;
        const char* what;
    };
    // The colours sit close to the rule's edges: 140 / 255 is 0.549 and passes, 127 / 255 is 0.498
    // and does not. A lead over green of 25 / 255, or 0.098, is too small as well.
    const Case cases[] = {
        {{255, 0, 0, 255}, true, "pure red"},
        {{230, 77, 51, 128}, true, "half-transparent red: alpha becomes 1"},
        {{140, 0, 0, 255}, true, "just above half red"},
        {{127, 0, 0, 255}, false, "red at half is not reddish"},
        {{153, 128, 20, 255}, false, "red only 0.098 above green"},
        {{200, 40, 178, 255}, false, "red only 0.086 above blue"},
        {{40, 90, 230, 255}, false, "blue"},
        {{0, 0, 0, 0}, false, "clear"},
    };
    std::vector<Px> pixels;
    for (const Case& c : cases) pixels.push_back(c.in);
    const fs::path file = write_picture("tint_me.png", pixels, 4);

    Result r = run_tool(quoted(file));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("染蓝像素: 3 / 8 (37.5%)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("已保存: " + fs::absolute(file).string() + "\n"), std::string::npos) << r.out;

    auto after = eng::ui::ImageTexture::load(file.string());
    ASSERT_TRUE(after);
    ASSERT_EQ(after->width(), 4);
    ASSERT_EQ(after->height(), 2);
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Pixels are tightly packed, four bytes each in row order, so pixel i starts at byte i *
        // 4.
        const uint8_t* p = after->pixels()->data() + i * 4;
        const Px got{p[0], p[1], p[2], p[3]};
        EXPECT_EQ(got, cases[i].tinted ? tint : cases[i].in) << cases[i].what;
    }
}

TEST(TintPreview, AMissingOrUnwritablePictureIsReportedAndLeftAlone) {
    Result missing = run_tool(quoted(fs::path(testing::TempDir()) / "no_such_preview.png"));
    EXPECT_NE(missing.status, 0);
    EXPECT_EQ(missing.out, "加载失败\n");

    Result default_path = run_tool("");
    EXPECT_EQ(default_path.out, "加载失败\n") << "the pack's preview does not ship";

    Result not_png = run_tool(quoted(write_picture("plain.png", {{1, 2, 3, 4}}, 1).parent_path()));
    EXPECT_EQ(not_png.out, "加载失败\n") << "a folder is no picture";

    // No file may grow (the shell's file-size limit, as a full disk would refuse it).
    const fs::path file = write_picture("locked.png", {{255, 0, 0, 255}, {0, 0, 255, 255}}, 2);
    const auto before = eng::files::read_file(file.string());
    // Ignoring XFSZ turns the limit into an ordinary write error, number 27; otherwise the signal
    // would kill the tool before it could report. Its message still arrives because the limit does
    // not apply to a pipe.
    Result locked = run_tool(quoted(file), "trap '' XFSZ; ulimit -f 0; ");
    EXPECT_NE(locked.status, 0);
    EXPECT_EQ(locked.out, "保存失败: 27\n") << "EFBIG";
    EXPECT_EQ(eng::files::read_file(file.string()), before) << "the old picture stays whole";
}

#endif
