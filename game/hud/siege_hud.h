#pragma once
// The siege row of the player's HUD (`SiegeHud`), beside the gold counter: the time to
// the next siege while idle, a red countdown with the enemy count during the warning, the
// monsters left during the battle, a button that starts the siege at once and one that
// opens the last report in a panel in the middle of the screen. Shown only while the
// town has a lord manor. The control covers the screen but lets pointer input through;
// only its buttons and the report panel take clicks.

#include <string>

#include <glm/vec2.hpp>

#include "engine/ui/control.h"
#include "engine/ui/types.h"
#include "game/inventory/player_panels.h"

namespace eng::ui {
class Button;
class HBoxContainer;
class Label;
class PanelContainer;
}  // namespace eng::ui

namespace game {

class Player;

class SiegeHud : public eng::ui::Control, public SiegeReportView {
public:
    static constexpr const char* NODE_NAME = "SiegeHud";
    static constexpr double POLL = 0.25;
    static constexpr eng::ui::Color WARN_COLOR{1.0f, 0.32f, 0.3f, 1.0f};
    static constexpr eng::ui::Color IDLE_COLOR{1.0f, 0.9f, 0.6f, 1.0f};
    static constexpr float ROW_W = 620.0f;
    static constexpr float ROW_H = 32.0f;
    static constexpr const char* FORCE_TEXT = "立马攻城";
    static constexpr const char* REPORT_TEXT = "查看上次攻城战报";
    static constexpr const char* TIP_TOO_EARLY = "距攻城超过 1 小时，暂不可提前发起";
    static constexpr const char* TIP_WARN = "跳过剩余预警，立即开战（需身处城内才能看到怪物）";
    static constexpr const char* TIP_IDLE = "立即发起攻城（需身处城内才能看到怪物）";

    SiegeHud();

    Player* player = nullptr;
    /// The row's top-left corner; set before the control starts.
    glm::vec2 row_position{170.0f, 112.0f};

    void open_report();
    void close_report() override;
    bool report_open() const override;

    /// "%d:%02d" of the whole seconds left (rounded up).
    static std::string short_format(double seconds);
    /// "%d 小时 %d 分", "%d 分 %d 秒" or "%d 秒" of the whole seconds left (rounded up).
    static std::string long_format(double seconds);

    void refresh();
    void _ready() override;
    void _process(double delta) override;

private:
    double _poll = 0.0;
    eng::ui::HBoxContainer* _row = nullptr;
    eng::ui::Label* _timer = nullptr;
    eng::ui::HBoxContainer* _idle_row = nullptr;
    eng::ui::Label* _idle_label = nullptr;
    eng::ui::Button* _force = nullptr;
    eng::ui::Button* _report_button = nullptr;
    eng::ui::PanelContainer* _panel = nullptr;
    eng::ui::Label* _report_text = nullptr;

    void _on_force_pressed();
};

}  // namespace game
