/*
 * Checks where worn and held items sit on a character: offset, rotation, scale and model path for
 * each item type. Placement comes from rows matched by type, with a default where no row fits,
 * while the model path comes from a separate look-up. The first group of tests replaces that
 * look-up with a function that makes paths out of type names, so placement is tested without any
 * catalogue. The last group removes it and reads paths from the item catalogue. The look-up is
 * shared by the whole process, so each group sets the state it needs.
 */
#include <gtest/gtest.h>

#include "game/items/equipment_mounts.h"
#include "support/game_data_fixture.h"

namespace mount = game::kenney_characters_mount;

namespace {

class EquipmentMounts : public ::testing::Test {
protected:
    void SetUp() override {
        // Paths are derived from the type name, so "sword" gives "models/sword.glb". The one type
        // without a model gives an empty path.
        mount::set_model_lookup([](const std::string& type) { return type == "unknown_thing" ? "" : "models/" + type + ".glb"; });
    }
    // Null brings back the catalogue paths; without this the made-up ones would leak into tests
    // that run later.
    void TearDown() override { mount::set_model_lookup(nullptr); }
};

// Compares axis by axis within 1e-5 and names the axis, so a failure in a table row can be traced
// to one number.
void expect_vec(const glm::vec3& got, const glm::vec3& want, const std::string& what) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-5f) << what << " axis " << k;
}

// Changing hands flips the sign of the x offset and of the turn about y; the other values stay.
// The bow shows both: 0.16 and 50 on the left become -0.16 and -50 on the right. The sword's 90 is
// about x, so it is the same in both hands.
TEST_F(EquipmentMounts, HandItemsFollowTheirRowAndTheLeftHandMirrors) {
    struct Case {
        const char* type;
        const char* hand;
        glm::vec3 offset, rot;
        float scale;
    };
    const Case cases[] = {
        {"sword", "right", {-0.25f, -0.05f, 0.1f}, {90, 0, 0}, 1.0f},
        {"sword", "left", {0.25f, -0.05f, 0.1f}, {90, 0, 0}, 1.0f},
        {"bow", "left", {0.16f, -0.23f, 0.045f}, {0, 50, 0}, 1.0f},
        {"bow", "right", {-0.16f, -0.23f, 0.045f}, {0, -50, 0}, 1.0f},
        {"gold_sword", "right", {-0.25f, -0.05f, 0.1f}, {90, 0, 0}, 0.3f},
        {"claymore_golden", "right", {-0.25f, 0, 0}, {90, 0, 0}, 0.12f},
        {"smith_hammer", "right", {-0.25f, 0, 0.12f}, {90, 0, 0}, 2.0f},
        {"shield_diamond", "left", {0.25f, 0, 0.15f}, {0, 0, 0}, 0.15f},
        {"wood_bow", "left", {0.16f, -0.15f, 0.05f}, {-90, 0, 0}, 0.3f},
        {"magic_wand_blue", "right", {-0.25f, 0, 0.1f}, {90, 0, 0}, 0.06f},
        {"mage_glove_red", "right", {-0.25f, 0, 0.1f}, {0, -60, 0}, 0.3f},
        // Spelled after the other family's pattern: no row, the default.
        {"golden_sword", "right", {0, 0, 0}, {0, 0, 0}, 1.0f},
        {"claymore_gold", "right", {0, 0, 0}, {0, 0, 0}, 1.0f},
        {"unknown_thing", "right", {0, 0, 0}, {0, 0, 0}, 1.0f},
    };
    for (const Case& c : cases) {
        std::string what = std::string(c.type) + " " + c.hand;
        mount::Mount m = mount::get_weapon_mount(c.type, c.hand);
        // The type comes back as it was given, even for one that has no row and gets the default.
        EXPECT_EQ(m.equip_type, c.type);
        expect_vec(m.offset, c.offset, what + " offset");
        expect_vec(m.rot_deg, c.rot, what + " rotation");
        // These mounts carry one factor for all axes, so the flag is off and reading scale.x is
        // enough.
        EXPECT_FALSE(m.scale_is_vector) << what;
        EXPECT_NEAR(m.scale.x, c.scale, 1e-6f) << what;
    }
    EXPECT_EQ(mount::get_weapon_mount("sword", "right").path, "models/sword.glb");
    EXPECT_EQ(mount::get_weapon_mount("unknown_thing", "right").path, "");
    EXPECT_EQ(mount::get_weapon_mount("", "right").path, "") << "an empty type clears the hand";
}

// A glove fits one hand only, so turning it is not enough: a negative x scale mirrors the model
// itself. The factor 0.3 then differs by axis, (-0.3, 0.3, 0.3), which is why the scale becomes a
// vector here.
TEST_F(EquipmentMounts, TheLeftGloveIsMirroredThroughItsScale) {
    mount::Mount m = mount::get_weapon_mount("mage_glove_red", "left");
    expect_vec(m.offset, {0.25f, 0, 0.1f}, "offset");
    expect_vec(m.rot_deg, {0, 60, 0}, "rotation");
    EXPECT_TRUE(m.scale_is_vector);
    expect_vec(m.scale, {-0.3f, 0.3f, 0.3f}, "scale");
}

TEST_F(EquipmentMounts, HatsArmourAndNecklacesUseTheirRowsOrTheDefault) {
    struct Case {
        mount::Mount m;
        glm::vec3 offset, rot, scale;
        const char* what;
    };
    // The mounts are computed while this table is built, with the made-up look-up already
    // installed by SetUp.
    const Case cases[] = {
        {mount::get_hat_mount(), {0.09f, 0.28f, 0.08f}, {0, 0, 0}, {0.2f, 0.2f, 0.2f}, "default hat"},
        {mount::get_hat_mount("helmet_golden"), {0.005f, 0.4f, 0}, {0, 0, 0}, {0.01f, 0.008f, 0.009f}, "helmet"},
        {mount::get_hat_mount("helm_blue"), {0, 0.24f, -0.02f}, {0, 180, 0}, {1.5f, 1.2f, 1.2f}, "helm"},
        {mount::get_hat_mount("mage_hat_purple"), {0, 0.24f, 0}, {0, 0, 0}, {0.12f, 0.12f, 0.12f}, "mage hat"},
        {mount::get_armor_mount("cape_pink"), {0, 0.03f, -0.03f}, {-12, 0, 0}, {0.3f, 0.32f, 0.5f}, "cape"},
        {mount::get_armor_mount(), {0, 0.1f, -0.01f}, {0, 0, 0}, {0.4f, 0.25f, 0.62f}, "default armour"},
        {mount::get_armor_mount("armor_leather"), {0, 0.066f, 0}, {0, 0, 0}, {0.45f, 0.33f, 0.58f}, "leather"},
        {mount::get_accessory_mount(), {0.007f, -0.1f, 0.12f}, {0, 0, 0}, {0.32f, 0.32f, 0.3f}, "necklace"},
        {mount::get_accessory_mount("mage_necklace_gold"), {0, 0, 0.07f}, {30, 0, 0}, {0.03f, 0.03f, 0.03f}, "mage necklace"},
    };
    for (const Case& c : cases) {
        // Worn items use a vector scale even when its three parts are equal, as for the mage hat's
        // 0.12.
        EXPECT_TRUE(c.m.scale_is_vector) << c.what;
        expect_vec(c.m.offset, c.offset, std::string(c.what) + " offset");
        expect_vec(c.m.rot_deg, c.rot, std::string(c.what) + " rotation");
        expect_vec(c.m.scale, c.scale, std::string(c.what) + " scale");
    }
    EXPECT_EQ(mount::get_hat_mount().path, "models/hat.glb") << "the default type's own model";
}

// In the game no look-up is installed: the paths come from the item catalogue itself.
class EquipmentMountsFromTheCatalogue : public GameDataTest {};

TEST_F(EquipmentMountsFromTheCatalogue, WornItemsGetTheirCataloguedModels) {
    // Set here as well, so the test does not depend on what ran before it.
    mount::set_model_lookup(nullptr);
    EXPECT_EQ(mount::get_weapon_mount("gold_sword", "right").path, "asserts/models/items/gold_sword.glb");
    EXPECT_EQ(mount::get_weapon_mount("shield_round", "left").path, "asserts/models/items/shield_round.glb");
    EXPECT_EQ(mount::get_hat_mount().path, "asserts/models/items/hat.glb");
    // The pink cape uses the plain cape's model: the path is what the catalogue says and is not
    // put together from the type name.
    EXPECT_EQ(mount::get_armor_mount("cape_pink").path, "asserts/models/items/cape.glb");
    EXPECT_EQ(mount::get_accessory_mount().path, "asserts/models/items/necklace.glb");
    EXPECT_EQ(mount::get_weapon_mount("no_such_item", "right").path, "") << "a type the catalogue lacks shows nothing";
    EXPECT_EQ(mount::get_weapon_mount("", "left").path, "");

    // A catalogue of the test's own: the mount follows whatever the file says.
    use_own_data_root();
    write_data("data/equipment.json", R"({"sword": {"name": "x", "model": "models/own_sword.glb"}})");
    // The expectations above have already read the real catalogue. The loader's cache and the item
    // table are both cleared after the file is written, so that the next look-up reads the new
    // one.
    game::DataLoader::clear_cache_for_tests();
    game::item_db::reset();
    EXPECT_EQ(mount::get_weapon_mount("sword", "right").path, "models/own_sword.glb");
}

}  // namespace
