// Automatic combat stops closing in once its reach to the target is within its standoff,
// and from there its basic attack has to land: the melee box in front of the hero, or the
// arrow. Every hero kind in its starting gear, against standing monsters whose bodies are
// of different real sizes, from every distance at which the controller decides to strike.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/format.h"
#include "game/base/character_catalog.h"
#include "game/effects/arrow.h"
#include "game/hud/auto_combat.h"
#include "game/npc/npc.h"
#include "game/npc/npc_config.h"
#include "support/player_fixture.h"
#include "support/starting_gear.h"

namespace {

using game::Npc;
using game::Player;

/// Monsters whose capsules the game sizes from their models, from the smallest a monster
/// gets (a chicken's, 0.2 m in radius and as low, so the strike's box meets only its top) by
/// a slim humanoid (0.24 m), a hovering ghost (0.25 m) and a squat beast (0.5 m) to a tall
/// world boss (0.85 m) and the broadest demon lord (1.3 m).
constexpr const char* TARGETS[] = {"chicken", "ninja", "ghost", "alpaking_evolved_big", "orc_raider_worldboss",
                                   "dino_demonlord"};

class AutoCombatReach : public testing_support::PlayerTest {
protected:
    /// A monster of the type, built as the spawners build it, that stands and never strikes back.
    Npc* stand(const std::string& type) {
        std::unique_ptr<eng::Node> made = tree.load_scene(game::npc::body_scene_for(type));
        auto* body = dynamic_cast<Npc*>(made.get());
        if (!body) return nullptr;
        made.release();
        std::unique_ptr<Npc> owned(body);
        owned->apply_type_config(type);
        owned->patrol_enabled = false;
        Npc* npc = world->add_child(std::move(owned));
        npc->set_physics_process(false);
        return npc;
    }

    bool arrow_in_flight() const {
        for (eng::Node* n : world->children())
            if (dynamic_cast<game::Arrow*>(n) && !n->is_queued_for_deletion()) return true;
        return false;
    }
};

TEST_F(AutoCombatReach, WhereverTheControllerStopsToStrikeTheBasicAttackLands) {
    for (const std::string& hero : game::character_catalog::ids()) {
        Player* p = spawn(hero);
        step();
        testing_support::wear_starting_gear(*p);
        p->set_auto_combat_enabled(true);
        for (const char* type : TARGETS) {
            Npc* target = stand(type);
            ASSERT_TRUE(target) << type;
            int strikes = 0;
            std::string missed;
            for (double d = 0.6; d <= 12.0; d += d < 5.0 ? 0.02 : 0.25) {
                // The hero faces the target down -z, ready to strike.
                p->set_global_position(glm::vec3(0.0f));
                p->velocity = glm::vec3(0.0f);
                p->set_facing_yaw(0.0);
                p->_cooldown = 0.0;
                p->_attacking = false;
                // The thorns of the strikes before hurt it and made it recoil: each try starts whole and steady.
                p->_hp = p->_total_max_hp();
                p->_hit_timer = 0.0;
                p->_knockback_vel = glm::vec3(0.0f);
                if (p->equip_right == Player::W::ARROWS) p->equip_right_count = 99;
                if (p->equip_left == Player::W::ARROWS) p->equip_left_count = 99;
                target->set_global_position({0.0f, 0.0f, -float(d)});
                target->set_hp(1e6);

                step();
                if (p->_cooldown <= 0.0) continue;  // it closed in instead
                ++strikes;
                for (int i = 0; i < 120 && arrow_in_flight(); ++i) step();
                if (target->hp() >= 1e6) missed += eng::format(" %.2f", d);
            }
            EXPECT_GT(strikes, 0) << hero << " never struck a " << type;
            EXPECT_TRUE(missed.empty()) << hero << " (" << game::character_catalog::display_name(hero) << ", "
                                        << p->auto_basic_attack_range() << " m) struck at a " << type
                                        << " and missed from the centre distances" << missed;
            target->queue_free();
            step();
        }
        p->queue_free();
        step();
    }
}

}  // namespace
