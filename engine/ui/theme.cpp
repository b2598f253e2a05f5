/*
 * Resolves theme entries from string-keyed maps and builds the default set of them. The four typed
 * getters share one lookup and turn a miss into null or nullopt, so a caller can tell that this
 * theme has no answer. The default theme is built on first use and then shared by reference. One
 * counter, common to all themes, records that some theme has changed.
 */
#include "engine/ui/theme.h"

namespace eng::ui {

namespace {

// Writing to a theme's public maps leaves this alone, so changed() has to be called after an edit.
uint64_t g_generation = 1;

// Returns a pointer into the map, or null on a miss; the getters copy the value out at once. For
// "CheckBox" and "font_color" in the default theme, "CheckBox/font_color" is not there, so the
// second try finds the bare "font_color".
template <class Map>
auto lookup(const Map& m, std::string_view kind, std::string_view name) -> const typename Map::mapped_type* {
    if (m.empty()) return nullptr;
    // Lookups run for every control on every layout: build the key without allocating.
    static thread_local std::string key;
    // assign() and append() reuse the capacity left by earlier lookups on this thread.
    key.assign(kind).append("/").append(name);
    auto it = m.find(key);
    if (it != m.end()) return &it->second;
    key.assign(name);
    it = m.find(key);
    return it != m.end() ? &it->second : nullptr;
}

// Margins come before the border here but after it in make_flat_style, so boxes without a border
// can stop at the margins.
std::shared_ptr<StyleBoxFlat> flat(Color bg, float radius, float margin_h, float margin_v, float border = 0,
                                   Color border_color = Color(0)) {
    return make_flat_style(bg, radius, border, border_color, margin_h, margin_v);
}

Theme build_default() {
    Theme t;
    const Color text(0.92f, 0.94f, 0.98f, 1);
    t.font_sizes["font_size"] = 16;
    t.font_sizes["normal_font_size"] = 16;
    t.font_sizes["bold_font_size"] = 16;
    t.colors["font_color"] = text;
    t.colors["default_color"] = text;
    t.colors["font_hover_color"] = Color(1, 1, 1, 1);
    t.colors["font_pressed_color"] = Color(1, 1, 1, 1);
    t.colors["font_hover_pressed_color"] = Color(1, 1, 1, 1);
    t.colors["font_focus_color"] = text;
    t.colors["font_disabled_color"] = Color(0.55f, 0.57f, 0.62f, 1);
    t.colors["font_placeholder_color"] = Color(0.6f, 0.62f, 0.68f, 0.7f);
    t.colors["font_outline_color"] = Color(0, 0, 0, 1);
    t.colors["font_shadow_color"] = Color(0, 0, 0, 0);
    t.colors["selection_color"] = Color(0.35f, 0.45f, 0.8f, 0.6f);
    t.colors["caret_color"] = text;
    t.constants["separation"] = 4;
    t.constants["h_separation"] = 4;
    t.constants["v_separation"] = 4;
    t.constants["outline_size"] = 0;
    t.constants["shadow_offset_x"] = 1;
    t.constants["shadow_offset_y"] = 1;
    t.constants["line_spacing"] = 0;
    t.constants["scrollbar_width"] = 10;
    t.constants["icon_separation"] = 6;

    t.styles["Button/normal"] = flat(Color(0.22f, 0.24f, 0.31f, 0.95f), 4, 8, 4);
    t.styles["Button/hover"] = flat(Color(0.28f, 0.3f, 0.38f, 0.98f), 4, 8, 4);
    t.styles["Button/pressed"] = flat(Color(0.18f, 0.2f, 0.26f, 1), 4, 8, 4);
    t.styles["Button/disabled"] = flat(Color(0.2f, 0.21f, 0.25f, 0.6f), 4, 8, 4);
    // The fill is fully transparent, so this box adds an outline without covering what is drawn
    // beneath it.
    t.styles["Button/focus"] = flat(Color(0, 0, 0, 0), 4, 8, 4, 1, Color(0.7f, 0.75f, 0.9f, 0.6f));
    for (const char* k : {"normal", "hover", "pressed", "disabled", "focus"}) {
        // The pointer is shared and the box is not copied: editing the box changes all three
        // kinds, while assigning a new box to one key changes that key alone. The Button entries
        // must be set before this loop, since operator[] would insert null for a missing one.
        t.styles[std::string("OptionButton/") + k] = t.styles[std::string("Button/") + k];
        t.styles[std::string("MenuButton/") + k] = t.styles[std::string("Button/") + k];
    }
    // One empty box serves many keys. Without these entries style() would return null for them, as
    // there is no bare "normal" or "hover" to fall back on.
    auto none = std::make_shared<StyleBoxEmpty>();
    for (const char* k : {"normal", "hover", "pressed", "disabled", "focus"}) {
        t.styles[std::string("CheckBox/") + k] = none;
        t.styles[std::string("CheckButton/") + k] = none;
        t.styles[std::string("TextureButton/") + k] = none;
    }
    // The only bare style name here: a kind without its own "panel" entry gets this box.
    t.styles["panel"] = flat(Color(0.16f, 0.18f, 0.24f, 0.95f), 0, 0, 0);
    t.styles["PopupMenu/panel"] = flat(Color(0.14f, 0.16f, 0.21f, 0.98f), 4, 4, 4, 1, Color(1, 1, 1, 0.12f));
    t.styles["PopupMenu/hover"] = flat(Color(0.32f, 0.3f, 0.2f, 0.98f), 3, 8, 4);
    t.styles["TooltipPanel/panel"] = flat(Color(0.08f, 0.09f, 0.12f, 0.95f), 4, 8, 4, 1, Color(1, 1, 1, 0.15f));
    t.styles["LineEdit/normal"] = flat(Color(0.1f, 0.11f, 0.15f, 1), 4, 8, 6, 1, Color(1, 1, 1, 0.15f));
    t.styles["LineEdit/focus"] = flat(Color(0, 0, 0, 0), 4, 8, 6, 1, Color(0.7f, 0.75f, 0.9f, 0.8f));
    t.styles["LineEdit/read_only"] = flat(Color(0.1f, 0.11f, 0.15f, 0.6f), 4, 8, 6);
    t.styles["ProgressBar/background"] = flat(Color(0.1f, 0.1f, 0.12f, 1), 3, 0, 0);
    t.styles["ProgressBar/fill"] = flat(Color(0.3f, 0.7f, 0.4f, 1), 3, 0, 0);
    t.styles["HSlider/slider"] = flat(Color(0.1f, 0.1f, 0.12f, 1), 3, 0, 3);
    t.styles["HSlider/grabber_area"] = flat(Color(0.55f, 0.6f, 0.75f, 1), 3, 0, 3);
    t.styles["HSlider/grabber"] = flat(Color(0.9f, 0.92f, 0.96f, 1), 8, 8, 8);
    t.styles["ScrollContainer/scroll"] = flat(Color(0, 0, 0, 0.25f), 4, 0, 0);
    t.styles["ScrollContainer/grabber"] = flat(Color(1, 1, 1, 0.3f), 4, 0, 0);
    t.styles["ScrollContainer/grabber_highlight"] = flat(Color(1, 1, 1, 0.45f), 4, 0, 0);
    t.styles["HSeparator/separator"] = flat(Color(1, 1, 1, 0.15f), 0, 0, 0);
    t.styles["VSeparator/separator"] = flat(Color(1, 1, 1, 0.15f), 0, 0, 0);
    t.styles["RichTextLabel/normal"] = none;
    t.styles["Label/normal"] = none;
    return t;
}

}  // namespace

StyleBoxPtr Theme::style(std::string_view kind, std::string_view name) const {
    auto* p = lookup(styles, kind, name);
    // An entry that holds null looks the same to the caller as a missing one, and it also stops
    // the search before the bare name.
    return p ? *p : nullptr;
}
std::optional<Color> Theme::color(std::string_view kind, std::string_view name) const {
    auto* p = lookup(colors, kind, name);
    return p ? std::optional<Color>(*p) : std::nullopt;
}
// The optional keeps a stored 0 apart from a missing entry: "outline_size" comes back from the
// default theme as 0, not nullopt.
std::optional<int> Theme::constant(std::string_view kind, std::string_view name) const {
    auto* p = lookup(constants, kind, name);
    return p ? std::optional<int>(*p) : std::nullopt;
}
std::optional<int> Theme::font_size(std::string_view kind, std::string_view name) const {
    auto* p = lookup(font_sizes, kind, name);
    return p ? std::optional<int>(*p) : std::nullopt;
}

Theme& Theme::default_theme() {
    // Built once, on the first call. The reference is not const, so an edit reaches everyone who
    // reads the default theme.
    static Theme t = build_default();
    return t;
}

uint64_t Theme::generation() { return g_generation; }
void Theme::changed() { ++g_generation; }

}  // namespace eng::ui
