#pragma once
// The pet team row of the HUD ("PetTeamHud"): one row per pet in an unlocked battle slot,
// with its avatar (a press opens the detail window), level and name, hit points with any
// shield, mana and experience, the recall toggle and the revive button. It polls the
// roster every frame, rebuilds its rows when their signature changes, and changes nothing
// itself: every action is a roster operation of the player.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/control.h"

namespace eng::ui {
class Button;
class ColorRect;
class ImageTexture;
class Label;
class Panel;
class TextureRect;
class VBoxContainer;
}  // namespace eng::ui

namespace game {

class Player;

class PetTeamHud : public eng::ui::Control {
public:
    static constexpr const char* NAME = "PetTeamHud";
    static constexpr float AVATAR = 60;
    static constexpr float BAR_W = 200;
    static constexpr float BAR_H = 19;
    static constexpr float BAR_PAD_X = 4;
    static constexpr float BAR_PAD_Y = 3;
    static constexpr float BAR_RADIUS = 7;
    static constexpr float BTN_W = 78;
    static constexpr float BTN_H = 36;
    static constexpr int FONT_NAME = 15;
    static constexpr int FONT_BAR = 13;
    static constexpr int FONT_BTN = 16;
    static constexpr eng::ui::Color C_NAME{0.86f, 0.9f, 0.96f, 1.0f};
    static constexpr eng::ui::Color C_DEAD{0.95f, 0.55f, 0.5f, 1.0f};
    static constexpr eng::ui::Color C_RECALL{0.78f, 0.82f, 0.9f, 1.0f};
    static constexpr eng::ui::Color C_TEXT{1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr eng::ui::Color COLOR_HP{0.8f, 0.18f, 0.18f, 1.0f};
    static constexpr eng::ui::Color COLOR_SHIELD{0.35f, 0.72f, 1.0f, 1.0f};
    static constexpr eng::ui::Color COLOR_MANA{0.22f, 0.45f, 0.92f, 1.0f};
    static constexpr eng::ui::Color COLOR_EXP{0.26f, 0.78f, 0.32f, 1.0f};
    static constexpr eng::ui::Color COLOR_BG{0.05f, 0.06f, 0.09f, 0.72f};
    static constexpr eng::ui::Color COLOR_BORDER{0.0f, 0.0f, 0.0f, 0.85f};
    static constexpr const char* PET_REVIVE_POTION = "pet_revive_potion";

    /// One bar: background, fill, shield overlay, text.
    struct Bar {
        eng::ui::Control* box = nullptr;
        eng::ui::Panel* bg = nullptr;
        eng::ui::Panel* fill = nullptr;
        eng::ui::Panel* overlay = nullptr;
        eng::ui::Label* text = nullptr;
    };
    struct Member {
        int slot = 0;
        std::string uid;
        std::string type;
        eng::ui::Control* row = nullptr;
        eng::ui::TextureRect* avatar = nullptr;
        eng::ui::Label* name = nullptr;
        Bar hp, mana, exp;
        eng::ui::Button* toggle = nullptr;
        eng::ui::Button* revive = nullptr;
        eng::NodeRef<> pet;
    };

    PetTeamHud();
    const char* kind() const override { return "PetTeamHud"; }

    eng::NodeRef<Player> player;
    std::vector<Member> _members;
    std::string _sig;

    /// The row signature of the roster now.
    std::string _signature() const;
    void _rebuild();
    void _update_values();
    /// Places a bar's fill (and, for hit points, the shield overlay).
    static void _set_bar(Bar& bar, double ratio, const std::string& text, double shield_ratio = 0.0);

protected:
    void _ready() override;
    void _process(double delta) override;

private:
    std::shared_ptr<eng::ui::ImageTexture> avatar_of(const std::string& type);
    Bar make_bar(eng::ui::Control& parent, const char* name, eng::ui::Color fill);
    eng::ui::VBoxContainer* rows_ = nullptr;
    std::map<std::string, std::shared_ptr<eng::ui::ImageTexture>> _tex_cache;
};

}  // namespace game
