// The forge's socket stone and rainbow gem, the glow of enhanced weapons and the forge texts.

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/core/format.h"
#include "engine/core/random.h"
#include "engine/render/light3d.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/primitive_mesh.h"
#include "forge_fixture.h"
#include "game/combat/element_system.h"

namespace forge = game::forge_system;

namespace {

// The chance falls on a straight line by 0.095 a socket and stops at 0.05. With 3 sockets it is 1
// - 0.285 = 0.715, and with 15 it is the same 0.05 as with 10.
TEST(ForgeRates, SocketRateFallsFromNoSocketsToItsFloorAtTen) {
    struct Case { int64_t sockets; double rate; const char* percent; };
    for (const Case& c : {Case{0, 1.0, "100"}, Case{1, 0.905, "90"}, Case{2, 0.81, "81"}, Case{3, 0.715, "72"},
                          Case{5, 0.525, "52"}, Case{7, 0.335, "34"}, Case{9, 0.145, "15"}, Case{10, 0.05, "5"},
                          Case{15, 0.05, "5"}}) {
        // The text is checked apart from the number because odd socket counts land half-way
        // between two percents: 0.905 must print 90 while 0.145 must print 15. Which way they go
        // rests on the exact double, so an algebraically equal rewrite of the formula can change
        // what the player reads.
        EXPECT_NEAR(forge::socket_rate(c.sockets), c.rate, 1e-12) << c.sockets;
        EXPECT_EQ(eng::format("%.0f", forge::socket_rate(c.sockets) * 100.0), c.percent) << c.sockets;
    }
    for (int64_t n = 0; n <= 10; ++n) EXPECT_NEAR(forge::socket_rate(n), 1 - 0.95 * double(n) / 10, 1e-12) << n;
    // Only an item with no sockets at all is certain to succeed, which is what lets the first
    // stone of the next test be compared without a seed.
    EXPECT_LT(forge::socket_rate(1), 1.0);
}

TEST_F(ForgeTest, SocketStonesOpenOneSocketOrFailInTheirFourWays) {
    eng::Dict fresh = sword();
    const eng::Dict first = forge::use_socket_stone(fresh);
    EXPECT_EQ(first, (eng::Dict{{"ok", true}, {"success", true}, {"rate", 1.0}, {"sockets", 1}, {"event", "success"},
                                {"destroyed", false}, {"msg", "打孔成功（成功率 100%），宝石孔 0 → 1"}}));
    EXPECT_EQ(forge::get_sockets(fresh), 1);

    // The rolls are tallied by event name so that the shares can be checked after the loop. Ten
    // sockets put the rate at its floor, so about 5700 of the 6000 rolls fail and the rarer
    // failures still get enough samples.
    std::map<std::string, int> events;
    int failures = 0;
    for (int i = 0; i < 6000; ++i) {
        eng::Dict stats = sword();
        stats.set("sockets", 10);
        // The stone changes the stats in place, so the copy has to be taken before the call, and
        // deep, or a change inside a nested value would show in both.
        const eng::Dict before = stats.duplicate(true);
        const eng::Dict r = forge::use_socket_stone(stats);
        const std::string event = eng::text(r, "event");
        ++events[event];
        EXPECT_EQ(eng::flag(r, "destroyed"), event == "destroy");
        if (event == "success") {
            EXPECT_EQ(forge::get_sockets(stats), 11) << "no upper limit";
            continue;
        }
        ++failures;
        // Sockets left after each failure, starting from 10. An event name outside these four
        // makes at() throw, so a new kind of failure has to be added here.
        const std::map<std::string, int64_t> left = {{"minus1", 9}, {"minus2", 8}, {"nothing", 10}, {"destroy", 10}};
        EXPECT_EQ(forge::get_sockets(stats), left.at(event)) << event;
        EXPECT_EQ(eng::whole(r, "sockets"), left.at(event)) << event;
        if (event == "destroy" || event == "nothing") {
            EXPECT_EQ(stats, before) << "the caller removes a destroyed item";
        }
    }
    // The success share is taken over all rolls, the four below it over failures only. A minus1
    // share of 0.20 is therefore 0.95 * 0.20 = 0.19 of all rolls. The bounds lie several standard
    // deviations out, so chance alone hardly ever breaks them.
    EXPECT_NEAR(events["success"] / 6000.0, 0.05, 0.015);
    EXPECT_NEAR(events["minus1"] / double(failures), 0.20, 0.03);
    EXPECT_NEAR(events["minus2"] / double(failures), 0.10, 0.03);
    EXPECT_NEAR(events["nothing"] / double(failures), 0.65, 0.03);
    EXPECT_NEAR(events["destroy"] / double(failures), 0.05, 0.02);

    // A consumable is refused with ok false and an empty event, which tells a refusal from a stone
    // that was used and failed.
    eng::Dict potion{{"type", "potion"}};
    EXPECT_EQ(forge::use_socket_stone(potion),
              (eng::Dict{{"ok", false}, {"success", false}, {"rate", 0.0}, {"sockets", 0}, {"event", ""},
                         {"destroyed", false}, {"msg", "这件东西不是装备，打不了孔"}}));
}

// A gem's bonus is stored twice, as an entry in the gems list and as part of the item's own stat.
// Shrinking the sockets has to undo both, or the item would keep bonuses of gems it no longer has.
TEST_F(ForgeTest, BrokenSocketsTakeTheNewestGemsAndTheirBonusesWithThem) {
    eng::Dict stats = sword();
    stats.set("sockets", 3);
    // The stats must match the gems listed below: 0.15 is the first fire gem's 0.1 plus the last
    // one's 0.05.
    stats.set("elem_amp_fire", 0.15);
    stats.set("thorns_resist", 0.05);
    stats.set("gems", eng::Array{eng::Dict{{"key", "elem_amp_fire"}, {"value", 0.1}},
                                 eng::Dict{{"key", "thorns_resist"}, {"value", 0.05}},
                                 eng::Dict{{"key", "elem_amp_fire"}, {"value", 0.05}}});
    // Going from 3 sockets to 1 drops the last two list entries: fire falls by 0.05 to 0.1 and
    // thorns by 0.05 to 0. The tolerance is there because 0.15 - 0.05 need not be exactly 0.1 in
    // doubles.
    forge::_set_sockets(stats, 1);
    EXPECT_EQ(forge::get_sockets(stats), 1);
    EXPECT_EQ(forge::get_gems(stats), (eng::Array{eng::Dict{{"key", "elem_amp_fire"}, {"value", 0.1}}}));
    EXPECT_NEAR(eng::num(stats, "elem_amp_fire"), 0.1, 1e-12);
    EXPECT_FALSE(stats.has("thorns_resist")) << "a stat back at zero is erased";
    // A negative count is taken as zero, and zero is stored by erasing the keys, so the item looks
    // like one that never had a socket. Stats that came from no gem, such as attack, stay.
    forge::_set_sockets(stats, -4);
    EXPECT_FALSE(stats.has("sockets"));
    EXPECT_FALSE(stats.has("gems"));
    EXPECT_FALSE(stats.has("elem_amp_fire"));
    EXPECT_DOUBLE_EQ(eng::num(stats, "attack"), 100.0);
}

TEST_F(ForgeTest, RainbowGemsFillAFreeSocketOrBreakOne) {
    int set = 0;
    const int tries = 2000;
    for (int i = 0; i < tries; ++i) {
        eng::Dict stats = sword();
        stats.set("sockets", 1);
        const eng::Dict r = forge::use_rainbow_gem(stats);
        ASSERT_TRUE(eng::flag(r, "ok"));
        // With one socket a failure leaves none, so the key itself must go and the message must
        // count 0 left.
        if (!eng::flag(r, "success")) {
            EXPECT_EQ(eng::text(r, "event"), "lose_slot");
            EXPECT_FALSE(stats.has("sockets"));
            EXPECT_EQ(eng::text(r, "msg"), "镶嵌失败：宝石碎了，还崩掉了一个宝石孔（剩 0 个）");
            continue;
        }
        ++set;
        const std::string key = eng::text(r, "gem_key");
        const double value = eng::num(r, "gem_value");
        // The two kinds of gem roll in different ranges: thorns resistance from 0.05 to 0.1, an
        // element's bonus from 0.01 to 0.2.
        if (key == "thorns_resist") {
            EXPECT_GE(value, 0.05);
            EXPECT_LE(value, 0.1);
        } else {
            EXPECT_TRUE(key.starts_with("elem_amp_") || key.starts_with("elem_res_")) << key;
            EXPECT_GE(value, 0.01);
            EXPECT_LE(value, 0.2);
        }
        EXPECT_EQ(forge::get_gems(stats), (eng::Array{eng::Dict{{"key", key}, {"value", value}}}));
        // The sword starts without this stat, so after one gem the stat equals the gem's value
        // exactly.
        EXPECT_DOUBLE_EQ(eng::num(stats, key), value);
        EXPECT_EQ(eng::text(r, "msg"), eng::format("镶嵌成功：%s +%.1f%%", forge::stat_label(key), value * 100));
        EXPECT_EQ(forge::free_sockets(stats), 0);
        EXPECT_EQ(eng::text(forge::use_rainbow_gem(stats), "event"), "noslot") << "the only socket is full";
    }
    // About 1600 of the 2000 gems should take; the bound accepts roughly 1540 to 1660.
    EXPECT_NEAR(set / double(tries), 0.8, 0.03);

    eng::Dict none = sword();
    const eng::Dict refused = forge::use_rainbow_gem(none);
    EXPECT_EQ(refused, (eng::Dict{{"ok", false}, {"success", false}, {"gem_key", ""}, {"gem_value", 0.0},
                                  {"event", "noslot"}, {"msg", "没有空余的宝石孔，先去打孔吧"}}));
    EXPECT_EQ(none, sword());
    // The item type is checked before free sockets: the potion carries three sockets and still
    // gets the not-equipment message, with an empty event instead of noslot.
    eng::Dict potion{{"type", "potion"}, {"sockets", 3}};
    EXPECT_EQ(eng::text(forge::use_rainbow_gem(potion), "msg"), "这件东西不是装备，镶不了宝石");
    EXPECT_EQ(eng::text(forge::use_rainbow_gem(potion), "event"), "");
}

// The test replays the random draws by hand from the same seed. Adding, dropping or swapping a
// draw in use_rainbow_gem changes which gem a given seed yields, even if the odds stay the same,
// and fails here.
TEST_F(ForgeTest, RainbowGemDrawsComeInTheirFixedOrder) {
    namespace es = game::element_system;
    for (uint64_t seed = 1; seed <= 300; ++seed) {
        eng::Dict stats = sword();
        stats.set("sockets", 2);
        eng::random::seed(seed);
        const eng::Dict r = forge::use_rainbow_gem(stats);

        // The call above has used up draws, so the generator is set back before the replay starts.
        eng::random::seed(seed);
        // The first draw decides success, and a draw of exactly 0.8 still succeeds. After a
        // failure there is no gem to compare, so the replay ends there.
        if (!(eng::random::randf() <= 0.8)) {
            EXPECT_FALSE(eng::flag(r, "success")) << seed;
            continue;
        }
        std::string key;
        double value;
        // The second draw picks the kind, the boundary 0.2 going to the elements. Of all tries,
        // 0.8 * 0.2 = 0.16 thus give thorns resistance.
        if (eng::random::randf() < 0.2) {
            key = "thorns_resist";
            value = eng::random::randf_range(0.05, 0.1);
        } else {
            // An elemental gem takes three more draws in this order: the element, then
            // amplification or resistance, then the value. A thorns gem takes just one more.
            const auto element = es::ELEMENTS[size_t(eng::random::randi_range(0, 6))];
            key = eng::random::randi_range(0, 1) == 1 ? es::amp_key(element) : es::res_key(element);
            value = eng::random::randf_range(0.01, 0.2);
        }
        EXPECT_EQ(eng::text(r, "gem_key"), key) << seed;
        EXPECT_DOUBLE_EQ(eng::num(r, "gem_value"), value) << seed;
    }
}

TEST_F(ForgeTest, ForgeKeysReadLeniently) {
    // Each value has a wrong or awkward form: a fractional level, a text count, a gem list with a
    // stray number in it, and a text where the skill list belongs.
    eng::Dict odd{{"type", "sword"}, {"enh", 4.9}, {"sockets", "3"}, {"gems", eng::Array{7, eng::Dict{{"key", "hp"}}}},
                  {"fskills", "ice"}};
    EXPECT_EQ(forge::get_enhance(odd), 4);
    EXPECT_EQ(forge::get_sockets(odd), 0) << "a text is no count";
    // The stray 7 is skipped and the one real entry kept. That makes one gem in zero sockets, and
    // free_sockets must answer 0, not -1.
    EXPECT_EQ(forge::get_gems(odd).size(), 1);
    EXPECT_EQ(forge::free_sockets(odd), 0);
    EXPECT_TRUE(forge::get_forge_skills(odd).empty());
    // Level zero is stored as a missing key, as with sockets.
    forge::set_enhance(odd, 0);
    EXPECT_FALSE(odd.has("enh"));

    // Null, an empty type and a type that is not text are all refused without an error. The hat
    // with zero defense passes, so forgeability does not hang on having a positive base stat.
    EXPECT_FALSE(forge::is_forgeable(eng::Var()));
    EXPECT_FALSE(forge::is_forgeable(eng::Dict{{"type", ""}}));
    EXPECT_FALSE(forge::is_forgeable(eng::Dict{{"type", 7}}));
    EXPECT_TRUE(forge::is_forgeable(eng::Dict{{"type", "zero_hat"}}));
    EXPECT_TRUE(forge::is_forgeable(eng::Dict{{"type", "shield"}}));

    struct Case { const char* key; const char* label; };
    // A key without a label of its own, such as luck, is shown as it is.
    for (const Case& c : {Case{"attack", "攻击"}, Case{"crit_resist", "抗暴"}, Case{"elem_res_fire", "火抗性"},
                          Case{"thorns_resist", "反伤抗性"}, Case{"luck", "luck"}})
        EXPECT_EQ(forge::stat_label(c.key), c.label) << c.key;
}

TEST(ForgeGlow, TiersNameAndColourTheLevels) {
    EXPECT_EQ(forge::glow_color(6), glm::vec4(0.0f));
    EXPECT_EQ(forge::glow_energy(6), 0.0);
    EXPECT_FALSE(forge::glow_light(6).has_value());
    struct Case { int64_t level; const char* name; };
    // Each colour spans three levels from 7 on, and the cases take the edges of the tiers: 9 is
    // still green and 10 already blue. The last tier has no upper end, so 25 is gold like 19.
    for (const Case& c : {Case{0, ""}, Case{6, ""}, Case{7, "绿光"}, Case{9, "绿光"}, Case{10, "蓝光"}, Case{12, "蓝光"},
                          Case{13, "紫光"}, Case{15, "紫光"}, Case{16, "红光"}, Case{18, "红光"}, Case{19, "金光"},
                          Case{25, "金光"}})
        EXPECT_EQ(forge::glow_name(c.level), c.name) << c.level;
    const auto light = forge::glow_light(10);
    ASSERT_TRUE(light.has_value());
    EXPECT_GT(light->energy, 0.0);
    EXPECT_GT(light->range, 0.0);
    EXPECT_EQ(light->color, glm::vec4(0.25f, 0.55f, 1.0f, 1.0f));
    EXPECT_GT(forge::GLOW_SHELL_ALPHA, 0.0f);
    EXPECT_LE(forge::GLOW_SHELL_ALPHA, 0.3f);
    EXPECT_GE(forge::GLOW_SHELL_LAYERS.size(), 2u);
    // Every layer has to be larger than the mesh, since a factor of 1 would put the shell on the
    // mesh's own surface.
    for (float f : forge::GLOW_SHELL_LAYERS) EXPECT_GT(f, 1.0f);
}

// The main and sub slots count as held; the hat and ammo slots do not.
TEST_F(ForgeTest, OnlyHeldItemsAreWeaponTypes) {
    EXPECT_TRUE(forge::is_weapon_type("sword"));
    EXPECT_TRUE(forge::is_weapon_type("shield"));
    EXPECT_FALSE(forge::is_weapon_type("zero_hat"));
    EXPECT_FALSE(forge::is_weapon_type("arrows"));
}

/// A model root holding one box mesh, placed away from the root's origin.
std::unique_ptr<eng::Node3D> box_model(std::shared_ptr<eng::StandardMaterial>& own) {
    auto root = std::make_unique<eng::Node3D>("Model");
    auto* box = root->make_child<eng::MeshInstance3D>("Box");
    // The material is handed out through the parameter so that a test can check its colour after
    // the glow has been applied.
    own = eng::StandardMaterial::colored({0.8f, 0.8f, 0.8f, 1});
    auto mesh = std::make_shared<eng::BoxMesh>(glm::vec3(0.2f, 1.0f, 0.1f));
    mesh->set_material(own);
    box->mesh = mesh;
    // The offset exposes a shell scaled about the wrong point: grown by 1.1 round the root's
    // origin, its centre would move from 0.5 to 0.55.
    box->set_position({0, 0.5f, 0});
    return root;
}

// Collects the shells in child order, which the tests rely on to match a shell to its layer and
// mesh. The result is empty when the model has no glow group.
std::vector<eng::MeshInstance3D*> shells_of(eng::Node* root) {
    std::vector<eng::MeshInstance3D*> out;
    eng::Node* group = root->find_child(forge::GLOW_SHELL_NAME, false);
    if (!group) return out;
    for (eng::Node* c : group->children())
        if (auto* m = dynamic_cast<eng::MeshInstance3D*>(c)) out.push_back(m);
    return out;
}

TEST(ForgeGlow, ShellsWrapEveryMeshInTheTierColourWithoutTouchingItsMaterials) {
    std::shared_ptr<eng::StandardMaterial> own;
    auto model = box_model(own);
    auto* box = static_cast<eng::MeshInstance3D*>(model->find_child("Box"));
    forge::apply_glow(model.get(), 10);

    const auto shells = shells_of(model.get());
    // One mesh times two layers. A third entry in GLOW_SHELL_LAYERS would change this count and
    // the four in the nested test.
    ASSERT_EQ(shells.size(), 2u);
    for (size_t i = 0; i < shells.size(); ++i) {
        eng::MeshInstance3D* shell = shells[i];
        EXPECT_EQ(shell->mesh, box->mesh) << "shares the mesh";
        EXPECT_EQ(shell->cast_shadow, eng::ShadowCasting::Off);
        auto m = std::dynamic_pointer_cast<eng::StandardMaterial>(shell->material_override);
        ASSERT_TRUE(m);
        // Additive blending without depth writes lets both layers add their light in whichever
        // order they are drawn; a shell that wrote depth could hide the one behind it.
        EXPECT_EQ(m->blend_mode, eng::StandardMaterial::Blend::Add);
        EXPECT_TRUE(m->unshaded);
        EXPECT_EQ(m->cull_mode, eng::StandardMaterial::Cull::Disabled);
        EXPECT_TRUE(m->no_depth_write);
        EXPECT_FALSE(m->receive_shadows);
        EXPECT_EQ(m->albedo_color, glm::vec4(0.25f, 0.55f, 1.0f, 0.1f));
        const glm::vec3 scale = shell->global_transform().scale();
        // Only the x scale must equal the layer's factor; y and z just have to grow.
        EXPECT_NEAR(scale.x, forge::GLOW_SHELL_LAYERS[i], 1e-5f);
        EXPECT_GT(scale.y, 1.0f);
        EXPECT_GT(scale.z, 1.0f);
        EXPECT_NEAR(glm::length(shell->global_position() - box->global_position()), 0.0f, 1e-5f) << "round the mesh";
    }
    // Neither of the box's override slots may be filled, since the glow belongs on the shells' own
    // material.
    EXPECT_EQ(box->get_surface_override_material(0), nullptr);
    EXPECT_EQ(box->material_override, nullptr);
    EXPECT_EQ(own->albedo_color, glm::vec4(0.8f, 0.8f, 0.8f, 1));
    EXPECT_EQ(model->find_child_of<eng::Light3D>(), nullptr) << "the glow adds no light";

    forge::apply_glow(model.get(), 10);
    EXPECT_EQ(shells_of(model.get()).size(), 2u) << "re-applying replaces, never stacks";
    forge::apply_glow(model.get(), 6);
    EXPECT_EQ(model->find_child(forge::GLOW_SHELL_NAME, false), nullptr) << "below +7 the glow goes";

    auto fresh = box_model(own);
    // The single child is the box, so a level below the first tier does not leave an empty group
    // behind.
    forge::apply_glow(fresh.get(), 6);
    EXPECT_EQ(fresh->child_count(), 1);
    // A null root is accepted and ignored.
    forge::apply_glow(nullptr, 10);
    eng::Node3D empty("Empty");
    forge::apply_glow(&empty, 12);
    EXPECT_EQ(empty.child_count(), 0) << "no meshes, no group";
}

TEST(ForgeGlow, NestedAndHiddenMeshesGetShellsWhereTheyAre) {
    std::shared_ptr<eng::StandardMaterial> own;
    auto model = box_model(own);
    auto* arm = model->make_child<eng::Node3D>("Arm");
    arm->set_position({1, 0, 0});
    // Under a right-handed quarter turn about y, the blade's local (0, 0, -0.5) becomes (-0.5, 0,
    // 0), and the arm's offset brings it to (0.5, 0, 0). A shell given only the blade's local
    // transform would end up elsewhere.
    arm->set_rotation_degrees({0, 90, 0});
    auto* blade = arm->make_child<eng::MeshInstance3D>("Blade");
    blade->mesh = std::make_shared<eng::BoxMesh>(glm::vec3(0.1f, 0.1f, 0.6f));
    blade->set_position({0, 0, -0.5f});
    blade->hide();
    forge::apply_glow(model.get(), 19);

    const auto shells = shells_of(model.get());
    ASSERT_EQ(shells.size(), 4u);
    // The shells come mesh by mesh, so 0 and 1 belong to the box and 2 and 3 to the blade.
    for (size_t i : {2u, 3u}) {
        EXPECT_EQ(shells[i]->mesh, blade->mesh);
        EXPECT_FALSE(shells[i]->is_visible()) << "takes its mesh's visibility";
        EXPECT_NEAR(glm::length(shells[i]->global_position() - blade->global_position()), 0.0f, 1e-5f);
        // The axes are normalised before comparing because the shell is scaled up, and only the
        // direction should match.
        const glm::vec3 along = shells[i]->global_basis()[2], want = blade->global_basis()[2];
        EXPECT_NEAR(glm::dot(glm::normalize(along), glm::normalize(want)), 1.0f, 1e-5f) << "turned with it";
    }
    auto m = std::dynamic_pointer_cast<eng::StandardMaterial>(shells[0]->material_override);
    EXPECT_EQ(m->albedo_color, glm::vec4(1.0f, 0.84f, 0.25f, 0.1f));
}

TEST_F(ForgeTest, ForgedItemsAreNamedAndSummed) {
    eng::Dict plain = sword(12);
    EXPECT_EQ(forge::display_name("sword", plain), "lv 12 铁剑");
    EXPECT_EQ(forge::display_name_colored("sword", plain), "lv 12 铁剑");
    EXPECT_TRUE(forge::forge_summary(plain).empty());
    EXPECT_EQ(forge::display_suffix(plain), "");

    struct Case { int64_t enh; const char* colored_tail; };
    // At +6 the suffix is white, and from +7 it takes the glow colour as hex. Blue (0.25, 0.55,
    // 1.0) times 255 rounds to 64, 140 and 255, which is 408cff.
    for (const Case& c : {Case{6, " [color=#ffffff]+6[/color]"}, Case{7, " [color=#40ff59]+7[/color]"},
                          Case{10, " [color=#408cff]+10[/color]"}, Case{13, " [color=#b84dff]+13[/color]"},
                          Case{16, " [color=#ff3329]+16[/color]"}, Case{19, " [color=#ffd640]+19[/color]"}}) {
        eng::Dict s = sword(12);
        s.set("enh", c.enh);
        EXPECT_EQ(forge::display_name("sword", s), eng::format("lv 12 铁剑 +%d", c.enh));
        EXPECT_EQ(forge::display_name_colored("sword", s), std::string("lv 12 铁剑") + c.colored_tail);
    }

    eng::Dict forged = sword(12);
    forged.set("enh", 3);
    forged.set("sockets", 1);
    // The matching stat is left unset on purpose of the check below: the summary reads its
    // percentages from the gem list, not from the item's stats.
    forged.set("gems", eng::Array{eng::Dict{{"key", "elem_amp_fire"}, {"value", 0.1}}});
    forged.set("fskills", eng::Array{"fireball", "taunt"});
    EXPECT_EQ(forge::forge_summary(forged),
              (std::vector<std::string>{"强化: +3", "宝石孔: 1（已镶 1）", "镶嵌: 火增幅 +10%", "锻造领悟: 「火球术」、「嘲讽」"}));
    EXPECT_EQ(forge::forge_summary(forged, true),
              (std::vector<std::string>{"强化: +3", "宝石孔: 1（已镶 1）", "镶嵌: [color=#e0532b]火增幅 +10%[/color]",
                                        "[color=#ff9f43]锻造领悟: 「火球术」、「嘲讽」[/color]"}));
    EXPECT_EQ(forge::display_suffix(forged), " +3·1孔(镶1)");

    // From +7 the first line also names the glow and takes its colour, where +3 above stayed
    // plain.
    forged.set("enh", 10);
    forged.set("gems", eng::Array{eng::Dict{{"key", "thorns_resist"}, {"value", 0.05}},
                                  eng::Dict{{"key", "elem_res_water"}, {"value", 0.125}}});
    forged.set("sockets", 3);
    const auto colored = forge::forge_summary(forged, true);
    EXPECT_EQ(colored[0], "[color=#408cff]强化: +10（蓝光）[/color]");
    // Percentages drop a trailing zero here, so 0.05 reads +5%, while the message of a freshly set
    // gem prints one decimal. Thorns resistance has no element and so gets no colour tag.
    EXPECT_EQ(colored[2], "镶嵌: 反伤抗性 +5%、[color=#2e8fd6]水抗性 +12.5%[/color]");
    EXPECT_EQ(forge::forge_summary(forged)[0], "强化: +10（蓝光）");
    EXPECT_EQ(forge::display_suffix(forged), " +10·3孔(镶2)");

    // The enhancement suffix shows on any item that carries a level, even where the summary is
    // empty.
    eng::Dict potion{{"type", "potion"}, {"enh", 2}, {"sockets", 2}};
    EXPECT_TRUE(forge::forge_summary(potion).empty());
    EXPECT_EQ(forge::display_suffix(potion), " +2") << "sockets count only on forgeable items";
}

}  // namespace
