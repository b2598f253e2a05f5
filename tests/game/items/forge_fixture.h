#pragma once
// A small catalogue and skill table for the forge tests: a sword and hats to forge,
// things the forge refuses, and skill books that can or cannot teach their skill.

#include "game/combat/skill_db.h"
#include "game/items/forge_system.h"
#include "support/game_data_fixture.h"

class ForgeTest : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        use_own_data_root();
        game::skill_db::reset();
        write_data("data/equipment.json", R"({
            "sword":      {"name": "铁剑", "slot": "main", "base": {"attack": 10, "hp": 50, "crit": 0.05},
                           "growth": {"attack": 2, "hp": 5}},
            "zero_hat":   {"name": "布帽", "slot": "hat", "base": {"defense": 0, "skill_id": "x"}},
            "stone_hat":  {"name": "石帽", "slot": "hat"},
            "shield":     {"name": "盾", "slot": "sub", "base": {"defense": 5}},
            "potion":     {"name": "红药水", "slot": "consume", "base": {"heal": 60}},
            "arrows":     {"name": "箭矢", "slot": "ammo", "base": {"attack": 2}},
            "skill_book_fireball":  {"slot": "consume", "drop_chance": 0.08, "base": {"skill_id": "fireball"}},
            "skill_book_heal":      {"slot": "consume", "drop_chance": 0, "base": {"skill_id": "heal"}},
            "skill_book_god_hand":  {"slot": "consume", "drop_chance": 0.01, "base": {"skill_id": "god_hand"}},
            "skill_book_ghost":     {"slot": "consume", "base": {"skill_id": "ghost"}},
            "skill_book_fireball2": {"slot": "consume", "base": {"skill_id": "fireball"}},
            "skill_book_broken":    {"slot": "consume", "base": "fireball"},
            "skill_book_blank":     {"slot": "consume", "base": {"skill_id": ""}},
            "scroll_of_ice":        {"slot": "consume", "base": {"skill_id": "ice"}},
            "skill_book_ice":       {"slot": "consume", "base": {"skill_id": "ice"}}
        })");
        write_data("data/skills.json", R"({
            "fireball": {"name": "火球术"}, "heal": {"name": "治疗术"}, "god_hand": {"name": "神之手"},
            "ice": {"name": "冰锥"}, "taunt": {"name": "嘲讽"}
        })");
    }
    void TearDown() override {
        game::skill_db::reset();
        GameDataTest::TearDown();
    }

    /// A sword of a level with the given attack, as the roller would leave it (no affixes, no sockets).
    static eng::Dict sword(int64_t level = 10, double attack = 100) {
        return eng::Dict{{"type", "sword"}, {"level", level}, {"attack", attack}, {"hp", 80.0}, {"crit", 0.05}};
    }
};
