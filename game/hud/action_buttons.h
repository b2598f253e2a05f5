#pragma once
// The action panel ("ActionButtons") in the lower-right corner: the attack disc "攻击" and
// nine quick slots on two arcs around it (an inner ring of five, an outer ring of four).
// A slot is bound by dropping a backpack item or an active skill on it; pressing it, or its
// number key 1 to 9, uses the item or casts the skill. Cooldowns show as dark wedges, a
// skill the hero cannot afford as a full cover. An item binding follows its item: it uses the
// hinted backpack slot while that still holds the type, else the lowest slot that does.

#include <array>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/core/var.h"
#include "engine/ui/control.h"
#include "engine/ui/texture.h"
#include "game/inventory/player_panels.h"

namespace game {

class Player;

class ActionButtons : public eng::ui::Control, public QuickBindingsView {
public:
    static constexpr const char* NODE_NAME = "ActionButtons";
    static constexpr float ATTACK_RADIUS = 84;
    static constexpr float QUICK_RADIUS = 45;
    static constexpr float OUTER_RADIUS = 30;
    static constexpr int INNER_COUNT = 5;
    static constexpr int OUTER_COUNT = 4;
    static constexpr int QUICK_COUNT = INNER_COUNT + OUTER_COUNT;
    static constexpr float RING_GAP = 11;
    static constexpr float INNER_RING_DIST = ATTACK_RADIUS + QUICK_RADIUS + RING_GAP;
    static constexpr double INNER_SPREAD_DEG = 150;
    static constexpr float OUTER_RING_DIST = 235;
    static constexpr double OUTER_CENTER_DEG = 189;  // 1.05 π
    static constexpr double OUTER_SPREAD_DEG = 68;
    static constexpr float EDGE_PAD = 10;
    static constexpr float BOX_MARGIN = 6;
    /// The attack centre before offsets and the edge shift: this far in from the right and bottom.
    static constexpr glm::vec2 ATTACK_INSET{120, 130};
    static constexpr double QUICK_KEY_FLASH = 0.18;
    static constexpr bool SHOW_KEY_HINT = true;
    /// Key k (1 … 9) triggers button QUICK_KEY_ORDER[k − 1].
    static constexpr std::array<int, QUICK_COUNT> QUICK_KEY_ORDER{4, 3, 2, 1, 0, 8, 7, 6, 5};

    static constexpr eng::ui::Color COLOR_REST{0.85f, 0.85f, 0.85f, 0.32f};
    static constexpr eng::ui::Color COLOR_PRESSED{0.95f, 0.95f, 0.95f, 0.6f};
    static constexpr eng::ui::Color COLOR_ITEM{0.6f, 1.0f, 0.6f, 0.28f};
    static constexpr eng::ui::Color COLOR_SKILL{0.55f, 0.7f, 1.0f, 0.32f};
    static constexpr eng::ui::Color COLOR_OUTLINE{0.92f, 0.92f, 0.92f, 0.5f};
    static constexpr eng::ui::Color COLOR_DRAG_TARGET{1.0f, 0.85f, 0.3f, 1.0f};
    static constexpr eng::ui::Color COLOR_COOLDOWN{0.05f, 0.05f, 0.08f, 0.55f};
    static constexpr eng::ui::Color COLOR_LABEL{1.0f, 1.0f, 1.0f, 0.85f};
    static constexpr eng::ui::Color COLOR_EMPTY{1.0f, 1.0f, 1.0f, 0.4f};
    static constexpr eng::ui::Color COLOR_KEY{1.0f, 1.0f, 1.0f, 0.62f};
    static constexpr eng::ui::Color COLOR_KEY_SHADOW{0.0f, 0.0f, 0.0f, 0.55f};
    static constexpr const char* ATTACK_TEXT = "攻击";
    static constexpr const char* EMPTY_TEXT = "空";
    static constexpr const char* MANA_SHORT_TOAST = "魔法不足";
    static constexpr int WEDGE_STEPS = 32;

    ActionButtons();
    const char* kind() const override { return "ActionButtons"; }

    /// The body it serves; without it input is ignored and nothing but the drag outline runs.
    eng::NodeRef<Player> player;

    /// Where the panel lies on a screen of `screen` size with the settings' action offsets:
    /// its box (screen coordinates) and its discs' centres (box coordinates).
    struct Geometry {
        eng::ui::Rect2 box;
        glm::vec2 attack{0};
        std::array<glm::vec2, QUICK_COUNT> quick{};
    };
    static Geometry geometry(glm::vec2 screen);
    /// Places the panel from the screen size and the settings' action offsets.
    void _layout();
    /// Replaces the nine bindings from the player's list (an empty list changes nothing).
    void apply_external_bindings(const eng::Array& bindings) override;
    /// Creates the input actions `quick_slot_1` … `quick_slot_9` on the digit keys, once.
    static void register_quick_actions();

    // ---- geometry (panel coordinates) ----
    glm::vec2 attack_center() const { return attack_center_; }
    glm::vec2 quick_center(int i) const { return quick_centers_[size_t(i)]; }
    static float quick_radius(int i) { return i < INNER_COUNT ? QUICK_RADIUS : OUTER_RADIUS; }
    bool _hit_attack(glm::vec2 local) const;
    /// The first slot whose disc holds the point, or −1.
    int _hit_quick(glm::vec2 local) const;
    /// Button index → its key 1 … 9.
    static int _key_of_button(int button);

    // ---- bindings and rules ----
    const eng::Array& bindings() const { return _quick_bindings; }
    bool _quick_clickable(int i);
    bool _quick_mana_short(int i) const;
    bool _skill_mana_short(const std::string& skill_id) const;
    /// The backpack slot an item binding uses now (rewriting its hint when the item moved).
    std::optional<int64_t> _resolve_quick_item_slot(int i);
    /// A key's trigger: false when refused.
    bool _trigger_quick(int i);
    /// A press or release of a finger at a panel point.
    void _handle(int finger, glm::vec2 local, bool pressed);
    /// Forgets every held press and flash: the panel was hidden or stopped taking input
    /// while a finger held a disc, so that finger's release will never arrive here.
    void clear_presses();
    /// Takes "inventory" and "skill" drags on a quick slot.
    bool _can_drop_data(glm::vec2 pos, const eng::Var& data) override;
    void _drop_data(glm::vec2 pos, const eng::Var& data) override;

    // ---- state the tests read ----
    bool attack_pressed() const { return attack_finger_ >= 0; }
    int quick_pressed() const { return quick_pressed_; }
    bool drag_droppable() const { return drag_droppable_; }
    const std::string& mana_signature() const { return mana_sig_; }
    int redraws() const { return redraws_; }

protected:
    void _ready() override;
    void _process(double delta) override;
    void _draw(eng::ui::Canvas& canvas) override;
    void _gui_input(eng::InputEvent& event) override;

private:
    void _use_quick(int i);
    void _report_quick_blocked(int i);
    void _flash_quick(int i);
    void _sync_to_player();
    void _on_skill_repo_changed();
    void _poll_quick_keys();
    /// The item type an item binding stands for (the backpack slot's type for an old record).
    std::string bound_item_type(int i) const;
    bool anything_cooling() const;
    std::string current_mana_signature() const;
    const eng::ui::TexturePtr& icon(const std::string& key, const std::string& path);
    void draw_wedge(eng::ui::Canvas& canvas, glm::vec2 centre, float radius, double ratio) const;
    void draw_slot(eng::ui::Canvas& canvas, int i);
    void redraw();

    glm::vec2 attack_center_{0};
    std::array<glm::vec2, QUICK_COUNT> quick_centers_{};
    eng::Array _quick_bindings;
    int attack_finger_ = -1;
    int quick_pressed_ = -1;
    int quick_finger_ = -1;
    double key_flash_ = 0.0;
    bool drag_droppable_ = false;
    bool was_cooling_ = false;
    std::string mana_sig_ = std::string(QUICK_COUNT, '0');
    std::unordered_map<std::string, eng::ui::TexturePtr> icons_;
    int redraws_ = 0;
    bool was_taking_input_ = true;
};

/// A circle-masked copy of a picture: transparent outside the inscribed circle, its last
/// 1.5 px faded (the quick slots' round icons).
eng::ui::TexturePtr circle_masked(const eng::ui::Texture& source);

}  // namespace game
