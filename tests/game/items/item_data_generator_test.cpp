// The committed item files are exactly what tools/gen_items.py writes: nobody edits
// them by hand, so the family tables stay the one place where items are made.

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "tests/game/items/item_data.h"

namespace {

namespace fs = std::filesystem;
using namespace item_data;

/// The number of the first line where two texts differ (1-based), or 0 when they are equal.
size_t first_differing_line(const std::string& a, const std::string& b) {
    if (a == b) return 0;
    size_t line = 1;
    for (size_t i = 0; i < a.size() && i < b.size() && a[i] == b[i]; ++i)
        if (a[i] == '\n') ++line;
    return line;
}

TEST(ItemDataGenerator, RegeneratesTheCommittedFilesByteForByte) {
    fs::path out = fs::temp_directory_path() / ("gen_items_" + std::to_string(getpid()));
    fs::remove_all(out);
    std::string command = "python3 \"" + source_path("tools/gen_items.py") + "\" --out \"" + out.string() + "\" > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    Problems p;
    for (const char* name : {"equipment.json", "equipment_sets.json", "shop.json", "build_items.json"}) {
        std::string fresh = read_bytes((out / name).string());
        std::string committed = read_bytes(source_path(std::string("data/") + name));
        if (fresh.empty()) p.add(name, ": the generator wrote nothing");
        else if (size_t line = first_differing_line(fresh, committed))
            p.add("data/", name, " differs from the generator's output from line ", line,
                  " (run tools/gen_items.py and commit its output)");
    }
    fs::remove_all(out);
    EXPECT_NO_PROBLEMS(p);
}

}  // namespace
