// The knight's state for coming back, kept from the moment it is ready and written over
// when it dies: only what changed since (its pools, a picked-up item, a new skill) is
// copied anew, so a death in the middle of a fight builds almost nothing. What comes out
// is exactly what save_unit_state would give: the same keys in the same order, the same
// kinds of value (1 and 1.0 are written differently, so they count as different here).

#include "engine/core/text_reading.h"
#include "game/npc/npc.h"

namespace game {

namespace {

bool same_written(const eng::Var& a, const eng::Var& b);

bool same_entries(const eng::Dict& a, const eng::Dict& b) {
    const auto& x = a.entries();
    const auto& y = b.entries();
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (!same_written(x[i].first, y[i].first) || !same_written(x[i].second, y[i].second)) return false;
    return true;
}

bool same_items(const eng::Array& a, const eng::Array& b) {
    const auto& x = a.items();
    const auto& y = b.items();
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (!same_written(x[i], y[i])) return false;
    return true;
}

// An empty Dict held in a Var may have no table yet; reading it as a Dict would make one.
bool same_dict_var(const eng::Var& a, const eng::Var& b) {
    if (!a.truthy() || !b.truthy()) return !a.truthy() && !b.truthy();
    return same_entries(a.as_dict(), b.as_dict());
}

bool same_written(const eng::Var& a, const eng::Var& b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case eng::Var::Type::Null: return true;
        case eng::Var::Type::Bool:
        case eng::Var::Type::Int: return a.as_int() == b.as_int();
        case eng::Var::Type::Real: return a.as_real() == b.as_real();
        case eng::Var::Type::Text: return a.text_ref() == b.text_ref();
        case eng::Var::Type::Array: return same_items(a.as_array(), b.as_array());
        case eng::Var::Type::Dict: return same_dict_var(a, b);
    }
    return false;
}

bool same_dict(const eng::Var& kept, const eng::Dict& live) {
    if (!kept.is_dict()) return false;
    if (!kept.truthy()) return live.empty();
    return same_entries(kept.as_dict(), live);
}

// Whether `packed` is what _pack_equip_item(stats, count) makes: {type, stats, count},
// the stats copied whole but for their count, with the type as read; {} for no item.
bool packed_as(const eng::Var& packed, const eng::Dict& stats, int64_t count) {
    if (!packed.is_dict()) return false;
    const eng::TextReading type = eng::text_in_place(stats, "type");
    if (stats.empty() || type.empty()) return !packed.truthy();
    if (!packed.truthy()) return false;
    const auto& entries = packed.as_dict().entries();
    if (entries.size() != 3) return false;
    const auto is_key = [](const eng::Var& key, std::string_view name) { return key.is_text() && key.text_ref() == name; };
    if (!is_key(entries[0].first, "type") || !entries[0].second.is_text() || type != entries[0].second.text_ref()) return false;
    if (!is_key(entries[2].first, "count") || !entries[2].second.is_int() ||
        entries[2].second.as_int() != std::max<int64_t>(1, count))
        return false;
    if (!is_key(entries[1].first, "stats") || !entries[1].second.is_dict()) return false;
    if (!entries[1].second.truthy()) return false;  // the copy holds the type at least
    const auto& copy = entries[1].second.as_dict().entries();
    size_t at = 0;
    for (const auto& [key, value] : stats) {
        if (is_key(key, "count")) continue;
        if (at >= copy.size() || !same_written(copy[at].first, key)) return false;
        const eng::Var& held = copy[at].second;
        if (is_key(key, "type") ? !(held.is_text() && type == held.text_ref()) : !same_written(held, value)) return false;
        ++at;
    }
    return at == copy.size();
}

// Writes a plain value into its entry; the entry is there, as save_unit_state made it.
void put(eng::Dict& state, std::string_view key, eng::Var value) {
    if (eng::Var* held = state.find_text(key)) *held = std::move(value);
    else state.set(std::string(key), std::move(value));
}

}  // namespace

void Npc::_keep_unit_state() { _kept_unit_state = save_unit_state(); }

eng::Dict Npc::take_refreshed_unit_state() {
    eng::Dict state = std::move(_kept_unit_state);
    _kept_unit_state = eng::Dict();
    if (state.empty()) return save_unit_state();

    if (const eng::Var* name = state.find_text("name"); !name || !name->is_text() || name->text_ref() != npc_name)
        put(state, "name", npc_name);
    put(state, "teamed", follow_enabled);
    put(state, "level", level);
    put(state, "exp", _exp);
    put(state, "hp", _hp);
    put(state, "mana", _mana);
    put(state, "shield", _shield);
    put(state, "shield_max", _shield_max);
    put(state, "shield_timer", _shield_timer);
    put(state, "attack_speed", attack_speed);
    if (const eng::Var* v = state.find_text("stat_variance"); !v || !same_dict(*v, _birth_variance))
        put(state, "stat_variance", _birth_variance.duplicate());
    if (const eng::Var* v = state.find_text("growth_variance"); !v || !same_dict(*v, _birth_growth_variance))
        put(state, "growth_variance", _birth_growth_variance.duplicate());

    eng::Var* equip = state.find_text("equip");
    if (!equip || !equip->is_dict() || !equip->truthy()) {
        put(state, "equip", save_unit_state().get("equip"));
    } else {
        eng::Dict slots = equip->as_dict();
        for (std::string_view slot : GIFT_SLOTS) {
            eng::Var* packed = slots.find_text(slot);
            const eng::Dict& stats = *_slot_stats(slot);
            const int64_t count = *_slot_count(slot);
            if (!packed) slots.set(std::string(slot), _pack_equip_item(stats, count));
            else if (!packed_as(*packed, stats, count)) *packed = _pack_equip_item(stats, count);
        }
    }
    eng::Var* counts = state.find_text("equip_count");
    if (!counts || !counts->is_dict() || !counts->truthy()) {
        put(state, "equip_count", eng::Dict{{"right", _equip_right_count}, {"left", _equip_left_count}});
    } else {
        eng::Dict held = counts->as_dict();
        put(held, "right", _equip_right_count);
        put(held, "left", _equip_left_count);
    }
    if (const eng::Var* v = state.find_text("inventory"); !v || !v->is_array() || !same_items(v->as_array(), _inventory))
        put(state, "inventory", _inventory.duplicate(true));
    if (const eng::Var* v = state.find_text("skills"); !v || !v->is_array() || !same_items(v->as_array(), _skill_repo))
        put(state, "skills", _skill_repo.duplicate());
    return state;
}

}  // namespace game
