// Rearranging the time capsule from its screen.

#include <gtest/gtest.h>

#include "engine/core/files.h"
#include "engine/core/paths.h"
#include "engine/ui/control.h"
#include "game/player/player_hud.h"
#include "game/store_platform/time_capsule.h"
#include "support/player_fixture.h"

namespace {

namespace tc = game::time_capsule;

// Swaps pairs of capsule cells through the player and checks three results together: the order of
// the cells, whether the capsule file was written, and how often the open screen was refreshed.
// The counting screen stands in as the player's capsule view, so a refresh shows up as a number.
// Each row begins from a reset capsule holding a sword and a bow, no file and a zero count, so the
// rows do not depend on one another.
class CapsuleScreen : public eng::ui::Control, public game::TimeCapsuleView {
public:
    using eng::ui::Control::Control;
    int refreshes = 0;
    void refresh() override { ++refreshes; }
};


class PlayerCapsule : public testing_support::PlayerTest {};

TEST_F(PlayerCapsule, TwoCellsTradePlacesAndNothingElseCountsAsASwap) {
    struct Row {
        const char* what;
        int64_t a, b;
        bool swapped;
        std::vector<std::string> after;  ///< the types of cells 0 to 5
    };
    const std::vector<Row> rows = {
        {"two items", 0, 1, true, {"bow", "sword", "", "", "", ""}},
        {"the same cell", 1, 1, false, {"sword", "bow", "", "", "", ""}},
        {"two empty cells", 3, 4, false, {"sword", "bow", "", "", "", ""}},
        {"onto an empty cell", 1, 5, true, {"sword", "", "", "", "", "bow"}},
        {"a cell past the capsule", 0, 6, false, {"sword", "bow", "", "", "", ""}},
        {"a cell before the capsule", -1, 0, false, {"sword", "bow", "", "", "", ""}},
    };
    game::Player* p = spawn();
    auto* screen = world->make_child<CapsuleScreen>("Capsule");
    p->_capsule_ui = screen;
    const std::string file = eng::paths::resolve(tc::DEFAULT_PATH);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        tc::reset();
        tc::put("sword", eng::Dict());
        tc::put("bow", eng::Dict());
        // Removed after both puts, so a file found below can only have been written by the swap
        // itself.
        eng::files::remove(file);
        screen->refreshes = 0;
        EXPECT_EQ(p->capsule_swap(r.a, r.b), r.swapped);
        for (int64_t i = 0; i < 6; ++i) EXPECT_EQ(eng::text(tc::entry_at(i), "type"), r.after[size_t(i)]) << i;
        EXPECT_EQ(eng::files::exists(file), r.swapped) << "the capsule file holds the new order, or is not touched";
        EXPECT_EQ(screen->refreshes, r.swapped ? 1 : 0);
    }
}

}  // namespace
