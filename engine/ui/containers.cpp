/*
 * Computes minimum sizes from the children upwards, then hands out rects from the parent
 * downwards. A container's _get_minimum_size asks its children for theirs; layout_children runs
 * sort_children to place the direct children and only then descends, since a nested container
 * divides the size it was just given. Apart from CenterContainer, the containers place children
 * through fit_child_in_rect, which applies the size flags and never gives less than the minimum.
 * Child lists and line sizes are leased from shared scratch lists, so a lease has to stay in a
 * local while its list is in use.
 */
#include "engine/ui/containers.h"

#include <cmath>

namespace eng::ui {

// ---- Container ----

Container::Container(std::string name) : Control(std::move(name)) { mouse_filter = MouseFilter::Pass; }

namespace {
// Layout runs every frame and containers nest, so their child lists are borrowed, not made.
ScratchLists<Control*> g_child_lists;
}  // namespace

// A child that is hidden, top-level or not a Control is left out of both measuring and placing, so
// it takes no room and adds no separation: with the middle one of three buttons hidden, a row
// counts two children and one gap. The leased list has to arrive empty, as this only appends.
ScratchLists<Control*>::Lease Container::layout_children_list() const {
    auto out = g_child_lists.lease();
    for (Node* n : children())
        if (auto* c = dynamic_cast<Control*>(n); c && !c->top_level && c->is_visible()) out->push_back(c);
    return out;
}

// Solves each axis on its own from the child's flags. With a minimum of 41 in an extent of 100,
// fill covers 0 to 100, shrink-centre starts at floor(59 * 0.5) = 29 and shrink-end at 59.
void Container::fit_child_in_rect(Control* child, const Rect2& rect) {
    glm::vec2 min = child->get_combined_minimum_size();
    Rect2 r = rect;
    auto axis = [](int flags, float pos, float extent, float need, float& out_pos, float& out_extent) {
        if (flags & SIZE_FILL) {
            out_pos = pos, out_extent = extent;
            return;
        }
        out_extent = std::min(need, extent);
        if (flags & SIZE_SHRINK_CENTER)
            out_pos = pos + std::floor((extent - out_extent) * 0.5f);
        else if (flags & SIZE_SHRINK_END)
            out_pos = pos + extent - out_extent;
        else
            out_pos = pos;
    };
    axis(child->get_h_size_flags(), rect.position.x, rect.size.x, min.x, r.position.x, r.size.x);
    axis(child->get_v_size_flags(), rect.position.y, rect.size.y, min.y, r.position.y, r.size.y);
    // Raised only after the positions are set, so a child too big for its rect starts at the left
    // or top edge and sticks out at the right or bottom. A minimum of 50 in an extent of 30 counts
    // as 30 for the position and becomes 50 again here.
    r.size = glm::max(r.size, min);
    child->set_rect_from_container(r);
}

void Container::sort_children() {
    auto kids = layout_children_list();
    for (Control* c : *kids) fit_child_in_rect(c, Rect2({0, 0}, get_size()));
}

void Container::layout_children() {
    sort_children();
    for (Node* n : children())
        if (auto* c = dynamic_cast<Control*>(n); c && !c->top_level) {
            // Hidden children keep their place in the tree but need no layout until shown.
            if (c->is_visible()) c->layout_children();
        }
}

// ---- BoxContainer ----

BoxContainer::BoxContainer(std::string name, bool vertical) : Container(std::move(name)), vertical_(vertical) {}

// Minimums add up along the box, while across it the largest one counts. Children 20, 30 and 10
// wide in a row with a separation of 4 need 60 + 2 * 4 = 68.
glm::vec2 BoxContainer::_get_minimum_size() const {
    int sep = get_theme_constant("separation");
    glm::vec2 m(0);
    int n = 0;
    auto kids = layout_children_list();
    for (Control* c : *kids) {
        glm::vec2 cm = c->get_combined_minimum_size();
        if (vertical_) {
            m.y += cm.y;
            m.x = std::max(m.x, cm.x);
        } else {
            m.x += cm.x;
            m.y = std::max(m.y, cm.y);
        }
        ++n;
    }
    if (n > 1) (vertical_ ? m.y : m.x) += float(sep * (n - 1));
    return m;
}

void BoxContainer::sort_children() {
    auto kid_list = layout_children_list();
    const std::vector<Control*>& kids = *kid_list;
    // Also keeps the unsigned kids.size() - 1 below from wrapping round.
    if (kids.empty()) return;
    const int sep = get_theme_constant("separation");
    const float along = vertical_ ? get_size().y : get_size().x;
    const float cross = vertical_ ? get_size().x : get_size().y;

    // One child's place in the sharing. `final` starts as the minimum, so it is already right for
    // a child that does not expand; `fixed` on an expanding child means that its share was too
    // small and it has left the sharing.
    struct Slot {
        Control* c;
        float min;
        float final;
        bool expand;
        bool fixed;
        float ratio;
    };
    static ScratchLists<Slot> slot_lists;
    auto slot_list = slot_lists.lease();
    std::vector<Slot>& slots = *slot_list;
    float total_min = float(sep) * float(kids.size() - 1);
    bool any_expand = false;
    for (Control* c : kids) {
        glm::vec2 cm = c->get_combined_minimum_size();
        float mn = vertical_ ? cm.y : cm.x;
        bool ex = ((vertical_ ? c->get_v_size_flags() : c->get_h_size_flags()) & SIZE_EXPAND) != 0;
        slots.push_back({c, mn, mn, ex, !ex, std::max(0.0f, c->size_flags_stretch_ratio)});
        total_min += mn;
        any_expand |= ex;
    }

    // Share the free space among the expanding children by ratio; a child whose share would be
    // below its minimum keeps its minimum and leaves the sharing.
    if (any_expand) {
        float avail = along - float(sep) * float(kids.size() - 1);
        for (auto& s : slots)
            if (!s.expand) avail -= s.min;
        bool changed = true;
        // Another pass only follows if a child was newly fixed, so the loop must end. For 100
        // pixels without separation, equal ratios and minimums of 70 and 10, the first pass offers
        // 50 each and fixes the first child at 70; the second pass offers the other the remaining
        // 30.
        while (changed) {
            changed = false;
            float ratio_sum = 0, pool = avail;
            for (auto& s : slots)
                if (s.expand && !s.fixed) ratio_sum += s.ratio;
            for (auto& s : slots)
                if (s.expand && s.fixed) pool -= s.final;
            // Either all expanding children are fixed or the others have a ratio of 0. They keep
            // their minimums, and the division by ratio_sum is avoided.
            if (ratio_sum <= 0) break;
            for (auto& s : slots) {
                if (!s.expand || s.fixed) continue;
                float share = pool * s.ratio / ratio_sum;
                if (share < s.min) {
                    s.fixed = true;
                    s.final = s.min;
                    changed = true;
                }
            }
            if (!changed) {
                // Integer sizes, with the rounding remainder going to the last expanding child.
                float used = 0;
                Slot* last = nullptr;
                for (auto& s : slots) {
                    if (!s.expand || s.fixed) continue;
                    s.final = std::floor(pool * s.ratio / ratio_sum);
                    used += s.final;
                    last = &s;
                }
                // Three equal shares of 100 are floored to 33 each, which uses 99, so the last
                // child becomes 34.
                if (last) last->final += std::max(0.0f, pool - used);
            }
        }
    }

    float pos = 0;
    // Alignment applies only when no child expands. A box 100 long whose children and separations
    // use 60 then starts them at 20 for centre and at 40 for end.
    if (!any_expand) {
        float free = along - total_min;
        if (alignment == BoxAlignment::Center) pos = std::floor(free * 0.5f);
        if (alignment == BoxAlignment::End) pos = free;
    }
    for (auto& s : slots) {
        // The child is offered the full size across the box; its flags for that axis, such as
        // shrink, take effect inside fit_child_in_rect.
        Rect2 r = vertical_ ? Rect2(0, pos, cross, s.final) : Rect2(pos, 0, s.final, cross);
        fit_child_in_rect(s.c, r);
        pos += s.final + float(sep);
    }
}

// ---- GridContainer ----

GridContainer::GridContainer(std::string name, int columns) : Container(std::move(name)), columns_(std::max(1, columns)) {}

// At least one column is kept, here and in the constructor, because GridSizes and sort_children
// divide by this number.
void GridContainer::set_columns(int n) {
    columns_ = std::max(1, n);
    update_minimum_size();
}

namespace {

// Line sizes and flags a layout borrows; a grid inside a grid gets lists of its own.
ScratchLists<float> g_line_sizes;
ScratchLists<bool> g_line_flags;

/// The widest child of each column and the tallest of each row, and which lines expand.
struct GridSizes {
    // The leases last as long as the GridSizes object, so references to its lists must not outlive
    // it.
    ScratchLists<float>::Lease cols = g_line_sizes.lease(), rows = g_line_sizes.lease();
    ScratchLists<bool>::Lease col_expand = g_line_flags.lease(), row_expand = g_line_flags.lease();

    // The row count is rounded up: 5 children in 3 columns make (5 + 3 - 1) / 3 = 2 rows. Columns
    // that no child reaches are not created, so 2 children in 3 columns are measured as 2 columns
    // with one separation between them.
    GridSizes(const std::vector<Control*>& kids, int columns) {
        int nrows = int((kids.size() + size_t(columns) - 1) / size_t(columns));
        int ncols = std::min<int>(columns, int(kids.size()));
        cols->assign(size_t(ncols), 0);
        rows->assign(size_t(nrows), 0);
        col_expand->assign(size_t(ncols), false);
        row_expand->assign(size_t(nrows), false);
        for (size_t i = 0; i < kids.size(); ++i) {
            size_t c = i % size_t(columns), r = i / size_t(columns);
            glm::vec2 m = kids[i]->get_combined_minimum_size();
            (*cols)[c] = std::max((*cols)[c], m.x);
            (*rows)[r] = std::max((*rows)[r], m.y);
            if (kids[i]->get_h_size_flags() & SIZE_EXPAND) (*col_expand)[c] = true;
            if (kids[i]->get_v_size_flags() & SIZE_EXPAND) (*row_expand)[r] = true;
        }
    }
};

// Turns the minimums in `sizes` into final sizes, in place. With a total of 200, a separation of
// 10 and minimums of 50 (not expanding), 90 and 30, the pool is 200 - 20 - 50 = 130. A share of 65
// is too small for the 90, so that line is fixed and the last one gets 40. Shares are equal, with
// no stretch ratios, and pixels lost to rounding down are not handed out.
void spread(std::vector<float>& sizes, const std::vector<bool>& expand, float total, float sep) {
    float used = sep * float(std::max<size_t>(sizes.size(), 1) - 1);
    int n = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        if (expand[i])
            ++n;
        else
            used += sizes[i];
    }
    if (n == 0) return;
    // Expanding lines share what the fixed lines leave, but none drops below its own minimum.
    float pool = total - used;
    const auto fixed_lease = g_line_flags.lease();
    std::vector<bool>& fixed = *fixed_lease;
    fixed.assign(sizes.size(), false);
    bool changed = true;
    while (changed) {
        changed = false;
        int m = 0;
        float p = pool;
        for (size_t i = 0; i < sizes.size(); ++i)
            if (expand[i]) {
                if (fixed[i])
                    p -= sizes[i];
                else
                    ++m;
            }
        // All expanding lines are fixed at their minimums, which `sizes` still holds, and there is
        // nobody left to divide among.
        if (m == 0) return;
        float share = std::floor(p / float(m));
        for (size_t i = 0; i < sizes.size(); ++i)
            if (expand[i] && !fixed[i] && sizes[i] > share) fixed[i] = true, changed = true;
        // Shares are written only in the pass that fixes no further line; until then `sizes` must
        // keep the minimums that the test above compares with.
        if (!changed)
            for (size_t i = 0; i < sizes.size(); ++i)
                if (expand[i] && !fixed[i]) sizes[i] = share;
    }
}

}  // namespace

glm::vec2 GridContainer::_get_minimum_size() const {
    auto kid_list = layout_children_list();
    const std::vector<Control*>& kids = *kid_list;
    // With no children the line counts would be 0 and the size() - 1 below would wrap round.
    if (kids.empty()) return {0, 0};
    const GridSizes g(kids, columns_);
    float hs = float(get_theme_constant("h_separation")), vs = float(get_theme_constant("v_separation"));
    glm::vec2 m(0);
    for (float c : *g.cols) m.x += c;
    for (float r : *g.rows) m.y += r;
    m.x += hs * float(g.cols->size() - 1);
    m.y += vs * float(g.rows->size() - 1);
    return m;
}

void GridContainer::sort_children() {
    auto kid_list = layout_children_list();
    const std::vector<Control*>& kids = *kid_list;
    if (kids.empty()) return;
    const GridSizes g(kids, columns_);
    std::vector<float>& cols = *g.cols;
    std::vector<float>& rows = *g.rows;
    float hs = float(get_theme_constant("h_separation")), vs = float(get_theme_constant("v_separation"));
    spread(cols, *g.col_expand, get_size().x, hs);
    spread(rows, *g.row_expand, get_size().y, vs);
    // Each line's start, in place of its size's running sum.
    const auto xs_lease = g_line_sizes.lease(), ys_lease = g_line_sizes.lease();
    std::vector<float>& xs = *xs_lease;
    std::vector<float>& ys = *ys_lease;
    xs.resize(cols.size());
    ys.resize(rows.size());
    float acc = 0;
    // Needs the sizes after spread has run. Columns 40 and 60 wide with a separation of 4 start at
    // 0 and 44.
    for (size_t i = 0; i < cols.size(); ++i) xs[i] = acc, acc += cols[i] + hs;
    acc = 0;
    for (size_t i = 0; i < rows.size(); ++i) ys[i] = acc, acc += rows[i] + vs;
    for (size_t i = 0; i < kids.size(); ++i) {
        size_t c = i % size_t(columns_), r = i / size_t(columns_);
        fit_child_in_rect(kids[i], Rect2(xs[c], ys[r], cols[c], rows[r]));
    }
}

// ---- MarginContainer ----

MarginContainer::MarginContainer(std::string name) : Container(std::move(name)) {}

// Each override reports a change of the minimum size by itself, so one call emits
// minimum_size_changed four times.
void MarginContainer::set_margins(int l, int t, int r, int b) {
    add_theme_constant_override("margin_left", l);
    add_theme_constant_override("margin_top", t);
    add_theme_constant_override("margin_right", r);
    add_theme_constant_override("margin_bottom", b);
}

// The children all share one area, so the largest minimum in each direction counts, not their sum.
glm::vec2 MarginContainer::_get_minimum_size() const {
    glm::vec2 m(0);
    auto kids = layout_children_list();
    for (Control* c : *kids) m = glm::max(m, c->get_combined_minimum_size());
    m.x += float(get_theme_constant("margin_left") + get_theme_constant("margin_right"));
    m.y += float(get_theme_constant("margin_top") + get_theme_constant("margin_bottom"));
    return m;
}

void MarginContainer::sort_children() {
    float l = float(get_theme_constant("margin_left")), t = float(get_theme_constant("margin_top"));
    float r = float(get_theme_constant("margin_right")), b = float(get_theme_constant("margin_bottom"));
    // Margins wider than the container leave an empty rect instead of a negative one;
    // fit_child_in_rect still gives the children their minimum sizes there.
    Rect2 inner(l, t, std::max(0.0f, get_size().x - l - r), std::max(0.0f, get_size().y - t - b));
    auto kids = layout_children_list();
    for (Control* c : *kids) fit_child_in_rect(c, inner);
}

// ---- CenterContainer ----

CenterContainer::CenterContainer(std::string name) : Container(std::move(name)) {}

glm::vec2 CenterContainer::_get_minimum_size() const {
    glm::vec2 m(0);
    auto kids = layout_children_list();
    for (Control* c : *kids) m = glm::max(m, c->get_combined_minimum_size());
    return m;
}

void CenterContainer::sort_children() {
    auto kids = layout_children_list();
    for (Control* c : *kids) {
        glm::vec2 m = c->get_combined_minimum_size();
        // Size flags play no part here, as the child gets exactly its minimum. In a width of 100,
        // a child 41 wide starts at floor(29.5) = 29, on a whole pixel. With use_top_left the
        // container's size is ignored and the child's centre lies on the container's origin.
        glm::vec2 at = use_top_left ? -m * 0.5f : glm::floor((get_size() - m) * 0.5f);
        c->set_rect_from_container(Rect2(at, m));
    }
}

// ---- PanelContainer / Panel ----

PanelContainer::PanelContainer(std::string name) : Container(std::move(name)) {}

glm::vec2 PanelContainer::_get_minimum_size() const {
    glm::vec2 m(0);
    auto kids = layout_children_list();
    for (Control* c : *kids) m = glm::max(m, c->get_combined_minimum_size());
    // The style can be null, for instance through an override set to null; the panel then adds no
    // margins.
    if (StyleBoxPtr s = get_theme_stylebox("panel")) m += s->minimum_size();
    return m;
}

void PanelContainer::sort_children() {
    Rect2 r({0, 0}, get_size());
    // The room taken off here has to agree with what the style box added in _get_minimum_size, or
    // children would no longer fit at the panel's minimum size.
    if (StyleBoxPtr s = get_theme_stylebox("panel")) r = s->content_rect(r);
    auto kids = layout_children_list();
    for (Control* c : *kids) fit_child_in_rect(c, r);
}

void PanelContainer::_draw(Canvas& c) {
    if (StyleBoxPtr s = get_theme_stylebox("panel")) s->draw(c, Rect2({0, 0}, get_size()));
}

void Panel::_draw(Canvas& c) {
    if (StyleBoxPtr s = get_theme_stylebox("panel")) s->draw(c, Rect2({0, 0}, get_size()));
}

// ---- Separator ----

Separator::Separator(std::string name, bool vertical) : Control(std::move(name)), vertical_(vertical) {
    mouse_filter = MouseFilter::Ignore;
}

// Asks only for the thickness. The length is left at 0 and comes from the rect the parent gives.
glm::vec2 Separator::_get_minimum_size() const {
    float t = float(get_theme_constant("separation"));
    return vertical_ ? glm::vec2(t, 0) : glm::vec2(0, t);
}

void Separator::_draw(Canvas& c) {
    StyleBoxPtr s = get_theme_stylebox("separator");
    glm::vec2 sz = get_size();
    // The style box gets a rect one pixel thick in the middle of the reserved room: a thickness of
    // 9 puts it at floor(4.5) = 4, with 4 pixels free on either side.
    Rect2 line = vertical_ ? Rect2(std::floor(sz.x * 0.5f), 0, 1, sz.y) : Rect2(0, std::floor(sz.y * 0.5f), sz.x, 1);
    if (s) s->draw(c, line);
}

// `horizontal` has to match the box's direction, because a BoxContainer looks at the expand flag
// of its own axis only. Several spacers in one box split the free space by their stretch ratios,
// like other expanding children.
std::unique_ptr<Control> make_spacer(bool horizontal, std::string name) {
    auto c = std::make_unique<Control>(std::move(name));
    c->mouse_filter = MouseFilter::Ignore;
    if (horizontal)
        c->set_h_size_flags(SIZE_EXPAND_FILL);
    else
        c->set_v_size_flags(SIZE_EXPAND_FILL);
    return c;
}

// The size is set as a custom minimum, below which fit_child_in_rect does not go, so a crowded box
// cannot squeeze the gap.
std::unique_ptr<Control> make_gap(glm::vec2 size, std::string name) {
    auto c = std::make_unique<Control>(std::move(name));
    c->mouse_filter = MouseFilter::Ignore;
    c->set_custom_minimum_size(size);
    return c;
}

}  // namespace eng::ui
