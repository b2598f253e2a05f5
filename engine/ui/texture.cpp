/*
 * Keeps RGBA8 pictures in CPU memory and lets those read from a file drop their pixels between
 * uploads. load() records the path, uploaded() frees the buffer only when there is a path, and the
 * next pixels() call decodes the file again. Size and version stay the same through a release and
 * reload.
 */
#include "engine/ui/texture.h"

#include <stb/stb_image.h>

namespace eng::ui {

ImageTexture::ImageTexture(int width, int height, std::vector<uint8_t> rgba)
    : width_(width), height_(height), rgba_(std::move(rgba)) {
    // Keeps the buffer at exactly width * height * 4 bytes: a short one is padded with zeros, a
    // long one is cut, and a negative side counts as 0.
    rgba_.resize(size_t(std::max(0, width_)) * size_t(std::max(0, height_)) * 4);
}

namespace {

bool read_image(const std::string& path, int& w, int& h, std::vector<uint8_t>& px, std::string* error) {
    int n = 0;
    // The final 4 asks for RGBA whatever channels the file has, which the copy below relies on.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!data) {
        if (error) *error = stbi_failure_reason() ? stbi_failure_reason() : "unreadable image";
        return false;
    }
    px.assign(data, data + size_t(w) * size_t(h) * 4);
    stbi_image_free(data);
    return true;
}

}  // namespace

std::shared_ptr<ImageTexture> ImageTexture::load(const std::string& path, std::string* error) {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    if (!read_image(path, w, h, px, error)) return nullptr;
    auto texture = std::make_shared<ImageTexture>(w, h, std::move(px));
    texture->source_ = path;
    return texture;
}

const std::vector<uint8_t>* ImageTexture::pixels() const {
    if (released_) {
        released_ = false;
        int w = 0, h = 0;
        // The file went away or changed its size meanwhile: a clear picture of the same size
        // rather than pixels that no longer fit it.
        if (!read_image(source_, w, h, rgba_, nullptr) || w != width_ || h != height_)
            rgba_.assign(size_t(std::max(0, width_)) * size_t(std::max(0, height_)) * 4, 0);
    }
    return &rgba_;
}

void ImageTexture::uploaded() const {
    if (source_.empty() || released_) return;
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<uint8_t>().swap(rgba_);
    released_ = true;
}

std::shared_ptr<ImageTexture> ImageTexture::solid(int width, int height, uint32_t rgba) {
    std::vector<uint8_t> px(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        // Red is the top byte: 0xff800040 gives 255, 128, 0, 64.
        px[i] = uint8_t(rgba >> 24), px[i + 1] = uint8_t(rgba >> 16), px[i + 2] = uint8_t(rgba >> 8), px[i + 3] = uint8_t(rgba);
    }
    return std::make_shared<ImageTexture>(width, height, std::move(px));
}

void ImageTexture::set_pixels(int width, int height, std::vector<uint8_t> rgba) {
    width_ = width, height_ = height, rgba_ = std::move(rgba);
    // With the old path kept, a release would bring back the file's picture instead of these
    // pixels.
    source_.clear();
    released_ = false;
    rgba_.resize(size_t(std::max(0, width_)) * size_t(std::max(0, height_)) * 4);
    ++version_;
}

}  // namespace eng::ui
