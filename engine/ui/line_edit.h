#pragma once
// LineEdit: a one-line text field. Placeholder, a maximum length counted in
// characters (not bytes), selection and select-all, a clear button, clipboard
// copy, cut and paste, submit on Enter (which also lets the keyboard go), digits
// only for a number, and text from the platform's text input with IME
// composition (the GUI starts text input while it has focus).

#include <string>

#include "engine/text/text_layout.h"
#include "engine/ui/control.h"

namespace eng::ui {

class LineEdit : public Control {
public:
    explicit LineEdit(std::string name = {});
    const char* kind() const override { return "LineEdit"; }

    /// Sets the text (cut to the maximum length); no signal, as a program's change.
    void set_text(std::string_view text);
    std::string get_text() const;
    /// Characters allowed (0: no limit); a longer text is cut to it.
    void set_max_length(int chars);
    int get_max_length() const { return max_length_; }
    std::string placeholder_text;
    bool editable = true;
    /// Draws bullets instead of the characters.
    bool secret = false;
    bool clear_button_enabled = false;
    /// Takes the digits 0 to 9 only: typed or pasted text loses every other character
    /// (a price or a count never holds a letter to refuse later).
    bool digits_only = false;
    /// Selects the whole text whenever the field gains focus.
    bool select_all_on_focus = false;
    HAlign alignment = HAlign::Left;

    /// Inserts text at the caret as typed (replacing the selection, cut to the maximum length).
    void insert_text_at_caret(std::string_view text);
    void select_all();
    void deselect();
    bool has_selection() const { return sel_from_ != sel_to_; }
    std::string get_selected_text() const;
    void delete_selection();
    /// Empties the field as a user would (emits `text_changed`).
    void clear();
    /// Inserts the clipboard's text (line breaks dropped), as a user's paste.
    void paste();
    void copy() const;
    void cut();
    void set_caret_column(int column);
    int get_caret_column() const { return caret_; }
    /// The IME composition shown at the caret (not yet part of the text).
    const std::string& get_composition() const { return composing_; }
    /// Shorthand for the "font_size" theme override.
    void set_font_size(int px) { add_theme_font_size_override("font_size", px); }

    Signal<const std::string&> text_changed;
    Signal<const std::string&> text_submitted;
    /// Typed or pasted text did not fit the maximum length: the part that was dropped.
    Signal<const std::string&> text_change_rejected;

    bool wants_text_input() const override { return editable; }
    std::string display_text() const override { return get_text(); }
    glm::vec2 _get_minimum_size() const override;

protected:
    void _gui_input(InputEvent& e) override;
    void _draw(Canvas& c) override;

private:
    fonts::FontSpec font() const { return {get_theme_font_size("font_size"), false}; }
    std::u32string shown() const;
    Rect2 text_area() const;
    Rect2 clear_button_rect() const;
    void changed();
    void on_focus();

    std::u32string text_;
    std::string composing_;
    int max_length_ = 0;
    int caret_ = 0;
    int sel_from_ = 0, sel_to_ = 0;
    float scroll_x_ = 0;
    bool pressing_clear_ = false;
};

}  // namespace eng::ui
