// One HUD frame: the player's tree stepped and its interface drawn into a draw list, with
// nine bound quick slots (three of them cooling, so the panel redraws every frame), a full
// message log, the bars refreshed and the joystick held; and 200 units gathering and
// pumping their paced regeneration numbers.

#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/core/clock.h"
#include "engine/core/node.h"
#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/gui.h"
#include "game/base/floating_text.h"
#include "game/game_setup.h"
#include "game/hud/action_buttons.h"
#include "game/hud/hud_bars.h"
#include "game/hud/message_log.h"
#include "game/hud/touch_controls.h"
#include "game/player/player.h"
#include "game/world_events/world_announcement.h"

namespace {

using game::Player;

struct HudWorld {
    eng::SceneTree tree;
    Player* player = nullptr;

    explicit HudWorld(bool with_banner_queue = false) {
        static const std::string user = eng::paths::make_temp_dir("bench_hud_");
        eng::paths::set_user_dir(user);
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
        eng::clock::set_fake_ticks_msec(100000);
        eng::random::seed(7);
        game::game_setup::install_scene_files(tree);
        if (with_banner_queue) tree.add_shared_node(std::make_unique<game::WorldAnnounce>());
        auto root = std::make_unique<eng::Node3D>("World");
        eng::Node3D* scene = root.get();
        tree.change_scene_to_node(std::move(root), "scenes/BenchWorld");
        tree.step(0.0);
        auto* ground = scene->make_child<eng::StaticBody3D>("Ground");
        ground->set_position({0, -0.5f, 0});
        ground->make_child<eng::CollisionShape3D>(eng::Shape::box({400, 1, 400}));
        eng::ui::GuiService::of(tree).set_viewport_size({1280, 720});
        auto body = std::make_unique<Player>();
        body->set_character_id("male_a");
        player = scene->add_child(std::move(body));
        tree.step(1.0 / 60.0);

        // Nine bound slots: six potion stacks, three skills; three of the slots cool down.
        Player& p = *player;
        const char* types[] = {"potion", "potion_blue", "potion_exp"};
        eng::Array bindings;
        for (int i = 0; i < 6; ++i) {
            while (p.inventory.size() <= i) p.inventory.push_back(nullptr);
            p.inventory[i] = eng::Dict{{"type", types[i % 3]}, {"stats", eng::Dict()}, {"count", 5}, {"locked", false}};
            bindings.push_back(eng::Dict{{"kind", "item"}, {"slot", i}, {"type", types[i % 3]}});
        }
        for (const char* id : {"arc_slash", "sneak", "mana_gift"}) bindings.push_back(eng::Dict{{"kind", "skill"}, {"id", id}});
        dynamic_cast<game::ActionButtons*>(p._action_buttons.get())->apply_external_bindings(bindings);
        auto* log = dynamic_cast<game::MessageLog*>(p._msg_log.get());
        for (int i = 0; i < 25; ++i) log->add(i % 2 ? "exp" : "item", "获得经验 +" + std::to_string(i));
        log->set_expanded(true);
        // The joystick held half way to the right.
        eng::Node* touch = p._hud_layer->find_child("TouchControls");
        auto* stick = dynamic_cast<game::TouchControls*>(touch);
        stick->_handle(0, {200, 600}, true, false);
        stick->_handle(0, {245, 600}, true, true, {45, 0});
    }

    /// Keeps three slots cooling, as a fight does.
    void keep_cooling() {
        player->_item_cooldowns.set("potion", 5.0);
        player->_skill_cooldowns.set("arc_slash", 3.0);
        player->_cooldown = 0.4;
    }
};

void BM_HudFrame(benchmark::State& state) {
    HudWorld w;
    auto* bars = dynamic_cast<game::HudBars*>(w.player->_hud_bars.get());
    eng::ui::GuiService& gui = eng::ui::GuiService::of(w.tree);
    eng::ui::DrawList list;
    int64_t hp = 0;
    for (auto _ : state) {
        w.keep_cooling();
        w.player->_hp = 50.0 + double(++hp % 50);
        bars->refresh();
        w.tree.step(1.0 / 60.0);
        list.clear();
        gui.build_draw_list(list);
        benchmark::DoNotOptimize(list.triangle_count());
    }
    state.counters["triangles"] = double(list.triangle_count());
    state.counters["commands"] = double(list.commands.size());
}
BENCHMARK(BM_HudFrame)->Unit(benchmark::kMicrosecond);

// The same frame with the world banner scrolling a long announcement across it.
void BM_HudFrameWithBanner(benchmark::State& state) {
    HudWorld w(true);
    game::WorldAnnounce* queue = game::world_announce(&w.tree);
    eng::ui::GuiService& gui = eng::ui::GuiService::of(w.tree);
    eng::ui::DrawList list;
    const std::string line = "世界公告：魔王已在远方苏醒，勇士们请速往迎战！Demon lord awakens — rally now.";
    for (auto _ : state) {
        if (!queue->has_next()) queue->push(line);
        w.keep_cooling();
        w.tree.step(1.0 / 60.0);
        list.clear();
        gui.build_draw_list(list);
        benchmark::DoNotOptimize(list.triangle_count());
    }
    state.counters["triangles"] = double(list.triangle_count());
}
BENCHMARK(BM_HudFrameWithBanner)->Unit(benchmark::kMicrosecond);

void BM_RegenNumbers200Units(benchmark::State& state) {
    game::floating_text::reset();
    eng::clock::set_fake_ticks_msec(100000);
    std::vector<std::unique_ptr<eng::Node>> units;
    for (int i = 0; i < 200; ++i) units.push_back(std::make_unique<eng::Node>("Unit"));
    int64_t now = 100000;
    for (auto _ : state) {
        // One physics step of 200 regenerating units: a share of a point each, then the pump.
        now += 16;
        eng::clock::set_fake_ticks_msec(now);
        for (auto& u : units) {
            game::floating_text::pump(u.get(), "hp");
            game::floating_text::regen(u.get(), "hp", 0.05);
            game::floating_text::pump(u.get(), "mp");
            game::floating_text::regen(u.get(), "mp", 0.03);
        }
    }
    state.counters["units"] = 200;
}
BENCHMARK(BM_RegenNumbers200Units)->Unit(benchmark::kMicrosecond);

}  // namespace
