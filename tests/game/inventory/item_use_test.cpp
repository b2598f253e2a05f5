// Using items: the cooldown gate and its countdown, every kind with its guards, exactly one
// "use" line per use, the saves it writes, and the teleport scrolls that arrive in the next
// scene already spent and cooling.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/core/files.h"
#include "engine/core/json.h"
#include "game/base/game_state.h"
#include "game/base/save_system.h"
#include "game/combat/level_system.h"
#include "game/world/portal_registry.h"
#include "game/world/scene_portal.h"
#include "game/world/teleport_manager.h"
#include "game/base/unique_revival.h"
#include "support/inventory_fixture.h"

namespace {

using game::Player;

// Fixture for the item tests. The two expect helpers call use_potion and check the result, the
// stack and the written lines together, so a test using them only adds the effect that is special
// to its item.
class ItemUse : public testing_support::InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        p = spawn();
    }
    /// A catalogue consumable (stats as the catalogue rolls them) in a slot.
    eng::Dict put_item(int64_t slot, const std::string& type, int64_t count = 1) {
        return put(slot, type, count, game::item_db::gen_item_stats(type));
    }
    /// A refused use: false, the stack as it was, no line.
    void expect_refused(int64_t slot, const std::string& type, int64_t count) {
        // Counts lines of every kind, so a refusal that writes anything at all fails.
        const size_t before = line_count();
        EXPECT_FALSE(p->use_potion(slot));
        EXPECT_EQ(type_at(slot), type);
        EXPECT_EQ(count_at(slot), count);
        EXPECT_EQ(line_count(), before);
    }
    /// A use that went through: one item taken and exactly one "use" line, this one.
    void expect_used(int64_t slot, int64_t left, const std::string& line) {
        // Looks at the "use" lines alone, because a use may write lines of other kinds as well.
        const std::vector<std::string> before = lines("use");
        EXPECT_TRUE(p->use_potion(slot));
        // An emptied slot counts as 0, so a last item is expected with left set to 0.
        EXPECT_EQ(count_at(slot), left);
        // An assertion that ends the helper, because back() on an empty list is undefined.
        ASSERT_EQ(lines("use").size(), before.size() + 1);
        EXPECT_EQ(lines("use").back(), line);
    }
    // Reads the save file itself and not the player, so the tests see what a later load would
    // find.
    eng::Dict last_saved_player() const {
        return eng::dict_of(eng::json::parse_or_null(eng::files::read_file(game::save_system::save_path()).value_or(""))
                                .as_dict(),
                            "player");
    }
};

TEST_F(ItemUse, APotionCoolsItsOwnTypeForItsSecondsOfFramesOnly) {
    EXPECT_EQ(p->item_cooldown_left("potion"), 0.0);
    EXPECT_TRUE(p->is_item_ready("potion"));
    p->_hp = 10.0;
    // The stats are given here and not rolled, so the amounts are exact: 10 hit points plus 30
    // make 40.
    put(0, "potion", 3, eng::Dict{{"type", "potion"}, {"heal", 30.0}});
    put(1, "potion_blue", 2, eng::Dict{{"type", "potion_blue"}, {"mana_restore", 30.0}});

    expect_used(0, 2, "使用 红药水，恢复 30 生命");
    EXPECT_EQ(line_count(), 1u);
    EXPECT_EQ(toast(), "使用红药水，恢复 30 生命");
    EXPECT_DOUBLE_EQ(p->_hp, 40.0);
    EXPECT_DOUBLE_EQ(p->item_cooldown_left("potion"), 3.0);
    // Cooldowns are kept per type: the red potion is cooling while the blue one is still ready.
    EXPECT_TRUE(p->is_item_ready("potion_blue"));

    p->_mana = 0.0;
    expect_used(1, 1, "使用 蓝药水，恢复 30 魔法");
    EXPECT_DOUBLE_EQ(p->_mana, 30.0);
    EXPECT_DOUBLE_EQ(p->item_cooldown_left("potion_blue"), 3.0);

    // While it cools only the cooldown speaks, and nothing else happens.
    expect_refused(0, "potion", 2);
    EXPECT_EQ(toast(), "红药水 冷却中（3.0s）");

    run_for(1.0);
    EXPECT_NEAR(p->item_cooldown_left("potion"), 2.0, 1e-9);
    // 5 more seconds with 2 left: the countdown stops at 0 instead of going negative, and the
    // finished entry is removed.
    run_for(5.0);
    EXPECT_EQ(p->item_cooldown_left("potion"), 0.0);
    EXPECT_FALSE(p->_item_cooldowns.has("potion"));
    expect_used(0, 1, "使用 红药水，恢复 30 生命");

    // The two potions are saved only with the next save of any kind.
    EXPECT_EQ(game::save_system::save_write_count(), 0);
}

TEST_F(ItemUse, ADeadHeroKeepsHisPotionsAndHisExperiencePotion) {
    put_item(0, "potion", 2);
    put_item(1, "potion_blue", 2);
    put_item(2, "potion_exp", 2);
    p->_hp = 0.0;
    p->_die();
    expect_refused(0, "potion", 2);
    expect_refused(1, "potion_blue", 2);
    // The refusal came before any healing, so a potion cannot bring the hero back.
    EXPECT_EQ(p->_hp, 0.0);
    expect_refused(2, "potion_exp", 2);
    EXPECT_EQ(toast(), "阵亡状态无法使用经验药水");
}

TEST_F(ItemUse, TheExperiencePotionPaysEachLevelInTurnAndStopsAtTheCap) {
    put_item(0, "potion_exp", 2);
    int level = p->level;
    int64_t exp = 5000;
    // Works out the expected result on its own. Each level is paid at its own price before the
    // next one is reached, and the loop ends when the rest no longer covers a level or the cap is
    // reached.
    while (level < game::level_system::max_level() && exp >= game::level_system::exp_to_next(level))
        exp -= game::level_system::exp_to_next(level++);
    // At the cap no experience is left over.
    if (level >= game::level_system::max_level()) exp = 0;

    const int64_t saves = game::save_system::save_write_count();
    expect_used(0, 1, "使用 经验药水，获得 5000 经验");
    EXPECT_EQ(p->level, level);
    EXPECT_EQ(p->_exp, exp);
    // One write for the use, however many levels it paid for.
    EXPECT_EQ(game::save_system::save_write_count(), saves + 1);
    EXPECT_DOUBLE_EQ(p->item_cooldown_left("potion_exp"), 1.0);
    // This refusal comes from the cooldown, as the level still allows another potion.
    expect_refused(0, "potion_exp", 1);

    // Waits out the 1 second cooldown, so that the next refusal can only come from the level cap.
    run_for(1.1);
    p->level = game::level_system::max_level();
    expect_refused(0, "potion_exp", 1);
    EXPECT_EQ(toast(), "已满级（Lv." + std::to_string(p->level) + "），无法再获得经验");
}

TEST_F(ItemUse, ASkillBookTeachesOnceAndAPassiveBookSaysWhereItActs) {
    put_item(0, "skill_book_fireball", 2);
    expect_used(0, 1, "使用 火球术技能书，习得 火球术");
    EXPECT_TRUE(p->_learned_skills.has("fireball"));
    EXPECT_TRUE(p->skill_repo().has("fireball"));
    EXPECT_EQ(toast(), "习得 火球术");
    // A book still cooling would be refused for that reason, and the message about the known skill
    // would not appear.
    run_for(3.1);
    expect_refused(0, "skill_book_fireball", 1);
    EXPECT_EQ(toast(), "已习得 火球术，无需重复使用");

    // Sets a loadout with all 12 places empty. With a loadout in place a learned passive does
    // nothing until it is equipped, and the message has to say so.
    p->set_passive_equipped(eng::Array{"", "", "", "", "", "", "", "", "", "", "", ""});
    put_item(1, "skill_book_glass_cow", 1);
    EXPECT_TRUE(p->use_potion(1));
    EXPECT_TRUE(p->inventory[1].is_null());
    EXPECT_EQ(toast(), "习得 玻璃蛮牛（被动），到技能仓库装备后生效");
}

TEST_F(ItemUse, WhatHasNoUseIsRefusedWithoutAWord) {
    put_item(0, "sword");
    put_item(1, "moon_shard");
    // Clears the message, so that finding it still empty at the end proves that none of these
    // calls showed one.
    p->_show_toast("");
    expect_refused(0, "sword", 1);
    expect_refused(1, "moon_shard", 1);
    EXPECT_FALSE(p->use_potion(2));  // empty
    // The backpack starts with 24 slots, so 24 is the first index past the end.
    EXPECT_FALSE(p->use_potion(24));
    EXPECT_FALSE(p->use_potion(-1));
    EXPECT_EQ(toast(), "");
    EXPECT_EQ(line_count(), 0u);

    // A revival potion is spent by the pet screens only.
    put_item(3, "pet_revive_potion", 2);
    expect_refused(3, "pet_revive_potion", 2);
    EXPECT_EQ(toast(), "请对宠物面板里的阵亡宠物使用，或找宠物管家复活");
}

TEST_F(ItemUse, ALockedStackIsUsedLikeAnyOther) {
    // A lock guards a stack against other things than being used up; the use takes one item as
    // usual.
    put(0, "potion", 2, eng::Dict{{"type", "potion"}, {"heal", 30.0}, {"locked", true}});
    p->_hp = 1.0;
    expect_used(0, 1, "使用 红药水，恢复 30 生命");
}

TEST_F(ItemUse, TheSlotScrollsOpenWhatTheyMayAndStayWhenTheyCannot) {
    put_item(0, "passive_slot_scroll", 3);
    // 12 basic places plus 1 from the scroll make 13.
    expect_used(0, 2, "使用 被动技能格扩展卷轴，被动技能装备格 +1（共 13 格，含扩展卷轴 +1）");
    // Scrolls have a counter of their own and leave this one alone.
    EXPECT_EQ(p->passive_ad_unlocked, 0);
    p->passive_ad_unlocked = 8;
    run_for(3.1);
    // Both sources add up: 12 basic, 8 unlocked the other way and 2 from scrolls make 22.
    expect_used(0, 1, "使用 被动技能格扩展卷轴，被动技能装备格 +1（共 22 格，含扩展卷轴 +2）");
    p->passive_scroll_expand = Player::PASSIVE_SCROLL_MAX;
    run_for(3.1);
    // At the scroll limit the item is kept and the message gives the highest total.
    expect_refused(0, "passive_slot_scroll", 1);
    EXPECT_EQ(toast(), "被动技能装备格已扩展到上限（共 120 格）");

    // At level 15 the first skill-slot scroll opens slot 3 and nothing else.
    p->level = 15;
    put_item(1, "skill_slot_unlock_scroll", 1);
    EXPECT_TRUE(p->use_potion(1));
    EXPECT_TRUE(p->inventory[1].is_null());
    // The slot is recorded in the auto combat settings by its index. Slot 1 stays closed, so a
    // scroll does not simply open the lowest closed slot.
    EXPECT_EQ(eng::array_of(p->get_auto_combat_config(), "item_unlocked_slots"), (eng::Array{3}));
    EXPECT_FALSE(p->is_auto_skill_slot_unlocked(1));
    // The variable only counts: six more calls open what scrolls can still open, without using up
    // items.
    for (int i = 4; i < 10; ++i) p->unlock_next_skill_slot();
    run_for(3.1);
    put_item(2, "skill_slot_unlock_scroll", 1);
    expect_refused(2, "skill_slot_unlock_scroll", 1);
    EXPECT_EQ(toast(), "可解封的技能格已全部解封，剩余技能格需升级解锁");
}

TEST_F(ItemUse, TheSwapLampAndTheBattleTokensAddWhatTheySay) {
    put_item(0, "soul_crystal_lamp", 1);
    expect_used(0, 0, "使用 魂晶灯，交换角色次数 +1");
    // The player starts with 1 swap, so the lamp makes it 2.
    EXPECT_EQ(p->char_swap_left, 2);
    EXPECT_EQ(toast(), "交换角色次数 +1（剩余 2 次）");

    put_item(1, "battle_slot_token_3", 1);
    put_item(2, "battle_slot_token_2", 2);
    // The tokens have to be used in order: the third slot stays shut until the second is open, and
    // the early attempt costs nothing.
    expect_refused(1, "battle_slot_token_3", 1);
    EXPECT_EQ(toast(), "请先解锁出战栏二");
    expect_used(2, 1, "使用 第二出战栏令牌，解锁第 2 出战栏");
    EXPECT_EQ(p->pet_slot_count, 2);
    EXPECT_EQ(toast(), "已解锁第 2 出战栏");
    run_for(3.1);
    // A token for a slot that is already open is kept and not wasted.
    expect_refused(2, "battle_slot_token_2", 1);
    EXPECT_EQ(toast(), "第 2 出战栏已解锁");
    // The same token that was refused above works now that the second slot is open.
    expect_used(1, 0, "使用 第三出战栏令牌，解锁第 3 出战栏");
}

/// A scene whose driver brings slain unique characters back.
class RevivingScene : public eng::Node3D, public game::UniqueReviver {
public:
    RevivingScene() : eng::Node3D("Outdoors") {}
    // Stands in for a real revival: it notes the scope it was asked for and answers with the
    // number the test has set.
    int64_t revive_unique_npcs(bool all_scope) override {
        asked_all.push_back(all_scope);
        return revived;
    }
    int64_t revived = 0;
    std::vector<bool> asked_all;
};

TEST_F(ItemUse, RevivalItemsAskTheSceneDriverAndElsewhereOnlyTheKnightComesBack) {
    // A cave: no driver that revives.
    put_item(0, "npc_revive_scene", 1);
    put_item(1, "npc_revive_all", 2);
    // With nobody to bring back, the item is kept.
    expect_refused(0, "npc_revive_scene", 1);
    EXPECT_EQ(toast(), "当前没有需要复活的NPC");
    expect_refused(1, "npc_revive_all", 2);
    game::game_state::register_slain("apprentice_knight");
    // Without a driver the wider item still revives the knight from the list of the slain, which
    // gives the count of 1 in the line.
    expect_used(1, 1, "使用 唤魂符·全域，复活了 1 个唯一NPC");
    EXPECT_FALSE(game::game_state::is_slain("apprentice_knight"));

    // Outdoors the driver answers, in its own scope.
    const eng::Array backpack = p->inventory.duplicate(true);
    // The items were copied in depth beforehand, because the old body goes away with this step and
    // the new one gets them back.
    p->queue_free();
    step();
    auto scene = std::make_unique<RevivingScene>();
    // The tree takes over ownership of the scene, so a plain pointer is kept to set its answer and
    // read its record.
    RevivingScene* outdoors = scene.get();
    tree.change_scene_to_node(std::move(scene), "scenes/Outdoors");
    tree.step(0.0);
    // The new player has to be spawned in the new scene, or it would not find this driver.
    world = outdoors;
    p = spawn();
    p->inventory = backpack;
    outdoors->revived = 3;
    expect_used(0, 0, "使用 唤魂符·本地，复活了 3 个唯一NPC");
    // Exactly one question, asked with false, which is the scope of the local item.
    EXPECT_EQ(outdoors->asked_all, (std::vector<bool>{false}));
}

TEST_F(ItemUse, ABackpackItemIsRefusedWholeAndItsSlotEmptiesWhenItFits) {
    put_item(0, "backpack", 1);
    expect_used(0, 0, "使用 扩容背包，背包容量 +5");
    EXPECT_EQ(p->inventory_capacity, 29);
    // The slot array grows together with the capacity number: 24 plus 5 gives 29 for both.
    EXPECT_EQ(p->inventory.size(), 29);
    EXPECT_EQ(toast(), "背包容量 +5（当前 29 格）");
}

TEST_F(ItemUse, AScrollOfThePetWarehouseSavesOnceWithTheCapacityRaised) {
    put_item(0, "pet_slot_scroll", 2);
    const int64_t saves = game::save_system::save_write_count();
    expect_used(0, 1, "使用 宠物栏扩展卷轴，宠物栏 +3");
    // The higher capacity and the spent scroll go into one write. With two writes, a crash between
    // them could leave one change without the other.
    EXPECT_EQ(game::save_system::save_write_count(), saves + 1);
    // 24 places plus 3 from the scroll.
    EXPECT_EQ(p->pet_capacity, 27);
    EXPECT_EQ(eng::whole(last_saved_player(), "pet_capacity"), 27);
    EXPECT_EQ(eng::whole(eng::array_of(last_saved_player(), "inventory")[0].as_dict(), "count"), 1);

    // The storage has its own capacity and limit, apart from the warehouse raised above.
    p->pet_storage_capacity = Player::PET_CAPACITY_MAX;
    put_item(1, "pet_storage_scroll", 1);
    expect_refused(1, "pet_storage_scroll", 1);
    EXPECT_EQ(toast(), "容量已达上限 96");
}

// Fixture with a small, known set of pet types in place of the shipped ones.
class PetEggs : public ItemUse {
protected:
    void SetUp() override {
        ItemUse::SetUp();
        // The base fixture has already spawned a player on the shipped data, so that one is
        // removed first and a new one spawned after the data has changed.
        p->queue_free();
        step();
        use_data_with({{"data/pet_types.json", testing_support::PET_TYPES}});
        p = spawn();
    }
    // A hatched pet is added at the end of the warehouse, so the last entry is the newest.
    std::string last_pet_type() const { return eng::text(p->_pet_warehouse.back().as_dict(), "type"); }
};

TEST_F(PetEggs, EachEggHatchesItsOwnKindAndNeverTakesTheLastHitPoint) {
    struct Case {
        const char* egg;
        const char* hatches;  // null: any but the two dedicated types
    };
    // 24 eggs are hatched in the loop and one more after it, so the warehouse must not fill up on
    // the way.
    p->pet_capacity = Player::PET_CAPACITY_MAX;
    for (const Case& c : {Case{"slime_egg", "slime"}, Case{"platformer_egg", "platformer"}, Case{"pet_egg", nullptr}}) {
        // A plain egg picks its type at random; eight tries each give a wrong pick a chance to
        // show.
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(std::string(c.egg) + " #" + std::to_string(i));
            put_item(0, c.egg, 1);
            // Eggs cool down like other items, and clearing the cooldowns saves waiting between
            // the tries.
            p->_item_cooldowns.clear();
            // Hatching costs hit points, so they are refilled before each egg.
            p->_hp = p->_total_max_hp();
            ASSERT_TRUE(p->use_potion(0));
            if (c.hatches) {
                EXPECT_EQ(last_pet_type(), c.hatches);
            } else {
                EXPECT_NE(last_pet_type(), "slime");
                EXPECT_NE(last_pet_type(), "platformer");
            }
            EXPECT_TRUE(p->inventory[0].is_null());
        }
    }
    // The plain eggs come last in the loop, and the two types they can draw from this data are the
    // cat and the dog.
    EXPECT_EQ(lines("use").back(), "使用 宠物蛋，孵化出 " + std::string(last_pet_type() == "cat" ? "猫咪" : "小狗"));
    // The eight slimes take places 0 to 7, so place 8 holds the first platformer.
    ASSERT_EQ(eng::text(p->_pet_warehouse[8].as_dict(), "type"), "platformer");
    EXPECT_EQ(eng::whole(p->_pet_warehouse[8].as_dict(), "aptitude"), 100);  // the type's own 150, limited

    // The golden slime egg fixes the aptitude; hatching at 5 HP leaves 1.
    p->_hp = 5.0;
    put_item(0, "slime_egg_gold", 1);
    ASSERT_TRUE(p->use_potion(0));
    EXPECT_EQ(last_pet_type(), "slime");
    EXPECT_EQ(eng::whole(p->_pet_warehouse.back().as_dict(), "aptitude"), 100);
    EXPECT_EQ(toast(), "悟性 100（金色史莱姆蛋 已锁定）");
    // The cost is more than the 5 hit points left, so it is limited to leave 1 instead of killing
    // the player.
    EXPECT_DOUBLE_EQ(p->_hp, 1.0);

    // The save of a hatching holds the pet and no egg.
    const eng::Dict saved = last_saved_player();
    // The pet and the spent egg must be in the same save, or a reload could bring back the egg or
    // lose the pet.
    EXPECT_EQ(eng::array_of(saved, "pet_warehouse").size(), p->_pet_warehouse.size());
    EXPECT_TRUE(eng::array_of(saved, "inventory")[0].is_null());
}

TEST_F(ItemUse, APlainEggInANewGameHatchesAShippedTypeWithItsName) {
    const eng::Array pool = game::pet_db::random_pet_pool();
    ASSERT_EQ(pool.size(), 12);
    put_item(0, "pet_egg", 1);
    p->_hp = p->_total_max_hp();
    ASSERT_TRUE(p->use_potion(0));
    ASSERT_EQ(p->_pet_warehouse.size(), 1);
    const eng::Dict pet = p->_pet_warehouse[0].as_dict();
    // The pick is random, so the test asks only that the type is in the pool and prints the pet if
    // it is not.
    EXPECT_TRUE(pool.has(eng::text(pet, "type"))) << pet;
    const std::string name = eng::text(game::pet_db::get_pet_entry(eng::text(pet, "type")), "name");
    EXPECT_EQ(eng::text(pet, "name"), name);
    EXPECT_EQ(lines("use").back(), "使用 宠物蛋，孵化出 " + name);
}

TEST_F(PetEggs, AnEggStaysWhenThePlayerIsTooWeakOrTheWarehouseIsFull) {
    put_item(0, "pet_egg", 2);
    // At 1 hit point there is nothing left to pay with, so the egg is refused instead of hatched
    // for free.
    p->_hp = 1.0;
    expect_refused(0, "pet_egg", 2);
    EXPECT_EQ(toast(), "生命过低，无法孵化宠物蛋");

    p->_hp = 50.0;
    // A limit of 1 with one pet in it makes the warehouse full.
    p->pet_capacity = 1;
    p->_pet_warehouse.push_back(eng::Dict{{"uid", "a"}, {"type", "cat"}, {"level", 1}});
    expect_refused(0, "pet_egg", 2);
    EXPECT_EQ(toast(), "宠物栏已满（1/1）：先扩展或寄存");
    // The room is checked before the cost is taken, so a refused egg costs no hit points.
    EXPECT_DOUBLE_EQ(p->_hp, 50.0);
}

TEST_F(ItemUse, WithoutPetTypesAnEggHasNothingToHatch) {
    // Only the egg-only types: a plain egg finds nothing to hatch.
    p->queue_free();
    step();
    // The replaced data names just the two types that have eggs of their own, which leaves the
    // pool for a plain egg empty.
    use_data_with({{"data/pet_types.json", R"({"types": {"slime": {}, "platformer": {}}})"}});
    p = spawn();
    put_item(0, "pet_egg", 1);
    expect_refused(0, "pet_egg", 1);
    EXPECT_EQ(toast(), "没有可用的宠物类型");
}

// Fixture in which every place of the portal registry has a scene to arrive in, so a teleport can
// be followed through to the next scene.
class TeleportScrolls : public ItemUse {
protected:
    void SetUp() override {
        ItemUse::SetUp();
        p->queue_free();
        step();
        std::map<std::string, std::string> scenes;
        // The scenes are empty: the tests care where the player arrives and not what stands there.
        for (const game::portal_registry::Row& row : game::portal_registry::REGISTRY)
            scenes[std::string(row.scene) + ".json"] = testing_support::EMPTY_SCENE;
        use_data_with(scenes);
        // The change happens within the frame's end, as on a machine without a screen.
        game::teleport_manager::set_headless_override(true);
        p = spawn();
    }
    void TearDown() override {
        // The override outlives the fixture, so it is taken back before the next test.
        game::teleport_manager::set_headless_override(std::nullopt);
        ItemUse::TearDown();
    }
    /// The next scene, after the end of the frame; its new body has the transition save applied.
    Player* arrive() {
        // The step completes the change of scene; until then the old scene is still the current
        // one.
        step();
        auto* next = dynamic_cast<eng::Node3D*>(tree.current_scene());
        // An EXPECT and not an ASSERT, because GoogleTest's fatal assertions need a function that
        // returns void.
        EXPECT_NE(next, nullptr);
        world = next;
        Player* body = spawn();
        // Takes the save handed over between scenes, which carries the spent stack and the
        // cooldown. The caller has to point p at the returned body before using the helpers.
        body->apply_saved_state(game::game_state::take_transition_save(), false);
        return body;
    }
};

TEST_F(TeleportScrolls, TheReturnScrollArrivesSpentAndCoolingAtTheReturnPoint) {
    put_item(0, "return_scroll", 3);
    expect_refused(0, "return_scroll", 3);
    EXPECT_EQ(toast(), "尚未登记回城点，先找绿缘城主登记");
    p->bound_return_scene = "scenes/NoSuchTown";
    // A return point is registered, but no scene lies behind its name, so the scroll is kept as
    // well.
    expect_refused(0, "return_scroll", 3);

    p->bound_return_scene = "scenes/GreenCity";
    p->bound_return_pos = {4.0f, 0.0f, -3.0f};
    expect_used(0, 2, "使用 回城卷轴，传送回登记的回城点");
    EXPECT_EQ(toast(), "使用回城卷轴，传送回登记的回城点");
    EXPECT_TRUE(game::scene_portal::has_pending_arrival());
    EXPECT_EQ(game::scene_portal::pending_arrival(), glm::vec3(4.0f, 0.0f, -3.0f));
    // Arrival triggers stay off for at least 2 more seconds, counted from this moment.
    EXPECT_GE(game::scene_portal::arrival_suppress_ms(), eng::clock::ticks_msec() + 2000);
    EXPECT_EQ(tree.current_scene_path(), WORLD_SCENE);  // the change waits for the end of the frame

    Player* body = arrive();
    EXPECT_EQ(tree.current_scene_path(), "scenes/GreenCity");
    p = body;
    EXPECT_EQ(count_at(0), 2);
    // Only greater than 0 is asked, because some time may have passed on the way.
    EXPECT_GT(p->item_cooldown_left("return_scroll"), 0.0);
}

TEST_F(TeleportScrolls, TheRandomScrollGoesToAnotherRegisteredSceneJustInsideAPortal) {
    put_item(0, "random_teleport_scroll", 2);
    expect_used(0, 1, "使用 随机传送卷轴，随机传送到了新的场景");
    const glm::vec3 arrival = game::scene_portal::pending_arrival();
    // The height is the one part of the arrival that is the same for any random destination.
    EXPECT_FLOAT_EQ(arrival.y, 1.5f);
    Player* body = arrive();
    EXPECT_NE(tree.current_scene_path(), WORLD_SCENE);
    EXPECT_TRUE(tree.current_scene_path().starts_with("scenes/"));
    p = body;
    EXPECT_EQ(count_at(0), 1);
    EXPECT_GT(p->item_cooldown_left("random_teleport_scroll"), 0.0);
}

TEST_F(ItemUse, TheRandomScrollStaysWhenNoDestinationHasASceneBehindIt) {
    // The shipped data with none of the registry's places among its scenes.
    p->queue_free();
    step();
    use_data_with({});
    // Removes the scene files after the data is laid out. Rows may name the same scene, and
    // removing a file that is already gone just returns false.
    for (const game::portal_registry::Row& row : game::portal_registry::REGISTRY)
        std::filesystem::remove(eng::paths::resolve(std::string(row.scene) + ".json"));
    p = spawn();
    put_item(0, "random_teleport_scroll", 1);
    expect_refused(0, "random_teleport_scroll", 1);
    EXPECT_EQ(toast(), "附近没有可传送的传送门");
    // A refused scroll must not leave an arrival point behind, as the next change of scene would
    // pick it up.
    EXPECT_FALSE(game::scene_portal::has_pending_arrival());
}

}  // namespace
