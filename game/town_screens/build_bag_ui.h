#pragma once
// The build bag's hot bar, the screen of edit mode: a bar at the bottom centre with a hint
// line, twelve slots showing the bag's first stacks and a row of buttons (continuous
// placing, leave editing, and a fill button for testing builds). Dragging a slot onto the
// world builds through the scene's placer: the bar starts the drag, feeds the pointer to
// the placer every frame and hands over the release point, which a full-screen drop zone
// behind the bar receives while such a drag runs.

#include <array>
#include <string>
#include <string_view>

#include "engine/core/var.h"
#include "engine/ui/control.h"
#include "game/inventory/player_panels.h"
#include "game/town_bodies/build_hotbar.h"

namespace eng::ui {
class Button;
class Label;
class TextureRect;
}  // namespace eng::ui

namespace game {

class BuildBagUI;
class BuildPlacer;
class Player;

/// One slot of the row: the build id it shows, its icon and count.
class BuildSlot : public eng::ui::Control {
public:
    explicit BuildSlot(std::string name);
    BuildBagUI* bar = nullptr;
    std::string type;
    void setup(BuildBagUI* owner) { bar = owner; }
    void set_item(std::string_view id, int64_t count, const std::string& icon_path, const std::string& name);
    eng::ui::Label* count_label() const { return count_; }

    eng::Var _get_drag_data(glm::vec2 pos) override;

private:
    eng::ui::TextureRect* icon_ = nullptr;
    eng::ui::Label* count_ = nullptr;
};

/// Full screen behind the bar: takes the pointer only while a build drag runs.
class BuildDropZone : public eng::ui::Control {
public:
    BuildDropZone();
    BuildBagUI* bar = nullptr;
    bool _can_drop_data(glm::vec2 pos, const eng::Var& data) override;
    void _drop_data(glm::vec2 pos, const eng::Var& data) override;
};

class BuildBagUI : public eng::ui::Control, public BuildHotbarView, public BuildHotbar {
public:
    static constexpr int SLOT_COUNT = 12;
    static constexpr float SLOT_SIZE = 52.0f;
    static constexpr float SLOT_MIN = 30.0f;
    static constexpr int SLOT_GAP = 4;
    static constexpr float BAR_BOTTOM = 22.0f;
    static constexpr float SIDE_RESERVE = 160.0f;
    static constexpr const char* DRAG_KIND = "build_item";
    static constexpr const char* DEBUG_FLAG = "--build-debug";
    static constexpr const char* CONTINUOUS_ON = "连续放置：开";
    static constexpr const char* CONTINUOUS_OFF = "连续放置：关";

    BuildBagUI();
    const char* kind() const override { return "BuildBagUI"; }

    eng::NodeRef<Player> player;
    eng::NodeRef<eng::Node> placer;

    void refresh() override;
    void bind_placer(eng::Node* node) override { placer = node; }
    void cancel_drag() override;

    /// The drag payload, or null when no drag may start.
    eng::Var begin_drag(std::string_view type);
    bool is_build_drag(const eng::Var& data) const;
    void drop_build(glm::vec2 pos, const eng::Var& data);
    void _finish_drag_state();
    void _on_mode_toggle();
    void _on_exit();
    void _on_debug_fill();
    /// The slot side for a window width.
    static float slot_side(float window_w);

    bool drag_active() const { return _drag_active; }
    BuildSlot* slot(int i) const { return slots_[size_t(i)]; }
    eng::ui::Label* hint() const { return hint_; }
    eng::ui::Button* continuous_button() const { return continuous_; }
    eng::ui::Button* exit_button() const { return exit_; }
    eng::ui::Button* debug_button() const { return debug_; }
    eng::ui::Control* bar_panel() const { return bar_; }
    BuildDropZone* drop_zone() const { return zone_; }
    /// The pointer as the last mouse or touch event left it.
    glm::vec2 pointer() const { return _drag_pointer; }

protected:
    void _ready() override;
    void _process(double delta) override;
    void _input(eng::InputEvent& event) override;

private:
    void size_slots();
    BuildPlacer* bound_placer() const;
    bool _drag_active = false;
    std::string _drag_type;
    glm::vec2 _drag_pointer{0.0f};
    glm::vec2 _last_mouse{0.0f};
    bool _pointer_from_touch = false;
    BuildDropZone* zone_ = nullptr;
    eng::ui::Control* bar_ = nullptr;
    eng::ui::Label* hint_ = nullptr;
    std::array<BuildSlot*, SLOT_COUNT> slots_{};
    eng::ui::Button* continuous_ = nullptr;
    eng::ui::Button* exit_ = nullptr;
    eng::ui::Button* debug_ = nullptr;
};

}  // namespace game
