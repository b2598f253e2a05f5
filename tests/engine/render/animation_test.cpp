#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/core/scene_tree.h"
#include "engine/render/aabb.h"
#include "engine/render/animation_player.h"
#include "engine/render/camera_view.h"
#include "engine/render/cpu_particles3d.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/model_data.h"
#include "engine/render/model_instance.h"
#include "engine/render/renderer.h"
#include "engine/render/skeleton3d.h"
#include "engine/render/stand_in_models.h"

namespace {

// Used both to instantiate a hero and to compare bone scales. The instantiated model must report
// this exact text as its scene_file_path.
constexpr const char* HERO = "kenney_mini-characters/Models/GLB format/character-male-a.glb";

TEST(AnimationPlayer, PlaysLoopsAndReportsTheEndOfAClipByName) {
    eng::SceneTree tree;
    auto* root = tree.root()->make_child<eng::Node3D>("Root");
    auto* target = root->make_child<eng::Node3D>("Box");
    auto* player = root->make_child<eng::AnimationPlayer>();
    auto lib = std::make_shared<eng::AnimationLibrary>();
    auto slide = std::make_shared<eng::Animation>();
    slide->length = 1.0f;
    // The track finds its node by name; Box is a sibling of the player under Root.
    auto& tr = slide->add_track(eng::AnimationTrack::Kind::Position, "Box");
    tr.times = {0.0f, 1.0f};
    // Two keys one second apart, so x is twice the clip time in seconds. The positions expected
    // below follow from that.
    tr.vectors = {{0, 0, 0}, {2, 0, 0}};
    lib->add_animation("slide", slide);
    // A copy of the clip, so switching on looping here leaves "slide" a clip that ends.
    auto spin = std::make_shared<eng::Animation>(*slide);
    spin->loop = true;
    auto named = std::make_shared<eng::AnimationLibrary>();
    named->add_animation("spin", spin);
    // A library with an empty name lists its clips bare, while the other puts its own name and a
    // slash in front. That is why "spin" alone is not found.
    player->add_animation_library("", lib);
    player->add_animation_library("moves", named);

    EXPECT_EQ(player->get_animation_list(), (std::vector<std::string>{"slide", "moves/spin"}));
    EXPECT_TRUE(player->has_animation("moves/spin"));
    EXPECT_FALSE(player->has_animation("spin"));

    std::vector<std::string> finished;
    // The name arrives as a view, so a string copy is stored to be read after the signal has
    // returned.
    player->animation_finished.connect([&](std::string_view name) { finished.emplace_back(name); });
    player->play("slide");
    player->advance(0.5);
    EXPECT_NEAR(target->position().x, 1.0f, 1e-4f);
    // Brings the time to 1.25, past the length of 1. The position stays at the last key, the end
    // is reported once and playing stops, but the clip remains the assigned one.
    player->advance(0.75);
    EXPECT_NEAR(target->position().x, 2.0f, 1e-4f);
    EXPECT_EQ(finished, std::vector<std::string>{"slide"});
    EXPECT_FALSE(player->is_playing());
    EXPECT_EQ(player->assigned_animation(), "slide");

    player->play("moves/spin");
    // The loop wraps 1.25 back to 0.25, which gives x 0.5.
    player->advance(1.25);
    EXPECT_TRUE(player->is_playing()) << "a looping clip never finishes";
    EXPECT_NEAR(target->position().x, 0.5f, 1e-4f);
    EXPECT_EQ(finished.size(), 1u);

    player->play("no such clip");
    EXPECT_EQ(player->current_animation(), "moves/spin") << "an unknown name changes nothing";
}

TEST(StandInModels, AHeroHasTheBonesAndClipsTheGamePlays) {
    auto model = eng::instantiate_model_file(HERO);
    ASSERT_TRUE(model);
    eng::Skeleton3D* skel = eng::find_skeleton(model.get());
    ASSERT_TRUE(skel);
    // find_bone gives an index, and a negative number for a name the skeleton lacks, so bone 0
    // counts as found.
    for (const char* bone : {"arm-right", "arm-left", "head", "torso"}) EXPECT_GE(skel->find_bone(bone), 0) << bone;
    eng::AnimationPlayer* player = eng::find_animation_player(model.get());
    ASSERT_TRUE(player);
    for (const char* clip : {"idle", "walk", "run", "die", "attack-melee-right", "attack-melee-left", "attack-melee-both",
                             "holding-right-shoot", "holding-left-shoot"})
        EXPECT_TRUE(player->has_animation(clip)) << clip;
    EXPECT_EQ(model->scene_file_path, HERO);

    // A part carried by the right arm moves when the arm is raised.
    eng::Node* hand = model->find_child("HandR");
    ASSERT_TRUE(hand);
    // Taken as a value before the clip plays, so the later pose cannot change it.
    glm::vec3 before = static_cast<eng::Node3D*>(hand)->global_position();
    player->play("holding-right-shoot");
    // The model never joins a tree, so the clip moves only through this call.
    player->advance(0.2);
    glm::vec3 after = static_cast<eng::Node3D*>(hand)->global_position();
    EXPECT_GT(after.z - before.z, 0.1f) << "aiming lifts the hand forward (+z)";

    // The box's position is its low corner, so position.y is the height of the model's underside
    // and size.y its full height.
    eng::Aabb box = eng::model_bounds(model.get());
    EXPECT_NEAR(box.position.y, 0.0f, 0.03f) << "stands on its origin";
    EXPECT_GT(box.size.y, 0.5f);
}

TEST(StandInModels, ThePathChoosesTheKind) {
    struct Case {
        const char* path;
        eng::StandInKind kind;
    };
    // Only the path's text decides, and several cases settle which word wins. A "gravestone" is a
    // grave and not a rock, "rune_stone" is a gem while "stones" are rocks, and
    // "soul_crystal_lamp" is a lantern while "lamp_post" is a prop. Folder and prefix count too:
    // "character-orc" is a hero, but "Orc_Boss" under monsters is not. A new keyword must keep all
    // of these apart.
    const Case cases[] = {
        {"kenney_mini-dungeon/Models/GLB format/character-orc.glb", eng::StandInKind::Hero},
        {"monsters/Slime.glb", eng::StandInKind::MonsterBlob},
        {"monsters/Bat.glb", eng::StandInKind::MonsterFlying},
        {"monsters/Orc_Boss.glb", eng::StandInKind::MonsterHumanoid},
        {"kenney_mini-forest/Models/GLB format/tree-autumn-tall.glb", eng::StandInKind::Tree},
        {"kenney_mini-forest/Models/GLB format/rocks-high.glb", eng::StandInKind::Rock},
        {"graveyard/Models/GLB format/gravestone-bevel.glb", eng::StandInKind::Grave},
        {"town/house.glb", eng::StandInKind::House},
        {"forest/signpost-single.glb", eng::StandInKind::Signpost},
        {"cave/wall.glb", eng::StandInKind::Wall},
        {"dungeon/floor.glb", eng::StandInKind::Floor},
        {"weapons/wood_sword.glb", eng::StandInKind::Weapon},
        {"weapons/wood_bow_red.glb", eng::StandInKind::Bow},
        {"armor/helmet_golden.glb", eng::StandInKind::Hat},
        {"armor/cape_pink.glb", eng::StandInKind::Armor},
        {"props/barrel.glb", eng::StandInKind::Prop},
        // What the item catalogue names: each reads as what it is.
        {"asserts/models/items/potion.glb", eng::StandInKind::Potion},
        {"asserts/models/items/skill_book.glb", eng::StandInKind::Book},
        {"asserts/models/items/egg.glb", eng::StandInKind::Egg},
        {"asserts/models/items/scroll.glb", eng::StandInKind::Scroll},
        {"asserts/models/items/token.glb", eng::StandInKind::Token},
        {"asserts/models/items/backpack.glb", eng::StandInKind::Bag},
        {"asserts/models/items/rune_stone.glb", eng::StandInKind::Gem},
        {"asserts/models/items/socket_stone.glb", eng::StandInKind::Gem},
        {"asserts/models/items/moon_shard.glb", eng::StandInKind::Gem},
        {"asserts/models/items/soul_crystal_lamp.glb", eng::StandInKind::Lantern},
        {"asserts/models/items/trainer_boots.glb", eng::StandInKind::Boots},
        {"asserts/models/items/boots_golden.glb", eng::StandInKind::Boots},
        {"asserts/models/items/armor_golden.glb", eng::StandInKind::Armor},
        {"asserts/models/items/helm.glb", eng::StandInKind::Hat},
        {"asserts/models/town/wall_stone.glb", eng::StandInKind::Wall},
        {"asserts/models/town/gate_stone.glb", eng::StandInKind::Wall},
        {"asserts/models/town/wall_wood.glb", eng::StandInKind::Wall},
        {"asserts/models/town/lord_manor.glb", eng::StandInKind::House},
        {"asserts/models/town/house_large.glb", eng::StandInKind::House},
        {"asserts/models/town/lamp_post.glb", eng::StandInKind::Prop},
        {"kenney_mini-forest/Models/GLB format/stones.glb", eng::StandInKind::Rock},
    };
    for (const Case& c : cases) EXPECT_EQ(eng::stand_in_kind(c.path), c.kind) << c.path;
}

TEST(StandInModels, MonstersUseThePacksBoneNamesAndClipTails) {
    auto slime = eng::build_stand_in("monsters/Slime.glb");
    ASSERT_EQ(slime->skeletons.size(), 1u);
    EXPECT_GE(slime->skeletons[0].find_bone("Body"), 0);
    EXPECT_GE(slime->skeletons[0].find_bone("Head"), 0);
    // Each library is stored as a name and library pair. `at` throws if the model has none, where
    // an index would read past the end.
    const auto& clips = slime->libraries.at(0).second->animation_names();
    // Clips are matched by their tails, so the part before the bar is left open here. The spelling
    // must match letter for letter, as written.
    for (const char* tail : {"|Idle", "|Walk", "|Death", "|Bite_Front", "|HitRecieve"})
        EXPECT_TRUE(std::any_of(clips.begin(), clips.end(), [&](const std::string& n) { return n.ends_with(tail); })) << tail;
    // The name holds both "Demon" and "Boss". Orc_Boss in the test above is a humanoid, so the
    // demon part has to win for this one to get flying clips.
    auto boss = eng::build_stand_in("monsters/Demon_Boss_King.glb");
    auto humanoid = eng::build_stand_in("monsters/Orc.glb");
    EXPECT_GE(humanoid->skeletons[0].find_bone("Thumb1.R"), 0);
    EXPECT_GE(humanoid->skeletons[0].find_bone("Thumb1.L"), 0);
    EXPECT_TRUE(boss->library().has_animation("CharacterArmature|Flying_Idle")) << "a demon flies";
}

TEST(StandInModels, EveryMonsterFamilyGetsAKindItsBodyCanAnimate) {
    // The character table names its monster families' models glb/<family>.glb; flyers
    // need the flying clips, every other family the ground clips.
    using K = eng::StandInKind;
    struct Case {
        const char* family;
        K kind;
    };
    // Several names come close to each other without sharing a kind: "mushnub" is a blob, but
    // "mushroom_king" is a humanoid. Colour prefixes and the "_evolved" ending must not change a
    // family's kind, so "armabee_evolved" flies just as "armabee" does.
    const Case cases[] = {
        {"pigeon", K::MonsterBird},        {"birb", K::MonsterBird},           {"chicken", K::MonsterBird},
        {"green_blob", K::MonsterBlob},    {"pink_blob", K::MonsterBlob},      {"green_spiky_blob", K::MonsterBlob},
        {"mushnub", K::MonsterBlob},       {"mushnub_evolved", K::MonsterBlob}, {"frog", K::MonsterBlob},
        {"fish", K::MonsterBlob},          {"glub", K::MonsterBlob},           {"glub_evolved", K::MonsterBlob},
        {"squidle", K::MonsterBlob},       {"cactoro", K::MonsterBlob},        {"cat", K::MonsterBeast},
        {"bunny", K::MonsterBeast},        {"dino", K::MonsterBeast},          {"alpaking", K::MonsterBeast},
        {"alpaking_evolved", K::MonsterBeast}, {"ghost", K::MonsterFlying},    {"ghost_skull", K::MonsterFlying},
        {"demon", K::MonsterFlying},       {"blue_demon", K::MonsterFlying},   {"armabee", K::MonsterFlying},
        {"armabee_evolved", K::MonsterFlying}, {"hywirl", K::MonsterFlying},   {"dragon", K::MonsterFlying},
        {"dragon_evolved", K::MonsterFlying}, {"orc", K::MonsterHumanoid},     {"orc_raider", K::MonsterHumanoid},
        {"mushroom_king", K::MonsterHumanoid}, {"wizard", K::MonsterHumanoid}, {"ninja", K::MonsterHumanoid},
        {"yeti", K::MonsterHumanoid},      {"tribal", K::MonsterHumanoid},     {"alien", K::MonsterHumanoid},
        {"monkroose", K::MonsterHumanoid}, {"goleling", K::MonsterHumanoid},   {"goleling_evolved", K::MonsterHumanoid},
    };
    for (const Case& c : cases) {
        const std::string path = std::string("glb/") + c.family + ".glb";
        EXPECT_EQ(eng::stand_in_kind(path), c.kind) << path;
    }
    // A path from the cube pets folder is an animal rather than a monster bird, and its clips go
    // by plain names without an armature prefix.
    EXPECT_EQ(eng::stand_in_kind("kenney_cube-pets_1.0/Models/GLB format/animal-chick.glb"), K::Animal);
    auto chick = eng::build_stand_in("kenney_cube-pets_1.0/Models/GLB format/animal-chick.glb");
    for (const char* clip : {"idle", "walk", "eat", "die"}) EXPECT_TRUE(chick->library().has_animation(clip)) << clip;
}

TEST(StandInModels, PetsInTheirOwnFolderAreShapedByNameAndPlayPlainClips) {
    // In their own folder "bee" is a pet, not the flying monster it is elsewhere.
    using K = eng::StandInKind;
    EXPECT_EQ(eng::stand_in_kind("glb/bee.glb"), K::MonsterFlying);
    EXPECT_EQ(eng::stand_in_kind("glb/cat.glb"), K::MonsterBeast);
    struct Case {
        const char* type;
        std::vector<const char*> limbs;  // bones that shape the body
    };
    // The bone lists stand for body plans: four legs with a tail, or two wings. The platformer has
    // arms and two legs, and the slime and the frog have no limbs to check.
    const std::vector<const char*> four = {"leg_fr", "leg_fl", "leg_br", "leg_bl", "tail"}, wings = {"wing_r", "wing_l"};
    const Case cases[] = {
        {"cat", four},   {"dog", four},   {"fox", four},    {"wolf", four},   {"bear", four}, {"pig", four},
        {"rabbit", four}, {"hedgehog", four}, {"turtle", four}, {"bee", wings}, {"owl", wings}, {"slime", {}},
        {"frog", {}},    {"platformer", {"arm_r", "arm_l", "leg_r", "leg_l"}},
    };
    eng::SceneTree tree;
    std::set<std::string> looks;
    for (const Case& c : cases) {
        const std::string path = std::string("asserts/models/pets/") + c.type + ".glb";
        SCOPED_TRACE(path);
        EXPECT_EQ(eng::stand_in_kind(path), K::Animal);
        auto data = eng::build_stand_in(path);
        for (const std::string& clip : data->library().animation_names())
            EXPECT_FALSE(clip.starts_with("CharacterArmature|")) << clip;
        // The tree owns the model from here on, so the raw pointer stays good until the model is
        // queued for freeing and the frame is stepped at the end of the loop.
        auto* model = tree.root()->add_child(eng::instantiate_model(*data));
        eng::Skeleton3D* skel = eng::find_skeleton(model);
        ASSERT_TRUE(skel);
        // Counts the names that begin with "leg": four for a cat, since its tail is left out, two
        // for the platformer and none for a bee. Zero skips the walking check.
        const int legs = int(std::count_if(c.limbs.begin(), c.limbs.end(), [](const char* b) { return std::string(b).starts_with("leg"); }));
        for (const char* bone : c.limbs) EXPECT_GE(skel->find_bone(bone), 0) << bone;
        // One bone stands for each body plan, and a pet must lack those its list does not name. A
        // cat may have no wing_r or arm_r, and a slime none of the three.
        for (const char* bone : {"leg_fr", "wing_r", "arm_r"})
            if (std::find_if(c.limbs.begin(), c.limbs.end(), [&](const char* b) { return std::string(b) == bone; }) == c.limbs.end())
                EXPECT_LT(skel->find_bone(bone), 0) << bone << " on a body without one";
        // Measured before any clip plays, so it gives the resting size. It also goes into the
        // comparison of looks further down, after other poses have been applied.
        const eng::Aabb rest = eng::model_bounds(model);
        EXPECT_NEAR(rest.size.y, 1.4f, 0.3f) << "0.7 m at the pets' model scale";
        EXPECT_GT(rest.position.y, -0.05f) << "nothing below the feet";
        EXPECT_LT(rest.position.y, std::string(c.type) == "bee" ? 0.35f : 0.05f) << "stands on its origin (the bee hovers)";

        eng::AnimationPlayer* player = eng::find_animation_player(model);
        ASSERT_TRUE(player);
        for (const char* clip : {"idle", "walk", "run", "die", "eat", "bite", "hit"}) EXPECT_TRUE(player->has_animation(clip)) << clip;
        // Walking swings the legs of a legged body; dying lays every body down.
        if (legs > 0) {
            const int leg = skel->find_bone(c.limbs[0]);
            player->play("walk");
            // The tree is not stepped between the seek and the measurement, so the skeleton is
            // updated by hand before its bones are read.
            player->seek(player->current_animation_length() * 0.5f);
            skel->update_pose();
            // Column 1 of the basis is the bone's own y axis, and its y part is the cosine of the
            // angle from upright. The limit of 0.3 radians is about 17 degrees. The clamp matters
            // because rounding can push the cosine just past 1, where acos gives NaN.
            const glm::vec3 along = glm::normalize(glm::vec3(skel->get_bone_pose(leg).basis[1]));
            EXPECT_GT(std::acos(std::clamp(along.y, -1.0f, 1.0f)), 0.3f) << "the leg swings";
        }
        player->play("die");
        player->seek(1.0f);
        skel->update_pose();
        // Measured again in the dying pose, after update_pose. Its width is compared with its own
        // height, so the check works for any body size.
        const eng::Aabb dead = eng::model_bounds(model);
        EXPECT_GT(dead.size.x, dead.size.y * 0.8f) << "lies on its side";
        // Every type looks its own: colour and parts differ from the others.
        looks.insert(std::to_string(data->nodes.size()) + "/" + std::to_string(rest.size.x) + "/" + std::to_string(rest.size.z) +
                     "/" + std::to_string(rest.size.y));
        model->queue_free();
        // Ends the frame, so the queued model is gone before the next pet is added.
        tree.step(0.0);
    }
    // There are 14 types, so up to three may repeat a look that is already in the set.
    EXPECT_GE(looks.size(), 11u) << "nearly every pet has a build of its own";
}

TEST(StandInModels, MonsterBonesCarryThePacksHundredfoldScaleAndTheModelKeepsItsSize) {
    eng::SceneTree tree;
    for (const char* path : {"glb/green_blob.glb", "glb/ghost.glb", "glb/orc.glb", "glb/cat.glb", "glb/pigeon.glb"}) {
        SCOPED_TRACE(path);
        auto data = eng::build_stand_in(path);
        auto* model = tree.root()->add_child(eng::instantiate_model(*data));
        eng::Skeleton3D* skel = eng::find_skeleton(model);
        ASSERT_TRUE(skel);
        // The length of a basis column is the scale along that axis, and a rotation does not
        // change it. Every bone is checked in its global pose, so a scale applied twice down the
        // chain would show up at the children.
        for (int b = 0; b < skel->get_bone_count(); ++b)
            EXPECT_NEAR(glm::length(skel->get_bone_global_pose(b).basis[0]), eng::MONSTER_BONE_SCALE, 0.01f)
                << skel->get_bone_name(b);
        const eng::Aabb rest = eng::model_bounds(model);
        // The bones carry the large scale, yet the drawn model must stay between 0.3 and 2 high. A
        // skin that failed to cancel the bone scale would land far outside that range.
        EXPECT_GT(rest.size.y, 0.3f);
        EXPECT_LT(rest.size.y, 2.0f);
        EXPECT_GT(rest.position.y, -0.05f) << "nothing hangs below the feet";

        // Half-way through the idle and walk clips the model keeps its size and place.
        eng::AnimationPlayer* player = eng::find_animation_player(model);
        ASSERT_TRUE(player);
        for (const std::string& clip : player->get_animation_list()) {
            // Only idle and walk clips are held to the resting shape. Others, such as a death, are
            // free to change it.
            if (clip.find("Idle") == std::string::npos && clip.find("Walk") == std::string::npos) continue;
            player->play(clip);
            player->seek(player->current_animation_length() * 0.5f);
            skel->update_pose();
            const eng::Aabb mid = eng::model_bounds(model);
            // The allowance grows with the model: a body 1.2 high at rest may measure from 0.9 to
            // 1.5 half-way through the clip.
            EXPECT_NEAR(mid.size.y, rest.size.y, rest.size.y * 0.25f) << clip;
            EXPECT_NEAR(mid.position.y, rest.position.y, 0.2f) << clip;
        }
        model->queue_free();
        tree.step(0.0);
    }
    // The heroes' skeleton keeps the model's own units.
    auto hero = eng::instantiate_model(*eng::build_stand_in(HERO));
    eng::Skeleton3D* skel = eng::find_skeleton(hero.get());
    ASSERT_TRUE(skel);
    EXPECT_NEAR(glm::length(skel->get_bone_global_pose(0).basis[0]), 1.0f, 0.001f);
}

TEST(ModelLoading, AFileThatIsNotAModelIsReportedNotReplaced) {
    std::string dir = testing::TempDir();
    std::string file = dir + "/broken_model.glb";
    FILE* f = fopen(file.c_str(), "wb");
    ASSERT_TRUE(f);
    fputs("not a model", f);
    // Closed before loading, so the text has left the stream's buffer and is in the file.
    fclose(f);
    std::string error;
    EXPECT_EQ(eng::load_model(file, &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(eng::load_model("", &error), nullptr);
    eng::set_stand_ins_enabled(false);
    EXPECT_EQ(eng::load_model("missing/thing.glb", &error), nullptr);
    eng::set_stand_ins_enabled(true);
    EXPECT_NE(eng::load_model("missing/thing.glb", &error), nullptr);
    // Compares pointers, so the second call must hand out the same object and not an equal copy.
    EXPECT_EQ(eng::load_model("missing/thing.glb"), eng::load_model("missing/thing.glb")) << "loaded once, shared";
    eng::clear_model_cache();
}

namespace {

// A binary glTF file from a JSON text and a data chunk, padded as the format asks.
std::string glb_bytes(std::string json, std::string bin) {
    while (json.size() % 4) json += ' ';
    while (bin.size() % 4) bin += '\0';
    // Both parts already have a multiple of four bytes here, so the sizes written below include
    // the padding. The JSON is filled up with spaces, which a parser skips, and the data with zero
    // bytes.
    std::string out;
    // Copies the number in the machine's own byte order. The format wants little-endian, so the
    // files come out right on a little-endian machine.
    auto put32 = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    out += "glTF";
    put32(2);
    // The whole file's length: 12 bytes of file header, then 8 bytes of chunk header before each
    // of the two parts. With 400 bytes of JSON and 36 of data that is 12 + 8 + 400 + 8 + 36 = 464.
    put32(uint32_t(12 + 8 + json.size() + 8 + bin.size()));
    // Each chunk is its length, its type and then its bytes, in that order. The length leaves out
    // the chunk's own 8-byte header.
    put32(uint32_t(json.size()));
    put32(0x4E4F534A);
    out += json;
    put32(uint32_t(bin.size()));
    put32(0x004E4942);
    out += bin;
    return out;
}

// One triangle and one joint; the cases below break one piece of it.
std::string rigged_triangle_json(const std::string& nodes, const std::string& skins, const std::string& accessor_count,
                                 const std::string& view, const std::string& scene_nodes) {
    // The arguments are pasted in as raw JSON, so a case can give any number or structure, even
    // one that makes no sense. The buffer has no uri, which means its bytes come from the data
    // chunk of the same file. Three points of three 4-byte floats fill its 36 bytes exactly.
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":)" + scene_nodes + R"(}],)" +
           R"("nodes":)" + nodes + R"(,"skins":)" + skins + R"(,)" +
           R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)" +
           R"("accessors":[{"bufferView":)" + view + R"(,"componentType":5126,"count":)" + accessor_count +
           R"(,"type":"VEC3"}],)" + R"("bufferViews":[{"buffer":0,"byteLength":36}],)" +
           R"("buffers":[{"byteLength":36}]})";
}

}  // namespace

TEST(ModelLoading, ABrokenModelFileIsRefusedOrReadSafely) {
    std::string triangle(36, '\0');
    const float corners[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::memcpy(triangle.data(), corners, sizeof corners);
    const std::string good_nodes = R"([{"children":[1,2]},{"name":"hip"},{"mesh":0,"skin":0}])";
    // The joint is file node 1, the "hip" in good_nodes.
    const std::string good_skin = R"([{"joints":[1]}])";
    struct Case {
        const char* what;
        std::string json;
        bool loads;
    };
    // Loops among nodes and joints that name no node refuse the file, while a bad scene root,
    // count or view still gives a model. The huge count is chosen for its overflow: times 12 bytes
    // per point, it wraps in 64 bits to just 8, which would seem to fit in the 36 bytes present.
    // The count of 4000000000 does not wrap and is simply far too large.
    const Case cases[] = {
        {"the sound file", rigged_triangle_json(good_nodes, good_skin, "3", "0", "[0]"), true},
        {"a node that is its own child", rigged_triangle_json(R"([{"children":[0,1,2]},{},{"mesh":0}])", good_skin, "3", "0", "[0]"), false},
        {"two nodes that hold each other", rigged_triangle_json(R"([{"children":[1]},{"children":[0]},{}])", good_skin, "3", "0", "[0]"), false},
        {"a joint that is not a node", rigged_triangle_json(good_nodes, R"([{"joints":[1,99]}])", "3", "0", "[0]"), false},
        {"a negative joint", rigged_triangle_json(good_nodes, R"([{"joints":[-4]}])", "3", "0", "[0]"), false},
        {"a scene root that is not a node", rigged_triangle_json(good_nodes, good_skin, "3", "0", "[0,7,-1]"), true},
        {"a count whose byte range wraps around", rigged_triangle_json(good_nodes, good_skin, "6148914691236517206", "0", "[0]"), true},
        {"a count far past the data", rigged_triangle_json(good_nodes, good_skin, "4000000000", "0", "[0]"), true},
        {"a data view that does not exist", rigged_triangle_json(good_nodes, good_skin, "3", "5", "[0]"), true},
        {"an empty file", "", false},
    };
    const std::string file = testing::TempDir() + "/broken_rig.glb";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before it is loaded. The empty case writes no bytes at all, not even a file
        // header.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << (c.json.empty() ? "" : glb_bytes(c.json, triangle));
        std::string error;
        // Every case uses the same path, so each result has to come from the bytes just written
        // and not from an earlier read.
        auto model = eng::load_gltf(file, &error);
        EXPECT_EQ(model != nullptr, c.loads) << error;
        if (!c.loads) {
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(GltfLoader, ARiggedFileBecomesOneSkeletonWithItsSkinAndNodes) {
    std::string triangle(36, '\0');
    const float corners[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::memcpy(triangle.data(), corners, sizeof corners);
    // A root holding a joint, a rigid part riding on that joint and a skinned mesh.
    const std::string nodes = R"([{"name":"root","children":[1,3]},{"name":"hip","children":[2]},{"name":"charm","mesh":0},
                                 {"name":"body","mesh":0,"skin":0}])";
    const std::string file = testing::TempDir() + "/rig.glb";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << glb_bytes(rigged_triangle_json(nodes, R"([{"joints":[1]}])", "3", "0", "[0]"), triangle);
    std::string error;
    auto model = eng::load_gltf(file, &error);
    ASSERT_TRUE(model) << error;
    // The model is named after the file, without its folder or ending.
    EXPECT_EQ(model->root_name, "rig");

    ASSERT_EQ(model->skeletons.size(), 1u);
    ASSERT_EQ(model->skeletons[0].bones.size(), 1u);
    EXPECT_EQ(model->skeletons[0].bones[0].name, "hip");
    ASSERT_EQ(model->skins.size(), 1u);
    // Skin joints count within the skeleton's bones, not the file's nodes: file node 1 has become
    // bone 0.
    EXPECT_EQ(model->skins[0].joints, std::vector<int>({0}));

    std::vector<std::string> names;
    for (const eng::ModelNode& n : model->nodes) names.push_back(n.name);
    // The hip has become a bone and is no longer in the node list, and a skeleton node has been
    // put in. A mismatch stops the test here, because the lines below pick nodes by index.
    ASSERT_EQ(names, (std::vector<std::string>{"root", "Skeleton3D", "charm", "body"}));
    EXPECT_EQ(model->nodes[1].parent, 0) << "the skeleton sits where its top joint's parent is";
    EXPECT_EQ(model->nodes[1].skeleton, 0);
    EXPECT_EQ(model->nodes[2].parent, 1);
    EXPECT_EQ(model->nodes[2].attach_bone, "hip") << "a rigid part rides on its bone";
    EXPECT_EQ(model->nodes[3].parent, 1) << "a skinned mesh hangs under the skeleton";
    EXPECT_EQ(model->nodes[3].skin, 0);
    ASSERT_TRUE(model->nodes[3].mesh);
    EXPECT_EQ(model->nodes[3].mesh->surface_count(), 1);
}

TEST(CameraView, ProjectingAndCastingAgree) {
    eng::CameraView cam;
    cam.transform = eng::look_at_transform({0, 5, 10}, {0, 0, 0});
    glm::vec2 vp(640, 360);
    glm::vec3 world(1.5f, 0.5f, -2.0f);
    // Goes from the world to a pixel and back to a ray, so the two directions of the camera's
    // maths are checked against each other rather than against fixed numbers.
    glm::vec2 pixel = cam.unproject_position(world, vp);
    glm::vec3 o = cam.project_ray_origin(pixel, vp), d = cam.project_ray_normal(pixel, vp);
    glm::vec3 to = world - o;
    // Both vectors have length one, so the cross product's length is the sine of the angle between
    // them. The allowance of 0.001 is about 0.06 degrees.
    EXPECT_NEAR(glm::length(glm::cross(glm::normalize(to), d)), 0.0f, 1e-3f) << "the ray through the pixel meets the point";
    // The camera looks straight at the origin, which must land in the middle of the 640 pixels
    // across.
    EXPECT_NEAR(cam.unproject_position({0, 0, 0}, vp).x, 320.0f, 0.5f);
    // The camera stands at z 10 and looks towards smaller z, so a point at z 20 is at its back.
    EXPECT_TRUE(cam.is_position_behind({0, 5, 20}));
}

TEST(CPUParticles, AOneShotBurstLivesItsLifetimeAndStops) {
    eng::CPUParticles3D p;
    p.amount = 10;
    p.lifetime = 0.5f;
    p.one_shot = true;
    // At full explosiveness all ten particles start together, so one short step is enough to find
    // every one alive.
    p.explosiveness = 1.0f;
    // Equal limits leave no random speed. With no spread and no gravity either, all particles rise
    // in a straight line and one height fits them all.
    p.initial_velocity_min = p.initial_velocity_max = 2.0f;
    p.direction = {0, 1, 0};
    p.spread = 0.0f;
    p.gravity = {0, 0, 0};
    p.simulate(0.1);
    EXPECT_EQ(p.alive_count(), 10);
    p.simulate(0.2);
    // Column 3 of the matrix is the position. The particles are born in the first step and move
    // from the second on, so the height is 2.0 * 0.2 = 0.4 and not 0.6.
    for (const glm::mat4& m : p.instances_for(glm::mat3(1.0f)).transforms()) EXPECT_NEAR(m[3].y, 0.4f, 0.01f);
    // Adds a full second, well past the lifetime of 0.5. The one-shot burst must neither start
    // again nor leave emitting on.
    for (int i = 0; i < 10; ++i) p.simulate(0.1);
    EXPECT_EQ(p.alive_count(), 0);
    EXPECT_FALSE(p.emitting);
    // Starts a second burst after the first has run out, without setting any of the fields again.
    p.restart();
    p.simulate(0.05);
    EXPECT_EQ(p.alive_count(), 10);
}

}  // namespace

TEST(GltfLoader, AFifoForTheModelOrOneOfItsBuffersIsRefusedAtOnce) {
    // Both used to wait for a writer for ever inside the glTF library's own file reading.
    const std::string dir = testing::TempDir() + "/gltf_fifo_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    // Nothing ever opens the other end of these pipes, so a loader that opened one for plain
    // blocking reading would hang here and not fail.
    ASSERT_EQ(::mkfifo((dir + "/pipe.glb").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir + "/pipe.bin").c_str(), 0600), 0);
    // The model file itself is an ordinary one. The pipe is reached only through the buffer's uri,
    // which is relative to the model's folder.
    std::ofstream(dir + "/uses_pipe.gltf")
        << R"({"asset":{"version":"2.0"},"buffers":[{"uri":"pipe.bin","byteLength":36}]})";

    std::string error;
    EXPECT_FALSE(eng::load_gltf(dir + "/pipe.glb", &error));
    // The error must give the full path and say what kind of file it met. For the buffer below,
    // its name is enough.
    EXPECT_NE(error.find(dir + "/pipe.glb: a FIFO"), std::string::npos) << error;
    EXPECT_FALSE(eng::load_gltf(dir + "/uses_pipe.gltf", &error));
    EXPECT_NE(error.find("pipe.bin"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

TEST(GltfLoader, BuffersAndImagesOutsideTheModelsFolderAreRefused) {
    // A 36-byte buffer beside the model folder and one inside it: only the inside one is read.
    const std::string root = testing::TempDir() + "/gltf_uri_" + std::to_string(::getpid());
    const std::string dir = root + "/models";
    std::filesystem::create_directories(dir + "/parts");
    const std::string bytes(36, '\0');
    // This file exists and has exactly the size the model asks for, so a refusal can only come
    // from where it lies, not from a failed read.
    std::ofstream(root + "/secret.bin", std::ios::binary) << bytes;
    std::ofstream(dir + "/parts/mesh.bin", std::ios::binary) << bytes;
    // Leaves out the images entry altogether when no image is given. The scene list is empty, so
    // whether the model loads turns on its buffer alone.
    const auto model_with = [](const std::string& buffer_uri, const std::string& image_uri) {
        return R"({"asset":{"version":"2.0"},"buffers":[{"uri":")" + buffer_uri + R"(","byteLength":36}],)" +
               (image_uri.empty() ? std::string() : R"("images":[{"uri":")" + image_uri + R"("}],)") + R"("scenes":[]})";
    };
    // The folder is judged after the path is worked out: "parts/../parts/mesh.bin" ends up inside
    // and loads, while "parts/../../secret.bin" climbs out. "%2E%2E" is ".." in percent encoding
    // and must be treated the same way. Absolute paths are refused.
    struct Case {
        std::string buffer, image;
        bool loads;
    } cases[] = {
        {"parts/mesh.bin", "", true},
        {"parts/../parts/mesh.bin", "", true},
        {"../secret.bin", "", false},
        {"parts/../../secret.bin", "", false},
        {"%2E%2E/secret.bin", "", false},
        {root + "/secret.bin", "", false},
        {"/etc/passwd", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buffer + " " + c.image);
        std::ofstream(dir + "/m.gltf", std::ios::trunc) << model_with(c.buffer, c.image);
        std::string error;
        EXPECT_EQ(eng::load_gltf(dir + "/m.gltf", &error) != nullptr, c.loads) << error;
    }

    // An image the library cannot read leaves the model without its texture, so the mark of
    // a refused image is a material with no picture: a 1x1 picture inside and beside the folder.
    std::string triangle(36, '\0');
    const float corners[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::memcpy(triangle.data(), corners, sizeof corners);
    // Replaces the zero bytes with real corners, because the part below needs a surface that can
    // carry a material.
    std::ofstream(dir + "/parts/mesh.bin", std::ios::binary | std::ios::trunc) << triangle;
    const std::vector<uint8_t> pixel = {255, 0, 0, 255};
    // The same single red pixel is written to both places, so the two pictures differ only in
    // their folder.
    ASSERT_TRUE(eng::write_png(dir + "/parts/skin.png", pixel, {1, 1}));
    ASSERT_TRUE(eng::write_png(root + "/skin.png", pixel, {1, 1}));
    for (const auto& [uri, textured] : {std::pair{"parts/skin.png", true}, std::pair{"../skin.png", false}}) {
        SCOPED_TRACE(uri);
        // The picture is reached through a chain: the material names texture 0, the texture names
        // image 0, and the image holds the uri under test.
        std::ofstream(dir + "/m.gltf", std::ios::trunc)
            << R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
            << R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"material":0}]}],)"
            << R"("materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":0}}}],)"
            << R"("textures":[{"source":0}],"images":[{"uri":")" << uri << R"("}],)"
            << R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"}],)"
            << R"("bufferViews":[{"buffer":0,"byteLength":36}],"buffers":[{"uri":"parts/mesh.bin","byteLength":36}]})";
        std::string error;
        auto model = eng::load_gltf(dir + "/m.gltf", &error);
        // The model must load in both cases, with or without its picture. Stopping here also keeps
        // the next line from following an empty list or a null mesh.
        ASSERT_TRUE(model && !model->nodes.empty() && model->nodes[0].mesh) << error;
        // The cast gives null for any other kind of material, which the check below turns into a
        // failure.
        auto material = std::dynamic_pointer_cast<eng::StandardMaterial>(model->nodes[0].mesh->surface_material(0));
        ASSERT_TRUE(material);
        EXPECT_EQ(material->albedo_texture != nullptr, textured);
    }
    std::filesystem::remove_all(root);
}

TEST(GltfLoader, IndicesNoVertexOrJointHasAreNeverTakenAsOnes) {
    // Joint numbers stored as floats far outside any index (the fuzzer's find) and a
    // triangle naming a vertex the surface lacks.
    const float corners[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    // Four joint slots for each of three vertices. The weights are 1 in the first slot and 0
    // elsewhere, so only the values -3.7e19, 1e10 and 0 carry weight. The first two are too large
    // for a 32-bit integer, and C++ leaves such a conversion undefined, so the range has to be
    // checked while the value is still a float.
    const float joints[12] = {-3.7e19f, 0, 0, 0, 1e10f, 0, 0, 0, 0, 0, 0, 0};
    const float weights[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    const uint16_t good[3] = {0, 1, 2}, bad[3] = {0, 1, 7};
    std::string bin(reinterpret_cast<const char*>(corners), 36);
    bin.append(reinterpret_cast<const char*>(joints), 48).append(reinterpret_cast<const char*>(weights), 48);
    // The offsets in the JSON follow this order: corners at 0, joints at 36, weights at 84, good
    // indices at 132 and bad ones at 140. The two zero bytes fill the gap after the six index
    // bytes at 138, and the total is 146.
    bin.append(reinterpret_cast<const char*>(good), 6).append(2, '\0').append(reinterpret_cast<const char*>(bad), 6);
    const std::string json = R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],
        "nodes":[{"children":[1,2,3]},{"name":"hip"},{"name":"body","mesh":0,"skin":0},{"name":"torn","mesh":1}],
        "skins":[{"joints":[1]}],
        "meshes":[{"primitives":[{"attributes":{"POSITION":0,"JOINTS_0":1,"WEIGHTS_0":2},"indices":3}]},
                  {"primitives":[{"attributes":{"POSITION":0},"indices":4}]}],
        "accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"},
                     {"bufferView":1,"componentType":5126,"count":3,"type":"VEC4"},
                     {"bufferView":2,"componentType":5126,"count":3,"type":"VEC4"},
                     {"bufferView":3,"componentType":5123,"count":3,"type":"SCALAR"},
                     {"bufferView":4,"componentType":5123,"count":3,"type":"SCALAR"}],
        "bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":48},
                       {"buffer":0,"byteOffset":84,"byteLength":48},{"buffer":0,"byteOffset":132,"byteLength":6},
                       {"buffer":0,"byteOffset":140,"byteLength":6}],
        "buffers":[{"byteLength":146}]})";
    const std::string file = testing::TempDir() + "/bad_indices.glb";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << glb_bytes(json, bin);
    std::string error;
    auto model = eng::load_gltf(file, &error);
    // Bad numbers inside the arrays do not refuse the file. The loader must drop the unusable
    // pieces and keep the rest.
    ASSERT_TRUE(model) << error;
    int surfaces = 0;
    for (const eng::ModelNode& node : model->nodes) {
        if (!node.mesh) continue;
        // The count runs on across all nodes, so it gives the number of surfaces in the whole
        // model.
        for (int s = 0; s < node.mesh->surface_count(); ++s, ++surfaces) {
            const eng::SurfaceArrays& a = node.mesh->surface_arrays(s);
            // Indices start at 0, so with three positions the highest allowed is 2. The 7 in the
            // torn triangle must not turn up anywhere.
            for (uint32_t i : a.indices) EXPECT_LT(i, a.positions.size()) << node.name;
            // Stops before the lines below would index past a shorter list.
            ASSERT_EQ(a.bones.size(), 3u) << node.name;
            EXPECT_EQ(a.bones[0][0], -1) << "no bone, not a wrapped-around number";
            EXPECT_EQ(a.bones[1][0], -1);
            // A valid joint number beside the two bad ones keeps its bone, the hip, so a bad
            // vertex does not cost its neighbours theirs.
            EXPECT_EQ(a.bones[2][0], 0);
        }
    }
    EXPECT_EQ(surfaces, 1) << "the torn triangle's surface is left out";
}
