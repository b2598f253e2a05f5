#pragma once
// The arrow-only passive skills of the bow sets: wearing a coloured bow with its arrows
// grants one, and the basic arrow asks this module when it is released and when it
// hits. A shooter's arrow-only entries are read afresh at every call, so an effect holds
// exactly while its set skill is in the shooter's skill list.
//
// Built so far: the silver set's pierce and its bonus damage. The release and hit
// effects of the other sets are answered with nothing until they are built here.

namespace eng {
class Node;
}

namespace game::bow_effects {

/// The release hook, once per shot (the golden set's holy pulse).
void on_arrow_fired(eng::Node* shooter);
/// The hit hook, once per body an arrow strikes.
void on_arrow_hit(eng::Node* shooter, eng::Node* target);
/// Whether the shooter's arrows fly on through what they strike.
bool has_pierce(const eng::Node* shooter);
/// The pierce bonus: attack × the largest `pierce_attack_percent`, with the target's
/// defence added so the bonus goes through it whole; nothing when either is 0 or less.
void pierce_extra_damage(eng::Node* shooter, eng::Node* target);
/// Forgets every cooldown (a new run, tests).
void clear_cooldowns();

}  // namespace game::bow_effects
