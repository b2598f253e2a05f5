// The character type table is written by tools/gen_npc_types.py; the committed file
// must be exactly what the generator writes, so nobody edits the output by hand and
// a changed plan is never left unwritten.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/paths.h"

namespace {

std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

/// "line N: <committed> | <generated>" for the first line where the texts part.
std::string first_difference(const std::string& committed, const std::string& generated) {
    std::istringstream a(committed), b(generated);
    std::string la, lb;
    for (int line = 1;; ++line) {
        const bool more_a = bool(std::getline(a, la)), more_b = bool(std::getline(b, lb));
        if (!more_a && !more_b) return "the same lines, different line ends";
        if (la != lb || more_a != more_b) return "line " + std::to_string(line) + ": " + la + " | " + lb;
    }
}

}  // namespace

TEST(NpcTypesGenerator, RegeneratingTheTableGivesTheCommittedBytes) {
    const std::filesystem::path root = GAME_SOURCE_ROOT;
    const std::string out = eng::paths::make_temp_dir("npc_types_gen");
    ASSERT_FALSE(out.empty());

    const std::string command =
        "python3 \"" + (root / "tools" / "gen_npc_types.py").string() + "\" --out \"" + out + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const std::string committed = read_bytes(root / "data" / "npc_types.json");
    const std::string generated = read_bytes(std::filesystem::path(out) / "npc_types.json");
    std::filesystem::remove_all(out);
    ASSERT_FALSE(generated.empty()) << "the generator wrote nothing";
    EXPECT_TRUE(committed == generated)
        << "data/npc_types.json is not what tools/gen_npc_types.py writes; run the generator and commit its output ("
        << first_difference(committed, generated) << ")";
}
