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
    label_text::Request r = request();
    std::string key = r.text + "\x1f" + std::to_string(r.font_size) + "," + std::to_string(r.outline_size) + "," +
                      std::to_string(r.width) + "," + std::to_string(int(r.align)) + "," +
                      std::to_string(r.outline_color.r) + std::to_string(r.outline_color.g) +
                      std::to_string(r.outline_color.b) + std::to_string(r.outline_color.a);
    if (key != built_key_) {
        built_key_ = key;
        label_text::Image img = label_text::rasterize(r);
        texture_ = img.width > 0 ? Texture::from_pixels(img.width, img.height, std::move(img.rgba)) : nullptr;
        if (texture_) texture_->repeat = false;
    }
    return texture_;
}

}  // namespace eng
