/*
 * Lays out the control tree, finds the control under a point, routes pointer and key events to it,
 * and turns the tree into a draw list. Pointer positions are divided by ui_scale_ to give canvas
 * units, matched against the controls reached from roots(), and the event climbs the parent chain
 * until it is handled. Presses are kept per finger, with -1 for the mouse, and later motion,
 * releases, long presses and drags depend on that record. Layout is lazy: changes set a file-wide
 * flag, and ensure_layout() runs before rectangles are used. frame_step() advances the clock
 * behind double clicks, long presses and tooltips.
 */
#include "engine/ui/gui.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>
#include <glm/geometric.hpp>

#include "engine/core/scratch_lists.h"
#include "engine/core/stable_sort.h"
#include "engine/input/input_map.h"
#include "engine/text/text_layout.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/modal_dialog.h"

namespace eng::ui {

void set_current_event(InputEvent* e);  // control.cpp

namespace {

// Set by invalidate_layout() and cleared by ensure_layout() just before a pass, so a change made
// during the pass sets it again and asks for another.
bool g_layout_dirty = true;
bool g_in_layout = false;
uint64_t g_epoch = 1;
// Compared by roots() with the value it saved at its last walk; a difference makes it walk the
// tree again.
uint64_t g_roots_epoch = 1;

enum { PRESS = 0, RELEASE = 1, MOVE = 2 };

// Maps a control's own space to its parent's, scaling about pivot_offset instead of the corner.
// With position 100, pivot 50 and scale 2 the origin is 100 + 50 - 100 = 50, so the pivot lands on
// 50 + 2 * 50 = 150, the same place as without scaling.
Xform local_xform(const Control* c) {
    Xform x;
    x.scale = c->get_scale();
    x.origin = c->get_position() + c->pivot_offset - c->get_scale() * c->pivot_offset;
    return x;
}

// Reads or writes the position carried by a pointer event.
glm::vec2* position_of(InputEvent& e) {
    switch (e.kind) {
        case InputEvent::Kind::MouseButton: return &static_cast<MouseButtonEvent&>(e).position;
        case InputEvent::Kind::MouseMotion: return &static_cast<MouseMotionEvent&>(e).position;
        case InputEvent::Kind::MouseWheel: return &static_cast<MouseWheelEvent&>(e).position;
        case InputEvent::Kind::Touch: return &static_cast<TouchEvent&>(e).position;
        case InputEvent::Kind::TouchDrag: return &static_cast<TouchDragEvent&>(e).position;
        default: return nullptr;
    }
}

// The movement carried by a pointer motion event.
glm::vec2* relative_of(InputEvent& e) {
    switch (e.kind) {
        case InputEvent::Kind::MouseMotion: return &static_cast<MouseMotionEvent&>(e).relative;
        case InputEvent::Kind::TouchDrag: return &static_cast<TouchDragEvent&>(e).relative;
        default: return nullptr;
    }
}

// The tooltip: a small panel with one text, drawn above everything.
class TooltipPanel : public Control {
public:
    TooltipPanel() : Control("Tooltip") {
        mouse_filter = MouseFilter::Ignore;
        top_level = true;
    }
    const char* kind() const override { return "TooltipPanel"; }
    // The text is laid out here, once per change, and both the minimum size and the drawing read
    // that result, so they agree on where the lines break.
    void set_text(const std::string& t) {
        text_ = t;
        layout_ = fonts::layout(t, {14, false}, wrap_opts());
        queue_redraw();
        update_minimum_size();
    }
    // Rounded up so a fractional text size still fits: a width of 100.3 asks for 101 plus the
    // style box's own minimum.
    glm::vec2 _get_minimum_size() const override {
        StyleBoxPtr s = get_theme_stylebox("panel");
        glm::vec2 m = s ? s->minimum_size() : glm::vec2(0);
        return m + glm::vec2(std::ceil(layout_.width), std::ceil(layout_.height));
    }

protected:
    void _draw(Canvas& c) override {
        StyleBoxPtr s = get_theme_stylebox("panel");
        Rect2 r({0, 0}, get_size());
        if (s) s->draw(c, r);
        glm::vec2 at = s ? s->content_rect(r).position : glm::vec2(0);
        c.draw_text(layout_, at, {get_theme_color("font_color")});
    }

private:
    static fonts::LayoutOptions wrap_opts() {
        fonts::LayoutOptions o;
        o.width = 360;
        o.wrap = fonts::Wrap::Word;
        return o;
    }
    std::string text_;
    fonts::TextLayout layout_;
};

}  // namespace

// Connects the service to the tree and installs default platform hooks. The hooks are plain
// members, so they can be replaced; the defaults check that SDL video is running and do no SDL
// work without it.
GuiService::GuiService(SceneTree& tree) : tree_(tree) {
    tree_.gui_input_hook = [this](InputEvent& e) { input(e); };
    tree_.text_holds_keys_hook = [this] { return text_field() != nullptr; };
    // Only controls and layers change what the GUI lays out; the 3D world's nodes come and go freely.
    added_conn_ = tree_.node_added.connect([](Node* n) {
        if (dynamic_cast<Control*>(n) || dynamic_cast<CanvasLayer*>(n)) invalidate_layout(), invalidate_roots();
    });
    removed_conn_ = tree_.node_removed.connect([this](Node* n) {
        if (dynamic_cast<Control*>(n) || dynamic_cast<CanvasLayer*>(n)) invalidate_layout(), invalidate_roots();
        // A field leaving the tree takes its text input with it.
        if (text_input_for_.get() == n) update_text_input();
    });
    text_input_hook = [](bool on, Rect2 r) {
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
        if (on) {
            SDL_Rect rect{int(r.position.x), int(r.position.y), int(r.size.x), int(r.size.y)};
            SDL_SetTextInputRect(&rect);
            SDL_StartTextInput();
        } else {
            SDL_StopTextInput();
        }
    };
    cursor_hook = [](CursorShape shape) {
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
        // System cursors are created on first use and kept for the life of the process. The key is
        // the SDL id, not the shape, so Drag, CanDrop and Move share one cursor.
        static std::unordered_map<int, SDL_Cursor*> cursors;
        SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
        switch (shape) {
            case CursorShape::IBeam: id = SDL_SYSTEM_CURSOR_IBEAM; break;
            case CursorShape::PointingHand: id = SDL_SYSTEM_CURSOR_HAND; break;
            case CursorShape::Cross: id = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
            case CursorShape::Wait: id = SDL_SYSTEM_CURSOR_WAIT; break;
            case CursorShape::Busy: id = SDL_SYSTEM_CURSOR_WAITARROW; break;
            case CursorShape::Drag:
            case CursorShape::CanDrop:
            case CursorShape::Move: id = SDL_SYSTEM_CURSOR_SIZEALL; break;
            case CursorShape::Forbidden: id = SDL_SYSTEM_CURSOR_NO; break;
            case CursorShape::HSize: id = SDL_SYSTEM_CURSOR_SIZEWE; break;
            case CursorShape::VSize: id = SDL_SYSTEM_CURSOR_SIZENS; break;
            case CursorShape::Arrow: break;
        }
        SDL_Cursor*& c = cursors[int(id)];
        if (!c) c = SDL_CreateSystemCursor(id);
        if (c) SDL_SetCursor(c);
    };
    get_clipboard = [this]() -> std::string {
        if (SDL_WasInit(SDL_INIT_VIDEO)) {
            // SDL hands over a buffer the caller must release with SDL_free, so the text is copied
            // into a string first.
            char* t = SDL_GetClipboardText();
            std::string s = t ? t : "";
            SDL_free(t);
            return s;
        }
        return clipboard_;
    };
    set_clipboard = [this](const std::string& s) {
        // Without video the text stays in clipboard_, which get_clipboard reads under the same
        // condition, so copy and paste still work within the process.
        if (SDL_WasInit(SDL_INIT_VIDEO))
            SDL_SetClipboardText(s.c_str());
        else
            clipboard_ = s;
    };
}

// The hooks and the removal handler capture this, so they must be gone before the object is.
GuiService::~GuiService() {
    tree_.gui_input_hook = nullptr;
    tree_.text_holds_keys_hook = nullptr;
    tree_.node_added.disconnect(added_conn_);
    tree_.node_removed.disconnect(removed_conn_);
}

GuiService& GuiService::of(SceneTree& tree) { return tree.service<GuiService>(); }

// Gives null for a null node or one outside a tree, so callers must check the result.
GuiService* GuiService::of(const Node* node) {
    if (!node || !node->tree()) return nullptr;
    return &node->tree()->service<GuiService>();
}

// The canvas size is read before any field changes, because update_scale() compares against it to
// decide whether to emit canvas_resized. The setters below follow the same order. A size under one
// pixel is raised to 1 on each axis.
void GuiService::set_viewport_size(glm::vec2 px) {
    if (px == viewport_px_) return;
    const glm::vec2 before = canvas_size();
    viewport_px_ = glm::max(px, glm::vec2(1));
    update_scale(before);
    invalidate_layout();
}

void GuiService::set_ui_scale(float s) {
    const glm::vec2 before = canvas_size();
    scale_factor_ = std::clamp(s, 0.25f, 8.0f);
    update_scale(before);
    invalidate_layout();
}

// A base of zero or less on either axis turns fitting off: update_scale() then keeps fit at 1 and
// only the user's scale factor counts.
void GuiService::set_base_size(glm::vec2 base, BaseFit fit) {
    const glm::vec2 before = canvas_size();
    base_size_ = glm::max(base, glm::vec2(0));
    base_fit_ = fit;
    update_scale(before);
    invalidate_layout();
}

// Takes the smaller of the two axis ratios so the whole base size fits. A 1920x1200 viewport over
// a 1280x720 base gives min(1.5, 1.67) = 1.5, which BaseFit::Shrink caps at 1; a 960x540 viewport
// gives 0.75 in either case. The user's factor is multiplied in afterwards, so it can still
// enlarge a capped fit.
void GuiService::update_scale(glm::vec2 before) {
    float fit = 1.0f;
    if (base_size_.x > 0 && base_size_.y > 0) fit = std::min(viewport_px_.x / base_size_.x, viewport_px_.y / base_size_.y);
    if (base_fit_ == BaseFit::Shrink) fit = std::min(fit, 1.0f);
    ui_scale_ = std::clamp(fit * scale_factor_, 0.1f, 16.0f);
    if (canvas_size() != before) canvas_resized.emit(canvas_size());
}

// Marks the layout stale without doing any of it, so many changes between two ensure_layout()
// calls cost one run. The epoch never goes back, which lets a holder of an older value see that
// something changed.
void GuiService::invalidate_layout() {
    g_layout_dirty = true;
    ++g_epoch;
}
void GuiService::invalidate_roots() { ++g_roots_epoch; }
bool GuiService::in_layout() { return g_in_layout; }
uint64_t GuiService::layout_epoch() { return g_epoch; }

// ---- roots: top-level controls in drawing order ----

const std::vector<GuiService::Root>& GuiService::roots() const {
    // Walked again only when what makes a control a root, or the roots' order, changed: not
    // on every layout change, since the walk goes over every node of the tree.
    if (roots_epoch_ == g_roots_epoch && roots_reorders_ == tree_.reorder_count()) return roots_cache_;
    // Walked into the kept list (a label or text coming and going mid-fight makes nothing).
    std::vector<Root>& out = roots_cache_;
    out.clear();
    int order = 0;
    auto walk = [&](auto& self, Node* n) -> void {
        for (Node* c : n->children()) {
            if (auto* ctl = dynamic_cast<Control*>(c); ctl && !ctl->parent_control()) {
                CanvasLayer* layer = ctl->canvas_layer();
                if (!layer || layer->is_visible()) out.push_back({ctl, layer ? layer->get_layer() : 0, order++, is_popup_open(ctl)});
            }
            self(self, c);
        }
    };
    walk(walk, tree_.root());
    // Open popups come last whatever their layer, then lower layers come before higher ones. The
    // sort is stable, so equal entries stay in tree order: A on layer 0, B on layer 5 and a popup
    // on layer 0 end up as A, B, popup.
    stable_sort_small(out.begin(), out.end(), [](const Root& a, const Root& b) {
        if (a.popup != b.popup) return !a.popup;
        return a.layer < b.layer;
    });
    roots_epoch_ = g_roots_epoch;
    roots_reorders_ = tree_.reorder_count();
    return roots_cache_;
}

// ---- layout ----

void GuiService::layout_once() {
    static ScratchLists<Root> lists;
    auto rs = lists.lease();
    rs->assign(roots().begin(), roots().end());
    for (const Root& r : *rs) {
        Control* c = r.control;
        // Like a hidden layer's controls, a hidden top control is laid out once it is shown.
        if (!c->is_visible()) continue;
        if (c->top_level)
            c->set_rect_from_container(Rect2(c->get_position(), glm::max(c->get_size(), c->get_combined_minimum_size())));
        else
            c->place_by_anchors(canvas_size());
        c->layout_children();
    }
}

void GuiService::ensure_layout() {
    // A wrapped text's height depends on the width it was given, so a pass can change
    // minimum sizes; a few passes settle every screen the game builds.
    for (int pass = 0; pass < 4 && g_layout_dirty; ++pass) {
        // Cleared before the pass, not after it, or a change reported during the pass would be
        // lost. If the fourth pass still sets it, the flag stays up and the next call carries on.
        g_layout_dirty = false;
        g_in_layout = true;
        layout_once();
        g_in_layout = false;
    }
}

// ---- hit testing ----

Control* GuiService::find_at(Control* c, const Xform& parent, glm::vec2 p) const {
    // Skipping the drag preview lets a drop find the control beneath it, since the preview follows
    // the pointer.
    if (!c->is_visible() || c == drag_.preview.get()) return nullptr;
    Xform xf = parent * local_xform(c);
    glm::vec2 lp = xf.inverse(p);
    bool inside = c->has_point(lp);
    if (c->clip_contents && !inside) return nullptr;
    const auto& kids = c->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        auto* child = dynamic_cast<Control*>(*it);
        if (!child || child->top_level) continue;
        if (Control* hit = find_at(child, xf, p)) return hit;
    }
    // An Ignore control is passed through, but its children have already had their chance above.
    if (inside && c->mouse_filter != MouseFilter::Ignore) return c;
    return nullptr;
}

Control* GuiService::control_at(glm::vec2 p) const {
    std::vector<Root> rs = roots();
    for (auto it = rs.rbegin(); it != rs.rend(); ++it)
        if (Control* hit = find_at(it->control, Xform{}, p)) return hit;
    return nullptr;
}

// The reference may outlive the control's stay in the tree; such a control counts as no focus.
Control* GuiService::focus_owner() const {
    Control* f = focus_.get();
    return f && f->is_inside_tree() ? f : nullptr;
}

Control* GuiService::hovered() const { return hover_.get(); }

Control* GuiService::text_field() const {
    Control* f = focus_owner();
    return f && f->wants_text_input() && f->is_visible_in_tree() ? f : nullptr;
}

// focus_ changes before the signals go out, so a handler that asks for the focus owner sees the
// new one. Null clears the focus, and setting the current owner again emits nothing.
void GuiService::set_focus(Control* c) {
    Control* old = focus_owner();
    if (old == c) return;
    focus_ = NodeRef<Control>(c);
    if (old) {
        old->queue_redraw();
        old->focus_exited.emit();
    }
    if (c) {
        c->queue_redraw();
        c->focus_entered.emit();
    }
    update_text_input();
}

// Each visible dialog met overwrites the last one, and the walk follows drawing order, so the one
// left at the end is the one drawn on top.
Control* GuiService::top_modal() const {
    Control* top = nullptr;
    std::function<void(Control*)> walk = [&](Control* c) {
        if (!c->is_visible()) return;
        if (dynamic_cast<ModalDialog*>(c)) top = c;
        for (Node* n : c->children())
            if (auto* cc = dynamic_cast<Control*>(n); cc && !cc->top_level) walk(cc);
    };
    for (const Root& r : roots()) walk(r.control);
    return top;
}

// With a modal dialog up, keys go to the dialog, its descendants, and visible popups with their
// descendants. The popup case matters because a popup opened from a dialog is not necessarily its
// descendant.
bool GuiService::takes_keys(const Control* c, const Control* modal) const {
    if (!modal || !c || c == modal || modal->is_ancestor_of(c)) return true;
    for (const auto& p : popups_)
        if (Control* pop = p.get(); pop && pop->is_visible() && (pop == c || pop->is_ancestor_of(c))) return true;
    return false;
}

// Gathers focusable controls in drawing order, leaving out those a modal dialog shuts off, and
// steps with wrap-around.
void GuiService::focus_next(bool backwards) {
    std::vector<Control*> order;
    const Control* modal = top_modal();
    std::function<void(Control*)> add = [&](Control* c) {
        if (!c->is_visible()) return;
        if (c->focus_mode == FocusMode::All && takes_keys(c, modal)) order.push_back(c);
        for (Node* n : c->children())
            if (auto* cc = dynamic_cast<Control*>(n); cc && !cc->top_level) add(cc);
    };
    for (const Root& r : roots()) add(r.control);
    if (order.empty()) return;
    auto it = std::find(order.begin(), order.end(), focus_owner());
    // When the owner is not in the list, the start value makes the step land on an end: forwards
    // -1 + 1 = 0, the first; backwards 0 - 1 = -1, which wraps to n - 1, the last. The extra + n
    // is needed because % keeps the sign of a negative number.
    int i = it == order.end() ? (backwards ? 0 : -1) : int(it - order.begin());
    int n = int(order.size());
    set_focus(order[size_t(((i + (backwards ? -1 : 1)) % n + n) % n)]);
}

CursorShape GuiService::cursor_shape() const {
    if (drag_.active) return CursorShape::Drag;
    Control* h = hovered();
    return h ? h->mouse_default_cursor_shape : CursorShape::Arrow;
}

// Brings the platform's text input in line with the focused field. Called on focus changes and
// also from frame_step(), since a field can be hidden without any focus change.
void GuiService::update_text_input() {
    // A hidden control keeps no focus, whichever way it or its screen was hidden: a field
    // shown again waits for a press before it takes the keys once more.
    if (Control* f = focus_owner(); f && !f->is_visible_in_tree()) {
        set_focus(nullptr);
        return;  // set_focus came back here
    }
    Control* wants = text_field();
    Control* had = text_input_for_.get();
    // Two nulls are not enough to stop: an id still held means text input was on for a field that
    // is gone, and it must be switched off below.
    if (wants == had && (wants || !text_input_for_.id())) return;
    text_input_for_ = NodeRef<Control>(wants);
    if (wants) {
        InputState::of(tree_).release_keys();
        text_field_focused.emit(wants);
    }
    if (!text_input_hook) return;
    if (wants) {
        Rect2 r = wants->get_global_rect();
        // The hook expects window pixels while the control's rectangle is in canvas units: at
        // scale 2, a field at (100, 50) is reported at (200, 100).
        text_input_hook(true, Rect2(r.position * ui_scale_, r.size * ui_scale_));
    } else {
        text_input_for_.reset();
        text_input_hook(false, {});
    }
}

// ---- input routing ----

bool GuiService::touch_held_in_gui() const {
    for (const auto& [finger, pr] : presses_)
        if (finger >= 0) return true;
    return false;
}

// Offers the event to the target and then its ancestors until one handles it or a Stop filter ends
// the climb. The event's position and movement are rewritten for each control and restored at the
// end, so the caller gets its own values back.
bool GuiService::bubble(Control* target, InputEvent& event, glm::vec2 canvas_pos) {
    // The chain is fixed before delivery and held by references, because a handler may delete or
    // detach controls; each one is checked again when its turn comes.
    std::vector<NodeRef<Control>> chain;
    for (Control* c = target; c; c = c->parent_control()) chain.emplace_back(c);
    glm::vec2* pos = position_of(event);
    glm::vec2 original = pos ? *pos : glm::vec2(0);
    // Movement arrives in window pixels; a control reads it in its own units, like its positions.
    glm::vec2* rel = relative_of(event);
    glm::vec2 original_rel = rel ? *rel : glm::vec2(0);
    // A wheel nobody takes goes on up past a stopping control (the list holding a slider still
    // scrolls), and is spent at the end so it never reaches the world beneath.
    const bool wheel = event.kind == InputEvent::Kind::MouseWheel;
    bool stopped = false;
    for (auto& ref : chain) {
        Control* c = ref.get();
        if (!c || !c->is_inside_tree() || !c->is_visible_in_tree()) break;
        if (c->mouse_filter == MouseFilter::Ignore) continue;
        Xform xf = c->global_xform();
        if (pos) *pos = xf.inverse(canvas_pos);
        // Always computed from the original movement, so the scales do not pile up along the
        // chain. A 30 pixel move at ui_scale_ 2 over a control scaled 1.5 reads as 30 / 3 = 10.
        if (rel) *rel = original_rel / (ui_scale_ * xf.scale);
        set_current_event(&event);
        c->deliver_gui_input(event);
        set_current_event(nullptr);
        if (event.handled) break;
        // The reference is asked again because the control may have been deleted by its own
        // handler, and its filter could not be read then.
        if (ref.get() && c->mouse_filter == MouseFilter::Stop) {
            stopped = true;
            if (wheel) continue;
            event.handled = true;
            break;
        }
    }
    if (stopped) event.handled = true;
    if (pos) *pos = original;
    if (rel) *rel = original_rel;
    return event.handled;
}

// A change of control restarts the tooltip delay, and clearing tooltip_spent_ lets a control that
// was pressed earlier show its tip again.
void GuiService::update_hover(glm::vec2 p) {
    Control* h = control_at(p);
    Control* old = hover_.get();
    if (h == old) return;
    hover_ = NodeRef<Control>(h);
    hover_since_ = time_;
    if (old) old->_notify_hover(false);
    if (h) h->_notify_hover(true);
    hide_tooltip();
    tooltip_spent_.reset();
}

// Forgetting the text matters as much as hiding the panel: frame_step() shows a tip only when the
// text differs from the last one shown.
void GuiService::hide_tooltip() {
    if (Control* tip = tooltip_panel_.get()) tip->hide();
    tooltip_text_.clear();
}

// Works from the newest popup down and stops at the first that contains the point. With a menu and
// its submenu open, a press in the menu closes just the submenu, while a press outside both closes
// both. Each turn that does not return removes an entry, so the loop ends.
void GuiService::close_popups_outside(glm::vec2 p) {
    while (!popups_.empty()) {
        Control* top = popups_.back().get();
        if (!top || !top->is_visible_in_tree()) {
            popups_.pop_back();
            continue;
        }
        if (top->get_global_rect().has_point(p)) return;
        close_popup(top);
    }
}

// Routes one press, release or move for one pointer, with p in canvas units. The control that
// takes a press is remembered and gets the later motion and release wherever the pointer goes.
void GuiService::route_pointer(InputEvent& event, glm::vec2 p, int finger, int button, int action) {
    if (action == PRESS) {
        bool had_popup = false;
        for (auto& r : popups_)
            if (r.get() && r->is_visible_in_tree()) had_popup = true;
        size_t before = popups_.size();
        close_popups_outside(p);
        Control* target = control_at(p);
        if (had_popup && popups_.size() < before) {
            // The press that closes a popup does nothing else, but on the field being typed
            // in (whose edit menu it closes) it still places the caret; anywhere else it
            // takes the keys from the field, as any press outside a field does.
            Control* field = text_field();
            if (!field || !target || !(target == field || field->is_ancestor_of(target))) {
                if (field && (finger < 0 || finger == 0)) set_focus(nullptr);
                event.handled = true;
                return;
            }
        }
        if (finger >= 0) touch_in_gui_ = target != nullptr;
        // A pressed control's tooltip goes, and comes back only once the pointer has left it:
        // the press may open a panel that the tip would lie over.
        hide_tooltip();
        tooltip_spent_ = NodeRef<Control>(hover_.get());
        if (!target) {
            if (finger < 0 || finger == 0) set_focus(nullptr);
            return;
        }
        // A second mouse button pressed while the first is held does not replace the record, so
        // target, start point and button stay those of the first press.
        if (!presses_.count(finger)) {
            Press pr;
            pr.target = NodeRef<Control>(target);
            pr.start = pr.last = p;
            pr.time = time_;
            pr.button = button;
            presses_[finger] = pr;
        }
        // Focus goes to the nearest control in the chain that accepts it, so pressing a plain
        // label inside a focusable panel focuses the panel.
        Control* focusable = target;
        while (focusable && focusable->focus_mode == FocusMode::None) focusable = focusable->parent_control();
        if (focusable) set_focus(focusable);
        // A press on what takes no focus (a dialog's empty area, a dimmer, a button that
        // keeps no focus) still leaves the field: its keys go back to the game.
        else if (text_field() && (finger < 0 || finger == 0)) set_focus(nullptr);
        bubble(target, event, p);
        return;
    }

    auto it = presses_.find(finger);
    if (action == RELEASE) {
        // No control took the press: its release is not theirs either (a joystick finger
        // lifted over a button goes back to the game view that had its press).
        if (it == presses_.end()) return;
        Press pr = it->second;
        // Another mouse button let go during the press: its release still reaches the pressed
        // control, but the record stays until the first button comes up.
        if (pr.button != button && finger < 0) {
            if (Control* t = pr.target.get()) bubble(t, event, p);
            return;
        }
        // Erased before any handler runs, so handlers already see the pointer as up; the copy in
        // pr keeps the target for the delivery below.
        presses_.erase(it);
        if (drag_.active && drag_.finger == finger) {
            finish_drag(p);
            event.handled = true;
            return;
        }
        if (Control* t = pr.target.get()) bubble(t, event, p);
        return;
    }

    // Motion.
    if (it != presses_.end()) {
        Press& pr = it->second;
        pr.last = p;
        // Stays set even if the pointer comes back to its start, so a press that once strayed no
        // longer counts as a long press.
        if (glm::distance(pr.start, p) > LONG_PRESS_SLOP_PX) pr.moved_far = true;
        if (drag_.active && drag_.finger == finger) {
            update_drag(p);
            event.handled = true;
            return;
        }
        if (!drag_.active && pr.button == 1 && glm::distance(pr.start, p) > DRAG_THRESHOLD_PX) {
            try_start_drag(finger, p);
            if (drag_.active) {
                event.handled = true;
                return;
            }
        }
        if (Control* t = pr.target.get()) bubble(t, event, p);
        return;
    }
    // With no press held, mouse motion goes to whatever lies beneath. A finger without a record
    // has its motion left alone, for it went down outside the GUI.
    if (finger < 0)
        if (Control* t = control_at(p)) bubble(t, event, p);
}

// Entry point for events from the tree. An event left with handled unset was not taken by a
// control. Layout is settled first so that hit tests see current rectangles.
void GuiService::input(InputEvent& event) {
    ensure_layout();
    switch (event.kind) {
        case InputEvent::Kind::MouseButton: {
            auto& e = static_cast<MouseButtonEvent&>(event);
            if (e.emulated) {
                // The touch it was made from goes through the GUI itself. SDL sends the copy before the
                // touch, so a press is judged by what the touch will hit, a release by where it went down.
                glm::vec2 p = e.position / ui_scale_;
                if (e.pressed ? control_at(p) != nullptr : touch_held_in_gui() || touch_in_gui_) e.handled = true;
                return;
            }
            glm::vec2 p = e.position / ui_scale_;
            mouse_pos_ = p;
            if (e.pressed) {
                if (!e.double_click && e.button == last_click_button_ && time_ - last_click_time_ <= DOUBLE_CLICK_SECONDS &&
                    glm::distance(p, last_click_pos_) <= DOUBLE_CLICK_SLOP_PX)
                    e.double_click = true;
                // After a double click the stored time is pushed back so a quick third press does
                // not pair with the second: at time 0.4 the gap reads 0.4 + 10 = 10.4 seconds.
                last_click_time_ = e.double_click ? -10.0 : time_;
                last_click_pos_ = p;
                last_click_button_ = e.button;
            }
            route_pointer(event, p, -1, e.button, e.pressed ? PRESS : RELEASE);
            break;
        }
        case InputEvent::Kind::MouseMotion: {
            auto& e = static_cast<MouseMotionEvent&>(event);
            if (e.emulated) {
                if (touch_held_in_gui() || control_at(e.position / ui_scale_)) e.handled = true;
                return;
            }
            glm::vec2 p = e.position / ui_scale_;
            mouse_pos_ = p;
            update_hover(p);
            route_pointer(event, p, -1, 0, MOVE);
            break;
        }
        case InputEvent::Kind::MouseWheel: {
            auto& e = static_cast<MouseWheelEvent&>(event);
            glm::vec2 p = e.position / ui_scale_;
            // The wheel goes to the control under the pointer, even while another control holds a
            // press.
            if (Control* t = control_at(p)) bubble(t, event, p);
            break;
        }
        case InputEvent::Kind::Touch: {
            auto& e = static_cast<TouchEvent&>(event);
            glm::vec2 p = e.position / ui_scale_;
            // A negative index is raised to 0 so a touch cannot be filed under -1, the mouse's
            // key. Touches count as button 1, which lets them start drags and long presses.
            route_pointer(event, p, std::max(0, e.index), 1, e.pressed ? PRESS : RELEASE);
            break;
        }
        case InputEvent::Kind::TouchDrag: {
            auto& e = static_cast<TouchDragEvent&>(event);
            route_pointer(event, e.position / ui_scale_, std::max(0, e.index), 1, MOVE);
            break;
        }
        case InputEvent::Kind::Key:
        case InputEvent::Kind::Text: {
            // A running drag has the first claim on Escape, so one press cancels the drag and
            // leaves popups open.
            if (drag_.active && event.kind == InputEvent::Kind::Key) {
                auto& k = static_cast<KeyEvent&>(event);
                if (k.pressed && k.keycode == SDLK_ESCAPE) {
                    cancel_drag();
                    event.handled = true;
                    return;
                }
            }
            if (event.kind == InputEvent::Kind::Key) {
                // Escape closes the topmost popup first; whoever had the keys keeps them.
                auto& k = static_cast<KeyEvent&>(event);
                if (k.pressed && k.keycode == SDLK_ESCAPE)
                    for (auto it = popups_.rbegin(); it != popups_.rend(); ++it)
                        if (Control* pop = it->get(); pop && pop->is_visible_in_tree()) {
                            close_popup(pop);
                            event.handled = true;
                            return;
                        }
            }
            std::vector<NodeRef<Control>> chain;
            // A control beneath a modal dialog keeps its focus but hears no keys until the dialog goes.
            if (Control* f = focus_owner(); f && takes_keys(f, top_modal()))
                for (Control* c = f; c; c = c->parent_control()) chain.emplace_back(c);
            if (event.kind == InputEvent::Kind::Key) {
                auto& k = static_cast<KeyEvent&>(event);
                if (k.pressed && k.keycode == SDLK_TAB && !k.ctrl && !k.alt) {
                    // Tab walks the focus unless the focused control wants the key itself.
                    for (auto& ref : chain)
                        if (Control* c = ref.get()) {
                            set_current_event(&event);
                            c->deliver_gui_input(event);
                            set_current_event(nullptr);
                            if (event.handled) return;
                        }
                    focus_next(k.shift);
                    event.handled = true;
                    // Returns here because the chain has already been offered this Tab; falling
                    // through would deliver it a second time.
                    return;
                }
            }
            for (auto& ref : chain) {
                Control* c = ref.get();
                if (!c || !c->is_visible_in_tree()) break;
                set_current_event(&event);
                c->deliver_gui_input(event);
                set_current_event(nullptr);
                if (event.handled) break;
            }
            break;
        }
        default: break;
    }
}

// ---- drag and drop ----

void GuiService::try_start_drag(int finger, glm::vec2 p) {
    Press& pr = presses_[finger];
    if (pr.long_fired || pr.drag_tried) return;
    pr.drag_tried = true;
    for (Control* c = pr.target.get(); c; c = c->parent_control()) {
        if (c->mouse_filter == MouseFilter::Ignore) continue;
        // Asked at the point where the press began, not where the pointer is now, so the control
        // offers the item that was grabbed even though the pointer has since crossed the
        // threshold.
        Var data = c->_get_drag_data(c->global_xform().inverse(pr.start));
        if (drag_.active) return;  // the control started it itself with a preview
        if (!data.is_null()) {
            drag_.active = true;
            drag_.data = data;
            drag_.source = NodeRef<Control>(c);
            drag_.finger = finger;
            cancel_press_of(finger);
            drag_started.emit(drag_.data);
            // A preview set from within _get_drag_data was placed before drag_.finger was known,
            // so it is moved to the pointer now.
            update_drag(p);
            return;
        }
        if (c->mouse_filter == MouseFilter::Stop) break;
    }
}

// Starts a drag from code and ties it to the first recorded press, or to the mouse if there is
// none. A running drag is cancelled first and so reports its end. The finger is set before the
// preview, because set_drag_preview() looks up the pointer position through it.
void GuiService::start_drag(Control* source, Var data, std::unique_ptr<Control> preview) {
    if (drag_.active) cancel_drag();
    drag_.active = true;
    drag_.data = std::move(data);
    drag_.source = NodeRef<Control>(source);
    drag_.finger = presses_.empty() ? -1 : presses_.begin()->first;
    cancel_press_of(drag_.finger);
    if (preview) set_drag_preview(std::move(preview));
    drag_started.emit(drag_.data);
}

void GuiService::set_drag_preview(std::unique_ptr<Control> preview) {
    if (!preview) return;
    if (Control* old = drag_.preview.get()) old->queue_free();
    auto* layer = dynamic_cast<CanvasLayer*>(tree_.root()->find_child(DRAG_PREVIEW_LAYER, true));
    if (!layer) layer = tree_.root()->add_child(std::make_unique<CanvasLayer>(DRAG_PREVIEW_LAYER, 100));
    // The position the preview arrives with becomes its offset from the pointer: (-16, -16) with
    // the pointer at (200, 100) puts it at (184, 84).
    drag_.preview_offset = preview->get_position();
    preview->mouse_filter = MouseFilter::Ignore;
    Control* c = layer->add_child(std::move(preview));
    drag_.preview = NodeRef<Control>(c);
    glm::vec2 at = mouse_pos_;
    auto it = presses_.find(drag_.finger);
    if (it != presses_.end()) at = it->second.last;
    c->set_position(at + drag_.preview_offset);
}

// Tells the pressed chain to forget its press but leaves the entry in presses_. Motion and release
// find the drag through that entry; without it the release would return early and the drag would
// not finish.
void GuiService::cancel_press_of(int finger) {
    auto it = presses_.find(finger);
    if (it == presses_.end()) return;
    // The release now ends the drag; the controls under the press must not click on it.
    for (Control* c = it->second.target.get(); c; c = c->parent_control()) c->_press_cancelled();
}

Control* GuiService::drag_preview() const { return drag_.preview.get(); }

void GuiService::update_drag(glm::vec2 p) {
    if (Control* pv = drag_.preview.get()) pv->set_position(p + drag_.preview_offset);
}

// Offers the data to the control under the pointer and then its ancestors, up to the first that
// accepts or has a Stop filter. The data is copied because a drop handler may end the drag and
// reset drag_; end_drag() then finds nothing active and emits no second signal.
void GuiService::finish_drag(glm::vec2 p) {
    bool success = false;
    Var data = drag_.data;
    for (Control* c = control_at(p); c; c = c->parent_control()) {
        if (c->mouse_filter == MouseFilter::Ignore) continue;
        glm::vec2 lp = c->global_xform().inverse(p);
        if (c->_can_drop_data(lp, data)) {
            c->_drop_data(lp, data);
            success = true;
            break;
        }
        if (c->mouse_filter == MouseFilter::Stop) break;
    }
    end_drag(success);
}

void GuiService::end_drag(bool success) {
    if (!drag_.active) return;
    if (Control* pv = drag_.preview.get()) pv->queue_free();
    // Reset before the signal, so a handler sees no drag running and may start a new one.
    drag_ = Drag{};
    drag_ended.emit(success);
}

void GuiService::cancel_drag() {
    if (!drag_.active) return;
    // With the press gone, the later release of that pointer finds no record and is not delivered
    // as a click.
    presses_.erase(drag_.finger);
    end_drag(false);
}

// ---- popups ----

void GuiService::open_popup(Control* popup) {
    if (!popup) return;
    // Removing the popup before adding it again keeps it listed once and makes a reopened one the
    // newest, which is the first to close. Dead references are dropped on the way.
    std::erase_if(popups_, [&](const NodeRef<Control>& r) { return !r.get() || r.get() == popup; });
    popup->top_level = true;
    popup->show();
    popups_.emplace_back(popup);
    invalidate_layout();
    // The cached roots store whether each one is an open popup, so the list must be rebuilt when
    // that changes.
    invalidate_roots();
}

void GuiService::close_popup(Control* popup) {
    std::erase_if(popups_, [&](const NodeRef<Control>& r) { return !r.get() || r.get() == popup; });
    invalidate_roots();
    if (popup) popup->hide();
}

bool GuiService::is_popup_open(const Control* popup) const {
    for (auto& r : popups_)
        if (r.get() == popup) return popup->is_visible();
    return false;
}

// ---- frames ----

void GuiService::frame_step(double delta) {
    time_ += delta;
    // Between frames nothing refers to the atlas but recordings, which redraw when it starts over.
    if (fonts::FontLibrary::instance().page_count() > MAX_ATLAS_PAGES) fonts::FontLibrary::instance().clear_atlas();
    ensure_layout();

    // The pointer may be at rest, so no motion event would report that the hovered control has
    // been hidden.
    if (Control* h = hover_.get(); h && !h->is_visible_in_tree()) {
        hover_.reset();
        h->_notify_hover(false);
    }

    // Long presses: held still long enough, fired once on the nearest control that listens.
    for (auto& [finger, pr] : presses_) {
        if (pr.long_fired || pr.moved_far || drag_.active || pr.button != 1) continue;
        // The small allowance covers rounding in the summed frame times: if the limit were 0.5, a
        // sum of 0.4999999999 would still fire in this frame instead of the next.
        if (time_ - pr.time + 1e-9 < LONG_PRESS_SECONDS) continue;
        // Set before the signal, so the press fires once even when no control listens;
        // try_start_drag() also reads it.
        pr.long_fired = true;
        for (Control* c = pr.target.get(); c; c = c->parent_control())
            if (c->long_pressed.connection_count() > 0) {
                c->long_pressed.emit(c->global_xform().inverse(pr.start));
                break;
            }
    }

    // Tooltips after the pointer rests on a control that has one. A panel that opened over
    // the control since takes the pointer (and the tip) from it.
    Control* h = hover_.get();
    if (h && !h->tooltip_text.empty() && presses_.empty() && !drag_.active && mouse_pos_.x > -1e5f) {
        if (control_at(mouse_pos_) != h) {
            // This restarts the hover time, so the control now found waits the full delay before
            // its own tip shows.
            update_hover(mouse_pos_);
            h = hover_.get();
        }
    }
    if (h && !h->tooltip_text.empty() && presses_.empty() && !drag_.active && time_ - hover_since_ >= TOOLTIP_DELAY_SECONDS &&
        tooltip_text_ != h->tooltip_text && h != tooltip_spent_.get()) {
        auto* tip = static_cast<TooltipPanel*>(tooltip_panel_.get());
        if (!tip) {
            auto* layer = tree_.root()->add_child(std::make_unique<CanvasLayer>("TooltipLayer", 1 << 20));
            tip = layer->add_child(std::make_unique<TooltipPanel>());
            tooltip_panel_ = NodeRef<Control>(tip);
        }
        tip->set_text(h->tooltip_text);
        glm::vec2 size = tip->get_combined_minimum_size();
        glm::vec2 at = mouse_pos_ + glm::vec2(12, 18);
        // Pulled back from the right and bottom edges first, then from the left and top. On a 1280
        // wide canvas with the mouse at 1200, a 200 wide tip moves from 1212 to 1080; one wider
        // than the canvas starts at 0, so its beginning stays readable.
        at = glm::min(at, canvas_size() - size);
        tip->set_position(glm::max(at, glm::vec2(0)));
        tip->set_size(size);
        tip->show();
        tooltip_text_ = h->tooltip_text;
    }
    update_text_input();

    if (CursorShape shape = cursor_shape(); shape != cursor_shown_) {
        cursor_shown_ = shape;
        if (cursor_hook) cursor_hook(shape);
    }
}

// ---- drawing ----

void GuiService::draw_control(Control* c, const Xform& parent, const Rect2& clip, Color mod, DrawList& out) {
    if (!c->is_visible()) return;
    Xform xf = parent * local_xform(c);
    // modulate passes to the children and self_modulate does not: with an alpha of 0.5 in each,
    // the control draws at 0.25 and its children start from 0.5.
    Color inherited = mod * c->modulate;
    Color self = inherited * c->self_modulate;
    Rect2 own_clip = clip;
    if (c->clip_contents) own_clip = clip.intersection(xf.apply(Rect2({0, 0}, c->get_size())));
    // Text is rasterised at the size it is drawn; a control stretched unevenly takes the mean.
    const Canvas& cv = c->canvas(0.5f * (std::abs(xf.scale.x) + std::abs(xf.scale.y)));
    // Only the control's own parts are skipped here; its children are still visited, since
    // self_modulate may hide a control without hiding them.
    if (!cv.empty() && self.a > 0 && own_clip.has_area()) {
        // One control's parts are done before its children draw, so one pair of lists serves all.
        static std::vector<Vertex> verts;
        static std::vector<uint32_t> idx;
        for (const Canvas::Part& part : cv.parts) {
            // Each part is re-indexed against its own vertex span.
            uint32_t lo = UINT32_MAX, hi = 0;
            for (uint32_t i = part.first_index; i < part.first_index + part.index_count; ++i)
                lo = std::min(lo, cv.indices[i]), hi = std::max(hi, cv.indices[i]);
            if (lo > hi) continue;
            verts.assign(cv.vertices.begin() + lo, cv.vertices.begin() + hi + 1);
            for (Vertex& v : verts) {
                v.pos = xf.apply(v.pos);
                v.color *= self;
            }
            if (part.glyphs) {
                // Each glyph's quad moves onto whole screen pixels, so its texels meet pixels one to one.
                for (size_t q = 0; q + 4 <= verts.size(); q += 4) {
                    // The whole quad moves by its first corner's rounding, which keeps its size:
                    // corners at 10.3 and 18.3 go to 10 and 18. It has to come after the
                    // transform, when positions are in screen pixels.
                    const glm::vec2 shift = glm::round(verts[q].pos) - verts[q].pos;
                    for (size_t i = q; i < q + 4; ++i) verts[i].pos += shift;
                }
            }
            idx.assign(cv.indices.begin() + part.first_index, cv.indices.begin() + part.first_index + part.index_count);
            for (uint32_t& i : idx) i -= lo;
            out.add(verts.data(), verts.size(), idx.data(), idx.size(), part.texture, own_clip);
            if (part.keep && std::find(out.textures.begin(), out.textures.end(), part.keep) == out.textures.end())
                out.textures.push_back(part.keep);
        }
    }
    for (Node* n : c->children()) {
        auto* child = dynamic_cast<Control*>(n);
        // A top_level child is left out here because its place is in roots(); drawing it here too
        // would paint it twice and clip it to this parent.
        if (child && !child->top_level) draw_control(child, xf, own_clip, inherited, out);
    }
}

// Rebuilds the list from nothing. The starting transform turns canvas units into window pixels,
// and the starting clip is the whole viewport in those pixels.
void GuiService::build_draw_list(DrawList& out) {
    ensure_layout();
    out.clear();
    Rect2 full({0, 0}, viewport_px_);
    Xform base;
    base.scale = glm::vec2(ui_scale_);
    static ScratchLists<Root> lists;
    auto rs = lists.lease();
    rs->assign(roots().begin(), roots().end());
    for (const Root& r : *rs) draw_control(r.control, base, full, Color(1), out);
}

}  // namespace eng::ui
