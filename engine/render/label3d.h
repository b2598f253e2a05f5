#pragma once
// Text in the world: a Label3D draws its text as a textured quad (camera-facing
// when `billboard` is on), with font size up to 200, an outline, a wrap width
// and alignment. The text image is rebuilt only when the text or its look changes.

#include <string>

#include "engine/render/label3d_text.h"
#include "engine/render/sprite3d.h"

namespace eng {

class Label3D : public SpriteBase3D {
public:
    explicit Label3D(std::string name = "Label3D");
    const char* kind() const override { return "Label3D"; }

    std::string text;
    int font_size = 32;
    int outline_size = 12;
    glm::vec4 outline_modulate{0.0f, 0.0f, 0.0f, 1.0f};
    /// Wrap width in pixels of the text image; 0 keeps each line whole.
    float width = 0.0f;
    label_text::Align horizontal_alignment = label_text::Align::Center;

    TexturePtr draw_texture() const override;
    /// Size of the text in pixels (before `pixel_size`).
    glm::ivec2 text_size() const;

private:
    label_text::Request request() const;
    mutable TexturePtr texture_;
    mutable label_text::Request built_;  ///< what `texture_` shows
    mutable bool built_once_ = false;
};

}  // namespace eng
