/*
 * Runs the scene generator as a separate process and judges it by its exit code, its printed text
 * and the files it leaves. One test feeds it the shipped plans and compares each generated scene
 * with its counterpart under scenes; the other damages one plan at a time in a temporary copy and
 * expects a refusal. Both go through generate, which empties the output folder first, so results
 * of an earlier run cannot leak in. The tests exist only in builds that define GEN_SCENES_TOOL,
 * the path of the program to run.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/files.h"
#include "engine/core/json.h"

namespace game::testing {
namespace {

namespace fs = std::filesystem;

#ifdef GEN_SCENES_TOOL
const fs::path ROOT = GAME_SOURCE_ROOT;

// Binary mode keeps line endings as stored, which a byte-for-byte comparison needs. A file that
// cannot be opened gives an empty string, so an absent shipped scene shows up as a difference from
// the generated text.
std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct ToolRun {
    int status = -1;
    std::string output;
};

// Runs the generator on a plan folder into a fresh data root.
ToolRun generate(const fs::path& plans, const fs::path& out) {
    std::error_code ec;
    fs::remove_all(out, ec);
    fs::create_directories(out, ec);
    const fs::path log = out.string() + ".log";
    const std::string command = std::string("'") + GEN_SCENES_TOOL + "' --plans '" + plans.string() + "' --out '" +
                                out.string() + "' > '" + log.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    // system returns a wait status, not the exit code, so an exit with 1 has to be unpacked by
    // WEXITSTATUS. An abnormal end becomes -1, which neither test expects.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(log)};
}

TEST(SceneGenerator, TheShippedScenesAreWhatThePlansGiveByteForByte) {
    const fs::path out = fs::path(::testing::TempDir()) / "scenes_again";
    const ToolRun run = generate(ROOT / "tools/scene_plans", out);
    ASSERT_EQ(run.status, 0) << run.output;
    // Counted so that a run producing too few scenes cannot pass just because those it did write
    // match.
    int compared = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(out / "scenes")) {
        const std::string scene = e.path().filename().string();
        const std::string shipped = read(ROOT / "scenes" / scene);
        // EXPECT_TRUE on == keeps a mismatch from printing two whole scene files.
        EXPECT_TRUE(read(e.path()) == shipped) << scene << ": run tools/gen-scenes and commit the result";
        ++compared;
    }
    // The camp, the forest edge, the outskirts, the green city, the 47 scenes of the regions' plans,
    // the 20 caves and the two rooms their drivers build in code.
    EXPECT_EQ(compared, 74);
}

// The plans copied, one of them changed by `edit` (a JSON text replacement).
fs::path plans_with(const std::string& plan, const std::string& from, const std::string& to) {
    // Each call reuses this folder, so the returned path holds the latest edit only.
    const fs::path dir = fs::path(::testing::TempDir()) / "plans_edited";
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    for (const fs::directory_entry& e : fs::directory_iterator(ROOT / "tools/scene_plans")) {
        std::string text = read(e.path());
        if (e.path().stem() == plan) {
            // Only the first occurrence is changed, and `from` has to match the plan's text
            // exactly, spaces included. If it is not found, the plan is copied unchanged and the
            // test fails showing the text it looked for.
            const size_t at = text.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos) text.replace(at, from.size(), to);
        }
        EXPECT_TRUE(eng::files::write_atomic((dir / e.path().filename()).string(), text));
    }
    return dir;
}

TEST(SceneGenerator, APlanThatBreaksARuleIsRefusedNamingSceneAndPortalAndNothingIsWritten) {
    struct Case {
        const char* what;
        const char* plan;
        const char* from;
        const char* to;
        const char* says;
    } cases[] = {
        {"an arrival inside the gate it pairs with", "ForestCamp", R"("arrival": [-35, 0.2, -27])", R"("arrival": [-42.4, 0.2, -27])",
         "scenes/ForestCamp.json: portal \"Portals/PortalEast\": arrival (-42.4, 0.2, -27) lies inside the portal "
         "\"Portals/PortalBack\" of scenes/ForestEdge"},
        {"an arrival the links do not give", "GreenOutskirts", R"("arrival": [-62, 0.2, 0])", R"("arrival": [-58, 0.2, 0])",
         "scenes/GreenOutskirts.json: portal \"Portals/PortalEast\": arrival (-58, 0.2, 0) is not the linked (-62, 0.2, 0)"},
        {"a gate too thick for the city", "GreenCity", R"("box": [1.8, 3, 12])", R"("box": [5, 3, 12])",
         "scenes/GreenCity.json: portal \"Portals/PortalWest\": not a thin gate"},
        {"a quota that does not fit", "GreenCity", R"("count": 34)", R"("count": 3400)",
         "GreenCity.json: the quota of CityTree in Trees does not fit"},
        {"a gate whose target has no way back", "frost_region", R"({"side": "W", "to": "SnowRidge"})",
         R"({"side": "W", "to": "Snowfield"})", "SnowRidge: portal \"PortalEast\": no portal of scenes/IceCave leads back"},
        {"a gate on no side", "frost_region", R"({"side": "W", "to": "SnowRidge"})", R"({"side": "Q", "to": "SnowRidge"})",
         "frost_region.json: unknown side \"Q\""},
        {"a region scene's tree in its own gate", "maple_region", R"("scene": "MapleEastSuburb",)",
         R"("scene": "MapleEastSuburb", "pieces": [{"group": "Trees", "obstacle": {"name": "GateTree", "model": )"
         R"("kenney_survival-kit/Models/GLB format/tree-autumn.glb", "position": [-60, 0, 0], "scale": 2}}],)",
         "scenes/MapleEastSuburb.json: portal \"Portals/PortalWest\": its box point"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path out = fs::path(::testing::TempDir()) / "scenes_refused";
        const ToolRun run = generate(plans_with(c.plan, c.from, c.to), out);
        // Exactly 1, so a -1 from generate does not pass for a refusal.
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(out / "scenes")) << "a refused plan writes nothing";
    }
}
#endif

}  // namespace
}  // namespace game::testing
