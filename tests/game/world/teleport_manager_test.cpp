/*
 * Drives teleport_manager through its ways of changing scene: a background load behind an overlay,
 * an immediate change when the target is already in memory, a headless change without overlay, and
 * a synchronous fallback when the load fails. The tests step the tree by hand and watch the
 * overlay, is_teleporting() and the current scene path. The pending arrival and cell live in
 * scene_portal: they must outlast a successful change and be undone by a failed one.
 */
#include <chrono>
#include <thread>

#include "engine/scene/scene_files.h"
#include "engine/ui/label.h"
#include "world_fixture.h"

namespace game::testing {
namespace {

class TeleportTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        write_scene("scenes/Camp", portal_scene("Camp", {{"PortalEast", 60, 0, "scenes/Edge", -35, -27}}));
        write_scene("scenes/Edge", portal_scene("Edge", {{"PortalBack", -42, -27, "scenes/Camp", 56, 0}}));
        write_scene("scenes/City", portal_scene("City", {{"PortalWest", -68, 0, "scenes/Camp", 56, 0}}));
        open("scenes/Camp");
        // Forces the path with overlay and background load, whether or not the test run has a
        // display. The headless test turns the override on again for itself.
        teleport_manager::set_headless_override(false);
    }

    // Null stands for no overlay. The lookups do not descend, so the layer must be a direct child
    // of the root and the label a direct child of the layer.
    eng::ui::Label* overlay_text() {
        eng::Node* layer = tree.root()->find_child(teleport_manager::OVERLAY_NAME, false);
        return layer ? dynamic_cast<eng::ui::Label*>(layer->find_child("Text", false)) : nullptr;
    }

    /// Frames until the scene is `path` (the loader's thread runs meanwhile); how many it took, or -1.
    int frames_until(const std::string& path, int most = 3000) {
        for (int i = 1; i <= most; ++i) {
            tree.step(1.0 / 60.0);
            if (tree.current_scene_path() == path) return i;
            // Simulated time alone gives the loader's thread no chance to work, so each frame also
            // waits a real millisecond. The default of 3000 frames is 50 simulated seconds and at
            // least 3 real ones.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return -1;
    }
};

TEST_F(TeleportTest, TheTargetLoadsBehindTheOverlayWhileTheOldSceneRunsOn) {
    // Sets the arrival as a gate would before it asks for the change.
    scene_portal::set_pending_arrival({-35, 0.2f, -27});
    scene_portal::set_has_pending_arrival(true);
    teleport_manager::teleport_to_file(tree, "scenes/Edge", "使用回城卷轴");
    ASSERT_TRUE(overlay_text());
    EXPECT_EQ(overlay_text()->get_text(), "使用回城卷轴");
    EXPECT_EQ(tree.current_scene_path(), "scenes/Camp") << "the old scene keeps running under the overlay";
    EXPECT_TRUE(teleport_manager::is_teleporting());

    // A second request while the first loads changes nothing; the first completes.
    teleport_manager::teleport_to_file(tree, "scenes/City");
    EXPECT_GT(frames_until("scenes/Edge"), 0);
    tree.step(0.0);
    EXPECT_FALSE(overlay_text()) << "the overlay goes with the change";
    EXPECT_FALSE(teleport_manager::is_teleporting());
    EXPECT_TRUE(scene_portal::has_pending_arrival()) << "the arrival waits for the new scene's driver";
    // Here -1 is the wanted result: sixty more frames pass without a change, so the second request
    // was dropped and not queued.
    EXPECT_EQ(frames_until("scenes/City", 60), -1);
}

TEST_F(TeleportTest, TheDefaultTextAndAChangeToALoadedTargetAtOnceWithoutOverlay) {
    teleport_manager::teleport_to_file(tree, "scenes/Edge");
    ASSERT_TRUE(overlay_text());
    EXPECT_EQ(overlay_text()->get_text(), "传送中...");
    ASSERT_GT(frames_until("scenes/Edge"), 0);

    // The loader holds the camp now too: the way back is built from memory in the same frame.
    ASSERT_TRUE(eng::resources().load("scenes/Camp", eng::scene_files::PACKED_SCENE_HINT));
    ASSERT_TRUE(eng::files::remove(eng::paths::resolve("scenes/Camp.json"))) << "and reads nothing from the disk";
    teleport_manager::teleport_to_file(tree, "scenes/Camp");
    EXPECT_FALSE(overlay_text());
    // One step has to be enough, with no waiting loop, because nothing is left to load.
    tree.step(0.0);
    EXPECT_EQ(tree.current_scene_path(), "scenes/Camp");
}

TEST_F(TeleportTest, AHeadlessRunChangesAtTheFramesEndWithoutOverlay) {
    teleport_manager::set_headless_override(true);
    teleport_manager::teleport_to_file(tree, "scenes/Edge");
    EXPECT_FALSE(overlay_text());
    EXPECT_TRUE(teleport_manager::is_teleporting()) << "until the new scene is in";
    // The first change is still pending until the step, so this request is ignored and the tree
    // ends in scenes/Edge.
    teleport_manager::teleport_to_file(tree, "scenes/City");
    tree.step(0.0);
    EXPECT_EQ(tree.current_scene_path(), "scenes/Edge");
    EXPECT_FALSE(teleport_manager::is_teleporting());
}

TEST_F(TeleportTest, AFailedOrRefusedLoadFallsBackToAChangeThatSaysWhy) {
    struct Case {
        const char* what;
        bool broken;
        bool refuse;  // the loader forgets the request before it is looked at
        const char* ends_in;
    } cases[] = {
        {"a target that does not parse", true, false, "scenes/Camp"},
        {"a request the loader drops", false, true, "scenes/Edge"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open("scenes/Camp");
        if (c.broken) write_scene("scenes/Edge", "{\"root\": [");
        // The replaced cell is remembered: when the change fails, pending_cell() gives N again and
        // not SE.
        scene_portal::set_pending_cell("N");
        scene_portal::replace_pending_cell_for_change("SE");
        scene_portal::set_has_pending_arrival(true);
        eng::log::Capture log;
        teleport_manager::teleport_to_file(tree, "scenes/Edge");
        // Drops the request before the first step. The file itself is intact, so the synchronous
        // fallback succeeds and ends in scenes/Edge, while with the broken file the fallback fails
        // too and the camp stays.
        if (c.refuse) eng::resources().reset();
        // The limit turns a teleport that never finishes into a failed check instead of a hanging
        // test.
        for (int i = 0; i < 3000 && teleport_manager::is_teleporting(); ++i) {
            tree.step(1.0 / 60.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        tree.step(0.0);
        EXPECT_TRUE(log.contains("SceneTeleport: 后台加载失败 scenes/Edge，回退同步切", eng::log::Level::Error));
        EXPECT_FALSE(overlay_text());
        EXPECT_FALSE(teleport_manager::is_teleporting());
        EXPECT_EQ(tree.current_scene_path(), c.ends_in);
        if (c.broken) {
            EXPECT_TRUE(log.contains("scenes/Edge.json: not valid JSON", eng::log::Level::Error)) << "the loader's reason";
            EXPECT_FALSE(scene_portal::has_pending_arrival());
            EXPECT_EQ(scene_portal::pending_cell(), "N");
        }
        // Puts a good file back and empties the loader, so the next case starts neither from the
        // broken text nor from a cached scene.
        write_scene("scenes/Edge", portal_scene("Edge", {{"PortalBack", -42, -27, "scenes/Camp", 56, 0}}));
        eng::resources().reset();
    }
}

TEST_F(TeleportTest, OnlyScenePathsWithASceneBehindThemAreOpened) {
    // The cases are an empty path, a missing scene, a path outside the scenes folder and one that
    // starts inside it but climbs out. Each is refused before an overlay appears or the manager
    // becomes busy.
    for (const char* path : {"", "scenes/Nope", "data/npc_types", "scenes/../data/npc_types"}) {
        eng::log::Capture log;
        teleport_manager::teleport_to_file(tree, path);
        EXPECT_TRUE(log.contains(std::string("SceneTeleport: 目标场景不存在 ") + path, eng::log::Level::Warning)) << path;
        EXPECT_FALSE(overlay_text());
        EXPECT_FALSE(teleport_manager::is_busy());
    }
    // A step after the refusals shows that none of them left a change waiting for the end of the
    // frame.
    tree.step(0.0);
    EXPECT_EQ(tree.current_scene_path(), "scenes/Camp");
}

}  // namespace
}  // namespace game::testing
