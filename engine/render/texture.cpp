/*
 * Keeps RGBA pixels on the CPU and copies them to a GL texture lazily. set_pixels() only takes a
 * fresh version number; gpu_handle() compares it with the version last uploaded and uploads when
 * they differ or the context has changed. With release_after_upload the CPU copy then goes, and
 * needs_pixels() reports when it has to be set again.
 */
#include "engine/render/texture.h"

#include <atomic>

#include <epoxy/gl.h>
#include <stb/stb_image.h>

#include "engine/render/gl_context.h"

namespace eng {

// Counting starts at 1, so the initial uploaded_version_ of 0 never matches a texture's version.
uint64_t Texture::next_version() {
    static std::atomic<uint64_t> last{0};
    return ++last;
}

Texture::Texture(int width, int height, std::vector<uint8_t> rgba) { set_pixels(width, height, std::move(rgba)); }

Texture::~Texture() {
    // A name from a lost context is left alone, as the same number may name another texture in the
    // new one.
    if (handle_ && gpu_generation_alive(generation_)) glDeleteTextures(1, &handle_);
}

std::shared_ptr<Texture> Texture::load(const std::string& path, std::string* error) {
    int w = 0, h = 0, channels = 0;
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!data) {
        if (error) *error = stbi_failure_reason() ? stbi_failure_reason() : "unreadable image";
        return nullptr;
    }
    std::vector<uint8_t> pixels(data, data + size_t(w) * size_t(h) * 4);
    stbi_image_free(data);
    return std::make_shared<Texture>(w, h, std::move(pixels));
}

std::shared_ptr<Texture> Texture::from_pixels(int width, int height, std::vector<uint8_t> rgba) {
    if (width <= 0 || height <= 0 || rgba.size() < size_t(width) * size_t(height) * 4) return nullptr;
    return std::make_shared<Texture>(width, height, std::move(rgba));
}

void Texture::set_pixels(int width, int height, std::vector<uint8_t> rgba) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    // A short buffer is padded with transparent black and a long one cut: 2 × 2 needs 16 bytes, so
    // 12 given leave the last pixel zero.
    rgba.resize(size_t(width_) * size_t(height_) * 4, 0);
    pixels_ = std::move(rgba);
    released_ = false;
    version_ = next_version();
}

bool Texture::needs_pixels() const {
    return released_ && (!handle_ || !gpu_generation_alive(generation_) || uploaded_version_ != version_);
}

uint32_t Texture::gpu_handle() const {
    if (!RenderContext::current()) return 0;
    // Forgetting a dead name forces the upload below even when the versions still match.
    if (!gpu_generation_alive(generation_)) handle_ = 0;
    if (handle_ && uploaded_version_ == version_) return handle_;
    if (released_) return 0;  // nothing left to upload: needs_pixels() tells the owner
    if (!handle_) {
        glGenTextures(1, &handle_);
        generation_ = RenderContext::generation();
    }
    glBindTexture(GL_TEXTURE_2D, handle_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The sampling first: Mesa gives a texture room for every mip level when its filter
    // reads them at the upload, and a texture drawn as blocks never reads past the first.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, filter ? 1000 : 0);
    GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, std::max(width_, 1), std::max(height_, 1), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, pixels_.empty() ? nullptr : pixels_.data());
    if (filter) glGenerateMipmap(GL_TEXTURE_2D);
    uploaded_version_ = version_;
    if (release_after_upload && !pixels_.empty()) {
        // Swapping with an empty vector frees the memory, which clear() would keep as capacity.
        std::vector<uint8_t>().swap(pixels_);
        released_ = true;
    }
    return handle_;
}

}  // namespace eng
