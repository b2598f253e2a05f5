/*
 * Keeps the town's saved record: buildings, build bag, citizens, companion slot and town store,
 * and the rules for changing them. Entries are dictionaries inside arrays, and the methods rely on
 * a fetched entry sharing its contents with the stored one: what they set on it changes the
 * record. Buildings and citizens point at each other, a bed holding a citizen's uid and the
 * citizen holding `house_uid` and `bed_index`, so both sides have to change together.
 * `apply_saved_state` repairs a loaded record once, and `build_state_ref` hands out the record in
 * the tree or a detached one.
 */
#include "game/town/build_state.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/clock.h"
#include "engine/core/scene_tree.h"
#include "engine/core/utf8.h"
#include "game/items/item_db.h"
#include "game/quests/quest_system.h"
#include "game/town/build_db.h"
#include "game/town/town_player.h"

namespace game {

namespace {

// The record used while no tree holds a registered one (tools, tests, early start-up).
std::unique_ptr<BuildState> g_detached;

// Counts come from the save as any number; a sum must stop at the ends of the range.
int64_t add_saturating(int64_t a, int64_t b) {
    int64_t sum;
    // The builtin returns true on overflow. Only two numbers of the same sign can overflow, so the
    // sign of `b` tells which end was passed: INT64_MAX + 1 stays INT64_MAX.
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? INT64_MAX : INT64_MIN;
}

bool is_text(const eng::Var& v, std::string_view s) { return v.is_text() && v.text_ref() == s; }

std::string uid_of(const eng::Var& entry) { return entry.is_dict() ? eng::text(entry.as_dict(), "uid") : std::string(); }

// Index of the first object entry with the uid, or -1.
int64_t index_of_uid(const eng::Array& list, std::string_view uid) {
    // Entries that are no objects are stepped over but still counted, so the index fits the list
    // itself and can be given to `remove_at`.
    for (int64_t i = 0; i < list.size(); ++i)
        if (list[i].is_dict() && is_text(list[i].as_dict().get("uid"), uid)) return i;
    return -1;
}

// The number after the prefix of a uid. A suffix that is not plain digits counts as 0,
// and so does one whose successor would not fit: a tampered uid must not make the next
// one wrap.
int64_t uid_number(std::string_view uid, std::string_view prefix) {
    if (!uid.starts_with(prefix)) return 0;
    const std::string_view digits = uid.substr(prefix.size());
    int64_t n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // `from_chars` stops at the first character it can't use, so the end has to be compared as
    // well: "12x" would otherwise pass as 12. It also reads a minus sign, hence the test for
    // negative numbers.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || n < 0 || n == INT64_MAX) return 0;
    return n;
}

int64_t largest_uid_number(const eng::Array& list, std::string_view prefix) {
    int64_t largest = 0;
    for (const eng::Var& entry : list) largest = std::max(largest, uid_number(uid_of(entry), prefix));
    return largest;
}

// One more than the largest number after the prefix among the list's uids.
std::string next_uid(const eng::Array& list, std::string_view prefix) {
    // Gaps are not filled: with the numbers 1 and 3 in the list the next is 4. An empty list
    // starts at 1. Once the highest number is removed, it can be given out again.
    return std::string(prefix) + std::to_string(largest_uid_number(list, prefix) + 1);
}

// A bag stack's count with more pieces: never past the most a stack holds.
int64_t bag_added(int64_t held, int64_t more) { return std::min(BuildState::BAG_STACK_MAX, add_saturating(held, more)); }

// One null per bed, null meaning free: a capacity of 3 gives three nulls, and 0 or less gives an
// empty list. `occupy_bed` and `bed_free` look for these nulls.
eng::Array free_beds(std::string_view type) {
    eng::Array beds;
    beds.resize(std::max<int64_t>(0, build_db::get_pop_capacity(type)));
    return beds;
}

bool is_house(const eng::Dict& entry) { return build_db::get_category(eng::text(entry, "type")) == build_db::CATEGORY_HOUSE; }

// A stack's pieces: a missing or smaller count counts as 1.
int64_t pieces_of(const eng::Dict& stack) { return std::max<int64_t>(1, eng::whole(stack, "count", 1)); }

}  // namespace

// ---- saving -----------------------------------------------------------------------------------

void BuildState::reset() {
    placed = eng::Array();
    bag = eng::Array();
    bag_capacity = BUILD_CAPACITY_BASE;
    refugee_pool = eng::Dict();
    citizens = eng::Array();
    team_slot.clear();
    town_store = eng::Array();
    town_store_ad_extra = 0;
    continuous_place = true;
    city_scene.clear();
}

// Lists and dictionaries are copied deeply, so play that goes on after the call can't alter the
// collected save.
eng::Dict BuildState::collect_save_state() const {
    return eng::Dict{
        {"placed", placed.duplicate(true)},
        {"bag", bag.duplicate(true)},
        {"bag_capacity", bag_capacity},
        {"refugee_pool", refugee_pool.duplicate(true)},
        {"citizens", citizens.duplicate(true)},
        {"team_slot", team_slot},
        {"town_store", town_store.duplicate(true)},
        {"town_store_ad_extra", town_store_ad_extra},
        {"city_scene", city_scene},
        {"continuous_place", continuous_place},
    };
}

void BuildState::apply_saved_state(const eng::Dict& saved) {
    if (saved.empty()) {
        reset();
        return;
    }

    // Deep copies: the record restored from may live on (on Android the cloud buffer's
    // record is the continue itself), and play that was never saved must not reach it.
    // The game writes only objects into these lists; anything else is a damaged file
    // that every reader would have to step around, so it goes here.
    const auto objects_of = [&](const char* key) {
        // Since only objects get through, the loops further down may call `as_dict` on each entry
        // without testing it first.
        eng::Array out;
        for (const eng::Var& v : eng::array_of(saved, key))
            if (v.is_dict()) out.push_back(v.duplicate(true));
        return out;
    };
    placed = objects_of("placed");
    citizens = objects_of("citizens");
    refugee_pool = eng::Dict();
    for (const auto& [key, slot] : eng::dict_of(saved, "refugee_pool"))
        if (slot.is_dict()) refugee_pool.set(key, slot.duplicate(true));

    _restore_bag(eng::array_of(saved, "bag"));
    _restore_store(eng::array_of(saved, "town_store"));

    // Numbers are forced into their range instead of being refused, so a damaged value costs no
    // other part of the save.
    bag_capacity = std::clamp(eng::whole(saved, "bag_capacity", BUILD_CAPACITY_BASE), BUILD_CAPACITY_BASE, BUILD_CAPACITY_MAX);
    team_slot = eng::text(saved, "team_slot");
    city_scene = eng::text(saved, "city_scene");
    town_store_ad_extra = std::clamp(eng::whole(saved, "town_store_ad_extra", 0), int64_t(0), TOWN_STORE_AD_SLOTS);
    // A save without the key means on, the same as after `reset`; a key that is present has to
    // hold true itself.
    continuous_place = !saved.has("continuous_place") || eng::flag_true_only(saved, "continuous_place");

    // Citizens from older saves lack their gear pool and production clock; a clock at
    // zero would pay out production for the whole time since 1970.
    const int64_t now = int64_t(std::floor(eng::clock::unix_time()));
    for (eng::Var& citizen : citizens) {
        eng::Dict c = citizen.as_dict();
        if (!c.get("gear_pool").is_array()) c.set("gear_pool", eng::Array());
        if (eng::whole(c, "last_produce", 0) <= 0) c.set("last_produce", now);
    }

    // Buildings with spent or missing hit points come back whole, and none has more than
    // its catalogue's; a house without a bed list gets its free beds, so nobody is left
    // without a place to sleep.
    for (eng::Var& entry : placed) {
        eng::Dict b = entry.as_dict();
        const std::string type = eng::text(b, "type");
        const double full = build_db::get_build_hp(type);
        const eng::Var hp = b.get("hp");
        // Written as "not above 0" so that NaN, which fails every comparison, is also replaced by
        // the full hit points.
        if (!hp.is_num() || !(hp.as_real() > 0)) b.set("hp", full);
        else if (hp.as_real() > full) b.set("hp", full);
        // Done for every type: one without capacity gets an empty list, which later code can read
        // like any other.
        if (!b.get("beds").is_array()) b.set("beds", free_beds(type));
    }
    // Has to come after the citizens are restored, because it rewrites the `house_uid` of those
    // who sleep in a renumbered building.
    _give_taken_uids_new_ones();
}

void BuildState::_restore_bag(const eng::Array& saved) {
    // One stack per type, as adding keeps it: a type met again joins its first stack.
    bag = eng::Array();
    // Maps a type to its kept stack. The dictionary in the map and the one in `bag` share their
    // contents, so raising the count through the map changes the bag.
    std::unordered_map<std::string, eng::Dict> stack_of;
    for (const eng::Var& v : saved) {
        if (!v.is_dict()) continue;
        const eng::Dict stack = v.as_dict();
        const eng::Var type = stack.get("type");
        // A missing count is read as 0 here and the stack is dropped, while `_restore_store` reads
        // a missing count as one piece.
        const int64_t count = std::min(BAG_STACK_MAX, eng::whole(stack, "count", 0));
        if (!type.is_text() || type.text_ref().empty() || count <= 0) continue;
        if (auto it = stack_of.find(type.text_ref()); it != stack_of.end()) {
            it->second.set("count", bag_added(eng::whole(it->second, "count", 0), count));
            continue;
        }
        // Built anew from type and count, so other keys of the saved stack are left behind. Saved
        // stacks of 3 and 4 of one type come back as one of 7, as far as the stack limit allows.
        eng::Dict kept{{"type", type.text_ref()}, {"count", count}};
        stack_of.emplace(type.text_ref(), kept);
        bag.push_back(kept);
    }
}

void BuildState::_restore_store(const eng::Array& saved) {
    // No stack holds more pieces than the fullest store; a stackable type joins the first
    // stack of its type and producer, as storing joins them, and keeps that stack's stats.
    town_store = eng::Array();
    std::unordered_map<std::string, eng::Dict> stack_of;
    for (const eng::Var& v : saved) {
        if (!v.is_dict()) continue;
        eng::Dict stack = v.duplicate(true).as_dict();
        // Negative and zero counts become 1, so no saved store entry is lost because of its count.
        const int64_t count = std::clamp(eng::whole(stack, "count", 1), int64_t(1), TOWN_STORE_CAPACITY_MAX);
        const std::string type = eng::text(stack, "type");
        if (!type.empty() && item_db::is_stackable(type)) {
            // The zero character keeps the two parts apart: without it type "ab" with producer "c"
            // and type "a" with producer "bc" would share a key.
            const std::string key = type + '\0' + eng::text(stack, "producer_uid");
            if (auto it = stack_of.find(key); it != stack_of.end()) {
                // `pieces_of` is needed because the first stack may have been kept without a
                // count: such a stack joined by 2 pieces becomes 3.
                const int64_t joined = add_saturating(pieces_of(it->second), count);
                it->second.set("count", std::min(joined, TOWN_STORE_CAPACITY_MAX));
                continue;
            }
            stack_of.emplace(key, stack);
        }
        // A stack without a count is one piece, and is written again as it was.
        if (stack.has("count")) stack.set("count", count);
        town_store.push_back(stack);
    }
}

void BuildState::_give_taken_uids_new_ones() {
    // Lookups by uid find the first building only, so a second one under its uid could
    // never be reached; it gets the next free number. Its sleepers follow it.
    int64_t next = largest_uid_number(placed, BUILDING_UID_PREFIX);
    std::unordered_set<std::string> seen;
    std::unordered_map<std::string, eng::Dict> citizen_of;
    // `emplace` keeps the first citizen under a uid, the same one `citizen_by_uid` finds.
    for (const eng::Var& c : citizens) citizen_of.emplace(uid_of(c), c.as_dict());
    for (eng::Var& entry : placed) {
        eng::Dict b = entry.as_dict();
        const eng::Var uid = b.get("uid");
        // The first building with a uid keeps it. For the numbers 1, 1, 2 the second building
        // becomes 3; a missing or empty uid is replaced in the same way.
        if (uid.is_text() && !uid.text_ref().empty() && seen.insert(uid.text_ref()).second) continue;
        const std::string old = uid.is_text() ? uid.text_ref() : std::string();
        std::string fresh;
        do fresh = std::string(BUILDING_UID_PREFIX) + std::to_string(++next);
        while (!seen.insert(fresh).second);
        b.set("uid", fresh);
        const eng::Array beds = eng::array_of(b, "beds");
        for (int64_t i = 0; i < beds.size(); ++i) {
            if (!beds[i].is_text()) continue;
            auto it = citizen_of.find(beds[i].text_ref());
            // A citizen follows only if its own record names this uid and this very bed. One whose
            // record disagrees with the bed list is left as it is.
            if (it == citizen_of.end() || eng::text(it->second, "house_uid") != old || eng::whole(it->second, "bed_index", -1) != i)
                continue;
            it->second.set("house_uid", fresh);
        }
    }
}

// ---- the city ---------------------------------------------------------------------------------

void BuildState::reoffer_lost_lord_manor() const {
    // Puts the finished quest back to its start only when no hall is left in the bag or on the
    // map; with either one present nothing happens.
    if (quest_system::state_of(LORD_MANOR_QUEST) == quest_system::State::DONE && !has_lord_manor())
        quest_system::reset_to_none(LORD_MANOR_QUEST);
}

bool BuildState::has_city(std::string_view exclude_uid) const {
    for (const eng::Var& v : placed) {
        if (!v.is_dict()) continue;
        const eng::Dict entry = v.as_dict();
        if (!build_db::is_city_hall(eng::text(entry, "type"))) continue;
        // Leaves out one hall, so that a hall being moved doesn't count as the one standing in its
        // way.
        if (!exclude_uid.empty() && eng::text(entry, "uid") == exclude_uid) continue;
        return true;
    }
    return false;
}

// Answers whether the rules of the city allow the type in the scene; the unnamed flag plays no
// part. A hall may go into any scene as long as no other hall stands, and everything else needs a
// hall and has to be in its scene.
eng::Dict BuildState::can_place(std::string_view type, std::string_view scene, bool, std::string_view exclude_uid) const {
    const auto refused = [](const char* reason) { return eng::Dict{{"ok", false}, {"reason", reason}}; };
    if (build_db::is_city_hall(type)) return has_city(exclude_uid) ? refused(HALL_EXISTS) : eng::Dict{{"ok", true}, {"reason", ""}};
    if (!has_city()) return refused(NEED_HALL);
    // `city_scene` is not set by `add_placed`; `reconcile_city` takes it from the placed hall, so
    // it has to run after a hall is placed and before this comparison can succeed for other
    // buildings.
    if (scene != city_scene) return refused(OUTSIDE_CITY);
    return eng::Dict{{"ok", true}, {"reason", ""}};
}

// Brings `city_scene` in line with the placed buildings; call it after a hall was added or
// removed. The first hall in the list decides.
void BuildState::reconcile_city(eng::Node* player) {
    for (const eng::Var& v : placed) {
        if (!v.is_dict() || !build_db::is_city_hall(eng::text(v.as_dict(), "type"))) continue;
        city_scene = eng::text(v.as_dict(), "scene");
        return;
    }
    // An empty scene means the loss was already handled, so the player's return point is cleared
    // only on the change from city to no city, not on each call.
    if (city_scene.empty()) return;
    city_scene.clear();
    if (player && !player->is_queued_for_deletion())
        if (auto* town_player = dynamic_cast<TownPlayer*>(player)) town_player->clear_return_point();
}

// The quests find the record by the role's name.
static_assert(BuildState::NODE_NAME == LordManorHolder::NODE_NAME);

// The bag is searched for one fixed type, while placed buildings are judged by the catalogue's
// city hall flag.
bool BuildState::has_lord_manor() const { return bag_count(CITY_HALL_TYPE) > 0 || lord_manor_placed_count() > 0; }

int64_t BuildState::lord_manor_placed_count() const {
    int64_t n = 0;
    for (const eng::Var& entry : placed)
        if (entry.is_dict() && build_db::is_city_hall(eng::text(entry.as_dict(), "type"))) ++n;
    return n;
}

// ---- placed buildings -------------------------------------------------------------------------

eng::Dict BuildState::add_placed(std::string_view type, std::string_view scene, const glm::vec3& pos, double yaw) {
    // The record is made without asking `can_place` or taking a piece from the bag; both are up to
    // the caller. Hit points start at the catalogue's value and all beds are free.
    eng::Dict entry{
        {"uid", next_uid(placed, BUILDING_UID_PREFIX)},
        {"type", type},
        {"scene", scene},
        {"pos", eng::Array{double(pos.x), double(pos.y), double(pos.z)}},
        {"yaw", yaw},
        {"hp", build_db::get_build_hp(type)},
        {"beds", free_beds(type)},
        {"ever_occupied", false},
    };
    placed.push_back(entry);
    return entry;
}

// The entry shares its contents with the record, which is how `damage_placed`, `relocate` and the
// bed methods write. An empty dictionary means no such building, and setting keys on that changes
// nothing here.
eng::Dict BuildState::get_placed(std::string_view uid) const {
    const int64_t i = index_of_uid(placed, uid);
    return i < 0 ? eng::Dict() : placed[i].as_dict();
}

std::string BuildState::placed_name(std::string_view uid) const {
    const eng::Dict entry = get_placed(uid);
    if (entry.empty()) return {};
    const eng::Var name = entry.get("name");
    if (name.is_text()) {
        // A name of blanks counts as none, so the catalogue's name is shown instead.
        std::string own = eng::utf8::trim(name.text_ref());
        if (!own.empty()) return own;
    }
    return build_db::get_build_name(eng::text(entry, "type"));
}

bool BuildState::set_placed_name(std::string_view uid, std::string_view name) {
    eng::Dict entry = get_placed(uid);
    if (entry.empty()) return false;
    // Trimmed before it is cut, so leading blanks don't use up the allowed length. An empty result
    // removes the key and brings the catalogue's name back.
    const std::string kept = eng::utf8::left(eng::utf8::trim(name), PLACED_NAME_MAX);
    if (kept.empty()) entry.erase("name");
    else entry.set("name", kept);
    return true;
}

// The piece goes back by `refund_to_bag`, which ignores the bag's capacity, so a full bag doesn't
// cost the player the building. An unknown uid refunds nothing.
eng::Dict BuildState::recycle(std::string_view uid) {
    eng::Dict removed = remove_placed(uid);
    if (!removed.empty()) refund_to_bag(eng::text(removed, "type"), 1);
    return removed;
}

// Lowers the hit points and reports whether they ran out; the building stays in the list until the
// caller removes it. An unknown uid answers `dead` false, so nothing is removed for it.
eng::Dict BuildState::damage_placed(std::string_view uid, double amount) {
    eng::Dict entry = get_placed(uid);
    if (entry.empty()) return eng::Dict{{"hp", 0.0}, {"dead", false}};
    const double current = eng::num(entry, "hp", build_db::get_build_hp(eng::text(entry, "type")));
    // A negative amount counts as 0 and can't heal. With 30 left, a hit of 50 gives 0, not -20.
    const double hp = std::max(0.0, current - std::max(0.0, amount));
    entry.set("hp", hp);
    return eng::Dict{{"hp", hp}, {"dead", hp <= 0.0}};
}

// Only position and yaw change; uid, scene, hit points and beds stay, so sleepers keep their
// places.
void BuildState::relocate(std::string_view uid, const glm::vec3& pos, double yaw) {
    eng::Dict entry = get_placed(uid);
    if (entry.empty()) return;
    entry.set("pos", eng::Array{double(pos.x), double(pos.y), double(pos.z)});
    entry.set("yaw", yaw);
}

void BuildState::rotate_entry(std::string_view uid, double yaw) {
    eng::Dict entry = get_placed(uid);
    if (!entry.empty()) entry.set("yaw", yaw);
}

// Takes out the building alone. Its citizens are not touched; `dismiss_citizens_of_house` does
// that in a call of its own.
eng::Dict BuildState::remove_placed(std::string_view uid) {
    const int64_t i = index_of_uid(placed, uid);
    if (i < 0) return eng::Dict();
    eng::Dict entry = placed[i].as_dict();
    placed.remove_at(i);
    return entry;
}

eng::Array BuildState::placed_in_scene(std::string_view scene_path) const {
    eng::Array out;
    for (const eng::Var& v : placed)
        if (v.is_dict() && is_text(v.as_dict().get("scene"), scene_path)) out.push_back(v);
    return out;
}

// ---- the build bag ----------------------------------------------------------------------------

int64_t BuildState::bag_count(std::string_view type) const {
    int64_t n = 0;
    for (const eng::Var& stack : bag)
        if (stack.is_dict() && eng::text(stack.as_dict(), "type") == type) n = add_saturating(n, eng::whole(stack.as_dict(), "count", 0));
    return n;
}

bool BuildState::bag_is_full() const {
    const int64_t stacks = std::count_if(bag.begin(), bag.end(), [](const eng::Var& v) { return !v.is_null(); });
    // Capacity counts stacks, not pieces. The test is "at least" because refunds can push the
    // number of stacks past the capacity.
    return stacks >= bag_capacity;
}

// A type already in the bag joins its stack even when the bag is full; only a new type needs a
// free place. False means nothing was added, and a count of 0 or less is a success without effect.
bool BuildState::add_to_bag(std::string_view type, int64_t count) {
    if (count <= 0) return true;
    for (eng::Var& stack : bag) {
        if (!stack.is_dict()) continue;
        eng::Dict s = stack.as_dict();
        if (eng::text(s, "type") != type) continue;
        s.set("count", bag_added(eng::whole(s, "count", 0), count));
        return true;
    }
    if (bag_is_full()) return false;
    bag.push_back(eng::Dict{{"type", std::string(type)}, {"count", std::min(count, BAG_STACK_MAX)}});
    return true;
}

bool BuildState::remove_from_bag(std::string_view type, int64_t count) {
    // Nothing to take; a negative count would otherwise add pieces.
    if (count <= 0) return true;
    // Checked before any stack is touched, so a refused call takes nothing: it is the whole count
    // or none.
    if (bag_count(type) < count) return false;

    int64_t rest = count;
    for (eng::Var& stack : bag) {
        if (!stack.is_dict()) continue;
        eng::Dict s = stack.as_dict();
        if (eng::text(s, "type") != type) continue;
        const int64_t held = eng::whole(s, "count", 0);
        // A stack used up is only marked here, by an empty type and a count of 0, since removing
        // it would disturb the loop; the pass below drops it. Taking 2 from a stack of 5 goes past
        // this branch and leaves 3.
        if (held <= rest) {
            rest -= held;
            s.set("count", 0);
            s.set("type", "");
            continue;
        }
        s.set("count", held - rest);
        break;
    }

    // Rebuilding the list also throws out entries that are no objects, have no type or hold no
    // pieces, whatever type was asked for.
    eng::Array kept;
    for (const eng::Var& stack : bag)
        if (stack.is_dict() && !eng::text(stack.as_dict(), "type").empty() && eng::whole(stack.as_dict(), "count", 0) > 0)
            kept.push_back(stack);
    bag = kept;
    return true;
}

void BuildState::refund_to_bag(std::string_view type, int64_t count) {
    // A stack of no pieces would be a broken stack in the next save.
    if (count <= 0) return;
    for (eng::Var& stack : bag) {
        if (!stack.is_dict()) continue;
        eng::Dict s = stack.as_dict();
        if (eng::text(s, "type") != type) continue;
        s.set("count", bag_added(eng::whole(s, "count", 0), count));
        return;
    }
    // Unlike in `add_to_bag` there is no check for a full bag, so a refund is never turned away.
    bag.push_back(eng::Dict{{"type", std::string(type)}, {"count", std::min(count, BAG_STACK_MAX)}});
}

// Placing goes on while the setting is on and pieces are left, but stops at a city hall once one
// stands, since `can_place` would refuse the next.
bool BuildState::should_continue_placing(std::string_view type) const {
    return continuous_place && bag_count(type) > 0 && !(build_db::is_city_hall(type) && has_city());
}

// ---- population -------------------------------------------------------------------------------

int64_t BuildState::pop_capacity() const {
    // Adds up the catalogue's capacity of every building, houses or not; the bed lists are not
    // read.
    int64_t n = 0;
    for (const eng::Var& v : placed)
        if (v.is_dict()) n = add_saturating(n, build_db::get_pop_capacity(eng::text(v.as_dict(), "type")));
    return n;
}

int64_t BuildState::house_count() const {
    return std::count_if(placed.begin(), placed.end(), [](const eng::Var& v) { return v.is_dict() && is_house(v.as_dict()); });
}

// Stops at 0: 7 citizens with room for 5 give 0, not -2.
int64_t BuildState::pop_free() const { return std::max<int64_t>(0, pop_capacity() - citizens.size()); }

eng::Array BuildState::guard_uids() const {
    eng::Array out;
    for (const eng::Var& c : citizens)
        if (c.is_dict() && eng::flag(c.as_dict(), "is_guard")) out.push_back(eng::text(c.as_dict(), "uid"));
    return out;
}

// ---- citizens ---------------------------------------------------------------------------------

eng::Dict BuildState::add_citizen(const eng::Dict& data) {
    // A deep copy, so later changes to the caller's data don't reach the citizen. `uid` and
    // `born_at` are always set anew, even if the data brings its own.
    eng::Dict citizen = data.duplicate(true);
    const double born_at = eng::clock::unix_time();
    citizen.set("uid", next_uid(citizens, CITIZEN_UID_PREFIX));
    citizen.set("born_at", born_at);
    if (!citizen.get("gear_pool").is_array()) citizen.set("gear_pool", eng::Array());
    // Starts the production clock at the moment of joining unless the data brings a positive one;
    // otherwise production would be counted from 1970.
    if (eng::whole(citizen, "last_produce", 0) <= 0) citizen.set("last_produce", int64_t(std::floor(born_at)));
    citizens.push_back(citizen);
    return citizen;
}

eng::Dict BuildState::citizen_by_uid(std::string_view uid) const {
    // Without this test an empty uid could match a citizen whose stored uid is an empty text.
    if (uid.empty()) return eng::Dict();
    const int64_t i = index_of_uid(citizens, uid);
    return i < 0 ? eng::Dict() : citizens[i].as_dict();
}

eng::Array BuildState::citizens_in_scene(std::string_view scene_path) const {
    eng::Array out;
    for (const eng::Var& c : citizens)
        if (c.is_dict() && is_text(c.as_dict().get("scene"), scene_path)) out.push_back(c);
    return out;
}

// Removes the citizen and frees the bed its record names. The companion slot and the town store
// are left alone; `exile_citizen` clears those too.
eng::Dict BuildState::remove_citizen(std::string_view uid) {
    if (uid.empty()) return eng::Dict();
    const int64_t i = index_of_uid(citizens, uid);
    if (i < 0) return eng::Dict();
    eng::Dict citizen = citizens[i].as_dict();
    citizens.remove_at(i);
    const std::string house = eng::text(citizen, "house_uid");
    if (!house.empty()) release_bed(house, uid);
    return citizen;
}

// Also wipes what refers to the citizen elsewhere. As `next_uid` can give the same number out
// again, a leftover slot or stack would then pass to a newcomer.
eng::Dict BuildState::exile_citizen(std::string_view uid) {
    eng::Dict removed = remove_citizen(uid);
    if (removed.empty()) return removed;
    clear_teamed_uid(uid);
    eng::Array kept;
    for (const eng::Var& stack : town_store)
        if (!(stack.is_dict() && is_text(stack.as_dict().get("producer_uid"), uid))) kept.push_back(stack);
    town_store = kept;
    return removed;
}

eng::Array BuildState::dismiss_citizens_of_house(std::string_view house_uid) {
    eng::Array copies;
    // Runs backwards, so removing an entry doesn't shift those still to be visited. The copies
    // therefore come out in reverse list order.
    for (int64_t i = citizens.size() - 1; i >= 0; --i) {
        if (!citizens[i].is_dict() || !is_text(citizens[i].as_dict().get("house_uid"), house_uid)) continue;
        copies.push_back(citizens[i].duplicate(true));
        citizens.remove_at(i);
    }
    const eng::Dict house = get_placed(house_uid);
    // All beds are emptied, including those naming a citizen whose own record pointed elsewhere.
    for (eng::Var& bed : eng::array_of(house, "beds")) bed = eng::Var();
    return copies;
}

// ---- the companion slot -----------------------------------------------------------------------

void BuildState::clear_teamed_uid(std::string_view uid) {
    // An empty uid clears the slot whoever is in it; any other uid clears it only if it is the one
    // in the slot.
    if (uid.empty() || uid == team_slot) team_slot.clear();
}

eng::Dict BuildState::teamed_citizen() const {
    // The knight's mark is no citizen uid, so with the knight in the slot there is no citizen to
    // return.
    if (team_slot.empty() || team_slot == KNIGHT_SLOT) return eng::Dict();
    return citizen_by_uid(team_slot);
}

// ---- beds -------------------------------------------------------------------------------------

eng::Dict BuildState::occupy_bed(std::string_view uid, std::string_view prefer_house_uid, std::string_view scene) {
    // Picks a house with a free bed: the preferred one if it has room, else the first in list
    // order. An empty `scene` allows every scene. Only the house is written; the caller has to
    // store the returned `house_uid` and `bed_index` with the citizen, or the two sides disagree.
    eng::Dict chosen;
    for (const eng::Var& v : placed) {
        if (!v.is_dict() || !is_house(v.as_dict())) continue;
        if (!scene.empty() && !is_text(v.as_dict().get("scene"), scene)) continue;
        const eng::Array beds = eng::array_of(v.as_dict(), "beds");
        if (std::none_of(beds.begin(), beds.end(), [](const eng::Var& b) { return b.is_null(); })) continue;
        // Remembers the first match as the fallback, while the search goes on for the preferred
        // house.
        if (chosen.empty()) chosen = v.as_dict();
        if (prefer_house_uid.empty()) break;
        if (is_text(v.as_dict().get("uid"), prefer_house_uid)) {
            chosen = v.as_dict();
            break;
        }
    }
    if (chosen.empty()) return eng::Dict{{"house_uid", ""}, {"bed_index", -1}};

    eng::Array beds = eng::array_of(chosen, "beds");
    // Needs no bound: a house is chosen only if one of its beds is null. With the first of three
    // beds taken the index is 1.
    int64_t index = 0;
    while (!beds[index].is_null()) ++index;
    beds[index] = std::string(uid);
    chosen.set("ever_occupied", true);
    return eng::Dict{{"house_uid", eng::text(chosen, "uid")}, {"bed_index", index}};
}

// Goes by the uid, not by a bed number, so it also works when the citizen's `bed_index` is out of
// date. An unknown house or uid changes nothing.
void BuildState::release_bed(std::string_view house_uid, std::string_view uid) {
    for (eng::Var& bed : eng::array_of(get_placed(house_uid), "beds")) {
        if (is_text(bed, uid)) {
            bed = eng::Var();
            return;
        }
    }
}

int64_t BuildState::bed_free(std::string_view house_uid) const {
    const eng::Array beds = eng::array_of(get_placed(house_uid), "beds");
    return std::count_if(beds.begin(), beds.end(), [](const eng::Var& b) { return b.is_null(); });
}

bool BuildState::house_abandoned(std::string_view house_uid) const {
    const eng::Dict house = get_placed(house_uid);
    // A house nobody has moved into yet is new, not abandoned; `ever_occupied` tells the two
    // apart, as it stays true after the last one leaves.
    if (house.empty() || !eng::flag(house, "ever_occupied")) return false;
    const eng::Array beds = eng::array_of(house, "beds");
    return std::all_of(beds.begin(), beds.end(), [](const eng::Var& b) { return b.is_null(); });
}

// Moves a citizen to a given free bed in another house of the same scene. Every check comes before
// the first write, so a refusal, which carries a reason to show, leaves both houses and the
// citizen as they were.
eng::Dict BuildState::move_citizen_bed(std::string_view uid, std::string_view to_house_uid, int64_t to_bed) {
    const auto refused = [](const char* reason) { return eng::Dict{{"ok", false}, {"reason", reason}}; };
    if (uid.empty()) return refused("城民无效");
    eng::Dict citizen = citizen_by_uid(uid);
    if (citizen.empty()) return refused("城民不存在");
    eng::Dict target = get_placed(to_house_uid);
    if (target.empty()) return refused("目标房屋不存在");
    if (!is_house(target)) return refused("目标不是住房");
    const eng::Var target_beds = target.get("beds");
    if (!target_beds.is_array() || target_beds.as_array().empty()) return refused("目标房屋没有床位");
    if (eng::text(target, "scene") != eng::text(citizen, "scene")) return refused("不能跨城换房");
    const std::string from_house = eng::text(citizen, "house_uid");
    if (from_house == to_house_uid) return refused("已经住在那栋房屋");
    eng::Array beds = target_beds.as_array();
    if (to_bed < 0 || to_bed >= beds.size()) return refused("床位号无效");
    if (!beds[to_bed].is_null()) return refused("该床位已有人");

    const int64_t from_bed = eng::whole(citizen, "bed_index", 0);
    const eng::Dict old_house = get_placed(from_house);
    if (!old_house.empty()) {
        eng::Array old_beds = eng::array_of(old_house, "beds");
        // The recorded bed is emptied only if it really holds this citizen; otherwise somebody
        // else would lose theirs. If it doesn't, the old house is searched by uid.
        if (from_bed >= 0 && from_bed < old_beds.size() && is_text(old_beds[from_bed], uid)) old_beds[from_bed] = eng::Var();
        else release_bed(from_house, uid);
    }
    // From here both sides are written: the bed gets the uid and the citizen gets house and bed
    // number. Leaving one out would break later releases and moves.
    beds[to_bed] = std::string(uid);
    target.set("ever_occupied", true);
    citizen.set("house_uid", to_house_uid);
    citizen.set("bed_index", to_bed);
    return eng::Dict{{"ok", true},         {"reason", ""},          {"from_house", from_house},
                     {"from_bed", from_bed}, {"to_house", to_house_uid}, {"to_bed", to_bed}};
}

// ---- the town store ---------------------------------------------------------------------------

int64_t BuildState::store_capacity() const {
    // Clamped on reading as well, so a stray value in the field can neither shrink the store below
    // its base nor raise it past the last extra slot.
    return TOWN_STORE_CAPACITY_BASE + std::clamp(town_store_ad_extra, int64_t(0), TOWN_STORE_AD_SLOTS);
}

// Counts pieces, not stacks, because the store's capacity is measured in pieces.
int64_t BuildState::store_count() const {
    int64_t n = 0;
    for (const eng::Var& stack : town_store)
        if (stack.is_dict()) n = add_saturating(n, pieces_of(stack.as_dict()));
    return n;
}

// Stores as many pieces as fit and returns that number, so the caller must deal with the rest:
// with room for 3 a count of 5 stores 3. A count below 1 is treated as 1, and 0 comes back only
// from a full store.
int64_t BuildState::store_add(std::string_view type, const eng::Dict& stats, int64_t count, std::string_view producer_uid) {
    const int64_t room = std::max<int64_t>(0, store_capacity() - store_count());
    const int64_t take = std::min(room, std::max<int64_t>(1, count));
    if (take == 0) return 0;

    const auto new_stack = [&](int64_t pieces) {
        // The stats are copied for each stack, so two pieces of gear don't share one object.
        eng::Dict stack{{"type", type}, {"stats", stats.duplicate(true)}, {"count", pieces}};
        if (!producer_uid.empty()) stack.set("producer_uid", producer_uid);
        town_store.push_back(stack);
    };

    // A stack hands out copies of one stats object, so a piece with stats of its own
    // (a blacksmith's rolled gear) must not vanish into another piece's stack.
    if (!item_db::is_stackable(type)) {
        for (int64_t i = 0; i < take; ++i) new_stack(1);
        return take;
    }
    for (eng::Var& v : town_store) {
        if (!v.is_dict()) continue;
        eng::Dict stack = v.as_dict();
        // Producers are kept apart, which lets `store_items_of` and `exile_citizen` find one
        // citizen's goods. On a match the pieces take over the stack's stats and the ones passed
        // in are not used.
        if (!is_text(stack.get("type"), type) || eng::text(stack, "producer_uid") != producer_uid) continue;
        stack.set("count", add_saturating(pieces_of(stack), take));
        return take;
    }
    new_stack(take);
    return take;
}

eng::Array BuildState::store_items_of(std::string_view producer_uid) const {
    eng::Array out;
    if (producer_uid.empty()) return out;
    for (const eng::Var& stack : town_store)
        if (stack.is_dict() && is_text(stack.as_dict().get("producer_uid"), producer_uid)) out.push_back(stack);
    return out;
}

// Takes up to `count` pieces, at least one, from the stack at that place in the list. Removing an
// emptied stack moves the later ones down, so indexes held from before are no longer good.
eng::Dict BuildState::store_take(int64_t index, int64_t count) {
    if (index < 0 || index >= town_store.size() || !town_store[index].is_dict()) return eng::Dict();
    eng::Dict stack = town_store[index].as_dict();
    const int64_t held = pieces_of(stack);
    const int64_t take = std::min(held, std::max<int64_t>(1, count));
    // The stats are copied because the rest of the stack may stay behind with the original. Of 5
    // pieces a count of 2 hands out 2 and leaves 3.
    eng::Dict taken{{"type", eng::text(stack, "type")}, {"stats", eng::dict_of(stack, "stats").duplicate(true)}, {"count", take}};
    if (take >= held) town_store.remove_at(index);
    else stack.set("count", held - take);
    return taken;
}

bool BuildState::expand_store_ad() {
    const int64_t slots = std::clamp(town_store_ad_extra, int64_t(0), TOWN_STORE_AD_SLOTS);
    if (slots >= TOWN_STORE_AD_SLOTS) return false;
    town_store_ad_extra = slots + 1;
    // Sent after the field is raised, so a listener asking `store_capacity` already gets the new
    // number.
    store_capacity_changed.emit();
    return true;
}

// ---- the accessor -----------------------------------------------------------------------------

namespace build_state_ref {

BuildState* find(const eng::SceneTree* tree) {
    if (!tree || !tree->root()) return nullptr;
    return dynamic_cast<BuildState*>(tree->root()->find_child(BuildState::NODE_NAME, false));
}

// Never fails: without a registered record it creates one detached record and returns the same one
// on later calls. Nothing carries over from it once a record is registered, so a reference should
// be fetched anew instead of kept.
BuildState& get_state(const eng::SceneTree* tree) {
    if (BuildState* registered = find(tree)) return *registered;
    if (!g_detached) g_detached = std::make_unique<BuildState>();
    return *g_detached;
}

}  // namespace build_state_ref

}  // namespace game
