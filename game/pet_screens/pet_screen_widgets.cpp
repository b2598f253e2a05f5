/*
 * Small factories that add a styled widget under a given parent and return a plain pointer to it,
 * plus a cache of pet icons. The text and image helpers make their widgets ignore the mouse, and
 * the button helpers refuse keyboard focus. AvatarCache::get supplies a texture by pet type, which
 * a caller can hand to avatar().
 */
#include "game/pet_screens/pet_screen_widgets.h"

#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/popup_menu.h"
#include "engine/ui/texture_rect.h"
#include "game/hud/hud_images.h"
#include "game/hud/ui_widgets.h"
#include "game/pets/pet_db.h"

namespace game::pet_screen_widgets {

using namespace eng::ui;

Label* label(Control& parent, const std::string& text, int size, Color colour, bool shadow, const std::string& name) {
    Label* l = ui_widgets::add_label(parent, name, text, size, colour);
    // Lets a click on the text reach the control beneath it, such as a clickable row or card.
    l->mouse_filter = MouseFilter::Ignore;
    if (shadow) l->set_shadow(SHADOW, {1, 1});
    return l;
}

Label* badge(Control& parent, const std::string& text, int size, Color colour, int outline, const std::string& name) {
    Label* l = ui_widgets::add_label(parent, name, text, size, colour);
    l->mouse_filter = MouseFilter::Ignore;
    // The outline has the colour of the text itself, so it thickens the letters instead of edging
    // them. An outline of 0 or less leaves them plain.
    if (outline > 0) l->set_outline(outline, colour);
    return l;
}

Button* button(Control& parent, const std::string& text, float width, float height, const std::string& name) {
    auto* b = parent.make_child<Button>(name, text);
    apply_action_button_style(*b);
    // Clicking the button does not take the keyboard focus away from a search field.
    b->focus_mode = FocusMode::None;
    b->set_custom_minimum_size({width, height});
    return b;
}

LineEdit* search_field(Control& parent, const std::string& name, float width) {
    auto* field = parent.make_child<LineEdit>(name);
    field->placeholder_text = "搜索 名字 / 种类";
    field->clear_button_enabled = true;
    field->set_custom_minimum_size({width, 34});
    return field;
}

Button* x_button(Control& parent, const std::string& tooltip, const std::string& name) {
    auto* b = parent.make_child<Button>(name, "✕");
    // Every state is replaced, since a state left out would still draw its themed box behind the
    // bare cross.
    for (const char* state : {"normal", "hover", "pressed", "disabled", "focus"})
        b->add_theme_stylebox_override(state, std::make_shared<StyleBoxEmpty>());
    b->focus_mode = FocusMode::None;
    b->set_font_size(13);
    b->add_theme_color_override("font_color", Color(1.0f, 0.6f, 0.55f, 1));
    b->add_theme_color_override("font_hover_color", Color(1.0f, 0.3f, 0.25f, 1));
    b->add_theme_color_override("font_pressed_color", Color(1.0f, 0.25f, 0.2f, 1));
    b->add_theme_color_override("font_outline_color", Color(0.1f, 0.05f, 0.05f, 1));
    b->add_theme_constant_override("outline_size", 2);
    b->tooltip_text = tooltip;
    b->set_custom_minimum_size({22, 20});
    // Comes last because the text, font size, style boxes and minimum set above all feed the
    // combined minimum. It gives the button a size even under a parent that does not lay out its
    // children.
    b->set_size(b->get_combined_minimum_size());
    return b;
}

// Replaces only three states; the disabled and focus looks stay as they were. The red fill
// brightens from 0.55 to 0.68 on hover and darkens to 0.45 when pressed.
void make_dangerous(Button& b) {
    b.add_theme_stylebox_override("normal", make_flat_style(Color(0.55f, 0.12f, 0.12f, 0.95f), 6, 1,
                                                            Color(0.85f, 0.4f, 0.4f, 1.0f), 12, 5));
    b.add_theme_stylebox_override("hover", make_flat_style(Color(0.68f, 0.16f, 0.16f, 0.95f), 6, 1,
                                                           Color(0.95f, 0.5f, 0.5f, 1.0f), 12, 5));
    b.add_theme_stylebox_override("pressed", make_flat_style(Color(0.45f, 0.1f, 0.1f, 0.95f), 6, 1,
                                                             Color(0.85f, 0.4f, 0.4f, 1.0f), 12, 5));
}

TextureRect* avatar(Control& parent, TexturePtr texture, float side, bool dimmed) {
    auto* image = parent.make_child<TextureRect>("Avatar", std::move(texture));
    // Keeps the texture's own size from enlarging the widget, so the square minimum below decides.
    // With a side of 44, a 128 by 64 image is drawn 44 by 22 in the middle.
    image->expand_mode = ExpandMode::IgnoreSize;
    image->stretch_mode = StretchMode::KeepAspectCentered;
    image->set_custom_minimum_size({side, side});
    image->mouse_filter = MouseFilter::Ignore;
    if (dimmed) image->modulate = DIMMED;
    return image;
}

TexturePtr AvatarCache::get(const std::string& type_id) {
    if (auto it = cache_.find(type_id); it != cache_.end()) return it->second;
    const std::string path = eng::text(pet_db::get_pet_entry(type_id), "icon");
    TexturePtr image;
    if (!path.empty() && hud_images::exists(path)) image = hud_images::load(path);
    // A null result is stored as well, so a type without a usable icon is looked up only once. An
    // icon that becomes available later is therefore not noticed by this cache object.
    cache_.emplace(type_id, image);
    return image;
}

}  // namespace game::pet_screen_widgets
