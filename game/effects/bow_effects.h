#pragma once
// The arrow-only passive skills of the bow sets: wearing a coloured bow with its arrows
// grants one, and the basic arrow asks this module when it is released and when it
// hits. A shooter's arrow-only entries are read afresh at every call, so an effect holds
// exactly while its set skill is in the shooter's skill list. Several entries merge: a
// size or share is the largest over them, a chance the sum (at most 1), a flag any.
//
// At release the golden set's holy pulse heals the shooter's allies and throws its
// enemies out of the pulse. At a hit, in this order: the red burst around the victim
// (may burn), the orange arrow rain on it, the yellow flash (may confuse), the green
// poison, the blue freeze (at least 1 s), the pink cupid (halves the victim's threat on
// the shooter), the purple weaken (every stat to at most half unless the set says less;
// a factor of 1 or more is read as 0.5) and the black hole on the victim. The silver
// set's arrows pierce and deal a bonus through defence.
//
// Six effects keep a cooldown per shooter, the longest `cooldown` of its arrow-only
// skills: the holy pulse, rain, flash, poison, weaken and black hole. The rain, weaken
// and black hole start it before their roll, so a failed roll waits too.

#include <string_view>

namespace eng {
class Node;
}

namespace game::bow_effects {

/// The group of the yellow set's flashes while they show.
constexpr std::string_view FLASH_GROUP = "bow_flash_fx";
/// The table of cooldowns is pruned of units whose cooldowns have all run out once it holds more than this many.
constexpr int COOLDOWN_PRUNE_AT = 256;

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
/// How many units the cooldown table holds.
int cooldown_units();

}  // namespace game::bow_effects
