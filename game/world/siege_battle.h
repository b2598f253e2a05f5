#pragma once
// The live siege battle (`scripts/siege_battle`): made by the siege scheduler in the
// besieged city while the player stands there. It drops the wave in batches on a ring
// of ground cells around the town, sends the guards out first and everyone once the
// last guard has fallen, watches the lord manor, and after at most 180 s of play hands
// a siege result back to the scheduler. Leaving the scene ends it without a result.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/node.h"
#include "engine/core/var.h"
#include "game/siege/siege_system.h"

namespace game {

class Npc;

class SiegeBattle : public eng::Node, public SiegeBattleController {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/siege_battle";
    static constexpr double BATTLE_TIMEOUT = 180.0;
    static constexpr double TICK = 0.5;
    static constexpr int GRID_DIV = 4;
    static constexpr double GRID_MARGIN = 10.0;
    static constexpr double GRID_MIN_HALF = 28.0;
    static constexpr double GRID_CELL_PAD = 1.5;
    static constexpr double SPAWN_ALTITUDE = 1.5;
    static constexpr double GUARD_PATROL = 12.0;
    static constexpr double ASSIST_EXP_RATE = 0.3;
    static constexpr double DROP_INTERVAL = 5.0;
    static constexpr double DROP_SAFETY = 30.0;
    static constexpr const char* PHASE_TWO_NOTICE = "卫兵全部倒下了，拿起武器！";

    SiegeBattle() : eng::Node("SiegeBattle") {}

    /// Sets the battle up in the current scene; false (nothing done) when that is not `scene_path`.
    bool start(const eng::Array& roster, const eng::Array& wave, std::string_view scene_path, double now) override;
    /// Monsters removed, citizens sent home, nothing reported, the node gone.
    void end_without_report() override;

    /// The border cells of a div × div grid as (column, row), columns outer, rows inner.
    static std::vector<std::pair<int, int>> edge_cell_coords(int div);
    /// Monsters per batch so that every batch lands DROP_SAFETY before the timeout.
    static int64_t drop_batch_for(int64_t total);

    int phase() const { return _phase; }
    bool finished() const { return _finished; }
    double elapsed() const { return _elapsed; }
    /// The spawned monsters still in the tree, in wave order.
    std::vector<Npc*> spawned_monsters() const;

    void _process(double delta) override;

private:
    eng::Array _roster, _wave;
    std::string _scene_path;
    std::vector<std::pair<int64_t, eng::NodeRef<Npc>>> _spawned;  // wave index, body
    int _phase = 1;
    double _elapsed = 0.0, _tick_acc = 0.0, _drop_acc = 0.0, _phase1_end = 0.0;
    bool _started = false, _finished = false;
    eng::Array _pending;  // wave entries not yet dropped, each { index, entry }
    int64_t _batch = 1;
    glm::vec3 _spawn_centre{0.0f};
    eng::NodeRef<eng::Node> _drop_scene;

    void _tick();
    void _drop_batch();
    void _spawn(int64_t index, const eng::Dict& entry);
    glm::vec3 _spawn_position(int64_t index);
    glm::vec3 _city_centre() const;
    std::vector<Npc*> _citizens() const;
    void _dispatch_citizens();
    void _send_citizens_home();
    bool _any_guard_alive() const;
    bool _manor_alive() const;
    void _remove_monsters();
    void _finish(bool victory, const char* reason);
};

}  // namespace game
