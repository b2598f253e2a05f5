#pragma once
// The pet demo (`scripts/pet_demo`, scene `scenes/PetDemo`): a walled ground where the
// hero walks with three shipped pets among a few calm monsters. The script: the hero
// stands, walks, dashes 60 m off (the pets are left behind and blink back), and stands
// again. Every 600 physics frames and when it closes it prints one line:
//   [PetDemo] t=10s pets=3 follow=2 guard=3 chase=3 kite=1 attack=3 blinks=1 hits=41 kills=2 deaths=0 levels=1
// The state counts are the pets ever seen in that state; `hits` are pet bites that cost a
// foe hit points, `kills` the demo's monsters that died, `deaths` the pets that died,
// `levels` the levels the pets gained.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/var.h"
#include "engine/scene/node3d.h"

namespace game {

class Npc;
class Pet;
class Player;

class PetDemo : public eng::Node3D {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/pet_demo";
    static constexpr const char* SCENE_PATH = "scenes/PetDemo";
    static constexpr int REPORT_FRAMES = 600;
    /// The pets the hero brings, one per battle slot.
    static constexpr const char* PET_TYPES[3] = {"cat", "dog", "fox"};

    /// Exports: `monsters`, a list of {type, level, position [x, y, z]}.
    explicit PetDemo(const eng::Dict& exports = eng::Dict());

    struct Foe {
        std::string type;
        int64_t level = 1;
        glm::vec3 position{0.0f};
    };
    std::vector<Foe> monsters;

    struct Tally {
        int pets = 0, follow = 0, guard = 0, chase = 0, kite = 0, attack = 0;
        int64_t blinks = 0, hits = 0;
        int kills = 0, deaths = 0;
        int64_t levels = 0;
    };
    Tally tally() const;
    std::string report() const;
    Player* hero() const;

protected:
    void _ready() override;
    void _physics_process(double delta) override;
    void _exit_tree() override;

private:
    struct Watched {
        eng::NodeRef<Pet> pet;
        bool follow = false, guard = false, chase = false, kite = false, attack = false, died = false;
        int64_t blinks = 0, hits = 0, first_level = 0, level = 0;
    };
    void spawn_foe(const Foe& foe);
    void walk_script();
    void watch();

    eng::NodeRef<> hero_;
    std::vector<Watched> pets_;
    std::vector<eng::NodeRef<Npc>> foes_;
    std::vector<bool> foe_dead_;
    int64_t frames_ = 0;
    int kills_ = 0;
};

}  // namespace game
