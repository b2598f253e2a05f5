#pragma once
// A headless world for effect-object tests: the game's scripts registered, units with
// bodies the physics queries find (characters on layer 3, the dummy on layer 2, walls on
// layer 1), casts made as a caster makes them, and stepping at 60 Hz.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/scene/script_registry.h"
#include "game/combat/skill_fx.h"
#include "game/effects/arrow.h"
#include "game/effects/bow_effects.h"
#include "game/effects/effect_registry.h"
#include "game/effects/skill_effect_object.h"
#include "game/game_setup.h"
#include "game/combat/stealth_util.h"
#include "game/npc/training_target.h"
#include "support/unit_fixture.h"

namespace testing_support {

class EffectTest : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        game::game_setup::install_scene_files(tree);
        game::bow_effects::clear_cooldowns();
        game::stealth_util::reset();
    }
    void TearDown() override {
        game::bow_effects::clear_cooldowns();
        game::stealth_util::reset();
        CombatTest::TearDown();
    }

    /// A unit of the kind with a body of a character's size, facing +x.
    TestUnit* body(UnitKind kind, float x, float z = 0.0f, std::string name = "Unit") {
        TestUnit* u = spawn(kind, x, z, std::move(name));
        u->set_capsule(0.35f, 1.8f);
        if (kind == UnitKind::Player) {
            u->set_collision_layer(4);
            u->set_collision_mask(1);
        }
        u->face(1.0f, 0.0f);
        u->hp_now = u->max_hp = 1000.0;
        return u;
    }
    /// An orc that fights the player.
    TestUnit* enemy(float x, float z = 0.0f) {
        TestUnit* u = body(UnitKind::Character, x, z, "Enemy");
        u->unit_race = "orc";
        return u;
    }
    /// A unit that takes the player's side: it follows the player as its owner.
    TestUnit* ally_of(TestUnit* owner, float x, float z = 0.0f) {
        TestUnit* u = body(UnitKind::Character, x, z, "Ally");
        u->owner = owner;
        u->faction = game::skill_fx::_own_group(owner);
        return u;
    }
    TestUnit* pet_of(TestUnit* owner, float x, float z = 0.0f) {
        TestUnit* u = body(UnitKind::Pet, x, z, "Pet");
        u->owner = owner;
        owner->pets[0] = u;
        return u;
    }
    game::TrainingTarget* dummy(float x, float z = 0.0f, double hp = 1000.0) {
        eng::Dict exports;
        exports.set("max_hp", hp);
        auto* d = scene->add_child(std::make_unique<game::TrainingTarget>(exports));
        d->set_global_position({x, 0.0f, z});
        return d;
    }
    /// A wall of the obstacle layer.
    eng::StaticBody3D* wall(const glm::vec3& centre, const glm::vec3& size) {
        auto* w = scene->make_child<eng::StaticBody3D>("Wall");
        w->set_collision_layer(1);
        w->set_position(centre);
        w->make_child<eng::CollisionShape3D>(eng::Shape::box(size));
        return w;
    }

    /// A cast of the script as a caster makes it, along `dir`.
    game::SkillEffectObject* cast(TestUnit* caster, std::string_view script, std::string_view skill_id, double phys,
                                  double magic, double dist, uint32_t mask = 6, glm::vec3 dir = {1, 0, 0},
                                  int64_t bounces = 0, double decay = 1.0, double bounce_range = 0.0) {
        game::effect_registry::CastShot shot;
        shot.phys = phys;
        shot.magic = magic;
        shot.dist = dist;
        shot.bounce_count = bounces;
        shot.bounce_decay = decay;
        shot.bounce_range = bounce_range;
        shot.hit_mask = mask;
        return game::effect_registry::launch(caster, script, skill_id, dir, shot);
    }
    /// The player's bow shot: the arrow's script, 0.6 m ahead and 1 m up.
    game::Arrow* fire_arrow(TestUnit* shooter, double dmg, double max_dist, glm::vec3 dir = {1, 0, 0}) {
        std::unique_ptr<eng::Node> made = eng::scripts::make(game::Arrow::SCRIPT_PATH, eng::Dict());
        auto* arrow = dynamic_cast<game::Arrow*>(made.get());
        if (!arrow) return nullptr;
        made.release();
        scene->add_child(std::unique_ptr<eng::Node>(arrow));
        const glm::vec3 from = shooter ? shooter->global_position() : glm::vec3(0.0f);
        arrow->set_global_position(from + dir * 0.6f + glm::vec3(0, 1, 0));
        arrow->shoot(dir, dmg, max_dist, shooter);
        return arrow;
    }

    /// Whether a node made by an effect is still in the scene.
    bool alive(const eng::NodeRef<>& ref) const { return ref.get() != nullptr; }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) tree.step(eng::SceneTree::PHYSICS_DELTA);
    }
    void seconds(double s) { step(int(std::lround(s * 60.0))); }
    static double lost(const TestUnit* u) { return u->max_hp - u->hp_now; }
};

}  // namespace testing_support
