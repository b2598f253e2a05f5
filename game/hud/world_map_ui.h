#pragma once
// The world map screen (`world_map_ui`): outdoors the scene cards of one region (the region
// view) or the current scene's card alone (the single view), with door icons, monster and
// resident lists, resident dots and a marker that follows the player; inside a cave the cave
// network (the mine view). Read from data/world_map.json. The game runs on under it: only its
// buttons and check boxes take the pointer, and it leaves the side buttons' band free.

#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/node.h"
#include "engine/core/var.h"
#include "engine/ui/control.h"
#include "engine/ui/texture.h"
#include "game/inventory/player_panels.h"

namespace eng {
class Node3D;
}
namespace eng::ui {
class Button;
class CheckBox;
class Label;
}  // namespace eng::ui

namespace game {

class WorldMapUI : public eng::ui::Control, public PlayerPanel {
public:
    static constexpr const char* NODE_NAME = "WorldMapUI";
    static constexpr const char* MAP_PATH = "data/world_map.json";

    static constexpr int TITLE_FONT = 22;
    static constexpr int HINT_FONT = 14;
    static constexpr int SCENE_FONT = 18;
    /// The smallest size a card's name shrinks to before it wraps.
    static constexpr int NAME_MIN_FONT = 14;
    /// Room inside a card's border on the left and the right.
    static constexpr float CARD_PAD_X = 8.0f;
    static constexpr int LIST_FONT = 14;
    static constexpr int PORTAL_FONT = 12;
    /// Room a door's label keeps from its card's frame (the current card's rim is 3 px).
    static constexpr float DOOR_LABEL_INSET = 6.0f;
    static constexpr int NPC_DOT_FONT = 12;
    static constexpr float NPC_DOT_R = 5.0f;
    static constexpr int MINE_FONT = 13;
    static constexpr int MINE_MON_FONT = 11;
    static constexpr int MINE_MON_LH = 15;
    static constexpr int MINE_EXIT_FONT = 11;
    /// The panel's insets: left, top and bottom; the right one keeps the side buttons' band free.
    static constexpr float PANEL_LEFT = 36.0f;
    static constexpr float PANEL_TOP = 26.0f;
    /// The narrowest the map keeps beside the action panel; narrower views keep the band alone.
    static constexpr float MIN_PANEL_W = 480.0f;
    static constexpr float PANEL_BOTTOM = 26.0f;
    /// Region view: map units added around the cards in view, and the share of the area used.
    static constexpr float REGION_PAD = 24.0f;
    static constexpr float REGION_FILL = 0.96f;
    static constexpr float SINGLE_FILL = 0.98f;
    static constexpr float MINE_FILL = 0.94f;
    /// A cave's floor spans this much either way; the mine marker keeps off its box's edge.
    static constexpr float CAVE_HALF = 32.0f;
    static constexpr float MINE_REL_MIN = 0.05f, MINE_REL_MAX = 0.95f;
    static constexpr float DEFAULT_CELL_HALF = 48.0f;

    static constexpr const char* TITLE_WORLD = "世界地图";
    static constexpr const char* TITLE_MINE = "矿洞地图";
    static constexpr const char* HINT_OFF_MAP = "当前位于矿洞/地牢，不在世界地图范围内";
    static constexpr const char* TEXT_SINGLE = "切为当前场景";
    static constexpr const char* TEXT_REGION = "返回地区地图";

    static constexpr eng::ui::Color C_CARD_RIM_CUR{1.0f, 0.82f, 0.3f, 1.0f};
    static constexpr eng::ui::Color C_CARD_RIM{0.45f, 0.55f, 0.7f, 0.9f};
    static constexpr eng::ui::Color C_CARD_BG{0.1f, 0.13f, 0.18f, 0.88f};
    static constexpr eng::ui::Color C_TEXT{0.93f, 0.95f, 0.98f, 1.0f};
    static constexpr eng::ui::Color C_MONSTER{1.0f, 0.55f, 0.55f, 1.0f};
    static constexpr eng::ui::Color C_NPC{0.55f, 1.0f, 0.65f, 1.0f};
    static constexpr eng::ui::Color C_GRID{1.0f, 1.0f, 1.0f, 0.14f};
    static constexpr eng::ui::Color C_DOOR_TEXT{1.0f, 0.92f, 0.6f, 1.0f};
    static constexpr eng::ui::Color C_PLAYER{0.35f, 0.72f, 1.0f, 1.0f};
    static constexpr eng::ui::Color MINE_EDGE{0.55f, 0.4f, 0.24f, 1.0f};
    static constexpr eng::ui::Color MINE_RIM{0.62f, 0.46f, 0.3f, 1.0f};
    static constexpr eng::ui::Color MINE_BG{0.12f, 0.1f, 0.08f, 0.94f};
    static constexpr eng::ui::Color MINE_TEXT{0.93f, 0.88f, 0.76f, 1.0f};
    static constexpr eng::ui::Color MINE_EXIT_TEXT{1.0f, 0.92f, 0.6f, 1.0f};

    WorldMapUI();
    const char* kind() const override { return "WorldMapUI"; }

    /// The player body: its place and facing move the marker, its setter closes the map.
    eng::NodeRef<eng::Node> player;

    // ---- what the hub calls ----
    /// Rebuilds the map area.
    void refresh() override;
    /// Single view when the current scene is on the map, else the region view; the current
    /// scene's region is taken; then a rebuild.
    void reset_to_default_view();
    void open_panel() override { reset_to_default_view(); }

    // ---- state ----
    eng::Dict _config;
    bool _single_mode = false;
    std::string _region_id;
    bool _show_npcs = false, _show_monsters = false, _show_portals = true;
    bool _dirty = false;
    glm::vec2 _last_area_size{0.0f};

    // ---- where the player is ----
    std::string _current_scene_base() const;
    /// The base when the map lists it, else "".
    std::string _current_scene_id() const;
    /// In the deep forest, the cell the scene shows; else "".
    std::string _current_deep_cell() const;
    /// A cave with the cave network in the map file.
    bool _in_mine_view() const;

    // ---- the pieces, for the tests and the benchmarks ----
    /// A laid-out card, in the map area's coordinates.
    struct CardView {
        std::string scene;
        eng::ui::Rect2 rect;
    };
    /// A door drawn on a card, its label's left edge and baseline (label empty when not written).
    struct DoorMark {
        glm::vec2 point;
        std::string label;
        glm::vec2 text_pos;
    };
    struct NpcDot {
        glm::vec2 point;
        std::string name;
        glm::vec2 text_pos;
    };
    struct MineNode {
        std::string id;
        eng::ui::Rect2 box;
        bool current;
        std::vector<std::string> monster_lines;
    };
    const std::vector<CardView>& cards() const { return cards_; }
    /// The doors of a laid-out card (card-local points).
    const std::vector<DoorMark>& doors_of(const std::string& scene) const;
    const std::vector<NpcDot>& npc_dots() const { return npc_dots_; }
    const std::vector<MineNode>& mine_nodes() const { return mine_nodes_; }
    /// The scale of the last layout (region, single or mine view).
    float layout_scale() const { return scale_; }
    /// The marker: where it is drawn (the card or the cave's box, map-area coordinates), its
    /// relative place in that box and the facing it shows.
    bool has_marker() const { return marker_ != nullptr; }
    eng::ui::Rect2 marker_box() const;
    glm::vec2 marker_rel() const { return marker_rel_; }
    double marker_yaw() const { return marker_yaw_; }
    /// How many times the map was rebuilt, and the marker redrawn.
    int rebuilds() const { return rebuilds_; }
    int marker_draws() const { return marker_draws_; }
    eng::ui::Control* map_area() const { return area_; }

    // ---- the rules of the pieces ----
    /// The display names of a list of type ids: the character data's names, a name that occurs
    /// more than once suffixed "(x,z)" with its type's rounded position.
    static std::vector<std::string> _npc_display_names(const eng::Array& types, const eng::Dict& npc_types,
                                                       const eng::Dict& npc_pos);
    /// The player's relative place on a card (each coordinate 0 … 1).
    static glm::vec2 _player_rel_in_card(const eng::Dict& entry, const std::string& scene, const std::string& cell,
                                         glm::vec3 player_pos);
    /// The player's relative place in a cave's box (each coordinate 0.05 … 0.95).
    static glm::vec2 _mine_rel(glm::vec3 player_pos);
    /// Greedy wrapping by characters; every line holds one character at least.
    static std::vector<std::string> _wrap_chars(const std::string& text, int font_size, float limit);
    /// The screen direction (x right, y down) of a facing yaw.
    static glm::vec2 facing_dir(double yaw);

    // ---- the head row's actions ----
    void _on_toggle_region();
    void _on_toggle_single();
    void _on_close();

protected:
    void _ready() override;
    void _process(double delta) override;

private:
    void build_screen();
    void read_config();
    void sync_region();
    void clear_area();
    void build_mine();
    void make_card(const std::string& scene, const eng::Dict& entry, const eng::ui::Rect2& rect, bool current,
                   const std::string& cell);
    void make_portal_overlay(const std::string& scene, const eng::Dict& entry, const eng::ui::Rect2& rect);
    void make_npc_overlay(const eng::Dict& entry, const eng::ui::Rect2& rect);
    void make_player_dot(const eng::ui::Rect2& box, const std::string& scene, const std::string& cell, bool mine);
    void update_marker();
    eng::Node3D* valid_player() const;

    eng::ui::Label* title_ = nullptr;
    eng::ui::Label* hint_ = nullptr;
    eng::ui::CheckBox* npc_check_ = nullptr;
    eng::ui::CheckBox* monster_check_ = nullptr;
    eng::ui::CheckBox* portal_check_ = nullptr;
    eng::ui::Button* region_btn_ = nullptr;
    eng::ui::Button* view_btn_ = nullptr;
    eng::ui::Button* close_btn_ = nullptr;
    eng::ui::Control* panel_ = nullptr;
    eng::ui::Control* area_ = nullptr;
    eng::ui::TexturePtr box_off_, box_on_;

    bool take_current_region_ = false;
    std::vector<CardView> cards_;
    std::vector<std::pair<std::string, std::vector<DoorMark>>> doors_;
    std::vector<NpcDot> npc_dots_;
    std::vector<MineNode> mine_nodes_;
    float scale_ = 0.0f;

    eng::ui::Control* marker_ = nullptr;
    bool marker_in_mine_ = false;
    std::string marker_scene_, marker_cell_;
    glm::vec2 marker_rel_{0.5f};
    double marker_yaw_ = 0.0;
    int rebuilds_ = 0;
    int marker_draws_ = 0;
};

}  // namespace game
