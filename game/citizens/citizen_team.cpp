#include "game/citizens/citizen_team.h"

namespace game::citizen_team {

void spawn_if_teamed(eng::Node*, eng::Node*) {}

}  // namespace game::citizen_team
