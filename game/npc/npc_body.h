#pragma once
// What every character body does the same way, whatever its kind: the upkeep and the moves
// of its physics step (standing, a stun, a recoil, a walk over the ground) and what it takes from a type entry
// after its own fields. The character body's step and type set-up use them, and so does the pet's.

#include <cstdint>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/var.h"
#include "game/codex/codex_state.h"

namespace game {

class Npc;

namespace npc_body {

/// The step's upkeep once the body is free to act: mana and hit point regeneration, skill
/// cooldowns, threat decay, then poison and burn (which may kill it).
void upkeep(Npc& body, double delta);

/// The timers every body runs first: stealth, the skill effects, the speech bubble, the
/// shield (cleared when it runs out) and the attack cooldown.
void tick_timers(Npc& body, double delta);

/// Stands still this frame: no horizontal speed, the ground snap, the slide.
void stand(Npc& body, double delta);

/// A stunned body's frame: the stun runs down, its label shows what is left, the body stands.
/// False, doing nothing, when the body is not stunned.
bool stunned(Npc& body, double delta);

/// Recoils this frame: the knock-back, slowed, is the body's only move; the recoil time runs down.
void recoil(Npc& body, double delta);

/// Walks this frame at the body's velocity (turned round when confused): the ground snap and
/// the slide. Gives the flat direction of the walk, for a step up after it.
glm::vec3 walk(Npc& body, double delta);

/// The body kind's own values for what a type entry leaves out.
struct TypeDefaults {
    int64_t equip_slot_count = 4;
    std::string_view random_item_type = codex_state::DEFAULT_RANDOM_ITEM;
    int64_t random_skill_max = 0;
};

/// What a type entry gives every body after its kind's own fields, in this order: bubble
/// lines, random gear counts, gear slots, the threat table's rules, birth skills and items,
/// the random pools, then the birth roll.
void apply_type(Npc& body, const eng::Dict& entry, const TypeDefaults& defaults);

}  // namespace npc_body

}  // namespace game
