/*
 * Keeps a control's rect, drawing and theme values up to date. A rect comes from four anchors
 * (fractions of the parent's size) plus four pixel offsets: place_by_anchors turns them into
 * rect_, and compute_offsets_from_rect goes the other way when a rect is set directly. Changes
 * mark the layout stale through GuiService, and minimum sizes are cached per layout epoch. Drawing
 * is recorded in canvas_ and repeated only when canvas() finds it outdated. Theme values are
 * searched for upwards through the parent controls, and mouse and touch events are reduced to one
 * PointerInfo.
 */
#include "engine/ui/control.h"

#include <cmath>
#include <cstdio>

#include "engine/core/scene_tree.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/gui.h"

namespace eng::ui {

namespace {

// Borrowed, not owned. While it is null, accept_event does nothing.
InputEvent* g_current_event = nullptr;

// Edges as fractions of the parent's size, with 0 at the left or top and 1 at the right or bottom.
// Two equal values on an axis form a point anchor; different ones make the control stretch with
// its parent.
struct PresetAnchors {
    float l, t, r, b;
};

PresetAnchors anchors_of(LayoutPreset p) {
    switch (p) {
        case LayoutPreset::TopLeft: return {0, 0, 0, 0};
        case LayoutPreset::TopRight: return {1, 0, 1, 0};
        case LayoutPreset::BottomLeft: return {0, 1, 0, 1};
        case LayoutPreset::BottomRight: return {1, 1, 1, 1};
        case LayoutPreset::CenterLeft: return {0, 0.5f, 0, 0.5f};
        case LayoutPreset::CenterTop: return {0.5f, 0, 0.5f, 0};
        case LayoutPreset::CenterRight: return {1, 0.5f, 1, 0.5f};
        case LayoutPreset::CenterBottom: return {0.5f, 1, 0.5f, 1};
        case LayoutPreset::Center: return {0.5f, 0.5f, 0.5f, 0.5f};
        case LayoutPreset::LeftWide: return {0, 0, 0, 1};
        case LayoutPreset::TopWide: return {0, 0, 1, 0};
        case LayoutPreset::RightWide: return {1, 0, 1, 1};
        case LayoutPreset::BottomWide: return {0, 1, 1, 1};
        case LayoutPreset::VCenterWide: return {0.5f, 0, 0.5f, 1};
        case LayoutPreset::HCenterWide: return {0, 0.5f, 1, 0.5f};
        case LayoutPreset::FullRect: return {0, 0, 1, 1};
    }
    // Reached only by a value outside the enum, which is treated as top-left.
    return {0, 0, 0, 0};
}

}  // namespace

// Internal: the event the GUI is delivering now (for accept_event).
void set_current_event(InputEvent* e) { g_current_event = e; }

Control::Control(std::string name) : Node(std::move(name)) {}
Control::~Control() = default;

// Runs on this control first and then on its descendants, following an unbroken chain of controls:
// the walk does not pass through a child that is a plain node.
void Control::cancel_presses() {
    _press_cancelled();
    for (Node* n : children())
        if (auto* c = dynamic_cast<Control*>(n)) c->cancel_presses();
}

// Looks at the direct parent only, so a plain node or a CanvasLayer in between ends the chain, as
// does top_level. Transforms, anchors and theme lookups all build on this: a top-level control
// takes neither its position nor its theme from the control above it.
Control* Control::parent_control() const { return top_level ? nullptr : dynamic_cast<Control*>(parent()); }

bool Control::in_container() const {
    Control* p = parent_control();
    return p && p->is_container();
}

// Finds the nearest layer among all ancestors. Unlike parent_control, it walks past plain nodes
// and ignores top_level.
CanvasLayer* Control::canvas_layer() const {
    for (Node* p = parent(); p; p = p->parent())
        if (auto* l = dynamic_cast<CanvasLayer*>(p)) return l;
    return nullptr;
}

int Control::layer_number() const {
    CanvasLayer* l = canvas_layer();
    return l ? l->get_layer() : 0;
}

GuiService* Control::gui() const { return GuiService::of(this); }

Xform Control::global_xform() const {
    Xform local;
    local.scale = scale_;
    // Shifts the origin so that the pivot point stays put under scaling. With x = 10, a pivot of
    // 50 and a scale of 2 the origin is 10 + 50 - 100 = -40, and the pivot lands at -40 + 2 * 50 =
    // 60, the same as unscaled.
    local.origin = rect_.position + pivot_offset - scale_ * pivot_offset;
    Control* p = parent_control();
    if (!p && top_level) return local;
    return p ? p->global_xform() * local : local;
}

glm::vec2 Control::get_global_position() const { return global_xform().apply(glm::vec2(0)); }

Rect2 Control::get_global_rect() const { return global_xform().apply(Rect2({0, 0}, rect_.size)); }

// Without a parent control the anchors refer to the GUI's canvas, and outside a tree to a fixed
// 1280 by 720. Offsets computed before the control enters the tree are therefore relative to that
// fixed size.
glm::vec2 Control::parent_size() const {
    if (Control* p = parent_control()) return p->get_size();
    if (tree())
        if (GuiService* g = gui()) return g->canvas_size();
    return {1280, 720};
}

void Control::set_rect_internal(const Rect2& r) {
    bool resized_now = r.size != rect_.size;
    // Rects written by a running layout must not mark that same layout stale again.
    if ((resized_now || r.position != rect_.position) && !GuiService::in_layout()) GuiService::invalidate_layout();
    // Stored before _resized and the signal run, so that handlers read the new size. A mere move
    // causes neither a redraw nor a signal.
    rect_ = r;
    if (resized_now) {
        queue_redraw();
        _resized();
        resized.emit();
    }
}

// The inverse of place_by_anchors; without it the next layout would put the control back at its
// old place. In a parent 800 wide, a right edge at 750 with anchor 1 gives the offset 750 - 800 =
// -50.
void Control::compute_offsets_from_rect() {
    glm::vec2 ps = parent_size();
    offset_[SIDE_LEFT] = rect_.position.x - anchor_[SIDE_LEFT] * ps.x;
    offset_[SIDE_TOP] = rect_.position.y - anchor_[SIDE_TOP] * ps.y;
    offset_[SIDE_RIGHT] = rect_.position.x + rect_.size.x - anchor_[SIDE_RIGHT] * ps.x;
    offset_[SIDE_BOTTOM] = rect_.position.y + rect_.size.y - anchor_[SIDE_BOTTOM] * ps.y;
}

void Control::set_position(glm::vec2 p) {
    set_rect_internal(Rect2(p, rect_.size));
    compute_offsets_from_rect();
}

void Control::set_size(glm::vec2 s) {
    // A negative size becomes 0. The next layout by anchors may still enlarge the control to its
    // minimum size.
    set_rect_internal(Rect2(rect_.position, glm::max(s, glm::vec2(0))));
    compute_offsets_from_rect();
}

void Control::set_global_position(glm::vec2 p) {
    Control* parent = parent_control();
    glm::vec2 local = parent ? parent->global_xform().inverse(p) : p;
    // Undoes the pivot shift of global_xform, so that the control's scaled top-left corner ends up
    // at p. For a local target of -40, a pivot of 50 and a scale of 2 the position is -40 - 50 +
    // 100 = 10.
    set_position(local - pivot_offset + scale_ * pivot_offset);
}

void Control::set_anchor(Side side, float value, bool keep_offset) {
    glm::vec2 ps = parent_size();
    float extent = (side == SIDE_LEFT || side == SIDE_RIGHT) ? ps.x : ps.y;
    // Has to run before anchor_ is overwritten. It keeps the edge where it is: in a width of 800,
    // going from anchor 0 with offset 100 to anchor 1 gives the offset 100 - 800 = -700, which is
    // still x = 100. With keep_offset the edge moves along with the anchor.
    if (!keep_offset) offset_[side] += (anchor_[side] - value) * extent;
    anchor_[side] = value;
    GuiService::invalidate_layout();
}

void Control::set_offset(Side side, float value) {
    offset_[side] = value;
    GuiService::invalidate_layout();
}

// Leaves the offsets alone, so the edges keep their old distances, now measured from the new
// anchors.
void Control::set_anchors_preset(LayoutPreset preset) {
    PresetAnchors a = anchors_of(preset);
    anchor_[SIDE_LEFT] = a.l, anchor_[SIDE_TOP] = a.t, anchor_[SIDE_RIGHT] = a.r, anchor_[SIDE_BOTTOM] = a.b;
    GuiService::invalidate_layout();
}

void Control::set_anchors_and_offsets_preset(LayoutPreset preset, float margin) {
    set_anchors_preset(preset);
    // The minimum counts too, since a control that has not been laid out yet may still have a
    // smaller rect.
    glm::vec2 size = glm::max(rect_.size, get_combined_minimum_size());
    // One axis at a time: a point anchor keeps the size there and grows away from its edge
    // (a control in the bottom-right corner grows up and left as its text gets longer).
    auto axis = [&](float a0, float a1, float extent, float& o0, float& o1, GrowDirection& grow) {
        // Exact comparison works because the preset table holds the plain values 0, 0.5 and 1.
        // With an extent of 120 and a margin of 10, anchor 1 gives the offsets -130 and -10. At
        // anchor 0.5 the margin is not used, and an extent of 75 gives -37 and 38.
        if (a0 != a1) {
            o0 = margin, o1 = -margin;
            grow = GrowDirection::End;
        } else if (a0 <= 0) {
            o0 = margin, o1 = margin + extent;
            grow = GrowDirection::End;
        } else if (a0 >= 1) {
            o0 = -margin - extent, o1 = -margin;
            grow = GrowDirection::Begin;
        } else {
            o0 = -std::floor(extent * 0.5f), o1 = o0 + extent;
            grow = GrowDirection::Both;
        }
    };
    axis(anchor_[SIDE_LEFT], anchor_[SIDE_RIGHT], size.x, offset_[SIDE_LEFT], offset_[SIDE_RIGHT], grow_horizontal);
    axis(anchor_[SIDE_TOP], anchor_[SIDE_BOTTOM], size.y, offset_[SIDE_TOP], offset_[SIDE_BOTTOM], grow_vertical);
    // Placed at once, so callers can read the new rect without waiting for the next layout.
    place_by_anchors(parent_size());
}

// Growing to the minimum changes only the rect, not the offsets, so the control returns to its
// anchored size once its minimum shrinks. For edges at 100 and 120 and a need of 51, End gives 100
// to 151, Begin 69 to 120, and Both floor(110 - 25.5) = 84 to 135.
void Control::place_by_anchors(glm::vec2 ps) {
    float l = anchor_[SIDE_LEFT] * ps.x + offset_[SIDE_LEFT];
    float t = anchor_[SIDE_TOP] * ps.y + offset_[SIDE_TOP];
    float r = anchor_[SIDE_RIGHT] * ps.x + offset_[SIDE_RIGHT];
    float b = anchor_[SIDE_BOTTOM] * ps.y + offset_[SIDE_BOTTOM];
    glm::vec2 min = get_combined_minimum_size();
    auto grow = [](float& lo, float& hi, float need, GrowDirection dir) {
        if (hi - lo >= need) return;
        if (dir == GrowDirection::End) {
            hi = lo + need;
        } else if (dir == GrowDirection::Begin) {
            lo = hi - need;
        } else {
            float c = (lo + hi) * 0.5f;
            lo = std::floor(c - need * 0.5f);
            hi = lo + need;
        }
    };
    grow(l, r, min.x, grow_horizontal);
    grow(t, b, min.y, grow_vertical);
    set_rect_internal(Rect2(l, t, r - l, b - t));
}

void Control::set_rect_from_container(const Rect2& r) {
    set_rect_internal(r);
    // Keeps anchors and offsets describing the rect the container chose.
    compute_offsets_from_rect();
}

void Control::layout_children() {
    for (Node* n : children()) {
        auto* c = dynamic_cast<Control*>(n);
        // A hidden child is laid out when it is shown (showing invalidates the layout), as
        // containers do with theirs: screens kept hidden cost no layout.
        if (!c || c->top_level || !c->is_visible()) continue;
        // The child needs its own rect before it descends, because its children are placed against
        // that size.
        c->place_by_anchors(rect_.size);
        c->layout_children();
    }
}

void Control::set_custom_minimum_size(glm::vec2 s) {
    if (s == custom_min_) return;
    custom_min_ = s;
    update_minimum_size();
}

// An override of _get_minimum_size has to call update_minimum_size when its inputs change;
// otherwise the old value is returned for as long as the epoch stays the same.
glm::vec2 Control::get_combined_minimum_size() const {
    // Containers ask their children again and again in one layout; the answer only changes
    // when something invalidates the layout.
    uint64_t epoch = GuiService::layout_epoch();
    if (min_cache_epoch_ != epoch) {
        min_cache_ = glm::max(custom_min_, _get_minimum_size());
        min_cache_epoch_ = epoch;
    }
    return min_cache_;
}

void Control::set_h_size_flags(int flags) {
    size_flags_h_ = flags;
    GuiService::invalidate_layout();
}

void Control::set_v_size_flags(int flags) {
    size_flags_v_ = flags;
    GuiService::invalidate_layout();
}

void Control::set_scale(glm::vec2 s) {
    scale_ = s;
    GuiService::invalidate_layout();
}

// For changes of content or style that can alter the needed size. The signal comes last, when the
// layout and the drawing are already marked stale.
void Control::update_minimum_size() {
    GuiService::invalidate_layout();
    queue_redraw();
    minimum_size_changed.emit();
}

void Control::set_visible(bool v) {
    if (v == visible_) return;
    visible_ = v;
    GuiService::invalidate_layout();
    GuiService::invalidate_roots();  // a popup's visibility decides whether it is drawn as one
    // Focus is given up before the signal, so handlers of visibility_changed no longer find a
    // hidden control focused.
    if (!v && has_focus()) release_focus();
    visibility_changed.emit();
}

// Walks the real ancestors instead of parent_control, so a top-level control is hidden along with
// its parent, and a hidden CanvasLayer hides everything below it. Plain nodes are passed over.
bool Control::is_visible_in_tree() const {
    if (!visible_) return false;
    for (Node* p = parent(); p; p = p->parent()) {
        if (auto* c = dynamic_cast<Control*>(p)) {
            if (!c->visible_) return false;
        } else if (auto* l = dynamic_cast<CanvasLayer*>(p)) {
            if (!l->is_visible()) return false;
        }
    }
    return true;
}

void Control::grab_focus() {
    if (focus_mode == FocusMode::None) return;
    if (GuiService* g = gui()) g->set_focus(this);
}

void Control::release_focus() {
    // The has_focus test keeps this from taking the focus away from another control.
    if (GuiService* g = gui(); g && has_focus()) g->set_focus(nullptr);
}

bool Control::has_focus() const {
    if (!is_inside_tree()) return false;
    GuiService* g = GuiService::of(this);
    return g && g->focus_owner() == this;
}

// Called from within _gui_input for the event being delivered, this also stops deliver_gui_input
// from emitting the gui_input signal.
void Control::accept_event() {
    if (g_current_event) g_current_event->handled = true;
}

bool Control::has_point(glm::vec2 local) const { return Rect2({0, 0}, rect_.size).has_point(local); }

// Only sets a flag, so several calls before the next canvas() cost a single redraw.
void Control::queue_redraw() { redraw_ = true; }

// Returns the recorded drawing, first renewing it if a redraw was requested or if the raster
// scale, the theme generation or the font atlas generation differs from the one last seen. Scale
// differences of up to 0.001 are ignored, so rounding noise does not force redraws.
const Canvas& Control::canvas(float raster_scale) {
    if (std::abs(canvas_.raster_scale - raster_scale) > 1e-3f) {
        canvas_.raster_scale = raster_scale;
        redraw_ = true;
    }
    if (theme_generation_seen_ != Theme::generation()) {
        theme_generation_seen_ = Theme::generation();
        redraw_ = true;
    }
    if (uint64_t atlas = fonts::FontLibrary::instance().atlas_generation(); atlas_generation_seen_ != atlas) {
        atlas_generation_seen_ = atlas;
        redraw_ = true;
    }
    if (redraw_) {
        // Cleared before drawing, so a queue_redraw made inside _draw or draw_fn stays set for the
        // next call.
        redraw_ = false;
        canvas_.clear();
        _draw(canvas_);
        // Runs after _draw and adds to the same canvas.
        if (draw_fn) draw_fn(canvas_);
        ++draw_count_;
    }
    return canvas_;
}

// Takes ownership of the preview; if there is no GUI, it is destroyed on return.
void Control::set_drag_preview(std::unique_ptr<Control> preview) {
    if (GuiService* g = gui()) g->set_drag_preview(std::move(preview));
}

// Without callbacks a control offers an empty Var as drag data, refuses each drop and ignores
// dropped data. Subclasses can override these methods instead of setting the callbacks.
Var Control::_get_drag_data(glm::vec2 pos) { return drag_data_fn ? drag_data_fn(pos) : Var(); }
bool Control::_can_drop_data(glm::vec2 pos, const Var& data) { return can_drop_fn ? can_drop_fn(pos, data) : false; }
void Control::_drop_data(glm::vec2 pos, const Var& data) {
    if (drop_fn) drop_fn(pos, data);
}

void Control::_notify_hover(bool inside) {
    // Repeated reports of the same state are dropped, so mouse_entered and mouse_exited strictly
    // alternate.
    if (hovered_ == inside) return;
    hovered_ = inside;
    queue_redraw();
    if (inside)
        mouse_entered.emit();
    else
        mouse_exited.emit();
}

// The control's own handler goes first; listeners of the signal see the event only if it was left
// unhandled.
void Control::deliver_gui_input(InputEvent& event) {
    _gui_input(event);
    if (!event.handled) gui_input.emit(event);
}

void Control::_enter_tree() {
    // The first control in a tree brings the GUI (and its input hook) to life.
    if (tree()) GuiService::of(*tree());
    GuiService::invalidate_layout();
}
void Control::_exit_tree() { GuiService::invalidate_layout(); }

// ---- theme ----

void Control::set_theme(ThemePtr theme) {
    theme_ = std::move(theme);
    Theme::changed();
    GuiService::invalidate_layout();
}

void Control::add_theme_stylebox_override(const std::string& name, StyleBoxPtr style) {
    style_overrides_[name] = std::move(style);
    update_minimum_size();
}
void Control::add_theme_color_override(const std::string& name, Color c) {
    // A colour cannot change the size, so a redraw is enough; the style box, constant and font
    // size overrides also renew the minimum size.
    color_overrides_[name] = c;
    queue_redraw();
}
void Control::remove_theme_color_override(const std::string& name) {
    color_overrides_.erase(name);
    queue_redraw();
}
void Control::add_theme_constant_override(const std::string& name, int value) {
    constant_overrides_[name] = value;
    update_minimum_size();
}
void Control::add_theme_font_size_override(const std::string& name, int size) {
    font_size_overrides_[name] = size;
    update_minimum_size();
}

// The control's own override wins, then the nearest theme on the way up, then the default theme.
// Overrides of ancestors are not inherited, and their themes are asked for this control's kind,
// not their own. An override set to null is returned as null, whereas a theme without the style
// passes the search on.
StyleBoxPtr Control::get_theme_stylebox(const std::string& name) const {
    if (auto it = style_overrides_.find(name); it != style_overrides_.end()) return it->second;
    const char* k = theme_kind();
    for (const Control* c = this; c; c = c->parent_control())
        if (c->theme_)
            if (auto s = c->theme_->style(k, name)) return s;
    return Theme::default_theme().style(k, name);
}

Color Control::get_theme_color(const std::string& name) const {
    if (auto it = color_overrides_.find(name); it != color_overrides_.end()) return it->second;
    const char* k = theme_kind();
    for (const Control* c = this; c; c = c->parent_control())
        if (c->theme_)
            if (auto v = c->theme_->color(k, name)) return *v;
    return Theme::default_theme().color(k, name).value_or(Color(1));
}

int Control::get_theme_constant(const std::string& name) const {
    if (auto it = constant_overrides_.find(name); it != constant_overrides_.end()) return it->second;
    const char* k = theme_kind();
    for (const Control* c = this; c; c = c->parent_control())
        if (c->theme_)
            if (auto v = c->theme_->constant(k, name)) return *v;
    // A constant that is defined nowhere counts as 0, so a missing separation or margin takes no
    // room.
    return Theme::default_theme().constant(k, name).value_or(0);
}

int Control::get_theme_font_size(const std::string& name) const {
    // An override for the exact name comes first, so normal_font_size set on the control beats its
    // font_size.
    if (auto it = font_size_overrides_.find(name); it != font_size_overrides_.end()) return it->second;
    // "font_size" set on a control also sizes its normal text (rich text reads normal_font_size).
    if (name != "font_size")
        if (auto it = font_size_overrides_.find("font_size"); it != font_size_overrides_.end() && name == "normal_font_size")
            return it->second;
    const char* k = theme_kind();
    for (const Control* c = this; c; c = c->parent_control())
        if (c->theme_)
            if (auto v = c->theme_->font_size(k, name)) return *v;
    return Theme::default_theme().font_size(k, name).value_or(16);
}

// ---- pointer events, one path for mouse and touch ----

PointerInfo pointer_of(const InputEvent& e) {
    // Event kinds not handled below return this default value unchanged. The casts rely on `kind`
    // matching the event's real type.
    PointerInfo p;
    switch (e.kind) {
        case InputEvent::Kind::MouseButton: {
            auto& m = static_cast<const MouseButtonEvent&>(e);
            p.action = m.pressed ? PointerInfo::Action::Press : PointerInfo::Action::Release;
            p.position = m.position;
            p.button = m.button;
            p.double_click = m.double_click;
            break;
        }
        case InputEvent::Kind::MouseMotion: {
            auto& m = static_cast<const MouseMotionEvent&>(e);
            p.action = PointerInfo::Action::Move;
            p.position = m.position;
            p.relative = m.relative;
            // Bit 0 of the mask stands for button 1, the one is_primary_press tests for.
            p.held = (m.button_mask & 1) != 0;
            break;
        }
        case InputEvent::Kind::Touch: {
            auto& t = static_cast<const TouchEvent&>(e);
            p.action = t.pressed ? PointerInfo::Action::Press : PointerInfo::Action::Release;
            p.position = t.position;
            // A touch reports button 1, so it passes the same tests as a primary mouse click.
            p.button = 1;
            p.finger = t.index;
            break;
        }
        case InputEvent::Kind::TouchDrag: {
            auto& t = static_cast<const TouchDragEvent&>(e);
            p.action = PointerInfo::Action::Move;
            p.position = t.position;
            p.relative = t.relative;
            p.finger = t.index;
            // A drag comes from a finger that is down, so there is no button mask to check.
            p.held = true;
            break;
        }
        default: break;
    }
    return p;
}

// `pressed` chooses which half of a click to test for: true matches the press, false the release.
// Moves match neither.
bool is_primary_press(const InputEvent& e, bool pressed) {
    PointerInfo p = pointer_of(e);
    if (p.button != 1) return false;
    return pressed ? p.action == PointerInfo::Action::Press : p.action == PointerInfo::Action::Release;
}

}  // namespace eng::ui
