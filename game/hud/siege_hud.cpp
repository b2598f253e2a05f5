/*
 * Builds a status row and a report panel, then keeps them in step with SiegeSystem by polling. The
 * constructor creates the whole node tree once, _ready places the row, and from then on refresh
 * just changes visibility, texts and the force button's state. It runs four times a second from
 * _process and straight after a forced start. The report panel has a life of its own: open_report
 * fills it from the last report, and it stays up across phase changes until it is closed or the
 * town no longer qualifies.
 */
#include "game/hud/siege_hud.h"

#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "game/base/action_button_style.h"
#include "game/player/player.h"
#include "game/siege/siege_result.h"
#include "game/siege/siege_system.h"
#include "game/town/build_state.h"

namespace game {

namespace {

constexpr const char* IDEOGRAPHIC_SPACE = "\u3000";

eng::ui::Label* shadowed_label(eng::ui::Control* parent, const char* name, int size, eng::ui::Color color) {
    auto* label = parent->make_child<eng::ui::Label>(name);
    label->set_font_size(size);
    label->set_font_color(color);
    label->set_shadow({0, 0, 0, 0.9f}, {1, 1});
    label->set_vertical_alignment(eng::ui::VAlign::Center);
    label->mouse_filter = eng::ui::MouseFilter::Ignore;
    return label;
}

eng::ui::Button* action_button(eng::ui::Control* parent, const char* name, const char* text, glm::vec2 min_size) {
    auto* button = parent->make_child<eng::ui::Button>(name, text);
    // The style goes on first, so that the size and font settings after it have the last word.
    apply_action_button_style(*button);
    button->set_custom_minimum_size(min_size);
    button->set_font_size(14);  // keeps the row on the gold counter's line
    button->mouse_filter = eng::ui::MouseFilter::Stop;
    return button;
}

}  // namespace

SiegeHud::SiegeHud() : eng::ui::Control(NODE_NAME) {
    set_full_rect();
    mouse_filter = eng::ui::MouseFilter::Ignore;

    _row = make_child<eng::ui::HBoxContainer>("SiegeTimerRow");
    _row->set_separation(10);
    // The containers and labels ignore the mouse, so the gaps between the buttons do not block
    // clicks meant for what lies beneath.
    _row->mouse_filter = eng::ui::MouseFilter::Ignore;
    _timer = shadowed_label(_row, "SiegeTimerLabel", 18, WARN_COLOR);
    // The timer, the report button and the panel start hidden; refresh shows the first two when
    // the phase calls for them, open_report the third.
    _timer->hide();
    _idle_row = _row->make_child<eng::ui::HBoxContainer>("SiegeIdleRow");
    _idle_row->set_separation(8);
    _idle_row->mouse_filter = eng::ui::MouseFilter::Ignore;
    _idle_label = shadowed_label(_idle_row, "SiegeIdleLabel", 16, IDLE_COLOR);
    _force = action_button(_idle_row, "SiegeForceButton", FORCE_TEXT, {96.0f, 28.0f});
    _force->pressed.connect([this] { _on_force_pressed(); }, this);
    _report_button = action_button(_row, "SiegeReportButton", REPORT_TEXT, {168.0f, 28.0f});
    _report_button->hide();
    _report_button->pressed.connect([this] { open_report(); }, this);

    auto* centre = make_child<eng::ui::CenterContainer>("SiegeReportCentre");
    centre->set_full_rect();
    centre->mouse_filter = eng::ui::MouseFilter::Ignore;
    _panel = centre->make_child<eng::ui::PanelContainer>("SiegeReportPanel");
    // A minimum height of 0 lets the panel grow with its text, while the label's 560 gives word
    // wrap a width to work with.
    _panel->set_custom_minimum_size({600.0f, 0.0f});
    _panel->hide();
    auto* column = _panel->make_child<eng::ui::VBoxContainer>("SiegeReportColumn");
    column->set_separation(10);
    auto* title = column->make_child<eng::ui::Label>("SiegeReportTitle", "攻城战报");
    title->set_font_size(22);
    title->set_horizontal_alignment(eng::ui::HAlign::Center);
    _report_text = column->make_child<eng::ui::Label>("SiegeReportText");
    _report_text->set_autowrap_mode(eng::ui::AutowrapMode::Word);
    _report_text->set_custom_minimum_size({560.0f, 0.0f});
    _report_text->set_font_size(18);
    auto* close = action_button(column, "SiegeReportClose", "关闭", {96.0f, 32.0f});
    close->set_h_size_flags(eng::ui::SIZE_SHRINK_CENTER);
    close->pressed.connect([this] { close_report(); }, this);
}

void SiegeHud::_ready() {
    eng::ui::Control::_ready();
    // The position is read once here, so a later change to row_position does not move the row.
    _row->set_position(row_position);
    _row->set_size({ROW_W, ROW_H});
    refresh();
}

void SiegeHud::_process(double delta) {
    _poll += delta;
    if (_poll < POLL) return;
    _poll = 0.0;
    refresh();
}

std::string SiegeHud::short_format(double seconds) {
    // Rounding up keeps the countdown off zero until the time is really over: 65.2 becomes 66 and
    // shows as 1:06, 0.3 shows as 0:01. Negative input is clamped to 0:00.
    const int64_t s = std::max<int64_t>(0, int64_t(std::ceil(seconds)));
    return eng::format("%d:%02d", s / 60, s % 60);
}

std::string SiegeHud::long_format(double seconds) {
    const int64_t s = std::max<int64_t>(0, int64_t(std::ceil(seconds)));
    const int64_t h = s / 3600, m = (s % 3600) / 60;
    // The two largest units are shown: 3725 seconds gives 1 hour and 2 minutes, and the remaining
    // 5 seconds are dropped. 59.5 rounds up to 60 and reads 1 minute 0 seconds.
    if (h > 0) return eng::format("%d 小时 %d 分", h, m);
    if (m > 0) return eng::format("%d 分 %d 秒", m, s % 60);
    return eng::format("%d 秒", s);
}

void SiegeHud::refresh() {
    const BuildState* town = build_state_ref::find(is_inside_tree() ? tree() : nullptr);
    // No town, or one without a manor, hides the whole row and also closes an open report, which
    // is not a child of the row and would otherwise stay on screen.
    if (!town || town->lord_manor_placed_count() == 0) {
        _row->hide();
        if (report_open()) close_report();
        return;
    }
    _row->show();
    const std::string phase = SiegeSystem::phase();

    _timer->set_visible(phase == SiegeSystem::WARN || phase == SiegeSystem::BATTLE);
    const std::string city = siege_result::_city_name(SiegeSystem::target_scene());
    if (phase == SiegeSystem::WARN) {
        const std::string left = short_format(SiegeSystem::countdown_left());
        const int64_t count = SiegeSystem::wave().size();
        _timer->set_text(SiegeSystem::is_welfare()
                             ? eng::format("【%s】福利攻城 %s", city, left) + IDEOGRAPHIC_SPACE +
                                   eng::format("经验小鸡 %d 只（击杀送经验）", count)
                             : eng::format("【%s】攻城倒计时 %s", city, left) + IDEOGRAPHIC_SPACE + eng::format("敌军 %d 只", count));
    } else if (phase == SiegeSystem::BATTLE) {
        const int64_t x = SiegeSystem::live_monsters(), n = SiegeSystem::live_monsters_total();
        // A negative count on either side means that the number is not known, so words replace the
        // figures.
        const std::string left = x < 0 || n < 0 ? std::string("剩余怪物未知") : eng::format("剩余怪物 %d/%d", x, n);
        _timer->set_text(eng::format("【%s】攻城进行中", city) + IDEOGRAPHIC_SPACE + left);
    }

    _report_button->set_visible(phase == SiegeSystem::IDLE && !SiegeSystem::last_report().empty());
    // The idle row also shows during the warning because it holds the force button; its label is
    // then hidden separately, as the timer gives the time.
    _idle_row->set_visible(phase == SiegeSystem::IDLE || phase == SiegeSystem::WARN);
    _idle_label->set_visible(phase == SiegeSystem::IDLE);
    if (phase == SiegeSystem::IDLE) _idle_label->set_text("距下次攻城 " + long_format(SiegeSystem::seconds_to_next()));
    if (_idle_row->is_visible()) {
        const bool allowed = SiegeSystem::can_force_start();
        _force->set_disabled(!allowed);
        // Being too early outranks the phase, so a disabled button explains why it is disabled.
        _force->tooltip_text = !allowed ? TIP_TOO_EARLY : phase == SiegeSystem::WARN ? TIP_WARN : TIP_IDLE;
    }
}

void SiegeHud::_on_force_pressed() {
    const std::string reason = eng::text(SiegeSystem::force_start_now(true), "reason");
    if (!reason.empty()) {
        if (player) player->show_notice(reason);
        else eng::log::warning("[SiegeHud] " + reason);
    }
    // Shows the new phase at once instead of after the next poll, up to 0.25 seconds later.
    refresh();
}

void SiegeHud::open_report() {
    const eng::Dict report = SiegeSystem::last_report();
    // The report is read again at the click, and an empty one leaves the panel shut. The text is a
    // copy made at opening; refresh does not update it while the panel is up.
    if (report.empty()) return;
    if (player) player->_close_other_panels("siege");
    _report_text->set_text(eng::text(report, "text"));
    _panel->show();
}

void SiegeHud::close_report() { _panel->hide(); }

bool SiegeHud::report_open() const { return _panel->is_visible(); }

}  // namespace game
