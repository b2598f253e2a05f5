#pragma once
// Containers: controls that place their children themselves. Children are
// given rects from their minimum sizes and size flags; a container's own
// minimum size follows from its children's.

#include "engine/core/scratch_lists.h"
#include "engine/ui/control.h"

namespace eng::ui {

/// Base of every container: lays its visible children out whenever the layout runs.
class Container : public Control {
public:
    explicit Container(std::string name = {});
    const char* kind() const override { return "Container"; }
    bool is_container() const override { return true; }
    void layout_children() override;
    /// Places a child in a rect, honouring its size flags (fill, or shrink to begin, centre or end).
    void fit_child_in_rect(Control* child, const Rect2& rect);
    /// The children that take part in layout: visible controls that are not top-level. The
    /// list is borrowed: keep it in a local for the length of the pass.
    ScratchLists<Control*>::Lease layout_children_list() const;

protected:
    /// Gives every child its rect; the default fills the whole container.
    virtual void sort_children();
};

enum class BoxAlignment { Begin, Center, End };

/// A row or a column with `separation` pixels between children; EXPAND children share the free space
/// by their stretch ratios.
class BoxContainer : public Container {
public:
    BoxContainer(std::string name, bool vertical);
    const char* kind() const override { return vertical_ ? "VBoxContainer" : "HBoxContainer"; }
    BoxAlignment alignment = BoxAlignment::Begin;
    bool is_vertical() const { return vertical_; }
    /// Shorthand for the "separation" constant.
    void set_separation(int px) { add_theme_constant_override("separation", px); }
    glm::vec2 _get_minimum_size() const override;

protected:
    void sort_children() override;
    const char* theme_kind() const override { return "BoxContainer"; }

private:
    bool vertical_;
};

class VBoxContainer : public BoxContainer {
public:
    explicit VBoxContainer(std::string name = {}) : BoxContainer(std::move(name), true) {}
};

class HBoxContainer : public BoxContainer {
public:
    explicit HBoxContainer(std::string name = {}) : BoxContainer(std::move(name), false) {}
};

/// A grid filled row by row, `columns` wide; "h_separation" and "v_separation" between cells.
class GridContainer : public Container {
public:
    explicit GridContainer(std::string name = {}, int columns = 1);
    const char* kind() const override { return "GridContainer"; }
    void set_columns(int n);
    int get_columns() const { return columns_; }
    glm::vec2 _get_minimum_size() const override;

protected:
    void sort_children() override;

private:
    int columns_;
};

/// Keeps "margin_left", "margin_top", "margin_right" and "margin_bottom" pixels free around its children.
class MarginContainer : public Container {
public:
    explicit MarginContainer(std::string name = {});
    const char* kind() const override { return "MarginContainer"; }
    void set_margins(int left, int top, int right, int bottom);
    void set_margin_all(int m) { set_margins(m, m, m, m); }
    glm::vec2 _get_minimum_size() const override;

protected:
    void sort_children() override;
};

/// Centres its children at their minimum sizes.
class CenterContainer : public Container {
public:
    explicit CenterContainer(std::string name = {});
    const char* kind() const override { return "CenterContainer"; }
    bool use_top_left = false;  ///< centre on the top-left corner instead
    glm::vec2 _get_minimum_size() const override;

protected:
    void sort_children() override;
};

/// Draws the "panel" style box and keeps its content margins around the children.
class PanelContainer : public Container {
public:
    explicit PanelContainer(std::string name = {});
    const char* kind() const override { return "PanelContainer"; }
    glm::vec2 _get_minimum_size() const override;

protected:
    void sort_children() override;
    void _draw(Canvas& c) override;
};

/// A plain control that draws the "panel" style box.
class Panel : public Control {
public:
    explicit Panel(std::string name = {}) : Control(std::move(name)) {}
    const char* kind() const override { return "Panel"; }

protected:
    void _draw(Canvas& c) override;
};

/// A line across a column (HSeparator) or a row (VSeparator); its thickness is the "separation" constant.
class Separator : public Control {
public:
    Separator(std::string name, bool vertical);
    const char* kind() const override { return vertical_ ? "VSeparator" : "HSeparator"; }
    glm::vec2 _get_minimum_size() const override;

protected:
    void _draw(Canvas& c) override;

private:
    bool vertical_;
};

class HSeparator : public Separator {
public:
    explicit HSeparator(std::string name = {}) : Separator(std::move(name), false) {}
};

class VSeparator : public Separator {
public:
    explicit VSeparator(std::string name = {}) : Separator(std::move(name), true) {}
};

/// An empty control that takes the free space of a box (a "flexible space").
std::unique_ptr<Control> make_spacer(bool horizontal, std::string name = "Spacer");
/// An empty control of a fixed size (a gap in a box).
std::unique_ptr<Control> make_gap(glm::vec2 size, std::string name = "Gap");

}  // namespace eng::ui
