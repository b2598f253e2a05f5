/*
 * Runs one dungeon floor from entry to exit. _ready() turns the saved numbers into a floor,
 * monster kind, level and count, then builds the room and spawns the player and monsters. After
 * that _physics_process() mirrors the number alive into the game state, while a timer calls
 * _check_victory(), which on an emptied floor keeps the higher record, opens the ways out and
 * shows a prompt. The prompt's Yes button loads the same scene again with the next floor set, so
 * the game state is what carries progress from floor to floor.
 */
#include "game/world/dungeon_floor.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/marker3d.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/style_box.h"
#include "engine/ui/texture_rect.h"
#include "game/base/action_button_style.h"
#include "game/base/game_state.h"
#include "game/base/save_system.h"
#include "game/player/player.h"
#include "game/settings/settings.h"
#include "game/settings/settings_audio.h"
#include "game/store_platform/cloud_save.h"
#include "game/store_platform/taptap_sdk.h"
#include "game/world/room_counter.h"
#include "game/world/scene_portal.h"
#include "game/world/static_batch.h"
#include "game/world/teleport_manager.h"

namespace game {

namespace {

constexpr eng::ui::Color LABEL_COLOR{0.62f, 0.72f, 0.85f, 1.0f};
constexpr const char* PROMPT_LAYER = "NextFloorPromptLayer";
constexpr int PROMPT_LAYER_ORDER = 128;

}  // namespace

// One monster kind per floor, found at index floor - 1. Saves hold only the floor number, so
// reordering entries changes what a saved floor spawns, and changing the length also moves the
// point where levels step up.
const std::array<std::string_view, 156> DungeonFloor::FLOOR_ORDER = {
    "pigeon", "birb", "green_blob", "chicken", "pink_blob", "chicken_elite",
    "green_blob_big", "cat", "chicken_boss", "mushnub", "mushnub_big", "green_blob_elite",
    "mushnub_elite", "pink_blob_elite", "bunny", "frog", "ghost", "orc",
    "pigeon_big", "mushnub_boss", "birb_big", "ghost_skull", "chicken_big", "goleling_elite",
    "bunny_big", "pink_blob_big", "demon", "fish", "armabee", "glub",
    "green_spiky_blob", "mushroom_king_elite", "mushnub_evolved", "mushroom_king", "frog_big", "mushnub_evolved_boss",
    "mushroom_king_boss", "orc_elite", "fish_big", "green_spiky_blob_elite", "cat_big", "glub_big",
    "demon_elite", "pigeon_elite", "armabee_big", "green_spiky_blob_boss", "birb_elite", "wizard",
    "hywirl", "bunny_elite", "orc_raider", "frog_elite", "goleling", "ninja",
    "ghost_skull_elite", "mushnub_evolved_big", "wizard_big", "squidle", "hywirl_big", "orc_raider_big",
    "fish_elite", "green_blob_boss", "mushnub_evolved_elite", "glub_elite", "cactoro", "cat_elite",
    "pigeon_boss", "goleling_big", "dragon", "ninja_big", "armabee_elite", "birb_boss",
    "yeti", "pink_blob_boss", "bunny_boss", "frog_boss", "tribal", "alien",
    "monkroose", "squidle_big", "ghost_big", "orc_big", "armabee_evolved", "cactoro_big",
    "wizard_elite", "orc_raider_elite", "hywirl_elite", "alpaking", "fish_boss", "dino",
    "glub_boss", "mushroom_king_big", "yeti_big", "glub_evolved", "armabee_boss", "cat_boss",
    "ninja_elite", "alien_big", "tribal_big", "monkroose_big", "ghost_skull_big", "demon_big",
    "armabee_evolved_big", "squidle_elite", "goleling_evolved", "ghost_elite", "orc_raider_boss", "cactoro_elite",
    "blue_demon", "alpaking_big", "green_spiky_blob_big", "dino_big", "wizard_boss", "glub_evolved_big",
    "hywirl_boss", "yeti_elite", "goleling_boss", "alpaking_evolved", "tribal_elite", "alien_elite",
    "monkroose_elite", "ninja_boss", "armabee_evolved_elite", "goleling_evolved_big", "blue_demon_big", "glub_evolved_elite",
    "squidle_boss", "alpaking_elite", "orc_boss", "dino_elite", "ghost_boss", "alpaking_evolved_big",
    "dragon_evolved", "dragon_big", "cactoro_boss", "demon_boss", "goleling_evolved_elite", "yeti_boss",
    "alien_boss", "tribal_boss", "monkroose_boss", "blue_demon_elite", "ghost_skull_boss", "armabee_evolved_boss",
    "dragon_evolved_big", "alpaking_evolved_elite", "glub_evolved_boss", "alpaking_boss", "dino_boss", "dragon_elite",
    "dragon_evolved_elite", "goleling_evolved_boss", "blue_demon_boss", "alpaking_evolved_boss", "dragon_boss",
    "dragon_evolved_boss",
};

// Pure arithmetic on the saved values. A floor of 0 or less means none was chosen and becomes the
// one after the record: record 4 gives floor 5. Each full lap of the list adds ten levels: floor
// 156 takes index 155 at level 10, and floor 157, where MAX_FLOOR reaches that far, takes index 0
// at level 20.
DungeonFloor::Resolved DungeonFloor::resolve_floor(int64_t record, int64_t floor, int64_t left, int64_t left_floor) {
    Resolved r;
    // A tampered save may name any number: the floor stays within 1..MAX_FLOOR.
    if (floor <= 0) floor = std::clamp<int64_t>(record, 0, MAX_FLOOR - 1) + 1;
    r.floor = std::clamp<int64_t>(floor, 1, MAX_FLOOR);
    const int64_t lap = int64_t(FLOOR_ORDER.size());
    r.monster_type = FLOOR_ORDER[size_t((r.floor - 1) % lap)];
    r.monster_level = ((r.floor - 1) / lap + 1) * 10;
    r.monsters_to_spawn = MONSTERS_PER_FLOOR;
    // The saved count holds only for the floor it was stored with; a negative one means a full
    // floor. A count of 0 is kept, so a floor already emptied comes back empty.
    if (left_floor == r.floor && left >= 0) r.monsters_to_spawn = int(std::clamp<int64_t>(left, 0, MONSTERS_PER_FLOOR));
    return r;
}

// A square of 4 by 4 around the well's centre, edges included; height is ignored.
bool DungeonFloor::_in_well(const glm::vec3& p) {
    return std::abs(p.x - WELL_CX) <= 2.0f && std::abs(p.z - WELL_CZ) <= 2.0f;
}

DungeonFloor::DungeonFloor(const eng::Dict& exports) : ForestCamp(exports) {
    set_name("DungeonFloor");
    unknown_type_warning = "生成地牢怪物失败：未知类型 ";
    fix_room_camera();
}

// The order matters: the spawn count must be known before monsters are made, the player must stand
// in the room before spawn points are measured from them, and the monsters must exist before the
// victory timer starts, or an empty list would count as a cleared floor.
void DungeonFloor::_ready() {
    // 1.
    settings::load_all();
    settings::ensure_buses();
    // 2. The game state names the floor; it now remembers this floor's count.
    const Resolved r = resolve_floor(game_state::dungeon_record(), game_state::dungeon_floor(), game_state::dungeon_left(),
                                     game_state::dungeon_left_floor());
    // Written back so that a missing or out-of-range floor number is replaced by the one really
    // played.
    game_state::set_dungeon_floor(r.floor);
    floor_n = r.floor;
    monster_type = std::string(r.monster_type);
    monster_level = r.monster_level;
    monsters_to_spawn = r.monsters_to_spawn;
    // Equal to the count stored below, so the first physics step writes again only if the number
    // alive differs from it.
    _left_synced = monsters_to_spawn;
    game_state::set_dungeon_left(monsters_to_spawn);
    game_state::set_dungeon_left_floor(floor_n);
    // 3.
    _build_environment();
    _build_layout();
    // 4. Without a pending arrival the player enters at the fixed entry point.
    if (!find_child(PLAYER_SPAWN, false)) make_child<eng::Marker3D>(PLAYER_SPAWN)->set_position(ENTRY_POS);
    _spawn_player();
    if (auto* player = dynamic_cast<Player*>(_player.get())) {
        eng::NodeRef<DungeonFloor> self(this);
        player->died.connect(
            [self] {
                if (DungeonFloor* d = self.get()) d->_on_player_died();
            },
            this);
    }
    open_room(eng::format("无限地牢第%d层", floor_n), LABEL_COLOR);
    // 5.
    _spawn_monsters();
    // 6.
    _bring_companions();
    // 7.
    _build_counter();
    // 8.
    eng::NodeRef<DungeonFloor> self(this);
    // The callback goes through a node reference, so a tick that finds the floor gone does
    // nothing.
    room_counter::start_victory_timer(this, [self] {
        if (DungeonFloor* d = self.get()) d->_check_victory();
    });
    // 9.
    _greet_player();
    // 10, 11. The cover is built after the batching pass so it stays a node of its own.
    static_batch::batch(this);
    _build_well_cover();
}

// The state is written only when the number alive changes. Count and floor go together, because
// resolve_floor() ignores a count stored for another floor.
void DungeonFloor::_physics_process(double delta) {
    _update_camera(delta);
    const int alive = _alive_count();
    if (alive != _left_synced) {
        _left_synced = alive;
        game_state::set_dungeon_left(alive);
        game_state::set_dungeon_left_floor(floor_n);
    }
}

int DungeonFloor::_alive_count() const { return room_counter::alive(_monsters); }

// Tries up to 40 random points. One clear of entry, exit, well and player is returned at once.
// Failing that, the last point that was only too near the player is used, and the first draw, from
// a slightly smaller area, serves if no try passed the fixed checks.
glm::vec3 DungeonFloor::_spawn_point() const {
    const auto draw = [](float hx, float hz) {
        return glm::vec3(float(eng::random::randf_range(-hx, hx)), 0.0f, float(eng::random::randf_range(-hz, hz)));
    };
    glm::vec3 fallback = draw(16.0f, 12.0f);
    const eng::Node3D* player = _player.get();
    for (int i = 0; i < 40; ++i) {
        const glm::vec3 p = draw(17.0f, 13.0f);
        if (glm::distance(p, ENTRY_POS) < 6.0f || glm::distance(p, EXIT_POS) < 6.0f) continue;
        if (_in_well(p)) continue;
        fallback = p;
        if (player) {
            const glm::vec3 q = player->global_position();
            // Measured on the ground plane, so the player's height does not make a near point look
            // far.
            if (std::hypot(p.x - q.x, p.z - q.z) < SPAWN_PLAYER_CLEAR) continue;
        }
        return p;
    }
    return fallback;
}

void DungeonFloor::_spawn_monsters() {
    for (int i = 0; i < monsters_to_spawn; ++i) {
        const glm::vec3 at = _spawn_point();
        // A spawn that yields no body is left out of the list, so it never holds up the victory
        // check.
        if (eng::Node3D* body = _spawn_npc_at(monster_type, int(monster_level), int(monster_level), at))
            _monsters.emplace_back(body);
    }
    // Tells failed spawns from a floor restored with 0 monsters: the latter leaves the flag down
    // and counts as cleared.
    if (monsters_to_spawn > 0 && _monsters.empty()) {
        // A floor that was to hold monsters and holds none has not been fought: it is not won.
        _broken_spawn = true;
        eng::log::error(eng::format("[DungeonFloor] 第%d层没有生成任何怪物（%s），不计通关", floor_n, monster_type));
    }
}

void DungeonFloor::_build_counter() {
    _counter = room_counter::build(this);
    _refresh_counter();
}

void DungeonFloor::_refresh_counter() {
    room_counter::show(_counter.get(), _alive_count(), "剩余怪物 %d", "本层已清空");
}

// Called by the timer. The counter is refreshed before the early return, so it also follows kills
// while monsters remain; the rest runs once, since _victory is raised before any reward is given.
void DungeonFloor::_check_victory() {
    // 1, 2.
    _refresh_counter();
    if (_victory || _alive_count() > 0) return;
    _victory = true;
    if (_broken_spawn) {
        // Nothing was fought: no record, well or prompt, but the way out opens.
        _build_exit_portal();
        return;
    }
    // 3.
    _left_synced = 0;
    game_state::set_dungeon_left(0);
    game_state::set_dungeon_left_floor(floor_n);
    // 4.
    const int64_t old_record = game_state::dungeon_record();
    // Replaying a lower floor cannot reduce the record: with record 12, clearing floor 5 keeps 12
    // and is no first clear.
    const int64_t record = std::max(old_record, floor_n);
    const bool first_clear = record > old_record;
    game_state::set_dungeon_record(record);
    // 5.
    if (auto* player = dynamic_cast<Player*>(_player.get())) {
        if (first_clear) {
            player->_show_toast(eng::format("无限地牢第%d层已清空！纪录刷新为第%d层", floor_n, record));
            // 9. The result is not read.
            if (TapTapSDK* sdk = taptap_sdk(tree())) sdk->submit_dungeon_record(record);
        } else {
            player->_show_toast(eng::format("无限地牢第%d层已清空！", floor_n));
        }
        // Quests hear of each clear, repeats included, unlike the record submission.
        player->notify_quest_dungeon_clear(floor_n);
    }
    // 6 to 8.
    _build_exit_portal();
    _open_well();
    _show_next_floor_prompt();
}

// Does nothing while a prompt is still up. _prompt holds the root control, not the layer around
// it, which _close_prompt() relies on.
void DungeonFloor::_show_next_floor_prompt() {
    if (_prompt.get()) return;
    using eng::ui::Color;
    auto* layer = make_child<eng::ui::CanvasLayer>(PROMPT_LAYER, PROMPT_LAYER_ORDER);
    auto* root = layer->make_child<eng::ui::Control>("NextFloorPrompt");
    root->set_full_rect();
    // Root and mask both stop the mouse, so clicks beside the panel do not reach interface
    // elements below.
    root->mouse_filter = eng::ui::MouseFilter::Stop;
    _prompt = root;

    auto* mask = root->make_child<eng::ui::ColorRect>("Mask");
    mask->set_color(Color(0.0f, 0.0f, 0.0f, 0.55f));
    mask->set_full_rect();
    mask->mouse_filter = eng::ui::MouseFilter::Stop;

    auto* center = root->make_child<eng::ui::CenterContainer>("Center");
    center->set_full_rect();
    // The container covers the whole screen but ignores the mouse, leaving clicks outside the
    // panel to the mask.
    center->mouse_filter = eng::ui::MouseFilter::Ignore;
    auto* panel = center->make_child<eng::ui::PanelContainer>("Panel");
    panel->set_custom_minimum_size({460.0f, 190.0f});
    auto style = eng::ui::make_flat_style(Color(0.12f, 0.14f, 0.2f, 0.98f), 8, 2, Color(0.55f, 0.68f, 0.92f, 1.0f), 20, 16);
    panel->add_theme_stylebox_override("panel", style);

    auto* column = panel->make_child<eng::ui::VBoxContainer>("Column");
    column->set_separation(16);
    const auto line = [&](const char* name, const std::string& text, int size, Color color) {
        auto* l = column->make_child<eng::ui::Label>(name);
        l->set_text(text);
        l->set_font_size(size);
        l->set_font_color(color);
        l->set_horizontal_alignment(eng::ui::HAlign::Center);
        l->set_autowrap_mode(eng::ui::AutowrapMode::Word);
        l->set_shadow(Color(0.0f, 0.0f, 0.0f, 0.6f), {0.0f, 1.0f});
    };
    line("Title", "本层已清空", 24, Color(1.0f, 0.85f, 0.45f, 1.0f));
    line("Question", eng::format("第%d层已清空，是否直接进入第%d层？", floor_n, floor_n + 1), 17,
         Color(0.92f, 0.94f, 0.98f, 1.0f));
    line("Hint", "（选「否」可留在本层，从出口旁的井下走下去）", 14, Color(0.68f, 0.74f, 0.85f, 1.0f));

    auto* row = column->make_child<eng::ui::HBoxContainer>("Buttons");
    row->set_separation(12);
    row->alignment = eng::ui::BoxAlignment::Center;
    eng::NodeRef<DungeonFloor> self(this);
    auto* yes = row->make_child<eng::ui::Button>("NextFloorYes", eng::format("直接进入第%d层", floor_n + 1));
    yes->set_custom_minimum_size({200.0f, 44.0f});
    apply_action_button_style(*yes);
    yes->pressed.connect(
        [self] {
            if (DungeonFloor* d = self.get()) d->_on_next_floor_yes();
        },
        this);
    auto* no = row->make_child<eng::ui::Button>("NextFloorNo", "留在本层");
    no->set_custom_minimum_size({140.0f, 44.0f});
    apply_action_button_style(*no);
    no->pressed.connect(
        [self] {
            if (DungeonFloor* d = self.get()) d->_on_next_floor_no();
        },
        this);
}

// Frees the layer, the root's parent, since removing the root alone would leave an empty layer
// behind. The free is queued because this runs inside the pressed signal of a button in that same
// tree.
void DungeonFloor::_close_prompt() {
    eng::Node* root = _prompt.get();
    _prompt = nullptr;
    if (root && root->parent()) root->parent()->queue_free();
}

// Changes no floor number and saves nothing; the exit and the well opened by the victory stay
// usable.
void DungeonFloor::_on_next_floor_no() { _close_prompt(); }

// The next floor is set before saving, so the save already names it, and the arrival is prepared
// before the scene change that will use it. Without a player or current scene the save and upload
// are skipped, but the travel still goes ahead.
void DungeonFloor::_on_next_floor_yes() {
    _close_prompt();
    // 1 to 5.
    const int64_t next = std::min(floor_n + 1, MAX_FLOOR);
    game_state::set_dungeon_floor(next);
    eng::SceneTree* t = tree();
    eng::Node* scene = t ? t->current_scene() : nullptr;
    if (eng::Node3D* player = _player.get(); player && scene) {
        save_system::save(scene, player, {});
        cloud_save::upload_all_guarded(t);
    }
    // The new scene starts the player at the entry point, and the two seconds of suppression keep
    // portals that check it from firing on arrival.
    scene_portal::set_pending_arrival(ENTRY_POS);
    scene_portal::set_has_pending_arrival(true);
    scene_portal::suppress_arrival(2000);
    if (t) teleport_manager::teleport_deferred(*t, std::string(SCENE_PATH), eng::format("进入无限地牢第%d层", next));
}

// Saves at the moment of death without touching the floor number or the monster count, so both
// stay as last set. Unlike the Yes button, it starts no cloud upload.
void DungeonFloor::_on_player_died() {
    eng::SceneTree* t = tree();
    eng::Node* scene = t ? t->current_scene() : nullptr;
    if (eng::Node3D* player = _player.get(); player && scene) save_system::save(scene, player, {});
}

}  // namespace game
