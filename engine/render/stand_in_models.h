#pragma once
// Stand-in models for model paths that have no file (the repository ships no
// third-party art). The kind is chosen by what the path names, and each is built
// from primitive meshes so scenes read clearly: heroes with the bones and clips
// the game plays, monsters with the monster pack's bone names, clip tails and its
// 100-fold bone scale, small animals with the pet pack's clip names, and trees, rocks, graves, houses, signposts, walls, floor pieces, props,
// weapons and armour pieces at the sizes the real models have, and the things a
// bag holds (potions, books, eggs, scrolls, tokens, gems, boots, lanterns).

#include <memory>
#include <string>

#include "engine/render/model_data.h"

namespace eng {

enum class StandInKind {
    Hero, MonsterBlob, MonsterFlying, MonsterHumanoid, MonsterBeast, MonsterBird, Animal,
    Tree, Rock, Grave, House, Signpost, Wall, Floor, Prop,
    Weapon, Shield, Bow, Hat, Armor, Necklace, Glove,
    // Things carried in the bag: potions, books, eggs, scrolls, tokens, bags, gems, boots, lanterns.
    Potion, Book, Egg, Scroll, Token, Bag, Gem, Boots, Lantern,
};

/// The stand-in kind for a model path (by the words in its file name and folders).
StandInKind stand_in_kind(const std::string& path);
/// The scale of every bone of a monster stand-in in its model's space: the monster pack's
/// skeletons carry their bones at a hundred times the model's units, and what the game
/// mounts on those bones is sized for it.
constexpr float MONSTER_BONE_SCALE = 100.0f;

/// A new stand-in model for the path.
std::shared_ptr<ModelData> build_stand_in(const std::string& path);

}  // namespace eng
