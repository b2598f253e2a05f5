// The committed quest file is exactly what tools/gen_quests.py writes, and the generator
// refuses, by name, every plan that could trap the player.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string source_path(const std::string& relative) { return std::string(GAME_SOURCE_ROOT) + "/" + relative; }

// Reads in binary mode, so no line ending is translated and the comparison is truly byte for byte.
// A file that cannot be opened gives an empty string, not an error, so callers must check for
// emptiness themselves.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// What a command printed on its standard output.
std::string run(const std::string& command) {
    std::string out;
    // A pipe that cannot be opened leaves the result empty, which matches neither "ok\n" nor any
    // refusal, so the calling test fails. The exit status is dropped and standard error is not
    // captured.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

TEST(QuestDataGenerator, RegeneratesTheCommittedFileByteForByte) {
    // The process id keeps test processes running at the same time out of each other's output
    // directory. The directory is also cleared first, in case an earlier process with the same id
    // left one behind.
    const fs::path out = fs::temp_directory_path() / ("gen_quests_" + std::to_string(getpid()));
    fs::remove_all(out);
    const std::string command = "python3 \"" + source_path("tools/gen_quests.py") + "\" --out \"" + out.string() + "\" > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string fresh = read_bytes(out / "quests.json");
    fs::remove_all(out);
    // Without this check two unreadable files would compare equal, both being empty strings.
    ASSERT_FALSE(fresh.empty());
    // The comparison sits inside EXPECT_TRUE, so a mismatch prints the short message below and not
    // the contents of both files.
    EXPECT_TRUE(fresh == read_bytes(source_path("data/quests.json")))
        << "data/quests.json differs from the generator's output (run tools/gen_quests.py and commit its output)";
}

// Each plan is a few quests laid over one sound quest (null drops a key); the generator's
// checks run on it against the shipped character, spawn and item tables.
TEST(QuestDataGenerator, RefusesEveryPlanThatCouldTrapThePlayer) {
    // Takes the tools directory and a plan as JSON, and prints "ok" or the refusal's text.
    // Overrides are laid on at the top level, so an "objective" in a plan replaces the whole base
    // objective. A null removes its key, while an empty string stays as a value. Any other Python
    // exception goes to standard error and leaves the output without a match.
    const std::string driver = R"PY(
import json, sys
sys.path.insert(0, sys.argv[1])
import gen_quests as g
base = {"name": "n", "giver": "pet_keeper", "giver_name": "g", "summary": "s",
        "objective": {"kind": "kill", "target": "chicken", "count": 1},
        "dialogue": {"offer": ["o"], "done": ["d"]}}
quests = {}
for qid, over in json.loads(sys.argv[2]).items():
    q = dict(base)
    q.update(over)
    quests[qid] = {k: v for k, v in q.items() if v is not None}
types = g.read("npc_types.json")["types"]
try:
    g.check(quests, types, g.read("monster_scenes.json"), g.read("equipment.json"), g.read("equipment_sets.json"))
    print("ok")
except g.Refusal as r:
    print(r)
)PY";
    // The refusal is a fragment to look for in the output, usually starting with the id of the
    // offending quest, so a plan refused for some other reason does not pass.
    struct Case {
        const char* what;
        const char* plan;
        const char* refusal;  // null: accepted
    } cases[] = {
        {"a sound plan", R"({"a": {"next": "b"}, "b": {}})", nullptr},
        {"a daily whose giver blocks",
         R"({"d": {"daily": true}, "lv": {"objective": {"kind": "pet_reach_level", "level": 3}, "blocking": true}})",
         "d: a daily's giver gives no blocking quest"},
        {"a daily beside a level quest", R"({"d": {"daily": true}, "lv": {"objective": {"kind": "reach_level", "level": 3}}})",
         "d: a daily's giver gives no blocking quest"},
        {"two links name one quest", R"({"a": {"next": "c"}, "b": {"next": "c"}, "c": {}})", "c: named by two next links"},
        {"a line that loops", R"({"a": {"next": "b"}, "b": {"next": "a"}})", "its line loops"},
        {"a link to nowhere", R"({"a": {"next": "z"}})", "a: next names no quest"},
        {"a monster that spawns nowhere", R"({"a": {"objective": {"kind": "kill", "target": "mushroom_king_big"}}})",
         "a: kill target mushroom_king_big is no monster with a scene"},
        {"a kill row of a character", R"({"a": {"chain": true, "stages": [{"objective": {"kind": "kill_multi", "kills": [{"target": "hunter"}]}}]}})",
         "a: kill target hunter is no monster with a scene"},
        {"a placeholder outside the dailies", R"({"a": {"objective": {"kind": "kill", "target": "__DAILY_HUNT__"}}})",
         "a: kill target __DAILY_HUNT__"},
        {"a reward of no item", R"({"a": {"reward": {"type": "no_such_item"}}})", "a: item type no_such_item does not exist"},
        {"an extra reward of no item", R"({"a": {"extra_rewards": [{"type": "ghost_sword"}]}})", "a: item type ghost_sword does not exist"},
        {"a set that is not there", R"({"a": {"chain": true, "stages": [{"objective": {"kind": "turn_in_set", "set": "tin_set"}}]}})",
         "a: set tin_set does not exist"},
        {"gold asked by another quest", R"({"a": {"objective": {"kind": "submit_gold", "count": 5}}})", "a: only the manor grant takes gold"},
        {"no summary", R"({"a": {"summary": null}})", "a: every quest has a summary"},
        {"no giver name", R"({"a": {"giver_name": ""}})", "a: every quest has a giver_name"},
        {"no closing lines", R"({"a": {"dialogue": {"offer": ["o"]}}})", "a: every quest has \"done\" lines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Driver and plan are passed to the shell in single quotes, which leaves their double
        // quotes alone. Neither may therefore contain a single quote, or the command would break
        // apart.
        const std::string command = "python3 -c '" + driver + "' \"" + source_path("tools") + "\" '" + c.plan + "'";
        const std::string said = run(command);
        // Acceptance must match exactly, including the newline print adds; a refusal may have more
        // text around the expected fragment.
        if (!c.refusal) EXPECT_EQ(said, "ok\n");
        else EXPECT_NE(said.find(c.refusal), std::string::npos) << said;
    }
}

}  // namespace
