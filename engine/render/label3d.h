#pragma once
// Text in the world: a Label3D draws its text as a textured quad (camera-facing
// when `billboard` is on), with font size up to 200, an outline, a wrap width
// and alignment. The text image is rebuilt only when the text or its look changes, into
// its place in the labels' shared atlas (label_atlas.h).

#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/render/label3d_text.h"
#include "engine/render/label_atlas.h"
#include "engine/render/sprite3d.h"

namespace eng {

class Label3D : public SpriteBase3D {
public:
    explicit Label3D(std::string name = "Label3D");
    ~Label3D() override;
    const char* kind() const override { return "Label3D"; }

    std::string text;
    int font_size = 32;
    int outline_size = 12;
    glm::vec4 outline_modulate{0.0f, 0.0f, 0.0f, 1.0f};
    /// Wrap width in pixels of the text image; 0 keeps each line whole.
    float width = 0.0f;
    label_text::Align horizontal_alignment = label_text::Align::Center;
    /// The tallest the label is drawn on the screen, in pixels (0: no limit): a name over a body
    /// close to the camera stays readable instead of growing over the view.
    float max_screen_height = 0.0f;
    /// Not drawn where its picture would reach into one of the screen's keep-out rectangles
    /// (`set_screen_keep_out`): what the interface draws there stays clear of it.
    bool keep_off_hud = false;

    /// The screen rectangles (window pixels: x, y, width, height) that labels marked
    /// `keep_off_hud` stay out of; the interface sets them each frame.
    static void set_screen_keep_out(std::vector<glm::vec4> rects);
    static const std::vector<glm::vec4>& screen_keep_out();

    /// The texture the picture is in: a shared atlas page (see `atlas_place`), or a texture of
    /// its own for a picture too large for a page.
    TexturePtr draw_texture() const override;
    glm::ivec2 picture_size() const override;
    /// Size of the text in pixels (before `pixel_size`).
    glm::ivec2 text_size() const;
    /// Where the picture is drawn from: the atlas page and its rectangle there (u0, v0, u1, v1);
    /// false when it has a texture of its own or nothing to show. Up to date after `draw_texture`.
    bool atlas_place(int* page, glm::vec4* uv) const;
    /// Metres from the label's origin that its quad reaches at most, whichever way it turns:
    /// from its picture once made, else from a bound of the text's size (no picture is made).
    float reach() const;

private:
    label_text::Request request() const;
    mutable TexturePtr own_;              ///< a picture that found no room in the atlas
    mutable LabelAtlas::Cell cell_;       ///< or its place there
    mutable glm::ivec2 picture_{0};
    mutable label_text::Request built_;  ///< what the picture shows
    mutable bool built_once_ = false;
};

}  // namespace eng
