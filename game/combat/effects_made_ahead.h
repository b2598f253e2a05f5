#pragma once
// Effects a fight shows for the first time, made hidden when the body that can cause them
// is ready instead of in the middle of the fight: the taunt's spreading disc of a body with
// a taunt, and, once a body in the scene can poison or set burning, a parked sphere of that
// status on every unit of the scene and on every unit that enters it after. A sphere or
// disc shows and fades exactly as one made at its first use; scenes where nothing can cause
// them get none. The first body of a scene also makes the geometry every sphere and disc
// draws with, so even a status no skill foretold asks the heap for no mesh.

namespace eng {
class Array;
class Node;
}  // namespace eng

namespace game::made_ahead {

/// What a ready body's skills can show first; call once its skills are known.
void for_body(eng::Node* body, const eng::Array& skills);

}  // namespace game::made_ahead
