// The skill and status visuals, headless: each appears with its name and group and is
// gone after its time, marks are never doubled, lines lie between their units, and the
// icons follow their pixel rules.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include <glm/geometric.hpp>

#include "engine/render/label3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/primitive_mesh.h"
#include "engine/scene/state_digest.h"
#include "game/base/floating_text_pool.h"
#include "game/combat/skill_visuals.h"
#include "game/combat/spreading_discs.h"
#include "support/unit_fixture.h"

namespace {

namespace se = game::skill_effects;
using testing_support::CombatTest;
using testing_support::TestUnit;
using testing_support::UnitKind;

// Fixture for the visuals. The tree, the scene and `spawn` come from CombatTest. The helpers look
// at direct children only and mostly match by name prefix, because a second sibling of the same
// name carries a number after it, so an exact match would miss it.
class SkillVisualsTest : public CombatTest {
protected:
    // Steps in fixed sixtieths of a second, so a time in the tests turns into a whole number of
    // frames: 0.6 s is 36 steps. The checks just before and just after a visual's end count on
    // this fixed rate.
    void frames(int n) {
        for (int i = 0; i < n; ++i) tree.step(1.0 / 60.0);
    }
    /// The first node under `parent` whose name starts with `name` and is not being freed.
    static eng::Node* named(const eng::Node* parent, std::string_view name) {
        // A node queued for deletion stays among the children until the frame is over, so it is
        // passed over here. The prefix is tested from the start of the name, which is why "Pulse"
        // does not find a "TauntPulse".
        for (eng::Node* c : parent->children())
            if (c->name().starts_with(name) && !c->is_queued_for_deletion()) return c;
        return nullptr;
    }
    // Adds one for each child whose name has the prefix, numbered siblings included. Unlike
    // `named`, it also counts nodes already queued for deletion.
    int count_starting(const eng::Node* parent, std::string_view name) const {
        int n = 0;
        for (eng::Node* c : parent->children()) n += c->name().starts_with(name);
        return n;
    }
    // Exact names, again with queued nodes included. A mark on its way out that still held its
    // name would therefore count beside the new one and make the result 2.
    int count_named(const eng::Node* parent, std::string_view name) const {
        int n = 0;
        for (eng::Node* c : parent->children()) n += c->name() == name;
        return n;
    }
};

// Walks each visual through its whole life in turn: make it, find it by name in the scene, look
// three frames before its end and again two frames after. One pass must leave nothing behind, or
// the next lookup by name could find an older node.
TEST_F(SkillVisualsTest, EveryVisualAppearsWithItsNameAndGroupAndIsGoneAfterItsTime) {
    TestUnit* a = spawn(UnitKind::Player, 0, 0, "A");
    TestUnit* b = spawn(UnitKind::Character, 2, 3, "B");
    const eng::Dict cone{{"cone_distance", 4}, {"cone_angle", 90}};
    // One visual: the name prefix its node gets, the group it joins (empty when no group is
    // checked), its life in seconds and the call that makes it.
    struct Row {
        const char* name;
        std::string_view group;
        double seconds;
        std::function<void()> make;
    };
    // The calls capture the units and the cone by reference and run later, inside the loop. Two
    // rows share the name "Beam" and differ by group, which works because the first beam has left
    // the scene before the second is made.
    const Row rows[] = {
        {"Pulse", {}, 0.6, [&] { se::_pulse(a, 2, se::REFRESH_COLOR); }},
        {"HealGroundPulse", se::HOLY_FX_GROUP, 0.6, [&] { se::_heal_ground_pulse(a, 4); }},
        {"HealBeam", se::HOLY_FX_GROUP, 0.6, [&] { se::_heal_beam(a); }},
        {"TauntPulse", se::TAUNT_FX_GROUP, 0.55, [&] { se::_taunt_pulse(a, 4); }},
        {"ConeFan", se::CONE_FAN_FX_GROUP, 0.5, [&] { se::_cone_fan(a, cone, se::_SILENCE_COLOR); }},
        {"BodyFlash", se::SILENCE_FX_GROUP, 0.45, [&] { se::_body_flash(a, se::SILENCE_FX_GROUP, se::_SILENCE_COLOR, 1.1); }},
        {"ShieldFlash", se::ALLY_SHIELD_FX_GROUP, 0.5, [&] { se::_shield_flash(a); }},
        {"BlinkFlash", {}, 0.3, [&] { se::_blink_flash(a, {1, 0, 1}); }},
        {"Beam", se::CLEANSE_FX_GROUP, 0.6, [&] { se::_beam(a, se::CLEANSE_FX_GROUP, se::_CLEANSE_COLOR); }},
        {"Beam", se::REVIVE_FX_GROUP, 0.6, [&] { se::revive_flash(a); }},
        {"EmergencyFlash", se::EMERGENCY_FX_GROUP, 0.6, [&] { se::_emergency_flash(a); }},
        {"BlastColumn", se::BLAST_FX_GROUP, 0.55, [&] { se::_blast_ring(a, 8); }},
        {"TransferBeam", se::TRANSFER_FX_GROUP, 0.55, [&] { se::_transfer_beam(a, b, true); }},
        {"ThunderBolt", se::THUNDER_FX_GROUP, 0.4, [&] { se::_thunder_bolt(b); }},
    };
    // A spreading disc is kept, hidden and out of its group, for the next disc of its name.
    const auto gone = [&](const eng::Node* n, std::string_view group) {
        // A null pointer means the node was freed, which is the plain way to be gone. A node that
        // still exists passes only when it is parked, hidden and out of its group all at once, so
        // a beam that merely turned invisible still counts as there.
        if (!n) return true;
        const auto* shown = dynamic_cast<const eng::Node3D*>(n);
        return game::spreading_discs::parked(tree, n) && shown && !shown->is_visible() &&
               (group.empty() || !n->is_in_group(std::string(group)));
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        r.make();
        eng::Node* made = named(scene, r.name);
        ASSERT_NE(made, nullptr);
        if (!r.group.empty()) { EXPECT_TRUE(made->is_in_group(std::string(r.group))); }
        // The reference reads as null once its node is freed. A raw pointer kept over the coming
        // frames would dangle for the visuals that free themselves.
        const eng::NodeRef<> ref(made);
        // Rounds instead of truncating, since a product such as 0.55 * 60 may land a hair under 33
        // and lose a frame. For 0.55 s the life is 33 frames, with the first look after frame 30
        // and the second after frame 35.
        const int life = int(std::lround(r.seconds * 60.0));
        frames(life - 3);
        EXPECT_FALSE(gone(ref.get(), r.group)) << "still there just before its time";
        frames(5);
        EXPECT_TRUE(gone(ref.get(), r.group)) << "gone once its animation ends";
        frames(60);  // what came with it (a flash, a pulse) goes too
    }
    EXPECT_EQ(scene->child_count(), 2) << "only the two units are left: kept discs wait out of the scene";
}

// Follows one disc node through a first showing, its wait and its return. `first` is used
// throughout, so the test holds only while the pool keeps that very node alive and hands it out
// again.
TEST_F(SkillVisualsTest, AKeptDiscComesBackFreshAndSpreadsAndFadesLikeANewOne) {
    TestUnit* a = spawn(UnitKind::Player, 0, 0, "A");
    TestUnit* b = spawn(UnitKind::Character, 3, 1, "B");
    se::_taunt_pulse(a, 4);
    auto* first = dynamic_cast<eng::MeshInstance3D*>(named(scene, "TauntPulse"));
    ASSERT_NE(first, nullptr);
    // This pointer is read again after the disc comes back, so the same material has to stay on
    // the node. The alpha is taken before any frame has run and is the base for the fade checks
    // below.
    auto* material = dynamic_cast<eng::StandardMaterial*>(first->material_override.get());
    ASSERT_NE(material, nullptr);
    const float alpha = material->albedo_color.a;
    frames(60);
    ASSERT_TRUE(game::spreading_discs::parked(tree, first));
    EXPECT_EQ(first->parent(), nullptr) << "out of the scene while it waits";

    // Two discs at once: the kept one comes back for the first, a second node for the other;
    // a disc of another name never takes it.
    se::_pulse(b, 2, se::REFRESH_COLOR);
    EXPECT_FALSE(first->is_visible()) << "a plain pulse is no taunt's disc";
    // The order of the two calls matters: the kept disc goes to the first caller, so `first` must
    // turn up at b, and the position check below tells it apart from the new node at a.
    se::_taunt_pulse(b, 2);
    se::_taunt_pulse(a, 4);
    EXPECT_EQ(count_starting(scene, "TauntPulse"), 2);
    EXPECT_EQ(count_starting(scene, "Pulse"), 1);
    ASSERT_TRUE(first->is_visible());
    EXPECT_FALSE(game::spreading_discs::parked(tree, first));
    EXPECT_EQ(first->parent(), scene);
    EXPECT_TRUE(first->is_in_group(std::string(se::TAUNT_FX_GROUP)));
    EXPECT_NEAR(glm::distance(first->global_position(), b->global_position()), 0.0f, 1e-4f) << "at the new caster's feet";
    EXPECT_EQ(first->scale(), glm::vec3(0.5f, 1.0f, 0.5f)) << "starting small again";
    EXPECT_FLOAT_EQ(material->albedo_color.a, alpha) << "and at its own alpha";

    // Straight lines as the tween drew them: radius 2 spreads to 2.5 across in 0.5 s, the
    // alpha falls to 0 in 0.55 s, and the disc hides when both are over.
    for (int frame = 1; frame <= 40; ++frame) {
        frames(1);
        if (frame == 33) continue;  // 0.55 s: whether this frame hides it is down to rounding
        SCOPED_TRACE(frame);
        // Worked for frame 15: t is 0.25, so the spread is 0.5 and the scale 0.5 + 2 * 0.5 = 1.5,
        // while the fade is 0.25 / 0.55, leaving about 55 percent of the starting alpha. From
        // frame 30 on the spread is held at 1 and the scale at 2.5, though the fade still runs.
        const double t = frame / 60.0;
        const float spread = float(std::min(1.0, t / 0.5)), fade = float(std::min(1.0, t / 0.55));
        if (t < 0.55 - 1e-9) {
            ASSERT_TRUE(first->is_visible());
            EXPECT_NEAR(first->scale().x, 0.5f + 2.0f * spread, 1e-4f);
            EXPECT_NEAR(first->scale().z, 0.5f + 2.0f * spread, 1e-4f);
            EXPECT_FLOAT_EQ(first->scale().y, 1.0f);
            EXPECT_NEAR(material->albedo_color.a, alpha * (1.0f - fade), 1e-5f);
        } else {
            EXPECT_FALSE(first->is_visible());
            EXPECT_FALSE(first->is_in_group(std::string(se::TAUNT_FX_GROUP)));
        }
    }

    // Discs shown two at a time, round after round, come from the same two nodes (the
    // second carries a number in its name), however long the fight.
    std::set<eng::NodeId> shown;
    for (int round = 0; round < 5; ++round) {
        se::_taunt_pulse(a, 4);
        se::_taunt_pulse(b, 4);
        EXPECT_EQ(count_starting(scene, "TauntPulse"), 2);
        for (eng::Node* c : scene->children())
            if (c->name().starts_with("TauntPulse")) shown.insert(c->id());
        // A full second lets both discs finish and park before the next round. With a shorter wait
        // they would still be showing, and the next two calls would need further nodes.
        frames(60);
    }
    // Ten showings over five rounds, yet two ids: a node made anew in some round would have added
    // a third.
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(count_starting(scene, "TauntPulse"), 0);
}

// A done disc waits out of the scene, as a freed one would be gone: the scene's state and
// the number a later child of a repeated name gets are those of a scene that showed none.
TEST_F(SkillVisualsTest, AKeptDiscLeavesTheScenesStateAndNamesAsIfFreed) {
    TestUnit* a = spawn(UnitKind::Player, 0, 0, "A");
    spawn(UnitKind::Character, 3, 1, "B");
    std::vector<eng::NodeRef<>> wolves;
    const auto two_wolves = [&] {  // the second is numbered by the siblings it finds
        for (int i = 0; i < 2; ++i) wolves.emplace_back(scene->add_child(std::make_unique<eng::Node3D>("Wolf")));
        return wolves.back()->name();
    };
    const std::string plain = eng::state_digest(tree).hex();
    const std::string name_without_discs = two_wolves();
    const std::string digest_without_discs = eng::state_digest(tree).hex();
    // Freeing is put off to the end of the frame, so a frame has to run before the tree is back to
    // its two units. The references are dropped first because the next call fills the same list.
    for (auto& w : wolves) w->queue_free();
    wolves.clear();
    frames(1);
    // Confirms that adding and freeing nodes, and stepping a frame, leave the digest as it was.
    // Without this the later comparisons would prove nothing about the discs.
    ASSERT_EQ(eng::state_digest(tree).hex(), plain);

    se::_taunt_pulse(a, 4);
    se::_heal_ground_pulse(a, 4);
    EXPECT_NE(eng::state_digest(tree).hex(), plain) << "a showing disc is part of the scene";
    frames(60);
    EXPECT_EQ(eng::state_digest(tree).hex(), plain);
    // A parked disc that still counted among the scene's children, or had used up a number, could
    // show here as another name for the second wolf.
    EXPECT_EQ(two_wolves(), name_without_discs);
    EXPECT_EQ(eng::state_digest(tree).hex(), digest_without_discs);
}

TEST_F(SkillVisualsTest, AFloatingWordRisesOverItsUnitAndIsGoneAfterItsTime) {
    TestUnit* a = spawn(UnitKind::Character, 2, 0, "A");
    se::float_text(a, "+5", se::_MANA_COLOR);
    std::vector<eng::Label3D*> shown = game::floating_text_pool::showing(scene);
    ASSERT_EQ(shown.size(), 1u);
    eng::Label3D* label = shown[0];
    EXPECT_EQ(label->text, "+5");
    EXPECT_EQ(label->modulate, se::_MANA_COLOR);
    EXPECT_TRUE(label->is_visible_in_tree());
    // The tolerance leaves room for up to half a unit of sideways offset; the check is that the
    // word belongs to the unit at x = 2 and not to the origin.
    EXPECT_NEAR(label->global_position().x, 2.0f, 0.5f);
    const float start = label->global_position().y;
    // 0.8 s is 48 frames, so the word is looked at after frame 45 and again after frame 50.
    frames(int(std::lround(0.8 * 60.0)) - 3);
    EXPECT_EQ(game::floating_text_pool::showing(scene).size(), 1u) << "still there just before its time";
    EXPECT_GT(label->global_position().y, start);
    frames(5);
    EXPECT_TRUE(game::floating_text_pool::showing(scene).empty()) << "gone once its animation ends";
    // The label is read after its word has ended, which needs the pool to keep the node instead of
    // freeing it.
    EXPECT_FALSE(label->is_visible_in_tree());
}

// Runs each mark through the orders that could double it: made twice, taken off and remade within
// one frame, then taken off for good.
TEST_F(SkillVisualsTest, AMarkIsNeverDoubledAndGoesWhenTakenOff) {
    TestUnit* u = spawn(UnitKind::Character, 0, 0, "U");
    struct Row {
        std::string_view name, group;
        std::function<void()> make, clear;
    };
    const Row rows[] = {
        {se::SLOW_MARK_NAME, se::SLOW_FX_GROUP, [&] { se::_slow_mark(u); }, [&] { se::_clear_slow_mark(u); }},
        {se::WEAKEN_MARK_NAME, se::WEAKEN_FX_GROUP, [&] { se::_weaken_mark(u); }, [&] { se::_clear_weaken_mark(u); }},
        {se::LOST_MARK_NAME, se::LOST_FX_GROUP, [&] { se::_lost_mark(u); }, [&] { se::_clear_lost_mark(u); }},
        {se::INV_VISUAL_NAME, {}, [&] { se::_refresh_invincible_visual(u); }, [&] { se::_remove_invincible_visual(u); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        r.make();
        r.make();
        EXPECT_EQ(count_named(u, r.name), 1);
        if (!r.group.empty()) { EXPECT_TRUE(u->find_child(r.name)->is_in_group(std::string(r.group))); }
        r.clear();
        r.make();  // taken off and made again in one frame: one live mark
        EXPECT_EQ(count_named(u, r.name), 1);
        r.clear();
        // Twenty frames are a third of a second, enough for a mark that fades out to finish. The
        // child count then catches leftovers under another name, which the lookup by name would
        // miss.
        frames(20);
        EXPECT_EQ(u->find_child(r.name), nullptr);
        EXPECT_EQ(u->child_count(), 0);
    }
}

TEST_F(SkillVisualsTest, TheShellFadesInAndOutAndTheLostMarkTurns) {
    TestUnit* u = spawn(UnitKind::Player, 0, 0, "U");
    se::_refresh_invincible_visual(u);
    auto* shell = dynamic_cast<eng::MeshInstance3D*>(u->find_child(se::INV_VISUAL_NAME));
    ASSERT_NE(shell, nullptr);
    auto material = std::dynamic_pointer_cast<eng::ShaderMaterial>(shell->material_override);
    ASSERT_NE(material, nullptr);
    // Reads the parameter anew at each call. `std::get` throws if the parameter holds anything but
    // a float, so a change of its type ends the test.
    auto fade = [&] { return std::get<float>(material->get_shader_parameter("fade_ratio")); };
    EXPECT_EQ(fade(), 0.0f);
    frames(16);
    EXPECT_NEAR(fade(), 1.0f, 1e-5f);
    EXPECT_EQ(material->shader_path(), "scripts/shield_effect");
    se::_remove_invincible_visual(u);
    // Eight frames in, the shell must be part way through its fade; after ten more, 0.3 s in all,
    // its node must be gone from the unit.
    frames(8);
    EXPECT_GT(fade(), 0.0f);
    EXPECT_LT(fade(), 1.0f);
    frames(10);
    EXPECT_EQ(u->child_count(), 0);

    se::_lost_mark(u);
    auto* mark = dynamic_cast<eng::Node3D*>(u->find_child(se::LOST_MARK_NAME));
    ASSERT_NE(mark, nullptr);
    EXPECT_NEAR(mark->position().y, 2.5f, 1e-6f);
    frames(36);  // 0.6 s: a quarter turn
    // The absolute value accepts a turn in either direction.
    EXPECT_NEAR(std::abs(mark->rotation().y), glm::half_pi<float>(), 1e-3f);
}

TEST_F(SkillVisualsTest, ATransferLineLiesAlongItsTwoLiftedUnits) {
    struct Row {
        glm::vec3 from, to;
    };
    // Three directions: across the ground on a slant, climbing steeply, and along Z away from the
    // origin. The units are placed after spawning because `spawn` takes ground coordinates and
    // these rows need height too.
    for (const Row& r : {Row{{0, 0, 0}, {2, 0, 3}}, Row{{0, 0, 0}, {1, 3, 0}}, Row{{5, 1, 5}, {5, 1, 9}}}) {
        TestUnit* a = spawn(UnitKind::Player, 0, 0, "A");
        TestUnit* b = spawn(UnitKind::Character, 0, 0, "B");
        a->set_global_position(r.from);
        b->set_global_position(r.to);
        se::_transfer_beam(a, b, false);
        auto lines = tree.get_nodes_in_group(std::string(se::TRANSFER_FX_GROUP));
        ASSERT_EQ(lines.size(), 1u);
        auto* line = dynamic_cast<eng::MeshInstance3D*>(lines[0]);
        const auto* rod = dynamic_cast<const eng::CylinderMesh*>(line->mesh.get());
        ASSERT_NE(rod, nullptr);
        const glm::vec3 lift(0, se::TRANSFER_FX_LIFT, 0);
        const glm::vec3 span = r.to - r.from;
        // The line's origin is the midpoint of the two units, raised by the lift. For the first
        // row that is (1, lift, 1.5), and the rod's height is the square root of 13, about 3.61.
        EXPECT_LT(glm::length(line->global_position() - ((r.from + r.to) * 0.5f + lift)), 1e-4f);
        // The cylinder's length runs along its local Y, so that axis must be parallel to the span.
        // Either end may point at the target, hence the absolute value.
        EXPECT_GT(std::abs(glm::dot(glm::normalize(line->global_basis()[1]), glm::normalize(span))), 0.9999f);
        EXPECT_NEAR(rod->height(), glm::length(span), 1e-4f);
        EXPECT_NEAR(rod->top_radius(), 0.05f, 1e-6f);
        EXPECT_NEAR(glm::length(line->global_basis()[0]), 1.0f, 1e-5f) << "its size is the mesh's, not a scale";
        // Both units and the line go before the next row, since the group query above expects
        // exactly one line.
        for (eng::Node* n : {static_cast<eng::Node*>(a), static_cast<eng::Node*>(b), lines[0]}) n->queue_free();
        end_frame();
    }
    TestUnit* a = spawn(UnitKind::Player, 0, 0, "A");
    TestUnit* b = spawn(UnitKind::Character, 0.01f, 0, "B");
    se::_transfer_beam(a, b, true);
    se::_transfer_beam(a, nullptr, true);
    EXPECT_TRUE(tree.get_nodes_in_group(std::string(se::TRANSFER_FX_GROUP)).empty()) << "too short or one end missing";
}

TEST_F(SkillVisualsTest, NothingShowsWithoutAPlacedUnitInATree) {
    // The three ways to lack a place: no node at all, a node without a position, and a unit
    // outside any tree. Each call must return quietly and add nothing.
    eng::Node plain("Plain");
    auto loose = std::make_unique<TestUnit>(UnitKind::Character);
    se::_pulse(nullptr, 2, se::_MANA_COLOR);
    se::_pulse(&plain, 2, se::_MANA_COLOR);
    se::_body_flash(loose.get(), se::SILENCE_FX_GROUP, se::_SILENCE_COLOR, 1);
    se::_slow_mark(loose.get());
    se::float_text(loose.get(), "x", se::_MANA_COLOR);
    se::blocked_heal_text(nullptr);
    se::_thunder_bolt(nullptr);
    EXPECT_EQ(loose->child_count(), 0);
    EXPECT_EQ(scene->child_count(), 0);

    eng::SceneTree bare;  // no current scene: a blink flash needs one
    auto* anchor = bare.root()->make_child<eng::Node3D>("Anchor");
    se::_blink_flash(anchor, {0, 0, 0});
    EXPECT_EQ(bare.root()->child_count(), 1);
    se::_pulse(anchor, 1, se::_MANA_COLOR);
    EXPECT_EQ(bare.root()->child_count(), 2) << "other visuals go under the root";
}

TEST_F(SkillVisualsTest, TheIconsFollowTheirPixelRulesAndAreMadeOnce) {
    const eng::TexturePtr taiji = se::taiji_icon_texture();
    ASSERT_EQ(taiji->width(), 64);
    ASSERT_EQ(taiji->height(), 64);
    EXPECT_EQ(se::taiji_icon_texture(), taiji);
    // Four bytes per pixel, row after row from the top left. In the 64 wide icon, pixel (32, 3)
    // starts at byte (3 * 64 + 32) * 4 = 896.
    auto px = [](const eng::TexturePtr& t, int x, int y) {
        const uint8_t* p = &t->pixels()[size_t((y * t->width() + x) * 4)];
        return glm::ivec4(p[0], p[1], p[2], p[3]);
    };
    const glm::ivec4 clear(0), dark(18, 18, 23, 255), light(242, 242, 247, 255), rim(120, 120, 130, 255);
    struct Pixel {
        int x, y;
        glm::ivec4 colour;
        const char* what;
    };
    // The points sit on both sides of each rule: (28, 17) is left of the middle yet light, because
    // the upper small circle overrides the dark half, and (32, 17) is dark again as the dot in
    // that circle.
    const Pixel taiji_pixels[] = {
        {0, 0, clear, "corner"},         {32, 3, rim, "rim at the top"},     {12, 40, dark, "left half"},
        {52, 24, light, "right half"},   {28, 17, light, "upper small circle"}, {36, 47, dark, "lower small circle"},
        {32, 17, dark, "upper dot"},     {32, 47, light, "lower dot"},
    };
    for (const Pixel& p : taiji_pixels) EXPECT_EQ(px(taiji, p.x, p.y), p.colour) << p.what;

    const eng::TexturePtr shield = se::mana_shield_icon_texture();
    ASSERT_EQ(shield->width(), 80);
    ASSERT_EQ(shield->height(), 52);
    EXPECT_EQ(se::mana_shield_icon_texture(), shield);
    const glm::ivec4 edge(82, 173, 255, 242), face(191, 235, 255, 250);
    const Pixel shield_pixels[] = {
        {1, 1, clear, "outside"}, {6, 6, edge, "outline"},   {40, 20, face, "inside"},
        {40, 43, edge, "point"},  {4, 48, clear, "below"},   {75, 21, edge, "right edge"},
    };
    for (const Pixel& p : shield_pixels) EXPECT_EQ(px(shield, p.x, p.y), p.colour) << p.what;
}

TEST_F(SkillVisualsTest, TheFanCoversItsAngleAroundTheFacing) {
    struct Row {
        float radius, angle;
        size_t triangles;
    };
    // The expected counts fit one triangle per 4 degrees with no fewer than 10: 120 gives 30 and
    // 360 gives 90, while 20 would give 5 and is raised to 10.
    for (const Row& r : {Row{5, 120, 30}, Row{4, 20, 10}, Row{2, 360, 90}}) {
        const eng::MeshPtr fan = se::_build_cone_mesh(r.radius, r.angle);
        const eng::SurfaceArrays& s = fan->surface_arrays(0);
        EXPECT_EQ(s.triangle_count(), r.triangles) << r.angle;
        float lowest = 0.0f, highest = 0.0f;  // rim angles from +Z towards +X
        for (const glm::vec3& p : s.positions) {
            EXPECT_NEAR(p.y, 0.0f, 1e-6f);
            if (glm::length(p) < 0.01f) continue;
            EXPECT_NEAR(glm::length(p), r.radius, 1e-4f);
            // With x first and z second the angle is 0 along +Z and 90 along +X. The centre point
            // has no direction and is skipped above.
            const float a = glm::degrees(std::atan2(p.x, p.z));
            lowest = std::min(lowest, a);
            highest = std::max(highest, a);
        }
        EXPECT_NEAR(highest, r.angle * 0.5f, 1e-2f) << "centred on +Z";
        EXPECT_NEAR(lowest, -r.angle * 0.5f, 1e-2f);
    }

    TestUnit* caster = spawn(UnitKind::Player, 0, 0, "Caster");
    caster->face(1, 0);
    // A zero angle and a negative distance must still give a fan node that can be placed and
    // turned, not a failed lookup or a missing mesh.
    se::_cone_fan(caster, eng::Dict{{"cone_angle", 0}, {"cone_distance", -2}}, se::_LOST_COLOR);
    auto* fan = dynamic_cast<eng::Node3D*>(named(scene, "ConeFan"));
    ASSERT_NE(fan, nullptr);
    const glm::vec3 centre_line = glm::normalize(fan->global_basis()[2]);
    EXPECT_GT(centre_line.x, 0.99f) << "turned to the caster's facing";
    EXPECT_NEAR(fan->global_position().y, 0.06f, 1e-6f);

    const glm::mat3 up = se::_along_basis({0, 0, 0});
    EXPECT_EQ(up[1], glm::vec3(0, 1, 0)) << "a degenerate direction stands up";
    // Straight down is parallel to the usual up vector, where a cross product with it would
    // vanish. A determinant of 1 shows that the basis is neither collapsed nor mirrored.
    const glm::mat3 side = se::_along_basis({0, -2, 0});
    EXPECT_NEAR(glm::determinant(side), 1.0f, 1e-5f);
}

}  // namespace
