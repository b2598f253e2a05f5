#pragma once
// Buttons: pressed on release over the button (mouse or touch), toggle buttons
// with exclusive groups, disabled state, styles and font colours per state.
// Button shows a text and an icon; TextureButton shows images; CheckBox and
// CheckButton draw their own box and switch.

#include <memory>
#include <vector>

#include "engine/text/text_layout.h"
#include "engine/ui/control.h"
#include "engine/ui/label.h"
#include "engine/ui/pressable.h"

namespace eng::ui {

class BaseButton;

/// Toggle buttons of which at most one is pressed.
class ButtonGroup {
public:
    /// The pressed button of the group, or null.
    BaseButton* get_pressed_button() const;
    std::vector<BaseButton*> get_buttons() const;
    bool allow_unpress = false;  ///< a press on the pressed button releases it
    Signal<BaseButton*> pressed;

private:
    friend class BaseButton;
    std::vector<NodeRef<BaseButton>> buttons_;
};

class BaseButton : public Control, public Pressable {
public:
    enum class DrawMode { Normal, Pressed, Hover, Disabled, HoverPressed };
    enum class ActionMode { Press, Release };

    explicit BaseButton(std::string name = {});
    ~BaseButton() override;
    const char* kind() const override { return "BaseButton"; }

    Signal<> pressed;
    Signal<>& pressed_signal() override { return pressed; }
    Signal<bool> toggled;
    Signal<> button_down, button_up;

    void set_disabled(bool d);
    bool is_disabled() const { return disabled_; }
    void set_toggle_mode(bool on) { toggle_mode_ = on; }
    bool is_toggle_mode() const { return toggle_mode_; }
    /// Sets the toggle state; emits `toggled` when it changes (and releases the group's other button).
    void set_pressed(bool on);
    /// Sets the toggle state without any signal.
    void set_pressed_no_signal(bool on);
    /// True while held down, or toggled on.
    bool is_pressed() const { return toggle_mode_ ? toggled_on_ : pressing_; }
    void set_button_group(const std::shared_ptr<ButtonGroup>& group);
    const std::shared_ptr<ButtonGroup>& get_button_group() const { return group_; }
    ActionMode action_mode = ActionMode::Release;
    DrawMode get_draw_mode() const;
    /// Acts as if clicked (tests, keyboard shortcuts): toggles or emits `pressed`.
    void press();

protected:
    void _gui_input(InputEvent& e) override;
    void _notify_hover(bool inside) override;
    void _press_cancelled() override;
    /// Called on a click, before the `pressed` signal.
    virtual void _pressed() {}
    virtual void _toggled(bool on) {}

private:
    void activate();
    bool disabled_ = false;
    bool toggle_mode_ = false;
    bool toggled_on_ = false;
    bool pressing_ = false;
    bool pressing_inside_ = false;  // the held pointer is over the button
    int pressing_finger_ = -2;
    std::shared_ptr<ButtonGroup> group_;
};

/// A button with a text (and an optional icon), styled "normal", "hover", "pressed", "disabled", "focus".
class Button : public BaseButton {
public:
    explicit Button(std::string name = {}, std::string text = {});
    const char* kind() const override { return "Button"; }

    void set_text(std::string t);
    const std::string& get_text() const { return text_; }
    void set_icon(TexturePtr icon);
    const TexturePtr& get_icon() const { return icon_; }
    /// No style box at all; only the text and icon.
    bool flat = false;
    HAlign alignment = HAlign::Center;
    /// The icon is scaled to the button's height instead of keeping its own size.
    bool expand_icon = false;
    void set_clip_text(bool on);
    void set_text_overrun_behavior(OverrunBehavior b);
    /// Shorthands for the theme overrides "font_size" and "font_color".
    void set_font_size(int px) { add_theme_font_size_override("font_size", px); }
    void set_font_color(Color c) { add_theme_color_override("font_color", c); }
    fonts::FontSpec font() const { return {get_theme_font_size("font_size"), false}; }
    std::string display_text() const override { return text_; }
    glm::vec2 _get_minimum_size() const override;

protected:
    void _draw(Canvas& c) override;
    /// The font colour of the current draw mode.
    Color current_font_color() const;
    StyleBoxPtr current_style() const;
    /// Room kept at the left for an icon drawn by a subclass (check boxes).
    virtual float leading_width() const { return 0; }

private:
    std::string text_;
    /// The text's layout of the last redraw, its room reused by the next.
    fonts::TextLayout text_layout_;
    TexturePtr icon_;
    bool clip_ = false;
    OverrunBehavior overrun_ = OverrunBehavior::None;
};

enum class StretchMode { Scale, Tile, Keep, KeepCentered, KeepAspect, KeepAspectCentered, KeepAspectCovered };

/// A button drawn with images per state.
class TextureButton : public BaseButton {
public:
    explicit TextureButton(std::string name = {});
    const char* kind() const override { return "TextureButton"; }
    TexturePtr texture_normal, texture_pressed, texture_hover, texture_disabled, texture_focused;
    /// The button asks for no size of its own (it takes what the layout gives).
    bool ignore_texture_size = false;
    StretchMode stretch_mode = StretchMode::KeepAspectCentered;
    glm::vec2 _get_minimum_size() const override;

protected:
    void _draw(Canvas& c) override;
};

/// A toggle button with a box (CheckBox) or a switch (CheckButton) drawn before its text.
class CheckBox : public Button {
public:
    explicit CheckBox(std::string name = {}, std::string text = {}, bool switch_look = false);
    const char* kind() const override { return switch_ ? "CheckButton" : "CheckBox"; }
    /// Images to use instead of the drawn box.
    TexturePtr checked_icon, unchecked_icon;

protected:
    void _draw(Canvas& c) override;
    float leading_width() const override;

private:
    bool switch_;
};

class CheckButton : public CheckBox {
public:
    explicit CheckButton(std::string name = {}, std::string text = {}) : CheckBox(std::move(name), std::move(text), true) {}
};

/// Where an image goes inside a rect for a stretch mode (and which part of it shows, in texels).
void fit_texture(StretchMode mode, glm::vec2 tex_size, const Rect2& area, Rect2& dest, Rect2& src);

}  // namespace eng::ui
