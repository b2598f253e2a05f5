/*
 * Wires the game's parts into the engine before anything is played. `install` registers the
 * resource formats, the script classes scenes can name and the save sections, joins the shop's
 * rules to the quest ledger and adds the nodes that outlive single scenes; `open_first_scene`
 * comes after it, since loading a scene depends on those registrations. Much of what is set up
 * here is stored as callbacks that run later, on a save, a continue or a new game, so they look up
 * the shared nodes at that time. The order of the save sections is part of their meaning.
 */
#include "game/citizens/refugee_system.h"
#include "game/game_setup.h"

#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"
#include "engine/io/resource_loader.h"
#include "engine/physics/physics_node_kinds.h"
#include "engine/render/render_node_kinds.h"
#include "engine/scene/scene_files.h"
#include "engine/scene/script_registry.h"
#include "engine/platform/os.h"
#include "engine/ui/gui.h"
#include "engine/ui/ui_node_kinds.h"
#include "game/base/floating_text.h"
#include "game/base/game_state.h"
#include "game/base/player_record_source.h"
#include "game/base/save_sections.h"
#include "game/base/save_system.h"
#include "game/base/sound_manager.h"
#include "game/codex/codex_state.h"
#include "game/combat/burn.h"
#include "game/combat/passive_skills.h"
#include "game/combat/poison.h"
#include "game/combat/skill_effects.h"
#include "game/effects/effect_registry.h"
#include "game/item_screens/item_screens_demo.h"
#include "game/item_screens/shop_ui.h"
#include "game/items/forge_glow_display.h"
#include "game/hud/screen_frame.h"
#include "game/hud/action_buttons.h"
#include "game/hud/auto_combat.h"
#include "game/items/pickup.h"
#include "game/items/shop_system.h"
#include "game/npc/exp_chick.h"
#include "game/npc/ghost_npc.h"
#include "game/npc/monster_boss.h"
#include "game/npc/monster_flying.h"
#include "game/npc/steering.h"
#include "game/npc/training_target.h"
#include "game/combat/stealth_util.h"
#include "game/pets/pet.h"
#include "game/player/player.h"
#include "game/player/player_demo.h"
#include "game/player/player_hud.h"
#include "game/player_screens/hud_layers.h"
#include "game/player_screens/net_kick_dialog.h"
#include "game/player_screens/player_hud_layer.h"
#include "game/quests/daily_system.h"
#include "game/quests/quest_system.h"
#include "game/settings/quality_settings.h"
#include "game/settings/sun_shadow_mobile.h"
#include "game/netcode/server_api.h"
#include "game/netcode/taptap_gift.h"
#include "game/world_events/world_announcement.h"
#include "game/world_events/demon_lord.h"
#include "game/world_events/world_boss.h"
#include "game/store_platform/taptap_sdk.h"
#include "game/startup/main_menu.h"
#include "game/siege/siege_state.h"
#include "game/town/build_state.h"
#include "game/town_bodies/building_body.h"
#include "game/world/arena.h"
#include "game/world/pet_demo.h"
#include "game/world/demo_walker.h"
#include "game/world/announcement_board.h"
#include "game/world/cave_scene.h"
#include "game/world/deep_cell_driver.h"
#include "game/world/town_demo.h"
#include "game/world/dungeon_floor.h"
#include "game/world/forest_camp.h"
#include "game/world/jungle_practice.h"
#include "game/world/scene_portal.h"
#include "game/world/signpost.h"
#include "game/world/skill_showcase.h"
#include "game/world/siege_battle.h"
#include "game/world/spawn_tables.h"
#include "game/world/teleport_manager.h"
#include "game/world/world_travel.h"

namespace game::game_setup {

namespace {

// A save value that is missing or of another type reads as an empty list, so the restore clears
// the old state instead of keeping it.
eng::Array array_or_empty(const eng::Var& v) { return v.is_array() ? v.as_array() : eng::Array(); }
// The same rule for objects: a damaged town section restores as an empty town record.
eng::Dict dict_or_empty(const eng::Var& v) { return v.is_dict() ? v.as_dict() : eng::Dict(); }

}  // namespace

// Ties each script path to a C++ class. `register_class` also takes the list of exports, pairs of
// a key and the type of its value; `register_script` takes a factory, and the ones here ignore the
// exports handed to them. The keys are plain strings which the compiler does not compare with the
// classes, so a key renamed here must be renamed in the class and the scene files too.
void register_scene_types() {
    eng::register_physics_node_kinds();
    eng::register_render_node_kinds();
    eng::register_ui_node_kinds();
    // The game's script classes, by the script paths its scene files name them with.
    register_main_menu_script();
    eng::scripts::register_script(SunShadowMobile::SCRIPT_PATH, [](const eng::Dict&) { return std::make_unique<SunShadowMobile>(); });
    using T = eng::scripts::ExportType;
    eng::scripts::register_class<DemoWalker>(DemoWalker::SCRIPT_PATH, {{"animation", T::Text},
                                                                       {"radius", T::Number},
                                                                       {"speed", T::Number},
                                                                       {"angle", T::Number}});
    // `amount` is a whole number while the timings and heights are plain numbers; `equip_stats`
    // carries a whole object.
    eng::scripts::register_class<Pickup>(Pickup::SCRIPT_PATH, {{"pickup_type", T::Text},
                                                               {"amount", T::Whole},
                                                               {"equip_stats", T::Object},
                                                               {"float_height", T::Number},
                                                               {"spin_speed", T::Number},
                                                               {"lifetime", T::Number},
                                                               {"fade_duration", T::Number},
                                                               {"blink_duration", T::Number},
                                                               {"blink_hz", T::Number}});
    eng::scripts::register_class<ForgeGlowDisplay>(ForgeGlowDisplay::SCRIPT_PATH, {{"enhance", T::Whole}});
    // The town demo and the deep cell repeat these six camera keys. The lists are separate, so a
    // camera key meant for all three has to be added three times.
    eng::scripts::register_class<ForestCamp>(ForestCamp::SCRIPT_PATH, {{"camera_offset", T::Vec3},
                                                                       {"camera_lerp", T::Number},
                                                                       {"camera_dead_zone", T::Number},
                                                                       {"camera_dead_zone_y", T::Number},
                                                                       {"camera_pitch_min", T::Number},
                                                                       {"camera_pitch_max", T::Number}});
    // Takes no exports: the factory drops the dictionary, so values set on this script in a scene
    // have no effect through it.
    eng::scripts::register_script(SiegeBattle::SCRIPT_PATH, [](const eng::Dict&) { return std::make_unique<SiegeBattle>(); });
    // `room_half` matters beyond the scene itself: the world boss's spawn rectangle, set up in
    // `add_shared_nodes`, is worked out from it.
    eng::scripts::register_class<CaveScene>(CaveScene::SCRIPT_PATH, {{"title", T::Text},
                                                                     {"room_half", T::Number},
                                                                     {"cave_index", T::Whole},
                                                                     {"mezzanine", T::Bool},
                                                                     {"camera_dead_zone", T::Number},
                                                                     {"camera_dead_zone_y", T::Number}});
    eng::scripts::register_class<TownDemo>(TownDemo::SCRIPT_PATH, {{"camera_offset", T::Vec3},
                                                                   {"camera_lerp", T::Number},
                                                                   {"camera_dead_zone", T::Number},
                                                                   {"camera_dead_zone_y", T::Number},
                                                                   {"camera_pitch_min", T::Number},
                                                                   {"camera_pitch_max", T::Number}});
    eng::scripts::register_class<DeepCell>(DeepCell::SCRIPT_PATH, {{"camera_offset", T::Vec3},
                                                                 {"camera_lerp", T::Number},
                                                                 {"camera_dead_zone", T::Number},
                                                                 {"camera_dead_zone_y", T::Number},
                                                                 {"camera_pitch_min", T::Number},
                                                                 {"camera_pitch_max", T::Number}});
    // Offers only the two dead-zone keys of the camera set, as does the jungle practice scene;
    // offset, smoothing and pitch cannot be set through their exports.
    eng::scripts::register_class<DungeonFloor>(DungeonFloor::SCRIPT_PATH, {{"camera_dead_zone", T::Number},
                                                                           {"camera_dead_zone_y", T::Number}});
    eng::scripts::register_class<JunglePractice>(JunglePractice::SCRIPT_PATH, {{"camera_dead_zone", T::Number},
                                                                               {"camera_dead_zone_y", T::Number}});
    // Places are named by text and only `arrival` is a vector, so a portal is described by plain
    // data and holds no reference to the scene it leads to.
    eng::scripts::register_class<ScenePortal>(ScenePortal::SCRIPT_PATH, {{"target_scene", T::Text},
                                                                         {"hint", T::Text},
                                                                         {"target_cell", T::Text},
                                                                         {"arrival", T::Vec3},
                                                                         {"mirror_axis", T::Text},
                                                                         {"arrive_in", T::Number},
                                                                         {"along_clamp", T::Number}});
    eng::scripts::register_class<SignpostHint>(SignpostHint::SCRIPT_PATH, {{"hint_text", T::Text}});
    eng::scripts::register_class<AnnouncementBoard>(AnnouncementBoard::SCRIPT_PATH, {{"region_id", T::Text},
                                                                                     {"board_title", T::Text}});
    // `level` is the one whole number here; hit points, mana and attack are plain numbers and may
    // carry fractions.
    eng::scripts::register_class<Player>(Player::SCRIPT_PATH, {{"move_speed", T::Number},
                                                               {"rotation_lerp", T::Number},
                                                               {"turn_speed", T::Number},
                                                               {"model_scale", T::Number},
                                                               {"model_y_offset", T::Number},
                                                               {"arrow_scene", T::Text},
                                                               {"attack_cooldown", T::Number},
                                                               {"base_attack", T::Number},
                                                               {"melee_range", T::Number},
                                                               {"max_hp", T::Number},
                                                               {"max_mana", T::Number},
                                                               {"player_name", T::Text},
                                                               {"level", T::Whole},
                                                               {"character_id", T::Text}});
    eng::scripts::register_class<PlayerDemo>(PlayerDemo::SCRIPT_PATH, {{"character_id", T::Text},
                                                                       {"right", T::Text},
                                                                       {"hat", T::Text}});
    // The same three keys as the player demo, plus the screen.
    eng::scripts::register_class<ItemScreensDemo>(ItemScreensDemo::SCRIPT_PATH, {{"character_id", T::Text},
                                                                                 {"right", T::Text},
                                                                                 {"hat", T::Text},
                                                                                 {"screen", T::Text}});
    // The character bodies' tuning, the same for every kind (the chick also names its attack).
    const eng::scripts::Exports npc_exports = {{"model_path", T::Text}, {"scale_multiplier", T::Number}, {"model_scale", T::Number}};
    // A copy, so the keys added next stay out of the shared list. The monsters end up with six
    // keys: the three common ones and the three below.
    eng::scripts::Exports monster_exports = npc_exports;
    for (const char* key : {"model_y", "equip_scale", "label_base"}) monster_exports.push_back({key, T::Number});
    // Copied from the common list and not from the monsters', so the chick has four keys and none
    // of `model_y`, `equip_scale` or `label_base`.
    eng::scripts::Exports chick_exports = npc_exports;
    chick_exports.push_back({"attack_anim", T::Text});
    // Each class needs its own registration even where the export list is shared, because the
    // script path decides which class is built.
    eng::scripts::register_class<Npc>(Npc::SCRIPT_PATH, npc_exports);
    eng::scripts::register_class<GhostNpc>(GhostNpc::SCRIPT_PATH, npc_exports);
    // A key added to `monster_exports` reaches four classes at once: this one, the flying and
    // humanoid monsters and the boss.
    eng::scripts::register_class<Monster>(Monster::SCRIPT_PATH, monster_exports);
    eng::scripts::register_class<Pet>(Pet::SCRIPT_PATH, npc_exports);
    eng::scripts::register_class<MonsterFlying>(MonsterFlying::SCRIPT_PATH, monster_exports);
    eng::scripts::register_class<MonsterHumanoid>(MonsterHumanoid::SCRIPT_PATH, monster_exports);
    eng::scripts::register_class<MonsterBoss>(MonsterBoss::SCRIPT_PATH, monster_exports);
    eng::scripts::register_class<ExpChick>(ExpChick::SCRIPT_PATH, chick_exports);
    // `units` is a list, so one arena scene can describe any number of fighters without further
    // keys.
    eng::scripts::register_class<Arena>(Arena::SCRIPT_PATH, {{"units", T::List}, {"seed", T::Whole}});
    eng::scripts::register_class<PetDemo>(PetDemo::SCRIPT_PATH, {{"monsters", T::List}});
    eng::scripts::register_class<TrainingTarget>(TrainingTarget::SCRIPT_PATH,
                                                 {{"max_hp", T::Number}, {"target_scale", T::Number}});
    // The effect objects, under the script paths skills name them by; they read no exports.
    effect_registry::register_effect_scripts();
    eng::scripts::register_class<SkillShowcase>(SkillShowcase::SCRIPT_PATH, {{"seed", T::Whole},
                                                                             {"interval", T::Number},
                                                                             {"first_volley", T::Number},
                                                                             {"shooter_type", T::Text},
                                                                             {"shooter_level", T::Whole},
                                                                             {"target_type", T::Text},
                                                                             {"target_level", T::Whole},
                                                                             {"dummy_hp", T::Number},
                                                                             {"columns", T::Whole}});
    // `hp` and `max_hp` are separate keys, so a scene can place a building that is already
    // damaged.
    eng::scripts::register_class<BuildingBody>(BuildingBody::SCRIPT_PATH,
                                               {{"hp", T::Number}, {"max_hp", T::Number}, {"defense", T::Number},
                                                {"uid", T::Text}, {"build_type", T::Text}, {"display_name", T::Text}});
    // What every player body gets from the HUD above it.
    player_hud::set_builders({&ActionButtons::register_quick_actions,
                              [] { return std::unique_ptr<eng::Node>(std::make_unique<AutoCombat>()); },
                              &player_screens::build_hud, &player_screens::build_net_kick_dialog,
                              &player_screens::build_screen_at_open, &hud_layers::restack});
    // The facade reads a save's board scores the way the player's record is laid out.
    TapTapSDK::set_save_score_scan(&Player::leaderboard_scores_from_save);
}

// Fills the table that saving, continuing and starting a new game work from. An entry holds, in
// order, its key in the save, a writer, a reader for the continue and a reset for the new game; a
// null part means the section has nothing to do at that moment. Entries with an empty key store
// nothing and exist for their reader or reset. Later sections rely on what earlier ones restored,
// so move an entry only after checking the notes beside it.
void register_save_sections() {
    using save_sections::SaveContext;
    using Tree = const eng::SceneTree*;
    // Starting from an empty table lets this run again without listing every section twice.
    save_sections::clear();

    // The hero being played and the records waiting for the next scene. The save system
    // writes `character_id` itself, and the continue sets the hero and the pending save
    // before the sections read.
    save_sections::add({"", nullptr, nullptr, [](Tree) { game_state::reset_hero_and_waiting_saves(); }});

    // The reader replaces the list even when the saved value is unusable, and the reset is the
    // same restore with an empty list. Kills from the game played before therefore never carry
    // over.
    save_sections::add({"slain", [](const SaveContext&) -> eng::Var { return game_state::slain_list(); },
                        [](const eng::Var& saved, Tree) { game_state::restore_slain(array_or_empty(saved)); },
                        [](Tree) { game_state::restore_slain(eng::Array()); }});

    // The continue keeps the remembered states: the pending save carries the saved ones
    // to the first scene.
    save_sections::add({"unique_npc",
                        [](const SaveContext& c) -> eng::Var { return game_state::merge_unique_states(c.scene); },
                        nullptr, [](Tree) { game_state::restore_unique_states(eng::Dict()); }});

    // The saved value is handed on as it is, with no type check here, unlike the list of the
    // slain; the codex below does the same.
    save_sections::add({"quests", [](const SaveContext&) -> eng::Var { return quest_system::to_save(); },
                        [](const eng::Var& saved, Tree) { quest_system::from_save(saved); },
                        [](Tree) { quest_system::reset(); }});

    save_sections::add({"codex", [](const SaveContext&) -> eng::Var { return codex_state::to_save(); },
                        [](const eng::Var& saved, Tree) { codex_state::restore(saved); },
                        [](Tree) { codex_state::reset(); }});

    // An object only: anything else leaves the dungeon as it was.
    save_sections::add({"dungeon", [](const SaveContext&) -> eng::Var { return game_state::dungeon_to_save(); },
                        [](const eng::Var& saved, Tree) {
                            // Unlike the town, which takes an empty object in place of a bad
                            // value, the dungeon skips the restore. The new game does pass an
                            // empty object, and that one goes through.
                            if (saved.is_dict()) game_state::dungeon_restore(saved.as_dict());
                        },
                        [](Tree) { game_state::dungeon_restore(eng::Dict()); }});

    // A continued day is checked against the calendar at once; the new game starts its
    // day after every section has reset.
    save_sections::add({"daily", [](const SaveContext&) -> eng::Var { return daily_system::to_save(); },
                        [](const eng::Var& saved, Tree) {
                            daily_system::from_save(saved);
                            // Must follow the load: run before it, the check would look at the day
                            // that the save is about to overwrite.
                            daily_system::auto_reset_on_new_day();
                        },
                        [](Tree) { daily_system::reset(); }});

    // After the quests: the town's restore may take back the lord manor's quest.
    save_sections::add({"build",
                        [](const SaveContext& c) -> eng::Var {
                            // Looks the town up when the save is made. It could not be captured at
                            // registration, because `install` registers the sections before it
                            // adds the `BuildState` node.
                            return build_state_ref::get_state(c.tree).collect_save_state();
                        },
                        [](const eng::Var& saved, Tree tree) {
                            BuildState& town = build_state_ref::get_state(tree);
                            // Comes first, since the two calls after it work from the restored
                            // town. A value that is not an object is applied as an empty one.
                            town.apply_saved_state(dict_or_empty(saved));
                            // Needs both sides in place: the quests, restored by their own earlier
                            // section, and the town, restored on the line above.
                            town.reoffer_lost_lord_manor();
                            // Chains live in the slots; the quest system must know them before
                            // the first kill counts, wherever the game continues.
                            refugee_system::register_saved_quests(tree);
                        },
                        [](Tree tree) { build_state_ref::get_state(tree).reset(); }});

    // Every quest the continued game defines is known now, the refugees' chains too: the
    // states of any other id are no game's and are not written again.
    save_sections::add({"", nullptr, [](const eng::Var&, Tree) { quest_system::drop_unlisted(); }, nullptr});

    // The portal's waiting arrival and cell; the continue sets the cell from the save's `cell`.
    // The cloud's archive table stays: a new game's first save replaces the archive it
    // overwrites, and a forgotten uuid would create a second archive of the same name.
    save_sections::add({"", nullptr, nullptr, [](Tree) {
                            // Both are cleared together in the new-game part only. Without this, a
                            // new game begun after leaving through a portal could inherit the
                            // arrival meant for the previous hero.
                            scene_portal::reset();
                            teleport_manager::reset();
                        }});

    // An unsettled shop visit lasts the run but is never saved.
    save_sections::add({"", nullptr, nullptr, [](Tree) { ShopUI::reset_visit(); }});

    // The skill states, passive caches and merged numbers kept per unit: a new game has none.
    save_sections::add({"", nullptr, nullptr, [](Tree) {
                            // Module-wide state outlives the scene and its units, so it has to be
                            // emptied by hand. A new module that keeps data per unit belongs in
                            // this list as well. Only the reset part is set: this entry does
                            // nothing on a continue.
                            skill_effects::reset();
                            burn::clear_all();
                            poison::reset();
                            passive_skills::clear_caches();
                            floating_text::reset();
                            steering::reset();
                            stealth_util::reset();
                        }});

    // The player's record, last in the record. The body writes it; a continue keeps it in
    // the pending save, which the first scene's body applies to itself.
    save_sections::add({"player",
                        [](const SaveContext& c) -> eng::Var {
                            // Without a player body there is nothing to collect, and the section
                            // yields an empty value.
                            if (!c.player) return eng::Var();
                            // The position comes from the context and not from the body, so
                            // whoever starts the save decides where the hero will be put back.
                            return c.player->collect_save_state(c.player_position);
                        },
                        nullptr, nullptr});
}

// Registers the types before hooking scene files into the tree, so no scene can be opened through
// the hook while its script paths are still unknown.
void install_scene_files(eng::SceneTree& tree) {
    register_scene_types();
    eng::scene_files::install(tree);
}

// Passes the address of the quest ledger, not a copy, so the shop's unlock answers follow quest
// progress as it changes. The ledger has to stay in place for as long as the shop may ask.
void connect_rules() { shop_system::answer_unlocks_from(&quest_system::ledger()); }

// Adds the nodes shared by all scenes. Apart from the siege system, each is looked up first and
// created only when absent, so a second call adds no duplicates and keeps the state of those
// already there. Ownership passes to the tree with the `unique_ptr`.
void add_shared_nodes(eng::SceneTree& tree) {
    if (!build_state_ref::find(&tree)) tree.add_shared_node(std::make_unique<BuildState>());
    siege_state::get_system(&tree);
    if (!SoundManager::find(&tree)) tree.add_shared_node(std::make_unique<SoundManager>());
    if (!server_api(&tree)) tree.add_shared_node(std::make_unique<ServerAPI>());
    if (!scene_travel_of(&tree)) tree.add_shared_node(std::make_unique<WorldTravel>());
    if (!tap_gift(&tree)) tree.add_shared_node(std::make_unique<TapGift>());
    if (!world_announce(&tree)) tree.add_shared_node(std::make_unique<WorldAnnounce>());
    // The spawn rule is a static member and is set before the node is added, so the boss never
    // stands in the tree without it. If the node already exists, the rule is left alone too.
    if (!world_boss(&tree)) {
        // The world boss stands inside its scene driver's own spawn area: a cave's room,
        // else the rectangle the driver names for the scene.
        WorldBoss::SPAWN_RECT_OF = [](const eng::Node* root) -> std::optional<WorldBoss::Rect> {
            // A null root fails this cast without harm and goes on to the lookup by name.
            if (const auto* cave = dynamic_cast<const CaveScene*>(root)) {
                // Stays 4 m away from each wall. A `room_half` of 20 gives 16: a rectangle
                // starting at (-16, -16) and 32 by 32 in size. A room must have a half size above
                // 4 for any area to remain.
                const float half = float(cave->room_half) - 4.0f;
                return WorldBoss::Rect{-half, -half, 2 * half, 2 * half};
            }
            const std::string_view name = spawn_tables::rect_name_for_scene(root ? root->name() : std::string());
            // An empty name skips the lookup. Both that and a name without a rectangle end in the
            // `nullopt` below.
            if (const std::optional<spawn_tables::SpawnRect> r = name.empty() ? std::nullopt : spawn_tables::rect_named(name))
                return WorldBoss::Rect{r->x0, r->z0, r->w, r->d};
            // Tells the boss that this scene has no spawn area of its own; an empty rectangle
            // would instead read as a real place at the origin.
            return std::nullopt;
        };
        tree.add_shared_node(std::make_unique<WorldBoss>());
    }
    if (!demon_lord_ref::get_system(&tree)) tree.add_shared_node(std::make_unique<DemonLord>());
}

void fit_screens_to_window(eng::SceneTree& tree) {
    using Fit = eng::ui::GuiService::BaseFit;
    // The screens are laid out for one design size. The window's shape decides how that size is
    // fitted, and the rule differs by platform: `Fit::Both` on mobile, `Fit::Shrink` elsewhere.
    eng::ui::GuiService::of(tree).set_base_size(screen_frame::DESIGN_VIEW, eng::os::is_mobile() ? Fit::Both : Fit::Shrink);
}

// Runs the whole setup once for a tree. The resource formats come first, then the scene types, so
// files can be read by the time a scene is asked for. The save sections only store callbacks and
// can be registered before the shared nodes those callbacks look up.
void install(eng::SceneTree& tree) {
    eng::register_audio_formats(eng::resources());
    eng::scene_files::register_scene_format(eng::resources());
    install_scene_files(tree);
    register_save_sections();
    connect_rules();
    // After this the town, siege, sound and event systems can be found through the tree, which the
    // save callbacks rely on. No save may be loaded earlier.
    add_shared_nodes(tree);
    fit_screens_to_window(tree);
    // A software GL renderer gets the lower render tier as soon as the window tells its name.
    quality_settings::follow_renderer(tree);
}

// Opens the main menu when no path is given, otherwise the named scene. An empty string still
// counts as a path and is tried as one. The result is false only when a named scene could not be
// opened; the menu branch reports success without a check.
bool open_first_scene(eng::SceneTree& tree, const std::optional<std::string>& scene_path) {
    if (!scene_path) {
        // The game starts at the main menu: splash, consent, store gate, home.
        open_main_menu(tree);
        return true;
    }
    // A development start: its hero is not the player's, and its first save (a settings
    // panel closed, a portal, a claim settled) would otherwise replace the player's save whole.
    save_system::hold_unread_save();
    // The hold above comes before this call because the new scene's own code may save as soon as
    // it runs.
    if (!tree.change_scene_to_file(*scene_path)) {
        // The message says that the scene cannot be opened. The path is passed through `printable`
        // since it comes from the caller and may hold characters unfit for a log line.
        eng::log::error("[Main] 无法打开场景: " + eng::log::printable(*scene_path));
        // Leaves the next move to the caller. The main menu is not opened instead, and the hold on
        // the unread save is not lifted here.
        return false;
    }
    return true;
}

}  // namespace game::game_setup
