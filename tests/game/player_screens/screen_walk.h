#pragma once
// Every screen the game has, each opened the way a player opens it (a character's touch, a
// launcher button, a key, the settings' buttons), over a player body with what the screens
// show (a bag, a pet, a citizen); and what a player sees and presses on an open screen: the
// paint on top at a point, the UI's own hit test, the controls that take a press. The list
// of screens follows the HUD's row table: a screen without its way in here fails the walk.

#include <gtest/gtest.h>

#include <tuple>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <SDL_keycode.h>

#include "engine/core/format.h"
#include "engine/platform/os.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/test_driver.h"
#include "game/hud/action_buttons.h"
#include "game/hud/char_swap.h"
#include "game/hud/hud_bars.h"
#include "game/hud/message_log.h"
#include "game/hud/settings_ui.h"
#include "game/hud/side_buttons.h"
#include "game/hud/world_banner.h"
#include "game/inventory/quest_turnin.h"
#include "game/item_screens/slot_control.h"
#include "game/player_screens/hud_rows.h"
#include "game/quests/quest_giver.h"
#include "game/quests/quest_system.h"
#include "game/town_bodies/build_placer.h"
#include "game/town/build_state.h"
#include "game/town_screens/citizen_gift_ui.h"
#include "game/town_screens/citizen_ui.h"
#include "game/world/scene_bodies.h"
#include "game/world_events/world_announcement.h"
#include "game/items/item_db.h"
#include "support/player_fixture.h"

namespace screen_walk {

using eng::ui::Control;
using game::Player;
namespace ps = game::player_screens;

// ---- what a player sees and presses ---------------------------------------------------------

inline bool inside(const Control* c, const Control* root) { return c && root && (c == root || root->is_ancestor_of(c)); }

/// A control a press does something on: an enabled button, a field, a slot, or one that
/// listens to its presses itself (cards, tabs, rows).
inline bool takes_press(const Control& c) {
    if (c.mouse_filter == eng::ui::MouseFilter::Ignore) return false;
    if (auto* b = dynamic_cast<const eng::ui::BaseButton*>(&c)) return !b->is_disabled();
    if (c.wants_text_input() || dynamic_cast<const game::SlotControl*>(&c)) return true;
    return c.gui_input.connection_count() > 0 || c.long_pressed.connection_count() > 0 || bool(c.drag_data_fn);
}

/// Every shown control under `c` that takes a press, unless a scrolling parent has it out
/// of sight (one off the view itself is kept: a player cannot reach it either).
inline void pressable_under(Control& c, eng::ui::Rect2 clip, std::vector<Control*>& out) {
    if (!c.is_visible()) return;
    const eng::ui::Rect2 r = c.get_global_rect();
    if (c.clip_contents) clip = clip.intersection(r);
    if (takes_press(c) && r.size.x >= 1 && r.size.y >= 1 && clip.has_point(r.position + r.size * 0.5f))
        out.push_back(&c);
    for (eng::Node* n : c.children())
        if (auto* child = dynamic_cast<Control*>(n)) pressable_under(*child, clip, out);
}

/// Whether `c` puts paint at canvas point `p`: the HUD's drawn widgets by their own shapes,
/// any other control by its rectangle when it draws anything.
inline bool paints_at(Control& c, glm::vec2 p) {
    const glm::vec2 local = p - c.get_global_position();
    if (auto* a = dynamic_cast<game::ActionButtons*>(&c)) return a->_hit_attack(local) || a->_hit_quick(local) >= 0;
    if (auto* s = dynamic_cast<game::SideButtons*>(&c)) return s->hit(local) != -1;
    return c.get_global_rect().has_point(p) && !c.canvas().empty();
}

inline void topmost_paint(Control& c, float alpha, glm::vec2 p, Control*& top) {
    if (!c.is_visible()) return;
    alpha *= c.modulate.a;
    if (alpha < 0.02f) return;
    if (alpha * c.self_modulate.a >= 0.02f && paints_at(c, p)) top = &c;
    if (c.clip_contents && !c.get_global_rect().has_point(p)) return;
    for (eng::Node* n : c.children())
        if (auto* child = dynamic_cast<Control*>(n); child && !child->top_level) topmost_paint(*child, alpha, p, top);
}

inline void layers_under(eng::Node& n, std::vector<eng::ui::CanvasLayer*>& out) {
    if (auto* layer = dynamic_cast<eng::ui::CanvasLayer*>(&n)) out.push_back(layer);
    for (eng::Node* child : n.children()) layers_under(*child, out);
}

inline std::vector<eng::ui::CanvasLayer*> layers_in_order(eng::SceneTree& tree) {
    std::vector<eng::ui::CanvasLayer*> layers;
    layers_under(*tree.root(), layers);
    std::stable_sort(layers.begin(), layers.end(), [](auto* a, auto* b) { return a->get_layer() < b->get_layer(); });
    return layers;
}

inline void rank_under(const Control& c, std::map<const Control*, int>& out) {
    out[&c] = int(out.size());
    for (eng::Node* n : c.children())
        if (auto* child = dynamic_cast<Control*>(n)) rank_under(*child, out);
}

/// Every control's place in the drawing order (a higher one draws later, above).
inline std::map<const Control*, int> draw_ranks(eng::SceneTree& tree) {
    std::map<const Control*, int> out;
    for (eng::ui::CanvasLayer* layer : layers_in_order(tree))
        for (eng::Node* n : layer->children())
            if (auto* c = dynamic_cast<Control*>(n)) rank_under(*c, out);
    return out;
}

/// The control whose paint is on top at a canvas point, over every layer of the tree.
inline Control* drawn_at(eng::SceneTree& tree, glm::vec2 p) {
    const std::vector<eng::ui::CanvasLayer*> layers = layers_in_order(tree);
    Control* top = nullptr;
    for (eng::ui::CanvasLayer* layer : layers) {
        if (!layer->is_visible()) continue;
        for (eng::Node* n : layer->children())
            if (auto* c = dynamic_cast<Control*>(n)) topmost_paint(*c, 1.0f, p, top);
    }
    return top;
}

inline std::string describe(const Control* c) {
    if (!c) return "nothing";
    std::string out = c->name() + "(" + c->kind() + ")";
    if (const std::string text = c->display_text(); !text.empty()) out += " \"" + text + "\"";
    for (const eng::Node* up = c->parent(); up; up = up->parent())
        if (up->name() == "HudRoot" || dynamic_cast<const eng::ui::CanvasLayer*>(up)) break;
        else if (!dynamic_cast<const Control*>(up->parent()) || up->parent()->name() == "HudRoot") {
            out += " in " + up->name();
            break;
        }
    return out;
}

/// What lies wrong with a screen's controls: each control covered by another's paint or
/// whose press the hit test gives to another control.
inline std::vector<std::string> faults_of(eng::SceneTree& tree, Control& screen) {
    eng::ui::GuiService& gui = eng::ui::GuiService::of(tree);
    gui.ensure_layout();
    const eng::ui::Rect2 view({0, 0}, gui.canvas_size());
    std::vector<Control*> controls;
    pressable_under(screen, eng::ui::Rect2({-1e5f, -1e5f}, {2e5f, 2e5f}), controls);
    std::vector<std::string> out;
    // The world map's cards take no press of their own, but a player reads them: nothing lies over one.
    std::vector<Control*> cards;
    std::function<void(Control&)> find_cards = [&](Control& c) {
        for (eng::Node* n : c.children())
            if (auto* child = dynamic_cast<Control*>(n); child && child->is_visible()) {
                if (child->name().rfind("Card_", 0) == 0) cards.push_back(child);
                find_cards(*child);
            }
    };
    find_cards(screen);
    for (Control* card : cards) {
        const glm::vec2 at = card->get_global_rect().center();
        if (Control* painted = drawn_at(tree, at); painted && !inside(painted, &screen) && painted->name() != "ToastLabel")
            out.push_back(describe(card) + " lies under " + describe(painted));
    }
    for (Control* c : controls) {
        const eng::ui::Rect2 r = c->get_global_rect();
        const glm::vec2 at = r.position + r.size * 0.5f;
        if (!view.has_point(at)) {
            out.push_back(describe(c) + " lies off the view");
            continue;
        }
        Control* painted = drawn_at(tree, at);
        // A toast lies above everything for its two seconds and lets every press through.
        if (painted && !inside(painted, c) && !inside(painted, &screen) && painted->name() != "ToastLabel") {
            out.push_back(describe(c) + " lies under " + describe(painted));
            continue;
        }
        if (Control* hit = gui.control_at(at); !inside(hit, c)) out.push_back(describe(c) + " gives its press to " + describe(hit));
    }
    // Wherever the screen is what is drawn on top (its dimmed backdrop too), a press never
    // reaches what lies beneath it: a control drawn before it, or the world.
    constexpr float PROBE_STEP = 80.0f;
    const std::map<const Control*, int> ranks = draw_ranks(tree);
    for (float y = PROBE_STEP / 2; y < view.size.y; y += PROBE_STEP)
        for (float x = PROBE_STEP / 2; x < view.size.x; x += PROBE_STEP) {
            if (!inside(drawn_at(tree, {x, y}), &screen)) continue;
            Control* hit = gui.control_at({x, y});
            if (!hit || ranks.at(hit) < ranks.at(&screen))
                out.push_back(eng::format("a press at %d,%d on the screen reaches %s beneath", int(x), int(y), describe(hit)));
        }
    return out;
}

// ---- the walk -----------------------------------------------------------------------------

/// What the ways into the screens use of the fixture that walks them.
class WalkDriver {
public:
    virtual ~WalkDriver() = default;
    virtual void frames(int n) = 0;
    virtual void seconds(double s) = 0;
    std::unique_ptr<eng::ui::UiDriver> ui;
    game::Player* body = nullptr;
    game::WorldAnnounce* queue = nullptr;
    std::string citizen_uid;

    game::SideButtons* launcher() const { return dynamic_cast<game::SideButtons*>(body->_side_buttons.get()); }
    game::MessageLog* log() const { return dynamic_cast<game::MessageLog*>(body->_msg_log.get()); }
    game::WorldBanner* banner() const { return dynamic_cast<game::WorldBanner*>(body->_world_banner.get()); }

    /// A finger on the launcher's button with this caption, as a player presses it.
    void press_launcher(const char* caption) {
        game::SideButtons* side = launcher();
        ASSERT_NE(side, nullptr);
        for (const game::SideButtons::Cell& cell : side->cells())
            if (std::string_view(game::SideButtons::BTN_IDS[size_t(cell.button)].caption) == caption) {
                const glm::vec2 at = side->get_global_position() + cell.icon_centre;
                ui->touch(at, true, 0);
                ui->touch(at, false, 0);
                return;
            }
        ADD_FAILURE() << "no launcher button " << caption;
    }
    /// The shown button under `under` with this text, pressed as its screen's own press would.
    static bool press_text(eng::Node* under, std::string_view text) {
        if (!under) return false;
        if (auto* b = dynamic_cast<eng::ui::BaseButton*>(under);
            b && b->display_text() == text && b->is_visible_in_tree() && !b->is_disabled()) {
            b->pressed.emit();
            return true;
        }
        for (eng::Node* child : under->children())
            if (press_text(child, text)) return true;
        return false;
    }
    /// Every screen closed, the launcher unfolded, the banner's line running.
    void fresh_view() {
        auto step = [this](int n) { frames(n); };
        if (body->_dead) {
            body->_revive_in_place_cd = 0.0;
            body->revive_in_place();
        }
        body->_close_other_panels("");
        if (auto* dialog = dynamic_cast<Control*>(body->_death_dialog.get())) dialog->hide();
        step(2);
        if (game::SideButtons* side = launcher()) {
            side->collapsed = false;
            side->_layout();
        }
        keep_banner_running();
    }
    /// A world announcement on the banner now (a line that ended starts again).
    void keep_banner_running() {
        if (banner()->is_playing()) return;
        queue->clear_queue();
        queue->push("世界公告：魔王军团正在进攻北境，勇士们快去支援！魔王军团正在进攻北境，勇士们快去支援！");
        for (int i = 0; i < 30 && !banner()->is_playing(); ++i) frames(1);
    }
};

/// A walk over the screens on top of a player fixture: the body with a bag, a pet, a placer
/// and a citizen in a house of the town, every screen opened from there.
template <class Base>
class ScreenWalkOn : public Base, public WalkDriver {
public:
    void frames(int n) override { this->step(n); }
    void seconds(double s) override { this->run_for(s); }

protected:
    void SetUp() override {
        Base::SetUp();
        if (this->IsSkipped()) return;
        queue = game::world_announce(&this->tree);
        if (!queue) queue = this->tree.add_shared_node(std::make_unique<game::WorldAnnounce>());
        queue->clear_queue();
        ui = std::make_unique<eng::ui::UiDriver>(this->tree);
        body = this->spawn();
        body->close_operation_guide();
        for (int64_t i = 0; i < body->inventory.size(); ++i) body->inventory[i] = eng::Var();
        for (const auto& [slot, type, count] : {std::tuple<int, const char*, int>{0, "potion", 5}, {1, "iron_sword", 1}}) {
            eng::Dict stats = game::item_db::gen_item_stats(type, 1);
            stats.set("type", type);
            body->inventory[slot] = eng::Dict{{"type", type}, {"stats", stats}, {"count", count}};
        }
        body->add_pet_to_warehouse("cat", 3);
        auto placer = std::make_unique<game::BuildPlacer>();
        placer->player = body;
        this->world->add_child(std::move(placer));

        // A citizen in a house of the town, for the citizen's card and its gift screen.
        const char* scene = testing_support::PlayerTest::WORLD_SCENE;
        game::BuildState& town = game::build_state_ref::get_state(&this->tree);
        town.set_city(scene);
        const std::string home = eng::text(town.add_placed("house_small", scene, {0, 0, -20}, 0.0), "uid");
        eng::Dict c = town.add_citizen(eng::Dict{{"name", "阿桂"}, {"profession", "alchemist"}, {"profession_label", "药剂师"},
                                                 {"level", 12}, {"scene", scene}});
        citizen_uid = eng::text(c, "uid");
        const eng::Dict bed = town.occupy_bed(citizen_uid, home);
        c.set("house_uid", eng::text(bed, "house_uid"));
        c.set("bed_index", eng::whole(bed, "bed_index"));
        this->step(2);
    }
    void TearDown() override {
        eng::os::set_mobile_override(std::nullopt);
        if (queue) queue->clear_queue();
        ui.reset();
        Base::TearDown();
    }
};

struct Way {
    /// The row of the HUD's table whose screen this opens (or the build bar's).
    std::string_view row;
    const char* name;
    /// Opens it as a player does; returns the control that is the open screen.
    std::function<Control*(WalkDriver&, Player&)> open;
};

inline Control* field(Player& p, eng::NodeRef<> Player::*f) { return dynamic_cast<Control*>((p.*f).get()); }

inline const std::vector<Way>& ways() {
    using game::TouchScreen;
    const auto touch = [](TouchScreen screen, eng::NodeRef<> Player::*f, const char* giver = "") {
        return [=](WalkDriver&, Player& p) {
            EXPECT_EQ(game::scene_bodies::show_screen(&p, screen, nullptr, giver), game::Opened::YES);
            return field(p, f);
        };
    };
    const auto side = [](const char* caption, eng::NodeRef<> Player::*f) {
        return [=](WalkDriver& w, Player& p) {
            w.press_launcher(caption);
            return field(p, f);
        };
    };
    static const std::vector<Way> table = {
        {ps::ROW_INVENTORY, "背包", side("背包", &Player::_inv_ui)},
        {"SkillRepoUI", "技能", side("技能", &Player::_skill_ui)},
        {"QuestUI", "任务", side("任务", &Player::_quest_ui)},
        {"PetWarehouseUI", "宠物", side("宠物", &Player::_pet_ui)},
        {"CodexUI", "图鉴", side("图鉴", &Player::_codex_ui)},
        {ps::ROW_BUILD_BAG, "建造", side("建造", &Player::_build_bag_ui)},
        {"SettingsUI", "设置",
         [](WalkDriver& w, Player& p) {
             auto* bars = dynamic_cast<game::HudBars*>(p._hud_bars.get());
             EXPECT_TRUE(bars && w.ui->tap(bars->avatar_frame()));
             return field(p, &Player::_settings_ui);
         }},
        {"SettingsUI", "更换角色",
         [](WalkDriver&, Player& p) -> Control* {
             p.set_settings_open(true);
             EXPECT_TRUE(WalkDriver::press_text(p._settings_ui.get(), "更换角色"));
             auto* settings = dynamic_cast<game::SettingsUI*>(p._settings_ui.get());
             return settings ? static_cast<Control*>(settings->swap_popup()) : nullptr;
         }},
        {"SettingsUI", "选择角色",
         [](WalkDriver&, Player& p) -> Control* {
             p.set_settings_open(true);
             EXPECT_TRUE(WalkDriver::press_text(p._settings_ui.get(), "更换角色"));
             auto* settings = dynamic_cast<game::SettingsUI*>(p._settings_ui.get());
             EXPECT_TRUE(settings && WalkDriver::press_text(settings->swap_popup(), game::char_swap::CONFIRM_TEXT));
             return settings ? static_cast<Control*>(settings->swap_select()) : nullptr;
         }},
        {"AutoCombatUI", "自动战斗设置",
         [](WalkDriver& w, Player& p) {
             auto* bars = dynamic_cast<game::HudBars*>(p._hud_bars.get());
             EXPECT_TRUE(bars && w.ui->tap(bars->auto_settings_button()));
             return field(p, &Player::_auto_ui);
         }},
        {"WorldMapUI", "地图",
         [](WalkDriver& w, Player& p) {
             w.ui->key(SDLK_m);
             w.frames(1);
             return field(p, &Player::_world_map_ui);
         }},
        {"CitizenUI", "城民",
         [](WalkDriver& w, Player& p) {
             EXPECT_TRUE(p.show_citizen_panel(nullptr, w.citizen_uid));
             return field(p, &Player::_citizen_ui);
         }},
        {"CitizenUI", "赠予装备",
         [](WalkDriver& w, Player& p) -> Control* {
             EXPECT_TRUE(p.show_citizen_panel(nullptr, w.citizen_uid));
             w.frames(1);
             EXPECT_TRUE(WalkDriver::press_text(p._citizen_ui.get(), "赠予装备"));
             auto* card = dynamic_cast<game::CitizenUI*>(p._citizen_ui.get());
             return card ? static_cast<Control*>(card->gift_screen()) : nullptr;
         }},
        {"TownUI", "城邦", [](WalkDriver&, Player& p) {
             EXPECT_TRUE(p.show_town_panel());
             return field(p, &Player::_town_ui);
         }},
        {"ShopUI", "铁匠铺", [](WalkDriver&, Player& p) {
             EXPECT_TRUE(p.show_shop(nullptr, "blacksmith"));
             return field(p, &Player::_shop_ui);
         }},
        {"ShopUI", "宠物商店", [](WalkDriver&, Player& p) {
             EXPECT_TRUE(p.show_shop(nullptr, "pet_keeper"));
             return field(p, &Player::_shop_ui);
         }},
        {"PetKeeperUI", "宠物管理员", [](WalkDriver&, Player& p) {
             EXPECT_TRUE(p.show_pet_keeper(nullptr));
             return field(p, &Player::_pet_keeper_ui);
         }},
        {"CityLordUI", "绿缘城主", touch(TouchScreen::CITY_LORD, &Player::_city_lord_ui)},
        {"MapleCityLordUI", "枫城主", touch(TouchScreen::MAPLE_CITY_LORD, &Player::_maple_lord_ui)},
        {"NorthWasteCityLordUI", "北荒城主", touch(TouchScreen::NORTH_WASTE_CITY_LORD, &Player::_north_waste_lord_ui)},
        {"FrostCityLordUI", "霜城主", touch(TouchScreen::FROST_CITY_LORD, &Player::_frost_lord_ui)},
        {"WorldBossBoardUI", "世界首领", [](WalkDriver&, Player& p) {
             EXPECT_TRUE(game::scene_bodies::show_world_boss_board(&p, "", ""));
             return field(p, &Player::_world_boss_board_ui);
         }},
        {"TimeCapsuleUI", "时光胶囊", [](WalkDriver&, Player& p) {
             p.show_time_capsule();
             return field(p, &Player::_capsule_ui);
         }},
        {"ForgeUI", "锻造", touch(TouchScreen::FORGE, &Player::_forge_ui)},
        {"ForgeUI", "锻造装备页",
         [](WalkDriver& w, Player& p) {
             EXPECT_EQ(game::scene_bodies::show_screen(&p, TouchScreen::FORGE, nullptr, ""), game::Opened::YES);
             w.frames(1);
             EXPECT_TRUE(WalkDriver::press_text(p._forge_ui.get(), "锻造装备"));
             return field(p, &Player::_forge_ui);
         }},
        {"QuestTurnInUI", "上交", [](WalkDriver&, Player& p) {
             game::quest_system::from_save(eng::Dict{{"pk_slot2", eng::Dict{{"state", 1}, {"stage", 3}}}});
             EXPECT_TRUE(game::quest_turnin::show(p));
             return field(p, &Player::_turnin_ui);
         }},
        {"DailyDungeonUI", "每日副本", touch(TouchScreen::DAILY_DUNGEON, &Player::_daily_dungeon_ui)},
        {"ApprenticeKnightUI", "见习骑士", [](WalkDriver&, Player& p) {
             EXPECT_TRUE(p.show_apprentice_knight(nullptr));
             return field(p, &Player::_apprentice_knight_ui);
         }},
        {"QuestDialog", "对话", touch(TouchScreen::QUEST_DIALOG, &Player::_quest_dialog, "hunter")},
        {"RedeemUI", "兑换码", [](WalkDriver&, Player& p) {
             EXPECT_TRUE(p.show_redeem());
             return field(p, &Player::_redeem_ui);
         }},
        {"MarketUI", "交易行", touch(TouchScreen::MARKET, &Player::_market_ui)},
        {"AnnouncementUI", "更新公告", [](WalkDriver&, Player& p) {
             EXPECT_TRUE(p.show_announcement());
             return field(p, &Player::_announce_ui);
         }},
        {"PetDetailUI", "宠物详情", [](WalkDriver&, Player& p) {
             p.open_pet_detail(eng::text(p._pet_warehouse[0].as_dict(), "uid"));
             return field(p, &Player::_pet_detail_ui);
         }},
        {ps::ROW_DEATH_DIALOG, "死亡", [](WalkDriver& w, Player& p) {
             p._die();
             w.seconds(1.3);
             return field(p, &Player::_death_dialog);
         }},
    };
    return table;
}

}  // namespace screen_walk
