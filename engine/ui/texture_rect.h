#pragma once
// TextureRect shows an image (scaled, tiled, kept at its size or its aspect,
// centred); ColorRect fills its rect with a colour and, by default, takes the
// pointer input that lands on it (a dimming mask under a dialog).

#include "engine/ui/button.h"
#include "engine/ui/control.h"

namespace eng::ui {

enum class ExpandMode {
    KeepSize,    ///< the image's size is the minimum size
    IgnoreSize,  ///< the control asks for no size; the image fits whatever it gets
};

class TextureRect : public Control {
public:
    explicit TextureRect(std::string name = {}, TexturePtr texture = nullptr);
    const char* kind() const override { return "TextureRect"; }
    void set_texture(TexturePtr t);
    const TexturePtr& get_texture() const { return texture_; }
    ExpandMode expand_mode = ExpandMode::KeepSize;
    StretchMode stretch_mode = StretchMode::Scale;
    bool flip_h = false, flip_v = false;
    glm::vec2 _get_minimum_size() const override;

protected:
    void _draw(Canvas& c) override;

private:
    TexturePtr texture_;
};

class ColorRect : public Control {
public:
    explicit ColorRect(std::string name = {}, Color color = Color(1));
    const char* kind() const override { return "ColorRect"; }
    void set_color(Color c);
    Color get_color() const { return color_; }

protected:
    void _draw(Canvas& c) override;

private:
    Color color_;
};

}  // namespace eng::ui
