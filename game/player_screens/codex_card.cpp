/*
 * Fills one button with a picture, a name, a progress line and a reward badge, and restyles them
 * from codex_state. A call to setup stores the entry, builds the parts the first time and then
 * calls refresh. That method decides the look and marks the picture as pending, and the next _draw
 * fetches the texture. Loaded pictures sit in one table shared by the cards and the detail panels.
 * A press goes out through clicked with the entry's type and id, so the owner decides what it
 * opens.
 */
#include "game/player_screens/codex_card.h"

#include <algorithm>
#include <map>

#include "engine/core/format.h"
#include "engine/core/paths.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/style_box.h"
#include "engine/ui/texture_rect.h"
#include "game/codex/codex_state.h"
#include "game/hud/hud_images.h"

namespace game {

namespace {

using namespace eng::ui;

struct Frame {
    Color fill, border, hot_fill, hot_border;
};
constexpr Frame PLAIN{{0.13f, 0.15f, 0.2f, 0.55f}, {0.45f, 0.5f, 0.6f, 0.55f}, {0.22f, 0.34f, 0.44f, 0.9f},
                      {0.55f, 0.78f, 0.98f, 0.95f}};
constexpr Frame GOLD{{0.4f, 0.32f, 0.07f, 0.78f}, {0.96f, 0.8f, 0.34f, 0.95f}, {0.55f, 0.44f, 0.12f, 0.95f},
                     {1.0f, 0.9f, 0.55f, 1.0f}};
constexpr Color BADGE{1.0f, 0.92f, 0.45f, 1.0f};
constexpr int NAME_FONT = 13;
constexpr int PROGRESS_FONT = 10;
constexpr int BADGE_FONT = 14;

// Built at the first call and then kept for the run, so cards made anew find the pictures loaded
// for earlier ones.
std::map<std::string, TexturePtr>& textures() {
    static std::map<std::string, TexturePtr> cache;
    return cache;
}

// Hover and pressed share the hot colours. It runs on every refresh and sets the same three names
// again, so a card that turns gold loses its plain frame.
void apply_frame(Button& b, const Frame& f) {
    b.add_theme_stylebox_override("normal", make_flat_style(f.fill, 6, 1, f.border));
    b.add_theme_stylebox_override("hover", make_flat_style(f.hot_fill, 6, 1, f.hot_border));
    b.add_theme_stylebox_override("pressed", make_flat_style(f.hot_fill, 6, 1, f.hot_border));
}

}  // namespace

// The height works out as max(100, 72 + 42) = 114, so CARD_H is a floor that would matter only
// with an ICON_SIZE below 58.
CodexCard::CodexCard() : eng::ui::Button("CodexCard") {
    // Tall enough for the picture box, the name and the progress line.
    set_custom_minimum_size({CARD_W, std::max(CARD_H, ICON_SIZE + 42)});
    focus_mode = FocusMode::None;
}

TexturePtr CodexCard::_get_texture(const std::string& path) {
    if (path.empty()) return nullptr;
    auto& cache = textures();
    // Keyed by where the path leads, so another data root (a test's, a mod's) loads afresh.
    const std::string file = eng::paths::resolve(path);
    // A stored null is a hit as well, which is why the iterator is tested and not the pointer.
    if (const auto it = cache.find(file); it != cache.end()) return it->second;
    TexturePtr loaded = hud_images::load(path);
    cache[file] = loaded;  // a failure is kept too: the file is not tried again
    return loaded;
}

void CodexCard::reset_textures() { textures().clear(); }

void CodexCard::setup(const std::string& entry_type, const std::string& entry_id, const std::string& icon_path,
                      const std::string& display_name) {
    _entry_type = entry_type;
    _entry_id = entry_id;
    _icon_path = icon_path;
    _display_name = display_name;
    if (!_built) {
        _built = true;
        build();
        // Connected once, but the fields are read at press time, so a second setup makes the same
        // card report its new entry.
        pressed.connect([this] { clicked.emit(_entry_type, _entry_id); }, this);
    }
    refresh();
}

void CodexCard::_draw(eng::ui::Canvas& canvas) {
    if (_picture_pending) {
        _picture_pending = false;
        picture_->set_texture(_get_texture(_icon_path));
        picture_->queue_redraw();
    }
    eng::ui::Button::_draw(canvas);
}

// The parts ignore the mouse so that hover and presses land on the button itself.
void CodexCard::build() {
    auto* column = make_child<VBoxContainer>("Parts");
    column->set_full_rect(4);
    column->set_separation(1);
    column->mouse_filter = MouseFilter::Ignore;
    auto* box = column->make_child<CenterContainer>("PictureBox");
    box->mouse_filter = MouseFilter::Ignore;
    picture_ = box->make_child<TextureRect>("Picture");
    picture_->set_custom_minimum_size({ICON_SIZE, ICON_SIZE});
    picture_->stretch_mode = StretchMode::KeepAspectCentered;
    picture_->expand_mode = ExpandMode::IgnoreSize;
    picture_->mouse_filter = MouseFilter::Ignore;
    name_ = column->make_child<Label>("Name");
    name_->set_font_size(NAME_FONT);
    name_->set_horizontal_alignment(HAlign::Center);
    name_->set_clip_text(true);
    name_->mouse_filter = MouseFilter::Ignore;
    progress_ = column->make_child<Label>("Progress");
    progress_->set_font_size(PROGRESS_FONT);
    progress_->set_horizontal_alignment(HAlign::Center);
    progress_->set_font_color(NAME_CLAIMED);
    progress_->mouse_filter = MouseFilter::Ignore;
    badge_ = make_child<Label>("Badge", "奖");
    badge_->set_font_size(BADGE_FONT);
    badge_->set_font_color(BADGE);
    badge_->set_outline(3, Color(0.1f, 0.06f, 0.0f, 1.0f));
    badge_->set_anchors_preset(LayoutPreset::TopRight);
    // x is 104 - 20 = 84. The badge hangs on the card and not in the column, so showing or hiding
    // it does not shift the other parts.
    badge_->set_position({CARD_W - 20, 2});
    badge_->mouse_filter = MouseFilter::Ignore;
}

// Uses the parts without a check, so setup must have run first. An unknown entry type counts as
// undiscovered.
void CodexCard::refresh() {
    namespace cs = codex_state;
    if (_entry_type == "monster") _discovered = cs::monster_discovered(_entry_id);
    else if (_entry_type == "equipment") _discovered = cs::equipment_discovered(_entry_id);
    else if (_entry_type == "skill") _discovered = cs::skill_discovered(_entry_id);
    else if (_entry_type == "pet") _discovered = cs::pet_discovered(_entry_id);
    else _discovered = false;

    // The picture is read when the card is first drawn: the codex is built with every card
    // while it is closed, and most cards are never seen in a visit to a scene.
    _picture_pending = true;
    queue_redraw();
    picture_->self_modulate = _discovered ? Color(1.0f) : SILHOUETTE;
    picture_->queue_redraw();
    name_->set_text(_discovered ? _display_name : UNKNOWN_NAME);

    const bool monster = _entry_type == "monster" && _discovered;
    bool claimable = false;
    progress_->set_visible(monster);
    name_->set_font_color(NAME_DEFAULT);
    if (monster) {
        progress_->set_text(eng::format("场景 %d/%d · 掉落 %d/%d", cs::monster_discovered_scenes(_entry_id).size(),
                                        cs::monster_scene_list(_entry_id).size(),
                                        cs::monster_discovered_drops(_entry_id).size(), cs::drop_union(_entry_id).size()));
        claimable = cs::can_claim(_entry_id);
        // Claimed is tested before claimable, so a reward already taken shows in the claimed
        // colour whatever can_claim answers.
        if (cs::monster_claimed(_entry_id)) name_->set_font_color(NAME_CLAIMED);
        else if (claimable) name_->set_font_color(NAME_CLAIMABLE);
    }
    // Equipment, skills and pets are complete once discovered; a monster must be fully cleared as
    // well.
    _gold = _discovered && (_entry_type != "monster" || cs::monster_fully_cleared(_entry_id));
    apply_frame(*this, _gold ? GOLD : PLAIN);
    badge_->set_visible(monster && claimable);
}

}  // namespace game
