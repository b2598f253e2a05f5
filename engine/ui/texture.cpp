#include "engine/ui/texture.h"

#include <stb/stb_image.h>

namespace eng::ui {

ImageTexture::ImageTexture(int width, int height, std::vector<uint8_t> rgba)
    : width_(width), height_(height), rgba_(std::move(rgba)) {
    rgba_.resize(size_t(std::max(0, width_)) * size_t(std::max(0, height_)) * 4);
}

std::shared_ptr<ImageTexture> ImageTexture::load(const std::string& path, std::string* error) {
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!data) {
        if (error) *error = stbi_failure_reason() ? stbi_failure_reason() : "unreadable image";
        return nullptr;
    }
    std::vector<uint8_t> px(data, data + size_t(w) * size_t(h) * 4);
    stbi_image_free(data);
    return std::make_shared<ImageTexture>(w, h, std::move(px));
}

std::shared_ptr<ImageTexture> ImageTexture::solid(int width, int height, uint32_t rgba) {
    std::vector<uint8_t> px(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = uint8_t(rgba >> 24), px[i + 1] = uint8_t(rgba >> 16), px[i + 2] = uint8_t(rgba >> 8), px[i + 3] = uint8_t(rgba);
    }
    return std::make_shared<ImageTexture>(width, height, std::move(px));
}

void ImageTexture::set_pixels(int width, int height, std::vector<uint8_t> rgba) {
    width_ = width, height_ = height, rgba_ = std::move(rgba);
    rgba_.resize(size_t(std::max(0, width_)) * size_t(std::max(0, height_)) * 4);
    ++version_;
}

}  // namespace eng::ui
