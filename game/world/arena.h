#pragma once
// The arena (`scripts/arena`, scene `scenes/Arena`): a walled ground where characters of
// two sides are set down and left to fight, watched by a fixed camera. It spawns its
// units as every spawner does and keeps count of what they do; every 600 physics frames
// and when it closes it prints one line:
//   [Arena] t=30s units=12 alive=9 chased=10 attacked=9 kited=0 stealthed=0 hits=143 deaths=3 drops=0 effects=0 clones=0
// `chased`, `attacked`, `kited` and `stealthed` count the units ever seen in that state;
// `hits` counts every fall of a unit's hit points from one frame to the next; `drops`,
// `effects` and `clones` count the pickups, the effect objects and the clones that entered
// the scene.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/var.h"
#include "engine/scene/node3d.h"

namespace game {

class Npc;

class Arena : public eng::Node3D {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/arena";
    static constexpr const char* SCENE_PATH = "scenes/Arena";
    /// Physics frames between two printed lines.
    static constexpr int REPORT_FRAMES = 600;
    /// Effect objects join this group; the arena counts what joins it.
    static constexpr const char* EFFECT_GROUP = "skill_effect";

    /// One unit to set down: its type and level, where, a race that overrides the type's
    /// (the arena's way of making two sides out of one table), skills that replace the
    /// type's birth and random skills, and a citizen record that makes it a townsman.
    struct ArenaUnit {
        std::string type;
        int64_t level = 1;
        glm::vec3 position{0.0f};
        std::string race;
        eng::Array skills;
        eng::Dict citizen;
    };

    /// Exports: `units`, a list of {type, level, position [x, y, z], race, skills [ids],
    /// citizen {uid, is_guard, name}} (the last three optional);
    /// `seed`, which seeds the game-wide generator before the units are made (none or a
    /// negative one leaves it as the run set it).
    explicit Arena(const eng::Dict& exports = eng::Dict());

    std::vector<ArenaUnit> units;
    int64_t seed = -1;

    /// What the arena has counted so far.
    struct Tally {
        int units = 0, alive = 0, chased = 0, attacked = 0, kited = 0, stealthed = 0;
        int64_t hits = 0;
        int deaths = 0, drops = 0, effects = 0, clones = 0;
    };
    Tally tally() const;
    /// The report line of now.
    std::string report() const;
    /// The spawned units that still exist, in spawn order.
    std::vector<Npc*> living_units() const;

protected:
    void _ready() override;
    void _physics_process(double delta) override;
    void _exit_tree() override;

private:
    struct Watched {
        eng::NodeRef<Npc> unit;
        double last_hp = 0.0;
        bool chased = false, attacked = false, kited = false, stealthed = false, died = false;
    };
    void spawn(const ArenaUnit& placed_unit);
    void watch();

    std::vector<Watched> watched_;
    std::vector<eng::NodeRef<>> arrivals_;
    int64_t frames_ = 0;
    int64_t hits_ = 0;
    int deaths_ = 0, drops_ = 0, effects_ = 0, clones_ = 0;
};

}  // namespace game
