#pragma once
// The camera distance control "相机距离" near the top-right corner: a slider in metres from
// 5.3 to 26.6 in steps of 0.1 and its value "%.1f m". Every change by the user is written
// at once to the settings as a factor of the base camera offset's length (10.63 m).

#include "engine/ui/control.h"
#include "game/hud/hud_bars.h"

namespace eng::ui {
class HSlider;
class Label;
}  // namespace eng::ui

namespace game {

class CameraDistanceSlider : public eng::ui::Control {
public:
    static constexpr const char* NODE_NAME = "CameraDistanceSlider";
    static constexpr double CAMERA_BASE_DISTANCE = 10.63;
    static constexpr double SLIDER_MIN = 5.3;
    static constexpr double SLIDER_MAX = 26.6;
    static constexpr double SLIDER_STEP = 0.1;
    static constexpr float WIDTH = 214;
    static constexpr float HEIGHT = HudBars::AUTO_BUTTON_H;
    static constexpr float SIDE_GAP = 12;
    /// Where the compass's map button begins, from the screen's right edge.
    static constexpr float MAP_BUTTON_RIGHT = 12 + 80 + 24 + HudBars::AUTO_BUTTON_W;
    static constexpr float RIGHT = MAP_BUTTON_RIGHT + SIDE_GAP;
    static constexpr float TOP = 12 + 34;
    static constexpr float SLIDER_X = 64;
    static constexpr float SLIDER_W = 96;
    static constexpr float VALUE_X = 164;
    static constexpr eng::ui::Color VALUE_COLOR{1.0f, 0.86f, 0.45f, 1.0f};

    CameraDistanceSlider();
    const char* kind() const override { return "CameraDistanceSlider"; }

    eng::ui::HSlider* slider() const { return slider_; }
    eng::ui::Label* value_label() const { return value_; }

protected:
    void _ready() override;

private:
    void show_value(double metres);

    eng::ui::HSlider* slider_ = nullptr;
    eng::ui::Label* value_ = nullptr;
};

}  // namespace game
