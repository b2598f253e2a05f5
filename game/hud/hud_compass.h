#pragma once
// The compass (`hud_compass`) in the top-right corner of the HUD: a dial that keeps
// north at the top with a needle pointing where the player faces, and to its left the
// map button "地图", which opens and closes the world map. It redraws only when the
// needle turns, the kind of scene changes, or the button's look changes.

#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/core/node.h"
#include "engine/ui/control.h"
#include "game/hud/hud_bars.h"
#include "game/world/forest_camp.h"

namespace game {

class HudCompass : public eng::ui::Control {
public:
    static constexpr const char* NODE_NAME = "Compass";
    static constexpr float DIAL_R = 40.0f;
    static constexpr glm::vec2 EDGE_MARGIN{12.0f, 12.0f};
    static constexpr float NEEDLE_LEN = DIAL_R * 0.52f;
    static constexpr float NEEDLE_W = 8.0f;
    static constexpr float TAIL_LEN = NEEDLE_LEN * 0.45f;
    static constexpr float N_ARROW_HALF = 5.0f;
    static constexpr int N_FONT_SIZE = 11;
    static constexpr double REDRAW_EPS = 0.002;
    /// The map button matches the automatic-combat button beside the HUD bars.
    static constexpr float MAP_BTN_W = HudBars::AUTO_BUTTON_W;
    static constexpr float MAP_BTN_H = HudBars::AUTO_BUTTON_H;
    static_assert(MAP_BTN_H == 39.0f);
    static constexpr float MAP_BTN_GAP_X = 24.0f;
    static constexpr float MAP_BTN_TOP = 34.0f;
    static constexpr int MAP_BTN_FONT = 18;
    static constexpr const char* MAP_BTN_TEXT = "地图";
    /// Where the scene drivers' scene-name label goes: centred over the map button.
    static constexpr float SCENE_NAME_GAP = EDGE_MARGIN.x + 2 * DIAL_R + MAP_BTN_GAP_X;
    static constexpr float SCENE_NAME_BOX_W = 260.0f;
    static constexpr float SCENE_NAME_BOX_R = SCENE_NAME_GAP - (SCENE_NAME_BOX_W - MAP_BTN_W) / 2;
    static_assert(SCENE_NAME_BOX_R == ForestCamp::SCENE_NAME_BOX_R && SCENE_NAME_BOX_W == ForestCamp::SCENE_NAME_BOX_W,
                  "the drivers' scene-name box is the compass's");
    static constexpr float WIDTH = 2 * DIAL_R + MAP_BTN_GAP_X + MAP_BTN_W;
    static constexpr float HEIGHT = 2 * DIAL_R;

    static constexpr eng::ui::Color COLOR_DIAL{0.0f, 0.0f, 0.0f, 0.55f};
    static constexpr eng::ui::Color COLOR_RIM{0.0f, 0.0f, 0.0f, 0.85f};
    static constexpr eng::ui::Color COLOR_NEEDLE{0.35f, 0.72f, 1.0f, 1.0f};
    static constexpr eng::ui::Color COLOR_TAIL{0.35f, 0.72f, 1.0f, 0.35f};
    static constexpr eng::ui::Color COLOR_HUB{0.95f, 0.95f, 0.95f, 1.0f};
    static constexpr eng::ui::Color COLOR_NORTH{1.0f, 1.0f, 1.0f, 0.92f};
    static constexpr eng::ui::Color COLOR_BTN_BG{0.0f, 0.0f, 0.0f, 0.55f};
    static constexpr eng::ui::Color COLOR_BTN_BG_HOT{0.2f, 0.32f, 0.45f, 0.75f};
    static constexpr eng::ui::Color COLOR_BTN_TEXT{1.0f, 1.0f, 1.0f, 0.92f};

    HudCompass();
    const char* kind() const override { return "HudCompass"; }

    /// The player body: its facing turns the needle, its world map is what the button toggles.
    eng::NodeRef<eng::Node> player;

    /// The needle's screen angle in radians, 0 up.
    double _angle = 0.0;
    bool _map_hover = false;
    bool _map_pressed = false;
    /// "surface", "cave" or "dungeon".
    std::string _scene_kind = "surface";
    /// The pointer that holds the button: −1 none, 0 the mouse, a touch its finger.
    int _map_btn_pointer = -1;

    /// The kind of the current scene by its file's base name.
    std::string _scene_kind_now() const;
    /// Minus the player's facing yaw; 0 without a valid player.
    double _read_angle() const;
    /// The map button's rectangle within the control.
    static eng::ui::Rect2 map_button_rect();
    /// How many times the control has asked to be drawn again (tests).
    int redraws() const { return redraws_; }

protected:
    void _ready() override;
    void _process(double delta) override;
    void _draw(eng::ui::Canvas& canvas) override;
    void _gui_input(eng::InputEvent& event) override;

private:
    void _handle_map_btn(eng::InputEvent& event);
    void _activate_map();
    void redraw();
    int redraws_ = 0;
};

}  // namespace game
