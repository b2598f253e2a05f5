#pragma once
// A stand-in for the player as the town sees it: a backpack of a few slots that takes
// whole stacks the way the real one does (a stackable type joins its stack, anything
// else takes an empty slot), and records of every call the town makes.

#include <string>
#include <utility>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/var.h"
#include "game/base/notice_target.h"
#include "game/items/item_db.h"
#include "game/town/town_player.h"

class TownPlayerFake : public eng::Node, public game::TownPlayer, public game::NoticeTarget {
public:
    explicit TownPlayerFake(int slots = 30) : eng::Node("Player"), slots(slots) {}

    int slots;
    bool vip = false;
    eng::Array backpack;  ///< { type, stats, count }
    int cleared_return_points = 0;
    int inventory_refreshes = 0;
    int deferred_adds = 0;
    std::vector<std::string> toasts, notices;
    std::vector<std::pair<std::string, glm::vec3>> return_points;
    int lord_quest_reconciles = 0;
    int hall_touches = 0;
    bool input_locked = false;
    int edit_exits = 0;

    void clear_return_point() override { ++cleared_return_points; }
    int64_t _inventory_add(const std::string& type, const eng::Dict& stats, int64_t count, bool defer_changed) override {
        if (count < 1) return -1;
        if (defer_changed) ++deferred_adds;
        if (game::item_db::is_stackable(type)) {
            for (int64_t i = 0; i < backpack.size(); ++i) {
                eng::Dict record = backpack[i].as_dict();
                if (eng::text(record, "type") != type) continue;
                record.set("count", eng::whole(record, "count") + count);
                return i;
            }
        }
        if (backpack.size() >= slots) return -1;
        backpack.push_back(eng::Dict{{"type", type}, {"stats", stats}, {"count", count}});
        return backpack.size() - 1;
    }
    void _on_inventory_changed() override { ++inventory_refreshes; }
    void _show_toast(const std::string& msg) override { toasts.push_back(msg); }
    bool is_vip_active() const override { return vip; }
    void show_notice(const std::string& msg, std::string_view = "info") override { notices.push_back(msg); }
    void set_build_input_locked(bool locked) override { input_locked = locked; }
    void bind_return_point(const std::string& scene, const glm::vec3& pos) override { return_points.emplace_back(scene, pos); }
    void exit_build_edit() override { ++edit_exits; }
    bool show_city_hall_teleport() override { return ++hall_touches > 0; }
    void reconcile_lord_manor_quest() override { ++lord_quest_reconciles; }

    /// Pieces of every record together.
    int64_t pieces() const {
        int64_t n = 0;
        for (const eng::Var& r : backpack) n += eng::whole(r.as_dict(), "count");
        return n;
    }
};
