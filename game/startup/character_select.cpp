/*
 * Builds the character selection screen, a horizontally scrolling strip of cards with an
 * information panel, position dots and buttons below it. Taps, drags, arrow keys and the previous
 * and next buttons all end in _select_index, which swaps the 3D preview, restyles and rescales the
 * cards, refreshes dots and text, and can glide the strip to the chosen card. Card order follows
 * the catalog's ids, and a card's index is shared by _cards, the dots and the input handlers.
 * _build_select must run first, and the first _show_select makes the initial selection once layout
 * has given the strip a width.
 */
#include "game/startup/character_select.h"

#include <cmath>

#include "engine/core/files.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/input/input_map.h"
#include "engine/render/animation.h"
#include "engine/render/animation_player.h"
#include "engine/render/camera3d.h"
#include "engine/render/light3d.h"
#include "engine/render/model_instance.h"
#include "engine/render/sub_viewport.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/rich_text_label.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/texture_rect.h"
#include "engine/ui/viewport_container.h"
#include "game/base/character_catalog.h"
#include "game/base/game_state.h"
#include "game/combat/skill_db.h"
#include "game/items/item_db.h"
#include "game/startup/menu_widgets.h"

namespace game {

using namespace eng::ui;
using namespace game::menu_ui;

namespace {

// The 20 taken off the width matches the content margin of 10 that set_card_look puts on both
// sides of a card.
constexpr glm::vec2 PREVIEW_SIZE{CharacterSelect::CARD_W - 20.0f, CharacterSelect::CARD_H - 92.0f};

// Returns null for an empty path, a path that does not resolve or a file that is not there, so a
// card without artwork is still built, with no icon texture.
std::shared_ptr<ImageTexture> load_image(const std::string& path) {
    if (path.empty()) return nullptr;
    std::string file = eng::paths::resolve(path);
    if (file.empty() || !eng::files::exists(file)) return nullptr;
    return ImageTexture::load(file);
}

// Stands in for a blank entry when a character has no such stats; info_text uses it for the growth
// line only.
std::string stats_or_none(const eng::Dict& stats) {
    return stats.empty() ? std::string("无") : character_catalog::format_stats(stats);
}

}  // namespace

CharacterSelect::CharacterSelect() : Control("CharacterSelect") {}
CharacterSelect::~CharacterSelect() = default;

ScrollContainer* CharacterSelect::strip() const { return _strip.get(); }
RichTextLabel* CharacterSelect::info() const { return _info.get(); }

// Empty until something has been selected, so a caller must be ready for an id that names no
// character.
std::string CharacterSelect::selected_id() const {
    return _selected >= 0 && _selected < int(_cards.size()) ? _cards[_selected].id : std::string();
}

void CharacterSelect::_ready() { _build_select(); }

// The order of construction matters. _strip has to be stored before the cards are made, because
// _make_card finds the row through it, and the dots come after the cards because _build_dots
// counts them.
void CharacterSelect::_build_select() {
    set_full_rect();
    mouse_filter = MouseFilter::Stop;

    auto* bg = make_child<ColorRect>("Background", COLOR_BG);
    bg->set_full_rect();
    bg->mouse_filter = MouseFilter::Ignore;

    auto* margin = make_child<MarginContainer>("Margin");
    margin->set_full_rect();
    margin->set_margin_all(20);
    margin->mouse_filter = MouseFilter::Ignore;
    auto* column = margin->make_child<VBoxContainer>("Column");
    column->set_separation(14);
    column->mouse_filter = MouseFilter::Ignore;

    auto* header = column->make_child<HBoxContainer>("Header");
    header->set_separation(12);
    header->mouse_filter = MouseFilter::Ignore;
    auto title = _make_label("选择角色", 30, COLOR_GOLD, false);
    title->set_h_size_flags(SIZE_EXPAND_FILL);
    header->add_child(std::move(title));
    auto* back = header->add_child(_make_button("返回主菜单", 150, 40, 17));
    back->pressed.connect([this] {
        if (on_back) on_back();
    }, this);

    auto* strip = column->make_child<ScrollContainer>("CharacterStrip");
    strip->set_custom_minimum_size({0, CARD_H + 16});
    strip->set_v_size_flags(SIZE_EXPAND_FILL);
    strip->vertical_scroll_mode = ScrollMode::Disabled;
    strip->horizontal_scroll_mode = ScrollMode::NeverShow;
    strip->mouse_filter = MouseFilter::Stop;
    _strip = strip;
    strip->gui_input.connect([this](eng::InputEvent& e) { on_strip_input(e); }, this);
    strip->scroll_started.connect([this] { _drag_moved = 0.0f; }, this);
    strip->scroll_ended.connect([this] { _on_scroll_ended(); }, this);
    strip->resized.connect([this] { _update_strip_padding(); }, this);

    auto* row = strip->make_child<HBoxContainer>("Row");
    row->set_separation(int(CARD_SEP));
    row->mouse_filter = MouseFilter::Pass;
    // The row holds the left spacer, the slots in catalog order, then the right spacer. The
    // spacers are empty controls whose width _update_strip_padding sets, so that the end cards can
    // be scrolled to the middle.
    auto* pad_left = row->make_child<Control>("PadLeft");
    pad_left->mouse_filter = MouseFilter::Pass;
    _pad_left = pad_left;

    // The position in this list becomes the card's index. _show_select looks the saved character
    // up in the same list and passes the position on as a card index, so cards must not be skipped
    // or reordered here.
    std::vector<std::string> ids = character_catalog::ids();
    for (int i = 0; i < int(ids.size()); ++i) {
        Card card = _make_card(i, ids[i]);
        _cards.push_back(std::move(card));
    }
    auto* pad_right = row->make_child<Control>("PadRight");
    pad_right->mouse_filter = MouseFilter::Pass;
    _pad_right = pad_right;

    auto* info_panel = column->make_child<PanelContainer>("InfoPanel");
    info_panel->set_custom_minimum_size({0, 180});
    auto style = std::dynamic_pointer_cast<StyleBoxFlat>(_panel_style(COLOR_PANEL));
    style->set_content_margin_all(12);
    info_panel->add_theme_stylebox_override("panel", style);
    info_panel->mouse_filter = MouseFilter::Stop;
    auto* info = info_panel->make_child<RichTextLabel>("Info");
    info->set_font_size(15, 16);
    info->set_default_color(COLOR_TEXT);
    info->scroll_active = true;
    _info = info;

    auto* bottom = column->make_child<HBoxContainer>("BottomRow");
    bottom->set_separation(10);
    bottom->mouse_filter = MouseFilter::Ignore;
    auto* prev = bottom->add_child(_make_button("◀  上一个", 130, 44, 17));
    // Stepping back stops at the first card; there it asks for the index already selected, which
    // changes no card but may still centre it.
    prev->pressed.connect([this] { _select_index(std::max(0, _selected - 1)); }, this);
    auto* next = bottom->add_child(_make_button("下一个  ▶", 130, 44, 17));
    // Stepping on stops at the last card. With no cards the minimum is -1 or less, which
    // _select_index rejects.
    next->pressed.connect([this] { _select_index(std::min(int(_cards.size()) - 1, _selected + 1)); }, this);
    bottom->add_child(make_spacer(true));
    auto* dots = bottom->make_child<HBoxContainer>("Dots");
    dots->set_separation(6);
    dots->set_v_size_flags(SIZE_SHRINK_CENTER);
    dots->mouse_filter = MouseFilter::Ignore;
    _dots = dots;
    bottom->add_child(make_spacer(true));
    auto start = _make_button("开始游戏", 190, 48, 21);
    start->set_name("StartButton");
    set_gold_text(*start);
    start->pressed.connect([this] {
        if (on_start) on_start();
    }, this);
    bottom->add_child(std::move(start));

    _build_dots();

    // The spacers need the strip's width, which the first layout of this frame gives it.
    eng::NodeRef<CharacterSelect> self(this);
    // The callback holds a node reference instead of a bare pointer, so a screen that is gone
    // before the deferred call runs is simply skipped.
    if (eng::SceneTree* t = tree()) t->call_deferred([self] {
        if (self) self->_update_strip_padding();
    });
}

// Makes one card under the strip's row and returns its references; the nodes themselves belong to
// the tree. The preview and the icon share the display area, and _select_index decides which of
// the two is shown.
CharacterSelect::Card CharacterSelect::_make_card(int index, const std::string& id) {
    Card card;
    card.id = id;
    auto* row = _strip->find_child("Row", false);

    auto slot_owner = std::make_unique<Control>("Slot_" + id);
    // The slot keeps a fixed size in the row while the panel inside it is scaled and shifted.
    // Applying those changes to the slot instead would disturb the row's layout and the even card
    // spacing that _nearest_index counts on.
    Control* slot = row->add_child(std::move(slot_owner));
    slot->set_custom_minimum_size({CARD_W, CARD_H});
    slot->set_v_size_flags(SIZE_SHRINK_CENTER);
    slot->mouse_filter = MouseFilter::Pass;
    card.slot = slot;

    auto* panel = slot->make_child<PanelContainer>("Card_" + id);
    panel->set_full_rect();
    // Scaling about the centre keeps a shrunken card in the middle of its slot rather than drawing
    // it towards the top left corner.
    panel->pivot_offset = {CARD_W / 2, CARD_H / 2};
    panel->set_scale({CARD_SCALE_FAR, CARD_SCALE_FAR});
    panel->mouse_filter = MouseFilter::Pass;
    // The handler captures the index, not the Card, because the Card is a local that is moved into
    // _cards afterwards and may move again as that vector grows.
    panel->gui_input.connect([this, index](eng::InputEvent& e) { on_card_input(index, e); }, this);
    card.root = panel;

    auto* column = panel->make_child<VBoxContainer>("Column");
    column->set_separation(6);
    column->mouse_filter = MouseFilter::Pass;

    auto* display = column->make_child<Control>("Display");
    display->set_custom_minimum_size(PREVIEW_SIZE);
    display->set_v_size_flags(SIZE_EXPAND_FILL);
    display->clip_contents = true;
    display->mouse_filter = MouseFilter::Pass;

    // The preview world keeps its own size, centred in the display area; it is drawn only while shown.
    auto* preview = display->make_child<SubViewportContainer>("Preview3D");
    preview->stretch = false;
    // With all four anchors at the middle, offsets of plus and minus half the size give a centred
    // rectangle of exactly PREVIEW_SIZE, however large the display area becomes.
    for (Side side : {SIDE_LEFT, SIDE_TOP, SIDE_RIGHT, SIDE_BOTTOM}) preview->set_anchor(side, 0.5f);
    preview->set_offset(SIDE_LEFT, -PREVIEW_SIZE.x / 2);
    preview->set_offset(SIDE_RIGHT, PREVIEW_SIZE.x / 2);
    preview->set_offset(SIDE_TOP, -PREVIEW_SIZE.y / 2);
    preview->set_offset(SIDE_BOTTOM, PREVIEW_SIZE.y / 2);
    preview->mouse_filter = MouseFilter::Ignore;
    preview->hide();
    card.svc = preview;
    auto* vp = preview->make_child<eng::SubViewport>("PreviewWorld");
    vp->size = glm::ivec2(PREVIEW_SIZE);
    vp->transparent_bg = true;
    vp->render_target_update_mode = eng::SubViewport::UpdateMode::WhenVisible;
    vp->visible = false;
    card.vp = vp;
    _setup_preview_world(*vp);

    auto* icon = display->make_child<TextureRect>("PreviewIcon");
    icon->set_full_rect();
    icon->expand_mode = ExpandMode::IgnoreSize;
    icon->stretch_mode = StretchMode::KeepAspectCentered;
    icon->mouse_filter = MouseFilter::Ignore;
    // The icon is loaded for each card at once, whereas a model is loaded only on selection; the
    // icon is also what remains when no model can be made.
    icon->set_texture(load_image(character_catalog::icon_path(id)));
    card.icon = icon;

    auto name = _make_label(character_catalog::display_name(id), 19, COLOR_TEXT);
    name->set_name("Name");
    card.name_label = column->add_child(std::move(name));
    auto title = _make_label(character_catalog::title(id), 14, COLOR_DIM);
    title->set_name("Title");
    column->add_child(std::move(title));

    set_card_look(card, false);
    return card;
}

// Gives a card's viewport its own background, light and camera. This happens once per card; models
// come and go in it later without touching these nodes.
void CharacterSelect::_setup_preview_world(eng::SubViewport& viewport) {
    auto* env = viewport.make_child<eng::WorldEnvironment>();
    // Fully transparent; its colour is the selected card's, so a renderer that keeps the
    // target opaque still shows the hero on the card rather than on a black box.
    env->environment.background = {COLOR_CARD_SEL.r, COLOR_CARD_SEL.g, COLOR_CARD_SEL.b, 0.0f};
    env->environment.ambient_color = {0.95f, 0.96f, 1.0f};
    env->environment.ambient_energy = 0.85f;

    auto* sun = viewport.make_child<eng::DirectionalLight3D>("Sun");
    sun->set_rotation({glm::radians(-55.0f), glm::radians(35.0f), 0.0f});
    sun->light_energy = 1.1f;
    sun->shadow_enabled = false;

    auto* camera = viewport.make_child<eng::Camera3D>("Camera");
    camera->fov = 42.0f;
    camera->set_position(PREVIEW_CAM_POS);
    // Tilts the camera from its position towards the look point. For example, a camera 1 unit
    // higher and 3 units further along z gets -atan2(1, 3), about -18 degrees, so it looks down.
    // Yaw stays 0, so a difference in x between the two points would not be followed.
    float pitch = -std::atan2(PREVIEW_CAM_POS.y - PREVIEW_CAM_LOOK.y, PREVIEW_CAM_POS.z - PREVIEW_CAM_LOOK.z);
    camera->set_rotation({pitch, 0.0f, 0.0f});
    camera->current = true;
}

// Restyles the panel and the name only; scale, offset and preview are handled elsewhere. A new
// style is made on each call, so cards do not share one that a later change could alter.
void CharacterSelect::set_card_look(Card& card, bool selected) {
    if (PanelContainer* panel = card.root.get()) {
        auto style = selected ? make_flat_style(COLOR_CARD_SEL, 8, 3, COLOR_GOLD)
                              : make_flat_style(COLOR_CARD, 8, 1, Color(1, 1, 1, 0.1f));
        // Both looks use the same content margin, so selecting a card does not change the room its
        // contents were sized for.
        style->set_content_margin_all(10);
        panel->add_theme_stylebox_override("panel", style);
        panel->queue_redraw();
    }
    if (Label* name = card.name_label.get()) name->set_font_color(selected ? COLOR_GOLD : COLOR_TEXT);
}

// ---- selection ---------------------------------------------------------------

void CharacterSelect::_select_index(int index, bool snap) {
    if (index < 0 || index >= int(_cards.size())) return;
    // Choosing the current card again skips the rebuild, so its model keeps its pose and rotation;
    // only the snap below can still happen.
    if (index != _selected) {
        // On the first selection there is no previous card to restore.
        if (_selected >= 0) {
            Card& old = _cards[_selected];
            // The old model goes before the new one is loaded, so no more than one card refers to
            // a model at a time.
            _free_card_model(old);
            if (Control* svc = old.svc.get()) svc->hide();
            if (TextureRect* icon = old.icon.get()) icon->show();
            set_card_look(old, false);
        }
        // Must be set before the calls below, since _apply_card_scales and _update_dots read
        // _selected rather than take an index.
        _selected = index;
        Card& card = _cards[index];
        _load_card_model(card);
        // Loading can fail without an error to the caller, so the reference itself is the test:
        // without a model the preview stays hidden and the icon stays up.
        bool has_model = bool(card.model);
        if (Control* svc = card.svc.get()) svc->set_visible(has_model);
        if (TextureRect* icon = card.icon.get()) icon->set_visible(!has_model);
        set_card_look(card, true);

        _apply_card_scales();
        _spin = 0.0;
        _update_dots();
        _update_info(index);
    }
    // Outside the change check on purpose of behaviour: a drag that ends nearest the card already
    // selected still has to bring that card back to its resting position.
    if (snap) _snap_to(index);
}

// Sizes cards by their distance from the selected one and draws the far ones inwards. With card 3
// selected, card 4 has d = 1 and no pull, card 5 has d = 2 and moves left by one
// CARD_PULL_PER_STEP, and card 1 moves right by the same amount.
void CharacterSelect::_apply_card_scales() {
    for (int i = 0; i < int(_cards.size()); ++i) {
        PanelContainer* panel = _cards[i].root.get();
        if (!panel) continue;
        // Before any selection all cards count as far, so they share the smallest step and are not
        // shifted.
        int d = _selected < 0 ? 2 : std::abs(i - _selected);
        float scale = d == 0 ? 1.0f : d == 1 ? CARD_SCALE_NEAR : CARD_SCALE_FAR;
        panel->set_scale({scale, scale});
        float pull = _selected < 0 ? 0.0f : CARD_PULL_PER_STEP * float(std::max(0, d - 1));
        float dx = i > _selected ? -pull : pull;
        // Equal left and right offsets on a full-rect panel move it without changing its width.
        panel->set_offset(SIDE_LEFT, dx);
        panel->set_offset(SIDE_RIGHT, dx);
    }
}

// Puts the character's model into the card's viewport and starts its idle animation. It leaves
// card.model empty on failure, which _select_index reads as the signal to keep the icon.
void CharacterSelect::_load_card_model(Card& card) {
    if (card.model) return;
    std::string path = character_catalog::model_path(card.id);
    std::string error;
    // A path with no file gets a stand-in hero, so the preview always reads as a character.
    std::unique_ptr<eng::Node3D> model = eng::instantiate_model_file(path, &error);
    if (!model) {
        eng::log::warning("角色模型不存在，退回 PNG 图标: " + path);
        return;
    }
    eng::SubViewport* vp = card.vp.get();
    // The model is still held by the unique_ptr here, so returning early destroys it instead of
    // leaking it.
    if (!vp) return;
    model->set_scale(glm::vec3(PREVIEW_MODEL_SCALE));
    model->set_rotation({0.0f, 0.0f, 0.0f});
    // Ownership passes to the viewport; the card keeps only a reference for spinning and freeing
    // the model.
    auto* placed = vp->add_child(std::move(model));
    card.model = placed;

    // A model with no animation player or no "idle" animation is still shown, just without
    // movement. The loop flag is set before playback so that the idle does not end after one pass.
    if (eng::AnimationPlayer* player = eng::find_animation_player(placed); player && player->has_animation("idle")) {
        if (eng::AnimationPtr idle = player->get_animation("idle")) idle->loop = true;
        player->play("idle");
    }
}

void CharacterSelect::_free_card_model(Card& card) {
    if (eng::Node3D* model = card.model.get()) model->queue_free();
    // Cleared at once rather than when the node is really gone; otherwise _load_card_model could
    // take the outgoing model for a loaded one and return early.
    card.model.reset();
}

// Turns the selected model by delta times PREVIEW_SPIN_SPEED radians about the vertical axis. The
// angle is kept in _spin, which _select_index resets so that each newly chosen model starts facing
// the same way. A card showing its icon is left alone.
void CharacterSelect::spin(double delta) {
    if (_selected < 0) return;
    eng::Node3D* model = _cards[_selected].model.get();
    if (!model) return;
    _spin += delta * PREVIEW_SPIN_SPEED;
    model->set_rotation({0.0f, float(_spin), 0.0f});
}

// ---- strip --------------------------------------------------------------------

void CharacterSelect::_update_strip_padding() {
    ScrollContainer* s = strip();
    if (!s) return;
    float pad = std::max(0.0f, (s->get_size().x - CARD_W) / 2.0f);
    for (Control* p : {_pad_left.get(), _pad_right.get()})
        if (p) p->set_custom_minimum_size({pad, 0});
}

int CharacterSelect::_nearest_index() const {
    ScrollContainer* s = strip();
    if (!s) return 0;
    // Rounds to the closest card: a scroll of 2.4 steps gives floor(2.9) = 2, and 2.6 steps gives
    // floor(3.1) = 3. The clamp handles scrolling past the ends, and with no cards the result is
    // 0, which _select_index then refuses.
    int n = int(std::floor(s->get_h_scroll() / CARD_STEP + 0.5f));
    return std::clamp(n, 0, std::max(0, int(_cards.size()) - 1));
}

void CharacterSelect::_snap_to(int index) {
    ScrollContainer* s = strip();
    if (!s) return;
    float target = _card_scroll_x(index);
    // The running glide is stopped before the distance check. Were it left alone, it would go on
    // carrying the strip to the old target even when the new one is already reached.
    if (_snap_tween) _snap_tween->kill();
    _snap_tween.reset();
    float from = s->get_h_scroll();
    // Within one unit the strip counts as in place, and no tween is made.
    if (std::abs(from - target) <= 1.0f) return;
    _snap_tween = create_tween();
    eng::NodeRef<ScrollContainer> ref(s);
    _snap_tween
        ->tween_method([ref](double x) {
            if (ScrollContainer* sc = ref.get()) sc->set_h_scroll(float(x));
        }, from, target, SNAP_SECONDS)
        .set_trans(eng::TransitionType::Cubic)
        .set_ease(eng::EaseType::Out);
}

// A finished scroll selects whichever card it stopped nearest to.
void CharacterSelect::_on_scroll_ended() { _select_index(_nearest_index()); }

// Drags the strip with the mouse. Press, move and release form one gesture, guarded by
// _drag_active so that moves without a press on the strip do nothing.
void CharacterSelect::on_strip_input(eng::InputEvent& event) {
    PointerInfo p = pointer_of(event);
    if (p.touch()) {
        // Touch swipes scroll the strip itself (scroll started / ended); a finger going down
        // still starts afresh, so a tap after an earlier mouse drag is a tap again.
        if (p.action == PointerInfo::Action::Press) _drag_moved = 0.0f;
        return;
    }
    if (p.action == PointerInfo::Action::Press && p.button == 1) {
        _drag_active = true;
        _drag_moved = 0.0f;
    } else if (p.action == PointerInfo::Action::Move && _drag_active) {
        // Adds up the distance travelled, not the net shift: 5 to the right and 5 back counts as
        // 10. A drag that returns to its starting point is therefore not mistaken for a tap.
        _drag_moved += std::abs(p.relative.x);
        if (ScrollContainer* s = strip()) s->set_h_scroll(std::round(s->get_h_scroll() - p.relative.x));
    } else if (p.action == PointerInfo::Action::Release && p.button == 1 && _drag_active) {
        _drag_active = false;
        // Shares its threshold with on_card_input: at TAP_SLOP_PX or more the release is a drag
        // and handled here, below it a tap and handled there. Neither clears _drag_moved on
        // release, so the outcome does not depend on which runs first.
        if (_drag_moved >= TAP_SLOP_PX) _select_index(_nearest_index());
    }
}

// Selects on release, not on press, because only then is it known whether the pointer was dragged.
// _drag_moved is reset by the strip's handlers, so the check relies on the press reaching the
// strip as well as the card.
void CharacterSelect::on_card_input(int index, eng::InputEvent& event) {
    PointerInfo p = pointer_of(event);
    if (p.action != PointerInfo::Action::Release || p.button != 1) return;
    if (_drag_moved < TAP_SLOP_PX) _select_index(index);
}

void CharacterSelect::_input(eng::InputEvent& event) {
    // A hidden screen must not react to the arrow keys or mark them as handled.
    if (!is_visible_in_tree()) return;
    // A held key steps on with its repeats.
    const eng::InputMap& actions = eng::InputMap::instance();
    if (actions.is_action_press(event, "ui_left", /*allow_echo=*/true)) {
        _select_index(std::max(0, _selected - 1));
        // Marked as handled even at the first card, where the selection cannot move further.
        event.handled = true;
    } else if (actions.is_action_press(event, "ui_right", /*allow_echo=*/true)) {
        _select_index(std::min(int(_cards.size()) - 1, _selected + 1));
        event.handled = true;
    }
}

// The first call chooses the saved character, after layout; later calls keep the current selection
// and only centre it again.
void CharacterSelect::_show_select() {
    show();
    if (_shown_once) {
        // Nothing is selected yet if the screen is shown twice before the deferred call below has
        // run.
        if (_selected >= 0) _snap_to(_selected);
        return;
    }
    _shown_once = true;
    std::vector<std::string> ids = character_catalog::ids();
    const std::string& current = game_state::get_character_id();
    // Falls back to the first card when the saved id is not in the catalog.
    int index = 0;
    for (int i = 0; i < int(ids.size()); ++i)
        if (ids[i] == current) index = i;
    // At the end of the frame the strip has its size, so the snap lands where it should.
    eng::NodeRef<CharacterSelect> self(this);
    if (eng::SceneTree* t = tree()) t->call_deferred([self, index] {
        CharacterSelect* s = self.get();
        if (!s) return;
        // Three steps in a fixed order: this layout gives the strip its width, the padding is
        // worked out from that width, and the second layout applies the new spacer widths so that
        // the scroll range is right before the snap.
        if (GuiService* gui = GuiService::of(s)) gui->ensure_layout();
        s->_update_strip_padding();
        if (GuiService* gui = GuiService::of(s)) gui->ensure_layout();
        s->_select_index(index);
    });
}

// ---- dots and information --------------------------------------------------------

void CharacterSelect::_build_dots() {
    HBoxContainer* dots = _dots.get();
    if (!dots) return;
    // One dot per card and nothing else in the box, so that a dot's child position equals the
    // card's index, which _update_dots compares with _selected.
    for (size_t i = 0; i < _cards.size(); ++i) dots->add_child(_make_label("●", 14, COLOR_DIM));
    _update_dots();
}

void CharacterSelect::_update_dots() {
    HBoxContainer* dots = _dots.get();
    if (!dots) return;
    for (int i = 0; i < dots->child_count(); ++i) {
        auto* dot = dynamic_cast<Label*>(dots->child(i));
        if (!dot) continue;
        Color c = i == _selected ? COLOR_GOLD : Color(COLOR_DIM.r, COLOR_DIM.g, COLOR_DIM.b, 0.45f);
        dot->set_font_color(c);
    }
}

// Builds the panel's markup from the catalog without touching the screen. An index out of range
// gives an empty text.
std::string CharacterSelect::info_text(int index) const {
    if (index < 0 || index >= int(_cards.size())) return {};
    const std::string& id = _cards[index].id;
    CharacterEntry entry = character_catalog::get_character(id);
    std::string gold = hex(COLOR_GOLD), dim = hex(COLOR_DIM), text = hex(COLOR_TEXT);
    std::vector<std::string> lines = {
        eng::format("[b][color=#%s]%s[/color][/b]  [color=#%s]%s[/color]  [color=#%s]Lv.%d[/color]", gold,
                    character_catalog::display_name(id), dim, character_catalog::title(id), dim, entry.level()),
        eng::format("[color=#%s]%s[/color]", text, character_catalog::description(id)),
        eng::format("[color=#%s]初始属性[/color]  %s", gold, character_catalog::format_stats(character_catalog::base_stats(id))),
        eng::format("[color=#%s]每级成长[/color]  %s", gold, stats_or_none(character_catalog::growth_stats(id))),
        eng::format("[color=#%s]初始技能[/color]  %s", gold, _skill_text(id)),
        eng::format("[color=#%s]初始物品[/color]  %s", gold, _item_text(id)),
    };
    std::string out;
    // The line break goes in front of each line but the first, so the text does not end in an
    // empty line.
    for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

void CharacterSelect::_update_info(int index) {
    RichTextLabel* label = info();
    if (!label) return;
    label->set_text(info_text(index));
    // Returns to the top, since the panel may still be scrolled down from reading the previous
    // character.
    label->scroll_to_line(0);
}

// Writes each skill as its name with the description in full-width brackets, two spaces apart. A
// character without skills gets a hint on how to learn them instead of an empty line.
std::string CharacterSelect::_skill_text(const std::string& id) {
    eng::Array skills = character_catalog::skills(id);
    if (skills.empty()) return "无（靠拾取装备/技能书习得）";
    std::string out;
    for (const eng::Var& skill : skills) {
        std::string sid = skill.as_text();
        std::string part = eng::format("%s（%s）", skill_db::get_skill_name(sid), eng::text(skill_db::get_skill_entry(sid), "desc"));
        out += (out.empty() ? "" : "  ") + part;
    }
    return out;
}

std::string CharacterSelect::_item_text(const std::string& id) {
    std::string out;
    for (const eng::Var& item : character_catalog::items(id)) {
        // Entries that are not records, or that have no type, are left out rather than shown as
        // blanks.
        if (!item.is_dict()) continue;
        eng::Dict d = item.as_dict();
        std::string type = eng::text(d, "type");
        if (type.empty()) continue;
        // A missing count means one, so a record holding only a type is shown as its name followed
        // by ×1.
        std::string part = eng::format("%s ×%d", item_db::get_equip_name(type), eng::whole(d, "count", 1));
        out += (out.empty() ? "" : "  ") + part;
    }
    // Tests the finished text, not the list, because a list whose entries were all skipped must
    // also read as none.
    return out.empty() ? std::string("无") : out;
}

}  // namespace game
