#pragma once
// The GUI of a scene tree: lays out every control, routes pointer, touch, key
// and text input to them top-down (honouring mouse filters, capture, focus),
// tracks hover, double clicks, long presses and drag and drop, shows tooltips
// and builds the draw list. One per tree: `GuiService::of(tree)`.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/ui/control.h"

namespace eng::ui {

class GuiService : public TreeService {
public:
    static constexpr double LONG_PRESS_SECONDS = 0.45;
    static constexpr float LONG_PRESS_SLOP_PX = 14.0f;
    static constexpr double DOUBLE_CLICK_SECONDS = 0.4;
    static constexpr float DOUBLE_CLICK_SLOP_PX = 6.0f;
    /// Distance a held pointer moves before a drag starts.
    static constexpr float DRAG_THRESHOLD_PX = 10.0f;
    static constexpr double TOOLTIP_DELAY_SECONDS = 0.5;
    /// The layer that drag previews are moved into (made at layer 100 when the game has none).
    static constexpr const char* DRAG_PREVIEW_LAYER = "DragPreviewLayer";
    /// Atlas pages kept before the glyph atlas starts over (texts in many sizes, such as tweened ones).
    static constexpr int MAX_ATLAS_PAGES = 8;

    explicit GuiService(SceneTree& tree);
    ~GuiService() override;
    /// The tree's GUI (made on first use; installs the tree's input hook).
    static GuiService& of(SceneTree& tree);
    /// The GUI of the tree a node is in, or null.
    static GuiService* of(const Node* node);
    SceneTree& tree() const { return tree_; }

    // ---- canvas ----
    /// The window size in pixels; the canvas is that divided by the UI scale.
    void set_viewport_size(glm::vec2 pixels);
    glm::vec2 viewport_pixels() const { return viewport_px_; }
    /// The canvas size in UI units.
    glm::vec2 canvas_size() const { return viewport_px_ / ui_scale_; }
    /// The canvas size changed (a new window size, scale or base size); the new size in UI units.
    /// Widgets that lay themselves out on the screen's size listen here.
    Signal<glm::vec2> canvas_resized;
    /// A scale factor on top of the base-size scale (1 by default).
    void set_ui_scale(float scale);
    /// The scale in use: the base-size fit times the set factor.
    float ui_scale() const { return ui_scale_; }
    /// How screens designed for a base size meet a window of another size.
    enum class BaseFit {
        /// A window smaller than the base on either side draws them scaled down to fit, so they
        /// never lay out on a canvas smaller than the base; a larger window is a larger canvas
        /// at scale 1 (a desktop window).
        Shrink,
        /// Scaled up or down to fit, the shorter side setting the scale (a phone's many small pixels).
        Both,
    };
    /// Screens designed for `base` (such as 1280 × 720) are scaled to fit the window by `fit`, keeping
    /// their aspect: the canvas grows on the longer side. A zero size turns the fit off.
    void set_base_size(glm::vec2 base, BaseFit fit = BaseFit::Both);

    // ---- layout and drawing ----
    /// Lays out every control now when something changed since the last layout.
    void ensure_layout();
    /// Marks the layout stale (controls do this themselves when they change).
    static void invalidate_layout();
    /// True while a layout pass runs (rects set then are the layout's own, not changes).
    static bool in_layout();
    /// Bumps whenever the layout is invalidated; minimum sizes are cached per epoch.
    static uint64_t layout_epoch();
    /// Marks the list of top-level controls stale: a control or layer came or went, a control
    /// or layer was shown or hidden, a layer's number changed, a popup opened or closed.
    static void invalidate_roots();
    /// The frame's drawing in window pixels, layers in order.
    void build_draw_list(DrawList& out);

    // ---- input ----
    /// Routes one event (the tree's GUI hook calls this).
    void input(InputEvent& event);
    /// The top control under a canvas point that takes pointer input (filter not Ignore), or null.
    Control* control_at(glm::vec2 canvas_pos) const;
    Control* focus_owner() const;
    /// The text field that holds the keyboard: focused, taking text and shown; or null.
    /// While there is one every key press goes to it alone (see `SceneTree::text_holds_keys`);
    /// it gives the keys back when it loses focus, leaves the tree or is hidden by any path.
    Control* text_field() const;
    /// A text field took the keyboard (it gained focus, or came into view holding it).
    Signal<Control*> text_field_focused;
    Control* hovered() const;
    void set_focus(Control* c);
    /// Moves focus to the next (or previous) visible control that takes keyboard focus, in drawing order.
    void focus_next(bool backwards = false);
    /// The cursor shape of the hovered control.
    CursorShape cursor_shape() const;
    /// Called while a text field has focus (on: start text input with the field's rect in window pixels; off: stop).
    std::function<void(bool on, Rect2 rect)> text_input_hook;
    /// Called when the cursor shape changes; the default sets SDL's system cursor when video is up.
    std::function<void(CursorShape)> cursor_hook;
    /// The clipboard; the defaults use SDL's when video is up, else a private buffer.
    std::function<std::string()> get_clipboard;
    std::function<void(const std::string&)> set_clipboard;

    // ---- drag and drop ----
    bool is_drag_under_way() const { return drag_.active; }
    /// The data of the drag under way (null when none).
    const Var& drag_data() const { return drag_.data; }
    /// Starts a drag by hand (a control's `force_drag`).
    void start_drag(Control* source, Var data, std::unique_ptr<Control> preview = nullptr);
    void set_drag_preview(std::unique_ptr<Control> preview);
    /// Ends the drag under way without a drop.
    void cancel_drag();
    /// A drag ended: true when it was dropped on a control that took it.
    Signal<bool> drag_ended;
    Signal<const Var&> drag_started;
    Control* drag_preview() const;

    // ---- popups and tooltips ----
    /// Shows a control above everything until it is closed or a press lands outside it.
    void open_popup(Control* popup);
    void close_popup(Control* popup);
    bool is_popup_open(const Control* popup) const;
    /// The text of the tooltip being shown (empty when none).
    const std::string& tooltip_shown() const { return tooltip_text_; }

    // ---- frames ----
    void frame_step(double delta) override;
    int priority() const override { return 1000; }
    /// Seconds the GUI has stepped (long-press and double-click timing).
    double time() const { return time_; }

private:
    struct Press {
        NodeRef<Control> target;
        glm::vec2 start{0};
        glm::vec2 last{0};
        double time = 0;
        bool long_fired = false;
        bool moved_far = false;
        bool drag_tried = false;  // a drag was asked for once this press
        int button = 1;
    };
    struct Drag {
        bool active = false;
        Var data;
        NodeRef<Control> source;
        NodeRef<Control> preview;
        glm::vec2 preview_offset{0};
        int finger = -2;  // -1 mouse, >= 0 finger
    };
    struct Root {
        Control* control;
        int layer;
        int order;
        bool popup;
    };

    /// The cached list, remade when a root comes, goes or moves; a pass that may run game
    /// code copies it first (into a kept list), as that code may change the roots.
    const std::vector<Root>& roots() const;
    Control* find_at(Control* c, const Xform& parent, glm::vec2 p) const;
    void route_pointer(InputEvent& event, glm::vec2 canvas_pos, int finger, int button, int action);
    bool bubble(Control* target, InputEvent& event, glm::vec2 canvas_pos);
    void update_hover(glm::vec2 canvas_pos);
    void hide_tooltip();
    void try_start_drag(int finger, glm::vec2 canvas_pos);
    void update_drag(glm::vec2 canvas_pos);
    void finish_drag(glm::vec2 canvas_pos);
    void end_drag(bool success);
    void cancel_press_of(int finger);
    bool touch_held_in_gui() const;
    /// The topmost visible modal dialog, or null.
    Control* top_modal() const;
    /// False for a control beneath the topmost modal dialog (outside it and outside open popups).
    bool takes_keys(const Control* c, const Control* modal) const;
    void draw_control(Control* c, const Xform& parent, const Rect2& clip, Color modulate, DrawList& out);
    void close_popups_outside(glm::vec2 canvas_pos);
    void update_text_input();
    void layout_once();

    SceneTree& tree_;
    /// The scale for the window, base size and factor; `before` is the canvas size before the change.
    void update_scale(glm::vec2 before);
    glm::vec2 viewport_px_{1280, 720};
    glm::vec2 base_size_{0};
    BaseFit base_fit_ = BaseFit::Both;
    float scale_factor_ = 1.0f;
    float ui_scale_ = 1.0f;
    CursorShape cursor_shown_ = CursorShape::Arrow;
    double time_ = 0;
    NodeRef<Control> focus_;
    NodeRef<Control> hover_;
    NodeRef<Control> text_input_for_;
    std::unordered_map<int, Press> presses_;  // by finger (-1 the mouse)
    bool touch_in_gui_ = false;
    glm::vec2 mouse_pos_{-1e6f};
    double last_click_time_ = -10;
    glm::vec2 last_click_pos_{-1e6f};
    int last_click_button_ = 0;
    Drag drag_;
    std::vector<NodeRef<Control>> popups_;
    std::string tooltip_text_;
    NodeRef<Control> tooltip_panel_;
    NodeRef<Control> tooltip_for_;
    /// The control pressed while the pointer rests on it: its tooltip waits for the pointer to leave.
    NodeRef<Control> tooltip_spent_;
    double hover_since_ = 0;
    std::string clipboard_;
    ConnectionId added_conn_ = 0, removed_conn_ = 0;
    mutable std::vector<Root> roots_cache_;
    mutable uint64_t roots_epoch_ = 0;
    mutable uint64_t roots_reorders_ = 0;  // the tree's reorder count the cache matches
};

}  // namespace eng::ui
