/*
 * Lays out, draws and opens a column of items, and gives two kinds of button a menu of their own.
 * Drawing and hit testing both take their rows from item_rect, so a click lands on the row that
 * was drawn. A release on an enabled row goes through activate_item, which closes the menu before
 * it emits the id and then the index; OptionButton listens to the index to change its selection.
 * The menu takes its size from the minimum size each time it opens.
 */
#include "engine/ui/popup_menu.h"

#include <cmath>

#include "engine/ui/gui.h"

namespace eng::ui {

PopupMenu::PopupMenu(std::string name) : Control(std::move(name)) {
    top_level = true;
    mouse_filter = MouseFilter::Stop;
    set_visible(false);
    // Tied to the visibility rather than to close(), so popup_hide goes out however the menu gets
    // hidden, and the next opening starts with no row lit.
    visibility_changed.connect([this] {
        if (!is_visible()) {
            hover_ = -1;
            popup_hide.emit();
        }
    });
}

void PopupMenu::add_item(std::string text, int id) {
    // The size is read before the item goes in, so a third entry added without an id gets id 2.
    // Separators count towards that index.
    items_.push_back({std::move(text), id < 0 ? int(items_.size()) : id});
    update_minimum_size();
}

void PopupMenu::add_separator() {
    // Marked disabled as well as separator, with id -1, so is_item_disabled() is true for it.
    items_.push_back({"", -1, true, true});
    update_minimum_size();
}

void PopupMenu::clear() {
    items_.clear();
    update_minimum_size();
}

std::string PopupMenu::get_item_text(int i) const { return i >= 0 && i < int(items_.size()) ? items_[size_t(i)].text : ""; }
int PopupMenu::get_item_id(int i) const { return i >= 0 && i < int(items_.size()) ? items_[size_t(i)].id : -1; }
// Skips separators, so looking up -1 does not find one. Of items sharing an id, the first is
// returned.
int PopupMenu::get_item_index(int id) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (!items_[i].separator && items_[i].id == id) return int(i);
    return -1;
}
void PopupMenu::set_item_text(int i, std::string text) {
    if (i < 0 || i >= int(items_.size())) return;
    items_[size_t(i)].text = std::move(text);
    update_minimum_size();
}
void PopupMenu::set_item_disabled(int i, bool d) {
    if (i < 0 || i >= int(items_.size())) return;
    items_[size_t(i)].disabled = d;
    queue_redraw();
}
bool PopupMenu::is_item_disabled(int i) const { return i >= 0 && i < int(items_.size()) && items_[size_t(i)].disabled; }

float PopupMenu::item_height(const Item& it) const {
    if (it.separator) return 9;
    StyleBoxPtr h = get_theme_stylebox("hover");
    float m = h ? h->minimum_size().y : 8;
    // Text line plus the hover box's vertical padding, rounded up: a line of 19.2 with a padding
    // of 8 gives a row of 28.
    return std::ceil(fonts::FontLibrary::instance().metrics({get_theme_font_size("font_size"), false}).line_height + m);
}

// Adds up the heights of the rows above. The index must be valid, as it is not checked here.
Rect2 PopupMenu::item_rect(int index) const {
    StyleBoxPtr p = get_theme_stylebox("panel");
    Rect2 content = p ? p->content_rect(Rect2({0, 0}, get_size())) : Rect2({0, 0}, get_size());
    float y = content.position.y;
    for (int i = 0; i < index; ++i) y += item_height(items_[size_t(i)]);
    return Rect2(content.position.x, y, content.size.x, item_height(items_[size_t(index)]));
}

glm::vec2 PopupMenu::_get_minimum_size() const {
    StyleBoxPtr p = get_theme_stylebox("panel");
    StyleBoxPtr h = get_theme_stylebox("hover");
    glm::vec2 m(0);
    for (const Item& it : items_) {
        m.y += item_height(it);
        if (!it.separator)
            m.x = std::max(m.x, std::ceil(fonts::measure_width(it.text, {get_theme_font_size("font_size"), false})) +
                                    (h ? h->minimum_size().x : 16));
    }
    // The panel's padding is added after this, so the minimum width applies to the rows: 200 with
    // 12 of padding makes a menu 212 wide.
    m.x = std::max(m.x, min_width_);
    if (p) m += p->minimum_size();
    return m;
}

int PopupMenu::item_at(glm::vec2 local) const {
    for (int i = 0; i < int(items_.size()); ++i)
        if (item_rect(i).has_point(local)) return items_[size_t(i)].separator || items_[size_t(i)].disabled ? -1 : i;
    return -1;
}

void PopupMenu::popup(glm::vec2 at) {
    // Emitted before measuring, so a handler can still fill or change the items and the menu opens
    // at the right size.
    about_to_popup.emit();
    GuiService* g = gui();
    glm::vec2 size = get_combined_minimum_size();
    // The lower bound is applied last, so a menu larger than the canvas keeps its top-left corner
    // visible. On a canvas 800 wide, a menu 200 wide asked for at 700 opens at 600; one 900 wide
    // would get -100 and opens at 0.
    if (g) at = glm::max(glm::min(at, g->canvas_size() - size), glm::vec2(0));
    set_position(at);
    set_size(size);
    if (g)
        g->open_popup(this);
    else
        show();
}

void PopupMenu::popup_under(const Control* anchor) {
    Rect2 r = anchor->get_global_rect();
    min_width_ = r.size.x;
    update_minimum_size();
    popup({r.position.x, r.end().y});
}

void PopupMenu::close() {
    if (GuiService* g = gui())
        g->close_popup(this);
    else
        hide();
}

bool PopupMenu::is_open() const { return is_visible(); }

void PopupMenu::activate_item(int index) {
    if (index < 0 || index >= int(items_.size()) || items_[size_t(index)].separator || items_[size_t(index)].disabled) return;
    // Copied before closing, because hiding can run handlers that change the items.
    int id = items_[size_t(index)].id;
    close();
    id_pressed.emit(id);
    index_pressed.emit(index);
}

void PopupMenu::_gui_input(InputEvent& e) {
    PointerInfo p = pointer_of(e);
    if (p.action == PointerInfo::Action::Move) {
        int h = item_at(p.position);
        if (h != hover_) {
            hover_ = h;
            queue_redraw();
        }
    } else if (p.action == PointerInfo::Action::Release && p.button == 1) {
        // Over a separator or a disabled row item_at gives -1, which activate_item ignores.
        activate_item(item_at(p.position));
    }
    accept_event();
}

void PopupMenu::_draw(Canvas& c) {
    if (StyleBoxPtr p = get_theme_stylebox("panel")) p->draw(c, Rect2({0, 0}, get_size()));
    StyleBoxPtr hs = get_theme_stylebox("hover");
    fonts::FontSpec f{get_theme_font_size("font_size"), false};
    for (int i = 0; i < int(items_.size()); ++i) {
        const Item& it = items_[size_t(i)];
        Rect2 r = item_rect(i);
        if (it.separator) {
            c.draw_rect(Rect2(r.position.x + 4, std::floor(r.center().y), r.size.x - 8, 1), Color(1, 1, 1, 0.15f));
            continue;
        }
        if (i == hover_ && hs) hs->draw(c, r);
        // The hover box's padding is used for rows that are not hovered too, so the text does not
        // shift as the pointer passes.
        Rect2 content = hs ? hs->content_rect(r) : r;
        fonts::TextLayout l = fonts::layout(it.text, f);
        Color col = it.disabled ? get_theme_color("font_disabled_color")
                                : (i == hover_ ? get_theme_color("font_hover_color") : get_theme_color("font_color"));
        c.draw_text(l, {content.position.x, content.position.y + std::floor((content.size.y - l.height) * 0.5f)}, {col});
    }
}

// ---- MenuButton ----

MenuButton::MenuButton(std::string name, std::string text) : Button(std::move(name), std::move(text)) {
    popup_ = make_child<PopupMenu>("Popup");
    focus_mode = FocusMode::None;
}

void MenuButton::_pressed() {
    // The button's own signal goes out before the menu's signal of the same name.
    about_to_popup.emit();
    popup_->popup_under(this);
}

// ---- OptionButton ----

OptionButton::OptionButton(std::string name) : Button(std::move(name)) {
    popup_ = make_child<PopupMenu>("Popup");
    alignment = HAlign::Left;
    // Only activate_item emits index_pressed, so a select() made by the program stays silent. The
    // selection is updated first, so handlers of item_selected read the new one.
    popup_->index_pressed.connect([this](int index) {
        select(index);
        item_selected.emit(index);
    });
}

void OptionButton::add_item(std::string text, int id) {
    popup_->add_item(std::move(text), id);
    // With nothing selected, adding an item selects the first one, without item_selected.
    if (selected_ < 0) select(0);
    update_minimum_size();
}

void OptionButton::clear() {
    popup_->clear();
    selected_ = -1;
    set_text("");
}

void OptionButton::select(int index) {
    // An index out of range, such as -1, clears the selection and the caption.
    if (index < 0 || index >= popup_->get_item_count()) {
        selected_ = -1;
        set_text("");
        return;
    }
    selected_ = index;
    set_text(popup_->get_item_text(index));
}

// Measures the widest item rather than the selected one, so the button keeps its width when
// another is picked.
glm::vec2 OptionButton::_get_minimum_size() const {
    glm::vec2 m = Button::_get_minimum_size();
    float widest = 0;
    for (int i = 0; i < popup_->get_item_count(); ++i)
        widest = std::max(widest, fonts::measure_width(popup_->get_item_text(i), font()));
    float arrow = fonts::measure_width(" ▾", font());
    StyleBoxPtr s = get_theme_stylebox("normal");
    m.x = std::max(m.x, std::ceil(widest + arrow) + (s ? s->minimum_size().x : 0));
    return m;
}

void OptionButton::_pressed() { popup_->popup_under(this); }

void OptionButton::_draw(Canvas& c) {
    Button::_draw(c);
    StyleBoxPtr s = current_style();
    Rect2 content = s ? s->content_rect(Rect2({0, 0}, get_size())) : Rect2({0, 0}, get_size());
    fonts::TextLayout l = fonts::layout("▾", font());
    c.draw_text(l, {content.end().x - l.width, content.position.y + std::floor((content.size.y - l.height) * 0.5f)},
                {current_font_color()});
}

}  // namespace eng::ui
