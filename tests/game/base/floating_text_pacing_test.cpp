// The pacing of merged numbers and gated texts over units, and the records behind it: a
// unit dropped as stale leaves nothing to the unit whose record takes its place.
#include <gtest/gtest.h>

#include <vector>

#include "game/base/floating_text.h"
#include "support/unit_fixture.h"

namespace {

using testing_support::TestUnit;
using testing_support::UnitKind;
namespace text = game::floating_text;

class FloatingTextPacing : public testing_support::CombatTest {};

TEST_F(FloatingTextPacing, HealsMergeIntoOneWholeNumberASecondAndAGatePassesOncePerInterval) {
    TestUnit* u = spawn(UnitKind::Character);
    text::regen(u, "hp", 0.75);
    text::regen(u, "hp", 0.0);   // ignored
    text::regen(u, "hp", -4.0);  // ignored
    text::pump(u, "hp");
    EXPECT_TRUE(u->heal_numbers.empty()) << "not a second since the first gathering";
    advance(1.0);
    text::regen(u, "hp", 1.5);
    text::regen(u, "mp", 3.2);
    text::pump(u, "hp");
    EXPECT_EQ(u->heal_numbers, std::vector<double>{2.0}) << "0.75 + 1.5, the fraction kept";
    text::regen(u, "hp", 0.8);
    text::pump(u, "hp");
    EXPECT_EQ(u->heal_numbers.size(), 1u) << "the next one waits a second";
    advance(1.0);
    text::pump(u, "hp");
    EXPECT_EQ(u->heal_numbers, (std::vector<double>{2.0, 1.0})) << "0.25 + 0.8";
    text::pump(u, "mp");
    EXPECT_EQ(u->mana_numbers, std::vector<double>{3.0}) << "each kind keeps its own total and time";

    EXPECT_TRUE(text::allow(u, "block", 1.0));
    EXPECT_FALSE(text::allow(u, "block", 1.0));
    EXPECT_TRUE(text::allow(u, "other", 1.0)) << "each key gates alone";
    advance(1.0);
    EXPECT_TRUE(text::allow(u, "block", 1.0));
    EXPECT_FALSE(text::allow(nullptr, "block", 1.0));
}

TEST_F(FloatingTextPacing, AStaleUnitIsDroppedAndTheUnitsAfterItStartFromNothing) {
    TestUnit* old = spawn(UnitKind::Character);
    text::regen(old, "hp", 0.9);  // gathered, never shown
    ASSERT_TRUE(text::allow(old, "block", 60.0));
    advance(text::STALE_SEC + 1.0);

    // More units than are tracked: the stale one is dropped, and later units take records
    // (its own among them) that must hold nothing of what came before.
    std::vector<TestUnit*> crowd;
    for (int i = 0; i < text::MAX_TRACKED_UNITS + 8; ++i) {
        crowd.push_back(spawn(UnitKind::Character, float(i), 0.0f));
        text::regen(crowd.back(), "hp", 2.5);
        EXPECT_TRUE(text::allow(crowd.back(), "block", 60.0)) << "unit " << i << " sees no earlier gate";
    }
    advance(1.0);
    for (size_t i = 0; i < crowd.size(); ++i) {
        text::pump(crowd[i], "hp");
        EXPECT_EQ(crowd[i]->heal_numbers, std::vector<double>{2.0}) << "unit " << i << " shows its own 2.5 only";
    }
    text::pump(old, "hp");
    EXPECT_TRUE(old->heal_numbers.empty()) << "the dropped unit's 0.9 is gone";
    EXPECT_TRUE(text::allow(old, "block", 60.0)) << "and so is its gate: it starts afresh";
}

}  // namespace
