// Every text field of the game, found in the tree after each way into a screen runs (the
// HUD's screens as a player opens them, and the dialogs inside them), on a real player body:
// while a field has focus the keys go to it alone (the screen keys b, i, s, k, m, the quick
// slots' digits and the arrows that walk the hero land in the field and open, move, fire and
// close nothing); every way out of it (Enter, keypad Enter, a press outside it, Escape, its
// screen hiding) gives the keys back and leaves its screen working; a long press opens the
// same edit menu on each, which Escape closes without taking the keys from the field.

#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/json.h"
#include "engine/core/utf8.h"
#include "engine/input/input_map.h"
#include "engine/render/camera3d.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/popup_menu.h"
#include "engine/ui/test_driver.h"
#include "game/hud/action_buttons.h"
#include "game/hud/side_buttons.h"
#include "game/item_screens/modal_dialog.h"
#include "game/netcode/server_api.h"
#include "game/pet_screens/pet_detail_ui.h"
#include "game/pet_screens/pet_keeper_ui.h"
#include "game/pet_screens/pet_warehouse_ui.h"
#include "game/player_screens/hud_rows.h"
#include "game/player_screens/market_ui.h"
#include "game/player_screens/quest_dialog.h"
#include "game/player_screens/redeem_ui.h"
#include "game/town/build_db.h"
#include "game/town/build_state.h"
#include "game/town_bodies/build_placer.h"
#include "game/player_screens/screen_walk.h"
#include "support/await_reply.h"
#include "support/inventory_fixture.h"
#include "support/local_game_server.h"

namespace {

using eng::ui::LineEdit;
using game::Player;

/// What a player types: the screen keys, then the quick slots' digits.
constexpr const char* TYPED = "biskm1234567890";

std::string digits_of(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

void fields_under(eng::Node* n, std::vector<LineEdit*>& out) {
    if (auto* c = dynamic_cast<eng::ui::Control*>(n); c && !c->is_visible()) return;
    if (auto* field = dynamic_cast<LineEdit*>(n); field && field->is_visible_in_tree() && field->editable) out.push_back(field);
    for (eng::Node* child : n->children()) fields_under(child, out);
}

class TextFields : public screen_walk::ScreenWalkOn<testing_support::InventoryTest> {
protected:
    std::unique_ptr<test_support::LocalGameServer> server = std::make_unique<test_support::LocalGameServer>();
    game::BuildPlacer* placer = nullptr;
    game::BuildState* town = nullptr;
    std::string house;

    void SetUp() override {
        ScreenWalkOn::SetUp();
        if (IsSkipped()) return;
        eng::clock::set_fake_ticks_msec(100000);
        p = body;
        auto* api = game::server_api(&tree);
        if (!api) api = tree.add_shared_node(std::make_unique<game::ServerAPI>());
        api->base_url = server->serve();
        api->open_id();

        // A house of the town standing in view of a camera looking straight down, for taps.
        town = &game::build_state_ref::get_state(&tree);
        placer = dynamic_cast<game::BuildPlacer*>(tree.get_first_node_in_group(game::BuildPlacer::GROUP));
        ASSERT_NE(placer, nullptr);
        placer->build_rect = {-48, -48, 96, 96};
        house = eng::text(town->add_placed("house_small", WORLD_SCENE, {6, 0, 6}, 0.0), "uid");
        placer->_spawn_real("house_small", {6, 0, 6}, 0.0, house);
        for (eng::Camera3D* cam : cameras()) cam->current = false;
        auto* cam = world->make_child<eng::Camera3D>("TapCamera");
        cam->set_position({0.0f, 40.0f, 0.0f});
        cam->set_rotation({-1.5707963f, 0.0f, 0.0f});
        cam->current = true;

        // A potion and a skill on the quick slots with the hero hurt: a digit that reached
        // the game would drink or cast, and the snapshot would see it.
        p->add_pet_to_warehouse("cat", 3);
        // The trading house lists the first thing of the bag: a sword it knows, the potions after.
        p->inventory[2] = p->inventory[0];
        put(0, "sword", 1, eng::Dict{{"type", "sword"}, {"level", 5}, {"attack", 12.4}});
        auto* actions = dynamic_cast<game::ActionButtons*>(p->_action_buttons.get());
        ASSERT_NE(actions, nullptr);
        game::ActionButtons::register_quick_actions();
        eng::Array bindings;
        for (int i = 0; i < game::ActionButtons::QUICK_COUNT; ++i) bindings.push_back(nullptr);
        bindings[game::ActionButtons::QUICK_KEY_ORDER[0]] = eng::Dict{{"kind", "item"}, {"slot", 2}, {"type", "potion"}};
        bindings[game::ActionButtons::QUICK_KEY_ORDER[1]] = eng::Dict{{"kind", "skill"}, {"id", "sneak"}};
        actions->apply_external_bindings(bindings);
        hurt();
        step(2);
    }
    /// Below full hit points with mana to spare: a potion or a skill on a quick slot would fire.
    void hurt() {
        p->_hp = p->_total_max_hp() / 2;
        p->_mana = 50;
    }
    void TearDown() override {
        server.reset();
        ScreenWalkOn::TearDown();
        eng::clock::use_real_clock();
    }

    int64_t potions() const {
        int64_t n = 0;
        for (const eng::Var& v : p->inventory)
            if (v.is_dict() && eng::text(v.as_dict(), "type") == "potion") n += eng::whole(v.as_dict(), "count", 1);
        return n;
    }
    std::vector<eng::Camera3D*> cameras() const {
        std::vector<eng::Camera3D*> out;
        std::function<void(eng::Node*)> walk = [&](eng::Node* n) {
            if (auto* cam = dynamic_cast<eng::Camera3D*>(n)) out.push_back(cam);
            for (eng::Node* c : n->children()) walk(c);
        };
        walk(world);
        return out;
    }

    /// A key as the platform sends it: down, the text it types (when it types one), up.
    void key(int32_t code, const char* text = nullptr, int held_frames = 1) {
        eng::KeyEvent down;
        down.keycode = code;
        down.pressed = true;
        eng::input::dispatch(tree, down);
        if (text) {
            eng::TextInputEvent typed;
            typed.text = text;
            eng::input::dispatch(tree, typed);
        }
        step(held_frames);
        eng::KeyEvent up;
        up.keycode = code;
        eng::input::dispatch(tree, up);
        step();
    }
    void type_keys(const std::string& text) {
        for (char c : text) key(int32_t(c), std::string(1, c).c_str());
    }
    void press_at(glm::vec2 at) {
        ui->mouse_button(at, 1, true);
        ui->mouse_button(at, 1, false);
        step();
    }
    void settle() {
        auto* market = dynamic_cast<game::MarketUI*>(p->_market_ui.get());
        test_support::await_quiet(tree, [market] { return market && (market->loading() || market->busy()); });
    }
    /// The visible button inside `screen` called `name`, or reading it.
    eng::ui::Button* button_in(eng::Node* screen, const std::string& name) const {
        eng::ui::Button* hit = nullptr;
        std::function<void(eng::Node*)> walk = [&](eng::Node* n) {
            auto* b = dynamic_cast<eng::ui::Button*>(n);
            if (b && !hit && (n->name() == name || b->get_text() == name) && b->is_visible_in_tree()) hit = b;
            for (eng::Node* c : n->children()) walk(c);
        };
        if (screen) walk(screen);
        return hit;
    }
    void click_in(eng::Node* screen, const std::string& name) {
        eng::ui::Button* b = button_in(screen, name);
        ASSERT_NE(b, nullptr) << name;
        eng::ui::Control* top = ui->gui().control_at(ui->centre_of(b));
        ASSERT_TRUE(ui->click(b)) << name << " is covered by " << (top ? top->path() : std::string("nothing"));
        step();
    }

    std::vector<LineEdit*> shown_fields() const {
        std::vector<LineEdit*> out;
        fields_under(tree.root(), out);
        return out;
    }
    std::map<std::string, std::string> field_texts() const {
        std::map<std::string, std::string> out;
        for (LineEdit* f : shown_fields()) out[f->path()] = f->get_text();
        return out;
    }

    /// What the player sees open, where the hero stands and what a quick slot would spend:
    /// typing must change none of it.
    std::string snapshot() const {
        std::string out;
        for (const game::player_screens::HudRow& row : game::player_screens::hud_rows()) {
            // The banner shows and leaves with its announcements' clock, not with a key.
            if (!row.field || row.field == &game::Player::_world_banner) continue;
            auto* c = dynamic_cast<eng::ui::Control*>((p->*row.field).get());
            if (c && c->is_visible()) out += std::string(row.key) + " ";
        }
        const glm::vec3 at = p->global_position();
        out += "| auto " + std::to_string(p->auto_combat_enabled) + " | build " + std::to_string(placer->state) +
               " | toast " + toast() + " | at " + std::to_string(int(at.x * 100)) + "," +
               std::to_string(int(at.z * 100)) + " | hp " + std::to_string(int(p->_hp)) + " | mana " +
               std::to_string(int(p->_mana)) + " | potions " + std::to_string(potions()) + " | cooldowns " +
               eng::json::print(eng::Var(p->_skill_cooldowns)) + eng::json::print(eng::Var(p->_item_cooldowns));
        return out;
    }

    /// The keys are the game's again: a letter lands in no field, and the bag key opens and
    /// closes the bag (a path that opened it meets it open).
    void expect_keys_back() {
        EXPECT_EQ(ui->gui().text_field(), nullptr) << "a field still holds the keys";
        const std::map<std::string, std::string> before = field_texts();
        key(SDLK_x, "x");
        for (const auto& [path, text] : field_texts())
            if (before.count(path)) EXPECT_EQ(text, before.at(path)) << "a letter typed later landed in " << path;
        const bool bag_was_open = p->_inv_open;
        key(SDLK_i, "i");
        EXPECT_NE(p->_inv_open, bag_was_open) << "the bag key toggles the bag";
        if (p->_inv_open) key(SDLK_i, "i");
        EXPECT_FALSE(p->_inv_open);
        // An arrow walks the hero, once out of the town's edit mode (which holds the hero by its own rule).
        if (placer->state != game::BuildPlacer::OFF) p->exit_build_edit();
        step();
        EXPECT_FALSE(p->panel_open());
        const glm::vec3 before_walk = p->global_position();
        key(SDLK_UP, nullptr, 20);
        EXPECT_GT(glm::length(p->global_position() - before_walk), 0.2f) << "an arrow walks the hero";
    }

    /// Closes whatever a way in left open, for the next one.
    void leave() {
        if (eng::ui::Control* f = ui->gui().focus_owner()) f->release_focus();
        if (placer->state != game::BuildPlacer::OFF) p->exit_build_edit();
        p->_close_other_panels("");
        if (auto* dialog = dynamic_cast<eng::ui::Control*>(p->_death_dialog.get())) dialog->hide();
        if (p->_dead) {
            p->_revive_in_place_cd = 0.0;
            p->revive_in_place();
        }
        hurt();
        step(2);
    }

    game::PetKeeperUI* keeper() const { return dynamic_cast<game::PetKeeperUI*>(p->_pet_keeper_ui.get()); }
    game::PetDetailUI* detail() const { return dynamic_cast<game::PetDetailUI*>(p->_pet_detail_ui.get()); }
    game::MarketUI* market() const { return dynamic_cast<game::MarketUI*>(p->_market_ui.get()); }
    game::player_screens::QuestDialog* quest_dialog() const {
        return dynamic_cast<game::player_screens::QuestDialog*>(p->_quest_dialog.get());
    }

    /// The house as the camera shows it on screen.
    glm::vec2 house_on_screen() const {
        eng::Camera3D* cam = dynamic_cast<eng::Camera3D*>(world->find_child("TapCamera", false));
        return cam->unproject_position(placer->_find_placed_node(house)->global_position());
    }
    /// A finger on the house, as the player taps it in build mode.
    void tap_house() {
        eng::clock::advance_fake(0.5);
        const glm::vec2 at = house_on_screen();
        ui->touch(at, true, 0);
        ui->touch(at, false, 0);
        step();
    }
    /// B, then a tap on the house: its menu of rotate, move, take back and rename opens.
    void expect_house_menu_on_tap() {
        if (placer->state == game::BuildPlacer::OFF) key(SDLK_b, "b");
        ASSERT_EQ(placer->state, game::BuildPlacer::EDIT) << "B opens build mode";
        tap_house();
        EXPECT_EQ(placer->_selected_uid, house) << "a tap on the building selects it";
        EXPECT_TRUE(placer->option_card()->is_visible_in_tree()) << "the building's menu opens";
    }

    struct Opener {
        std::string what;
        std::function<void()> open;
    };

    /// Every way into a screen: the HUD's table of them, then the dialogs that open inside
    /// the screens (whose fields no table row shows at once).
    std::vector<Opener> openers() {
        std::vector<Opener> out;
        for (const screen_walk::Way& way : screen_walk::ways())
            out.push_back({way.name, [this, &way] {
                               way.open(*this, *p);
                               step(2);
                           }});
        out.push_back({"寄存宠物", [this] {
                           EXPECT_TRUE(p->show_pet_keeper(nullptr));
                           step();
                           EXPECT_TRUE(ui->click("寄存宠物"));
                           step();
                       }});
        out.push_back({"宠物合成", [this] {
                           EXPECT_TRUE(p->show_pet_keeper(nullptr));
                           step();
                           EXPECT_TRUE(ui->click("宠物合成"));
                           step();
                       }});
        out.push_back({"宠物改名", [this] {
                           p->open_pet_detail(eng::text(p->_pet_warehouse[0].as_dict(), "uid"));
                           step();
                           click_in(detail(), "RenameButton");
                       }});
        out.push_back({"交易行定价", [this] {
                           // Each opening hands a sword over to the server's stash.
                           if (slots_of("sword") == 0) put(0, "sword", 1, eng::Dict{{"type", "sword"}, {"level", 5}, {"attack", 12.4}});
                           EXPECT_TRUE(p->show_market(nullptr));
                           settle();
                           market()->_on_tab("mine");
                           settle();
                           EXPECT_TRUE(ui->click("+ 上架新物品"));
                           settle();
                           eng::ui::Button* pick = button_in(market()->body()->find_child("Pick0", true), "上架");
                           EXPECT_NE(pick, nullptr);
                           if (pick) EXPECT_TRUE(ui->click(pick)) << "the row's button is covered";
                           settle();
                       }});
        out.push_back({"任务起名", [this] {
                           // A name confirmed on an earlier opening took the quest: offered afresh.
                           game::quest_system::from_save(eng::Dict{});
                           EXPECT_TRUE(p->show_quest_topic(nullptr, "hunter", "hunter_naming", "offer"));
                           step();
                           EXPECT_TRUE(ui->click(quest_dialog()->action_btn));
                           step();
                           EXPECT_TRUE(quest_dialog()->name_popup_open());
                       }});
        out.push_back({"建筑改名", [this] {
                           key(SDLK_b, "b");
                           EXPECT_EQ(placer->state, game::BuildPlacer::EDIT);
                           tap_house();
                           click_in(placer->ui_root(), "RenameOption");
                       }});
        // Each way in starts from the walk's fresh view: every screen closed, and the network
        // error dialog an earlier way opened taken away (its only way out ends the run and
        // would take the world, the town's placer among it, to the main menu).
        for (Opener& o : out)
            o.open = [this, open = std::move(o.open)] {
                fresh_view();
                open();
            };
        return out;
    }

    struct Found {
        std::string opener;
        std::function<void()> open;
        std::string path;
    };

    /// Each field shown after each way in, with the way that shows it.
    std::vector<Found> every_field() {
        std::vector<Found> out;
        std::map<std::string, bool> seen;
        for (const Opener& o : openers()) {
            SCOPED_TRACE(o.what);
            o.open();
            for (LineEdit* f : shown_fields())
                if (!seen[f->path()]) {
                    seen[f->path()] = true;
                    out.push_back({o.what, o.open, f->path()});
                }
            leave();
        }
        return out;
    }

    /// Opens the field's screen again and focuses the field by a click, as the player does.
    LineEdit* open_field(const Found& f) {
        f.open();
        LineEdit* field = dynamic_cast<LineEdit*>(tree.root()->get_node(f.path));
        EXPECT_NE(field, nullptr) << f.path << " is not shown after " << f.opener;
        if (!field) return nullptr;
        EXPECT_TRUE(field->is_visible_in_tree());
        EXPECT_TRUE(ui->click(field)) << "the field is covered";
        step();
        EXPECT_TRUE(field->has_focus());
        return field->has_focus() ? field : nullptr;
    }

    /// A point a player may press outside the field that no control takes (a dialog's empty
    /// area, a dimmer, the world beneath), preferring one on the screen itself.
    glm::vec2 outside_of(const LineEdit* field) const {
        eng::ui::GuiService& gui = ui->gui();
        std::optional<glm::vec2> world_point;
        for (float y = 20; y < 720; y += 20)
            for (float x = 20; x < 1280; x += 20) {
                eng::ui::Control* hit = gui.control_at({x, y});
                if (screen_walk::inside(hit, field) || field->get_global_rect().has_point({x, y})) continue;
                if (!hit) {
                    if (!world_point) world_point = glm::vec2(x, y);
                    continue;
                }
                bool pressable = false;
                for (const eng::ui::Control* c = hit; c && !pressable; c = c->parent_control())
                    pressable = dynamic_cast<const eng::ui::BaseButton*>(c) || c->wants_text_input() ||
                                dynamic_cast<const game::SideButtons*>(c) || dynamic_cast<const game::ActionButtons*>(c);
                if (!pressable && !screen_walk::takes_press(*hit)) return {x, y};
            }
        return world_point.value_or(glm::vec2(2, 2));
    }
};

TEST_F(TextFields, EveryScreenFieldIsFound) {
    std::vector<std::string> found;
    for (const Found& f : every_field()) found.push_back(f.opener);
    // The fields the game has today; a new one joins the walk by itself.
    for (const char* opener : {"兑换码", "宠物", "寄存宠物", "宠物合成", "宠物改名", "交易行定价", "任务起名", "建筑改名"})
        EXPECT_NE(std::find(found.begin(), found.end(), opener), found.end()) << "no field found after " << opener;
}

// Typed into any field, the keys that open screens, fire quick slots and walk the hero are
// only text (a number's field keeps the digits alone); the arrows move the caret.
TEST_F(TextFields, TypedKeysLandInTheFieldAndOpenMoveFireAndCloseNothing) {
    for (const Found& f : every_field()) {
        SCOPED_TRACE(f.opener + ": " + f.path);
        LineEdit* field = open_field(f);
        if (!field) {
            leave();
            continue;
        }
        field->set_text("");
        const std::string before = snapshot();
        type_keys(TYPED);
        for (int32_t arrow : {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT}) key(arrow, nullptr, 10);
        step(2);
        const std::string typed = field->digits_only ? digits_of(TYPED) : std::string(TYPED);
        const int max = field->get_max_length();
        EXPECT_EQ(field->get_text(), max > 0 ? eng::utf8::left(typed, max) : typed);
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(field->is_visible_in_tree() && field->has_focus()) << "the field keeps the keys";
        leave();
    }
    // With no field focused the same digits reach the quick slots, and the snapshot sees them.
    for (const auto& [code, text] : {std::pair<int32_t, const char*>{SDLK_1, "1"}, {SDLK_2, "2"}}) {
        SCOPED_TRACE(text);
        const std::string before = snapshot();
        key(code, text);
        step(10);
        EXPECT_NE(snapshot(), before) << "the quick slot fired unseen";
    }
}

// However the player leaves a field, the keys are the game's again, and the field's screen
// still works: opened again, the field takes a click and a letter.
TEST_F(TextFields, EveryWayOutGivesTheKeysBack) {
    struct WayOut {
        const char* name;
        std::function<void(LineEdit*)> leave;
    };
    const std::vector<WayOut> ways = {
        {"Enter", [this](LineEdit*) { key(SDLK_RETURN); }},
        {"keypad Enter", [this](LineEdit*) { key(SDLK_KP_ENTER); }},
        {"a press outside", [this](LineEdit* field) { press_at(outside_of(field)); }},
        {"Escape", [this](LineEdit*) { key(SDLK_ESCAPE); }},
        {"its screen hiding", [this](LineEdit*) { p->_close_other_panels(""); }},
    };
    for (const Found& f : every_field())
        for (const WayOut& way : ways) {
            SCOPED_TRACE(f.opener + ": " + f.path + " left by " + way.name);
            if (LineEdit* field = open_field(f)) {
                way.leave(field);
                step(2);
                expect_keys_back();
            }
            leave();
            if (LineEdit* again = open_field(f)) {
                again->set_text("");
                type_keys("7");
                // A search rebuilds its list, the field with it: read the one shown now.
                auto* shown = dynamic_cast<LineEdit*>(tree.root()->get_node(f.path));
                EXPECT_TRUE(shown && shown->get_text() == "7") << "the field takes a letter when opened again";
            }
            leave();
        }
}

// The screens' own ways to close while their field has focus: their ×, their 取消 and 确定, the
// launcher's bag button over them.
TEST_F(TextFields, EachScreensOwnCloseGivesTheKeysBack) {
    const auto x_of = [this](std::function<eng::Node*()> screen) {
        return std::make_pair("its ×", std::function<void()>([this, screen] { click_in(screen(), "CloseButton"); }));
    };
    const auto bag_button = std::make_pair("the bag's side button", std::function<void()>([this] {
        press_launcher("背包");
        step();
    }));
    const auto warehouse = [this] { return p->_pet_ui.get(); };
    const auto keeper_screen = [this] { return p->_pet_keeper_ui.get(); };
    const std::map<std::string, std::vector<std::pair<const char*, std::function<void()>>>> closes = {
        {"宠物", {x_of(warehouse), bag_button}},
        {"寄存宠物", {x_of(keeper_screen), bag_button}},
        {"宠物合成", {x_of(keeper_screen), bag_button}},
        {"宠物改名",
         {{"its 取消", [this] { click_in(detail()->rename_dialog(), "CancelButton"); }},
          {"its ×", [this] { click_in(detail()->rename_dialog(), "CloseButton"); }},
          {"its 确定", [this] {
               detail()->rename_field_->set_text("小花");
               detail()->rename_field_->text_changed.emit("小花");
               click_in(detail()->rename_dialog(), "OkButton");
           }}}},
        {"交易行定价", {x_of([this] { return p->_market_ui.get(); }), bag_button}},
        // The redeem screen takes every press: its dim covers the launcher.
        {"兑换码", {x_of([this] { return p->_redeem_ui.get(); })}},
        {"任务起名",
         {{"its 取消", [this] { click_in(quest_dialog(), "CancelButton"); }},
          {"the dialog's ×", [this] { p->set_quest_dialog_open(false); }}}},
    };
    for (const Found& f : every_field()) {
        const auto it = closes.find(f.opener);
        if (it == closes.end()) continue;
        for (const auto& [way, close] : it->second) {
            SCOPED_TRACE(f.opener + ": " + f.path + " closed by " + way);
            if (open_field(f)) {
                close();
                step(2);
                expect_keys_back();
            }
            leave();
        }
    }
}

// The building's rename dialog, closed by each of its ways: build mode answers a tap on a
// building afterwards, and what the dialog's end did to the name is what the player chose.
TEST_F(TextFields, BuildModeAnswersTapsAfterEveryWayTheRenameDialogCloses) {
    struct Case {
        const char* way;
        std::function<void()> close;
        /// The building's name afterwards: the typed one, or the catalogue's.
        bool renamed;
    };
    const std::vector<Case> cases = {
        {"确认", [this] { click_in(placer->rename_dialog(), "RenameOk"); }, true},
        {"清空还原", [this] { click_in(placer->rename_dialog(), "RenameClear"); }, false},
        {"取消", [this] { click_in(placer->rename_dialog(), "RenameCancel"); }, false},
        {"Enter, then 确认", [this] {
             key(SDLK_RETURN);
             EXPECT_TRUE(placer->rename_dialog()->is_visible_in_tree()) << "the dialog survives Enter";
             click_in(placer->rename_dialog(), "RenameOk");
         }, true},
        {"keypad Enter, then 确认", [this] {
             key(SDLK_KP_ENTER);
             click_in(placer->rename_dialog(), "RenameOk");
         }, true},
        {"a press on the dialog's empty area, then 确认", [this] {
             const eng::ui::Rect2 r = placer->rename_dialog()->get_global_rect();
             press_at(r.position + glm::vec2(r.size.x - 6, 6));
             EXPECT_EQ(ui->gui().text_field(), nullptr);
             click_in(placer->rename_dialog(), "RenameOk");
         }, true},
        {"a press on the dimmed world", [this] {
             press_at({10, 710});
             EXPECT_EQ(ui->gui().text_field(), nullptr);
             click_in(placer->rename_dialog(), "RenameCancel");
         }, false},
        // Escape lets the field go; the bag then ends build mode, the dialog and the unconfirmed
        // name with it, as 取消 would.
        {"Escape, then the bag key", [this] {
             key(SDLK_ESCAPE);
             key(SDLK_i, "i");
             EXPECT_TRUE(p->_inv_open);
             EXPECT_EQ(placer->state, game::BuildPlacer::OFF);
             EXPECT_FALSE(placer->rename_dialog()->is_visible_in_tree());
             key(SDLK_i, "i");
         }, false},
        {"Escape twice", [this] {
             key(SDLK_ESCAPE);
             key(SDLK_ESCAPE);
             EXPECT_EQ(placer->state, game::BuildPlacer::OFF);
         }, false},
        {"its screen hiding", [this] { p->_close_other_panels(""); }, false},
    };
    const std::string plain = game::build_db::get_build_name("house_small");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        town->set_placed_name(house, "");
        key(SDLK_b, "b");
        ASSERT_EQ(placer->state, game::BuildPlacer::EDIT);
        tap_house();
        click_in(placer->ui_root(), "RenameOption");
        ASSERT_TRUE(placer->rename_line()->has_focus());
        placer->rename_line()->set_text("");
        type_keys("xiaowu");

        c.close();
        step(2);
        EXPECT_EQ(town->placed_name(house), c.renamed ? "xiaowu" : plain);
        EXPECT_EQ(ui->gui().text_field(), nullptr);
        type_keys("im");
        EXPECT_EQ(town->placed_name(house), c.renamed ? "xiaowu" : plain) << "later letters land in no name";
        if (p->_inv_open) key(SDLK_i, "i");
        if (!placer->option_card()->is_visible_in_tree() || placer->_selected_uid.empty()) {
            expect_house_menu_on_tap();
        } else {
            click_in(placer->option_card(), "CloseOption");
            expect_house_menu_on_tap();
        }
        leave();
    }
}

// Held still on any field, a press opens the field's edit menu; Escape closes it and the field
// keeps the keys, and a press on the field while it is open closes it and reaches the field.
TEST_F(TextFields, ALongPressOpensTheEditMenuOnEveryField) {
    for (const Found& f : every_field()) {
        SCOPED_TRACE(f.opener + ": " + f.path);
        LineEdit* field = open_field(f);
        if (field) {
            field->set_text("12");
            EXPECT_TRUE(ui->long_press(field, 0.6));
            auto* menu = dynamic_cast<eng::ui::PopupMenu*>(field->find_child("LongPressMenu", true));
            EXPECT_NE(menu, nullptr) << "no edit menu";
            if (menu) {
                EXPECT_TRUE(menu->is_open());
                EXPECT_EQ(menu->get_item_text(0), "粘贴");
                key(SDLK_ESCAPE);
                EXPECT_FALSE(menu->is_open()) << "Escape closes the menu";
                EXPECT_TRUE(field->is_visible_in_tree() && field->has_focus()) << "and the field keeps the keys";
                type_keys("3");
                EXPECT_EQ(field->get_text(), "123");

                EXPECT_TRUE(ui->long_press(field, 0.6));
                EXPECT_TRUE(menu->is_open());
                EXPECT_TRUE(ui->click(field));
                step();
                EXPECT_FALSE(menu->is_open());
                type_keys("4");
                EXPECT_EQ(field->get_text().find('4') != std::string::npos, true) << "the letter after the press is lost";

                EXPECT_TRUE(ui->long_press(field, 0.6));
                menu->activate_item(2);
                EXPECT_EQ(field->get_text(), "") << "清空";
            }
        }
        leave();
    }
}

}  // namespace
