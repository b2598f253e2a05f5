// Unique characters brought back by the revival potions: the marks cleared, and those who
// live in this scene placed at their posts again as their own placement does.

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.h"
#include "game/base/combat_unit.h"
#include "game/base/game_state.h"
#include "game/npc/npc.h"
#include "game/quests/quest_system.h"
#include "game/world/forest_camp.h"
#include "game/world/scene_bodies.h"

namespace game {

namespace {

constexpr double PI = 3.14159265358979323846;

// Linear search of the table by exact type id. It separates marks the table loop will handle from
// those it would never reach.
bool in_table(std::string_view type_id) {
    return std::any_of(ForestCamp::UNIQUE_NPC_DEFS.begin(), ForestCamp::UNIQUE_NPC_DEFS.end(),
                       [&](const ForestCamp::UniqueHome& h) { return h.type == type_id; });
}

}  // namespace

// Gives the table as a dictionary from type to home scene, built afresh on each call, so changes
// to the result do not reach the table.
eng::Dict ForestCamp::unique_npc_defs() {
    eng::Dict out;
    for (const UniqueHome& h : UNIQUE_NPC_DEFS) out.set(std::string(h.type), std::string(h.scene));
    return out;
}

bool ForestCamp::_has_live_npc_of_type(std::string_view type_id) const {
    // Outside the tree there are no groups to search, so the answer is false, which a caller reads
    // as nobody standing there.
    if (!is_inside_tree()) return false;
    for (eng::Node* n : tree()->get_nodes_in_group("npc")) {
        const auto* npc = dynamic_cast<const Npc*>(n);
        // Group members that are not Npc objects cast to null and are passed over. A dead body
        // still in the group does not count, so a character can be placed again before its corpse
        // has gone.
        if (npc && npc->self_type_id() == type_id && !npc->is_dead()) return true;
    }
    return false;
}

// Returns the number of slain marks cleared, not of bodies placed. With the all scope and three
// marks, one unlisted, one at home here and one at home elsewhere, it returns 3 and places at most
// one character.
int64_t ForestCamp::revive_unique_npcs(bool all_scope) {
    int64_t count = 0;
    // The all scope also clears marks of types the table does not list.
    if (all_scope) {
        for (const eng::Var& v : game_state::slain_list()) {
            // Entries that are not text become an empty id and are skipped by the next test.
            const std::string id = v.is_text() ? v.as_text() : std::string();
            // Listed types must be left to the second loop. If their marks were cleared here, its
            // is_slain test would fail and a character of this scene would not be placed again.
            if (id.empty() || in_table(id)) continue;
            game_state::clear_slain(id);
            ++count;
        }
    }
    for (const UniqueHome& h : UNIQUE_NPC_DEFS) {
        if (!game_state::is_slain(h.type)) continue;
        // A home is matched against this node's name, so renaming a scene root without changing
        // the table stops its characters from being placed.
        const bool here = h.scene == name();
        if (!all_scope && !here) continue;
        // Must come before _spawn_unique: the gate guards go through the slain test of their
        // normal placement and would not appear while the mark stands. For characters of other
        // scenes, clearing the mark is all that happens here.
        game_state::clear_slain(h.type);
        ++count;
        // The check for a living one prevents a second copy when the character is marked slain but
        // already stands in the scene. The mark has been counted by then either way.
        if (here && !_has_live_npc_of_type(h.type)) _spawn_unique(h.type);
    }
    return count;
}

void ForestCamp::_spawn_unique(std::string_view type_id) {
    // The pose and the patrol radius of a placed resident.
    const auto settle = [](eng::Node3D* npc, bool model_yaw_0, double radius) {
        // False leaves the yaw as spawned, matching the residents that are first placed with
        // Turn::NONE.
        if (model_yaw_0) scene_bodies::set_model_yaw(npc, 0.0);
        scene_bodies::set_patrol_radius(npc, radius);
    };
    // Spawns without a slain test, since the caller has already cleared the mark. Levels, posts
    // and radii must stay equal to those of the first placement, or a revived character would
    // differ from the original.
    const auto place = [&](std::string_view type, int level, const glm::vec3& pos) { return _spawn_npc_at(type, level, level, pos); };
    // One branch per type. A type without a branch falls through and nothing is placed, though its
    // mark was cleared and counted, so a new table row needs a branch here as well.
    if (type_id == HUNTER_TYPE) {
        eng::Node3D* hunter = place(HUNTER_TYPE, HUNTER_LEVEL, HUNTER_POS);
        // Replaces the reference to the fallen hunter, so tutorial topics queued from now on carry
        // the new body. It is set even when the spawn gave nothing, which leaves it empty.
        _camp_hunter = hunter;
        if (hunter) _attach_quest_giver(hunter, HUNTER_TYPE);
    } else if (type_id == MENTOR_TYPE) {
        if (eng::Node3D* n = place(MENTOR_TYPE, MENTOR_LEVEL, MENTOR_POS)) {
            _attach_mentor_interact(n);
            settle(n, true, MENTOR_PATROL_RADIUS);
        }
    } else if (type_id == APPRENTICE_KNIGHT_TYPE) {
        if (eng::Node3D* n = place(APPRENTICE_KNIGHT_TYPE, APPRENTICE_KNIGHT_LEVEL, APPRENTICE_KNIGHT_POS)) {
            _attach_quest_giver(n, APPRENTICE_KNIGHT_TYPE);
            settle(n, true, APPRENTICE_KNIGHT_PATROL_RADIUS);
            // Reports the level the body really has, which can differ from the constant asked for,
            // just as at the first placement.
            quest_system::notify_npc_reach_level(APPRENTICE_KNIGHT_TYPE, scene_bodies::level_of(n));
        }
    } else if (type_id == PET_KEEPER_TYPE) {
        if (eng::Node3D* n = place(PET_KEEPER_TYPE, 1, PET_KEEPER_POS)) {
            _attach_keeper_interact(n);
            settle(n, false, PET_KEEPER_PATROL_RADIUS);
        }
    } else if (type_id == AUCTIONEER_TYPE) {
        if (eng::Node3D* n = place(AUCTIONEER_TYPE, 1, AUCTIONEER_POS)) {
            _attach_auctioneer_interact(n);
            settle(n, false, AUCTIONEER_PATROL_RADIUS);
        }
    } else if (type_id == BLACKSMITH_TYPE) {
        if (eng::Node3D* n = place(BLACKSMITH_TYPE, 1, BLACKSMITH_POS)) {
            _attach_blacksmith_interact(n);
            settle(n, false, BLACKSMITH_PATROL_RADIUS);
        }
    } else if (type_id == GREEN_CITY_LORD_TYPE) {
        if (eng::Node3D* n = place(GREEN_CITY_LORD_TYPE, 1, GREEN_CITY_LORD_POS)) {
            _attach_city_lord_interact(n);
            settle(n, true, GREEN_CITY_LORD_PATROL_RADIUS);
        }
    } else if (type_id == WEST_GATE_GUARD_AA) {
        // The guards reuse their first placement whole, including body yaw and radius, so nothing
        // is repeated here.
        _spawn_gate_guard(WEST_GATE_GUARD_AA, WEST_GATE_AA_POS);
    } else if (type_id == WEST_GATE_GUARD_BB) {
        _spawn_gate_guard(WEST_GATE_GUARD_BB, WEST_GATE_BB_POS);
    } else if (type_id == MAPLE_CITY_LORD_TYPE) {
        if (eng::Node3D* n = place(MAPLE_CITY_LORD_TYPE, 1, MAPLE_CITY_LORD_POS)) {
            _attach_maple_city_lord_interact(n);
            settle(n, true, MAPLE_CITY_LORD_PATROL_RADIUS);
        }
    } else if (type_id == NORTH_WASTE_CITY_LORD_TYPE) {
        if (eng::Node3D* n = place(NORTH_WASTE_CITY_LORD_TYPE, 1, NORTH_WASTE_CITY_LORD_POS)) {
            _attach_north_waste_city_lord_interact(n);
            settle(n, true, NORTH_WASTE_CITY_LORD_PATROL_RADIUS);
        }
    } else if (type_id == FROST_CITY_LORD_TYPE) {
        if (eng::Node3D* n = place(FROST_CITY_LORD_TYPE, 1, FROST_CITY_LORD_POS)) {
            _attach_frost_city_lord_interact(n);
            settle(n, true, FROST_CITY_LORD_PATROL_RADIUS);
        }
    } else if (type_id == DUNGEON_GATEKEEPER_TYPE) {
        // Done before the spawn and whether or not it succeeds, so the stone is cleared even if no
        // gatekeeper appears.
        _clear_dungeon_record_stone();
        if (eng::Node3D* n = place(DUNGEON_GATEKEEPER_TYPE, 199, DUNGEON_GATEKEEPER_POS)) {
            // Half a turn plus the model's own offset, instead of the plain 0 that settle would
            // set. With an offset of 0 the yaw is PI; with 0.5 it is about 3.64.
            scene_bodies::set_model_yaw(n, PI + scene_bodies::model_y_offset(n));
            scene_bodies::set_patrol_radius(n, DUNGEON_GATEKEEPER_PATROL_RADIUS);
            _attach_quest_giver(n, DUNGEON_GATEKEEPER_TYPE);
        }
    } else if (type_id == GHOST_WIZARD_TYPE) {
        if (eng::Node3D* n = place(GHOST_WIZARD_TYPE, 50, GHOST_WIZARD_POS)) {
            _attach_quest_giver(n, GHOST_WIZARD_TYPE);
            settle(n, true, GHOST_WIZARD_PATROL_RADIUS);
        }
    }
}

}  // namespace game
