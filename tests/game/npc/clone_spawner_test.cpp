// The clone skill's summon: a character body from the character scene, made a clone of
// its caster before it enters the scene, placed beside it, never colliding with the hero.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/scene/script_registry.h"
#include "game/game_setup.h"
#include "game/npc/clone_spawner.h"
#include "support/unit_fixture.h"

namespace {

using testing_support::TestUnit;
using testing_support::UnitKind;

/// A character body that can become a clone (or refuses to), recording how it was asked.
class CloneBody : public TestUnit {
public:
    // A scene that leaves "accepts" out gets a willing body, so a refusal has to be written into
    // the scene's exports.
    explicit CloneBody(const eng::Dict& exports)
        : TestUnit(UnitKind::Character, "Clone"), accepts(eng::flag(exports, "accepts", true)) {}
    bool configure_as_clone(eng::Node* caster, double scale, double duration) override {
        // Sampled during the call itself: by the time a test holds the body it is already in the
        // scene, and the answer would be lost.
        configured_outside_tree = !is_inside_tree();
        this->caster = eng::NodeRef<>(caster);
        this->scale = scale;
        this->duration = duration;
        return accepts;
    }
    bool accepts;
    bool configured_outside_tree = false;
    eng::NodeRef<> caster;
    double scale = 0.0, duration = 0.0;
};

class CloneSpawner : public testing_support::CombatTest {
protected:
    TestUnit* caster = nullptr;
    void SetUp() override {
        CombatTest::SetUp();
        game::game_setup::install_scene_files(tree);
        use_own_data_root();
        // npc_scene() writes this same script name into the scene file, so the class must be
        // registered before that file is loaded. TearDown() must unregister the identical name.
        eng::scripts::register_class<CloneBody>("scripts/test_clone_body",
                                                {{"accepts", eng::scripts::ExportType::Bool}});
        caster = spawn(UnitKind::Player, 4.0f, -2.0f, "Hero");
        caster->set_capsule(0.35f, 1.8f);
    }
    void TearDown() override {
        eng::scripts::unregister_script("scripts/test_clone_body");
        CombatTest::TearDown();
    }
    // Writes the character scene that the spawner loads. The flag is pasted in as a bare JSON
    // boolean, and the final three braces close the exports, the root and the document.
    void npc_scene(bool accepts) {
        write_data("scenes/NPC.json", std::string(R"({"format": 1, "root": {"name": "NPC", "kind": "CharacterBody3D",
            "script": "scripts/test_clone_body", "exports": {"accepts": )") + (accepts ? "true" : "false") + "}}}");
    }
};

TEST_F(CloneSpawner, ACloneIsConfiguredFirstThenStandsBesideItsCasterAndPassesThroughTheHero) {
    npc_scene(true);
    const eng::Dict entry{{"buff", "clone"}, {"clone_duration", 12.0}};
    // The cast gives null both when nothing was spawned and when the body is of another class, so
    // the assert below covers both.
    auto* clone = dynamic_cast<CloneBody*>(game::clone_spawner::spawn_clone(caster, entry));
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->configured_outside_tree) << "its start-up runs as a clone's";
    EXPECT_EQ(clone->caster.get(), caster);
    EXPECT_DOUBLE_EQ(clone->duration, 12.0);
    EXPECT_DOUBLE_EQ(clone->scale, 0.5) << "the default scale";
    EXPECT_EQ(clone->parent(), caster->parent());
    glm::vec3 offset = clone->global_position() - caster->global_position();
    // Only the distance on the ground plane is pinned, not the direction: any point on a circle of
    // 1.8 around the caster passes. The height is checked on its own.
    EXPECT_NEAR(std::hypot(offset.x, offset.z), 1.8f, 1e-4f);
    EXPECT_EQ(offset.y, 0.0f);
    EXPECT_TRUE(clone->has_collision_exception_with(caster));
}

TEST_F(CloneSpawner, WithoutAUsableCharacterSceneItSaysWhyAndSpawnsNothing) {
    struct Row {
        const char* what;
        std::function<void()> arrange;
        std::string error;
    };
    // The rows depend on their order. The first needs a data root with no scenes/NPC.json in it,
    // and the second writes that file.
    const std::vector<Row> rows = {
        {"no character scene", [] {}, "无法加载 NPC 场景，分身术失败"},
        {"a body that cannot be a clone", [&] { npc_scene(false); }, "NPC 场景缺少 configure_as_clone，分身术失败"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        r.arrange();
        // Counted after the row's set-up and just before the call, so a refused body left behind
        // in the scene would show as one child too many.
        const int children = scene->child_count();
        // A new capture for each row, so the message of the row before cannot satisfy this one.
        eng::log::Capture log;
        EXPECT_EQ(game::clone_spawner::spawn_clone(caster, eng::Dict{{"buff", "clone"}}), nullptr);
        EXPECT_TRUE(log.contains(r.error, eng::log::Level::Error));
        EXPECT_EQ(scene->child_count(), children);
    }
    EXPECT_EQ(game::clone_spawner::spawn_clone(nullptr, eng::Dict{{"buff", "clone"}}), nullptr);
    EXPECT_EQ(game::clone_spawner::spawn_clone(caster, eng::Dict()), nullptr);
}

}  // namespace
