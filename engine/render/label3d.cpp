#include "engine/render/label3d.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

std::vector<glm::vec4>& keep_out_rects() {
    static std::vector<glm::vec4> rects;
    return rects;
}

}  // namespace

void Label3D::set_screen_keep_out(std::vector<glm::vec4> rects) { keep_out_rects() = std::move(rects); }

const std::vector<glm::vec4>& Label3D::screen_keep_out() { return keep_out_rects(); }

Label3D::Label3D(std::string name) : SpriteBase3D(std::move(name)) { pixel_size = 0.005f; }

Label3D::~Label3D() { LabelAtlas::shared().release(cell_); }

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
    // the picture is remade only when something it shows has changed.
    label_text::Request& b = built_;
    const bool same = built_once_ && b.text == text && b.font_size == font_size && b.outline_size == outline_size &&
                      b.outline_color == outline_modulate && b.width == int(width) && b.align == horizontal_alignment;
    // Pictures leave the CPU once uploaded; a lost context asks for them again.
    if (!same || (own_ && own_->needs_pixels()) || LabelAtlas::shared().lost(cell_)) {
        // Field by field, so the text reuses its room.
        b.text.assign(text);
        b.font_size = font_size;
        b.outline_size = outline_size;
        b.outline_color = outline_modulate;
        b.width = int(width);
        b.align = horizontal_alignment;
        built_once_ = true;
        // One picture buffer for every label: a changed text asks the heap for nothing once
        // the buffer has grown to the largest picture.
        thread_local label_text::Image img;
        label_text::rasterize_into(b, img);
        picture_ = {img.width, img.height};
        own_ = nullptr;
        if (img.width <= 0) {
            LabelAtlas::shared().release(cell_);
        } else if (!LabelAtlas::shared().store(cell_, img.rgba.data(), img.width, img.height)) {
            own_ = Texture::from_pixels(img.width, img.height, img.rgba);
            if (own_) {
                own_->repeat = false;
                own_->release_after_upload = true;
            }
        }
    }
    if (cell_.placed()) return LabelAtlas::shared().page(cell_.page);
    return own_;
}

glm::ivec2 Label3D::picture_size() const {
    return draw_texture() ? picture_ : glm::ivec2(0);
}

float Label3D::reach() const {
    glm::vec2 px = glm::vec2(picture_);
    if (!built_once_ || built_.text != text || built_.font_size != font_size || built_.outline_size != outline_size ||
        built_.width != int(width)) {
        // No glyph is wider than its font size nor a line taller than twice it, and a UTF-8
        // text has no more characters than bytes: a bound for any wrap of the text.
        const float side = float(text.size() + 2) * float(std::max(font_size, 1)) * 2.0f + 4.0f * float(outline_size);
        px = glm::vec2(side);
    }
    const glm::vec2 half = 0.5f * px * (centered ? 1.0f : 2.0f);
    const glm::vec3 s = global_transform().scale();
    const float scale = std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
    return (glm::length(half) + glm::length(offset)) * pixel_size * scale;
}

bool Label3D::atlas_place(int* page, glm::vec4* uv) const {
    if (!cell_.placed()) return false;
    *page = cell_.page;
    *uv = LabelAtlas::uv_rect(cell_);
    return true;
}

}  // namespace eng
