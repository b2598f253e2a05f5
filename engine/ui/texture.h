#pragma once
// Images that controls show (TextureRect, TextureButton, icons, custom drawing).
// A texture is CPU pixels that the GL backend uploads, or a GPU texture made
// elsewhere (a sub-viewport's colour target) that the backend samples as is.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace eng::ui {

class Texture {
public:
    virtual ~Texture() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    glm::vec2 size() const { return {float(width()), float(height())}; }
    /// RGBA8 pixels for the backend to upload, or null for a texture that lives on the GPU only.
    virtual const std::vector<uint8_t>* pixels() const { return nullptr; }
    /// Bumps when the pixels change.
    virtual uint64_t version() const { return 1; }
    /// A GL texture name made by someone else (0 for CPU textures).
    virtual uint32_t gl_texture() const { return 0; }
    /// GPU-made targets are stored bottom-up and are drawn flipped.
    virtual bool flipped_y() const { return false; }
    /// The backend holds a GPU copy of the pixels now: a texture that can make them again
    /// may let go of its CPU copy until `pixels()` is asked for next.
    virtual void uploaded() const {}
    /// Whether the GPU copy may be kept at 16 bits a pixel (5-6-5, no alpha). Flat-coloured
    /// drawn art (the controls guide) looks the same there, and a full-screen picture is
    /// megabytes of a software renderer's memory. A picture with any see-through texel is
    /// kept whole whatever this says.
    virtual bool compact_on_gpu() const { return false; }
};

using TexturePtr = std::shared_ptr<Texture>;

/// A texture made of CPU pixels.
class ImageTexture : public Texture {
public:
    ImageTexture(int width, int height, std::vector<uint8_t> rgba);
    /// Reads a PNG (or any format stb_image reads); null with the reason when it cannot.
    static std::shared_ptr<ImageTexture> load(const std::string& path, std::string* error = nullptr);
    /// A single-colour texture (placeholders, tests).
    static std::shared_ptr<ImageTexture> solid(int width, int height, uint32_t rgba);

    int width() const override { return width_; }
    int height() const override { return height_; }
    /// A picture read from a file that let go of its pixels reads them again here.
    const std::vector<uint8_t>* pixels() const override;
    uint64_t version() const override { return version_; }
    void set_pixels(int width, int height, std::vector<uint8_t> rgba);
    /// A picture read from a file lets go of its pixels once uploaded (a full-screen picture
    /// is megabytes); pixels made in code are kept.
    void uploaded() const override;
    /// Whether the CPU copy is let go of now (tests).
    bool pixels_released() const { return released_; }
    bool compact_on_gpu() const override { return compact_; }
    void set_compact_on_gpu(bool compact) { compact_ = compact; }

private:
    int width_, height_;
    mutable std::vector<uint8_t> rgba_;
    std::string source_;  ///< the file the pixels came from; empty for pixels made in code
    mutable bool released_ = false;
    bool compact_ = false;
    uint64_t version_ = 1;
};

/// A texture that shows a GPU texture owned elsewhere (a sub-viewport's output); its size is set by the owner.
class ExternalTexture : public Texture {
public:
    int width() const override { return width_; }
    int height() const override { return height_; }
    uint32_t gl_texture() const override { return gl_name_; }
    bool flipped_y() const override { return flipped_; }
    void set(uint32_t gl_name, int width, int height, bool flipped_y = true) {
        gl_name_ = gl_name, width_ = width, height_ = height, flipped_ = flipped_y;
    }

private:
    uint32_t gl_name_ = 0;
    int width_ = 0, height_ = 0;
    bool flipped_ = true;
};

}  // namespace eng::ui
