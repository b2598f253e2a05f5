#include "game/hud/hud_bars.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/style_box.h"
#include "engine/ui/texture_rect.h"
#include "game/base/hp_display.h"
#include "game/player/player.h"

namespace game {

namespace {

constexpr eng::ui::Color ROW_BG{0.08f, 0.09f, 0.12f, 0.75f};
constexpr eng::ui::Color ROW_BORDER{0.0f, 0.0f, 0.0f, 0.8f};
constexpr eng::ui::Color TEXT_COLOR{1.0f, 1.0f, 1.0f, 1.0f};
constexpr int TEXT_FONT_SIZE = 15;
constexpr int NAME_FONT_SIZE = 16;
constexpr int LEVEL_FONT_SIZE = 20;

eng::ui::Label* add_text(eng::ui::Control& parent, const char* name, int size, eng::ui::HAlign align) {
    auto* label = parent.make_child<eng::ui::Label>(name);
    label->set_font_size(size);
    label->set_font_color(TEXT_COLOR);
    label->set_shadow({0, 0, 0, 0.9f}, {1, 1});
    label->set_horizontal_alignment(align);
    label->set_vertical_alignment(eng::ui::VAlign::Center);
    label->mouse_filter = eng::ui::MouseFilter::Ignore;
    return label;
}

/// The nearest whole number, halves away from zero.
int64_t nearest(double v) { return int64_t(std::round(v)); }

void set_fill(eng::ui::ColorRect* fill, double ratio, eng::ui::Color colour) {
    fill->set_size({HudBars::FILL_W * float(std::clamp(ratio, 0.0, 1.0)), HudBars::BAR_H - 2 * HudBars::PAD_Y});
    fill->set_color(colour);
}

}  // namespace

HudBars::HudBars() : eng::ui::Control("HudBars") {
    mouse_filter = eng::ui::MouseFilter::Ignore;
    set_position(PANEL_ORIGIN);
    set_size({LABEL_W + BAR_W, 3 * BAR_H + 2 * BAR_GAP});

    const std::array<const char*, 3> names = {NAME_HP, NAME_MANA, NAME_EXP};
    const std::array<const char*, 3> name_nodes = {"HpName", "ManaName", "ExpName"};
    for (size_t i = 0; i < rows_.size(); ++i) {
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
        if (i == 0) {
            row.overlay = row.root->make_child<eng::ui::ColorRect>("Overlay", COLOR_SHIELD);
            row.overlay->set_position({PAD_X, PAD_Y});
            row.overlay->mouse_filter = eng::ui::MouseFilter::Ignore;
            row.overlay->hide();
        }
        row.text = add_text(*row.root, "Text", TEXT_FONT_SIZE, eng::ui::HAlign::Center);
        row.text->set_size({BAR_W, BAR_H});

        names_[i] = add_text(*this, name_nodes[i], NAME_FONT_SIZE, eng::ui::HAlign::Left);
        names_[i]->set_text(names[i]);
        names_[i]->set_position({LEVEL_COL_W, top});
        names_[i]->set_size({NAME_COL_W, BAR_H});
    }
    level_label_ = add_text(*this, "LevelLabel", LEVEL_FONT_SIZE, eng::ui::HAlign::Left);
    level_label_->set_position({0, ROW_TOP + 2 * (BAR_H + BAR_GAP)});
    level_label_->set_size({LEVEL_COL_W, BAR_H});
}

void HudBars::refresh() {
    const Player* p = player.get();
    if (!p) return;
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
    const double right = shield > 0.0 ? std::clamp((hp + shield) / max_hp, 0.0, 1.0) : 0.0;
    eng::ui::ColorRect* overlay = rows_[0].overlay;
    if (width <= 0.0) {
        overlay->hide();
        overlay->set_size({0, BAR_H - 2 * PAD_Y});
    } else {
        width = std::min(width, right);
        overlay->show();
        overlay->set_color(COLOR_SHIELD);
        overlay->set_size({FILL_W * float(width), BAR_H - 2 * PAD_Y});
        overlay->set_position({PAD_X + FILL_W * float(right - width), PAD_Y});
    }

    std::string hp_text = std::to_string(ui_widgets::hp_display(hp));
    if (shield > 0.0) hp_text += eng::format("(%d)", ui_widgets::hp_display(shield));
    hp_text += eng::format("/%d", ui_widgets::hp_display(max_hp));
    rows_[0].text->set_text(hp_text);
    rows_[1].text->set_text(eng::format("%d/%d", nearest(mana), nearest(max_mana)));
    const int64_t need = p->get_exp_to_next();
    rows_[2].text->set_text(need <= 0 ? std::string("已满级") : eng::format("%d/%d", p->_exp, need));
    level_label_->set_text(eng::format("Lv.%d", p->level));
    names_[0]->set_text(shield > 0.0 ? std::string(NAME_HP) + SHIELD_SUFFIX : std::string(NAME_HP));
}

}  // namespace game
