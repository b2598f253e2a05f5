#pragma once
// Taunt, weaken, ally shield and blink, carried out for the skill dispatcher, and what the
// invincible and berserk timers mean to the rest of the game. Each handler shows its
// visual; none reports whether it found anyone (the cast is made either way).

namespace eng {
class Node;
}

namespace game::skill_effects {

/// Every enemy within the flat radius that keeps a threat table gains threat on the
/// caster: its maximum hit points × pct. The taunt pulse shows even when that is 0.
void _taunt(eng::Node* caster, double radius, double pct);
/// The nearest enemy in front within the reach gets a stat modifier that multiplies
/// every stat by `mult` for the duration (replacing any it had), and the weaken mark.
void _weaken(eng::Node* caster, double reach, double duration, double mult);
/// Every ally within the radius (the caster first) gets a shield of the caster's magic
/// attack × magic_pct and a shield timer of the duration; nothing at all when that is 0.
void _ally_shield(eng::Node* caster, double radius, double magic_pct, double duration);
/// The caster jumps the distance along its model's facing, stopping short of the first
/// wall; units do not stop it.
/// @note Nothing for a distance of 0 or less or a facing too close to vertical.
void _blink(eng::Node* caster, double dist);

/// Starts or extends the unit's invincibility (the longer of what is left and the
/// duration) and gives it the shell.
void grant_invincible(eng::Node* unit, double duration);
/// The berserk's critical chance / damage bonus; 0 unless its timer runs.
double crit_chance_bonus(const eng::Node* unit);
double crit_damage_bonus(const eng::Node* unit);

}  // namespace game::skill_effects
