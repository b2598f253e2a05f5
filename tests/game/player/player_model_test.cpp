// The hero's model and what hangs on it: the catalogue's default, the five attachment
// points, gear models replacing each other, the mirrored left glove, the enhancement glow,
// animations by logical name, and a body whose model does not load.

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/render/animation.h"
#include "game/base/character_catalog.h"
#include "game/items/forge_system.h"
#include "support/player_fixture.h"

namespace {

using game::Player;

// Looks at the models through the attachment points. A replaced model stays a child until the
// frame ends, so the tests call step() before they count. mounted() leaves out children queued for
// deletion, and gives null for a child that is not a Node3D.
class PlayerModel : public testing_support::PlayerTest {
protected:
    /// The models hanging on an attachment point that are not on their way out.
    static std::vector<eng::Node3D*> mounted(eng::Node* point) {
        std::vector<eng::Node3D*> out;
        for (eng::Node* c : point->children())
            if (!c->is_queued_for_deletion()) out.push_back(dynamic_cast<eng::Node3D*>(c));
        return out;
    }
    // The glow is a node of a fixed name somewhere below the model, so the whole subtree is
    // searched.
    static bool has_glow(eng::Node* model) {
        return model->find_child(game::forge_system::GLOW_SHELL_NAME, true) != nullptr;
    }
};

TEST_F(PlayerModel, ABodyWithoutAHeroShowsTheCataloguesFirstModelAtTwiceItsSize) {
    Player* p = spawn();
    ASSERT_TRUE(p->_model);
    EXPECT_EQ(p->_model->scene_file_path, game::character_catalog::default_model_path());
    EXPECT_EQ(p->_model->scale(), glm::vec3(2.0f));
    ASSERT_TRUE(p->_skeleton);
    // The animation player may sit under the skeleton or elsewhere in the model; either place is
    // accepted.
    EXPECT_TRUE(p->_skeleton->is_ancestor_of(p->_anim.get()) || p->_model->is_ancestor_of(p->_anim.get()));
}

TEST_F(PlayerModel, FiveAttachmentPointsFollowTheirBonesOnTheSkeleton) {
    Player* p = spawn("female_a");
    // Head and neck are two points on the same bone, so a hat and a necklace can be worn together
    // without one replacing the other.
    const std::vector<std::tuple<eng::BoneAttachment3D*, const char*, const char*>> points = {
        {p->_attach_right.get(), "AttachRight", "arm-right"}, {p->_attach_left.get(), "AttachLeft", "arm-left"},
        {p->_attach_head.get(), "AttachHead", "head"},        {p->_attach_torso.get(), "AttachTorso", "torso"},
        {p->_attach_neck.get(), "AttachNeck", "head"},
    };
    for (const auto& [point, name, bone] : points) {
        ASSERT_NE(point, nullptr) << name;
        EXPECT_EQ(point->name(), name);
        EXPECT_EQ(point->bone_name, bone);
        EXPECT_EQ(point->parent(), p->_skeleton.get());
        // A negative index would mean that the skeleton has no bone of this name and the point had
        // nothing to follow.
        EXPECT_GE(p->_skeleton->find_bone(bone), 0) << bone;
    }
}

TEST_F(PlayerModel, AHatReplacesTheHatAtItsOwnMountAndTheOldOneGoesAtTheFrameEnd) {
    Player* p = spawn("male_a");
    // The type in the stats picks the model and its mount, so it is set before the call that
    // builds the model.
    p->equip_hat_stats = eng::Dict{{"type", "helmet_golden"}};
    p->_equip_hat_model();
    step();
    std::vector<eng::Node3D*> hats = mounted(p->_attach_head.get());
    ASSERT_EQ(hats.size(), 1u);
    EXPECT_EQ(hats[0]->position(), glm::vec3(0.005f, 0.4f, 0.0f));
    EXPECT_EQ(hats[0]->scale(), glm::vec3(0.01f, 0.008f, 0.009f));

    p->equip_hat_stats = eng::Dict{{"type", "hat"}};
    p->_equip_hat_model();
    EXPECT_EQ(p->_attach_head->child_count(), 2);  // both until the frame ends
    step();
    hats = mounted(p->_attach_head.get());
    ASSERT_EQ(hats.size(), 1u);
    // mounted() would also hide a hat that is merely queued; the plain child count shows that the
    // old one is really gone.
    EXPECT_EQ(p->_attach_head->child_count(), 1);
    // The plain hat has its own size, so nothing of the golden helmet's uneven scale carries over.
    EXPECT_EQ(hats[0]->scale(), glm::vec3(0.2f));

    // Armour and the accessory keep to their own points; boots have no model.
    p->equip_armor_stats = eng::Dict{{"type", "armor_golden"}};
    p->_equip_armor_model();
    p->equip_accessory_stats = eng::Dict{{"type", "necklace"}};
    p->_equip_accessory_model();
    step();
    EXPECT_EQ(mounted(p->_attach_torso.get()).size(), 1u);
    EXPECT_EQ(mounted(p->_attach_neck.get()).size(), 1u);
    p->_unequip_hat_model();
    p->_unequip_armor_model();
    step();
    EXPECT_TRUE(mounted(p->_attach_head.get()).empty());
    EXPECT_TRUE(mounted(p->_attach_torso.get()).empty());
}

TEST_F(PlayerModel, TheLeftGloveIsTheRightOneMirroredAndAnEmptyTypeLeavesTheHandEmpty) {
    Player* p = spawn("female_d");
    p->_equip_weapon("right", "glove");
    p->_equip_weapon("left", "glove");
    step();
    const std::vector<eng::Node3D*> right = mounted(p->_attach_right.get());
    const std::vector<eng::Node3D*> left = mounted(p->_attach_left.get());
    ASSERT_EQ(right.size(), 1u);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(right[0]->scale(), glm::vec3(0.3f));
    // Flipping one axis makes the product of the diagonal negative: -0.3 * 0.3 * 0.3 is about
    // -0.027. Flipping two would make it positive again.
    EXPECT_LT(left[0]->basis()[0].x * left[0]->basis()[1].y * left[0]->basis()[2].z, 0.0f);  // mirrored in x
    // The length of the axis ignores the sign, so the glove is mirrored but keeps the size of the
    // right one.
    EXPECT_NEAR(glm::length(left[0]->basis()[0]), 0.3f, 1e-5f);

    p->_equip_weapon("left", "");
    step();
    EXPECT_TRUE(mounted(p->_attach_left.get()).empty());
}

TEST_F(PlayerModel, WeaponsGlowFromEnhancementSevenAndWornPiecesNever) {
    Player* p = spawn("male_a");
    // 6 and 7 stand on either side of the threshold. Each round puts a new sword on the same body,
    // so the glow must also follow the replacement.
    const std::vector<std::pair<int64_t, bool>> levels = {{0, false}, {6, false}, {7, true}, {19, true}};
    for (const auto& [enh, glows] : levels) {
        SCOPED_TRACE(enh);
        p->equip_right = Player::W::SWORD;
        // _equip_weapon is given just the hand and the type, so the enhancement has to be in the
        // hand's stats before the call.
        p->equip_right_stats = eng::Dict{{"type", "sword"}, {"enh", enh}};
        p->_equip_weapon("right", "sword");
        step();
        const std::vector<eng::Node3D*> sword = mounted(p->_attach_right.get());
        ASSERT_EQ(sword.size(), 1u);
        EXPECT_EQ(has_glow(sword[0]), glows);
    }
    // 12 is well above the weapon threshold, so a missing glow comes from the kind of piece and
    // not from its level.
    p->equip_hat_stats = eng::Dict{{"type", "hat"}, {"enh", 12}};
    p->_equip_hat_model();
    step();
    ASSERT_EQ(mounted(p->_attach_head.get()).size(), 1u);
    EXPECT_FALSE(has_glow(mounted(p->_attach_head.get())[0]));
}

TEST_F(PlayerModel, TakingAHandItemOutGivesItsRecordAndLeavesTheHandEmpty) {
    Player* p = spawn("male_b");
    // An empty hand gives an empty record, which lets a caller tell that there is nothing to put
    // back.
    EXPECT_TRUE(p->_unequip_to_dict("left").empty());
    EXPECT_EQ(p->equip_left, Player::W::NONE);

    p->equip_left = Player::W::ARROWS;
    p->equip_left_stats = eng::Dict{{"type", "arrows"}};
    p->equip_left_count = 37;
    p->_equip_weapon("left", "arrows");
    step();
    const eng::Dict taken = p->_unequip_to_dict("left");
    EXPECT_EQ(eng::text(taken, "type"), "arrows");
    EXPECT_EQ(eng::whole(taken, "count"), 37);
    EXPECT_EQ(eng::text(eng::dict_of(taken, "stats"), "type"), "arrows");
    EXPECT_EQ(p->equip_left, Player::W::NONE);
    EXPECT_TRUE(p->equip_left_stats.empty());
    // The count of an empty hand is 1, not 0.
    EXPECT_EQ(p->equip_left_count, 1);
    // The hand's data is cleared at once, but the model leaves only when the frame ends.
    step();
    EXPECT_TRUE(mounted(p->_attach_left.get()).empty());
}

TEST_F(PlayerModel, AnimationsPlayByLogicalNameFromAnyLibraryAndARunningOneIsNotRestarted) {
    Player* p = spawn("male_a");
    p->_play("walk");
    EXPECT_EQ(p->_anim->current_animation(), "walk");
    p->_anim->advance(0.3);
    p->_play("walk");
    // A restart would put the position back to 0; it is still at the 0.3 s reached before the
    // second call.
    EXPECT_NEAR(p->_anim->current_animation_position(), 0.3f, 1e-4f);
    // An unknown name is ignored, so the body stays in the animation it had.
    p->_play("no-such-clip");
    EXPECT_EQ(p->_current_anim, "walk");

    // An attack ends the attacking state when its clip finishes; "die" changes nothing.
    p->_attacking = true;
    p->_play("attack-melee-right");
    p->_on_anim_finished("die");
    EXPECT_TRUE(p->_attacking);
    // The clip's name is compared without regard to case.
    p->_on_anim_finished("Attack-Melee-Right");
    EXPECT_FALSE(p->_attacking);
    // _play skips the animation it believes is running, so this name must be cleared or the same
    // swing could not start twice in a row.
    EXPECT_EQ(p->_current_anim, "");
    p->_play("attack-melee-right");
    EXPECT_EQ(p->_anim->current_animation(), "attack-melee-right");  // the same swing plays again

    // A model whose clips sit in a named library.
    auto* player = p->make_child<eng::AnimationPlayer>("LibraryPlayer");
    auto lib = std::make_shared<eng::AnimationLibrary>();
    for (const char* name : {"idle", "walk"}) {
        auto clip = std::make_shared<eng::Animation>();
        clip->name = name;
        lib->add_animation(name, clip);
    }
    player->add_animation_library("hero", lib);
    p->_anim = player;
    // The remembered name belongs to the old animation player and is dropped with it.
    p->_current_anim.clear();
    // A clip in a named library resolves to "library/clip", while those of the model above play
    // under their bare name. An unknown clip resolves to an empty text.
    EXPECT_EQ(p->_resolve_anim("idle"), "hero/idle");
    EXPECT_EQ(p->_resolve_anim("die"), "");
    p->_set_looped({"idle"});
    EXPECT_TRUE(lib->get_animation("idle")->loop);
    EXPECT_FALSE(lib->get_animation("walk")->loop);
    p->_play("idle");
    EXPECT_EQ(player->current_animation(), "hero/idle");
    // The player reports the full name, but the body remembers the logical one, because later
    // calls to _play are compared with that.
    EXPECT_EQ(p->_current_anim, "idle");
}

TEST_F(PlayerModel, AModelThatDoesNotLoadLeavesABodyThatStillWalks) {
    eng::set_stand_ins_enabled(false);
    eng::log::Capture log;
    auto body = std::make_unique<Player>();
    body->_model_path = "asserts/models/nowhere/hero.glb";
    Player* p = world->add_child(std::move(body));
    eng::set_stand_ins_enabled(true);
    EXPECT_TRUE(log.contains("无法加载角色模型: asserts/models/nowhere/hero.glb", eng::log::Level::Error));
    EXPECT_FALSE(p->_model);
    EXPECT_FALSE(p->_anim);
    EXPECT_FALSE(p->_attach_right);
    EXPECT_EQ(p->facing_yaw(), 0.0);
    // The facing is kept on the model, so without one the call has no effect and the angle stays
    // at 0.
    p->set_facing_yaw(1.0);
    EXPECT_EQ(p->facing_yaw(), 0.0);

    p->equip_hat_stats = eng::Dict{{"type", "hat"}};
    // Without attachment points the equip calls give a warning and return, so a missing model does
    // not stop the game.
    p->_equip_hat_model();
    p->_equip_weapon("right", "sword");
    EXPECT_TRUE(log.contains("无法挂载帽子：头部挂点为空", eng::log::Level::Warning));
    EXPECT_TRUE(log.contains("无法挂载武器：手骨挂点为空 (hand=right)", eng::log::Level::Warning));

    // Movement works on the body itself and needs neither a model nor animations.
    p->touch_move = {1, 0};
    step();
    EXPECT_GT(p->global_position().x, 0.0f);
}

}  // namespace
