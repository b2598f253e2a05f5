// Passive skills: which ones count, the stats and factors they give their holder, and
// the auras they spread to the holder's side.
#include <gtest/gtest.h>

#include "game/combat/passive_skills.h"
#include "support/unit_fixture.h"

namespace {

namespace ps = game::passive_skills;
using testing_support::CombatTest;
using testing_support::TestUnit;
using testing_support::UnitKind;

// Small made-up table, so expected numbers can be worked out by hand. "might" and "frail" act on
// the same stat, to show how factors combine. "bolt" has passive_stats but no "passive" flag, so
// its 100 attack must not reach the holder. The radius of 500 in "vast_aura" is larger than an
// aura can reach, so it shows the cap.
constexpr const char* SKILLS = R"({
    "might": {"passive": true, "passive_mult": {"attack": 1.1, "max_hp": 1.1}},
    "frail": {"passive": true, "passive_mult": {"attack": 0.9}},
    "keen": {"passive": true, "passive_stats": {"crit": 0.1, "crit_damage": 0.5}},
    "eye": {"passive": true, "passive_stats": {"range": 2, "speed": 0.6}},
    "bolt": {"magic_percent": 1.0, "passive_stats": {"attack": 100}},
    "regen_aura": {"passive": true, "aura": {"hp_regen": 1}, "aura_radius": 8},
    "leech_aura": {"passive": true, "aura": {"lifesteal": 0.05}, "aura_radius": 8},
    "vast_aura": {"passive": true, "aura": {"thorns": 1}, "aura_radius": 500},
    "handy": {"passive": true, "equip_level_reduce": 2}
})";

// Fixture that swaps in the table above before each test. The last test in the file undoes this to
// read the shipped data instead.
class PassiveSkillsTest : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        use_skills(SKILLS);
    }
    /// Lets every aura result of the last reads grow stale.
    void let_auras_refresh() { advance(ps::AURA_REFRESH + 0.01); }
};

// Covers which list of skills is read: the repository while no loadout exists, and the loadout
// alone from then on. No time passes and no cache is cleared between the edits, so each read has
// to notice the change by itself.
TEST_F(PassiveSkillsTest, TheLoadoutOnceItExistsDecidesAloneAndInPlaceEditsCountAtOnce) {
    TestUnit* player = spawn(UnitKind::Player);
    player->repo = eng::Array{"eye", "keen", "bolt"};
    EXPECT_DOUBLE_EQ(player->_total_stat("range"), 2.0) << "without a loadout the repository counts";
    EXPECT_DOUBLE_EQ(player->_total_stat("crit"), 0.1);
    EXPECT_DOUBLE_EQ(player->_total_stat("attack"), 0.0) << "an active skill gives nothing";

    // Three empty slots still make a loadout. The repository keeps "eye", yet range drops from 2
    // to 0 because the repository is no longer asked.
    eng::Array loadout{"", "", ""};
    // The player's field and the local variable refer to the same array, so the writes to
    // loadout[1] below change what the player has equipped without assigning the field again.
    player->loadout = loadout;
    EXPECT_DOUBLE_EQ(player->_total_stat("range"), 0.0) << "a fresh empty loadout: nothing counts";
    loadout[1] = "eye";
    EXPECT_DOUBLE_EQ(player->_total_stat("range"), 2.0) << "a slot filled in place counts at the next read";
    EXPECT_DOUBLE_EQ(player->_total_stat("speed"), 0.6);
    loadout[1] = "";
    EXPECT_DOUBLE_EQ(player->_total_stat("range"), 0.0) << "emptying the slot stops it at once";

    TestUnit* monster = spawn(UnitKind::Character, 5, 0);
    monster->repo = eng::Array{"eye"};
    EXPECT_DOUBLE_EQ(monster->_total_stat("range"), 2.0);
    // Entries are not made unique: two listings of "eye" give 2 + 2 = 4 range. The push also
    // changes the array in place, without a new assignment.
    monster->repo.push_back("eye");
    EXPECT_DOUBLE_EQ(monster->_total_stat("range"), 4.0) << "a passive listed twice counts twice";
    monster->repo.clear();
    EXPECT_DOUBLE_EQ(monster->_total_stat("range"), 0.0);
}

// Factors are applied when a stat is read and are not written into the unit's own fields, which is
// why everything returns to its base value once the passives are gone.
TEST_F(PassiveSkillsTest, FactorsMultiplyTheWholeStatAndTheMaximumsAndGoWithThePassive) {
    TestUnit* u = spawn(UnitKind::Character);
    u->stats.set("attack", 100);
    u->max_hp = 200;
    u->repo = eng::Array{"might"};
    // 100 x 1.1 = 110 and 200 x 1.1 = 220. These are compared with a tolerance because 1.1 has no
    // exact binary form.
    EXPECT_NEAR(u->_total_stat("attack"), 110.0, 1e-9);
    EXPECT_NEAR(u->_total_max_hp(), 220.0, 1e-9);
    u->repo.push_back("frail");
    // Factors multiply and do not add up: 1.1 x 0.9 = 0.99, so 100 attack becomes 99. Adding the
    // +10% and -10% would have left it at 100.
    EXPECT_NEAR(ps::self_mult_of(u, "attack"), 0.99, 1e-12);
    EXPECT_NEAR(u->_total_stat("attack"), 99.0, 1e-9);
    // A stat that no held passive scales gets the neutral factor 1.
    EXPECT_DOUBLE_EQ(ps::self_mult_of(u, "defense"), 1.0);
    u->repo.clear();
    EXPECT_DOUBLE_EQ(u->_total_stat("attack"), 100.0);
    EXPECT_DOUBLE_EQ(u->_total_max_hp(), 200.0);

    // A null holder is a valid argument and gets the neutral answers: no stats, a factor of 1 and
    // no skills.
    EXPECT_TRUE(ps::self_stats_cached(nullptr).empty());
    EXPECT_DOUBLE_EQ(ps::self_mult_of(nullptr, "attack"), 1.0);
    EXPECT_TRUE(ps::active_skills(nullptr).empty());
}

TEST_F(PassiveSkillsTest, AurasReachTheHoldersPartyAndUnitsThatDoNotCountItAnEnemy) {
    TestUnit* owner = spawn(UnitKind::Player, 0, 0, "Owner");
    TestUnit* pet1 = spawn_pet(owner, 0, 1, 0);
    TestUnit* pet2 = spawn_pet(owner, 1, -1, 0);
    TestUnit* pet3 = spawn_pet(owner, 2, 0, 1);
    // About 2.8 metres from the owner and so well inside the radius of 8. When this unit gets
    // nothing from the party, the cause is its side and not the distance.
    TestUnit* idle = spawn(UnitKind::Character, 2, 2, "Idle");
    TestUnit* far_monster = spawn(UnitKind::Character, 30, 0, "Far");
    TestUnit* neighbour = spawn(UnitKind::Character, 29, 0, "Neighbour");

    owner->repo = eng::Array{"leech_aura"};
    for (TestUnit* pet : {pet1, pet2, pet3}) EXPECT_DOUBLE_EQ(pet->_total_stat("lifesteal"), 0.05);
    EXPECT_DOUBLE_EQ(owner->_total_stat("lifesteal"), 0.05) << "a holder's own aura counts once for itself";
    EXPECT_DOUBLE_EQ(idle->_total_stat("lifesteal"), 0.0) << "the player's side and characters share no auras";

    owner->repo.clear();
    pet1->repo = eng::Array{"regen_aura"};
    // The units were read a moment ago and no time has passed, so their kept aura results would
    // still be answered. Clearing the caches makes the new repositories count now.
    ps::clear_caches();
    EXPECT_DOUBLE_EQ(owner->_total_stat("hp_regen"), 1.0);
    EXPECT_DOUBLE_EQ(pet1->_total_stat("hp_regen"), 1.0);
    EXPECT_DOUBLE_EQ(pet2->_total_stat("hp_regen"), 1.0) << "a pet's aura reaches its siblings";
    EXPECT_DOUBLE_EQ(idle->_total_stat("hp_regen"), 0.0);

    // Equal auras from different holders add up: three pets with 1 hp_regen each give 3 to the
    // owner and to each pet, a pet's own aura included.
    for (TestUnit* pet : {pet2, pet3}) pet->repo = eng::Array{"regen_aura"};
    ps::clear_caches();
    EXPECT_DOUBLE_EQ(owner->_total_stat("hp_regen"), 3.0);
    for (TestUnit* pet : {pet1, pet2, pet3}) EXPECT_DOUBLE_EQ(pet->_total_stat("hp_regen"), 3.0);

    // No clearing is needed here, since none of the three characters has been read since the last
    // one. The holder is 1 metre from its neighbour and about 28 from the idle unit, against a
    // radius of 8.
    far_monster->repo = eng::Array{"regen_aura"};
    EXPECT_DOUBLE_EQ(far_monster->_total_stat("hp_regen"), 1.0);
    EXPECT_DOUBLE_EQ(neighbour->_total_stat("hp_regen"), 1.0) << "characters that are not fighting share auras";
    EXPECT_DOUBLE_EQ(idle->_total_stat("hp_regen"), 0.0) << "out of the aura's radius";

    // A pet farther from its owner than the radius gives it nothing; a dead one gives nothing.
    for (TestUnit* pet : {pet2, pet3}) pet->repo.clear();
    // Nine metres against a radius of 8. This pet is now the party's one aura holder, so the
    // owner's total falls straight to 0.
    pet1->set_global_position({9, 0, 0});
    ps::clear_caches();
    EXPECT_DOUBLE_EQ(owner->_total_stat("hp_regen"), 0.0);
    // Back to 1 metre, well within reach, so that the zero below can come from the pet's death
    // alone.
    pet1->set_global_position({1, 0, 0});
    pet1->dead = true;
    ps::clear_caches();
    EXPECT_DOUBLE_EQ(owner->_total_stat("hp_regen"), 0.0);
}

// The two units stand on either side of the 64 metre limit, at 63 and 65, while the aura itself
// asks for 500.
TEST_F(PassiveSkillsTest, AnAuraResultIsReusedForAQuarterSecondAndNothingReachesBeyondSixtyFourMetres) {
    TestUnit* source = spawn(UnitKind::Character, 0, 0, "Source");
    TestUnit* near_unit = spawn(UnitKind::Character, 63, 0, "Near");
    TestUnit* beyond = spawn(UnitKind::Character, 0, 65, "Beyond");
    source->repo = eng::Array{"vast_aura"};
    EXPECT_DOUBLE_EQ(near_unit->_total_stat("thorns"), 1.0);
    EXPECT_DOUBLE_EQ(beyond->_total_stat("thorns"), 0.0) << "an aura radius of 500 reaches 64 metres";

    // The aura is gone from here on, but the near unit keeps its gathered result until that is
    // 0.25 s old. The steps add up to 0.2 and then 0.26 s, one on each side of that age.
    source->repo.clear();
    advance(0.2);
    EXPECT_DOUBLE_EQ(near_unit->_total_stat("thorns"), 1.0) << "still the result of 0.2 s ago";
    advance(0.06);
    EXPECT_DOUBLE_EQ(near_unit->_total_stat("thorns"), 0.0) << "after 0.25 s it is gathered again";

    source->repo = eng::Array{"vast_aura"};
    // The empty result gathered a line earlier is kept like any other, so an aura that has just
    // appeared is not seen until the result ages or the caches are cleared.
    EXPECT_DOUBLE_EQ(near_unit->_total_stat("thorns"), 0.0);
    ps::clear_caches();
    EXPECT_DOUBLE_EQ(near_unit->_total_stat("thorns"), 1.0) << "or at once after the caches are cleared";
}

TEST_F(PassiveSkillsTest, AuraResultsOfManyReceiversStayCorrectWhileOldOnesAreDropped) {
    TestUnit* source = spawn(UnitKind::Character, 0, 0, "Source");
    source->repo = eng::Array{"regen_aura"};
    std::vector<TestUnit*> crowd;
    // Rows of ten, 0.5 apart in one direction and 0.2 in the other. The farthest unit is at (4.5,
    // 5.8), about 7.3 metres from the source, so all 300 are inside the radius of 8.
    for (int i = 0; i < 300; ++i) crowd.push_back(spawn(UnitKind::Character, float(i % 10) * 0.5f, float(i / 10) * 0.2f));
    for (TestUnit* u : crowd) EXPECT_DOUBLE_EQ(u->_total_stat("hp_regen"), 1.0);
    // Lets the results of the first pass grow old enough to be dropped. The source then loses its
    // aura, so a receiver answered from its old record would still show 1 where 0 is expected.
    advance(ps::AURA_PRUNE_AGE + 1);
    source->repo.clear();
    for (TestUnit* u : crowd) ASSERT_DOUBLE_EQ(u->_total_stat("hp_regen"), 0.0);
}

TEST_F(PassiveSkillsTest, ReceiversKeepOnlyTheirOwnAurasAsTheyChangeAndAHandedOutTableStaysAsItWas) {
    // Records trade their tables with the gathering as auras change: no receiver may see
    // another's earlier entries, and a table handed out is the caller's own.
    TestUnit* healer = spawn(UnitKind::Character, 0, 0, "Healer");
    TestUnit* spiky = spawn(UnitKind::Character, 30, 0, "Spiky");
    TestUnit* a = spawn(UnitKind::Character, 1, 0, "A");   // near both
    // 40 metres from the healer, whose aura reaches 8, but 10 from the spiky one. Unit A is 1 and
    // 29 metres away from them and gets both.
    TestUnit* b = spawn(UnitKind::Character, 40, 0, "B");  // the spiky one's only
    healer->repo = eng::Array{"regen_aura"};
    spiky->repo = eng::Array{"vast_aura"};
    struct Step {
        bool healing, spiking;
        double a_regen, a_thorns, b_regen, b_thorns;
    };
    // Runs through the four on/off combinations and ends with both auras on again, so entries have
    // to disappear as well as come back.
    const Step steps[] = {{true, true, 1, 1, 0, 1}, {true, false, 1, 0, 0, 0}, {false, true, 0, 1, 0, 1},
                          {false, false, 0, 0, 0, 0}, {true, true, 1, 1, 0, 1}};
    // Taken while both auras are on. The steps below switch them off, and this table must still
    // hold 1 and 1 afterwards.
    const eng::Dict held = ps::aura_stats(a);
    for (const Step& s : steps) {
        healer->repo = s.healing ? eng::Array{"regen_aura"} : eng::Array();
        spiky->repo = s.spiking ? eng::Array{"vast_aura"} : eng::Array();
        // Longer than the 0.25 s for which a result is reused, so each step reads freshly gathered
        // auras.
        advance(0.3);
        EXPECT_DOUBLE_EQ(a->_total_stat("hp_regen"), s.a_regen);
        EXPECT_DOUBLE_EQ(a->_total_stat("thorns"), s.a_thorns);
        EXPECT_DOUBLE_EQ(b->_total_stat("hp_regen"), s.b_regen);
        EXPECT_DOUBLE_EQ(b->_total_stat("thorns"), s.b_thorns);
        // Asks for the key and not its value: B is out of the healer's reach in each step, so an
        // hp_regen entry in its table could only be left over from another receiver.
        EXPECT_EQ(ps::aura_stats(b).has("hp_regen"), s.b_regen != 0.0);
    }
    EXPECT_DOUBLE_EQ(eng::num(held, "hp_regen"), 1.0);
    EXPECT_DOUBLE_EQ(eng::num(held, "thorns"), 1.0);
    // Without a receiver the value passed as third argument comes back unchanged.
    EXPECT_DOUBLE_EQ(ps::aura_stat(nullptr, eng::Var("thorns"), 7.0), 7.0);
}

// Reductions are summed for each listing: "handy" twice gives 2 + 2 = 4, while "eye" and "bolt"
// have no such key and add nothing.
TEST_F(PassiveSkillsTest, EquipmentLevelReductionsAddUp) {
    TestUnit* u = spawn(UnitKind::Player);
    EXPECT_EQ(ps::equip_level_reduce(u), 0);
    u->repo = eng::Array{"handy", "eye", "handy", "bolt"};
    EXPECT_EQ(ps::equip_level_reduce(u), 4);
    EXPECT_EQ(ps::equip_level_reduce(nullptr), 0);
}

TEST_F(PassiveSkillsTest, TheShippedTablesPassivesActAsTheirDescriptionsSay) {
    eng::paths::set_data_root("");  // back to the shipped data
    // SetUp has already put the small table in place, so changing the root is not enough. The
    // loader's cache and the skill table are both dropped to have the shipped file read.
    game::DataLoader::clear_cache_for_tests();
    game::skill_db::reset();
    TestUnit* u = spawn(UnitKind::Character);
    u->stats.set("attack", 100);
    u->repo = eng::Array{"eagle_eye", "swift_feet", "swift_hands", "attack_up", "crit_up", "crit_damage_up"};
    // Only the direction of each effect is checked, so the shipped numbers can be tuned without
    // touching this test. Attack is compared with its base of 100, the others with 0.
    EXPECT_GT(u->_total_stat("range"), 0.0);
    EXPECT_GT(u->_total_stat("speed"), 0.0);
    EXPECT_GT(u->_total_stat("attack_speed"), 0.0);
    EXPECT_GT(u->_total_stat("attack"), 100.0);
    EXPECT_GT(u->_total_stat("crit"), 0.0);
    EXPECT_GT(u->_total_stat("crit_damage"), 0.0);
}

}  // namespace
