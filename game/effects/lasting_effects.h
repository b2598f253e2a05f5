#pragma once
// What the effect objects that stay a while share: the period clock that gives their
// first tick on the first step, the victim rule of the fields and rains, forced moves
// (pulls, pushes, carrying) that stop at walls and move walking bodies only, and the
// fade that takes a group of materials to nothing together.

#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/var.h"

namespace eng {
class Node;
class StandardMaterial;
}  // namespace eng

namespace game::lasting_effects {

/// A period that runs at most once a step. It starts full, so the first step runs it; a
/// remainder carries over. Times that land on the period within a hair count as reached,
/// so a 1 s tick at 60 steps a second falls every 60 steps.
class TickClock {
public:
    TickClock() = default;
    explicit TickClock(double period) : period_(period), acc_(period) {}
    /// Advances by `delta`; true when a tick falls in this step.
    bool advance(double delta);
    double period() const { return period_; }

private:
    double period_ = 1.0;
    double acc_ = 1.0;
};

/// Whether `age` has reached `limit` (within a hair, so whole-second durations end on
/// their step at 60 steps a second).
bool reached(double age, double limit);

/// A number of the entry, raised to the floor.
double floored(const eng::Dict& entry, const char* key, double fallback, double floor);

/// The victim rule of fields, rains and other area ticks: not stealthed, an enemy of the
/// shooter, not dead. A body that takes no damage still passes (it then takes nothing).
bool is_area_victim(const eng::Node* shooter, const eng::Node* body);

/// Whether a forced move may move the body: walking bodies (the player, characters and
/// pets) may; buildings, the practice target and other fixed bodies take their damage and
/// stay where they stand.
bool can_be_moved(const eng::Node* body);
/// Moves the body toward `to` as far as the first wall allows (0.45 m short of it);
/// nothing for a body that cannot be moved. Returns whether it was moved.
bool force_move(eng::Node* body, const glm::vec3& to);
/// The flat direction from `centre` to the body, +x when it stands on the centre.
glm::vec3 flat_away(const glm::vec3& centre, const glm::vec3& body);

/// A group of materials that fade to nothing together from their opacity at the start.
class Fade {
public:
    void add(const std::shared_ptr<eng::StandardMaterial>& material);
    /// Starts the fade from the materials' present opacity.
    void start(double seconds);
    /// Advances it; true once it has run its time.
    bool advance(double delta);
    bool running() const { return running_; }

private:
    struct Entry {
        std::shared_ptr<eng::StandardMaterial> material;
        float from = 1.0f;
    };
    std::vector<Entry> materials_;
    double seconds_ = 0.0, age_ = 0.0;
    bool running_ = false;
};

}  // namespace game::lasting_effects
