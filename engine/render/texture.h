#pragma once
// RGBA8 textures held as CPU pixels (made in code or read from PNG files) and
// uploaded to the GPU on first draw.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/mesh.h"

namespace eng {

class Texture {
public:
    Texture() = default;
    Texture(int width, int height, std::vector<uint8_t> rgba);
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    virtual ~Texture();

    /// Reads a PNG (or any format stb_image knows); null with the reason on failure.
    static std::shared_ptr<Texture> load(const std::string& path, std::string* error = nullptr);
    /// A texture from a pixel buffer of width × height RGBA bytes (null when the buffer is too short).
    static std::shared_ptr<Texture> from_pixels(int width, int height, std::vector<uint8_t> rgba);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    /// Replaces the pixels (the GPU copy is refreshed on next use).
    void set_pixels(int width, int height, std::vector<uint8_t> rgba);
    bool filter = true;    ///< linear filtering; false draws texels as blocks
    bool repeat = true;    ///< wrap coordinates; false clamps
    /// Frees the CPU pixels once they are on the GPU, for an owner that can make them again
    /// (text drawn into a texture): the size stays, pixels() is empty until set again.
    bool release_after_upload = false;
    /// The pixels were freed after an upload and that GPU copy is gone (no upload yet in
    /// this context, or the context was lost): the owner must set them again.
    bool needs_pixels() const;

    /// The GL texture name for the live context (uploads when needed).
    virtual uint32_t gpu_handle() const;
    /// Changes with every change of pixels, and no two textures share a number, so a picture
    /// compared over time is told from another that took a freed one's memory.
    uint64_t version() const { return version_; }

protected:
    /// For a texture that keeps and uploads its pixels its own way (a label atlas page).
    void set_size(int width, int height) { width_ = width, height_ = height; }

private:
    int width_ = 0, height_ = 0;
    mutable std::vector<uint8_t> pixels_;  // freed by gpu_handle() when released after upload
    static uint64_t next_version();
    uint64_t version_ = next_version();
    mutable uint32_t handle_ = 0;
    mutable uint64_t generation_ = 0;
    mutable uint64_t uploaded_version_ = 0;
    mutable bool released_ = false;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace eng
