// The shipped pet catalogue: exactly what tools/gen_pet_types.py writes, every type within
// the rules the pet screens and bodies lean on, the plain-egg types balanced against each
// other, and every model and icon the types name there to be drawn and played.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <numeric>

#include <unistd.h>

#include "engine/render/aabb.h"
#include "engine/render/animation_player.h"
#include "engine/render/model_instance.h"
#include "engine/render/stand_in_models.h"
#include "engine/core/utf8.h"
#include "engine/ui/texture.h"
#include "game/combat/skill_db.h"
#include "support/game_data_fixture.h"
#include "tests/game/items/item_data.h"

namespace {

namespace fs = std::filesystem;
namespace pet_db = game::pet_db;
using item_data::Problems;

// The order counts as well as the content: the catalogue test compares this list with the keys of
// data/pet_types.json in sequence, so a new type has to be added here at the same place it takes
// in the file.
const std::vector<std::string> SHIPPED = {"cat", "dog",    "bee",    "rabbit",   "fox",   "wolf",       "bear",
                                          "pig", "owl",    "frog",   "turtle",   "hedgehog", "slime", "platformer"};

// Reads the catalogue straight from the JSON file, without going through pet_db, so the rules are
// checked on the raw data.
eng::Dict types() { return eng::dict_of(item_data::read_object("data/pet_types.json"), "types"); }

// N is deduced, so the birth stat keys and the birth growth keys can both be passed whatever their
// lengths.
template <size_t N>
bool listed(const std::array<std::string_view, N>& keys, const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Element stats are the birth stats that may be left out or be 0; the others must be present and
// above 0.
bool is_element_key(const std::string& key) { return key.starts_with("elem_amp_") || key.starts_with("elem_res_"); }

}  // namespace

TEST(PetTypesGenerator, RegeneratesTheCommittedFileByteForByte) {
    // The process id keeps test processes running at the same time out of each other's directory,
    // and the remove_all below clears what an earlier process with the same id may have left.
    const fs::path out = fs::path(testing::TempDir()) / ("gen_pet_types_" + std::to_string(getpid()));
    fs::remove_all(out);
    const std::string command =
        "python3 \"" + item_data::source_path("tools/gen_pet_types.py") + "\" --out \"" + out.string() + "\" > /dev/null";
    // An ASSERT, because without a successful run there is no fresh output to compare.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string fresh = item_data::read_bytes((out / "pet_types.json").string());
    fs::remove_all(out);
    // Two empty strings would compare equal, so the comparison below means something only if the
    // generator wrote content.
    EXPECT_FALSE(fresh.empty());
    // Comparing inside EXPECT_TRUE keeps a failure down to the hint; EXPECT_EQ would print both
    // files.
    EXPECT_TRUE(fresh == item_data::read_bytes(item_data::source_path("data/pet_types.json")))
        << "run tools/gen_pet_types.py and commit its output";
}

TEST(PetTypesData, EveryTypeKeepsTheCatalogueRules) {
    const eng::Dict all = types();
    EXPECT_EQ(all.keys().size(), int64_t(SHIPPED.size()));
    std::vector<std::string> order;
    for (const eng::Var& id : all.keys()) order.push_back(id.as_text());
    EXPECT_EQ(order, SHIPPED) << "the file's order is the codex's";

    const eng::Dict skills = item_data::read_object("data/skills.json");
    const eng::Dict levels = item_data::read_object("data/levels.json");
    // Broken rules are gathered here and reported together at the end, so one run shows the faults
    // of every type instead of stopping at the first.
    Problems p;
    for (const auto& [id_var, type_var] : all) {
        const std::string id = id_var.as_text();
        const eng::Dict t = type_var.as_dict();
        // Length is counted in characters, not bytes: a name of three Chinese characters takes 9
        // bytes in UTF-8 but counts as 3.
        const int64_t name_len = eng::utf8::length(eng::text(t, "name"));
        if (name_len < 1 || name_len > 4) p.add(id, ": a name of ", name_len, " characters");

        const eng::Dict base = eng::dict_of(t, "base_stats");
        for (std::string_view key : game::level_system::BIRTH_STAT_KEYS) {
            const std::string k(key);
            const eng::Var* v = base.find(k);
            if (is_element_key(k)) {
                if (v && !(v->is_num() && v->as_real() >= 0)) p.add(id, ": base ", k, " is below 0");
            } else if (!v || !v->is_num() || v->as_real() <= 0) {
                p.add(id, ": base ", k, " is not above 0");
            }
        }
        // The loop above finds missing keys; this one goes the other way and finds extra or
        // misspelt ones. thorns_resist is the one key accepted beyond the birth stats.
        for (const auto& [key, v] : base)
            if (!listed(game::level_system::BIRTH_STAT_KEYS, key.as_text()) && key.as_text() != "thorns_resist")
                p.add(id, ": base_stats holds ", key.as_text());
        const double speed = eng::num(base, "speed");
        if (speed < 4.0 || speed > 6.0) p.add(id, ": speed ", speed, " is outside 4 to 6");

        // Growth: the seven birth keys above 0, and the level table's other keys held at 0.
        const eng::Dict growth = eng::dict_of(t, "growth");
        // The 0.0 fallback makes a missing growth key fail just like one that is 0.
        for (std::string_view key : game::level_system::BIRTH_GROWTH_KEYS)
            if (eng::num(growth, std::string(key), 0.0) <= 0) p.add(id, ": growth ", key, " is not above 0");
        // The zero has to be written out: a key that is absent is reported, not taken as 0, and
        // the -1.0 fallback cannot pass for one.
        for (const auto& [key, v] : eng::dict_of(levels, "npc_growth")) {
            if (!listed(game::level_system::BIRTH_GROWTH_KEYS, key.as_text()) && !(growth.has(key) && eng::num(growth, key, -1.0) == 0.0))
                p.add(id, ": growth does not hold ", key.as_text(), " at 0");
        }

        // Skills: known ids, at most four at birth, mana for two casts of the dearest.
        const eng::Array birth = eng::array_of(t, "birth_skills"), pool = eng::array_of(t, "random_skills");
        for (const eng::Array& list : {birth, pool})
            for (const eng::Var& s : list)
                if (!skills.has(s)) p.add(id, ": no skill ", s.as_text());
        // The limit is on the worst case, the fixed skills plus the most random ones: 2 and 2
        // pass, 3 and 2 make 5 and are reported.
        const int64_t random_max = eng::whole(t, "random_skill_max", 0);
        if (birth.size() + random_max > 4) p.add(id, ": up to ", birth.size() + random_max, " skills at birth");
        if (random_max > pool.size()) p.add(id, ": random_skill_max above its pool");
        // Stays 0 when a type is born with no active skill, and then the mana rule asks for
        // nothing more than mana that is not negative. Random skills are not counted.
        double dearest = 0;
        for (const eng::Var& s : birth) {
            const eng::Dict skill = eng::dict_of(skills, s);
            if (!eng::flag(skill, "passive")) dearest = std::max(dearest, eng::num(skill, "mana_cost", 0.0));
        }
        // Mana at level 1 is taken as the base plus one step of growth. With base 40 and growth 5
        // that is 45, enough for two casts at 20 but not for two at 25.
        const double mana = eng::num(base, "mana") + eng::num(growth, "mana");
        if (mana < 2 * dearest) p.add(id, ": level-1 mana ", mana, " is less than twice ", dearest);

        const std::string anim = eng::text(t, "attack_anim");
        if (anim != "eat" && anim != "bite") p.add(id, ": attack_anim ", anim);
        // The -1 fallback means the key must be present and 0, whereas birth_items below may be
        // either absent or empty.
        if (eng::whole(t, "random_count_max", -1) != 0) p.add(id, ": random birth gear");
        if (t.has("birth_items") && !eng::array_of(t, "birth_items").empty()) p.add(id, ": birth gear");
        const eng::Array hit = eng::array_of(t, "bubble_hit");
        if (hit.size() < 2 || hit.size() > 4) p.add(id, ": ", hit.size(), " hit lines");
        // The type is tested first, so a line that is not text is reported without its length
        // being measured.
        for (const eng::Var& line : hit)
            if (!line.is_text() || line.as_text().empty() || eng::utf8::length(line.as_text()) > 8)
                p.add(id, ": hit line \"", line.as_text(), "\" is not short");
        if (t.has("aptitude")) p.add(id, ": a fixed aptitude");
        // Asset paths follow from the id, so "cat" must name asserts/models/pets/cat.glb and
        // asserts/pets/cat.png; renaming a type means renaming both files.
        if (eng::text(t, "model") != "asserts/models/pets/" + id + ".glb") p.add(id, ": model ", eng::text(t, "model"));
        if (eng::text(t, "icon") != "asserts/pets/" + id + ".png") p.add(id, ": icon ", eng::text(t, "icon"));
    }
    EXPECT_NO_PROBLEMS(p);
}

class ShippedPets : public GameDataTest {};

TEST_F(ShippedPets, PlainEggTypesAreEvenlyMatchedTheSlimeWeakerThePlatformerStronger) {
    std::map<std::string, int64_t> power;
    // Each type is measured at the same level with nothing but type and level set, so differences
    // in power come from the type.
    for (const eng::Var& id : pet_db::get_all_pet_ids())
        power[id.as_text()] = pet_db::pet_power(eng::Dict{{"type", id}, {"level", 10}});
    const eng::Array pool = pet_db::random_pet_pool();
    // Stops the test on a pool of the wrong size, which also keeps the division by its size below
    // from being by zero.
    ASSERT_EQ(pool.size(), 12);
    double mean = 0;
    for (const eng::Var& id : pool) mean += double(power[id.as_text()]);
    mean /= double(pool.size());
    Problems p;
    // With a mean of 200, pool types may lie from about 170 to 230, the slime may reach about 170
    // at most, and the platformer needs about 220 or more.
    for (const eng::Var& id : pool)
        if (std::abs(double(power[id.as_text()]) - mean) > 0.15 * mean)
            p.add(id.as_text(), ": power ", power[id.as_text()], " is more than 15 % from the pool's ", mean);
    if (double(power["slime"]) > 0.85 * mean) p.add("slime: power ", power["slime"], " against the pool's ", mean);
    if (double(power["platformer"]) < 1.1 * mean) p.add("platformer: power ", power["platformer"], " against the pool's ", mean);
    EXPECT_NO_PROBLEMS(p);
}

TEST_F(ShippedPets, EveryModelPlaysItsClipsAndEveryIconIsDrawn) {
    Problems p;
    for (const eng::Var& id : pet_db::get_all_pet_ids()) {
        const eng::Dict t = pet_db::get_pet_entry(id.as_text());
        const std::string model_path = eng::text(t, "model");
        if (eng::stand_in_kind(model_path) != eng::StandInKind::Animal) p.add(id.as_text(), ": not drawn as a pet");
        std::unique_ptr<eng::Node3D> model = eng::instantiate_model_file(model_path);
        // The clip and size checks need a model, so a type without one is reported once and
        // skipped, its icon included.
        if (!model) {
            p.add(id.as_text(), ": no model at ", model_path);
            continue;
        }
        eng::AnimationPlayer* player = eng::find_animation_player(model.get());
        // The fifth clip is whichever attack the type names, "eat" or "bite" by the catalogue
        // rules. A model with no player is reported for each of the five.
        for (const std::string& clip : {std::string("idle"), std::string("walk"), std::string("run"), std::string("die"),
                                        eng::text(t, "attack_anim")})
            if (!player || !player->has_animation(clip)) p.add(id.as_text(), ": no clip ", clip);
        const eng::Aabb box = eng::model_bounds(model.get());
        // Height is held to a range of 1.1 to 1.75, and the next check lets the box start at most
        // 0.05 below the origin.
        if (box.size.y < 1.1f || box.size.y > 1.75f) p.add(id.as_text(), ": ", box.size.y, " tall");
        if (box.position.y < -0.05f) p.add(id.as_text(), ": hangs below its feet");

        const std::string icon = eng::text(t, "icon");
        auto image = eng::ui::ImageTexture::load(item_data::source_path(icon));
        // Testing the pixels here as well as the size is what makes it valid to dereference them
        // in the count below.
        if (!image || image->width() != 128 || image->height() != 128 || !image->pixels()) {
            p.add(id.as_text(), ": ", icon, " is no 128 x 128 picture");
            continue;
        }
        int inked = 0;
        // Starts at byte 3 and steps by 4 to read only the alpha of each RGBA pixel; a pixel
        // counts as inked when its alpha is above 128.
        for (size_t i = 3; i < image->pixels()->size(); i += 4) inked += (*image->pixels())[i] > 128;
        // Integer division puts the floor at 1638 of the 16384 pixels, about a tenth of the
        // picture.
        if (inked < 128 * 128 / 10) p.add(id.as_text(), ": ", icon, " is nearly empty");
    }
    EXPECT_NO_PROBLEMS(p);
}
