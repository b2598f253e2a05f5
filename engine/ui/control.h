#pragma once
// Control: the base of every UI element. A rectangle placed by anchors and
// offsets inside its parent control (or the window, for a top-level control),
// or by the container it sits in; minimum sizes, size flags, pivot and scale,
// clipping, visibility, modulation, mouse filter, focus, theme overrides,
// custom drawing and drag and drop. Child order is drawing order and input order.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/input_event.h"
#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/core/var.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/style_box.h"
#include "engine/ui/theme.h"
#include "engine/ui/types.h"

namespace eng::ui {

class GuiService;
class CanvasLayer;

class Control : public Node {
public:
    explicit Control(std::string name = {});
    ~Control() override;
    const char* kind() const override { return "Control"; }

    // ---- placement ----
    /// Position relative to the parent control (top-left of the rect, before pivot scaling).
    glm::vec2 get_position() const { return rect_.position; }
    glm::vec2 get_size() const { return rect_.size; }
    Rect2 get_rect() const { return rect_; }
    /// Position and rect on the canvas (after every ancestor's scale, in UI units).
    glm::vec2 get_global_position() const;
    Rect2 get_global_rect() const;
    /// Moves the control, keeping its size (the offsets follow).
    void set_position(glm::vec2 p);
    void set_size(glm::vec2 s);
    void set_global_position(glm::vec2 p);
    /// Sets one of the four anchors (0..1 of the parent's size), keeping or moving the offsets.
    void set_anchor(Side side, float value, bool keep_offset = false);
    void set_offset(Side side, float value);
    float get_anchor(Side side) const { return anchor_[side]; }
    float get_offset(Side side) const { return offset_[side]; }
    /// Anchors for a preset, offsets unchanged.
    void set_anchors_preset(LayoutPreset preset);
    /// Anchors and offsets for a preset: the control keeps its size at the preset's place
    /// (or, for wide presets, spans it), `margin` pixels in from the edges.
    void set_anchors_and_offsets_preset(LayoutPreset preset, float margin = 0);
    /// Stretches over the whole parent (or the window).
    void set_full_rect(float margin = 0) { set_anchors_and_offsets_preset(LayoutPreset::FullRect, margin); }
    GrowDirection grow_horizontal = GrowDirection::End;  ///< which way the control grows past its offsets
    GrowDirection grow_vertical = GrowDirection::End;

    // ---- sizes inside containers ----
    void set_custom_minimum_size(glm::vec2 s);
    glm::vec2 get_custom_minimum_size() const { return custom_min_; }
    /// The larger of the custom minimum and what the content needs.
    glm::vec2 get_combined_minimum_size() const;
    void set_h_size_flags(int flags);
    void set_v_size_flags(int flags);
    int get_h_size_flags() const { return size_flags_h_; }
    int get_v_size_flags() const { return size_flags_v_; }
    float size_flags_stretch_ratio = 1.0f;

    // ---- transform ----
    glm::vec2 pivot_offset{0};  ///< scale centre, from the top-left
    void set_scale(glm::vec2 s);
    glm::vec2 get_scale() const { return scale_; }
    /// This control's placement on the canvas.
    Xform global_xform() const;

    // ---- look ----
    void set_visible(bool v);
    bool is_visible() const { return visible_; }
    /// Visible itself and every ancestor control and layer visible.
    bool is_visible_in_tree() const;
    void show() { set_visible(true); }
    void hide() { set_visible(false); }
    bool clip_contents = false;  ///< children are cut at this control's rect (and are not hit outside it)
    /// Placed on the canvas rather than inside its parent, and drawn above the parent's layer (popups).
    bool top_level = false;
    /// Tints this control and its children.
    Color modulate{1};
    /// Tints this control only.
    Color self_modulate{1};
    std::string tooltip_text;
    CursorShape mouse_default_cursor_shape = CursorShape::Arrow;

    // ---- input ----
    MouseFilter mouse_filter = MouseFilter::Stop;
    FocusMode focus_mode = FocusMode::None;
    void grab_focus();
    void release_focus();
    bool has_focus() const;
    /// Marks the event being delivered as handled (it goes no further).
    void accept_event();
    /// True when a point in local coordinates is inside the control (override for round buttons).
    virtual bool has_point(glm::vec2 local) const;

    /// Pointer, key and text events that reach this control; positions are local.
    Signal<InputEvent&> gui_input;
    Signal<> mouse_entered, mouse_exited;
    Signal<> focus_entered, focus_exited;
    Signal<> resized;
    Signal<> visibility_changed;
    Signal<> minimum_size_changed;
    /// A press held still (within 14 px) for 0.45 s; the local position of the press.
    Signal<glm::vec2> long_pressed;

    // ---- custom drawing ----
    /// Drawing in local coordinates, run when the control is redrawn (after `_draw`).
    std::function<void(Canvas&)> draw_fn;
    /// Asks for the control's drawing to be recorded again before the next frame is drawn.
    void queue_redraw();
    bool redraw_queued() const { return redraw_; }
    /// How many times the control's drawing has been recorded.
    int draw_count() const { return draw_count_; }

    // ---- drag and drop ----
    /// The data a drag from this control carries (null: no drag starts here).
    std::function<Var(glm::vec2)> drag_data_fn;
    /// Whether data dragged over this control may be dropped here.
    std::function<bool(glm::vec2, const Var&)> can_drop_fn;
    std::function<void(glm::vec2, const Var&)> drop_fn;
    /// The control that follows the pointer while this drag lasts (moved into the drag preview layer).
    void set_drag_preview(std::unique_ptr<Control> preview);

    // ---- theme ----
    /// A theme for this control and its descendants.
    void set_theme(ThemePtr theme);
    const ThemePtr& get_theme() const { return theme_; }
    void add_theme_stylebox_override(const std::string& name, StyleBoxPtr style);
    void add_theme_color_override(const std::string& name, Color c);
    void add_theme_constant_override(const std::string& name, int value);
    void add_theme_font_size_override(const std::string& name, int size);
    void remove_theme_color_override(const std::string& name);
    StyleBoxPtr get_theme_stylebox(const std::string& name) const;
    Color get_theme_color(const std::string& name) const;
    int get_theme_constant(const std::string& name) const;
    int get_theme_font_size(const std::string& name = "font_size") const;

    // ---- internals the GUI drives ----
    /// Lays out the children (containers place them; other controls place them by their anchors).
    virtual void layout_children();
    /// Places this control by its anchors and offsets inside a parent rect of `parent_size`.
    void place_by_anchors(glm::vec2 parent_size);
    /// Sets the rect directly (containers): offsets are rewritten to match.
    void set_rect_from_container(const Rect2& r);
    /// The parent control, or null for a top-level control (under a layer or a plain node).
    Control* parent_control() const;
    /// Records the drawing when it is queued, or when it was recorded for another raster scale
    /// (screen pixels per unit: see `Canvas::raster_scale`); returns the recording.
    const Canvas& canvas(float raster_scale = 1.0f);
    /// True when this control is currently managed by a container parent.
    bool in_container() const;
    /// The canvas layer number this control draws on (0 when under no layer).
    int layer_number() const;
    CanvasLayer* canvas_layer() const;
    GuiService* gui() const;
    /// Called by the GUI when the hover, press or focus state changes.
    virtual void _notify_hover(bool inside);
    /// True while the pointer is over this control.
    bool is_hovered() const { return hovered_; }
    /// Drag-and-drop virtuals; the default ones call the `*_fn` members.
    virtual Var _get_drag_data(glm::vec2 pos);
    virtual bool _can_drop_data(glm::vec2 pos, const Var& data);
    virtual void _drop_data(glm::vec2 pos, const Var& data);
    /// A held press will not end in a click: a drag or a swipe-scroll took the pointer over.
    virtual void _press_cancelled() {}
    /// Calls `_press_cancelled` on this control and every control below it.
    void cancel_presses();

    /// What the content needs at least (without the custom minimum); controls override.
    virtual glm::vec2 _get_minimum_size() const { return {0, 0}; }
    /// Tells the containers above that the minimum size changed.
    void update_minimum_size();

    /// The text a player reads on this control (labels, buttons, fields); tests find controls by it.
    virtual std::string display_text() const { return {}; }
    /// True for containers, which place their children themselves.
    virtual bool is_container() const { return false; }
    /// True while focused, for controls that take typed text (the GUI starts the platform's text input).
    virtual bool wants_text_input() const { return false; }

protected:
    /// Pointer, key and text input; call `accept_event()` to keep it from going further.
    virtual void _gui_input(InputEvent& event) {}
    /// Draws the control in local coordinates.
    virtual void _draw(Canvas& canvas) {}
    /// Called after the rect changed size.
    virtual void _resized() {}
    /// Subclasses that override these call the Control versions.
    void _enter_tree() override;
    void _exit_tree() override;

    /// The kind used for theme lookups ("Button", ...); defaults to `kind()`.
    virtual const char* theme_kind() const { return kind(); }

private:
    friend class GuiService;
    void deliver_gui_input(InputEvent& event);
    void set_rect_internal(const Rect2& r);
    void compute_offsets_from_rect();
    glm::vec2 parent_size() const;

    Rect2 rect_;
    float anchor_[4] = {0, 0, 0, 0};
    float offset_[4] = {0, 0, 0, 0};
    glm::vec2 custom_min_{0};
    int size_flags_h_ = SIZE_FILL;
    int size_flags_v_ = SIZE_FILL;
    glm::vec2 scale_{1};
    bool visible_ = true;
    bool redraw_ = true;
    bool hovered_ = false;
    int draw_count_ = 0;
    Canvas canvas_;
    uint64_t theme_generation_seen_ = 0;
    uint64_t atlas_generation_seen_ = 0;
    mutable glm::vec2 min_cache_{0};
    mutable uint64_t min_cache_epoch_ = 0;
    ThemePtr theme_;
    std::unordered_map<std::string, StyleBoxPtr> style_overrides_;
    std::unordered_map<std::string, Color> color_overrides_;
    std::unordered_map<std::string, int> constant_overrides_;
    std::unordered_map<std::string, int> font_size_overrides_;
};

/// What a pointer event is, whether it came from a mouse or a finger: one path for both.
struct PointerInfo {
    enum class Action { None, Press, Release, Move } action = Action::None;
    glm::vec2 position{0};
    glm::vec2 relative{0};
    int button = 0;      ///< 1 left, 2 middle, 3 right; touches count as 1
    int finger = -1;     ///< finger index, -1 for the mouse
    bool double_click = false;
    bool held = false;   ///< for Move: the left button or a finger is down
    bool touch() const { return finger >= 0; }
};
/// Reads a mouse or touch event as a pointer event (Action::None for other events).
PointerInfo pointer_of(const InputEvent& event);
/// True for a left-button or touch press (`pressed`) or release (`!pressed`).
bool is_primary_press(const InputEvent& event, bool pressed = true);

}  // namespace eng::ui
