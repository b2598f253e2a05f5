#pragma once
// PopupMenu: a list of items with ids shown above everything until an item is
// chosen or a press lands outside it. OptionButton picks one of its items
// through one; MenuButton opens its own.

#include <string>
#include <vector>

#include "engine/ui/button.h"

namespace eng::ui {

class PopupMenu : public Control {
public:
    explicit PopupMenu(std::string name = {});
    const char* kind() const override { return "PopupMenu"; }

    /// Adds an item; an id of -1 takes the item's index.
    void add_item(std::string text, int id = -1);
    void add_separator();
    void clear();
    int get_item_count() const { return int(items_.size()); }
    std::string get_item_text(int index) const;
    int get_item_id(int index) const;
    int get_item_index(int id) const;
    void set_item_text(int index, std::string text);
    void set_item_disabled(int index, bool disabled);
    bool is_item_disabled(int index) const;

    /// Shows the menu with its top-left at a canvas point (kept inside the window).
    void popup(glm::vec2 at);
    /// Shows the menu under a control, at least as wide as it.
    void popup_under(const Control* anchor);
    void close();
    bool is_open() const;

    Signal<int> id_pressed;
    Signal<int> index_pressed;
    Signal<> about_to_popup;
    Signal<> popup_hide;

    /// The item under a local point (-1 for none, a separator or a disabled item).
    int item_at(glm::vec2 local) const;
    /// A chosen item, as a click on it would choose it.
    void activate_item(int index);
    glm::vec2 _get_minimum_size() const override;

protected:
    void _gui_input(InputEvent& e) override;
    void _draw(Canvas& c) override;

private:
    struct Item {
        std::string text;
        int id;
        bool disabled = false;
        bool separator = false;
    };
    float item_height(const Item& it) const;
    Rect2 item_rect(int index) const;

    std::vector<Item> items_;
    int hover_ = -1;
    float min_width_ = 0;
};

/// A button that opens a PopupMenu of its own.
class MenuButton : public Button {
public:
    explicit MenuButton(std::string name = {}, std::string text = {});
    const char* kind() const override { return "MenuButton"; }
    PopupMenu* get_popup() const { return popup_; }
    Signal<> about_to_popup;

protected:
    void _pressed() override;

private:
    PopupMenu* popup_;
};

/// A button that shows its selected item and lets the player pick another.
class OptionButton : public Button {
public:
    explicit OptionButton(std::string name = {});
    const char* kind() const override { return "OptionButton"; }
    void add_item(std::string text, int id = -1);
    void clear();
    int get_item_count() const { return popup_->get_item_count(); }
    std::string get_item_text(int index) const { return popup_->get_item_text(index); }
    int get_item_id(int index) const { return popup_->get_item_id(index); }
    void set_item_disabled(int index, bool disabled) { popup_->set_item_disabled(index, disabled); }
    /// Selects an item without a signal.
    void select(int index);
    int get_selected() const { return selected_; }
    int get_selected_id() const { return selected_ >= 0 ? popup_->get_item_id(selected_) : -1; }
    PopupMenu* get_popup() const { return popup_; }
    /// The player picked an item (by index).
    Signal<int> item_selected;
    glm::vec2 _get_minimum_size() const override;

protected:
    void _pressed() override;
    void _draw(Canvas& c) override;

private:
    PopupMenu* popup_;
    int selected_ = -1;
};

}  // namespace eng::ui
