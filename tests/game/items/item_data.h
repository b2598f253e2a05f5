#pragma once
// The shipped item data, read straight from the repository, and a list of broken
// rules that prints one rule per line.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/json.h"
#include "engine/core/var.h"

namespace item_data {

inline std::string source_path(const std::string& relative) {
    std::string path = GAME_SOURCE_ROOT;
    path += '/';
    path += relative;
    return path;
}

/// The file's bytes, or empty when it cannot be read.
inline std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The file parsed as a JSON object; an empty object (and a test failure) when it is not one.
inline eng::Dict read_object(const std::string& relative) {
    eng::json::ParseResult parsed = eng::json::parse(read_bytes(source_path(relative)));
    EXPECT_TRUE(parsed.ok && parsed.value.is_dict()) << relative << " is not a JSON object: " << parsed.error;
    return parsed.value.as_dict();
}

/// The three item files and the hero catalogue, read once for every test.
struct Files {
    eng::Dict items = read_object("data/equipment.json");
    eng::Dict sets = read_object("data/equipment_sets.json");
    eng::Dict shops = eng::dict_of(read_object("data/shop.json"), "shops");
    eng::Dict heroes = eng::dict_of(read_object("data/characters.json"), "characters");
};

inline const Files& files() {
    static const Files f;
    return f;
}

inline eng::Dict item(const std::string& id) { return files().items.get(id).as_dict(); }
inline std::string slot_of(const std::string& id) { return eng::text(item(id), "slot"); }
inline eng::Dict base_of(const std::string& id) { return eng::dict_of(item(id), "base"); }

/// Broken rules, collected so that a failing test names every one of them.
class Problems {
public:
    template <class... Parts>
    void add(const Parts&... parts) {
        std::ostringstream line;
        (line << ... << parts);
        lines_.push_back(line.str());
    }
    bool empty() const { return lines_.empty(); }
    std::string report() const {
        std::string out;
        for (const std::string& l : lines_) out += "\n  " + l;
        return out;
    }

private:
    std::vector<std::string> lines_;
};

#define EXPECT_NO_PROBLEMS(problems) EXPECT_TRUE((problems).empty()) << (problems).report()

// The ten colours and nine materials of the families, in ladder order.
inline const std::vector<std::string> COLOURS = {"red",  "orange", "yellow", "green",  "blue",
                                                 "pink", "purple", "black",  "silver", "gold"};
inline const std::vector<std::string> MATERIALS = {"wood", "bronze", "silver",   "golden",  "sapphire",
                                                   "amethyst", "ruby", "obsidian", "diamond"};

/// The sword of a material: the one family that writes the material first and says "gold".
inline std::string material_sword(const std::string& m) { return (m == "golden" ? std::string("gold") : m) + "_sword"; }

}  // namespace item_data
