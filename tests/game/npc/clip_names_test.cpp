// The resolved clip names shared by the bodies of one kind and model: a name is resolved once
// for all of them, and a body of another kind, variant or model never sees their answers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeindex>

#include "engine/render/animation.h"
#include "engine/render/animation_player.h"
#include "game/npc/clip_names.h"

namespace {

using game::clip_names::table_for;

struct KindA {};
struct KindB {};

eng::AnimationLibraryPtr library(std::initializer_list<const char*> clips) {
    auto lib = std::make_shared<eng::AnimationLibrary>();
    for (const char* c : clips) lib->add_animation(c, std::make_shared<eng::Animation>());
    return lib;
}

std::unique_ptr<eng::AnimationPlayer> player(const eng::AnimationLibraryPtr& lib, const std::string& name = "") {
    auto p = std::make_unique<eng::AnimationPlayer>();
    p->add_animation_library(name, lib);
    return p;
}

TEST(ClipNames, BodiesOfOneKindAndModelShareAnswersAndOthersDoNot) {
    const eng::AnimationLibraryPtr model = library({"Armature|Walk", "Armature|Idle"});
    const auto first = player(model), second = player(model);
    const auto other_model = player(library({"Armature|Walk"}));
    const auto same_clips_named_library = player(model, "lib");

    const auto shared = table_for(*first, typeid(KindA), "");
    EXPECT_EQ(table_for(*second, typeid(KindA), ""), shared);
    EXPECT_NE(table_for(*second, typeid(KindB), ""), shared) << "another class resolves its own way";
    EXPECT_NE(table_for(*second, typeid(KindA), "eat"), shared) << "another variant";
    EXPECT_NE(table_for(*other_model, typeid(KindA), ""), shared) << "another model";
    EXPECT_NE(table_for(*same_clips_named_library, typeid(KindA), ""), shared) << "a library under another name";

    int asked = 0;
    auto resolve = [&](std::string_view n) {
        ++asked;
        return n == "walk" ? std::string("Armature|Walk") : std::string();
    };
    const std::string& walk = shared->clip_for("walk", resolve);
    EXPECT_EQ(walk, "Armature|Walk");
    EXPECT_EQ(table_for(*second, typeid(KindA), "")->clip_for("walk", resolve), "Armature|Walk");
    EXPECT_EQ(shared->clip_for("fly", resolve), "") << "a name with no clip is kept as none";
    EXPECT_EQ(shared->clip_for("fly", resolve), "");
    EXPECT_EQ(asked, 2) << "each name is resolved once for every body";
    for (int i = 0; i < 40; ++i) shared->clip_for("name" + std::to_string(i), resolve);
    EXPECT_EQ(walk, "Armature|Walk") << "an answer stays where it was as the table grows";

    // A player whose library was replaced is no longer served by the old table.
    second->add_animation_library("", library({"Armature|Walk"}));
    EXPECT_FALSE(shared->serves(second->libraries(), ""));
    EXPECT_TRUE(shared->serves(first->libraries(), ""));
    EXPECT_FALSE(shared->serves(first->libraries(), "eat"));
}

TEST(ClipNames, ALibraryFreedAndAnotherMadeInItsPlaceGetsAFreshTable) {
    std::shared_ptr<game::clip_names::Table> old;
    {
        const auto p = player(library({"Idle"}));
        old = table_for(*p, typeid(KindA), "");
        old->clip_for("idle", [](std::string_view) { return std::string("Idle"); });
    }
    // Whatever address the new library gets, the kept table was made for the freed one.
    const auto p = player(library({"Idle"}));
    const auto fresh = table_for(*p, typeid(KindA), "");
    EXPECT_NE(fresh, old);
    EXPECT_EQ(fresh->clip_for("idle", [](std::string_view) { return std::string(); }), "");
}

}  // namespace
