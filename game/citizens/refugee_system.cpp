/*
 * Keeps a fixed number of refugee slots per main city, rolls a three-part quest chain for each,
 * and turns a refugee whose chain is done into a citizen of the town. One slot key ties everything
 * together: it is the pool key, the quest id, the quest's giver and the tag on the body. On scene
 * entry spawn_for_scene refreshes the pool, registers the stored quests and then places the
 * bodies, in that order. Later auto_settle claims a finished chain and calls recruit, which adds
 * the citizen, finds it a bed, marks the slot and swaps the bodies.
 */
#include "game/citizens/refugee_system.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/node3d.h"
#include "game/base/data_loader.h"
#include "game/base/notice_target.h"
#include "game/citizens/citizen_roles.h"
#include "game/citizens/citizen_system.h"
#include "game/items/item_db.h"
#include "game/items/set_db.h"
#include "game/quests/quest_giver.h"
#include "game/quests/quest_system.h"
#include "game/town/build_db.h"
#include "game/town/build_state.h"

namespace game::refugee_system {

namespace {

using quest_system::State;

constexpr const char* DEFAULT_TYPE_NAME = "流民";
constexpr const char* OTHER_CITY_LABEL = "主城";
// Node meta that holds the slot key on a refugee's body; _despawn_refugee_node finds the body
// again by it.
constexpr const char* SLOT_TAG = "refugee_slot";
// Slots whose items are worn; turn_in_need asks the fixed equipment count for them instead of one
// that grows with level.
constexpr std::array<std::string_view, 6> WEAR_SLOTS = {"main", "sub", "boots", "hat", "armor", "accessory"};

constexpr const char* QUEST_NAME = "%s的委托";
constexpr const char* CHAIN_SUMMARY = "完成三环委托（每环随机），证明你有能力护住一方屋檐。";
constexpr const char* CHAIN_DESC =
    "外头兵荒马乱的，我只想找个能落脚的地方。替我把这三件事一件件办完，我就信你能安顿我。三环都完成，才谈入城的事。";
constexpr const char* STAGE_LABEL = "第 %d 环 · %s";
constexpr const char* HINT_HEAD = "三环全部完成才能收编；";
constexpr const char* HINT_ASSASSINATE = "⚠ 该目标为唯一NPC，击杀后将永久消失，只能靠复活药水挽救！";
constexpr const char* HINT_TURN_IN = "交物环点「交出物品」直接从背包扣，可分批交。";
// The arguments run stage number, count, label, in the order _roll_stage passes them. The
// assassination line has no count, so its format takes two.
constexpr const char* LINE_KILL = "第 %d 环：清掉 %d 只%s，路上不太平，先替我探探。";
constexpr const char* LINE_TURN_IN = "第 %d 环：逃出来时家当丢光了，替我凑 %d 个%s吧。";
constexpr const char* LINE_ASSASSINATE = "第 %d 环：有笔血债要算。替我了结%s，让他再也开不了口——记住，他独一无二，杀了就真没了。";
constexpr const char* LINE_NEXT = "办完这一环，还有下一件。";

int64_t whole_now(double now) { return int64_t(std::floor(now < 0 ? eng::clock::unix_time() : now)); }

const City* find_city(std::string_view id) {
    for (const City& c : CITIES)
        if (c.id == id) return &c;
    return nullptr;
}

// A missing or malformed table becomes an empty dict. The pools built from it are then empty and
// the rollers fall back to their built-in targets.
eng::Dict character_types() {
    const eng::Var table = DataLoader::load_json("data/npc_types.json");
    if (!table.is_dict()) return eng::Dict();
    const eng::Var types = table.as_dict().get("types");
    return types.is_dict() ? types.as_dict() : eng::Dict();
}

// Joins the two display names with a dot. An unknown city or type still gives readable text, since
// both helpers have defaults.
std::string giver_label(std::string_view city_id, std::string_view type) {
    return city_label(city_id) + "·" + type_name(type);
}

bool empty_slot(const eng::Var& slot) { return !slot.is_dict() || slot.as_dict().empty(); }

// An empty dict tells the caller to use its fallback target; the test also keeps an index from
// being drawn for a pool of size 0.
eng::Dict pick(const eng::Array& pool) { return pool.empty() ? eng::Dict() : pool[eng::random::pick_index(pool.size())].as_dict(); }

void tell(eng::Node* player, const std::string& text) {
    if (auto* target = dynamic_cast<NoticeTarget*>(player); target && !player->is_queued_for_deletion())
        target->show_notice(text, "info");
}

}  // namespace

// ---- cities and slots ----------------------------------------------------------------------------

bool is_city(std::string_view scene_name) { return find_city(scene_name) != nullptr; }

// Returns a general label for an id that is not in CITIES, so the result can go into text
// unchecked.
std::string city_label(std::string_view city_id) {
    const City* c = find_city(city_id);
    return std::string(c ? c->label : OTHER_CITY_LABEL);
}

// For GreenCity and index 2 this gives the prefix followed by "GreenCity#2". Stored pools and
// quest progress are found by this exact text, so a new format would orphan them.
std::string slot_key(std::string_view city_id, int64_t index) {
    return eng::format("%s%s#%d", std::string(SLOT_PREFIX), std::string(city_id), index);
}

// Reverses slot_key by cutting between the prefix and the first '#', which is why a city id must
// not contain that sign. Keys without the prefix or the '#' give an empty string.
std::string city_of_slot(std::string_view key) {
    if (!key.starts_with(SLOT_PREFIX)) return {};
    const std::string_view rest = key.substr(SLOT_PREFIX.size());
    const size_t hash = rest.find('#');
    return hash == std::string_view::npos ? std::string() : std::string(rest.substr(0, hash));
}

std::string type_name(std::string_view type_id) {
    const eng::Var entry = character_types().get(eng::Var(type_id));
    if (!entry.is_dict()) return DEFAULT_TYPE_NAME;
    const eng::Var name = entry.as_dict().get("name");
    return name.is_text() && !name.as_text().empty() ? name.as_text() : std::string(DEFAULT_TYPE_NAME);
}

// ---- pools ---------------------------------------------------------------------------------------

eng::Array monster_pool() {
    eng::Array out;
    const eng::Dict types = character_types();
    for (const auto& [id_var, entry] : types.entries()) {
        if (!entry.is_dict()) continue;
        const eng::Dict e = entry.as_dict();
        const std::string id = id_var.as_text();
        // Ordinary kill stages leave out unique characters, which belong to unique_npc_pool, and
        // humans.
        if (eng::flag(e, "unique") || eng::text(e, "race") == "human") continue;
        if (id.ends_with("_worldboss") || id.ends_with("_demonlord") || id.starts_with(SLOT_PREFIX)) continue;
        // An entry that does not say whether it is aggressive counts as aggressive and stays in
        // the pool.
        if (!eng::flag(e, "aggressive", true)) continue;
        out.push_back(eng::Dict{{"id", id}, {"name", eng::text(e, "name", id)}});
    }
    return out;
}

eng::Array unique_npc_pool() {
    eng::Array out;
    const eng::Dict types = character_types();
    for (const auto& [id_var, entry] : types.entries()) {
        if (!entry.is_dict() || !eng::flag_true_only(entry.as_dict(), "unique")) continue;
        const std::string id = id_var.as_text();
        out.push_back(eng::Dict{{"id", id}, {"name", eng::text(entry.as_dict(), "name", id)}});
    }
    return out;
}

eng::Array turn_in_item_pool() {
    eng::Array out;
    const eng::Dict equipment = item_db::load_equip_config();
    for (const auto& [id_var, entry] : equipment.entries()) {
        const std::string id = id_var.as_text();
        // Building items are left out, so a refugee does not ask for them.
        if (id.empty() || item_db::get_equip_slot(id) == "build") continue;
        out.push_back(id);
    }
    // Keeps the pool from ever being empty; _roll_turn_in_objective draws an index from it without
    // checking.
    if (out.empty()) out.push_back("potion");
    return out;
}

// The particular cases come first and give fixed counts; the level matters only for what is left,
// such as potions.
int64_t turn_in_need(std::string_view item_type, int64_t player_level) {
    if (item_type == "pet_egg") return NEED_PET_EGG;
    if (std::find(RARE_EGGS.begin(), RARE_EGGS.end(), item_type) != RARE_EGGS.end()) return NEED_RARE_EGG;
    if (item_type.starts_with(SKILL_BOOK_PREFIX)) return NEED_SKILL_BOOK;
    const std::string slot = item_db::get_equip_slot(item_type);
    if (std::find(WEAR_SLOTS.begin(), WEAR_SLOTS.end(), slot) != WEAR_SLOTS.end()) return NEED_EQUIPMENT;
    // One more item per eight levels: level 7 gives 2, level 16 gives 2 + 2 = 4, and from level 48
    // on the cap of 8 holds.
    return std::clamp<int64_t>(2 + int64_t(std::floor(double(player_level) / 8.0)), 2, 8);
}

// ---- rolling -------------------------------------------------------------------------------------

eng::Dict _roll_kill_objective(int64_t player_level) {
    const eng::Dict target = pick(monster_pool());
    const std::string id = target.empty() ? "green_blob" : eng::text(target, "id");
    const std::string label = target.empty() ? "绿史莱姆" : eng::text(target, "name", id);
    // One more kill per three levels: level 10 gives 5 + 3 = 8, and from level 45 on the cap of 20
    // holds.
    const int64_t count = std::clamp<int64_t>(5 + int64_t(std::floor(double(player_level) / 3.0)), 5, 20);
    return eng::Dict{{"kind", "kill"}, {"target", id}, {"count", count}, {"label", label}};
}

eng::Dict _roll_assassinate_objective(int64_t) {
    const eng::Dict target = pick(unique_npc_pool());
    const std::string id = target.empty() ? "green_city_lord" : eng::text(target, "id");
    const std::string label = target.empty() ? "绿缘城主" : eng::text(target, "name", id);
    // Recorded as a plain "kill" with a count of 1; the extra "assassinate" flag is what sets it
    // apart from a monster hunt.
    return eng::Dict{{"kind", "kill"}, {"target", id}, {"count", 1}, {"label", label}, {"assassinate", true}};
}

eng::Dict _roll_turn_in_objective(int64_t player_level) {
    const eng::Array pool = turn_in_item_pool();
    const std::string id = pool[eng::random::pick_index(pool.size())].as_text();
    return eng::Dict{{"kind", "turn_in_item"},
                     {"target", id},
                     {"count", turn_in_need(id, player_level)},
                     {"label", item_db::get_equip_name(id)}};
}

// The index counts from 0, while the texts shown to the player count from 1.
eng::Dict _roll_stage(int64_t stage_index, int64_t player_level) {
    const int64_t number = stage_index + 1;
    // Both ends are included: 0 is a hunt, 1 a delivery, 2 an assassination. Stages are drawn
    // independently, so a chain may hold the same kind more than once.
    const int64_t kind = eng::random::randi_range(0, 2);
    eng::Dict objective = kind == 0   ? _roll_kill_objective(player_level)
                          : kind == 1 ? _roll_turn_in_objective(player_level)
                                      : _roll_assassinate_objective(player_level);
    const std::string label = eng::text(objective, "label");
    std::string line;
    if (kind == 0) line = eng::format(LINE_KILL, number, eng::whole(objective, "count"), label.empty() ? "野怪" : label);
    else if (kind == 1)
        line = eng::format(LINE_TURN_IN, number, eng::whole(objective, "count"), label.empty() ? "东西" : label);
    else line = eng::format(LINE_ASSASSINATE, number, label.empty() ? "那个仇人" : label);
    return eng::Dict{{"label", eng::format(STAGE_LABEL, number, label.empty() ? "委托" : label)},
                     {"hint", std::string(HINT_HEAD) + (kind == 2 ? HINT_ASSASSINATE : HINT_TURN_IN)},
                     {"objective", objective},
                     {"lines", eng::Array{line, LINE_NEXT}}};
}

// Only builds the definition. The caller stores it in the slot and registers it under the same
// key, and until then quest_system does not know it.
eng::Dict roll_quest(std::string_view key, std::string_view giver_label, int64_t player_level) {
    eng::Array stages;
    for (int64_t i = 0; i < REFUGEE_QUEST_STAGES; ++i) stages.push_back(_roll_stage(i, player_level));
    const eng::Dict dialogue{
        {"offer", eng::Array{"外头兵荒马乱的，我只想找个能落脚的地方。", "我这儿有三件事要托付，一件件来，办完了我才敢跟你走。"}},
        {"accepted", eng::Array{"去吧，我在这儿等你消息。三件都办完再来找我。"}},
        {"progress", eng::Array{"还没办完呢，一件一件来。"}},
        {"ready", eng::Array{"三件事都办妥了，好身手！这下我信了。"}},
        {"done", eng::Array{"若是城里有空屋子，我倒真想留下。"}},
    };
    // "giver" holds the slot key, and its prefix is how is_refugee_quest recognises the quest.
    // Both rewards are empty: what the player gains from the chain is the right to recruit.
    return eng::Dict{{"name", eng::format(QUEST_NAME, std::string(giver_label))},
                     {"giver", std::string(key)},
                     {"giver_name", std::string(giver_label)},
                     {"summary", CHAIN_SUMMARY},
                     {"desc", CHAIN_DESC},
                     {"chain", true},
                     {"stages", stages},
                     {"reward", eng::Dict()},
                     {"final_reward", eng::Dict()},
                     {"dialogue", dialogue}};
}

namespace {
// The form with one objective: it has no "chain" flag and no stages, so normalize_quest_to_chain
// would replace such a quest in a slot if it had not been started.
eng::Dict single_quest(std::string_view key, std::string_view giver_label, eng::Dict objective) {
    return eng::Dict{{"name", eng::format(QUEST_NAME, std::string(giver_label))},
                     {"giver", std::string(key)},
                     {"giver_name", std::string(giver_label)},
                     {"summary", ""},
                     {"reward", eng::Dict()},
                     {"objective", std::move(objective)}};
}
}  // namespace

eng::Dict _roll_kill_quest(std::string_view key, std::string_view giver_label, int64_t player_level) {
    return single_quest(key, giver_label, _roll_kill_objective(player_level));
}

eng::Dict _roll_turn_in_quest(std::string_view key, std::string_view giver_label, int64_t player_level) {
    return single_quest(key, giver_label, _roll_turn_in_objective(player_level));
}

eng::Dict _roll_birth_set(int64_t level) {
    const eng::Array sets = item_db::family_sets(GUARD_BIRTH_SET_FAMILY);
    // No set in the family, or a set without named pieces, gives an empty dict, and the guard then
    // starts without birth gear.
    if (sets.empty()) return eng::Dict();
    const std::string set_id = sets[eng::random::pick_index(sets.size())].as_text();
    std::vector<std::string> pieces;
    for (const eng::Var& p : set_db::get_set_pieces(set_id))
        if (p.is_text() && !p.as_text().empty()) pieces.push_back(p.as_text());
    if (pieces.empty()) return eng::Dict();
    // Shuffling and then taking the front picks different entries, where separate draws could pick
    // the same one twice.
    eng::random::shuffle(pieces);
    // A set with fewer pieces than the number drawn gives them all: a draw of 4 from a set of 3
    // yields 3, which also keeps the loop inside the list.
    const int64_t count = std::min<int64_t>(eng::random::randi_range(GUARD_BIRTH_SET_MIN, GUARD_BIRTH_SET_MAX), pieces.size());
    eng::Array out;
    for (int64_t i = 0; i < count; ++i) {
        eng::Dict stats = item_db::gen_equip_stats(pieces[i], level);
        // Stats the wearer's level does not allow are rolled once more with a lower third
        // argument: 7 for level 10, and never below 1.
        if (!item_db::can_equip_at_level(stats, level)) stats = item_db::gen_equip_stats(pieces[i], level, std::max<int64_t>(1, level - 3));
        out.push_back(eng::Dict{{"type", pieces[i]}, {"stats", stats}});
    }
    return eng::Dict{{"set_id", set_id}, {"pieces", out}};
}

// The player's level shapes the quest alone; the refugee itself starts at REFUGEE_BIRTH_LEVEL. The
// quest is not registered here, which leaves that to register_saved_quests.
eng::Dict _roll_entry(std::string_view city_id, int64_t index, int64_t player_level, double now) {
    const RefugeeType& type = TYPES[eng::random::pick_index(TYPES.size())];
    const bool guard = type.type == "refugee_guard";
    const std::string key = slot_key(city_id, index);
    // Guards alone get a birth set; the others store an empty dict, so readers find the field in
    // either case.
    return eng::Dict{{"type", type.type},
                     {"profession", type.profession},
                     {"profession_label", type.label},
                     {"level", REFUGEE_BIRTH_LEVEL},
                     {"is_guard", guard},
                     {"birth_set", guard ? _roll_birth_set(REFUGEE_BIRTH_LEVEL) : eng::Dict()},
                     {"spawn_at", whole_now(now)},
                     {"quest_id", key},
                     {"quest", roll_quest(key, giver_label(city_id, type.type), player_level)},
                     {"recruited", false}};
}

// ---- the pool ------------------------------------------------------------------------------------

namespace {

void normalize_to_level_one(eng::Dict& slot) {
    // A slot without a level counts as level 1 and is left alone, so the gear below is not rolled
    // again at each scene entry.
    if (eng::whole(slot, "level", 1) == 1) return;
    slot.set("level", 1);
    const eng::Var birth = slot.get("birth_set");
    if (!birth.is_dict() || birth.as_dict().empty()) return;
    eng::Dict set = birth.as_dict();
    const eng::Var pieces = set.get("pieces");
    if (!pieces.is_array()) return;
    eng::Array rebuilt;
    for (const eng::Var& p : pieces.as_array()) {
        if (!p.is_dict()) continue;
        const std::string type = eng::text(p.as_dict(), "type");
        if (type.empty()) continue;
        // The piece keeps its type and gets new stats for level 1. Entries without a type are
        // dropped from the rebuilt list.
        rebuilt.push_back(eng::Dict{{"type", type}, {"stats", item_db::gen_equip_stats(type, 1, 1)}});
    }
    set.set("pieces", rebuilt);
}

// Replaces a stored quest that is not a chain. Recruited slots are left alone, since their quest
// has been unregistered and is over.
void normalize_quest_to_chain(eng::Dict& slot, std::string_view key, std::string_view city_id, int64_t player_level) {
    if (eng::flag(slot, "recruited")) return;
    const eng::Var quest = slot.get("quest");
    if (quest.is_dict() && eng::flag(quest.as_dict(), "chain")) return;
    // A quest the player has already taken up keeps its old form, so progress is not lost; the
    // chain comes in only while the state is NONE.
    if (quest_system::state_of(key) != State::NONE) return;
    eng::Dict chain = roll_quest(key, giver_label(city_id, eng::text(slot, "type")), player_level);
    slot.set("quest", chain);
    quest_system::register_runtime_def(key, chain);
}

}  // namespace

eng::Dict ensure_pool(const eng::SceneTree* tree, std::string_view city_id, int64_t player_level, double now) {
    eng::Dict& pool = build_state_ref::get_state(tree).refugee_pool;
    // Read once, so slots refilled in the same call share one arrival time.
    const int64_t clock = whole_now(now);
    for (int64_t i = 0; i < REFUGEE_PER_CITY; ++i) {
        const std::string key = slot_key(city_id, i);
        const eng::Var stored = pool.get(key);
        // A stay ends when its age reaches REFUGEE_TTL exactly. This covers recruited slots too:
        // they stay vacant until their time is up and then receive a newcomer. A slot without
        // "spawn_at" counts from 0, so with the real clock it is long overdue.
        if (empty_slot(stored) || clock - eng::whole(stored.as_dict(), "spawn_at", 0) >= REFUGEE_TTL) {
            // Progress under the key belongs to whoever stood here before.
            quest_system::unregister_runtime_def(key);
            pool.set(key, _roll_entry(city_id, i, player_level, double(clock)));
            continue;
        }
        eng::Dict slot = stored.as_dict();
        // A citizen who lost its house comes back as it was: level and gear are its own.
        if (!slot.has("gear_pool")) normalize_to_level_one(slot);
        // Nothing is put back into the pool afterwards: the dict refers to the stored slot, so the
        // changes reach it directly.
        normalize_quest_to_chain(slot, key, city_id, player_level);
    }
    return pool;
}

// Covers the slots of every city in the pool, not just the present one. It has to run after
// ensure_pool, because a newly rolled entry is stored there without being registered.
void register_saved_quests(const eng::SceneTree* tree) {
    for (const auto& [key, slot] : build_state_ref::get_state(tree).refugee_pool.entries()) {
        if (!slot.is_dict() || eng::flag(slot.as_dict(), "recruited")) continue;
        const eng::Var quest = slot.as_dict().get("quest");
        if (!quest.is_dict() || quest.as_dict().empty()) continue;
        quest_system::register_runtime_def(key.as_text(), quest.as_dict());
    }
}

// ---- placing -------------------------------------------------------------------------------------

glm::vec3 _free_point(const eng::SceneTree* tree, std::string_view city_id, int64_t index, std::string_view scene_path) {
    const City* city = find_city(city_id);
    // The double remainder keeps the index within 0 to 2 even for negative input: 4 gives 1 and -1
    // gives 2. An unknown city borrows the anchors of the first one.
    const glm::vec3 base = (city ? *city : CITIES[0]).anchors[size_t(((index % 3) + 3) % 3)];
    if (scene_path.empty()) return base;
    const eng::Array placed = build_state_ref::get_state(tree).placed_in_scene(scene_path);
    if (placed.empty()) return base;
    for (int k = 0; k < 8; ++k) {
        // Tries two rows of four points, 3 apart, starting on the anchor itself: k = 1 is 3
        // farther along x, k = 4 is 3 farther along z, and k = 5 is both.
        const glm::vec3 candidate = base + glm::vec3(3.0f * float(k % 4), 0.0f, 3.0f * float(k / 4));
        bool blocked = false;
        for (const eng::Var& v : placed) {
            if (!v.is_dict()) continue;
            const eng::Array pos = eng::array_of(v.as_dict(), "pos");
            if (pos.size() < 3 || !pos[0].is_num() || !pos[2].is_num()) continue;
            const auto [w, d] = build_db::get_footprint(eng::text(v.as_dict(), "type"));
            // A point is blocked when it lies inside the footprint widened by 1 on each side. For
            // a building 4 wide that means less than 4 / 2 + 1 = 3 from its centre along x, and
            // the z test must hold as well.
            if (std::abs(candidate.x - pos[0].as_real()) < w / 2 + 1 && std::abs(candidate.z - pos[2].as_real()) < d / 2 + 1) {
                blocked = true;
                break;
            }
        }
        if (!blocked) return candidate;
    }
    // With all eight points blocked the anchor is used regardless, so a refugee always gets a
    // place.
    return base;
}

void _apply_birth_set(eng::Node* node, const eng::Var& birth_set) {
    auto* body = dynamic_cast<CitizenBody*>(node);
    if (!body || !birth_set.is_dict()) return;
    const eng::Var pieces = birth_set.as_dict().get("pieces");
    if (!pieces.is_array()) return;
    for (const eng::Var& p : pieces.as_array()) {
        if (!p.is_dict()) continue;
        const eng::Var stats = p.as_dict().get("stats");
        body->_try_equip_type(eng::text(p.as_dict(), "type"), stats.is_dict() ? stats.as_dict() : eng::Dict());
    }
    // The order counts: the set bonus is worked out once the pieces are on, and health is then
    // filled to the maximum that includes them. Filled earlier, the refugee would start below full
    // health.
    body->_refresh_set_bonus();
    body->set_hp(body->_total_max_hp());
    body->_update_hp_label();
}

void spawn_for_scene(eng::Node* scene_root, eng::Node* player, std::string_view scene_name) {
    if (!scene_root || !player || !is_city(scene_name)) return;
    const eng::SceneTree* tree = scene_root->tree();
    auto* role = dynamic_cast<CitizenPlayer*>(player);
    // A player that is not a CitizenPlayer has no level to read, so quests are rolled as for level
    // 1.
    const int64_t level = role ? std::max<int64_t>(1, role->unit_level()) : 1;
    // Pool first, then registration, then bodies: the quest givers added below refer to quests by
    // key, and those must be known by then.
    const eng::Dict pool = ensure_pool(tree, scene_name, level);
    register_saved_quests(tree);

    const std::string scene_path = tree ? tree->current_scene_path() : std::string();
    for (int64_t i = 0; i < REFUGEE_PER_CITY; ++i) {
        const std::string key = slot_key(scene_name, i);
        const eng::Var stored = pool.get(key);
        // A recruited refugee lives on as a citizen, whose body citizen_system makes; spawning it
        // here would show the same person twice.
        if (empty_slot(stored) || eng::flag(stored.as_dict(), "recruited")) continue;
        const eng::Dict slot = stored.as_dict();
        const int64_t slot_level = std::max<int64_t>(1, eng::whole(slot, "level", 1));
        std::unique_ptr<eng::Node3D> made = citizen_bodies::make(tree, eng::text(slot, "type"), slot_level, slot_level);
        if (!made) continue;
        auto* body = dynamic_cast<CitizenBody*>(made.get());
        body->set_no_equip_drop(true);
        // The tag has to carry the full slot key, since recruit later looks for exactly that text
        // when it removes the body.
        made->set_meta(SLOT_TAG, key);
        eng::Node3D* added = scene_root->add_child(std::move(made));

        const glm::vec3 at = _free_point(tree, scene_name, i, scene_path);
        // The free point also becomes the patrol home, so the refugee roams around the spot that
        // was checked and not around its anchor.
        added->set_global_position(at);
        body->set_patrol_home(at);
        body->set_patrol_radius(PATROL_RADIUS);
        body->set_player(player);
        _apply_birth_set(added, slot.get("birth_set"));

        // Links the body to its chain: giver_id is the slot key, which is also the quest's id. As
        // a child of the body, the giver goes when the body goes.
        auto giver = std::make_unique<QuestGiver>();
        giver->set_name("QuestGiver");
        giver->npc = added;
        giver->player = dynamic_cast<eng::Node3D*>(player);
        giver->giver_id = key;
        added->add_child(std::move(giver));
    }
}

// ---- chains and claims ---------------------------------------------------------------------------

bool is_refugee_quest(std::string_view quest_id) {
    // Decides by the giver stored in the quest definition, not by the id's own text, so an
    // unregistered quest is not expected to pass.
    return !quest_id.empty() && quest_system::giver_of(quest_id).starts_with(SLOT_PREFIX);
}

bool all_stages_done(std::string_view quest_id) {
    // A quest without stages has nothing left to count, so its state alone decides whether it is
    // finished.
    if (!quest_system::is_chain(quest_id)) return true;
    return quest_system::stage_done_count(quest_id) >= quest_system::stage_count(quest_id);
}

// The slot must still hold an unrecruited refugee, and READY alone is not enough for a chain: its
// stages are counted as well.
bool claimable(const eng::SceneTree* tree, std::string_view quest_id) {
    if (!is_refugee_quest(quest_id)) return false;
    const eng::Var slot = build_state_ref::get_state(tree).refugee_pool.get(eng::Var(quest_id));
    if (empty_slot(slot)) return false;
    if (eng::flag(slot.as_dict(), "recruited")) return false;
    if (!all_stages_done(quest_id)) return false;
    return quest_system::state_of(quest_id) == State::READY;
}

bool auto_claim(const eng::SceneTree* tree, std::string_view quest_id, CitizenPlayer* player) {
    if (!claimable(tree, quest_id)) return false;

    // With a player the claim goes through its reward path; without one the quest is claimed
    // directly.
    if (player) player->grant_quest_reward(std::string(quest_id));
    else quest_system::claim(quest_id);
    // Neither call's result is used. The state afterwards decides, so the game is saved and
    // success reported only once the quest is DONE.
    if (quest_system::state_of(quest_id) != State::DONE) return false;

    if (player) player->save_now();
    return true;
}

// ---- recruitment ---------------------------------------------------------------------------------

eng::Dict can_recruit(const eng::SceneTree* tree, std::string_view key) {
    // The checks below stop at the first refusal, so the player hears one reason: a refugee who
    // has gone is reported before an unclaimed quest, and that before a full town.
    const auto refused = [](const char* reason) { return eng::Dict{{"ok", false}, {"reason", reason}}; };
    BuildState& town = build_state_ref::get_state(tree);
    const eng::Var slot = town.refugee_pool.get(eng::Var(key));
    if (empty_slot(slot)) return refused(REASON_GONE);
    if (eng::flag(slot.as_dict(), "recruited")) return refused(REASON_RECRUITED);
    if (quest_system::state_of(key) != State::DONE) return refused(REASON_NOT_CLAIMED);
    if (!all_stages_done(key)) return refused(REASON_STAGES_LEFT);
    if (town.pop_free() <= 0) return refused(REASON_NO_ROOM);
    return eng::Dict{{"ok", true}, {"reason", ""}};
}

eng::Dict recruit(const eng::SceneTree* tree, std::string_view key, eng::Node* player) {
    const auto failed = [](const std::string& reason) { return eng::Dict{{"ok", false}, {"reason", reason}}; };
    // 1.
    const eng::Dict check = can_recruit(tree, key);
    if (!eng::flag(check, "ok")) {
        const std::string reason = eng::text(check, "reason", REASON_DEFAULT);
        tell(player, reason.empty() ? REASON_DEFAULT : reason);
        return failed(reason.empty() ? REASON_DEFAULT : reason);
    }
    BuildState& town = build_state_ref::get_state(tree);
    // Refers to the pool's own entry, which is why setting "recruited" further down needs no write
    // back. can_recruit has just shown that the slot exists.
    eng::Dict slot = town.refugee_pool.get(eng::Var(key)).as_dict();

    // 2.
    const eng::Var birth = slot.get("birth_set");
    eng::Dict values{{"name", _citizen_name(eng::text(slot, "profession"))},
                     {"profession", eng::text(slot, "profession", "breeder")},
                     {"profession_label", eng::text(slot, "profession_label")},
                     {"template", eng::text(slot, "type")},
                     {"level", std::max<int64_t>(1, eng::whole(slot, "level", 1))},
                     {"is_guard", eng::flag(slot, "is_guard")},
                     {"birth_set", birth.is_dict() ? birth.as_dict().duplicate(true) : eng::Dict()},
                     // A refugee put back from a lost house brings its gear with it.
                     {"gear_pool", eng::array_of(slot, "gear_pool").duplicate(true)},
                     {"scene", town.city_scene}};
    // The citizen is added before a bed is sought because occupy_bed needs its uid.
    eng::Dict citizen = town.add_citizen(values);
    const std::string uid = eng::text(citizen, "uid");

    // 3, 4. Only a bed of the city itself: a citizen may not change cities later.
    const eng::Dict bed = town.occupy_bed(uid, {}, town.city_scene);
    // The check counted free places in the whole town, while the bed must be in this city, so this
    // can still fail. Removing the citizen again leaves the slot unrecruited and its quest DONE,
    // and the player can try again once there is a bed.
    if (eng::whole(bed, "bed_index", -1) < 0) {
        town.remove_citizen(uid);
        tell(player, NO_BED_NOTICE);
        return failed(NO_BED_REASON);
    }
    // 5 to 7.
    citizen.set("house_uid", eng::text(bed, "house_uid"));
    citizen.set("bed_index", eng::whole(bed, "bed_index"));
    // The slot stays in the pool as a marker, with its old "spawn_at". It is reused when that time
    // runs out or when _put_back_to_pool needs room.
    slot.set("recruited", true);
    quest_system::unregister_runtime_def(key);

    // 8 to 11.
    _despawn_refugee_node(key, player);
    // Called after the refugee's body is told to go, so the two do not stand for the same person.
    // It returns null when the player is outside the city's scene, which is no failure here.
    citizen_system::create_from_refugee(citizen, player);
    const std::string name = eng::text(citizen, "name");
    tell(player, eng::format(RECRUITED_NOTICE, name.empty() ? "城民" : name, eng::text(citizen, "profession_label")));
    // Saved last, so the file holds the citizen, its bed and the spent slot together.
    if (auto* role = dynamic_cast<CitizenPlayer*>(player)) role->save_now();
    return eng::Dict{{"ok", true}, {"uid", uid}, {"citizen", citizen}};
}

// Can be called again for the same quest: a chain claimed earlier is already DONE, skips the claim
// and goes straight to the recruitment. That is how a refugee turned away for lack of room is
// taken in later.
eng::Dict auto_settle(const eng::SceneTree* tree, std::string_view quest_id, eng::Node* player) {
    // A false "ok" with an empty reason means there was nothing to settle yet; with a reason, the
    // quest is done but the refugee could not be taken in.
    eng::Dict result{{"ok", false}, {"claimed", false}, {"reason", ""}};
    // 1 to 3.
    if (!is_refugee_quest(quest_id)) return result;
    const eng::Var slot = build_state_ref::get_state(tree).refugee_pool.get(eng::Var(quest_id));
    if (empty_slot(slot) || eng::flag(slot.as_dict(), "recruited")) return result;

    // 4, 5.
    if (quest_system::state_of(quest_id) == State::READY) {
        result.set("claimed", auto_claim(tree, quest_id, dynamic_cast<CitizenPlayer*>(player)));
    }
    if (quest_system::state_of(quest_id) != State::DONE) return result;

    // 6, 7.
    const eng::Dict check = can_recruit(tree, quest_id);
    // Asked here before recruit is called, because recruit would show the refusal to the player as
    // a notice; this way the caller gets the reason and decides.
    if (!eng::flag(check, "ok")) {
        const std::string reason = eng::text(check, "reason");
        result.set("reason", reason.empty() ? std::string(REASON_DEFAULT) : reason);
        return result;
    }
    const eng::Dict done = recruit(tree, quest_id, player);
    result.set("ok", eng::flag(done, "ok"));
    if (!eng::flag(done, "ok")) {
        const std::string reason = eng::text(done, "reason");
        result.set("reason", reason.empty() ? std::string(REASON_DEFAULT) : reason);
    }
    return result;
}

void _despawn_refugee_node(std::string_view key, eng::Node* player) {
    if (!player || !player->is_inside_tree()) return;
    for (eng::Node* n : player->tree()->get_nodes_in_group("npc")) {
        // Bodies already on their way out are skipped. Nodes without the tag do not match a slot
        // key, so citizens and other characters in the group stay.
        if (!n || n->is_queued_for_deletion() || n->get_meta(SLOT_TAG).as_text() != key) continue;
        // A character body leaves through its own despawn; a tagged node of another kind is just
        // queued for deletion.
        if (auto* body = dynamic_cast<CitizenBody*>(n)) body->despawn();
        else n->queue_free();
    }
}

// The profession passed in has no influence. Surname and given name are drawn separately, so two
// citizens may share a name; the uid is what tells them apart.
std::string _citizen_name(std::string_view) {
    return std::string(SURNAMES[eng::random::pick_index(SURNAMES.size())]) +
           std::string(GIVEN_NAMES[eng::random::pick_index(GIVEN_NAMES.size())]);
}

}  // namespace game::refugee_system
