// Every character of the shipped table stands in the world: its body kind, capsule,
// labels, attachment points and animations.

#include <cmath>

#include "engine/render/animation_player.h"
#include "engine/render/label3d.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/model_instance.h"
#include "engine/render/primitive_mesh.h"
#include "game/base/hp_display.h"
#include "engine/render/skeleton3d.h"
#include "engine/render/sprite3d.h"
#include "game/npc/exp_chick.h"
#include "game/npc/ghost_npc.h"
#include "game/npc/monster_boss.h"
#include "game/npc/monster_flying.h"
#include "npc_fixture.h"

namespace {

using game::Npc;
using testing_support::NpcTest;

// A missing label reads as far below the ground, so a check that it stands above another label
// fails instead of crashing.
float label_y(const eng::NodeRef<eng::Label3D>& label) { return label.get() ? label->position().y : -1e9f; }

// The capsule as the physics world sees it: its centre and total height above the body's origin.
struct Capsule {
    float radius = 0, height = 0, centre = 0;
};
// Reads the first shape only. A body without shapes gives all zeros, which the height check in the
// test of every type turns into a failure.
Capsule capsule_of(const Npc& npc) {
    const auto& shapes = npc.shape_instances();
    if (shapes.empty()) return {};
    return {shapes[0].shape.radius, shapes[0].shape.height, shapes[0].local.origin.y};
}

std::string bone_of(const eng::NodeRef<eng::Node3D>& point) {
    auto* attach = dynamic_cast<eng::BoneAttachment3D*>(point.get());
    return attach ? attach->bone_name : std::string("<none>");
}

class NpcBodies : public NpcTest {};

TEST_F(NpcBodies, EveryTypeStandsOnItsFeetWithItsLabelsAndItsAnimations) {
    const eng::Dict types = eng::dict_of(game::npc::load_npc_config(), "types");
    // Without this, a table that failed to load would leave the loop with nothing to do and the
    // test would pass.
    ASSERT_GT(types.size(), 200);
    int column = 0;
    for (const auto& [id_var, entry] : types) {
        const std::string id = id_var.as_text();
        SCOPED_TRACE(id);
        // Lays the characters out on a grid, 16 to a row and 12 units apart, so they do not crowd
        // one another. Number 16, counted from zero, starts the second row at x 0, z 12.
        const float x = float(column % 16) * 12.0f, z = float(column / 16) * 12.0f;
        ++column;
        Npc* npc = spawn_npc(id, {x, 0, z});
        ASSERT_TRUE(npc);
        const std::string model = eng::text(entry.as_dict(), "model");
        if (model.starts_with("glb/")) {
            EXPECT_TRUE(dynamic_cast<game::Monster*>(npc)) << "a monster pack model gets a monster body";
        }
        const bool flying = dynamic_cast<game::MonsterFlying*>(npc) != nullptr;
        // Holds both ways: a type marked as flying must get the flying body, and no other type
        // may.
        EXPECT_EQ(flying, eng::text(entry.as_dict(), "monster_class") == "flying");

        const Capsule cap = capsule_of(*npc);
        ASSERT_GT(cap.height, 0.0f);
        // The height is the total one, so half of it below the centre is the lowest point: a
        // centre of 1.0 and a height of 2.0 put the bottom at 0.
        const float bottom = cap.centre - cap.height / 2.0f;
        // Flyers carry their capsule up with their model; every other body stands on it.
        if (flying) {
            EXPECT_GE(bottom, -0.05f);
        } else {
            EXPECT_NEAR(bottom, 0.0f, 0.06f);
        }

        for (const char* anim : {"idle", "attack-melee-right", "die"})
            EXPECT_FALSE(npc->_resolve_anim(anim).empty()) << anim;
        ASSERT_TRUE(npc->_hp_label.get());
        EXPECT_EQ(npc->_hp_label->text, std::to_string(game::ui_widgets::hp_display(npc->hp())));
        EXPECT_NEAR(label_y(npc->_hp_label), npc->_label_base() + Npc::LABEL_LIFT, 1e-5);
        // From here on the order of the stack is checked: name lowest, then hit points, then
        // shield.
        EXPECT_GT(label_y(npc->_hp_label), label_y(npc->_name_label));
        EXPECT_GT(label_y(npc->_shield_label), label_y(npc->_hp_label));
        EXPECT_NEAR(label_y(npc->_bubble_label) - label_y(npc->_stun_label), 0.3f, 1e-5);
        // Gear may hang below the feet (a bow in a blob's hand); the body's own model may not.
        npc->clear_all_equipment();
        step();
        // Hidden parts (a status sphere kept for a fight) are no part of what stands.
        EXPECT_GE(eng::model_bounds(npc, eng::BoundsOf::VisibleMeshes).position.y, -0.25f)
            << "the model does not sink below the feet";
        EXPECT_GT(npc->_total_mana_regen(), 0.0) << "every character regains mana";
        EXPECT_GT(npc->_total_max_mana(), 0.0);
    }
}

TEST_F(NpcBodies, ABodyThatStartsTellsTheCodexWhereItWasMet) {
    ASSERT_TRUE(spawn_npc("green_blob"));
    EXPECT_TRUE(game::codex_state::registered_scenes("green_blob").empty()) << "a scene without a file has no id";

    tree.change_scene_to_node(std::make_unique<eng::Node3D>("Meadow"), "scenes/Meadow");
    step();
    // The change of scene replaced the one the fixture was pointing at, so its pointer is taken
    // again before anything more is spawned.
    scene = tree.current_scene();
    ASSERT_TRUE(spawn_npc("green_blob"));
    // One entry only: the earlier meeting, in the scene without a file, has left nothing behind.
    EXPECT_EQ(game::codex_state::registered_scenes("green_blob"), (eng::Array{"Meadow"}));
    ASSERT_TRUE(spawn_npc("hunter", {3, 0, 0}));
    EXPECT_TRUE(game::codex_state::registered_scenes("hunter").empty()) << "the codex leaves the named characters out";
}

TEST_F(NpcBodies, APlainBodyIsSizedByItsModelScale) {
    // Replaces the shipped table with two bare types. The brute names no settings at all, so it
    // shows what the defaults give.
    use_types(R"({"guard": {"aggressive": false}, "brute": {}})");
    Npc* npc = spawn_npc("guard");
    ASSERT_TRUE(npc);
    EXPECT_DOUBLE_EQ(npc->model_scale, 2.0);
    // At a model scale of 2 the capsule is 0.7 in radius and 2.0 high, so its centre must sit at
    // 1.0 for the bottom to touch the ground.
    const Capsule cap = capsule_of(*npc);
    EXPECT_NEAR(cap.radius, 0.7f, 1e-5);
    EXPECT_NEAR(cap.height, 2.0f, 1e-5);
    EXPECT_NEAR(cap.centre - cap.height / 2, 0.0f, 1e-5);
    EXPECT_NEAR(npc->reach_radius(), 0.7, 1e-6);
    // The hit point label stands LABEL_LIFT above this base, hence 1.8 here and 2.0 on the next
    // line.
    EXPECT_NEAR(npc->_label_base(), 1.8, 1e-9);
    EXPECT_NEAR(label_y(npc->_hp_label), 2.0f, 1e-5);
    EXPECT_EQ(bone_of(npc->_attach_right), "arm-right");
    EXPECT_EQ(bone_of(npc->_attach_head), "head");

    // These labels exist from the start but stay hidden until there is something to show.
    for (auto* hidden : {npc->_shield_label.get(), npc->_stun_label.get(), npc->_bubble_label.get()}) {
        ASSERT_TRUE(hidden);
        EXPECT_FALSE(hidden->is_visible()) << hidden->name();
    }
    EXPECT_FALSE(npc->_mana_shield_icon->is_visible());
    EXPECT_FALSE(npc->_taiji_icon->is_visible());
    EXPECT_GT(npc->_bubble_label->font_size, npc->_name_label->font_size);
    EXPECT_NEAR(npc->_bubble_label->scale().x, 1.0f, 1e-6);

    // Name colours: the calm guard is green until it hunts, the brute is always red.
    EXPECT_EQ(npc->_name_label->modulate, Npc::NAME_CALM_COLOR);
    Npc* brute = spawn_npc("brute", {4, 0, 0});
    EXPECT_EQ(brute->_name_label->modulate, Npc::NAME_HOSTILE_COLOR);
    // Target and state are set by hand instead of letting the guard notice someone, so the colour
    // has to be refreshed by hand too.
    npc->_target = brute;
    npc->_state = Npc::S::CHASE;
    npc->_update_name_color();
    EXPECT_EQ(npc->_name_label->modulate, Npc::NAME_HOSTILE_COLOR);
}

TEST_F(NpcBodies, AMonsterIsSizedFromItsModelAndPlaysThePacksClips) {
    Npc* slime = spawn_npc("green_blob");
    auto* monster = dynamic_cast<game::Monster*>(slime);
    ASSERT_TRUE(monster);
    const Capsule cap = capsule_of(*slime);
    // The size is taken from the model, so the test pins a range and not exact numbers.
    EXPECT_GE(cap.radius, 0.1f);
    EXPECT_LE(cap.radius, 1.5f);
    EXPECT_GE(cap.height, 0.3f);
    EXPECT_LE(cap.height, 2.5f);
    // Two radii that are easy to mix up: pushing uses the fixed base radius whatever the model,
    // while reach follows the capsule's real size.
    EXPECT_DOUBLE_EQ(slime->push_radius(), Npc::CAPSULE_BASE_RADIUS) << "pushing apart keeps the small radius";
    EXPECT_NEAR(slime->reach_radius(), cap.radius, 1e-6) << "reach is measured to the capsule itself";
    EXPECT_GT(slime->_label_base(), cap.height / 2.0f);

    ASSERT_TRUE(slime->_skeleton.get());
    // find_bone() gives a negative index for a bone the skeleton lacks, so this also fails when
    // the point hangs on no bone.
    EXPECT_GE(slime->_skeleton->find_bone(bone_of(slime->_attach_right)), 0) << "the weapon falls back to a bone it has";
    EXPECT_EQ(bone_of(slime->_attach_head), "Head");
    EXPECT_EQ(bone_of(slime->_attach_left), bone_of(slime->_attach_right)) << "both hands share one bone";

    // The pack's clips carry a prefix, as in "CharacterArmature|Bite_Front", so only the
    // lower-case tail is compared.
    EXPECT_EQ(game::Monster::_anim_tail(slime->_resolve_anim("idle")), "idle");
    EXPECT_EQ(game::Monster::_anim_tail(slime->_resolve_anim("attack-melee-right")), "bite_front");
    // A shooting pose ends up on the same bite as a melee attack.
    EXPECT_EQ(game::Monster::_anim_tail(slime->_resolve_anim("holding-left-shoot")), "bite_front");
    EXPECT_EQ(game::Monster::_anim_tail(slime->_resolve_anim("die")), "death");
    EXPECT_TRUE(slime->_resolve_anim("dance-wildly").empty()) << "a name without an alias plays nothing";
    EXPECT_TRUE(slime->_anim->get_animation(slime->_resolve_anim("idle"))->loop);
    EXPECT_EQ(slime->_anim->current_animation(), slime->_resolve_anim("idle")) << "it starts idling";

    // The attack clip's end frees the attack lock; the hit clip's too, any other does not.
    for (const char* clip : {"CharacterArmature|Bite_Front", "CharacterArmature|HitRecieve"}) {
        // Set again on each pass, because the clip before has just cleared both the lock and the
        // current animation.
        slime->_attacking = true;
        slime->_current_anim = "attack-melee-right";
        slime->_on_anim_finished(clip);
        EXPECT_FALSE(slime->_attacking) << clip;
        EXPECT_TRUE(slime->_current_anim.empty()) << clip;
    }
    slime->_attacking = true;
    slime->_on_anim_finished("CharacterArmature|Walk");
    EXPECT_TRUE(slime->_attacking);
}

TEST_F(NpcBodies, AFlyerHoversAboveItsFeetAndBobs) {
    add_ground();
    Npc* demon = spawn_npc("demon");
    auto* flyer = dynamic_cast<game::MonsterFlying*>(demon);
    ASSERT_TRUE(flyer);
    EXPECT_GT(flyer->model_y, 0.0f);
    EXPECT_EQ(game::Monster::_anim_tail(demon->_resolve_anim("idle")), "flying_idle");
    EXPECT_EQ(game::Monster::_anim_tail(demon->_resolve_anim("attack-melee-left")), "headbutt");
    EXPECT_GE(eng::model_bounds(demon, eng::BoundsOf::VisibleMeshes).position.y, -0.05f);
    EXPECT_TRUE(demon->_ignores_floor_gap());

    float low = 1e9f, high = -1e9f;
    // Follows the model, not the body, for 60 frames. The run has to reach both ends of the bob:
    // their gap is twice the amplitude and their middle is the resting height.
    for (int i = 0; i < 60; ++i) {
        step();
        low = std::min(low, demon->_model->position().y);
        high = std::max(high, demon->_model->position().y);
    }
    EXPECT_NEAR(high - low, 2 * game::MonsterFlying::HOVER_AMPLITUDE, 0.02);
    EXPECT_NEAR((high + low) / 2, flyer->model_y, 0.02);
}

TEST_F(NpcBodies, HumanoidsHoldAThingInEachHandAndBossesWearGold) {
    for (const char* id : {"orc", "orc_boss"}) {
        SCOPED_TRACE(id);
        // The place grows with the number of children in the scene, so the second body does not
        // land on the first.
        Npc* npc = spawn_npc(id, {float(scene->child_count()) * 5.0f, 0, 0});
        ASSERT_TRUE(dynamic_cast<game::MonsterHumanoid*>(npc));
        EXPECT_EQ(bone_of(npc->_attach_right), "Thumb1.R");
        EXPECT_EQ(bone_of(npc->_attach_left), "Thumb1.L");
    }
    Npc* boss = spawn_npc("orc_boss", {20, 0, 0});
    ASSERT_TRUE(dynamic_cast<game::MonsterBoss*>(boss));
    // A boss changes the size of its name and its hints, but keeps the ordinary sizes for hit
    // points and speech.
    EXPECT_EQ(boss->_name_label->font_size, game::MonsterBoss::BOSS_NAME_FONT_SIZE);
    EXPECT_EQ(boss->_name_label->modulate, game::MonsterBoss::BOSS_NAME_COLOR);
    EXPECT_EQ(boss->_stun_label->font_size, game::MonsterBoss::BOSS_HINT_FONT_SIZE);
    EXPECT_EQ(boss->_hp_label->font_size, Npc::HP_FONT_SIZE);
    EXPECT_EQ(boss->_bubble_label->font_size, Npc::BUBBLE_FONT_SIZE) << "a boss speaks as loud as anyone";
    // Idle and not aggressive is the state in which a plain body's name turns green, so it is the
    // case that would show a boss losing its gold.
    boss->_state = Npc::S::IDLE;
    boss->is_aggressive = false;
    boss->_update_name_color();
    EXPECT_EQ(boss->_name_label->modulate, game::MonsterBoss::BOSS_NAME_COLOR) << "always gold";
}

TEST_F(NpcBodies, ASmallerBossFormHasAProportionallySmallerCapsuleAndLowerLabels) {
    // Builds the boss by hand because the scale must be set between two steps: after the type
    // config, which could overwrite it, and before the body enters the scene and is sized.
    auto make = [&](double scale, float x) {
        auto boss = std::make_unique<game::MonsterBoss>();
        boss->apply_type_config("orc_boss");
        boss->model_scale = scale;
        auto* placed = scene->add_child(std::move(boss));
        placed->set_global_position({x, 0, 0});
        return placed;
    };
    game::MonsterBoss* big = make(1.6, 0);
    game::MonsterBoss* small = make(0.8, 10);
    // Half the scale should give half the radius. The tolerances leave room for sizes measured
    // from a model.
    EXPECT_NEAR(small->_cap_radius / big->_cap_radius, 0.5, 0.05);
    EXPECT_LT(small->_cap_top_y, 0.75 * big->_cap_top_y);
    EXPECT_NEAR(small->_cap_center_y, big->_cap_center_y * 0.5, 0.1);
    EXPECT_LT(small->_label_base(), big->_label_base());

    // The shield sphere follows the capsule.
    small->_apply_shield(10);
    ASSERT_TRUE(small->_shield_visual.get());
    EXPECT_NEAR(small->_shield_visual->position().y, small->_cap_center_y, 1e-5);
    auto* sphere = dynamic_cast<eng::SphereMesh*>(small->_shield_visual->mesh.get());
    ASSERT_TRUE(sphere);
    // The sphere is 1.9 times the capsule's radius but never under 0.4: a radius of 0.3 gives
    // 0.57, while 0.2 would give 0.38 and is raised to 0.4.
    EXPECT_NEAR(sphere->radius(), std::max(small->_cap_radius * 1.9, 0.4), 1e-5);
    // A little taller than a true ball, whose height would be 2 radii: at a radius of 0.4 it is
    // 0.88 high, not 0.8.
    EXPECT_NEAR(sphere->height(), sphere->radius() * 2.2f, 1e-4);
}

TEST_F(NpcBodies, TheChickPlaysItsOwnAttackClipAndAPlainBodyWithoutOneStillStrikes) {
    add_ground();
    auto* player = add_player(0, 1.2f);
    Npc* chick = spawn_npc("exp_chick", {0, 0, 0}, player);
    ASSERT_TRUE(dynamic_cast<game::ExpChick*>(chick));
    EXPECT_EQ(chick->_resolve_anim("attack-melee-right"), "eat");
    chick->_target = player;
    chick->_do_attack();
    EXPECT_TRUE(chick->_attacking);
    EXPECT_EQ(chick->_anim->current_animation(), "eat");
    // The clip is 0.7 s long; the lock would time out only at 0.8 s and the next attack
    // wait for the 1 s cooldown.
    step(45);
    EXPECT_FALSE(chick->_attacking) << "the eat clip's end frees the lock";
    EXPECT_NE(chick->_current_anim, "attack-melee-right");

    // The same chick on the plain body has no attack clip: the lock times out at 0.8 s.
    auto plain = std::make_unique<Npc>();
    plain->apply_type_config("exp_chick");
    Npc* body = scene->add_child(std::move(plain));
    body->set_global_position({0, 0, -1.2f});
    body->set_player(player);
    const double before = player->hp();
    body->_target = player;
    body->_do_attack();
    // No frame runs between the attack and this check, so the damage has to land within the call
    // itself.
    EXPECT_LT(player->hp(), before) << "the hit lands without an animation";
    // The timeout in frames, 48 for 0.8 seconds, plus two so that rounding down cannot end the
    // wait too early.
    step(int(Npc::ATTACK_ACTION_TIMEOUT * 60) + 2);
    EXPECT_FALSE(body->_attacking);
}

TEST_F(NpcBodies, TheGhostHangsItsAttachmentPointsOnItsModel) {
    auto ghost = std::make_unique<game::GhostNpc>();
    ghost->apply_type_config("ghost_wizard");
    game::GhostNpc* placed = scene->add_child(std::move(ghost));
    for (const auto* point : {&placed->_attach_right, &placed->_attach_left, &placed->_attach_head, &placed->_attach_torso,
                              &placed->_attach_neck}) {
        ASSERT_TRUE(point->get());
        // Being below the model, the points move along with it; hung on the body, they would stay
        // behind whenever the model shifts.
        EXPECT_TRUE(placed->_model->is_ancestor_of(point->get())) << point->get()->name();
    }
    // These are positions relative to the point's parent, so they hold wherever the ghost stands.
    EXPECT_NEAR(placed->_attach_head->position().y, Npc::GHOST_HEAD_Y, 1e-6);
    EXPECT_NEAR(placed->_attach_neck->position().y, Npc::GHOST_NECK_Y, 1e-6);
    EXPECT_NEAR(placed->_attach_left->position().x, -0.13f, 1e-6);
}

}  // namespace
