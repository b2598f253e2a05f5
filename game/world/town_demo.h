#pragma once
// The town demo's driver (`scripts/town_demo`, the root of `scenes/TownDemo`): the camp's
// own start runs, then a small town goes up from a plan through the real placer on the
// camp's ground, a slope and a slab. One wall is destroyed and the house carrying a lamp
// is taken back, so the lamp settles to the ground; then two refugees of the green city,
// their chains written finished, are taken in through the record, and the first follows
// the player; then each of the town's screens opens in turn over the town, each with a
// line `[TownDemo] showing %s at frame %d`. Once a second it prints `[TownDemo] t=%ds placed=%d bag=%d city=%s
// gates_closed=%d settled=%d destroyed=%d pop=%d/%d store=%d/%d follow=%s`.

#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "game/world/forest_camp.h"

namespace game {

class TownDemo : public ForestCamp {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/town_demo";

    struct Step {
        const char* type;
        glm::vec3 at;
        double yaw;
    };

    explicit TownDemo(const eng::Dict& exports = eng::Dict());

    int64_t placed_count() const;
    int64_t destroyed() const { return _destroyed; }

protected:
    void _ready() override;
    void _physics_process(double delta) override;

private:
    void _step_plan();
    void _recruit_refugees();
    void _show_screen(const char* name, const char* press);
    void _print_line();
    BuildPlacer* _placer() const;

    int _frame = 0;
    size_t _next = 0;
    int64_t _destroyed = 0;
    /// The apprentice knight placed for his panel and gift screen (the town has no camp residents).
    eng::NodeRef<> _visiting_knight;
    std::string _wall_to_destroy, _house;
};

}  // namespace game
