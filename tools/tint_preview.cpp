// Recolours one model-preview image in place: every reddish pixel (red above green and
// blue by more than 0.1, and above 0.5) becomes the blue tint with full alpha; every other
// pixel stays as it is. A development tool, run without a window; the game never runs it.
//
// Usage: tint_preview [IMAGE]   (default: the dungeon pack's blue potion preview; a path
//                                 relative to the project folder, or absolute)

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include "engine/core/files.h"
#include "engine/core/paths.h"

namespace {

constexpr const char* PREVIEW_RES = "kenney_mini-dungeon/Previews/potion-blue.png";
constexpr float TINT[3] = {0.3f, 0.55f, 1.0f};

bool reddish(float r, float g, float b) { return r > g + 0.1f && r > b + 0.1f && r > 0.5f; }

uint8_t channel(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

void append(void* context, void* data, int size) {
    auto* out = static_cast<std::string*>(context);
    out->append(static_cast<const char*>(data), size_t(size));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: tint_preview [IMAGE]\n");
        return 2;
    }
    std::filesystem::path file = argc > 1 ? argv[1] : PREVIEW_RES;
    if (file.is_relative()) file = std::filesystem::path(eng::paths::data_root()) / file;
    file = std::filesystem::absolute(file);

    // Compressed or not, the file is read as 8-bit red, green, blue and alpha.
    int w = 0, h = 0, n = 0;
    stbi_uc* data = stbi_load(file.string().c_str(), &w, &h, &n, 4);
    if (!data) {
        std::printf("加载失败\n");
        return 1;
    }
    if (w <= 0 || h <= 0) {
        stbi_image_free(data);
        std::printf("无法读取图像的像素数据\n");
        return 1;
    }
    const size_t pixels = size_t(w) * size_t(h);
    std::vector<uint8_t> out(data, data + pixels * 4);
    stbi_image_free(data);

    size_t tinted = 0;
    for (size_t i = 0; i < pixels; ++i) {
        uint8_t* p = &out[i * 4];
        if (!reddish(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f)) continue;
        p[0] = channel(TINT[0]), p[1] = channel(TINT[1]), p[2] = channel(TINT[2]), p[3] = 255;
        ++tinted;
    }

    std::string png;
    if (!stbi_write_png_to_func(append, &png, w, h, 4, out.data(), w * 4)) {
        std::printf("保存失败: %d\n", EIO);
        return 1;
    }
    // Written whole or not at all: a failed save leaves the old picture in place.
    if (!eng::files::write_atomic(file.string(), png)) {
        std::printf("保存失败: %d\n", errno);
        return 1;
    }
    std::printf("染蓝像素: %zu / %zu (%.1f%%)\n", tinted, pixels, 100.0 * double(tinted) / double(pixels));
    std::printf("已保存: %s\n", file.string().c_str());
    return 0;
}
