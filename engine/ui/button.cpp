/*
 * Turns key and pointer events into presses and toggles, and draws the outcome as text buttons,
 * textured buttons, check boxes and switches. _gui_input follows a press from down to release and
 * ends in activate(), where key presses and calls to press() also arrive; activate() flips the
 * toggle before it emits pressed. get_draw_mode() folds the disabled, toggled, held and hovered
 * states into one mode, from which the drawing code picks its style box, colour or texture. A
 * button group holds references to its members, while the buttons themselves release one another
 * when one of them goes down. State changes queue a redraw, and changes to a label or icon ask for
 * a new minimum size.
 */
#include "engine/ui/button.h"

#include <cmath>

#include <SDL_keycode.h>

namespace eng::ui {

namespace {
// Theme keys longer than a string holds without the heap: made once, not at every draw.
const std::string KEY_FONT_DISABLED_COLOR = "font_disabled_color";
const std::string KEY_FONT_FOCUS_COLOR = "font_focus_color";
const std::string KEY_FONT_HOVER_COLOR = "font_hover_color";
const std::string KEY_FONT_HOVER_PRESSED_COLOR = "font_hover_pressed_color";
const std::string KEY_FONT_OUTLINE_COLOR = "font_outline_color";
const std::string KEY_FONT_PRESSED_COLOR = "font_pressed_color";
const std::string KEY_FONT_SHADOW_COLOR = "font_shadow_color";
}  // namespace

// ---- ButtonGroup ----

BaseButton* ButtonGroup::get_pressed_button() const {
    // Entries whose reference gives null are passed over, so the list may hold buttons that are
    // gone; the first pressed one in joining order is returned.
    for (auto& r : buttons_)
        if (BaseButton* b = r.get(); b && b->is_pressed()) return b;
    return nullptr;
}

// The result is a fresh list, so set_pressed can walk it while handlers of the toggled signal make
// buttons join or leave the group.
std::vector<BaseButton*> ButtonGroup::get_buttons() const {
    std::vector<BaseButton*> out;
    for (auto& r : buttons_)
        if (BaseButton* b = r.get()) out.push_back(b);
    return out;
}

// ---- BaseButton ----

BaseButton::BaseButton(std::string name) : Control(std::move(name)) {
    mouse_filter = MouseFilter::Stop;
    // Keys act on a button that has focus, so it must be able to take it; TextureButton turns this
    // off again.
    focus_mode = FocusMode::All;
}

BaseButton::~BaseButton() = default;

// Disabling drops a press in progress: the release that follows finds pressing_ false, so it
// neither emits button_up nor activates. The toggle state is kept.
void BaseButton::set_disabled(bool d) {
    if (d == disabled_) return;
    disabled_ = d;
    if (d) pressing_ = false;
    queue_redraw();
}

// Sets the toggle state without the _toggled hook or any signal. It does not stop when the state
// is unchanged, so setting a pressed button on again still releases the others in its group.
void BaseButton::set_pressed_no_signal(bool on) {
    if (!toggle_mode_) return;
    toggled_on_ = on;
    queue_redraw();
    // An exclusive group keeps one pressed button, quietly too.
    if (on && group_)
        for (BaseButton* other : group_->get_buttons())
            if (other != this && other->toggled_on_) {
                // Written directly, because set_pressed would emit the other button's toggled
                // signal.
                other->toggled_on_ = false;
                other->queue_redraw();
            }
}

// The new state is stored before the others are released, so their handlers already see this
// button as pressed. With A down and B set on, the order is A toggled(false), B toggled(true),
// then the group's pressed with B. The nested calls pass false and so skip the group loop, which
// ends the recursion.
void BaseButton::set_pressed(bool on) {
    if (!toggle_mode_ || on == toggled_on_) return;
    toggled_on_ = on;
    queue_redraw();
    if (on && group_)
        for (BaseButton* other : group_->get_buttons())
            if (other != this && other->toggled_on_) other->set_pressed(false);
    _toggled(on);
    toggled.emit(on);
    if (on && group_) group_->pressed.emit(this);
}

// Leaving the old group before joining keeps one entry per button, even when the same group is
// given again. Joining turns toggle mode on; passing null leaves it as it is.
void BaseButton::set_button_group(const std::shared_ptr<ButtonGroup>& group) {
    if (group_) std::erase_if(group_->buttons_, [&](const NodeRef<BaseButton>& r) { return r.get() == this; });
    group_ = group;
    if (group_) {
        group_->buttons_.emplace_back(this);
        toggle_mode_ = true;
    }
}

BaseButton::DrawMode BaseButton::get_draw_mode() const {
    if (disabled_) return DrawMode::Disabled;
    // A held toggle button shows the opposite of its stored state, a preview of the flip. Toggled
    // on and held inside gives true != true, so it looks up; dragged outside it gives true !=
    // false, so it looks down again.
    bool down = toggle_mode_ ? (toggled_on_ != (pressing_ && pressing_inside_)) : (pressing_ && pressing_inside_);
    if (down) return is_hovered() ? DrawMode::HoverPressed : DrawMode::Pressed;
    return is_hovered() ? DrawMode::Hover : DrawMode::Normal;
}

// Does not look at disabled_: press() and _gui_input check it before they call.
void BaseButton::activate() {
    if (toggle_mode_) {
        // In an exclusive group, the pressed button stays pressed unless the group allows unpressing.
        if (toggled_on_ && group_ && !group_->allow_unpress) {
            // The press is still reported although the state stays; toggled and the group's
            // pressed signal are not emitted.
            _pressed();
            pressed.emit();
            return;
        }
        // Toggled before the pressed signal goes out, so its handlers read the new state.
        set_pressed(!toggled_on_);
    }
    _pressed();
    pressed.emit();
}

void BaseButton::press() {
    if (disabled_) return;
    activate();
}

void BaseButton::_notify_hover(bool inside) { Control::_notify_hover(inside); }

// Forgets the press without button_up or activation. A release arriving later is ignored because
// pressing_ is false.
void BaseButton::_press_cancelled() {
    if (!pressing_) return;
    pressing_ = false;
    pressing_finger_ = -2;
    queue_redraw();
}

void BaseButton::_gui_input(InputEvent& e) {
    if (disabled_) return;  // what lies behind it hears the press as its mouse filter says
    if (e.kind == InputEvent::Kind::Key) {
        auto& k = static_cast<KeyEvent&>(e);
        // Echoes are skipped so that a held key activates once. Keys act on the way down whatever
        // action_mode says, and emit neither button_down nor button_up.
        if (k.pressed && !k.echo && has_focus() && (k.keycode == SDLK_RETURN || k.keycode == SDLK_SPACE || k.keycode == SDLK_KP_ENTER)) {
            activate();
            accept_event();
        }
        return;
    }
    PointerInfo p = pointer_of(e);
    if (p.action == PointerInfo::Action::Press && p.button == 1) {
        pressing_ = true;
        pressing_inside_ = true;
        // Releases and moves of another finger are ignored from here on, so a second touch lifting
        // elsewhere cannot end this press.
        pressing_finger_ = p.finger;
        queue_redraw();
        button_down.emit();
        if (action_mode == ActionMode::Press) activate();
        // Not accepted: the mouse filter decides. A button set to pass lets the list holding it see the
        // press too, so a finger can swipe-scroll a list of buttons (the swipe then cancels the press).
    } else if (p.action == PointerInfo::Action::Release && p.button == 1 && pressing_ && p.finger == pressing_finger_) {
        pressing_ = false;
        queue_redraw();
        button_up.emit();
        // Tested afresh at the release position, since the pointer may have moved since the last
        // move event. button_up goes out wherever the release falls; activation needs it to be
        // over the button.
        bool over = has_point(p.position);
        if (action_mode == ActionMode::Release && over) activate();
    } else if (p.action == PointerInfo::Action::Move && pressing_ && p.finger == pressing_finger_) {
        bool inside = has_point(p.position);
        // Redraws when the pointer crosses the edge, not on each move. The press stays tracked
        // outside, so sliding back in and releasing still activates.
        if (inside != pressing_inside_) {
            pressing_inside_ = inside;
            queue_redraw();
        }
    }
}

// ---- Button ----

Button::Button(std::string name, std::string text) : BaseButton(std::move(name)), text_(std::move(text)) {}

void Button::set_text(std::string t) {
    if (t == text_) return;
    text_ = std::move(t);
    update_minimum_size();
}

void Button::set_icon(TexturePtr icon) {
    icon_ = std::move(icon);
    update_minimum_size();
}

void Button::set_clip_text(bool on) {
    clip_ = on;
    update_minimum_size();
}

void Button::set_text_overrun_behavior(OverrunBehavior b) {
    overrun_ = b;
    update_minimum_size();
}

StyleBoxPtr Button::current_style() const {
    switch (get_draw_mode()) {
        case DrawMode::Disabled: return get_theme_stylebox("disabled");
        case DrawMode::Pressed: return get_theme_stylebox("pressed");
        case DrawMode::HoverPressed: {
            StyleBoxPtr s = get_theme_stylebox("hover_pressed");
            // A theme without a hover_pressed style falls back to the pressed one, so a held
            // button does not lose its box under the pointer.
            return s ? s : get_theme_stylebox("pressed");
        }
        case DrawMode::Hover: return get_theme_stylebox("hover");
        case DrawMode::Normal: break;
    }
    return get_theme_stylebox("normal");
}

Color Button::current_font_color() const {
    switch (get_draw_mode()) {
        case DrawMode::Disabled: return get_theme_color(KEY_FONT_DISABLED_COLOR);
        case DrawMode::Pressed: return get_theme_color(KEY_FONT_PRESSED_COLOR);
        case DrawMode::HoverPressed: {
            // A colour set for pressing on this button wins over the theme's hover-pressed one.
            Color pressed = get_theme_color(KEY_FONT_PRESSED_COLOR);
            Color hp = get_theme_color(KEY_FONT_HOVER_PRESSED_COLOR);
            // The default theme's value stands for "not set". If font_pressed_color is overridden
            // to red and hover-pressed still equals the default, red is used; a hover-pressed
            // colour that differs from the default wins.
            Color def_hp = Theme::default_theme().color(theme_kind(), "font_hover_pressed_color").value_or(Color(1));
            return hp == def_hp ? pressed : hp;
        }
        case DrawMode::Hover: return get_theme_color(KEY_FONT_HOVER_COLOR);
        case DrawMode::Normal: break;
    }
    // Focus changes the colour in the normal mode alone; hover, pressed and disabled colours come
    // before it.
    return has_focus() ? get_theme_color(KEY_FONT_FOCUS_COLOR) : get_theme_color("font_color");
}

glm::vec2 Button::_get_minimum_size() const {
    glm::vec2 m(0);
    if (!text_.empty()) {
        const glm::vec2 box = fonts::measure(text_, font());
        // Text that may be clipped or shortened asks for no width, so the button can shrink below
        // it, but it still asks for its height.
        m = glm::vec2(clip_ || overrun_ != OverrunBehavior::None ? 0 : std::ceil(box.x), std::ceil(box.y));
    }
    // An expanding icon takes its size from the content height when drawn, so it asks for no room
    // here. Otherwise, text of 40.3 by 17.2 with a 16 by 20 icon and a separation of 4 gives 41 +
    // 16 + 4 = 61 by 20.
    if (icon_ && !expand_icon) {
        glm::vec2 is = icon_->size();
        m.x += is.x + (text_.empty() ? 0 : float(get_theme_constant("icon_separation")));
        m.y = std::max(m.y, is.y);
    }
    m.x += leading_width();
    // The normal style is measured whatever the draw mode, so hovering or pressing does not change
    // the minimum size.
    StyleBoxPtr s = get_theme_stylebox("normal");
    if (s) m += s->minimum_size();
    return m;
}

void Button::_draw(Canvas& c) {
    Rect2 r({0, 0}, get_size());
    StyleBoxPtr style = current_style();
    if (!flat && style) style->draw(c, r);
    if (has_focus() && !flat)
        if (StyleBoxPtr f = get_theme_stylebox("focus")) f->draw(c, r);
    Rect2 content = style ? style->content_rect(r) : r;
    // Keeps a strip on the left free for what a subclass draws there, such as the mark of a
    // CheckBox.
    content.position.x += leading_width();
    content.size.x = std::max(0.0f, content.size.x - leading_width());

    float icon_w = 0;
    if (icon_) {
        glm::vec2 is = icon_->size();
        // Scales to the content height and keeps the proportions: a 64 by 32 icon in content 20
        // high becomes 40 by 20. The lower bound of 1 avoids dividing by a zero height.
        if (expand_icon) is = glm::vec2(content.size.y * is.x / std::max(1.0f, is.y), content.size.y);
        icon_w = is.x + (text_.empty() ? 0 : float(get_theme_constant("icon_separation")));
        float x = text_.empty() ? content.position.x + std::floor((content.size.x - is.x) * 0.5f) : content.position.x;
        Rect2 dst(x, content.position.y + std::floor((content.size.y - is.y) * 0.5f), is.x, is.y);
        c.draw_texture_rect(icon_, dst, is_disabled() ? Color(1, 1, 1, 0.5f) : Color(1));
    }
    if (text_.empty()) return;
    fonts::LayoutOptions o;
    float avail = content.size.x - icon_w;
    if (overrun_ == OverrunBehavior::Ellipsis) {
        o.width = avail;
        o.overrun = fonts::Overrun::Ellipsis;
    }
    // A member rather than a local, so that its lists keep their room from draw to draw.
    fonts::TextLayout& l = text_layout_;
    fonts::layout_into(text_, font(), o, l);
    float x = content.position.x + icon_w;
    // The layout itself is left-aligned, so the button shifts the whole block here. With 100
    // available and a text 60 wide, centring adds 20.
    if (alignment == HAlign::Center) x += std::floor((avail - l.width) * 0.5f);
    if (alignment == HAlign::Right) x += avail - l.width;
    float y = content.position.y + std::floor((content.size.y - l.height) * 0.5f);
    // A shadow under the text when the theme gives it a visible colour.
    if (Color shadow = get_theme_color(KEY_FONT_SHADOW_COLOR); shadow.a > 0.0f) {
        // Drawn before the text so that the text covers it.
        const glm::vec2 off(float(get_theme_constant("shadow_offset_x")), float(get_theme_constant("shadow_offset_y")));
        c.draw_text(l, glm::vec2(x, y) + off, {shadow});
    }
    c.draw_text(l, {x, y}, {current_font_color()}, get_theme_constant("outline_size"), get_theme_color(KEY_FONT_OUTLINE_COLOR));
}

// ---- TextureButton ----

TextureButton::TextureButton(std::string name) : BaseButton(std::move(name)) { focus_mode = FocusMode::None; }

glm::vec2 TextureButton::_get_minimum_size() const {
    if (ignore_texture_size || !texture_normal) return {0, 0};
    return texture_normal->size();
}

// Starts from the whole texture over the whole area. That is the answer for a stretch, and also
// for a texture with an empty side, which must return before the divisions below.
void fit_texture(StretchMode mode, glm::vec2 ts, const Rect2& area, Rect2& dest, Rect2& src) {
    src = Rect2({0, 0}, ts);
    dest = area;
    if (ts.x <= 0 || ts.y <= 0) return;
    switch (mode) {
        case StretchMode::Scale:
        case StretchMode::Tile: break;
        case StretchMode::Keep: dest = Rect2(area.position, ts); break;
        case StretchMode::KeepCentered: dest = Rect2(area.position + glm::floor((area.size - ts) * 0.5f), ts); break;
        case StretchMode::KeepAspect:
        case StretchMode::KeepAspectCentered: {
            // The smaller ratio makes the whole texture fit: 100 by 50 in a 60 by 60 area gives s
            // = 0.6 and a size of 60 by 30, placed 15 down when centred.
            float s = std::min(area.size.x / ts.x, area.size.y / ts.y);
            glm::vec2 size = ts * s;
            glm::vec2 at = mode == StretchMode::KeepAspect ? area.position : area.position + (area.size - size) * 0.5f;
            dest = Rect2(at, size);
            break;
        }
        case StretchMode::KeepAspectCovered: {
            // The larger ratio fills the area, and the source is cropped instead: 100 by 50 in 60
            // by 60 gives s = 1.2, so the middle 50 by 50 of the texture is shown.
            float s = std::max(area.size.x / ts.x, area.size.y / ts.y);
            glm::vec2 shown = area.size / s;
            src = Rect2((ts - shown) * 0.5f, shown);
            break;
        }
    }
}

void TextureButton::_draw(Canvas& c) {
    TexturePtr t = texture_normal;
    switch (get_draw_mode()) {
        case DrawMode::Disabled:
            if (texture_disabled) t = texture_disabled;
            break;
        case DrawMode::Pressed:
        case DrawMode::HoverPressed:
            // Without a pressed texture the hover one stands in, and without either the normal one
            // stays.
            if (texture_pressed) t = texture_pressed;
            else if (texture_hover) t = texture_hover;
            break;
        case DrawMode::Hover:
            if (texture_hover) t = texture_hover;
            break;
        case DrawMode::Normal: break;
    }
    if (!t) return;
    Rect2 dest, src;
    fit_texture(stretch_mode, t->size(), Rect2({0, 0}, get_size()), dest, src);
    c.draw_texture_rect(t, dest, Color(1), src);
    // Reuses the rectangles worked out from the base texture's size, so a focus texture of the
    // same size lines up with it.
    if (has_focus() && texture_focused) c.draw_texture_rect(texture_focused, dest, Color(1), src);
}

// ---- CheckBox / CheckButton ----

CheckBox::CheckBox(std::string name, std::string text, bool switch_look)
    : Button(std::move(name), std::move(text)), switch_(switch_look) {
    set_toggle_mode(true);
    alignment = HAlign::Left;
}

// Must agree with the sizes _draw uses for the mark, plus a gap of 6. At font size 16 a switch
// takes 32 + 6 = 38 and a box round(17.6) + 6 = 24.
float CheckBox::leading_width() const {
    if (checked_icon) return checked_icon->size().x + 6;
    int fs = get_theme_font_size("font_size");
    return switch_ ? std::round(fs * 2.0f) + 6 : std::round(fs * 1.1f) + 6;
}

void CheckBox::_draw(Canvas& c) {
    Button::_draw(c);
    StyleBoxPtr s = current_style();
    // Worked out again from the style, without the shift by leading_width(), so the mark lands in
    // the strip the base drawing left free.
    Rect2 content = s ? s->content_rect(Rect2({0, 0}, get_size())) : Rect2({0, 0}, get_size());
    bool on = is_pressed();
    Color fg = current_font_color();
    if (checked_icon && unchecked_icon) {
        TexturePtr t = on ? checked_icon : unchecked_icon;
        glm::vec2 ts = t->size();
        c.draw_texture_rect(t, Rect2(content.position.x, content.position.y + std::floor((content.size.y - ts.y) * 0.5f), ts.x, ts.y));
        return;
    }
    float fs = float(get_theme_font_size("font_size"));
    float cy = content.position.y + content.size.y * 0.5f;
    if (switch_) {
        float w = std::round(fs * 2.0f), h = std::round(fs * 1.0f);
        Rect2 track(content.position.x, std::floor(cy - h * 0.5f), w, h);
        float rr[4] = {h * 0.5f, h * 0.5f, h * 0.5f, h * 0.5f};
        c.draw_rounded_rect(track, rr, on ? Color(0.3f, 0.65f, 0.4f, 1) : Color(0.3f, 0.32f, 0.38f, 1));
        // The knob's centre sits half the track's height from either end. At font size 16 the
        // track is 32 by 16, the centre 8 from the end and the radius 6, which leaves a rim of 2.
        float knob_x = on ? track.end().x - h * 0.5f : track.position.x + h * 0.5f;
        c.draw_circle({knob_x, cy}, h * 0.5f - 2, Color(0.95f, 0.96f, 0.98f, 1));
        return;
    }
    float b = std::round(fs * 1.1f);
    Rect2 box(content.position.x, std::floor(cy - b * 0.5f), b, b);
    float rr[4] = {3, 3, 3, 3}, bw[4] = {1.5f, 1.5f, 1.5f, 1.5f};
    c.draw_rounded_rect(box, rr, Color(0.1f, 0.11f, 0.15f, 1));
    c.draw_rounded_border(box, rr, bw, Color(fg.r, fg.g, fg.b, 0.7f));
    if (on) {
        // The tick's corners are fractions of the box side, so it grows with the font; its stroke
        // does too, but is kept at least 2 thick.
        glm::vec2 p0 = box.position + glm::vec2(b * 0.22f, b * 0.52f);
        glm::vec2 p1 = box.position + glm::vec2(b * 0.42f, b * 0.72f);
        glm::vec2 p2 = box.position + glm::vec2(b * 0.8f, b * 0.28f);
        c.draw_polyline({p0, p1, p2}, fg, std::max(2.0f, b * 0.14f), true);
    }
}

}  // namespace eng::ui
