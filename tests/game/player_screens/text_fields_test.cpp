// Every text field of the game, each opened through its real opener on a real player body:
// while a field has focus the keys go to it alone (the screen keys b, i, s, k, m, the quick
// slots' digits and the arrows that walk the hero land in the field and open, move and close
// nothing), its screen's own buttons still work, every way its screen closes gives the keys
// back, and a long press opens the same edit menu on each.

#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/utf8.h"
#include "engine/input/input_map.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/popup_menu.h"
#include "engine/ui/test_driver.h"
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
#include "game/town/build_state.h"
#include "game/town_bodies/build_placer.h"
#include "support/await_reply.h"
#include "support/inventory_fixture.h"
#include "support/local_game_server.h"

namespace {

using game::Player;
using eng::ui::LineEdit;

constexpr const char* TOWN = "scenes/GreenCity.json";
/// What a player types: the screen keys, then the quick slots' digits.
constexpr const char* TYPED = "biskm1234567890";

class TextFields : public testing_support::InventoryTest {
protected:
    std::unique_ptr<test_support::LocalGameServer> server = std::make_unique<test_support::LocalGameServer>();
    std::unique_ptr<eng::ui::UiDriver> ui;
    game::BuildPlacer* placer = nullptr;
    std::string house;

    void SetUp() override {
        InventoryTest::SetUp();
        ui = std::make_unique<eng::ui::UiDriver>(tree);
        p = spawn();
        step(2);
        empty_backpack();
        p->close_operation_guide();
        auto* api = game::server_api(&tree);
        if (!api) api = tree.add_shared_node(std::make_unique<game::ServerAPI>());
        api->base_url = server->serve();
        api->open_id();

        // A town of one house and its placer, as a town's driver stands them.
        game::BuildState* town = game::build_state_ref::find(&tree);
        if (!town) town = tree.add_shared_node(std::make_unique<game::BuildState>());
        auto made = std::make_unique<game::BuildPlacer>();
        made->scene_path = TOWN;
        made->player = p;
        made->build_rect = {-48, -48, 96, 96};
        placer = world->add_child(std::move(made));
        town->set_city(TOWN);
        house = eng::text(town->add_placed("house_small", TOWN, {6, 0, 6}, 0.0), "uid");
        placer->_spawn_real("house_small", {6, 0, 6}, 0.0, house);

        for (int i = 0; i < 2; ++i) ASSERT_TRUE(p->add_pet_to_warehouse("cat"));
        put(0, "sword", 1, eng::Dict{{"type", "sword"}, {"level", 5}, {"attack", 12.4}});
        step(2);
    }
    void TearDown() override {
        ui.reset();
        server.reset();
        InventoryTest::TearDown();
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
    int64_t count_of_sword() const { return slots_of("sword"); }
    void tap_side_button(int button) {
        auto* side = dynamic_cast<game::SideButtons*>(p->_side_buttons.get());
        ASSERT_NE(side, nullptr);
        for (const game::SideButtons::Cell& cell : side->cells())
            if (cell.button == button) {
                const glm::vec2 at = side->get_global_position() + cell.icon_centre;
                eng::ui::Control* top = ui->gui().control_at(at);
                EXPECT_EQ(top, side) << "side button " << button << " lies under " << (top ? top->path() : "nothing");
                ui->touch(at, true, 0);
                ui->touch(at, false, 0);
                step();
                return;
            }
        FAIL() << "side button " << button << " is not shown";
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

    /// What the player sees open and where the hero stands: typing must change none of it.
    std::string snapshot() const {
        std::string out;
        for (const game::player_screens::HudRow& row : game::player_screens::hud_rows()) {
            if (!row.field) continue;
            auto* c = dynamic_cast<eng::ui::Control*>((p->*row.field).get());
            if (c && c->is_visible()) out += std::string(row.key) + " ";
        }
        const glm::vec3 at = p->global_position();
        out += "| auto " + std::to_string(p->auto_combat_enabled) + " | build " + std::to_string(placer->state) +
               " | toast " + toast() + " | at " + std::to_string(int(at.x * 100)) + "," +
               std::to_string(int(at.z * 100)) + " | hp " + std::to_string(int(p->_hp));
        return out;
    }

    /// The keys are the game's again: the bag key opens and closes the bag (a path that
    /// opened it meets it open), an arrow walks (once out of the town's edit mode, which holds
    /// the hero by its own rule).
    void expect_keys_back() {
        const bool bag_was_open = p->_inv_open;
        key(SDLK_i, "i");
        EXPECT_NE(p->_inv_open, bag_was_open) << "the bag key toggles the bag";
        if (p->_inv_open) key(SDLK_i, "i");
        EXPECT_FALSE(p->_inv_open);
        if (placer->state != game::BuildPlacer::OFF) p->exit_build_edit();
        step();
        EXPECT_FALSE(p->panel_open());
        const glm::vec3 before = p->global_position();
        key(SDLK_UP, nullptr, 20);
        EXPECT_GT(glm::length(p->global_position() - before), 0.2f) << "an arrow walks the hero";
    }

    /// Closes whatever a row left open, for the next row.
    void leave() {
        if (eng::ui::Control* f = ui->gui().focus_owner()) f->release_focus();
        if (placer->state != game::BuildPlacer::OFF) p->exit_build_edit();
        p->_close_other_panels("");
        step(2);
    }

    struct Field {
        const char* what;
        /// Opens the field's screen as a player does and returns the field, focused by a click.
        std::function<LineEdit*()> open;
        /// Ways its screen closes (or the field is left) while the field has focus.
        std::vector<std::pair<const char*, std::function<void()>>> closes;
    };

    LineEdit* clicked(LineEdit* field) {
        EXPECT_NE(field, nullptr);
        if (!field) return nullptr;
        EXPECT_TRUE(field->is_visible_in_tree());
        EXPECT_TRUE(ui->click(field)) << "the field is covered";
        step();
        EXPECT_TRUE(field->has_focus());
        return field;
    }
    game::PetWarehouseUI* warehouse() const { return dynamic_cast<game::PetWarehouseUI*>(p->_pet_ui.get()); }
    game::PetKeeperUI* keeper() const { return dynamic_cast<game::PetKeeperUI*>(p->_pet_keeper_ui.get()); }
    game::PetDetailUI* detail() const { return dynamic_cast<game::PetDetailUI*>(p->_pet_detail_ui.get()); }
    game::MarketUI* market() const { return dynamic_cast<game::MarketUI*>(p->_market_ui.get()); }
    game::RedeemUI* redeem() const { return dynamic_cast<game::RedeemUI*>(p->_redeem_ui.get()); }
    game::player_screens::QuestDialog* quest_dialog() const {
        return dynamic_cast<game::player_screens::QuestDialog*>(p->_quest_dialog.get());
    }

    std::vector<Field> fields() {
        const auto escape = std::make_pair("Escape", std::function<void()>([this] { key(SDLK_ESCAPE); }));
        const auto bag_button = std::make_pair("the bag's side button", std::function<void()>([this] { tap_side_button(0); }));
        const auto x_of = [this](std::function<eng::Node*()> screen) {
            return std::make_pair("its ×", std::function<void()>([this, screen] { click_in(screen(), "CloseButton"); }));
        };
        return {
            {"the pet warehouse's search",
             [this] {
                 tap_side_button(3);
                 return clicked(warehouse() ? warehouse()->search_field() : nullptr);
             },
             // Its own side button folds away with the launcher's extra columns while a screen is open.
             {x_of([this] { return warehouse(); }), escape, bag_button}},
            {"the pet keeper's storage search",
             [this] {
                 EXPECT_TRUE(p->show_pet_keeper(nullptr));
                 step();
                 EXPECT_TRUE(ui->click("寄存宠物"));
                 step();
                 return clicked(keeper() ? keeper()->store_search() : nullptr);
             },
             {x_of([this] { return keeper(); }), escape, bag_button}},
            {"the pet keeper's merge search",
             [this] {
                 EXPECT_TRUE(p->show_pet_keeper(nullptr));
                 step();
                 EXPECT_TRUE(ui->click("宠物合成"));
                 step();
                 return clicked(keeper() ? keeper()->synth_search() : nullptr);
             },
             {x_of([this] { return keeper(); }), escape, bag_button}},
            {"a pet's rename",
             [this] {
                 p->open_pet_detail(eng::text(p->_pet_warehouse[0].as_dict(), "uid"));
                 step();
                 click_in(detail(), "RenameButton");
                 return clicked(detail() ? detail()->rename_field_ : nullptr);
             },
             // The rename dialog lies over the launcher: its own buttons and Escape are the ways out.
             {{"its 取消", [this] { click_in(detail()->rename_dialog(), "CancelButton"); }},
              {"its ×", [this] { click_in(detail()->rename_dialog(), "CloseButton"); }},
              {"its 确定", [this] {
                   detail()->rename_field_->set_text("小花");
                   detail()->rename_field_->text_changed.emit("小花");
                   click_in(detail()->rename_dialog(), "OkButton");
               }},
              escape}},
            {"the market's price",
             [this] {
                 if (count_of_sword() == 0) put(0, "sword", 1, eng::Dict{{"type", "sword"}, {"level", 5}, {"attack", 12.4}});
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
                 return clicked(market()->price_field());
             },
             {x_of([this] { return market(); }), escape, bag_button}},
            {"the redeem code",
             [this] {
                 EXPECT_TRUE(p->show_redeem());
                 step();
                 return clicked(redeem() ? redeem()->code_field() : nullptr);
             },
             // The redeem screen takes every press: its dim covers the launcher.
             {x_of([this] { return redeem(); }), escape}},
            {"the quest dialog's name",
             [this] {
                 EXPECT_TRUE(p->show_quest_topic(nullptr, "hunter", "hunter_naming", "offer"));
                 step();
                 EXPECT_TRUE(ui->click(quest_dialog()->action_btn));
                 step();
                 EXPECT_TRUE(quest_dialog()->name_popup_open());
                 return clicked(quest_dialog()->name_field);
             },
             // The name popup dims the screen, and the launcher goes beneath the dimming.
             {{"its 取消", [this] { click_in(quest_dialog(), "CancelButton"); }},
              {"the dialog's ×", [this] { p->set_quest_dialog_open(false); step(); }},
              escape}},
            {"a building's name",
             [this] {
                 key(SDLK_b, "b");
                 EXPECT_EQ(placer->state, game::BuildPlacer::EDIT);
                 placer->_select_building(house);
                 step();
                 click_in(placer->ui_root(), "RenameOption");
                 return clicked(placer->rename_line());
             },
             // The rename dialog's dimmer lies over the launcher.
             {{"its 取消", [this] { click_in(placer->rename_dialog(), "RenameCancel"); }},
              {"its 确认", [this] { click_in(placer->rename_dialog(), "RenameOk"); }},
              escape}},
        };
    }
};

// Typed into any field, the keys that open screens, fire quick slots and walk the hero are
// only text; the arrows move the caret.
TEST_F(TextFields, TypedKeysLandInTheFieldAndOpenMoveAndCloseNothing) {
    for (const Field& f : fields()) {
        SCOPED_TRACE(f.what);
        LineEdit* field = f.open();
        if (!field) {
            leave();
            continue;
        }
        field->set_text("");
        const std::string before = snapshot();
        type_keys(TYPED);
        for (int32_t arrow : {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT}) key(arrow, nullptr, 10);
        step(2);
        const int max = field->get_max_length();
        EXPECT_EQ(field->get_text(), max > 0 ? eng::utf8::left(TYPED, max) : std::string(TYPED));
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(field->is_visible_in_tree() && field->has_focus()) << "the field keeps the keys";
        leave();
    }
}

// However the field's screen closes, or the field is left, the player can walk and open a
// screen at once; the screen's own buttons work while the field has focus.
TEST_F(TextFields, EveryWayOutGivesTheKeysBack) {
    const std::vector<Field> all = fields();
    for (const Field& f : all)
        for (const auto& [way, close] : f.closes) {
            SCOPED_TRACE(std::string(f.what) + " closed by " + way);
            LineEdit* field = f.open();
            if (field && field->has_focus()) {
                close();
                step(2);
                expect_keys_back();
            }
            leave();
        }
}

// Held still on any field, a press opens the field's edit menu.
TEST_F(TextFields, ALongPressOpensTheEditMenuOnEveryField) {
    for (const Field& f : fields()) {
        SCOPED_TRACE(f.what);
        LineEdit* field = f.open();
        if (field) {
            field->set_text("礼包");
            EXPECT_TRUE(ui->long_press(field, 0.6));
            auto* menu = dynamic_cast<eng::ui::PopupMenu*>(field->find_child("LongPressMenu", true));
            EXPECT_NE(menu, nullptr) << "no edit menu";
            if (menu) {
                EXPECT_TRUE(menu->is_open());
                EXPECT_EQ(menu->get_item_text(0), "粘贴");
                menu->activate_item(2);
                EXPECT_EQ(field->get_text(), "") << "清空";
            }
        }
        leave();
    }
}

}  // namespace
