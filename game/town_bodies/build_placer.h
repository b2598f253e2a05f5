#pragma once
// The town's build placer in a scene: where new buildings may stand and which scene
// file placed buildings are recorded under. Every outdoor scene gets one at start,
// and rebuilds the buildings placed there earlier through it.

#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/node.h"
#include "engine/core/task.h"
#include "engine/core/var.h"
#include "engine/render/aabb.h"
#include "game/base/town_gates.h"

namespace eng::ui {
class Control;
class Label;
class LineEdit;
}  // namespace eng::ui

namespace eng {
struct InputEvent;
class StandardMaterial;
class Camera3D;
class CollisionShape3D;
class Node3D;
class PhysicsWorld;
class SceneTree;
}  // namespace eng

namespace game {

class BuildingBody;

class BuildPlacer : public eng::Node, public TownGates {
public:
    static constexpr const char* NODE_NAME = "BuildPlacer";
    static constexpr const char* GROUP = "build_placer";

    /// A rectangle on the ground: corner (x, z), width along x, depth along z; a zero one holds no point.
    struct Rect {
        float x = 0.0f, z = 0.0f, w = 0.0f, d = 0.0f;
        bool has_point(float px, float pz) const { return w > 0 && d > 0 && px >= x && px < x + w && pz >= z && pz < z + d; }
        bool operator==(const Rect&) const = default;
    };

    BuildPlacer();

    /// The player body that places buildings.
    eng::NodeRef<eng::Node> player;
    /// Where every building but the city hall must stand.
    Rect build_rect{-40.0f, -40.0f, 80.0f, 80.0f};
    /// The scene file placed buildings are recorded under; the current scene's when left empty.
    std::string scene_path;

    // ---- placing ----------------------------------------------------------------------------
    enum State { OFF = 0, PREVIEW = 1, EDIT = 2, EDIT_MOVE = 3, DRAG = 4 };
    static constexpr double ROTATE_STEP = 0.78539816339744830962;
    static constexpr float AIM_MAX_DIST = 60.0f;
    /// Largest ground height difference under a footprint, in metres.
    static constexpr double SLOPE_TOL = 0.35;
    static constexpr double DECOR_SHRINK = 0.6;
    static constexpr float GHOST_ALPHA = 0.45f;
    /// Milliseconds a place or move request keeps the next one away; a select request 300.
    static constexpr int64_t PLACE_GUARD_MS = 350;
    static constexpr int64_t SELECT_GUARD_MS = 300;
    static constexpr const char* OUTSIDE_AREA = "不在建造区内";
    static constexpr const char* NO_SPACE = "物理空间不可用";
    static constexpr const char* NO_GROUND = "脚下无地面";
    static constexpr const char* TOO_STEEP = "地面高差过大";
    static constexpr const char* OVERLAPS = "与物体重叠";
    static constexpr const char* NONE_LEFT = "没有该建造物了";
    static constexpr const char* BAG_SHORT = "建造物不足";
    static constexpr const char* NO_GHOST = "建造物模型加载失败";
    static constexpr const char* NO_DROP = "此处无法放置";
    static constexpr const char* PLACE_HINT = "点击地面放置 · 再次点击已建物可拆除 · 返回键/ESC 退出 · R 旋转";
    static constexpr const char* EDIT_HINT = "编辑模式：拖物品栏到地面建造 · 点建筑可旋转/移动/收回 · 返回键/ESC 退出";
    static constexpr const char* HALL_FOUNDED = "城主府已建立，你的城池锚定于此，回城卷轴已绑定此地";

    int state = OFF;
    std::string current_type;
    double _yaw = 0.0;
    glm::vec3 _last_pos{0.0f};
    bool _edit_session = false;
    glm::vec2 _drag_pointer{0.0f};
    /// The pointer as the last mouse or touch event left it.
    glm::vec2 _pointer{0.0f};
    int64_t _last_place_ms = 0;
    bool _controls_hidden = false;
    bool _tc_was_visible = true;

    virtual bool has_edit_mode() const { return true; }
    /// Opens edit mode: the player's controls hide, the hot bar refreshes.
    virtual void enter_edit_mode();
    virtual void exit_edit_mode();
    /// Takes the build bag's hot bar (a BuildHotbar).
    virtual void bind_hotbar(eng::Node* hotbar);
    /// A ghost of the type follows the pointer; a click or tap places it.
    virtual void start_placing(std::string_view type);
    void stop();
    bool begin_drag(std::string_view type, glm::vec2 screen_pos);
    void set_drag_pointer(glm::vec2 screen_pos) { _drag_pointer = screen_pos; }
    void finish_drag(glm::vec2 screen_pos);
    void cancel_drag();
    /// Whether the building may stand at the point turned by the yaw: { ok, reason }.
    eng::Dict validate(const glm::vec3& pos, double yaw, std::string_view exclude_uid = {}) const;
    /// Walls and gates may overlap each other to join into lines, corners and gateways.
    static bool barriers_interlock(std::string_view cur_type, std::string_view other_type);
    /// The snapped ground point under a screen point, or none.
    std::optional<glm::vec3> _ray_ground(glm::vec2 screen_pos) const;
    void _request_place(glm::vec2 screen_pos);
    void _do_place();
    void _rotate_step();
    void _make_ghost();
    void _clear_ghost();
    void _set_ghost_color(bool ok);
    void _set_build_controls_hidden(bool hidden);
    void _refresh_hotbar();
    void _exit_edit_via_player();
    void _toast(const std::string& msg);
    eng::Node3D* ghost() const;
    // ---- edit mode ---------------------------------------------------------------------------
    static constexpr float PICK_RADIUS_PX = 70.0f;
    static constexpr const char* MOVE_HINT = "移动模式：点地面落点 · 返回键取消";
    static constexpr const char* CITY_RECYCLED = "城主府与城内全部建筑已回收至背包，城池与回程点已清空";
    static constexpr const char* HALL_QUESTION_2 = "确定要回收城主府？城池与回程点将清空，可随时重新放置。";

    std::string _selected_uid;
    std::string _moving_uid, _moving_type;
    /// The open question: 1 and 2 for the city hall, 3 for an occupied house; 0 while closed.
    int _confirm_step = 0;
    std::string _confirm_uid;
    std::string _confirm_action = "hall";
    std::string _confirm_text;
    /// The building whose name is being edited; empty while no rename runs.
    std::string _rename_uid;

    /// The uid of the building drawn nearest the screen point within 70 pixels, or "".
    std::string _pick_placed_uid(glm::vec2 screen_pos) const;
    eng::Node3D* _find_placed_node(std::string_view uid) const;
    BuildingBody* _find_body_node(std::string_view uid) const { return body_of(uid); }
    void _request_select(glm::vec2 screen_pos);
    void _select_building(std::string_view uid);
    void _hide_option_card();
    void _on_edit_rotate();
    void _on_edit_move();
    void _request_move(glm::vec2 screen_pos);
    void _on_edit_recycle();
    eng::Array _house_citizens_of(std::string_view uid) const;
    bool _needs_house_confirm(std::string_view uid) const;
    std::string _house_confirm_text(std::string_view uid) const;
    void _show_confirm(int step, std::string_view uid);
    void _hide_confirm();
    void _on_confirm_ok();
    void _on_confirm_cancel();
    void _recycle_one(std::string_view uid);
    void _recycle_all_city();
    void _on_edit_rename();
    void _apply_rename(std::string_view name);
    void _hide_rename();
    /// Leaves a move without moving: the building is selected again.
    void abandon_move();

    // ---- the placer's own screen (layer 50) ------------------------------------------------
    /// Builds the top row, the option card and the two dialogs once, hidden.
    void _ensure_ui();
    void _show_ui(bool show);
    void _refresh_top_buttons();
    void _on_ui_rotate();
    void _on_ui_cancel();
    void _on_ui_exit();
    void _position_option_card(std::string_view uid);
    void _on_rename_confirm();
    void _on_rename_clear();
    void _on_rename_cancel() { _hide_rename(); }
    eng::ui::Control* ui_root() const { return ui_root_; }
    eng::ui::Control* option_card() const { return option_card_; }
    eng::ui::Control* confirm_dialog() const { return confirm_dialog_; }
    eng::ui::Control* rename_dialog() const { return rename_dialog_; }
    eng::ui::LineEdit* rename_line() const { return rename_line_; }
    eng::ui::Label* option_card_name() const { return option_card_name_; }

    /// Whether the present ghost has stood on ground since it was made.
    bool ghost_grounded() const { return _ghost_grounded; }

    // ---- building instances ----------------------------------------------------------------
    /// Collision box of a blocking building that is no gate, as a share of its footprint.
    static constexpr double FOOTPRINT_SHRINK = 0.92;
    /// A building at most this far above its support stays where it is.
    static constexpr double FALL_EPS = 0.06;
    static constexpr double FALL_PROBE_UP = 0.3;
    static constexpr double FALL_PROBE_DOWN = 40.0;
    static constexpr int FALL_MAX_PASS = 6;
    static constexpr double FALL_SEC_PER_METER = 0.09;
    static constexpr double FALL_MIN_SEC = 0.12;
    static constexpr double FALL_MAX_SEC = 0.6;
    static constexpr double GATE_ANIM_SEC = 0.4;
    static constexpr const char* GATE_CLOSED_TAG = "gate_state_closed";
    static constexpr const char* GATE_DOOR_TAG = "gate_door";
    static constexpr const char* GATE_LEAF_TAG = "gate_leaf";
    static constexpr const char* HALL_TRIGGER_NAME = "CityHallTrigger";
    static constexpr const char* DESTROYED_TOAST = "%s 被摧毁";
    static constexpr const char* SIEGE_TALK_REFUSED = "攻城期间无法对话";

    /// Builds the world objects of one placed building: its model centred over the point
    /// and turned by the yaw, a city hall's trigger volume, and for a blocking type its
    /// building body (a gate's pillars, lintel, door and leaves). Without a model that loads
    /// nothing is built; the record stays.
    void _spawn_real(std::string_view type, const glm::vec3& position, double yaw, std::string_view uid);
    /// The uniform scale that fits the type's model into its footprint (1 without a model box).
    double _fit_scale(std::string_view type);
    /// The centre of the model's box, unscaled, in the model's frame.
    glm::vec3 _model_center(std::string_view type);
    /// Shifts the node so the model's box centre lies over its point in the ground plane.
    void _align_model_to_origin(eng::Node3D* node, std::string_view type, double yaw);
    /// The union box of the subtree's meshes, in the root's frame.
    static eng::Aabb _aabb_of(const eng::Node* root);
    static eng::CollisionShape3D* _add_gate_box(eng::Node* body, float w, float h, float d, const glm::vec3& centre);
    /// Closes or opens a gate: the door blocks at once, the leaves swing (or snap without animation).
    void _apply_gate_state(std::string_view uid, bool closed, bool animate);
    /// Every gate of the scene closed exactly while a siege of its own scene is announced or fought.
    void refresh_gate_states() override;
    bool is_gate_closed(std::string_view uid) const;
    /// The city hall's trigger: the player gets the town screen.
    void _on_city_hall_touch(eng::Node* body);
    /// Lets buildings left hanging come down onto what lies below them, over the next frames.
    void _settle_floating();
    /// Height of the support below the base (its own body ignored), +infinity without one.
    float _support_y(const eng::PhysicsWorld& space, std::string_view uid, const glm::vec3& base) const;
    void _animate_model_fall(std::string_view uid, float old_y, float new_y);
    /// Seconds of a fall of `drop` metres.
    static double fall_seconds(double drop);
    /// Binds the player's return point before the city hall's door.
    void _rebind_lord_manor_return(std::string_view uid);
    /// The return point of a hall at `pos` turned by `yaw`: its door, then 1.5 m further out.
    static glm::vec3 return_point_of(std::string_view type, const glm::vec3& pos, double yaw);
    static glm::vec3 _vec3_of(const eng::Dict& placed);
    /// Moves the building's objects to its record's point and rotation.
    void _reposition_placed_node(std::string_view uid);
    /// Frees the building's world objects at the end of the frame and forgets its gate.
    void _free_placed_node(std::string_view uid);
    /// A house's citizens leave with it.
    void _dismiss_house_citizens(std::string_view uid);
    /// A building whose hit points ran out: out of the world and the record, the city and
    /// the return point reconciled, a toast, and what stood on it settles.
    void _destroy_placed(std::string_view uid);
    /// Whether the node carries the building's uid tag and is not on its way out.
    static bool is_tagged(const eng::Node* node, std::string_view uid);
    /// The building body of the uid in this scene, or null.
    BuildingBody* body_of(std::string_view uid) const;
    bool is_settling() const { return _settling; }
    /// Settled moves since the placer started (the demo counts them).
    int64_t settled_count() const { return settled_count_; }

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _physics_process(double delta) override;
    void _unhandled_input(eng::InputEvent& event) override;
    /// Moves the ghost to the point, turned and centred, tinted by the validation.
    void place_ghost_at(const glm::vec3& point, std::string_view exclude_uid);
    /// Where the buildings' objects go: the current scene, else the placer's parent.
    eng::Node* scene_root() const;

    std::unordered_map<std::string, double> _scale_cache;
    std::unordered_map<std::string, glm::vec3> _center_cache;
    std::map<std::string, eng::NodeRef<BuildingBody>, std::less<>> _gate_bodies;
    bool _settling = false;
    int64_t settled_count_ = 0;

private:
    eng::Task settle_run();
    eng::NodeRef<eng::Node3D> ghost_;
    std::shared_ptr<eng::StandardMaterial> ghost_material_;
    bool _ghost_grounded = false;
    eng::NodeRef<eng::Node> hotbar_;
    eng::NodeRef<eng::Node3D> selected_node_;
    std::shared_ptr<eng::StandardMaterial> selection_mat_;
    eng::Camera3D* active_camera() const;
    eng::ui::Control* ui_root_ = nullptr;
    eng::ui::Control* rotate_btn_ = nullptr;
    eng::ui::Control* cancel_btn_ = nullptr;
    eng::ui::Control* exit_btn_ = nullptr;
    eng::ui::Control* option_card_ = nullptr;
    eng::ui::Label* option_card_name_ = nullptr;
    eng::ui::Control* confirm_bg_ = nullptr;
    eng::ui::Control* confirm_dialog_ = nullptr;
    eng::ui::Label* confirm_label_ = nullptr;
    eng::ui::Control* rename_bg_ = nullptr;
    eng::ui::Control* rename_dialog_ = nullptr;
    eng::ui::LineEdit* rename_line_ = nullptr;
};

namespace build_placer_ref {

/// The current scene's direct child named "BuildPlacer", or null (no tree, no current
/// scene, no such child, or a child of that name that is no placer).
BuildPlacer* get_placer(const eng::SceneTree* tree);

}  // namespace build_placer_ref

}  // namespace game
