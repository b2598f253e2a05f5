#pragma once
// The player body as InventoryTest gives it, ready for a screen test: the backpack empty, the
// controls guide closed, and a driver that presses, types and steps through the real GUI.

#include <memory>

#include "engine/ui/test_driver.h"
#include "support/inventory_fixture.h"

namespace testing_support {

class HeroScreensTest : public InventoryTest {
protected:
    std::unique_ptr<eng::ui::UiDriver> ui;

    void SetUp() override {
        InventoryTest::SetUp();
        ui = std::make_unique<eng::ui::UiDriver>(tree);
        p = spawn();
        step(2);
        empty_backpack();
        p->close_operation_guide();
    }
    void TearDown() override {
        ui.reset();
        InventoryTest::TearDown();
    }
};

}  // namespace testing_support
