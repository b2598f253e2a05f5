/*
 * Drives an outdoor scene from its start: it spawns the player, then builds the camera, music,
 * title label, characters and saved buildings around that body. Most later steps read the player
 * through `_player`, so the player comes first, and several steps simply stop when it is missing.
 * Arrival places and saves left by the previous scene or the menu are used up while the player is
 * spawned. The room helpers and spawn_character let derived drivers reuse single parts without the
 * whole start sequence.
 */
#include "game/world/forest_camp.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/io/resource_loader.h"
#include "engine/render/camera3d.h"
#include "engine/scene/marker3d.h"
#include "engine/scene/scene_files.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/label.h"
#include "game/base/game_state.h"
#include "game/citizens/apprentice_knight_spawner.h"
#include "game/citizens/citizen_system.h"
#include "game/citizens/citizen_team.h"
#include "game/citizens/refugee_system.h"
#include "game/npc/npc_config.h"
#include "game/settings/settings.h"
#include "game/settings/settings_audio.h"
#include "game/town_bodies/build_placer.h"
#include "game/town/build_state.h"
#include "game/base/ground_snap.h"
#include "game/world/scene_bodies.h"
#include "game/world/scene_portal.h"
#include "game/base/spawn_clearance.h"
#include "game/world/static_batch.h"

namespace game {

namespace {

glm::vec3 vec3_export(const eng::Dict& exports, const char* key, glm::vec3 fallback) {
    eng::Array a = eng::array_of(exports, key);
    // Anything but exactly three numbers counts as not set, so a short or missing array keeps the
    // whole fallback rather than mixing the two.
    if (a.size() != 3) return fallback;
    return {float(a[0].as_real()), float(a[1].as_real()), float(a[2].as_real())};
}

constexpr eng::ui::Color SCENE_NAME_COLOR{1.0f, 0.95f, 0.84f, 1.0f};

// Matches anywhere in the name, not whole words: "NorthWasteCityWestSuburb" contains both "City"
// and "Suburb". A new scene whose name happens to contain one of the words is matched as well.
bool has_word(std::string_view name, std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return name.find(w) != std::string_view::npos; });
}

}  // namespace

// Keyed by the name of the scene's root node, spelled exactly. The row count is part of the type,
// so an added row needs the 52 raised here and in the declaration.
const std::array<ForestCamp::SceneTitle, 52> ForestCamp::SCENE_TITLES = {{
    {"ForestCamp", "森林营地"},
    {"ForestDeep", "森林深处"},
    {"ForestEdge", "森林边缘"},
    {"GreenOutskirts", "绿缘城郊"},
    {"GreenCity", "绿缘城"},
    {"GreenEastSuburb", "绿缘东郊"},
    {"GreenEmpty", "绿缘空地"},
    {"MaplePath", "枫林小径"},
    {"MapleSouthSuburb", "枫叶城南郊"},
    {"MapleCity", "枫叶城"},
    {"MapleWestSuburb", "枫叶城西郊"},
    {"MapleEastSuburb", "枫叶城东郊"},
    {"MapleNorthSuburb", "枫叶城北郊"},
    {"MapleEmpty", "枫林空地"},
    {"RedMapleEdge", "红枫边缘"},
    {"RedMapleForestEast", "红枫森林·东"},
    {"RedMapleForestSouth", "红枫森林·南"},
    {"RedMapleForestWest", "红枫森林·西"},
    {"RedMapleForestNorth", "红枫森林·北"},
    {"RedMapleForestCenter", "红枫森林·中"},
    {"SandPath", "砂石小路"},
    {"GobiSW", "戈壁·西南"},
    {"GobiS", "戈壁·南"},
    {"GobiSE", "戈壁·东南"},
    {"GobiW", "戈壁·西"},
    {"GobiC", "戈壁·中"},
    {"GobiE", "戈壁·东"},
    {"GobiNW", "戈壁·西北"},
    {"GobiN", "戈壁·北"},
    {"GobiNE", "戈壁·东北"},
    {"NorthWasteCityWestSuburb", "北荒城西郊"},
    {"NorthWasteCityNorthSuburb", "北荒城北郊"},
    {"NorthWasteCityEastSuburb", "北荒城东郊"},
    {"NorthWasteCitySouthSuburb", "北荒城南郊"},
    {"NorthWasteCity", "北荒城"},
    {"NorthWasteEmpty", "北荒空地"},
    {"FrostPass", "极寒关口"},
    {"Snowfield", "雪原"},
    {"FrostGlade", "冰霜林空"},
    {"IceCanyon", "冰川峡谷"},
    {"GlacierRim", "冰川边缘"},
    {"BlizzardSteppe", "暴雪荒原"},
    {"FrozenLake", "冰封湖"},
    {"FrostPeak", "寒霜峰"},
    {"AuroraPlain", "极光平原"},
    {"RimeValley", "霜寒谷"},
    {"Permafrost", "永冻荒野"},
    {"FrostGorge", "冰封峡谷"},
    {"SnowRidge", "雪岭"},
    {"IceCave", "冰窟"},
    {"FrostCity", "极寒之城"},
    {"FrostEmpty", "极寒空地"},
}};

std::string_view ForestCamp::title_for_scene(std::string_view root_name) {
    for (const SceneTitle& t : SCENE_TITLES)
        if (t.scene == root_name) return t.title;
    // An empty title means "not listed"; the label then falls back to the node's name.
    return {};
}

// The camp has its own, slightly larger square and is tested first. Scenes matching one of the
// words share the 96 m square, and the rest, such as "SandPath", get an empty rectangle.
BuildPlacer::Rect ForestCamp::_build_rect_for_scene(std::string_view root_name) {
    if (root_name == "ForestCamp") return {-50, -50, 100, 100};
    if (has_word(root_name, {"City", "Suburb", "Outskirts", "Empty"})) return {-48, -48, 96, 96};
    return {};
}

ForestCamp::ForestCamp(const eng::Dict& exports) : eng::Node3D("ForestCamp") {
    // Each member is its own fallback: an export that is absent leaves the default from the class
    // in place.
    camera_offset = vec3_export(exports, "camera_offset", camera_offset);
    camera_lerp = eng::num(exports, "camera_lerp", camera_lerp);
    camera_dead_zone = eng::num(exports, "camera_dead_zone", camera_dead_zone);
    camera_dead_zone_y = eng::num(exports, "camera_dead_zone_y", camera_dead_zone_y);
    camera_pitch_min = eng::num(exports, "camera_pitch_min", camera_pitch_min);
    camera_pitch_max = eng::num(exports, "camera_pitch_max", camera_pitch_max);
}

ForestCamp::~ForestCamp() = default;

// The order matters. The camera, the companions, the greeting and the build system all read
// `_player`, which _spawn_player sets, and the saves are consumed there too.
void ForestCamp::_ready() {
    // 1.
    settings::load_all();
    settings::ensure_buses();
    // 2. Worked out before the player takes either save.
    _tutorial_new_game = !game_state::has_pending_save() && !game_state::has_transition_save();
    // 3 to 7.
    _spawn_player();
    _build_camera();
    _build_music();
    _build_scene_label();
    _spawn_npcs();
    // 8. Companions follow the player out of the camp, never into it.
    if (name() != "ForestCamp") {
        _bring_companions();
    }
    // 9, 10.
    _build_time_capsule();
    _build_dungeon_entrance();
    // 11, 12.
    _maybe_start_naming();
    _maybe_show_operation_guide();
    // 13.
    _greet_player();
    // 14, 15. Decor is merged before the buildings come, so the buildings stay their own nodes.
    static_batch::batch(this);
    _setup_build_system();
}

void ForestCamp::_spawn_player() {
    // 1. A missing or broken player scene is said once; the scene runs on without a player.
    std::string error;
    std::unique_ptr<eng::Node> made = tree() ? tree()->load_scene(PLAYER_SCENE, &error) : nullptr;
    auto* as_body = dynamic_cast<eng::Node3D*>(made.get());
    // Also reached when the scene loaded but its root is not a Node3D; `made` still owns that node
    // and frees it on return.
    if (!as_body) {
        eng::log::error("[ForestCamp] 无法生成玩家: " + (error.empty() ? std::string(PLAYER_SCENE) : error));
        return;
    }
    // The cast above has proved the type, so ownership can move to a typed pointer without a
    // second check.
    std::unique_ptr<eng::Node3D> body(static_cast<eng::Node3D*>(made.release()));

    // 2. The body applies its hero's profile when it enters the scene.
    if (game_state::has_character()) scene_bodies::set_character_id(body.get(), game_state::get_character_id());
    // 3.
    eng::Node3D* player = add_child(std::move(body));
    _player = player;

    // 4. A pending arrival, turned away from the gate it came through; else the marker.
    if (scene_portal::has_pending_arrival()) {
        player->set_global_position(scene_portal::pending_arrival());
        // The arrival is good for one use. Left set, it would place the player at this gate's
        // coordinates again in the next scene that loads.
        scene_portal::set_has_pending_arrival(false);
        scene_portal::apply_arrival_facing(player, this);
    } else if (auto* spawn = dynamic_cast<eng::Marker3D*>(find_child(PLAYER_SPAWN, false))) {
        player->set_global_position(spawn->global_position());
    }

    // 5. After a crossing the save restores everything but the place; a continue restores
    // the place too.
    if (game_state::has_transition_save()) {
        // A transition save wins over a pending one, which then stays untaken. The last argument
        // says whether the saved place is applied: not here, because the arrival or marker above
        // has already set it.
        scene_bodies::apply_saved_state(player, game_state::take_transition_save(), false);
    } else if (game_state::has_pending_save()) {
        scene_bodies::apply_saved_state(player, game_state::take_pending_save(), true);
        // A saved place with no floor under it (an edited save, a scene that changed since)
        // would leave the hero falling forever: the marker holds instead.
        auto* spawn = dynamic_cast<eng::Marker3D*>(find_child(PLAYER_SPAWN, false));
        // A ground height that is not finite means nothing was found under the player. Without a
        // marker the saved place stands.
        if (spawn && !std::isfinite(ground_snap::ground_y(*player))) player->set_global_position(spawn->global_position());
    }

    // 6.
    eng::NodeRef<eng::Node3D> ref(player);
    // Runs later, after this start has finished, so it holds a NodeRef instead of the raw pointer:
    // if the player is gone by then, or is no CharacterBody3D, the call does nothing.
    tree()->call_deferred([ref] {
        if (auto* p = dynamic_cast<eng::CharacterBody3D*>(ref.get())) spawn_clearance::ensure_clear_position(p);
    });
}

// The camera is made current even without a player, so the scene still has a view. With one, it
// starts at the player plus the offset scaled by the distance setting: a setting of 2 doubles
// every component of camera_offset.
void ForestCamp::_build_camera() {
    auto* camera = make_child<eng::Camera3D>("Camera3D");
    camera->make_current();
    _camera = camera;
    eng::Node3D* player = _player.get();
    if (!player) return;
    // Yaw, pitch and the view direction come with the first physics frame.
    _cam_focus = player->global_position();
    camera->set_global_position(player->global_position() + camera_offset * float(settings::camera_distance()));
}

void ForestCamp::_build_music() { settings::add_scene_music(*this); }

void ForestCamp::_build_scene_label() {
    // A title set on the scene wins over the table, and the table over the bare node name, so the
    // label has a text for unlisted scenes too.
    std::string text = scene_title;
    if (text.empty()) text = std::string(title_for_scene(name()));
    if (text.empty()) text = name();
    build_scene_label(text, SCENE_NAME_COLOR);
}

void ForestCamp::_bring_companions() {
    apprentice_knight_spawner::spawn_if_teamed(this, _player.get());
    citizen_team::spawn_if_teamed(this, _player.get());
}

void ForestCamp::_greet_player() {
    eng::Node3D* player = _player.get();
    if (!player) return;
    // Both wait for the frame's end, when the HUD they draw on has been built.
    eng::NodeRef<eng::Node3D> ref(player);
    // Each call checks the reference again, as the player may be freed between queuing and
    // running.
    tree()->call_deferred([ref] {
        if (eng::Node3D* p = ref.get()) scene_bodies::maybe_show_announcement(p);
    });
    tree()->call_deferred([ref] {
        if (eng::Node3D* p = ref.get()) scene_bodies::show_welcome(p);
    });
}

void ForestCamp::build_scene_label(const std::string& text, const eng::ui::Color& color) {
    auto* layer = make_child<eng::ui::CanvasLayer>(SCENE_NAME_LAYER, SCENE_NAME_LAYER_ORDER);
    auto* label = layer->make_child<eng::ui::Label>(SCENE_NAME_LABEL);
    label->set_text(text);
    // Both sides are anchored to the right edge of the screen, so the offsets are negative: the
    // box runs from R + W to R left of that edge and keeps its width at any window size.
    label->set_anchor(eng::ui::SIDE_LEFT, 1.0f);
    label->set_anchor(eng::ui::SIDE_RIGHT, 1.0f);
    label->set_offset(eng::ui::SIDE_LEFT, -(SCENE_NAME_BOX_R + SCENE_NAME_BOX_W));
    label->set_offset(eng::ui::SIDE_RIGHT, -SCENE_NAME_BOX_R);
    label->set_offset(eng::ui::SIDE_TOP, SCENE_NAME_TOP);
    label->set_offset(eng::ui::SIDE_BOTTOM, SCENE_NAME_BOTTOM);
    label->set_horizontal_alignment(eng::ui::HAlign::Center);
    label->set_vertical_alignment(eng::ui::VAlign::Center);
    label->set_font_size(SCENE_NAME_FONT_SIZE);
    label->set_font_color(color);
    label->set_shadow(eng::ui::Color(0.0f, 0.0f, 0.0f, 1.0f), {1.0f, 1.0f});
    // The label lies over the game view; ignoring the mouse lets clicks through to what is below.
    label->mouse_filter = eng::ui::MouseFilter::Ignore;
}

// Overwrites whatever the exports set, so it belongs after construction. It must also come before
// _build_camera, which uses the offset to place the camera.
void ForestCamp::fix_room_camera() {
    camera_offset = {0.0f, 7.0f, 8.0f};
    camera_lerp = 5.0;
    camera_pitch_min = -0.6;
    camera_pitch_max = 0.6;
}

// Expects the player to be spawned already; otherwise the camera gets neither focus nor starting
// place. The title is shown as given, without a look in the table.
void ForestCamp::open_room(std::string title, const eng::ui::Color& label_color) {
    _build_camera();
    _build_music();
    scene_title = std::move(title);
    build_scene_label(scene_title, label_color);
}

// The class decides before the model does: a "boss" with a model under "glb/" gets
// scenes/MonsterBoss, while the same model with no known class gets scenes/Monster.
std::string_view ForestCamp::body_scene_for(const eng::Dict& entry) {
    const std::string monster_class = eng::text(entry, "monster_class");
    if (monster_class == "flying") return "scenes/MonsterFlying";
    if (monster_class == "boss") return "scenes/MonsterBoss";
    if (monster_class == "humanoid") return "scenes/MonsterHumanoid";
    // The monster pack lives in glb/; other models are people and animals of the plain body.
    const std::string model = eng::text(entry, "model");
    if (model.starts_with("glb/") || model.starts_with("res://glb/")) return "scenes/Monster";
    return "scenes/NPC";
}

// The outdoor form of spawn_character: it uses this driver's own warning text and allows the ghost
// variants.
eng::Node3D* ForestCamp::_spawn_npc_at(std::string_view type_id, int lv_min, int lv_max, const glm::vec3& pos) {
    return spawn_character(type_id, lv_min, lv_max, pos, unknown_type_warning, true);
}

// Returns null for an unknown type, a missing player or a body scene that cannot be built; only
// the unknown type is logged here. The returned node belongs to the scene, so callers must not
// free it as their own.
eng::Node3D* ForestCamp::spawn_character(std::string_view type_id, int lv_min, int lv_max, const glm::vec3& pos,
                                         std::string_view unknown_warning, bool variants) {
    // 1.
    eng::Dict types = eng::dict_of(npc::load_npc_config(), "types");
    const eng::Var* entry = types.find(type_id);
    if (!entry || !entry->is_dict()) {
        eng::log::warning(std::string(unknown_warning) + std::string(type_id));
        return nullptr;
    }
    // 2, 3. The body scene is read once per run and built from memory after that.
    const std::string scene_path(_body_scene_for(entry->as_dict()));
    // Characters are linked to the player at the end, so none is made without one. Checking here
    // also spares loading the body scene.
    if (!_player.get()) return nullptr;
    auto packed = eng::resources().load_as<eng::scene_files::PackedScene>(scene_path, eng::scene_files::PACKED_SCENE_HINT);
    std::unique_ptr<eng::Node> made = packed ? eng::scene_files::instantiate(*packed) : nullptr;
    if (!dynamic_cast<eng::Node3D*>(made.get())) return nullptr;
    std::unique_ptr<eng::Node3D> body(static_cast<eng::Node3D*>(made.release()));
    // 4, 5.
    const bool ghost = variants && std::find(GHOST_SCRIPT_TYPES.begin(), GHOST_SCRIPT_TYPES.end(), type_id) != GHOST_SCRIPT_TYPES.end();
    // The variant takes the body and hands back the one to use, so it comes before the
    // configuration, which must land on the final body.
    if (ghost) body = scene_bodies::ghost_variant(std::move(body));
    // Type and level range are set before the body enters the tree, so they are in place when its
    // start code runs.
    scene_bodies::configure_character(body.get(), type_id, lv_min, lv_max);
    // 6 to 8.
    eng::Node3D* added = add_child(std::move(body));
    added->set_global_position(pos);
    // Taken after the position is set; in the opposite order the patrol home would be the place
    // the body had before the move.
    scene_bodies::set_patrol_home(added, added->global_position());
    scene_bodies::link_player(added, _player.get());
    return added;
}

void ForestCamp::_setup_build_system() {
    eng::Node3D* player = _player.get();
    if (!player) return;
    // 1.
    auto placer = std::make_unique<BuildPlacer>();
    placer->set_name(BuildPlacer::NODE_NAME);
    placer->player = player;
    placer->build_rect = _build_rect_for_scene(name());
    const std::string scene_path = tree() ? tree()->current_scene_path() : std::string();
    // An unknown path leaves the placer's own default untouched instead of blanking it.
    if (!scene_path.empty()) placer->scene_path = scene_path;
    eng::Node* added = add_child(std::move(placer));
    // 2 to 4.
    _rebuild_placed(added);
    // Refugees and citizens come after the saved buildings have been put back, so the buildings
    // already stand in the scene when these two run.
    refugee_system::spawn_for_scene(this, player, name());
    citizen_system::rebuild_for_scene(this, player, scene_path);
}

// Puts back the buildings recorded for this scene's path. Without a placer, a tree or a path there
// is nothing to look up, and it returns quietly.
void ForestCamp::_rebuild_placed(eng::Node* placer) {
    auto* build_placer = dynamic_cast<BuildPlacer*>(placer);
    eng::SceneTree* t = tree();
    if (!build_placer || !t || t->current_scene_path().empty()) return;
    for (const eng::Var& v : build_state_ref::get_state(t).placed_in_scene(t->current_scene_path())) {
        if (!v.is_dict()) continue;
        const eng::Dict& e = v.as_dict();
        const std::string uid = eng::text(e, "uid");
        // An entry without an id is skipped: the id is handed to the rebuilt piece, tying it to
        // its saved record.
        if (uid.empty()) continue;
        eng::Array p = eng::array_of(e, "pos");
        glm::vec3 pos(0.0f);
        // Missing coordinates stay 0 and extra ones are ignored: a saved [3, 1] becomes (3, 1, 0).
        for (int64_t i = 0; i < 3 && i < p.size(); ++i) pos[int(i)] = float(p[i].as_real());
        build_placer->_spawn_real(eng::text(e, "type"), pos, eng::num(e, "yaw", 0.0), uid);
    }
}

}  // namespace game
