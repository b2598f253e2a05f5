#pragma once
// The skill showcase (`scripts/skill_showcase`, scene `scenes/SkillShowcase`): one lane
// per effect script, the basic arrow's included, laid out in a grid on open ground. Each
// lane has a shooter (a character of its own side) and a few practice targets in front
// of it: characters that neither walk nor fight back, and training dummies. Every few
// seconds each lane puts its shooter and characters back on their spots and fires its
// script through the effect contract as a character's cast would (the arrow as the bow
// attack fires it). It prints which effect scripts the skill table names and which of
// them are built:
//   [Showcase] registered 15 of 25 effect scripts named by data/skills.json
//   [Showcase] missing scripts/fire_field
// and every 600 physics frames one line per lane, where `hits` counts the falls of the
// lane's targets' hit points from one frame to the next and `lost` their sum:
//   [Showcase] scripts/meteor shots=3 hits=5 lost=412

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/var.h"
#include "engine/scene/node3d.h"

namespace game {

class Npc;

class SkillShowcase : public eng::Node3D {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/skill_showcase";
    static constexpr const char* SCENE_PATH = "scenes/SkillShowcase";
    static constexpr int REPORT_FRAMES = 600;
    /// The lane of the bow attack, which no skill names.
    static constexpr const char* ARROW_LANE = "scripts/arrow";
    /// The shooters' side: every target is its enemy.
    static constexpr const char* SHOOTER_FACTION = "showcase";
    /// Metres between lanes along x and along z.
    static constexpr float LANE_SPACING_X = 16.0f, LANE_SPACING_Z = 10.0f;

    /// Exports (each may be left out): `seed` (seeds the game-wide generator before the lanes
    /// are made; negative or none leaves the run's own), `interval` (seconds between volleys,
    /// default 3), `first_volley` (seconds to the first, default 0.5), `shooter_type` and
    /// `shooter_level`, `target_type` and `target_level`, `dummy_hp`, `columns`.
    explicit SkillShowcase(const eng::Dict& exports = eng::Dict());

    int64_t seed = -1;
    double interval = 3.0;
    double first_volley = 0.5;
    std::string shooter_type = "wizard";
    int64_t shooter_level = 5;
    std::string target_type = "orc";
    int64_t target_level = 30;
    double dummy_hp = 50000.0;
    int64_t columns = 4;

    struct Target {
        eng::NodeRef<eng::Node3D> body;
        glm::vec3 home{0.0f};
        glm::vec3 facing{0.0f, 0.0f, 1.0f};
        bool character = false;
        double last_hp = 0.0;
    };
    struct Lane {
        std::string script;
        std::string skill_id;  ///< the first skill of the table that names the script ("" for the arrow)
        glm::vec3 origin{0.0f};
        glm::vec3 dir{1.0f, 0.0f, 0.0f};
        eng::NodeRef<Npc> shooter;
        std::vector<Target> targets;
        int shots = 0;
        int64_t hits = 0;
        double lost = 0.0;
    };
    const std::vector<Lane>& lanes() const { return lanes_; }
    /// The lane line of now.
    std::string lane_report(const Lane& lane) const;
    /// The line of which effect scripts the table names and how many of them are built,
    /// then one line per missing script.
    std::vector<std::string> registry_report() const;

protected:
    void _ready() override;
    void _physics_process(double delta) override;

private:
    void build_lane(const std::string& script, int index);
    Npc* spawn_character(const std::string& type, int64_t level, const glm::vec3& at, bool shooter);
    void watch();
    void volley();
    void reset(Lane& lane);
    void fire(Lane& lane);

    std::vector<Lane> lanes_;
    int64_t frames_ = 0;
};

}  // namespace game
