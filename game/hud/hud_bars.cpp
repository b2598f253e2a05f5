/*
 * Draws the player's status panel: bars for hit points, mana and experience, the level, the
 * portrait, the automatic-combat buttons and the locked target. It is built in two stages, the
 * rows in the constructor and the rest in `_ready()`, with `built_` telling `refresh()` which
 * parts exist. Data flows one way, from the player into the widgets, whenever `refresh()` is
 * called. Presses go the other way as calls on the player, and the widgets then follow the
 * player's state instead of keeping their own. Pictures and the frame style are remembered by path
 * or tier, so frequent refreshes do not load them again.
 */
#include "game/hud/hud_bars.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/style_box.h"
#include "engine/ui/texture_rect.h"
#include "game/base/character_catalog.h"
#include "game/hud/hud_images.h"
#include "game/hud/ui_widgets.h"
#include "game/npc/npc.h"
#include "game/player/player.h"

namespace game {

namespace {

constexpr eng::ui::Color ROW_BG{0.08f, 0.09f, 0.12f, 0.75f};
constexpr eng::ui::Color ROW_BORDER{0.0f, 0.0f, 0.0f, 0.8f};
constexpr eng::ui::Color TEXT_COLOR{1.0f, 1.0f, 1.0f, 1.0f};
constexpr int TEXT_FONT_SIZE = 15;
constexpr int NAME_FONT_SIZE = 16;
constexpr int LEVEL_FONT_SIZE = 20;
constexpr int AUTO_FONT_SIZE = 16;
constexpr int COUNTDOWN_FONT_SIZE = 15;
constexpr eng::ui::Color AVATAR_BG{0.06f, 0.07f, 0.1f, 0.85f};
constexpr eng::ui::Color WHITE{1.0f, 1.0f, 1.0f, 1.0f};

std::shared_ptr<eng::ui::StyleBoxFlat> frame_style(eng::ui::Color border) {
    return eng::ui::make_flat_style(AVATAR_BG, HudBars::BAR_RADIUS, 2, border);
}

// The clamp comes before the cast because a value above 255 would not fit in a byte. For example
// 0.86 becomes 219.
uint8_t channel(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

eng::ui::Label* add_text(eng::ui::Control& parent, const char* name, int size, eng::ui::HAlign align) {
    auto* label = parent.make_child<eng::ui::Label>(name);
    label->set_font_size(size);
    label->set_font_color(TEXT_COLOR);
    label->set_shadow({0, 0, 0, 0.9f}, {1, 1});
    label->set_horizontal_alignment(align);
    label->set_vertical_alignment(eng::ui::VAlign::Center);
    // Texts lie over the bars and the lock picture, so they must let the mouse through.
    label->mouse_filter = eng::ui::MouseFilter::Ignore;
    return label;
}

/// The nearest whole number, halves away from zero.
int64_t nearest(double v) { return int64_t(std::round(v)); }

void set_fill(eng::ui::ColorRect* fill, double ratio, eng::ui::Color colour) {
    // The width is the clamped share of FILL_W: 150 of 200 fills three quarters, and 250 of 200
    // fills the bar without running past its end.
    fill->set_size({HudBars::FILL_W * float(std::clamp(ratio, 0.0, 1.0)), HudBars::BAR_H - 2 * HudBars::PAD_Y});
    fill->set_color(colour);
}

}  // namespace

// The rows are made here and not in `_ready()`, because `refresh()` writes to them without
// checking and may be called earlier.
HudBars::HudBars() : eng::ui::Control("HudBars") {
    mouse_filter = eng::ui::MouseFilter::Ignore;
    set_position(PANEL_ORIGIN);
    set_size({LABEL_W + BAR_W, 3 * BAR_H + 2 * BAR_GAP});

    const std::array<const char*, 3> names = {NAME_HP, NAME_MANA, NAME_EXP};
    const std::array<const char*, 3> name_nodes = {"HpName", "ManaName", "ExpName"};
    for (size_t i = 0; i < rows_.size(); ++i) {
        // Each row starts one bar and one gap below the row before it; the names on the left use
        // the same value to stay level with their bars.
        const float top = ROW_TOP + float(i) * (BAR_H + BAR_GAP);
        Row& row = rows_[i];
        row.root = make_child<eng::ui::Control>();
        row.root->mouse_filter = eng::ui::MouseFilter::Ignore;
        row.root->set_position({LABEL_W, top});
        row.root->set_size({BAR_W, BAR_H});
        row.bg = row.root->make_child<eng::ui::Panel>("Bg");
        row.bg->add_theme_stylebox_override("panel", eng::ui::make_flat_style(ROW_BG, BAR_RADIUS, 1, ROW_BORDER));
        row.bg->set_size({BAR_W, BAR_H});
        row.bg->mouse_filter = eng::ui::MouseFilter::Ignore;
        row.fill = row.root->make_child<eng::ui::ColorRect>("Fill");
        row.fill->set_position({PAD_X, PAD_Y});
        row.fill->mouse_filter = eng::ui::MouseFilter::Ignore;
        // The shield overlay belongs to the hit point row alone. It is created after the fill and
        // before the text, so it covers the fill and leaves the numbers readable.
        if (i == 0) {
            row.overlay = row.root->make_child<eng::ui::ColorRect>("Overlay", COLOR_SHIELD);
            row.overlay->set_position({PAD_X, PAD_Y});
            row.overlay->mouse_filter = eng::ui::MouseFilter::Ignore;
            row.overlay->hide();
        }
        row.text = add_text(*row.root, "Text", TEXT_FONT_SIZE, eng::ui::HAlign::Center);
        row.text->set_size({BAR_W, BAR_H});

        // A child of the whole panel and not of the row, so its position is measured from the
        // panel's left edge.
        names_[i] = add_text(*this, name_nodes[i], NAME_FONT_SIZE, eng::ui::HAlign::Left);
        names_[i]->set_text(names[i]);
        names_[i]->set_position({LEVEL_COL_W, top});
        names_[i]->set_size({NAME_COL_W, BAR_H});
    }
    level_label_ = add_text(*this, "LevelLabel", LEVEL_FONT_SIZE, eng::ui::HAlign::Left);
    // Uses the top of the third row, which puts the level in the column left of the experience
    // name.
    level_label_->set_position({0, ROW_TOP + 2 * (BAR_H + BAR_GAP)});
    level_label_->set_size({LEVEL_COL_W, BAR_H});
}

void HudBars::_ready() {
    eng::ui::Control::_ready();
    // Guards against a second `_ready()`, which would otherwise create the portrait, buttons and
    // lock display twice.
    if (built_) return;
    built_ = true;
    // The portrait first, so that it lies under the rows drawn after it.
    avatar_frame_ = make_child<eng::ui::Panel>("AvatarFrame");
    // The rows already exist from the constructor, so the new frame has to be moved to the front
    // of the child list.
    move_child(avatar_frame_, 0);
    avatar_frame_->add_theme_stylebox_override("panel", frame_style(AVATAR_FRAME_COLOR));
    avatar_frame_->set_position({AVATAR_PAD, AVATAR_TOP});
    avatar_frame_->set_size({AVATAR_BOX, AVATAR_BOX});
    avatar_frame_->tooltip_text = "点击打开设置";
    avatar_frame_->mouse_default_cursor_shape = eng::ui::CursorShape::PointingHand;
    avatar_frame_->mouse_filter = eng::ui::MouseFilter::Stop;
    avatar_frame_->gui_input.connect(
        [this](eng::InputEvent& e) {
            if (!eng::ui::is_primary_press(e)) return;
            avatar_frame_->accept_event();
            if (Player* p = player.get()) p->toggle_settings();
        },
        this);
    avatar_texture_ = avatar_frame_->make_child<eng::ui::TextureRect>("AvatarTexture");
    avatar_texture_->expand_mode = eng::ui::ExpandMode::IgnoreSize;
    avatar_texture_->stretch_mode = eng::ui::StretchMode::KeepAspectCentered;
    avatar_texture_->set_position({AVATAR_PAD, AVATAR_PAD});
    avatar_texture_->set_size({AVATAR_BOX - 2 * AVATAR_PAD, AVATAR_BOX - 2 * AVATAR_PAD});
    avatar_texture_->mouse_filter = eng::ui::MouseFilter::Ignore;

    auto make_button = [this](const char* name, const char* text, const char* tip, float y) {
        auto* b = make_child<eng::ui::Button>(name, text);
        ui_widgets::apply_action_button_style(*b);
        b->set_font_size(AUTO_FONT_SIZE);
        b->tooltip_text = tip;
        // Without focus, a click on the button does not make it the target of later key presses.
        b->focus_mode = eng::ui::FocusMode::None;
        b->set_position({AUTO_BUTTON_X, y});
        b->set_size({AUTO_BUTTON_W, AUTO_BUTTON_H});
        return b;
    };
    auto_settings_ = make_button("AutoSettingsButton", AUTO_SETTINGS_TEXT, "设置自动普攻、技能、喝药与巡逻", 0);
    auto_settings_->pressed.connect(
        [this] {
            if (Player* p = player.get()) p->toggle_auto_combat_settings();
        },
        this);
    auto_toggle_ = make_button("AutoToggleButton", AUTO_OFF_TEXT, "开启或关闭自动功能", AUTO_BUTTON_H + AUTO_BUTTON_GAP);
    auto_toggle_->set_toggle_mode(true);
    auto_toggle_->toggled.connect([this](bool on) { on_toggle(on); }, this);
    // Gives the toggle its starting state. The full `refresh()` has to wait until the end, because
    // the lock widgets it uses do not exist yet.
    refresh_auto_controls();

    lock_avatar_ = make_child<eng::ui::Control>("LockAvatar");
    lock_avatar_->set_position({LOCK_AVATAR_X, 0});
    lock_avatar_->set_size({LOCK_AVATAR_SIZE, LOCK_AVATAR_SIZE});
    lock_avatar_->tooltip_text = "点击解除锁定";
    lock_avatar_->mouse_default_cursor_shape = eng::ui::CursorShape::PointingHand;
    lock_avatar_->mouse_filter = eng::ui::MouseFilter::Stop;
    lock_avatar_->gui_input.connect(
        [this](eng::InputEvent& e) {
            // A press that arrives while the avatar is hidden is left alone, neither consumed nor
            // taken as a release of the lock.
            if (!eng::ui::is_primary_press(e) || !lock_avatar_->is_visible_in_tree()) return;
            lock_avatar_->accept_event();
            if (Player* p = player.get()) p->release_lock_target();
        },
        this);
    auto* bg = lock_avatar_->make_child<eng::ui::ColorRect>("Bg", eng::ui::Color(0, 0, 0, 0));
    bg->set_size({LOCK_AVATAR_SIZE, LOCK_AVATAR_SIZE});
    bg->mouse_filter = eng::ui::MouseFilter::Ignore;
    // The order of creation is the drawing order: the target's picture first, then the crosshair
    // over it, then the countdown.
    lock_icon_ = lock_avatar_->make_child<eng::ui::TextureRect>("LockIcon");
    lock_icon_->expand_mode = eng::ui::ExpandMode::IgnoreSize;
    lock_icon_->stretch_mode = eng::ui::StretchMode::KeepAspectCentered;
    lock_icon_->set_size({LOCK_AVATAR_SIZE, LOCK_AVATAR_SIZE});
    lock_icon_->mouse_filter = eng::ui::MouseFilter::Ignore;
    auto* cross = lock_avatar_->make_child<eng::ui::TextureRect>("CrosshairFrame");
    cross->expand_mode = eng::ui::ExpandMode::IgnoreSize;
    cross->stretch_mode = eng::ui::StretchMode::Scale;
    cross->set_texture(crosshair());
    cross->set_size({LOCK_AVATAR_SIZE, LOCK_AVATAR_SIZE});
    cross->mouse_filter = eng::ui::MouseFilter::Ignore;
    lock_countdown_ = add_text(*lock_avatar_, "LockCountdown", COUNTDOWN_FONT_SIZE, eng::ui::HAlign::Left);
    lock_countdown_->set_font_color(LOCK_FRAME_COLOR);
    // Placed to the right of the avatar, outside its square, and centred on its height.
    lock_countdown_->set_position({LOCK_AVATAR_SIZE + LOCK_COUNT_GAP, (LOCK_AVATAR_SIZE - LOCK_COUNT_SIZE.y) / 2});
    lock_countdown_->set_size(LOCK_COUNT_SIZE);
    lock_countdown_->hide();
    lock_avatar_->hide();

    // Fills in the new widgets at once if a player is set; otherwise it returns without effect and
    // they wait for a later call.
    refresh();
}

const std::shared_ptr<eng::ui::ImageTexture>& HudBars::crosshair() {
    // A function-local static: the picture is computed at the first call and the same texture is
    // shared afterwards.
    static const std::shared_ptr<eng::ui::ImageTexture> picture = [] {
        constexpr int N = CROSSHAIR_SIZE, C = N / 2;
        // Four bytes per pixel, all zero, so whatever is not painted below stays fully
        // transparent.
        std::vector<uint8_t> px(size_t(N) * N * 4, 0);
        const eng::ui::Color k = LOCK_FRAME_COLOR;
        auto paint = [&](int x, int y) {
            // Lets the loops below run past the edge of the picture without writing outside the
            // buffer.
            if (x < 0 || y < 0 || x >= N || y >= N) return;
            // Rows follow one another, so the offset is (y * N + x) * 4; the pixel at x 3, y 0
            // starts at byte 12.
            uint8_t* p = &px[(size_t(y) * N + size_t(x)) * 4];
            p[0] = channel(k.r), p[1] = channel(k.g), p[2] = channel(k.b), p[3] = channel(k.a);
        };
        // Paints a ring about five pixels thick: those whose centre lies 49.5 to 54.5 from the
        // middle. The 0.5 moves from a pixel's corner to its centre. On the row y = C, x = C + 49
        // is at distance 49.50 and is painted, while C + 54 is at 54.502 and is not.
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x)
                if (std::abs(std::hypot(x - C + 0.5, y - C + 0.5) - 52.0) <= 2.5) paint(x, y);
        for (int i = -60; i <= 60; ++i) {
            // Leaves the middle open: the arms cover offsets 13 to 60 on both sides, and `t` makes
            // them five pixels thick. Swapping the coordinates draws the horizontal and vertical
            // arms in one pass.
            if (std::abs(i) <= 12) continue;
            for (int t = -2; t <= 2; ++t) {
                paint(C + i, C + t);
                paint(C + t, C + i);
            }
        }
        return std::make_shared<eng::ui::ImageTexture>(N, N, std::move(px));
    }();
    return picture;
}

std::string HudBars::avatar_icon_path() const {
    const Player* p = player.get();
    if (p) {
        const std::string id = p->character_id();
        // A missing player, an empty id and an id unknown to the catalogue all end at the default
        // picture.
        if (!id.empty() && character_catalog::has_character(id)) return character_catalog::icon_path(id);
    }
    return DEFAULT_AVATAR_ICON;
}

std::string HudBars::lock_icon_path(const eng::Node* target) {
    const auto* npc = dynamic_cast<const Npc*>(target);
    // The cast also gives null for a null target, so that case and a node of another class both
    // return an empty path.
    if (!npc) return {};
    if (const std::string& type = npc->self_type_id(); !type.empty()) {
        const std::string codex = std::string(CODEX_MONSTER_DIR) + type + ".png";
        // A codex picture wins if it exists; otherwise the path is derived from the model's.
        if (hud_images::exists(codex)) return codex;
    }
    std::string path = npc->model_path;
    const size_t at = path.find(MODEL_DIR);
    if (at == std::string::npos) return {};
    path.replace(at, std::string_view(MODEL_DIR).size(), PREVIEW_DIR);
    // Searched after the directory was replaced, since that can shift the positions. The last
    // ".glb" becomes ".png", so "a.glb" turns into "a.png". Whether that picture exists is not
    // tested here.
    if (const size_t ext = path.rfind(".glb"); ext != std::string::npos) path.replace(ext, 4, ".png");
    return path;
}

eng::ui::Color HudBars::frame_color() const {
    if (frame_tier_ == "svip") return AVATAR_FRAME_COLOR_SVIP;
    if (frame_tier_ == "vip") return AVATAR_FRAME_COLOR_VIP;
    // Covers an empty tier and any unknown one, and matches the style `_ready()` starts with.
    return AVATAR_FRAME_COLOR;
}

void HudBars::refresh_avatar() {
    // The picture follows the character alone: its path is looked up again when that changes.
    const Player* p = player.get();
    const std::string id = p ? p->character_id() : std::string();
    // `avatar_known_` makes the first call go through even when the id is empty; comparing ids
    // alone could take that for no change and leave the portrait without its default picture.
    if (avatar_known_ && id == avatar_for_) return;
    avatar_known_ = true;
    avatar_for_ = id;
    const std::string path = avatar_icon_path();
    if (path == avatar_path_) return;
    // Stored before loading, so a picture that cannot be found is looked for and logged once, not
    // at every refresh.
    avatar_path_ = path;
    std::shared_ptr<eng::ui::ImageTexture> image = hud_images::load(path);
    if (!image) eng::log::warning("HUD 头像贴图不存在: " + path);
    avatar_texture_->set_texture(image);
}

void HudBars::refresh_frame_tier() {
    const Player* p = player.get();
    const std::string tier = p ? p->vip_frame_tier() : std::string();
    // The style box is rebuilt on a change of tier alone; `frame_color()` reads `frame_tier_`, so
    // the member must be updated before the call below.
    if (tier == frame_tier_) return;
    frame_tier_ = tier;
    avatar_frame_->add_theme_stylebox_override("panel", frame_style(frame_color()));
}

void HudBars::refresh_lock() {
    const Player* p = player.get();
    eng::Node3D* target = p ? p->get_lock_target_node() : nullptr;
    if (!target) {
        // `lock_path_` is kept while hidden, so locking on to a target with the same picture needs
        // no new load.
        lock_avatar_->hide();
        return;
    }
    lock_avatar_->show();
    if (std::string path = lock_icon_path(target); path != lock_path_) {
        lock_path_ = path;
        lock_icon_->set_texture(hud_images::load(path));
    }
    const double remaining = p->get_lock_out_remaining();
    if (remaining > 0.0) {
        // Rounded up, so 2.1 shows as "3s" and 0.2 as "1s"; a running countdown does not read
        // "0s".
        lock_countdown_->set_text(eng::format("%.0fs", std::ceil(remaining)));
        lock_countdown_->show();
    } else {
        lock_countdown_->hide();
    }
}

void HudBars::refresh_auto_controls() {
    // The toggle is made in `_ready()`, so before that there is nothing to update.
    if (!auto_toggle_) return;
    const Player* p = player.get();
    const bool on = p && p->auto_combat_enabled;
    // Marks the writes below as the program's own, so that `on_toggle` would ignore a signal
    // caused by them and not send it back to the player.
    writing_toggle_ = true;
    auto_toggle_->set_pressed_no_signal(on);
    auto_toggle_->set_text(on ? AUTO_ON_TEXT : AUTO_OFF_TEXT);
    auto_toggle_->modulate = on ? AUTO_ON_TINT : WHITE;
    writing_toggle_ = false;
}

void HudBars::on_toggle(bool on) {
    if (writing_toggle_) return;
    if (Player* p = player.get()) p->set_auto_combat_enabled(on);
    // Reads the state back from the player, so if the change was not taken, the button returns to
    // what really holds.
    refresh_auto_controls();
}

void HudBars::refresh() {
    const Player* p = player.get();
    // Without a player the bars keep the values last drawn.
    if (!p) return;
    // The small lower limit keeps the divisions below from dividing by zero.
    const double max_hp = std::max(0.0001, p->_total_max_hp());
    const double max_mana = std::max(0.0001, p->_total_max_mana());
    const double hp = std::max(0.0, p->_hp);
    const double mana = std::max(0.0, p->_mana);
    const double shield = std::max(0.0, p->_shield);

    set_fill(rows_[0].fill, hp / max_hp, COLOR_HP);
    set_fill(rows_[1].fill, mana / max_mana, COLOR_MANA);
    set_fill(rows_[2].fill, p->get_exp_ratio(), COLOR_EXP);

    // The shield begins where the hit points end, pushed back to end at the bar's end.
    double width = shield > 0.0 ? std::clamp(shield / max_hp, 0.0, 1.0) : 0.0;
    // With 100 as maximum, 30 hit points and a shield of 20 give a width of 0.2 and a right end of
    // 0.5, so the overlay covers 0.3 to 0.5. With 80 and 50 the end is held at 1.0 and the overlay
    // covers 0.5 to 1.0, lying over part of the hit points.
    const double right = shield > 0.0 ? std::clamp((hp + shield) / max_hp, 0.0, 1.0) : 0.0;
    eng::ui::ColorRect* overlay = rows_[0].overlay;
    if (width <= 0.0) {
        overlay->hide();
        overlay->set_size({0, BAR_H - 2 * PAD_Y});
    } else {
        // Keeps `right - width` from going below zero, so the overlay cannot start left of the
        // fill.
        width = std::min(width, right);
        overlay->show();
        overlay->set_color(COLOR_SHIELD);
        overlay->set_size({FILL_W * float(width), BAR_H - 2 * PAD_Y});
        overlay->set_position({PAD_X + FILL_W * float(right - width), PAD_Y});
    }

    // Every hit refreshes the bars: the texts are written into one kept string, and a label
    // takes a copy only when its text changed.
    std::string& t = text_scratch_;
    t.clear();
    eng::format_to(t, "%d", ui_widgets::hp_display(hp));
    // The shield stands in brackets between current and maximum, in the form 80(50)/100, and is
    // left out when there is none.
    if (shield > 0.0) eng::format_to(t, "(%d)", ui_widgets::hp_display(shield));
    eng::format_to(t, "/%d", ui_widgets::hp_display(max_hp));
    rows_[0].text->set_text(t);
    t.clear();
    eng::format_to(t, "%d/%d", nearest(mana), nearest(max_mana));
    rows_[1].text->set_text(t);
    const int64_t need = p->get_exp_to_next();
    t.clear();
    // No experience needed for a next level means the highest one is reached, so a fixed text
    // replaces the numbers.
    if (need <= 0) t = "已满级";
    else eng::format_to(t, "%d/%d", p->_exp, need);
    rows_[2].text->set_text(t);
    t.clear();
    eng::format_to(t, "Lv.%d", p->level);
    level_label_->set_text(t);
    t.assign(NAME_HP);
    if (shield > 0.0) t += SHIELD_SUFFIX;
    names_[0]->set_text(t);
    // Everything below touches widgets made in `_ready()`; a call before that ends here with the
    // rows and level already up to date.
    if (!built_) return;
    refresh_avatar();
    refresh_frame_tier();
    refresh_auto_controls();
    refresh_lock();
}

}  // namespace game
