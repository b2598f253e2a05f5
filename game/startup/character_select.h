#pragma once
// The character select: a horizontal strip of cards, one per hero of the
// catalogue in its order, the selected card enlarged and showing the hero's model
// turning in a small preview world of its own, the others their flat images; an
// information panel on the selected hero; back and start buttons.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/node.h"
#include "engine/ui/control.h"

namespace eng {
class Node3D;
class SubViewport;
class Tween;
namespace ui {
class HBoxContainer;
class Label;
class PanelContainer;
class RichTextLabel;
class ScrollContainer;
class TextureRect;
}  // namespace ui
}  // namespace eng

namespace game {

class CharacterSelect : public eng::ui::Control {
public:
    static constexpr float CARD_W = 230.0f;
    static constexpr float CARD_H = 340.0f;
    static constexpr float CARD_SEP = 24.0f;
    /// One card step: the strip offset that moves the next card to the middle.
    static constexpr float CARD_STEP = CARD_W + CARD_SEP;
    static constexpr float CARD_SCALE_NEAR = 0.8f;
    static constexpr float CARD_SCALE_FAR = 0.6f;
    static constexpr float CARD_PULL_PER_STEP = 60.0f;
    static constexpr float PREVIEW_MODEL_SCALE = 2.0f;
    static constexpr double PREVIEW_SPIN_SPEED = 0.7;
    static constexpr glm::vec3 PREVIEW_CAM_POS{0.0f, 1.05f, 2.9f};
    static constexpr glm::vec3 PREVIEW_CAM_LOOK{0.0f, 0.9f, 0.0f};
    /// Dragging less than this far still counts as a tap.
    static constexpr float TAP_SLOP_PX = 6.0f;
    static constexpr double SNAP_SECONDS = 0.22;

    struct Card {
        std::string id;
        eng::NodeRef<eng::ui::Control> slot;
        eng::NodeRef<eng::ui::PanelContainer> root;
        eng::NodeRef<eng::ui::Control> svc;  ///< the 3D preview display
        eng::NodeRef<eng::SubViewport> vp;
        eng::NodeRef<eng::ui::TextureRect> icon;
        eng::NodeRef<eng::Node3D> model;
        eng::NodeRef<eng::ui::Label> name_label;
    };

    CharacterSelect();
    ~CharacterSelect() override;
    const char* kind() const override { return "CharacterSelect"; }

    /// "返回主菜单" and "开始游戏".
    std::function<void()> on_back;
    std::function<void()> on_start;

    void _ready() override;
    void _input(eng::InputEvent& event) override;

    /// Shows the screen; the first showing of this visit selects the run state's hero at the end of the frame.
    void _show_select();
    /// Selects a card (an index outside the cards is ignored); with snap the strip centres it.
    void _select_index(int index, bool snap = true);
    /// Turns the selected card's model (the menu's frame step).
    void spin(double delta);

    int selected_index() const { return _selected; }
    /// The selected card's hero id; empty before the first selection.
    std::string selected_id() const;
    const std::vector<Card>& cards() const { return _cards; }
    double spin_angle() const { return _spin; }
    float _card_scroll_x(int index) const { return float(index) * CARD_STEP; }
    int _nearest_index() const;
    eng::ui::ScrollContainer* strip() const;
    eng::ui::RichTextLabel* info() const;
    /// The information panel's text for a card.
    std::string info_text(int index) const;
    static std::string _skill_text(const std::string& id);
    static std::string _item_text(const std::string& id);

private:
    void _build_select();
    Card _make_card(int index, const std::string& id);
    void _setup_preview_world(eng::SubViewport& viewport);
    void _load_card_model(Card& card);
    void _free_card_model(Card& card);
    void _apply_card_scales();
    void _update_strip_padding();
    void _snap_to(int index);
    void _on_scroll_ended();
    void on_strip_input(eng::InputEvent& event);
    void on_card_input(int index, eng::InputEvent& event);
    void _build_dots();
    void _update_dots();
    void _update_info(int index);
    void set_card_look(Card& card, bool selected);

    std::vector<Card> _cards;
    int _selected = -1;
    double _spin = 0.0;
    std::shared_ptr<eng::Tween> _snap_tween;
    bool _drag_active = false;
    float _drag_moved = 0.0f;
    bool _shown_once = false;

    eng::NodeRef<eng::ui::ScrollContainer> _strip;
    eng::NodeRef<eng::ui::Control> _pad_left, _pad_right;
    eng::NodeRef<eng::ui::RichTextLabel> _info;
    eng::NodeRef<eng::ui::HBoxContainer> _dots;
};

}  // namespace game
