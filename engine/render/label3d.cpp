#include "engine/render/label3d.h"

namespace eng {

Label3D::Label3D(std::string name) : SpriteBase3D(std::move(name)) { pixel_size = 0.005f; }

label_text::Request Label3D::request() const {
    label_text::Request r;
    r.text = text;
    r.font_size = font_size;
    r.outline_size = outline_size;
    r.outline_color = outline_modulate;
    r.width = int(width);
    r.align = horizontal_alignment;
    return r;
}

glm::ivec2 Label3D::text_size() const { return label_text::measure(request()); }

TexturePtr Label3D::draw_texture() const {
    // Asked several times a frame: compared field by field, so asking builds no string, and
    // the image is remade only when something it shows has changed.
    const label_text::Request& b = built_;
    const bool same = built_once_ && b.text == text && b.font_size == font_size && b.outline_size == outline_size &&
                      b.outline_color == outline_modulate && b.width == int(width) && b.align == horizontal_alignment;
    // The pixels leave the CPU once uploaded; a lost context asks for them again.
    if (!same || (texture_ && texture_->needs_pixels())) {
        built_ = request();
        built_once_ = true;
        label_text::Image img = label_text::rasterize(built_);
        texture_ = img.width > 0 ? Texture::from_pixels(img.width, img.height, std::move(img.rgba)) : nullptr;
        if (texture_) {
            texture_->repeat = false;
            texture_->release_after_upload = true;
        }
    }
    return texture_;
}

}  // namespace eng
