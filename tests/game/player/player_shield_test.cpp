// The shield with its sphere, stealth with its translucent look, and the combat numbers
// that rise over the hero.

#include <gtest/gtest.h>

#include <map>

#include "engine/render/material.h"
#include "engine/render/mesh_instance.h"
#include "game/combat/element_system.h"
#include "game/combat/stealth_util.h"
#include "support/player_fixture.h"

namespace {

using game::Player;

// Drives the hero's shield, stealth and floating numbers directly and reads the results from its
// labels, its child nodes and the materials on its model. Each test starts with a fresh hero at
// 500 of 500 health and no defense, so damage reaches the shield and the health unreduced and the
// expected numbers can be worked out by hand. Timed effects advance only when a test runs frames
// with run_for; without that, all calls happen at the same moment.
class PlayerShield : public testing_support::PlayerTest {
protected:
    Player* p = nullptr;
    void SetUp() override {
        // The base setup has to run first, as spawn depends on what it prepares.
        PlayerTest::SetUp();
        p = spawn("male_a");
        p->_hp = 500.0;
        p->max_hp = 500.0;
        p->_base_stats.set("defense", 0.0);
    }
    std::string toast() const { return p->_toast_label->get_text(); }
    // A hidden label reads as empty text, whatever string it still holds, so the tests compare
    // what a player would see.
    std::string shield_line() const { return p->_shield_label->is_visible() ? p->_shield_label->text : ""; }

    /// The material each drawn surface under the model uses now.
    std::map<std::pair<eng::NodeId, int>, eng::MaterialPtr> surface_materials() const {
        // Keyed by node id and surface index, so two snapshots can be compared surface by surface.
        // The values are the material handles themselves, which lets a test tell a copy from the
        // original.
        std::map<std::pair<eng::NodeId, int>, eng::MaterialPtr> out;
        std::vector<eng::Node*> stack{p->_model.get()};
        while (!stack.empty()) {
            eng::Node* n = stack.back();
            stack.pop_back();
            if (auto* mesh = dynamic_cast<eng::MeshInstance3D*>(n); mesh && mesh->mesh)
                for (int i = 0; i < mesh->mesh->surface_count(); ++i) {
                    eng::MaterialPtr m = mesh->get_surface_override_material(i);
                    // An override hides the mesh's own material, so it is taken first, and the
                    // mesh's material is the fallback when none is set.
                    out[{mesh->id(), i}] = m ? m : mesh->mesh->surface_material(i);
                }
            for (eng::Node* c : n->children()) stack.push_back(c);
        }
        return out;
    }
};

TEST_F(PlayerShield, TheLargerShieldWinsAndEveryHitWearsItDown) {
    p->_apply_shield(60.0);
    EXPECT_EQ(shield_line(), "(60)");
    // take_damage returns the health lost after the shield took its share: 100 - 60 = 40, leaving
    // 500 - 40 = 460.
    EXPECT_DOUBLE_EQ(p->take_damage(100.0), 40.0) << "60 absorbed, 40 lost";
    EXPECT_DOUBLE_EQ(p->_hp, 460.0);
    EXPECT_EQ(p->_shield, 0.0);
    EXPECT_EQ(shield_line(), "") << "a broken shield hides its line";
    EXPECT_EQ(p->_shield_visual.get(), nullptr) << "and its sphere";

    // Each row raises a first shield, wears it with a hit and applies a second one. In the first
    // row 80 - 30 leaves 50, which beats 45, so 50 stays while the maximum becomes 45. In the
    // second row 90 beats 50 and sets both.
    struct Row {
        double up, worn_by, applied, shield, shield_max;
    };
    // Shields never add up: the larger wins, and the last one applied sizes the sphere's fade.
    for (const Row& r : std::vector<Row>{{80, 30, 45, 50, 45}, {80, 30, 90, 90, 90}, {0, 0, 25, 25, 25}}) {
        SCOPED_TRACE(r.applied);
        // Without this the remainder of the previous row would compete with the row's first
        // shield, since the larger one wins.
        p->_clear_shield();
        p->_apply_shield(r.up);
        p->take_damage(r.worn_by);
        p->_apply_shield(r.applied);
        EXPECT_DOUBLE_EQ(p->_shield, r.shield);
        EXPECT_DOUBLE_EQ(p->_shield_max, r.shield_max);
        EXPECT_EQ(shield_line(), "(" + std::to_string(int(r.shield)) + ")");
    }
    // The last row left a shield of 25; neither zero nor a negative amount may replace it or
    // shrink it.
    p->_apply_shield(0.0);
    p->_apply_shield(-5.0);
    EXPECT_DOUBLE_EQ(p->_shield, 25.0) << "nothing for a shield of nothing";
}

TEST_F(PlayerShield, TheSphereIsBuiltOnceWithTheShieldShaderAndFadesByTheLastFill) {
    p->_apply_shield(100.0);
    eng::MeshInstance3D* sphere = p->_shield_visual.get();
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->name(), "ShieldVisual");
    EXPECT_EQ(sphere->parent(), p);
    EXPECT_FLOAT_EQ(sphere->position().y, 0.8f);
    auto* material = dynamic_cast<eng::ShaderMaterial*>(sphere->get_surface_override_material(0).get());
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->shader_path(), "scripts/shield_effect");
    // std::get throws when the parameter holds another type, so these lines check the stored type
    // as well as the value.
    EXPECT_EQ(std::get<glm::vec4>(material->get_shader_parameter("shield_color")), glm::vec4(0.537f, 0.949f, 1.0f, 0.16f));
    EXPECT_FLOAT_EQ(std::get<float>(material->get_shader_parameter("edge_alpha")), 0.75f);
    EXPECT_FLOAT_EQ(std::get<float>(material->get_shader_parameter("rim_power")), 2.5f);
    EXPECT_FLOAT_EQ(std::get<float>(material->get_shader_parameter("fade_ratio")), 1.0f);

    // Worn down to 30 and topped with a smaller shield of 40: 40 of 40 is full again. The
    // wear of hits in between does not show.
    p->take_damage(70.0);
    // 30 of 100 are left, so a ratio updated on every hit would read 0.3 here.
    EXPECT_FLOAT_EQ(std::get<float>(material->get_shader_parameter("fade_ratio")), 1.0f);
    // The remaining 30 beat the new 20, but 20 becomes the maximum; 30 / 20 = 1.5 is held at 1.
    p->_apply_shield(20.0);
    EXPECT_EQ(p->_shield_visual.get(), sphere) << "one sphere for the shield's whole life";
    EXPECT_DOUBLE_EQ(p->_shield, 30.0);
    EXPECT_FLOAT_EQ(std::get<float>(material->get_shader_parameter("fade_ratio")), 1.0f) << "30 of 20, clamped";
}

TEST_F(PlayerShield, ATimedShieldFadesWithAToastAndAnUntimedOneLastsUntilUsed) {
    p->_apply_shield(60.0);
    // The duration is set separately, since applying a shield takes only an amount. The second
    // half of the test leaves this out to get a shield without an end.
    p->_shield_timer = 2.0;
    run_for(0.5);
    EXPECT_EQ(shield_line(), "(60) 2s") << "1.5 s left, to the nearest second";
    // Together with the first half second this makes 2.1 seconds, just past the end of the timer.
    run_for(1.6);
    EXPECT_EQ(p->_shield, 0.0);
    EXPECT_EQ(toast(), "护盾消散");
    EXPECT_EQ(shield_line(), "");

    // Also shows that the timer that ran out above leaves nothing behind to end this later shield.
    p->_apply_shield(60.0);
    run_for(30.0);
    EXPECT_DOUBLE_EQ(p->_shield, 60.0);
    EXPECT_EQ(shield_line(), "(60)");
}

TEST_F(PlayerShield, ALongerStealthWinsAndItsEndShowsTheModelsOwnMaterialsAgain) {
    // Taken before stealth begins, as the reference both for the copies made during it and for the
    // return to the original materials.
    const auto before = surface_materials();
    ASSERT_FALSE(before.empty());

    p->_apply_stealth(30.0);
    EXPECT_TRUE(p->is_stealthed());
    EXPECT_TRUE(game::stealth_util::is_stealthed(p));
    p->_apply_stealth(10.0);
    EXPECT_DOUBLE_EQ(p->stealth_time_left(), 30.0) << "a shorter stealth never shortens a running one";
    p->_apply_stealth(45.0);
    EXPECT_DOUBLE_EQ(p->stealth_time_left(), 45.0);
    p->_apply_stealth(0.0);
    EXPECT_DOUBLE_EQ(p->stealth_time_left(), 45.0);

    // All surfaces of the model are checked, so one that stayed opaque would be found. The lookup
    // in the first snapshot throws if stealth brought in a surface that was not there before.
    for (const auto& [surface, material] : surface_materials()) {
        auto* tinted = dynamic_cast<eng::StandardMaterial*>(material.get());
        ASSERT_NE(tinted, nullptr);
        EXPECT_FLOAT_EQ(tinted->albedo_color.a, 0.35f);
        EXPECT_EQ(tinted->transparency, eng::StandardMaterial::Transparency::Alpha);
        EXPECT_NE(material, before.at(surface)) << "a copy, never the model's own material";
    }

    // A shield raised while stealthed is as translucent as the hero.
    p->_apply_shield(50.0);
    auto* sphere_material =
        dynamic_cast<eng::ShaderMaterial*>(p->_shield_visual->get_surface_override_material(0).get());
    ASSERT_NE(sphere_material, nullptr);
    // The sphere uses a shader, so its translucency is a parameter named alpha and not the alpha
    // of an albedo colour.
    EXPECT_FLOAT_EQ(std::get<float>(sphere_material->get_shader_parameter("alpha")), 0.35f);

    run_for(45.1);
    EXPECT_FALSE(p->is_stealthed());
    EXPECT_EQ(toast(), "潜行结束");
    // Compares handles, so materials that merely look the same would not pass: the model must show
    // the very ones it had before.
    EXPECT_EQ(surface_materials(), before);
    // Fetched again from the sphere, so the check reads the material in use now even if it was
    // exchanged. The sphere is still there because its shield has no timer.
    sphere_material = dynamic_cast<eng::ShaderMaterial*>(p->_shield_visual->get_surface_override_material(0).get());
    EXPECT_FLOAT_EQ(std::get<float>(sphere_material->get_shader_parameter("alpha")), 1.0f);
}

TEST_F(PlayerShield, BreakingStealthSaysWhyOnlyWhenThereIsAReason) {
    p->_break_stealth("主动攻击，潜行解除");
    EXPECT_EQ(toast(), "") << "nothing to break";
    p->_apply_stealth(10.0);
    // The silent break is tested before any toast has appeared in this test; after a spoken one
    // the label could still hold the older text.
    p->_break_stealth();
    EXPECT_FALSE(p->is_stealthed());
    EXPECT_EQ(toast(), "");
    p->_apply_stealth(10.0);
    p->_break_stealth("受到攻击，潜行解除");
    EXPECT_EQ(toast(), "受到攻击，潜行解除");
}

TEST_F(PlayerShield, CombatNumbersShowTheirTextsSizesAndColours) {
    using Spawn = std::function<void(Player&)>;
    struct Row {
        const char* what;
        Spawn spawn;
        std::string text;
        int size;
        glm::vec3 colour;
        float height;
    };
    const glm::vec3 fire = game::element_system::text_color("fire");
    // The rows fix two ways of making whole numbers. Damage, burn, poison and mana shield amounts
    // are cut, so 123.9 shows 123 and 9.95 shows 9. Heals, mana and shield absorption are rounded,
    // so 12.5 shows 13 and 4.5 shows 5. An element's colour takes precedence over the critical
    // one, while the critical text and size remain.
    const std::vector<Row> rows = {
        {"critical fire hit", [](Player& b) { b._spawn_damage_text(123.9, true, "fire"); }, "暴击 123", 100, fire, 1.5f},
        {"plain hit", [](Player& b) { b._spawn_damage_text(41.99); }, "41", 72, {1.0f, 0.35f, 0.35f}, 1.5f},
        {"critical hit", [](Player& b) { b._spawn_damage_text(7.5, true); }, "暴击 7", 100, {1.0f, 0.8f, 0.15f}, 1.5f},
        {"water hit", [](Player& b) { b._spawn_damage_text(9.0, false, "water"); }, "9", 72,
         game::element_system::text_color("water"), 1.5f},
        {"heal of 12.5", [](Player& b) { b._spawn_heal_text(12.5); }, "+13", 72, {0.35f, 1.0f, 0.35f}, 1.5f},
        {"mana of 2.5", [](Player& b) { b._spawn_mana_text(2.5); }, "+3", 72, {0.35f, 0.55f, 1.0f}, 1.8f},
        {"mana shield of 7.9", [](Player& b) { b._spawn_mana_absorb_text(7.9); }, "盾7", 64, {0.35f, 0.6f, 1.0f}, 1.5f},
        {"burn", [](Player& b) { b._spawn_burn_text(30.7); }, "灼30", 64, {1.0f, 0.55f, 0.15f}, 1.5f},
        {"poison", [](Player& b) { b._spawn_poison_text(9.95); }, "毒9", 64, {0.45f, 0.95f, 0.15f}, 1.5f},
        {"shield of 4.5", [](Player& b) { b._spawn_absorb_text(4.5); }, "护盾 -5", 56, {0.45f, 0.95f, 1.0f}, 1.9f},
    };
    // Away from the origin, so a number placed at the world's centre would fail the x check. The y
    // of 0 lets the row's height be compared directly with the label's.
    p->set_global_position({3.0f, 0.0f, -2.0f});
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const size_t before = floating_numbers().size();
        r.spawn(*p);
        ASSERT_EQ(floating_numbers().size(), before + 1);
        eng::Label3D* label = floating_numbers().back();
        EXPECT_EQ(label->text, r.text);
        EXPECT_EQ(label->font_size, r.size);
        // Only the colour channels are compared; the alpha changes as the number fades.
        EXPECT_EQ(glm::vec3(label->modulate), r.colour);
        EXPECT_FALSE(p->is_ancestor_of(label)) << "it stays where it appeared while the hero moves";
        EXPECT_TRUE(label->billboard);
        EXPECT_TRUE(label->no_depth_test);
        EXPECT_NEAR(label->global_position().y, r.height, 1e-5f);
        // The sideways offset may vary, so only its limit of 0.3 is checked.
        EXPECT_LE(std::abs(label->global_position().x - 3.0f), 0.3f);
    }

    // Each rises and fades, then goes.
    eng::Label3D* first = floating_numbers().front();
    // No frame has run since the first row, so all the labels are equally old and the first one
    // stands for the rest.
    const float start = first->global_position().y;
    run_for(0.4);
    EXPECT_NEAR(first->global_position().y - start, 0.6f, 0.05f);
    EXPECT_NEAR(first->modulate.a, 0.5f, 0.05f);
    run_for(0.5);
    // After 0.9 seconds in all every number is gone, so the pointer to the first label must not be
    // used past this point.
    EXPECT_TRUE(floating_numbers().empty());
}

TEST_F(PlayerShield, NoNumberBelowHalfAPointOfShieldOrForABodyOutsideTheScene) {
    p->_spawn_absorb_text(0.3);
    p->_spawn_absorb_text(0.49);
    EXPECT_TRUE(floating_numbers().empty());
    p->_apply_shield(0.3);
    p->take_damage(1.0);
    // The remaining 0.7 damage is still shown and is cut to 0, so the only text comes from the hit
    // and none from the shield.
    EXPECT_EQ(floating_texts(), std::vector<std::string>{"0"}) << "a shield that takes 0.3 shows nothing";

    // A body not (or no longer) in a scene shows none of its numbers and does not crash.
    auto lone = std::make_unique<Player>();
    // Built directly and not through spawn, so it has no scene to put a label in. The final count
    // shows that the labels were not hung on the body itself instead.
    lone->_spawn_damage_text(10.0, true, "fire");
    lone->_spawn_heal_text(5.0);
    lone->_spawn_mana_text(5.0);
    lone->_spawn_absorb_text(5.0);
    lone->_spawn_burn_text(5.0);
    lone->_spawn_poison_text(5.0);
    lone->_spawn_mana_absorb_text(5.0);
    EXPECT_EQ(lone->child_count(), 0);
}

}  // namespace
